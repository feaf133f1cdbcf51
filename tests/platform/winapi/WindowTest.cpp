// Windows of the process: handles, rectangles, placement messages, the sibling order,
// posted and sent messages (also across threads), timers, the desktop and the seam.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"
#include "winapi/WindowSystem.h"

using namespace winapi;

namespace {

// One logged message. lParam is kept as a bare number: where it pointed to a structure, as with
// WM_WINDOWPOSCHANGING, that structure may be gone when the log is read.
struct Msg {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// A window whose procedure records what it receives.
class RecordingWindow {
public:
    // The default rectangle gives a window of 100 by 50 at (10, 20). The procedure captures this,
    // so the object must stay at its address while the window lives. Messages that arrive during
    // creation can already be logged, while handle is still 0; tests that compare whole sequences
    // therefore clear the log first.
    explicit RecordingWindow(HWND parent = 0, DWORD style = WS_POPUP, RECT r = RECT{10, 20, 110, 70}) {
        CreateWindowParams p;
        p.className = u"TestWindow";
        p.style = style;
        p.parent = parent;
        p.x = r.left;
        p.y = r.top;
        p.width = r.Width();
        p.height = r.Height();
        p.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // The hook edits the caller's WINDOWPOS in place, before default handling, so the
            // placement that follows sees its changes.
            if (m == WM_WINDOWPOSCHANGING && changing) changing(*reinterpret_cast<WINDOWPOS*>(l));
            // Paints depend on what is invalid at the time of a dispatch; logging them would upset
            // the exact sequences the tests compare.
            if (m != WM_PAINT) log.push_back(Msg{h, m, w, l});
            // An answer that shows the procedure really ran: 5 gives 1005, while a send that
            // reaches no window gives 0.
            if (m == WM_USER + 1) return static_cast<LRESULT>(w + 1000);
            return DefWindowProcW(h, m, w, l);
        };
        handle = CreateWindowExW(p);
    }
    ~RecordingWindow() {
        // A test may have destroyed the window itself. Destroying here, in the destructor's body,
        // means the last messages still find the log and the hook alive.
        if (IsWindow(handle)) DestroyWindow(handle);
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> r;
        for (auto& m : log)
            r.push_back(m.msg);
        return r;
    }
    HWND handle = 0;
    std::vector<Msg> log;
    std::function<void(WINDOWPOS&)> changing;
};

TEST(WindowTest, HandlesAreDistinctThirtyTwoBitValuesUntilDestroyed) {
    RecordingWindow a, b;
    EXPECT_NE(a.handle, 0);
    EXPECT_NE(a.handle, b.handle);
    // Narrowing to 32 bits and widening again gives the same value, so a handle can be kept in a
    // 32-bit field.
    EXPECT_EQ(a.handle, static_cast<int32_t>(a.handle));
    EXPECT_TRUE(IsWindow(a.handle));
    EXPECT_FALSE(IsWindow(-1));
    EXPECT_FALSE(IsWindow(0));
    HWND gone = a.handle;
    EXPECT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
    // The procedure would have answered 1001; 0 shows that it did not run for the dead handle.
    EXPECT_EQ(SendMessageW(gone, WM_USER + 1, 1, 0), 0);
}

TEST(WindowTest, DestroyingAParentDestroysItsChildrenAfterItsOwnDestroyMessage) {
    RecordingWindow parent;
    std::vector<std::pair<HWND, UINT>> order;
    CreateWindowParams p;
    p.style = WS_CHILD;
    p.parent = parent.handle;
    p.proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY || m == WM_NCDESTROY) order.emplace_back(h, m);
        return DefWindowProcW(h, m, w, l);
    };
    HWND child = CreateWindowExW(p);
    // Drops what creating the two windows logged, so that the comparison at the end sees the
    // destruction alone.
    parent.log.clear();
    DestroyWindow(parent.handle);
    EXPECT_FALSE(IsWindow(child));
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], std::make_pair(child, WM_DESTROY));
    EXPECT_EQ(order[1], std::make_pair(child, WM_NCDESTROY));
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST(WindowTest, ChildRectanglesAreRelativeToTheParentAndScreenRectsAddUp) {
    RecordingWindow top(0, WS_POPUP, RECT{100, 50, 500, 350});
    RecordingWindow child(top.handle, WS_CHILD, RECT{10, 20, 60, 50});
    RECT r;
    ASSERT_TRUE(GetWindowRect(child.handle, &r));
    // The child's offset is added to the parent's origin: 100 + 10 = 110 and 50 + 20 = 70; the
    // size of 50 by 30 then gives 160 and 100.
    EXPECT_EQ(r, (RECT{110, 70, 160, 100}));
    ASSERT_TRUE(GetClientRect(child.handle, &r));
    EXPECT_EQ(r, (RECT{0, 0, 50, 30}));
    WINDOWINFO info;
    ASSERT_TRUE(GetWindowInfo(top.handle, &info));
    EXPECT_EQ(info.rcWindow, (RECT{100, 50, 500, 350}));
    POINT pt{1, 2};
    ClientToScreen(child.handle, &pt);
    // The client point (1, 2) is added to the child's screen origin (110, 70).
    EXPECT_EQ(pt, (POINT{111, 72}));
    EXPECT_EQ(GetParent(child.handle), top.handle);
    EXPECT_TRUE(IsChild(top.handle, child.handle));
}

