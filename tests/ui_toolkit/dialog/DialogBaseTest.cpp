// The dialog base: its resource, the modal result and the host's two notices around a
// modal run (also when the run raises), dragging only in the normal state, maximising to
// the desktop work area wherever the taskbar stands, and the dialog's host registration.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "DialogFixture.h"
#include "TestDir.h"
#include "f_frmCustomedDlg.h"
#include "f_frmDlgBase.h"
#include "vcl/ExtCtrls.h"
#include "winapi/Desktop.h"
#include "winapi/Window.h"

using namespace vcl;
using winapi::WindowSystemEvent;

namespace {

// Runs action once, from inside whatever loop is running then.
class TLater {
public:
    // The timer has no owner and lives in this object, so the object must stay in scope while the
    // loop runs. Make it before ShowModal, which does not return until the run has ended.
    TLater(std::function<void()> action, uint32_t ms = 10) : timer_(nullptr) {
        timer_.SetInterval(ms);
        timer_.OnTimer = [this, action](TObject*) {
            // Switched off before the action, which may itself run a message loop; otherwise the
            // timer could fire again inside it.
            timer_.SetEnabled(false);
            action();
        };
    }

private:
    TTimer timer_;
};

// Runs action once ready() holds, looking every 10 ms from inside whatever loop is running
// then; after a minute (a guard against a hang) it runs anyway.
class TWhen {
public:
    // The time limit is fixed here, when the object is made, not when the loop starts. An action
    // that runs because of the limit cannot take the condition as met and has to check it again.
    TWhen(std::function<bool()> ready, std::function<void()> action) : timer_(nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        timer_.SetInterval(10);
        timer_.OnTimer = [this, ready, action, end](TObject*) {
            if (!ready() && std::chrono::steady_clock::now() < end) return;
            timer_.SetEnabled(false);
            action();
        };
    }

private:
    TTimer timer_;
};

// Names the title picture through a static member, because the file is asked for while the dialog
// is being made, before a test has an object to set it on.
class TTitledDialog : public Tfrm_DlgBase {
public:
    using Tfrm_DlgBase::Tfrm_DlgBase;
    static inline std::string titleFile;
    void GetTitleBackgroundFile(std::string& fileName) override { fileName = titleFile; }
};

// The desktop metrics are shared by all tests, so they are put back when the guard leaves scope,
// also after a failed assertion.
class DesktopGuard {
public:
    DesktopGuard() : saved_(winapi::GetDesktopMetrics()) {}
    ~DesktopGuard() { winapi::SetDesktopMetrics(saved_); }

private:
    winapi::DesktopMetrics saved_;
};

TEST_F(DialogTest, TheResourceOfTheDialogBase) {
    auto* d = Make<Tfrm_DlgBase>();
    EXPECT_EQ(d->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(d->ClientWidth(), 604);
    EXPECT_EQ(d->ClientHeight(), 420);
    EXPECT_EQ(d->Color(), clWhite);
    EXPECT_EQ(d->Font()->Name(), "微软雅黑");
    EXPECT_EQ(d->pnl_Titile->Height(), 44);
    EXPECT_EQ(d->pnl_Titile->Align(), TAlign::alTop);
    EXPECT_EQ(d->pnl_Bottom->Height(), 56);
    EXPECT_EQ(d->pnl_Bottom->Align(), TAlign::alBottom);
    EXPECT_EQ(d->pnlSysTools->Width(), 100);
    EXPECT_EQ(d->lblSysTitle->Caption(), "标题");
    EXPECT_NE(d->lblSysTitle->Font()->Style() & fsBold, 0u);
    EXPECT_FALSE(d->btn_SysTitile->Visible());
    EXPECT_FALSE(d->btn_Max->Visible());
    EXPECT_FALSE(d->btn_Restore->Visible());
    EXPECT_TRUE(d->btn_Close->Visible());
    // The maximise and restore buttons have the same bounds, so at most one of them may be visible
    // at a time.
    struct Place {
        TControl* c;
        RECT bounds;
    } places[] = {
        {d->btn_SysTitile, {5, 15, 21, 31}},
        {d->btn_Max, {42, 5, 68, 31}},
        {d->btn_Restore, {42, 5, 68, 31}},
        {d->btn_Close, {74, 12, 91, 29}},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.c->BoundsRect(), p.bounds) << p.c->ClassName();
    EXPECT_EQ(d->btn_Close->Cursor(), crHandPoint);
    EXPECT_TRUE(d->DialogId.empty());
}

TEST_F(DialogTest, ShowingOneTitleButtonLeavesTheOthersPainted) {
    auto* d = Make<Tfrm_DlgBase>();
    d->Show();
    // The close button begins at (74, 12) in the tool panel and is 17 pixels wide and high, so 8
    // further in each direction is its middle, where the strokes of the cross meet.
    auto closeCentre = [&] { return QColor(Grab(d->pnlSysTools).pixel(74 + 8, 12 + 8)); };
    ASSERT_NE(closeCentre(), QColor(Qt::white)) << "the close button's cross";
    d->btn_Max->SetVisible(true); // repaints the tool panel in the maximise button's place only
    EXPECT_NE(closeCentre(), QColor(Qt::white));
}

TEST_F(DialogTest, TheCloseButtonEndsTheModalRunWithCancelBetweenTheTwoNotices) {
    auto* d = Make<Tfrm_DlgBase>();
    // Neither 0 nor 1, so a callback that never ran cannot pass for a count.
    int noticesInside = -1;
    // Runs inside the modal loop, where only the first notice has been given. The second follows
    // when the run ends, which makes 2 after ShowModal has returned.
    TLater later([&] {
        noticesInside = Share().ModalChanges();
        d->btn_Close->Click();
    });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_EQ(noticesInside, 1);
    EXPECT_EQ(Share().ModalChanges(), 2);
    EXPECT_FALSE(d->Visible());
}

TEST_F(DialogTest, AShadowedDialogRunsModallyWithItsShadow) {
    auto* d = Make<Tfrm_CustomedDlg>();
    bool shadowShown = false;
    // Once the shadow has faded in: its timer may run late on a loaded machine.
    TWhen later([&] { return winapi::IsWindowVisible(d->Shadow->Handle()); },
                [&] {
                    // Read again, because TWhen also acts when its minute is over; a shadow that
                    // never appeared then fails the test instead of hanging it.
                    shadowShown = winapi::IsWindowVisible(d->Shadow->Handle());
                    d->btn_Close->Click();
                });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_TRUE(d->IsModal);
    EXPECT_EQ(Share().ModalChanges(), 2);
    EXPECT_TRUE(shadowShown);
    EXPECT_FALSE(winapi::IsWindowVisible(d->Shadow->Handle())) << "the closed dialog took its shadow along";
}

TEST_F(DialogTest, AButtonThatSetsTheModalResultEndsTheRun) {
    auto* d = Make<Tfrm_DlgBase>();
    // Setting the result is enough to end the loop, and ShowModal returns that value: mrOk here,
    // where the close button gives mrCancel.
    TLater later([&] { d->SetModalResult(mrOk); });
    EXPECT_EQ(d->ShowModal(), mrOk);
    EXPECT_EQ(Share().ModalChanges(), 2);
}

TEST_F(DialogTest, AModalRunThatRaisesStillGivesTheSecondNotice) {
    auto* d = Make<Tfrm_DlgBase>();
    d->Show(); // a visible form cannot be made modal: the run raises
    EXPECT_THROW(d->ShowModal(), std::exception);
    // Both notices are counted although no loop ever ran, so the host is not left believing that a
    // dialog is still modal.
    EXPECT_EQ(Share().ModalChanges(), 2);
}

TEST_F(DialogTest, DraggingStartsTheSystemMoveOnlyInTheNormalState) {
    DesktopGuard desktop;
    auto* d = Make<Tfrm_DlgBase>();
    d->SetBounds(100, 80, 604, 420);
    d->Show();
    // Clears the recorded events first, so each call returns only the moves started by its own
    // button press on the title panel.
    auto drag = [&] {
        events_.clear();
        d->pnl_Titile->Perform(winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(50, 20));
        return EventsOf(WindowSystemEvent::Kind::SystemMove, d->Handle());
    };
    auto moves = drag();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].flags, 0xF012u);

