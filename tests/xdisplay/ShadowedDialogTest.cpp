// The shadowed dialogs on a real X server: the dialog is the window under its buttons and
// takes a real click, the shadow lies directly below it and keeps its transient parent,
// the wait dialog's percentage shows on the screen as it moves, and a drag on the title
// moves the dialog with its shadow. The screen is 1280 x 800, not the office default.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>

#include "XDisplayFixture.h"
#include "f_FrmYLJKHint.h"
#include "f_FrmYLJSView.h"
#include "f_frmAutoFeedback.h"
#include "f_frmCustomedDlg.h"
#include "winapi/Desktop.h"
#include "winapi/Shell.h"
#include "winapi/WindowSystem.h"

namespace {

using namespace xdisplay;

class ShadowedDialogTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        Host().GlobalAccess().PeriodInfo().SetPeriodKey(u"2024-05");
        winapi::SetShellOpener([](const std::string&) { return true; });
    }
    void TearDown() override {
        winapi::SetShellOpener(nullptr);
        ViewsTest::TearDown();
    }

    // Once the shadow is shown behind its dialog and holds the dialog's picture (200 ms
    // after the show): then a shadow stacked wrongly would cover the dialog.
    bool ShadowReady(Tfrm_CustomedDlg* dialog) {
        return Until([&] {
            vcl::HWND shadow = dialog->Shadow->Handle();
            winapi::LayeredImage image;
            if (!winapi::IsWindowVisible(shadow) || !winapi::GetLayeredWindowImage(shadow, &image))
                return false;
            if (image.width <= 0) return false;
            uint32_t centre =
                image.pixels[static_cast<size_t>(image.height / 2) * image.width + image.width / 2];
            return (centre >> 24) == 0xFF;
        });
    }
    // Everything Qt asked of the server has been done.
    void Settle() {
        vcl::Application->ProcessMessages();
        free(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    }
    // The shadow's window is the mapped window directly below the dialog's.
    void ExpectShadowDirectlyBelow(Tfrm_CustomedDlg* dialog) {
        std::vector<xcb_window_t> stack = MappedStack();
        auto d = std::find(stack.begin(), stack.end(), XWindowOf(dialog->Handle()));
        auto s = std::find(stack.begin(), stack.end(), XWindowOf(dialog->Shadow->Handle()));
        ASSERT_NE(d, stack.end()) << "the dialog is not mapped";
        ASSERT_NE(s, stack.end()) << "the shadow is not mapped";
        // Counted from the bottom of the stack.
        EXPECT_EQ(s - stack.begin() + 1, d - stack.begin()) << "the shadow is not directly below its dialog";
    }
    winapi::RECT WithShadow(Tfrm_CustomedDlg* dialog) {
        winapi::RECT r;
        winapi::GetWindowRect(dialog->Shadow->Handle(), &r);
        return r;
    }
};

TEST_F(ShadowedDialogTest, TheCardConfirmationIsTheWindowUnderItsButtonAndARealClickCancelsIt) {
    Declaration("1002", "10013701000000500002");
    auto* view = Open<TfrmYLJSView>();
    Tick({"李四"});
    xcb_window_t dialogWindow = 0, under = 0;
    std::string title;
    int outer = 0, inner = 0;
    bool clicked = false, closedInCode = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        for (vcl::TCustomForm* form : vcl::Screen->Forms())
            if (auto* hint = dynamic_cast<Tfrm_YLJKHint*>(form); hint && hint->Modal()) {
                closedInCode = true;
                hint->btnCenter->Click();
            }
    });
    AnswerModal<Tfrm_YLJKHint>([&](Tfrm_YLJKHint* hint) {
        ASSERT_TRUE(ShadowReady(hint));
        Settle();
        ExpectShadowDirectlyBelow(hint);
        const winapi::POINT cancel = ScreenCentre(hint->btnCenter);
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(cancel.x) + " " + std::to_string(cancel.y)));
        dialogWindow = XWindowOf(hint->Handle());
        under = WindowUnderPointer();
        title = TextProperty(dialogWindow, "_NET_WM_NAME", "UTF8_STRING");
        const QImage picture = ScreenPicture(WithShadow(hint));
        SaveScreenPicture(picture, "xcb_card_confirmation");
        // No compositor blends the shadow here, yet its band is soft over the white view, not black.
        const int middle = picture.height() / 2;
        outer = QColor(picture.pixel(1, middle)).lightness();
        inner = QColor(picture.pixel(15, middle)).lightness();
        clicked = Xdo("click 1");
        // A click that never arrives must not hold the test.
        fallback.start(5000);
    });
    view->btnTaxPay->Click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(under, dialogWindow) << "the pointer over 取消 is over another window";
    EXPECT_FALSE(closedInCode) << "the click on 取消 did not reach the dialog";
    EXPECT_EQ(title, "提示");
    EXPECT_GT(outer, 240);
    EXPECT_GT(inner, 60);
    EXPECT_LT(inner, outer);
    EXPECT_TRUE(Services().Bureau().Received("J128").empty());
}