TEST(WindowTest, SetWindowPosSendsChangingThenChangedWithMoveAndSize) {
    RecordingWindow w;
    w.log.clear();
    // The window starts at (10, 20) with 100 by 50, so both position and size change here and both
    // WM_MOVE and WM_SIZE are due.
    ASSERT_TRUE(SetWindowPos(w.handle, 0, 5, 6, 70, 80, SWP_NOZORDER));
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    // The fourth message is WM_SIZE; it carries the new width in the low word and the height in
    // the high word.
    EXPECT_EQ(w.log[3].lParam, MakeLParam(70, 80));

    // Only a move: the changed message carries SWP_NOSIZE and no WM_SIZE follows.
    w.log.clear();
    SetWindowPos(w.handle, 0, 9, 9, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));

    // A frame change only (nothing moves) still sends both position messages.
    w.log.clear();
    SetWindowPos(w.handle, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
}

TEST(WindowTest, ThePlacementFollowsWhatTheChangingMessageLeavesInWindowPos) {
    RecordingWindow w;
    // Only the width is overridden: 200 by 100 is asked for, 33 by 100 is what the window gets.
    w.changing = [](WINDOWPOS& wp) { wp.cx = 33; };
    SetWindowPos(w.handle, 0, 0, 0, 200, 100, SWP_NOZORDER);
    RECT r;
    GetWindowRect(w.handle, &r);
    EXPECT_EQ(r, (RECT{0, 0, 33, 100}));
}

