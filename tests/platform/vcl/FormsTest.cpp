// Forms and the application object: creation events, showing and activation, modal runs
// and their result numbers, closing and releasing, embedding into another window, timers.
#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "winapi/MessagePump.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// The form's handlers have no access to the fixture, so they write through this pointer. It must
// be set as long as any TTraceForm lives, since the handlers and the destructor use it without a
// null check.
std::vector<std::string>* g_trace = nullptr;

class TTraceForm : public TForm {
public:
    // The handlers are attached in the constructor because the creation event runs as soon as
    // construction is complete; attached after NewForm returns, OnCreate would come too late.
    explicit TTraceForm(TComponent* owner) : TForm(owner) {
        OnCreate = [this](TObject*) { g_trace->push_back("create " + ClassName()); };
        OnDestroy = [](TObject*) { g_trace->push_back("destroy"); };
        OnShow = [](TObject*) { g_trace->push_back("show"); };
        OnActivate = [](TObject*) { g_trace->push_back("activate"); };
        OnClose = [this](TObject*, TCloseAction& a) {
            // Records the action proposed by the form before replacing it with the test's choice.
            // The tests therefore see "close 1" even when closeAction is caFree.
            g_trace->push_back("close " + std::to_string(static_cast<int>(a)));
            a = closeAction;
        };
    }
    ~TTraceForm() override { g_trace->push_back("~TTraceForm"); }
    TCloseAction closeAction = TCloseAction::caHide;
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace = &trace; }
    void TearDown() override {
        // Forms released with caFree are destroyed only when the queue runs, and they still write
        // to the trace then. Clearing the pointer first would make those handlers go through null.
        Application->ProcessMessages();
        g_trace = nullptr;
    }
    std::vector<std::string> trace;
};

TEST_F(FormsTest, CreateRunsAfterTheConstructorsAndDestroyBeforeTheDestructors) {
    auto* f = NewForm<TTraceForm>(Application);
    f->Free();
    EXPECT_EQ(trace, (std::vector<std::string>{"create TTraceForm", "destroy", "~TTraceForm"}));
}

TEST_F(FormsTest, ShowingATopLevelFormShowsAndActivatesIt) {
    auto* f = NewForm<TTraceForm>(Application);
    f->Show();
    EXPECT_TRUE(f->Showing());
    EXPECT_TRUE(f->Active());
    EXPECT_EQ(winapi::GetActiveWindow(), f->Handle());
    EXPECT_EQ(trace, (std::vector<std::string>{"create TTraceForm", "show", "activate"}));
    f->Free();
}

// Close with caFree only queues the release: right after it the trace holds the close alone, and
// the destruction follows in ProcessMessages. The form is gone from then on, so this test must not
// call Free on it.
TEST_F(FormsTest, ACloseHidesByDefaultAndFreesWithCaFreeAfterTheQueuedMessages) {
    auto* f = NewForm<TTraceForm>(Application);
    f->Show();
    f->Close();
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(trace.back(), "close 1");
    f->closeAction = TCloseAction::caFree;
    f->Show();
    trace.clear();
    f->Close();
    EXPECT_EQ(trace, (std::vector<std::string>{"close 1"}));
    Application->ProcessMessages();
    EXPECT_EQ(trace, (std::vector<std::string>{"close 1", "destroy", "~TTraceForm"}));
}

TEST_F(FormsTest, AModalRunEndsWithTheResultAndKeepsOtherWindowsDisabledMeanwhile) {
    auto* other = NewForm<TForm>(Application);
    other->Show();
    auto* dlg = NewForm<TTraceForm>(Application);
    // ShowModal does not return until a result is set, so whatever should happen during the run
    // has to come from an event. The form owns the timer and frees it.
    auto* timer = new TTimer(dlg);
    timer->SetInterval(10);
    bool otherEnabledDuring = true;
    timer->OnTimer = [&](TObject*) {
        otherEnabledDuring = winapi::IsWindowEnabled(other->Handle());
        dlg->SetModalResult(mrOk);
    };
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_FALSE(otherEnabledDuring);
    EXPECT_TRUE(winapi::IsWindowEnabled(other->Handle()));
    EXPECT_FALSE(dlg->Visible());
    // Setting a result ends the run through the close event too, so OnClose can still have its
    // say.
    EXPECT_EQ(trace.back(), "close 1");
    EXPECT_EQ(Application->ModalLevel(), 0);
    dlg->Free();
    other->Free();
}