    // A double click on the title maximises the dialog, and the two buttons change places.
    d->pnl_Titile->Perform(winapi::WM_LBUTTONDBLCLK, winapi::MK_LBUTTON, winapi::MakeLParam(50, 20));
    ASSERT_EQ(d->WindowState(), TWindowState::wsMaximized);
    EXPECT_TRUE(drag().empty()) << "a maximised dialog does not move";
    EXPECT_FALSE(d->btn_Max->Visible());
    EXPECT_TRUE(d->btn_Restore->Visible());

    d->btn_Restore->Click();
    EXPECT_EQ(d->WindowState(), TWindowState::wsNormal);
    // 100 + 604 = 704 and 80 + 420 = 500: the bounds set at the start, so maximising must have
    // kept them.
    EXPECT_EQ(d->BoundsRect(), (RECT{100, 80, 704, 500})) << "restored to where it was";
    EXPECT_TRUE(d->btn_Max->Visible());
    EXPECT_FALSE(d->btn_Restore->Visible());
    EXPECT_EQ(drag().size(), 1u);
}

TEST_F(DialogTest, MaximisingFillsTheWorkAreaWhereverTheTaskbarStands) {
    DesktopGuard desktop;
    struct Case {
        const char* name;
        bool taskbar;
        // The expected area is the 1920 by 1080 screen without the bar: a bar 60 wide on the left
        // moves the left edge to 60, and one 48 high at the top moves the top edge to 48.
        RECT bar, expected;
    } cases[] = {
        {"bottom", true, {0, 1040, 1920, 1080}, {0, 0, 1920, 1040}},
        {"left", true, {0, 0, 60, 1080}, {60, 0, 1920, 1080}},
        {"right", true, {1860, 0, 1920, 1080}, {0, 0, 1860, 1080}},
        {"top", true, {0, 0, 1920, 48}, {0, 48, 1920, 1080}},
        {"none", false, {}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        winapi::DesktopMetrics m;
        m.hasTaskbar = c.taskbar;
        m.taskbarRect = c.bar;
        // Must come before the dialog is maximised, as the work area follows from these metrics.
        winapi::SetDesktopMetrics(m);
        auto* d = Make<Tfrm_DlgBase>();
        d->SetBounds(300, 200, 604, 420);
        d->Show();
        d->pnl_TitileDblClick(d->pnl_Titile);
        EXPECT_EQ(d->BoundsRect(), c.expected) << c.name;
        RECT window;
        // Asks the window itself as well, since the control's own bounds could be right while the
        // window stayed where it was.
        winapi::GetWindowRect(d->Handle(), &window);
        EXPECT_EQ(window, c.expected) << c.name;
    }
}

TEST_F(DialogTest, TheTitlePictureIsLoadedWhenItsFileExistsAndMissedQuietly) {
    namespace fs = std::filesystem;
    const testdir::TestDir dir;
    const fs::path folder = dir.Path();
    std::string good = (folder / "title.png").string();
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(good)));
    std::string broken = (folder / "broken.png").string();
    { std::ofstream(broken) << "not a picture"; }

    // Three ways to have no picture: a path without a file, a file that exists but cannot be
    // decoded, and an empty name. None of them may stop the dialog from being made.
    struct Case {
        std::string file;
        bool loaded;
    } cases[] = {{good, true}, {(folder / "missing.png").string(), false}, {broken, false}, {"", false}};
    for (const Case& c : cases) {
        // Set before Make, since the picture is already looked at on the finished dialog, without
        // showing it.
        TTitledDialog::titleFile = c.file;
        auto* d = Make<TTitledDialog>();
        EXPECT_EQ(d->pnl_Titile->Picture()->HasGraphic(), c.loaded) << c.file;
    }
}