TEST(WindowTest, SiblingOrderFollowsInsertAfter) {
    RecordingWindow parent;
    RecordingWindow a(parent.handle, WS_CHILD), b(parent.handle, WS_CHILD), c(parent.handle, WS_CHILD);
    // New windows come on top.
    EXPECT_EQ(GetChildWindows(parent.handle), (std::vector<HWND>{c.handle, b.handle, a.handle}));
    // The second argument names the sibling that will stand directly above the window, so c, b, a
    // becomes b, a, c.
    SetWindowPos(c.handle, a.handle, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetChildWindows(parent.handle), (std::vector<HWND>{b.handle, a.handle, c.handle}));
    SetWindowPos(c.handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Back on top the order is c, b, a, and the next window below c is b.
    EXPECT_EQ(GetWindow(c.handle, GW_HWNDNEXT), b.handle);
    SetWindowPos(c.handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // GW_CHILD gives the topmost child. With c at the bottom the order is b, a, c, so that is b.
    EXPECT_EQ(GetWindow(parent.handle, GW_CHILD), b.handle);
    EXPECT_EQ(GetWindow(a.handle, GW_HWNDNEXT), c.handle);
}

TEST(WindowTest, SetParentKeepsTheHandleAndMovesTheWindowUnderTheNewParent) {
    RecordingWindow host1(0, WS_POPUP, RECT{0, 0, 300, 300}), host2(0, WS_POPUP, RECT{400, 0, 700, 300});
    RecordingWindow view(host1.handle, WS_CHILD, RECT{0, 0, 10, 10});
    // The answer is the former parent, which is also how success is told from the 0 of a refusal.
    EXPECT_EQ(SetParent(view.handle, host2.handle), host1.handle);
    EXPECT_TRUE(IsChild(host2.handle, view.handle));
    EXPECT_FALSE(IsChild(host1.handle, view.handle));
    RECT r;
    GetWindowRect(view.handle, &r);
    // The position relative to the parent stays (0, 0), so on the screen the view jumps to the
    // left edge of host2 at 400.
    EXPECT_EQ(r.left, 400);
    // A window cannot become a child of its own child.
    EXPECT_EQ(SetParent(host2.handle, view.handle), 0);
}

TEST(WindowTest, ShowHideMaximiseAndRestore) {
    DesktopMetrics saved = GetDesktopMetrics();
    RecordingWindow w(0, WS_POPUP, RECT{10, 10, 110, 60});
    EXPECT_FALSE(IsWindowVisible(w.handle));
    // ShowWindow answers whether the window was visible before the call, not whether it worked:
    // false here, true at the SW_HIDE below.
    EXPECT_FALSE(ShowWindow(w.handle, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(w.handle));
    ShowWindow(w.handle, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(w.handle, &r);
    // A maximised window fills the work area, which leaves out the taskbar. The rectangle from
    // before is remembered, and SW_RESTORE brings it back.
    EXPECT_EQ(r, GetWorkArea());
    EXPECT_TRUE(IsZoomed(w.handle));
    ShowWindow(w.handle, SW_RESTORE);
    GetWindowRect(w.handle, &r);
    EXPECT_EQ(r, (RECT{10, 10, 110, 60}));
    EXPECT_TRUE(ShowWindow(w.handle, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w.handle));
    SetDesktopMetrics(saved);
}

TEST(WindowTest, AChildIsVisibleOnlyWithItsParent) {
    RecordingWindow parent;
    // The child has WS_VISIBLE from the start, yet it counts as visible only once its parent is
    // shown too.
    RecordingWindow child(parent.handle, WS_CHILD | WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child.handle));
    ShowWindow(parent.handle, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(child.handle));
}

TEST(WindowTest, FocusMovesWithKillAndSetFocusMessages) {
    RecordingWindow top;
    RecordingWindow a(top.handle, WS_CHILD), b(top.handle, WS_CHILD);
    // Gives a the focus first, so that the move to b has a loser as well as a winner; the messages
    // of this first step are then cleared.
    SetFocus(a.handle);
    a.log.clear();
    b.log.clear();
    EXPECT_EQ(SetFocus(b.handle), a.handle);
    ASSERT_EQ(a.Messages(), (std::vector<UINT>{WM_KILLFOCUS}));
    // Each message names the other side: WM_KILLFOCUS carries the window that gains the focus,
    // WM_SETFOCUS the one that lost it.
    EXPECT_EQ(a.log[0].wParam, static_cast<WPARAM>(b.handle));
    ASSERT_EQ(b.Messages(), (std::vector<UINT>{WM_SETFOCUS}));
    EXPECT_EQ(b.log[0].wParam, static_cast<WPARAM>(a.handle));
    EXPECT_EQ(GetFocus(), b.handle);
    // The active window is the top-level one, although the focus lies in its child.
    EXPECT_EQ(GetActiveWindow(), top.handle);
    DestroyWindow(b.handle);
    // The focus does not fall back to a, which had it before; no window has it.
    EXPECT_EQ(GetFocus(), 0);
}

TEST(MessageTest, PostedMessagesWaitForTheDispatchAndSentOnesRunAtOnce) {
    RecordingWindow w;
    w.log.clear();
    ASSERT_TRUE(PostMessageW(w.handle, WM_USER, 7, 8));
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(HasPendingMessages());
    // The send overtakes the message posted before it. The log therefore holds the sent message
    // first and the posted one second, after the dispatch.
    EXPECT_EQ(SendMessageW(w.handle, WM_USER + 1, 5, 0), 1005);
    ASSERT_EQ(w.log.size(), 1u);
    DispatchMessages();
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[1].msg, WM_USER);
    EXPECT_EQ(w.log[1].wParam, 7u);
    EXPECT_EQ(w.log[1].lParam, 8);
}

TEST(MessageTest, APostToAWindowThatGoesAwayIsDropped) {
    // On the heap, so that it can go while its message is still queued. Delivering that message
    // later would run a procedure whose captured object no longer exists.
    auto* w = new RecordingWindow();
    PostMessageW(w->handle, WM_USER, 0, 0);
    delete w;
    EXPECT_NO_FATAL_FAILURE(DispatchMessages());
}

TEST(MessageTest, SendFromAnotherThreadWaitsUntilTheWindowThreadRunsIt) {
    RecordingWindow w;
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{0};
    std::atomic<int> wakes{0};
    // The hook counts in a local variable, so the former hook must be back before this test ends.
    // A count above 0 tells that the sender's message has been queued.
    WakeHook former = SetMessageWakeHook([&] { ++wakes; });
    std::thread sender([&] {
        result = SendMessageW(w.handle, WM_USER + 1, 41, 0);
        returned = true;
    });
    // The message is queued: the sender waits for this thread, however long it takes.
    while (wakes.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This thread has not dispatched anything yet, so the sender must still be blocked inside its
    // call.
    EXPECT_FALSE(returned.load());
    // The procedure runs here, on the window's thread (the bound only guards against a hang).
    ASSERT_TRUE(WaitDispatchingSent([&] { return returned.load(); }, 60000));
    sender.join();
    SetMessageWakeHook(former);
    EXPECT_EQ(result.load(), 1041);
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.back().msg, WM_USER + 1);
}

TEST(MessageTest, SendFromAnotherThreadWakesTheWindowThread) {
    RecordingWindow w;
    std::atomic<int> wakes{0};
    WakeHook former = SetMessageWakeHook([&] { ++wakes; });
    std::thread sender([&] { SendMessageW(w.handle, WM_USER + 1, 0, 0); });
    while (wakes.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Runs the waiting send and so releases the sender; a join placed before it would not end.
    DispatchMessages();
    sender.join();
    SetMessageWakeHook(former);
}

TEST(MessageTest, ASendToAWindowDestroyedWhileWaitingAnswersZero) {
    auto* w = new RecordingWindow();
    HWND h = w->handle;
    // Starts at a value that neither the procedure (1001) nor a failed send (0) gives, so the
    // final 0 must have been written by the sender.
    std::atomic<LRESULT> result{-5};
    std::atomic<int> wakes{0};
    WakeHook former = SetMessageWakeHook([&] { ++wakes; });
    std::thread sender([&] { result = SendMessageW(h, WM_USER + 1, 1, 0); });
    // Destroyed only once the message waits in the queue.
    while (wakes.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Destroying the window alone has to release the sender, since nothing is dispatched before
    // the join.
    delete w;
    sender.join();
    EXPECT_EQ(result.load(), 0);
    // Whatever the queue still holds for the deleted window must be passed over without calling
    // its procedure.
    DispatchMessages();
    SetMessageWakeHook(former);
}

// Puts the clock of the timers in the test's hands: time stands at 1000 until a test sets now_, so
// no real waiting is needed. The source captures the fixture, and TearDown puts the former one
// back before the fixture goes.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        former_ = SetTickSource([this] { return now_.load(); });
    }
    void TearDown() override { SetTickSource(former_); }
    std::atomic<uint32_t> now_{1000};
    TickSource former_;
};

TEST_F(TimerTest, ATimerFiresOncePerDispatchWhenDueAndStopsWhenKilled) {
    RecordingWindow w;
    ASSERT_EQ(SetTimer(w.handle, 3, 100), 3u);
    EXPECT_EQ(NextTimerDelay(), 100);
    w.log.clear();
    // Set at 1000 with an interval of 100, the timer is due at 1100; 1099 is the last tick before
    // that.
    now_ = 1099;
    DispatchMessages();
    EXPECT_TRUE(w.log.empty());
    now_ = 1350; // several intervals late: still one WM_TIMER
    DispatchMessages();
    ASSERT_EQ(w.Messages(), (std::vector<UINT>{WM_TIMER}));
    EXPECT_EQ(w.log[0].wParam, 3u);
    // A full interval after the late firing, so exactly one more WM_TIMER is due.
    now_ = 1450;
    DispatchMessages();
    EXPECT_EQ(w.log.size(), 2u);
    EXPECT_TRUE(KillTimer(w.handle, 3));
    now_ = 5000;
    DispatchMessages();
    EXPECT_EQ(w.log.size(), 2u);
    // With no timer left there is no delay to give, and the answer is -1.
    EXPECT_EQ(NextTimerDelay(), -1);
}

TEST_F(TimerTest, SettingTheSameIdAgainRestartsTheInterval) {
    RecordingWindow w;
    SetTimer(w.handle, 1, 100);
    now_ = 1090;
    // Moves the due time from 1100 to 1190. At 1150 the old timer would have fired, the restarted
    // one has not; 1190 is exactly due and fires.
    SetTimer(w.handle, 1, 100);
    now_ = 1150;
    w.log.clear();
    DispatchMessages();
    EXPECT_TRUE(w.log.empty());
    now_ = 1190;
    DispatchMessages();
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_TIMER}));
    // A destroyed window's timers go with it.
    DestroyWindow(w.handle);
    EXPECT_EQ(NextTimerDelay(), -1);
}