TEST_F(FormsTest, ClosingAModalFormGivesTheCancelResult) {
    auto* dlg = NewForm<TTraceForm>(Application);
    // Posted and not sent: the message waits in the queue until the modal loop takes it. Sent, it
    // would be handled before the run had begun.
    winapi::PostMessageW(dlg->Handle(), winapi::WM_CLOSE, 0, 0);
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    // A close action of none keeps the form running until a result is set again.
    dlg->closeAction = TCloseAction::caNone;
    auto* timer = new TTimer(dlg);
    timer->SetInterval(10);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        // Ticks 1 and 2 set mrYes while the action is still caNone, so the form stays up. Tick 3
        // changes the action before it sets the result, and that close goes through, which is why
        // the count ends at exactly 3.
        if (ticks == 3) dlg->closeAction = TCloseAction::caHide;
        dlg->SetModalResult(mrYes);
    };
    EXPECT_EQ(dlg->ShowModal(), mrYes);
    EXPECT_EQ(ticks, 3);
    // A form that is already visible cannot start a modal run; the call throws instead of waiting.
    EXPECT_THROW(
        {
            dlg->Show();
            dlg->ShowModal();
        },
        EInvalidOperation);
    dlg->Free();
}

TEST_F(FormsTest, AFormPutIntoAnotherWindowGetsANewChildWindowOnceAndMovesWithoutOne) {
    auto* host1 = NewForm<TForm>(Application);
    host1->SetBounds(0, 0, 400, 300);
    host1->Show();
    auto* host2 = NewForm<TForm>(Application);
    host2->Show();
    auto* view = NewForm<TForm>(Application);
    view->SetBorderStyle(TFormBorderStyle::bsNone);
    HWND before = view->Handle();
    // Only this first embedding replaces the window, so a handle stored before it is dead
    // afterwards. Repeating the same host changes nothing, and moving to the second host keeps the
    // child handle and only changes its parent.
    view->SetParentWindow(host1->Handle());
    HWND child = view->Handle();
    EXPECT_NE(child, before);
    EXPECT_FALSE(winapi::IsWindow(before));
    EXPECT_TRUE(winapi::IsChild(host1->Handle(), child));
    EXPECT_EQ(view->Widget()->parentWidget(), host1->Widget());
    view->SetParentWindow(host1->Handle());
    EXPECT_EQ(view->Handle(), child);
    view->SetParentWindow(host2->Handle());
    EXPECT_EQ(view->Handle(), child);
    EXPECT_TRUE(winapi::IsChild(host2->Handle(), child));
    EXPECT_EQ(view->Widget()->parentWidget(), host2->Widget());
    // The view goes before the hosts, as its window is a child of one of them.
    view->Free();
    host1->Free();
    host2->Free();
}

TEST_F(FormsTest, TheApplicationWindowIsTheOneTheHostGave) {
    // The handle is module-wide state, so the former value is put back for the tests that follow.
    intptr_t saved = rtl::ModuleApplicationHandle();
    rtl::SetModuleApplicationHandle(0x4242);
    EXPECT_EQ(Application->Handle(), 0x4242);
    EXPECT_EQ(Application->MainForm(), nullptr);
    rtl::SetModuleApplicationHandle(saved);
}

TEST_F(FormsTest, AnExceptionInOnCreateIsReportedAndTheFormStillMade) {
    std::string reported;
    // The handler refers to a local string, so it has to be taken off again before the test
    // returns.
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    struct TFailing : TForm {
        explicit TFailing(TComponent* o) : TForm(o) {
            // The exception does not leave NewForm: it arrives at OnException, and the caller
            // still gets a form that it must free.
            OnCreate = [](TObject*) { throw std::runtime_error("no"); };
        }
    };
    auto* f = NewForm<TFailing>(Application);
    EXPECT_EQ(reported, "no");
    f->Free();
    Application->OnException = nullptr;
}