TEST_F(ShadowedDialogTest, TheScreenShowsTheWaitDialogsPercentageMove) {
    Host().GlobalAccess().SysParams().SetAutoFeedbackTicks(3);
    QImage at0, at33;
    winapi::RECT label{};
    AnswerModal<TfrmAutoFeedback>([&](TfrmAutoFeedback* dialog) {
        ASSERT_TRUE(Until([&] { return dialog->lbl3->Text() == "请稍后（0%）"; }));
        ASSERT_TRUE(ShadowReady(dialog));
        Settle();
        ExpectShadowDirectlyBelow(dialog);
        const winapi::RECT whole = WithShadow(dialog);
        winapi::POINT origin = dialog->lbl3->ClientToScreen(winapi::POINT{0, 0});
        label = winapi::RECT{origin.x - whole.left, origin.y - whole.top,
                             origin.x - whole.left + dialog->lbl3->Width(),
                             origin.y - whole.top + dialog->lbl3->Height()};
        at0 = ScreenPicture(whole);
        ASSERT_TRUE(Until([&] { return dialog->lbl3->Text() == "请稍后（33%）"; }));
        // The screen follows the label within a bound; a stale copy above it never does.
        const QImage before = at0.copy(label.left, label.top, label.Width(), label.Height());
        Until(
            [&] {
                Settle();
                at33 = ScreenPicture(whole);
                return at33.copy(label.left, label.top, label.Width(), label.Height()) != before;
            },
            3000);
    });
    Settle();
    ShowAutoFeedback();
    ASSERT_FALSE(at0.isNull());
    ASSERT_FALSE(at33.isNull());
    SaveScreenPicture(at0, "xcb_wait_dialog_0");
    SaveScreenPicture(at33, "xcb_wait_dialog_33");
    EXPECT_NE(at0.copy(label.left, label.top, label.Width(), label.Height()),
              at33.copy(label.left, label.top, label.Width(), label.Height()))
        << "the screen still shows 0 %";
}

TEST_F(ShadowedDialogTest, ADragOnTheTitleMovesTheDialogAndItsShadow) {
    auto* dialog = vcl::NewForm<Tfrm_CustomedDlg>(vcl::Application);
    // The host window is on the screen before the dialog comes, as a user's would be.
    Settle();
    dialog->Show();
    ASSERT_TRUE(ShadowReady(dialog));
    Settle();
    const int32_t left = dialog->Left(), top = dialog->Top();
    SaveScreenPicture(ScreenPicture(winapi::RECT{0, 0, 1280, 800}), "xcb_dialog_before_drag");
    // On the title panel, clear of the title text and the tool buttons.
    const int32_t x = left + 300, y = top + 22;
    auto at = [](int32_t px, int32_t py) { return std::to_string(px) + " " + std::to_string(py); };
    ASSERT_TRUE(Xdo("mousemove " + at(x, y) + " mousedown 1 mousemove " + at(x + 60, y + 30) + " mousemove " +
                    at(x + 120, y + 70) + " mouseup 1"));
    EXPECT_TRUE(Until([&] { return dialog->Left() == left + 120 && dialog->Top() == top + 70; }))
        << dialog->Left() << "," << dialog->Top();
    Settle();
    const winapi::RECT moved = XBounds(XWindowOf(dialog->Handle()));
    EXPECT_EQ(moved.left, left + 120);
    EXPECT_EQ(moved.top, top + 70);
    const winapi::RECT shadow = XBounds(XWindowOf(dialog->Shadow->Handle()));
    EXPECT_EQ(shadow.left, moved.left - 16);
    EXPECT_EQ(shadow.top, moved.top - 16);
    ExpectShadowDirectlyBelow(dialog);
    SaveScreenPicture(ScreenPicture(winapi::RECT{0, 0, 1280, 800}), "xcb_dialog_dragged");
    dialog->Free();
}

TEST_F(ShadowedDialogTest, TheScreenSizeComesFromTheScreenSoDialogsCentreAndMaximiseOnIt) {
    EXPECT_EQ(winapi::GetSystemMetrics(winapi::SM_CXSCREEN), 1280);
    EXPECT_EQ(winapi::GetSystemMetrics(winapi::SM_CYSCREEN), 800);
    // The server has no taskbar: the work area is the whole screen.
    EXPECT_EQ(winapi::GetWorkArea(), (winapi::RECT{0, 0, 1280, 800}));
    auto* dialog = vcl::NewForm<Tfrm_CustomedDlg>(vcl::Application);
    dialog->Show();
    EXPECT_EQ(dialog->Left(), (1280 - dialog->Width()) / 2);
    EXPECT_EQ(dialog->Top(), (800 - dialog->Height()) / 2);
    dialog->pnl_TitileDblClick(nullptr);
    Settle();
    EXPECT_EQ(XBounds(XWindowOf(dialog->Handle())), (winapi::RECT{0, 0, 1280, 800}));
    dialog->Free();
}

TEST_F(ShadowedDialogTest, TheShadowKeepsTheTransientParentOfItsDialog) {
    auto* owner = vcl::NewForm<vcl::TForm>(vcl::Application);
    owner->SetBounds(10, 10, 300, 200);
    owner->Show();
    auto* dialog = vcl::NewForm<Tfrm_CustomedDlg>(vcl::Application);
    winapi::SetWindowLongPtrW(dialog->Handle(), winapi::GWL_HWNDPARENT, owner->Handle());
    dialog->Show();
    ASSERT_TRUE(ShadowReady(dialog));
    Settle();
    EXPECT_EQ(TransientFor(XWindowOf(dialog->Handle())), XWindowOf(owner->Handle()));
    EXPECT_EQ(TransientFor(XWindowOf(dialog->Shadow->Handle())), XWindowOf(owner->Handle()));

    // A modal run hands both to the main window, also while they are shown.
    dialog->Shadow->SetOwnerWindow(window_->Handle());
    Settle();
    EXPECT_EQ(TransientFor(XWindowOf(dialog->Handle())), XWindowOf(window_->Handle()));
    EXPECT_EQ(TransientFor(XWindowOf(dialog->Shadow->Handle())), XWindowOf(window_->Handle()));
    dialog->Free();
    owner->Free();
}

} // namespace