// What the pumps of long operations ask between their steps: a post, a message sent from another
// thread and a due timer each count until they are dispatched; a timer not yet due, killed or gone
// with its window does not.
TEST_F(TimerTest, PendingFollowsThePostsTheSendsAndTheTimers) {
    RecordingWindow w;
    // Clears away anything that creating the window left pending, so that the checks start from an
    // empty state.
    DispatchMessages();
    EXPECT_FALSE(HasPendingMessages());
    ASSERT_TRUE(PostMessageW(w.handle, WM_USER, 0, 0));
    EXPECT_TRUE(HasPendingMessages());
    DispatchMessages();
    EXPECT_FALSE(HasPendingMessages());

    SetTimer(w.handle, 1, 100);
    EXPECT_FALSE(HasPendingMessages()) << "not due yet";
    // A timer counts as due at the very tick its interval ends: 1000 + 100.
    now_ = 1100;
    EXPECT_TRUE(HasPendingMessages());
    DispatchMessages();
    EXPECT_FALSE(HasPendingMessages()) << "due again only at 1200";
    KillTimer(w.handle, 1);
    now_ = 5000;
    EXPECT_FALSE(HasPendingMessages());
    {
        // The inner block destroys this window with its timer still set. That timer would have
        // been due at 5010, so at 6000 it would show if it had stayed behind.
        RecordingWindow other;
        SetTimer(other.handle, 2, 10);
    }
    now_ = 6000;
    EXPECT_FALSE(HasPendingMessages()) << "the timer went with its window";

    std::atomic<int> wakes{0};
    WakeHook former = SetMessageWakeHook([&] { ++wakes; });
    std::thread sender([&] { SendMessageW(w.handle, WM_USER + 1, 0, 0); });
    // Limits the wait for the wake to 60 seconds, so that a missing wake shows as a failed check
    // and not as an endless loop here.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (wakes.load() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(HasPendingMessages()) << "a message sent from another thread waits";
    DispatchMessages();
    sender.join();
    SetMessageWakeHook(former);
    EXPECT_FALSE(HasPendingMessages());
}