TEST_F(FormsTest, TheServicesPumpRunsTheMessagesOfTheProcess) {
    int seen = 0;
    winapi::CreateWindowParams p;
    // Everything is passed on after counting, so the window keeps its default handling. The
    // procedure refers to the local counter, hence the window is destroyed before the test ends.
    p.proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == winapi::WM_USER + 7) ++seen;
        return winapi::DefWindowProcW(h, m, w, l);
    };
    HWND h = winapi::CreateWindowExW(p);
    winapi::PostMessageW(h, winapi::WM_USER + 7, 0, 0);
    winapi::ProcessMessages();
    EXPECT_EQ(seen, 1);
    winapi::DestroyWindow(h);
}

// A long operation pumps thousands of times a second; an event of a window posted meanwhile
// still runs within a few milliseconds of pumping.
TEST_F(FormsTest, TheServicesPumpRunsAPostedEventOfTheEventLoopSoon) {
    // Runs what is already queued, so that older work does not use up the time allowed below.
    winapi::ProcessMessages();
    bool ran = false;
    QWidget receiver;
    // A queued connection posts the call even within one thread; a direct one would run it here
    // and prove nothing about the pump.
    QMetaObject::invokeMethod(
        &receiver, [&] { ran = true; }, Qt::QueuedConnection);
    // The limit turns an event that never runs into a failed check instead of an endless loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!ran && std::chrono::steady_clock::now() < end)
        winapi::ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST_F(FormsTest, AMessageSentFromAnotherThreadWakesTheWaitingEventLoop) {
    std::atomic<int> seen{0};
    winapi::CreateWindowParams p;
    p.proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == winapi::WM_USER + 8) ++seen;
        return winapi::DefWindowProcW(h, m, w, l);
    };
    HWND h = winapi::CreateWindowExW(p);
    std::thread sender([&] {
        // Gives the main thread time to reach its wait. Were the message to come earlier, the test
        // would still pass but without a wake-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        winapi::SendMessageW(h, winapi::WM_USER + 8, 0, 0);
    });
    // The loop waits in Qt; only the window system's wake-up can end the wait. Wait for the
    // message itself: the sender's own flag could still be unset when the loop looks again,
    // and nothing would wake it a second time.
    while (seen.load() == 0)
        Application->HandleMessage();
    // Joining is possible only after the loop: SendMessageW returns when this thread has handled
    // the message, so joining first would leave the two threads waiting for each other.
    sender.join();
    EXPECT_EQ(seen.load(), 1);
    winapi::DestroyWindow(h);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time stands still until a test moves now_, so no test here has to sleep. The source
        // refers to this fixture, and TearDown must put the former one back before the fixture
        // goes.
        former_ = winapi::SetTickSource([this] { return now_.load(); });
    }
    void TearDown() override { winapi::SetTickSource(former_); }
    std::atomic<uint32_t> now_{5000};
    winapi::TickSource former_;
};

TEST_F(TimerTest, ATimerFiresAfterItsIntervalAndAFailingHandlerDoesNotStopIt) {
    std::string reported;
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    TTimer timer(nullptr);
    int ticks = 0;
    // Set at tick 5000, so the timer is due at 5100: the first pump finds nothing to do, and the
    // second fires once.
    timer.SetInterval(100);
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        if (ticks == 1) throw std::runtime_error("tick failed");
    };
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    now_ = 5100;
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(reported, "tick failed");
    // The second tick is the real check: the exception thrown in the first one was reported and
    // left the timer running.
    now_ = 5200;
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
    // Far beyond the next due time, so only the disabled state can keep the count at 2.
    now_ = 9000;
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    Application->OnException = nullptr;
}

} // namespace