TEST_F(DialogTest, ADialogWithAnIdentifierRegistersAsTheHostsCurrentDialog) {
    auto* d = Make<Tfrm_DlgBase>();
    d->Show();
    EXPECT_EQ(Share().Dialog().Name(), u"") << "no identifier, no registration";

    auto* named = Make<Tfrm_DlgBase>();
    named->DialogId = "DLG-1";
    // Forgets the calls recorded so far, so the list below holds only what showing this dialog
    // causes.
    Share().Clear();
    named->Show();
    // Keeps the calls whose text begins with "Dialog." and leaves out whatever else the host was
    // asked meanwhile.
    std::vector<std::string> dialogCalls;
    for (const std::string& call : Share().Calls())
        if (call.rfind("Dialog.", 0) == 0) dialogCalls.push_back(call);
    // The order counts as well: the identifier and the active flag are set and applied before the
    // handle and the form are handed over.
    EXPECT_EQ(dialogCalls, (std::vector<std::string>{"Dialog.SetModuleId(DLG-1)", "Dialog.SetActive(1)",
                                                     "Dialog.Apply", "Dialog.SetHandle", "Dialog.SetForm"}));
    EXPECT_EQ(Share().Dialog().Handle(), named->Handle());
    EXPECT_EQ(Share().Dialog().Form(), named);

    // Closing only takes back the active flag; the name stays, which the last check relies on.
    named->Close();
    EXPECT_FALSE(Share().Dialog().Active());

    // From here on a shown dialog must not register, so the host still has DLG-1 and not DLG-2.
    Share().SetClosing(true);
    Share().Clear();
    auto* late = Make<Tfrm_DlgBase>();
    late->DialogId = "DLG-2";
    late->Show();
    EXPECT_EQ(Share().Dialog().Name(), u"DLG-1") << "a closing host is left alone";
}

} // namespace