TEST(PaintTest, InvalidVisibleWindowsGetOnePaintPerDispatch) {
    int paints = 0;
    CreateWindowParams p;
    p.style = WS_POPUP | WS_VISIBLE;
    p.width = 50;
    p.height = 40;
    RECT painted;
    p.proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
        // Counts the paints and keeps the area BeginPaint reports. After BeginPaint and EndPaint
        // nothing is left invalid, so the next dispatch brings no WM_PAINT.
        ++paints;
        painted = BeginPaint(h);
        EndPaint(h);
        return 0;
    };
    HWND h = CreateWindowExW(p);
    DispatchMessages();
    EXPECT_EQ(paints, 1);
    // A window created visible starts out wholly invalid, so its first paint covers the full 50 by
    // 40.
    EXPECT_EQ(painted, (RECT{0, 0, 50, 40}));
    DispatchMessages();
    EXPECT_EQ(paints, 1);
    RECT part{5, 5, 10, 10};
    InvalidateRect(h, &part, false);
    DispatchMessages();
    EXPECT_EQ(paints, 2);
    // The second paint is confined to the invalidated part and does not cover the whole window.
    EXPECT_EQ(painted, part);
    DestroyWindow(h);
}

TEST(DesktopTest, MetricsWorkAreaAndTaskbarFollowTheSettings) {
    DesktopMetrics saved = GetDesktopMetrics();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    // The taskbar takes the lowest 40 of the 1080 rows, which leaves 1040 for the work area.
    EXPECT_EQ(GetWorkArea(), (RECT{0, 0, 1920, 1040}));
    // Class names are looked up without regard to case; the taskbar is an ordinary window that can
    // be found and measured.
    HWND taskbar = FindWindowW(u"shell_traywnd", nullptr);
    ASSERT_NE(taskbar, 0);
    RECT r;
    GetWindowRect(taskbar, &r);
    EXPECT_EQ(r, (RECT{0, 1040, 1920, 1080}));

    DesktopMetrics top = saved;
    top.screenWidth = 1280;
    top.screenHeight = 720;
    top.taskbarRect = RECT{0, 0, 1280, 30};
    SetDesktopMetrics(top);
    // A taskbar along the top moves the upper edge of the work area down by its height of 30 and
    // leaves the lower edge at 720.
    EXPECT_EQ(GetWorkArea(), (RECT{0, 30, 1280, 720}));
    RECT wa;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0));
    EXPECT_EQ(wa, (RECT{0, 30, 1280, 720}));

    DesktopMetrics none = saved;
    none.hasTaskbar = false;
    SetDesktopMetrics(none);
    // Without a taskbar its window is gone as well, and the work area is the full screen.
    EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", nullptr), 0);
    EXPECT_EQ(GetWorkArea(), (RECT{0, 0, 1920, 1080}));
    // The metrics are shared by the process, so later tests need them back; this also brings the
    // taskbar window back.
    SetDesktopMetrics(saved);
    EXPECT_NE(FindWindowW(u"Shell_TrayWnd", nullptr), 0);
}

TEST(SeamTest, PlacementsLayeredImagesAndTheSystemMoveAreRecorded) {
    std::vector<WindowSystemEvent> events;
    WindowSystemRecorder former =
        SetWindowSystemRecorder([&](const WindowSystemEvent& e) { events.push_back(e); });
    RecordingWindow other;
    RecordingWindow w;
    SetWindowPos(w.handle, other.handle, 1, 2, 3, 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Creating the two hidden windows has recorded nothing; the single event comes from
    // SetWindowPos.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, WindowSystemEvent::Kind::Placement);
    EXPECT_EQ(events[0].insertAfter, other.handle);
    // The event gives edges, not sizes: 1 + 3 = 4 on the right and 2 + 4 = 6 at the bottom.
    EXPECT_EQ(events[0].rect, (RECT{1, 2, 4, 6}));
    EXPECT_EQ(events[0].flags, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_EQ(GetWindow(other.handle, GW_HWNDNEXT), w.handle);

    // A layered image needs the layered style.
    uint32_t pixels[4] = {0xFF000000, 0x80808080, 0x00000000, 0xFFFFFFFF};
    SIZE size{2, 2};
    EXPECT_FALSE(UpdateLayeredWindow(w.handle, nullptr, &size, pixels, 2, POINT{}, 0, 255, ULW_ALPHA));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Adds the layered bit to the extended style as read, so that the other bits stay as they are.
    SetWindowLongW(w.handle, GWL_EXSTYLE, GetWindowLongW(w.handle, GWL_EXSTYLE) | WS_EX_LAYERED);
    events.clear();
    POINT at{50, 60};
    ASSERT_TRUE(UpdateLayeredWindow(w.handle, &at, &size, pixels, 2, POINT{}, 0, 255, ULW_ALPHA));
    LayeredImage image;
    ASSERT_TRUE(GetLayeredWindowImage(w.handle, &image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels[1], 0x80808080u);
    EXPECT_EQ(image.flags, ULW_ALPHA);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, WindowSystemEvent::Kind::LayeredUpdate);
    // The new position gives the corner and the image its size: 50 + 2 and 60 + 2.
    EXPECT_EQ(events.back().rect, (RECT{50, 60, 52, 62}));

    events.clear();
    HWND moved = 0;
    SystemMoveHandler formerMove = SetSystemMoveHandler([&](HWND h) { moved = h; });
    // With a handler set, the command hands it the window, and the recorder notes the same move
    // with the command's value as flags.
    SendMessageW(w.handle, WM_SYSCOMMAND, 0xF012, 0);
    EXPECT_EQ(moved, w.handle);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, WindowSystemEvent::Kind::SystemMove);
    EXPECT_EQ(events[0].flags, 0xF012u);
    // Both the handler and the recorder write to locals of this test, so they are taken out before
    // it ends.
    SetSystemMoveHandler(formerMove);
    SetWindowSystemRecorder(former);
}

// The display side of a window as a list of what it was told.
class RecordingNative final : public INativeWindow {
public:
    void NativeBoundsChanged(const RECT&) override {}
    void NativeVisibleChanged(bool) override {}
    void NativeParentChanged(HWND) override {}
    void NativeEnabledChanged(bool) override {}
    void NativeZOrderChanged() override {}
    void NativeInvalidated() override {}
    void NativeFocused() override {}
    void NativeDestroyed() override {}
    void* NativeHandle() override { return nullptr; }
    void NativeOwnerChanged(HWND owner) override { told.push_back("owner " + std::to_string(owner)); }
    void NativeTextChanged(const std::u16string& text) override {
        // The length stands for the text: two characters give "text 2".
        told.push_back("text " + std::to_string(text.size()));
    }
    void NativeSystemMove() override { told.push_back("move"); }
    std::vector<std::string> told;
};

TEST(SeamTest, TheDisplayLearnsOwnerAndTextAndRunsTheMoveLoopWhenNoHandlerIsSet) {
    RecordingWindow owner;
    RecordingNative native;
    CreateWindowParams p;
    p.className = u"TestWindow";
    p.style = WS_POPUP;
    // The window refers to this local object, so it is destroyed explicitly before the test ends.
    p.native = &native;
    HWND h = CreateWindowExW(p);
    ASSERT_NE(h, 0);
    SetWindowLongPtrW(h, GWL_HWNDPARENT, owner.handle);
    SetWindowTextW(h, u"提示");
    SetWindowTextW(h, u"提示"); // unchanged: nothing to tell
    // Without a handler the move goes to the display side, which notes "move". With one set, the
    // handler takes the second command, and the list keeps its single "move".
    SystemMoveHandler former = SetSystemMoveHandler(nullptr);
    SendMessageW(h, WM_SYSCOMMAND, 0xF012, 0);
    HWND handled = 0;
    SetSystemMoveHandler([&](HWND w) { handled = w; });
    SendMessageW(h, WM_SYSCOMMAND, 0xF012, 0);
    SetSystemMoveHandler(former);
    EXPECT_EQ(handled, h);
    EXPECT_EQ(native.told,
              (std::vector<std::string>{"owner " + std::to_string(owner.handle), "text 2", "move"}));
    DestroyWindow(h);
}

TEST(SeamTest, RectanglesCanBeReadFromAnotherThreadWhileTheWindowMoves) {
    RecordingWindow w(0, WS_POPUP, RECT{0, 0, 10, 10});
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::thread reader([&] {
        while (!stop) {
            RECT r;
            // Every placement is 10 wide, so another width means edges from two placements: a left
            // edge of 5 with a right edge of 17 would give 12.
            if (GetWindowRect(w.handle, &r) && r.Width() != 10) ++odd;
        }
    });
    for (int i = 0; i < 2000; ++i)
        SetWindowPos(w.handle, 0, i, i, 10, 10, SWP_NOZORDER);
    // The reader loops until this is set, so it has to come before the join.
    stop = true;
    reader.join();
    EXPECT_EQ(odd.load(), 0);
}

} // namespace
