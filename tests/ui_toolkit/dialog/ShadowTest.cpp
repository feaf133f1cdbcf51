// The drop shadow: the template's check value, where each pixel of the assembled shadow
// comes from (band thresholds included), the timer's three roles on a fake clock, following
// moves, resizes, maximising and hiding, the pixels of the shown shadow against the
// template, and screenshots of a shadowed and a maximised dialog.
#include <gtest/gtest.h>

#include <QPainter>

#include "DialogFixture.h"
#include "f_frmCustomedDlg.h"
#include "rtl/SysUtils.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Region.h"
#include "winapi/Window.h"

using namespace vcl;
using namespace shadow;
using winapi::WindowSystemEvent;

namespace {

// A pixel is laid out as 0xAARRGGBB, so the alpha is the top byte.
uint8_t AlphaOf(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 24);
}

TEST(ShadowTemplateTest, TheLeftBandFadesByTheCheckValue) {
    TShadowImage t = BuildTemplate(clBlack, 2);
    ASSERT_EQ(t.Width, 135);
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 4, 7, 17, 28, 60, 77, 116};
    for (int x = 0; x < 16; ++x) {
        // Row 65 is near the middle of the 135 rows, far from both corners, so the values show the
        // fade of the left edge alone.
        EXPECT_EQ(AlphaOf(t.At(x, 65)), expected[x]) << x;
        EXPECT_EQ(t.At(x, 65) & 0xFFFFFFu, 0u) << "black premultiplied stays black";
    }
    // The lower edge has the longer tail: the blur works in place from the top down.
    EXPECT_EQ(AlphaOf(t.At(65, 12)), 0);
    // Row 122 is as far from the bottom (134 - 122 = 12) as row 12 is from the top, yet only the
    // lower one still has some shadow.
    EXPECT_GT(AlphaOf(t.At(65, 122)), 0);
}

TEST(ShadowTemplateTest, AColouredShadowIsPremultiplied) {
    TShadowImage t = BuildTemplate(RGB(200, 100, 50), 2);
    uint32_t p = t.At(15, 65); // alpha 116
    EXPECT_EQ(AlphaOf(p), 116);
    // Premultiplying cuts off the fraction: 200 * 116 / 255 = 90, 100 * 116 / 255 = 45 and 50 *
    // 116 / 255 = 22.
    EXPECT_EQ((p >> 16) & 0xFF, 200u * 116 / 255);
    EXPECT_EQ((p >> 8) & 0xFF, 100u * 116 / 255);
    EXPECT_EQ(p & 0xFF, 50u * 116 / 255);
    EXPECT_EQ(Premultiplied(255, 255), 255);
    EXPECT_EQ(Premultiplied(128, 2), 1);
}

TEST(ShadowAssembleTest, EveryPixelComesFromItsTemplatePlace) {
    // A template whose every pixel names its own place.
    TShadowImage t;
    t.Resize(135, 135);
    // Column and row can be read back from the value: (3, 4) gives 4004. The added 1 keeps (0, 0)
    // apart from 0, which stands for a pixel that was not filled.
    auto code = [](int x, int y) { return static_cast<uint32_t>(y * 1000 + x + 1); };
    for (int y = 0; y < 135; ++y)
        for (int x = 0; x < 135; ++x)
            t.At(x, y) = code(x, y);
    // Corners are copied from the matching end of the template: x = 97 of 100 comes from 97 - 100
    // + 135 = 132. Bands repeat row or column 65. The small sizes pin down where a band begins to
    // exist: at height 62 row 30 still belongs to the lower corner, 30 - 62 + 135 = 103, and at
    // height 63 the left band has its first row.
    struct Case {
        const char* what;
        int w, h, x, y, tx, ty;
    } cases[] = {
        {"top-left corner", 100, 100, 3, 4, 3, 4},
        {"top-right corner", 100, 100, 97, 4, 132, 4},
        {"bottom-left corner", 100, 100, 3, 97, 3, 132},
        {"bottom-right corner", 100, 100, 97, 97, 132, 132},
        {"top band", 100, 100, 50, 7, 65, 7},
        {"top band starts at column 31", 100, 100, 31, 16, 65, 16},
        {"bottom band", 100, 100, 50, 99, 65, 134},
        {"left band", 100, 100, 7, 50, 7, 65},
        {"right band", 100, 100, 93, 50, 128, 65},
        {"left band starts at row 30", 100, 100, 7, 30, 7, 65},
        {"right band starts at row 31", 100, 100, 93, 30, 128, 30},
        {"height 62: no left band", 80, 62, 5, 30, 5, 103},
        {"height 63: the left band's one row", 80, 63, 5, 30, 5, 65},
        {"height 63: no right band", 80, 63, 75, 31, 130, 103},
        {"height 64: the right band's one row", 80, 64, 75, 31, 130, 65},
        {"width 63 (a dialog below 32): corners only", 63, 80, 31, 0, 103, 0},
        {"width 64: the top band's one column", 64, 80, 31, 0, 65, 0},
        {"width 64: the bottom band's one column", 64, 80, 31, 79, 65, 134},
    };
    for (const Case& c : cases) {
        TShadowImage s;
        s.Resize(c.w, c.h);
        Assemble(t, s);
        EXPECT_EQ(s.At(c.x, c.y), code(c.tx, c.ty)) << c.what;
    }
    TShadowImage s;
    s.Resize(100, 100);
    Assemble(t, s);
    EXPECT_EQ(s.At(50, 50), 0u) << "the middle is left for the dialog's image";
}

// The shadow of a shown dialog, on a clock the test moves.
class ShadowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        saved_ = winapi::GetDesktopMetrics();
        // From here the timers see only the test's clock, so nothing falls due until a test moves
        // now_.
        winapi::SetTickSource([this] { return now_; });
    }
    void TearDown() override {
        // The tick source refers to this object's now_, so it is taken out before the fixture goes
        // away.
        winapi::SetTickSource(nullptr);
        DialogTest::TearDown();
        winapi::SetDesktopMetrics(saved_);
    }
    // Moves the clock first and then handles messages, so that timers due by then fire inside this
    // call.
    void At(uint32_t tick) {
        now_ = tick;
        winapi::DispatchMessages();
    }
    Tfrm_CustomedDlg* ShowDialog(RECT bounds = {200, 150, 600, 450}) {
        auto* d = Make<Tfrm_CustomedDlg>();
        // The dialog's own setting is the screen centre, which would move it away from the bounds
        // given next.
        d->SetPosition(TPosition::poDesigned);
        d->SetBoundsRect(bounds);
        d->lblSysTitle->SetCaption("缴款确认");
        d->Show();
        return d;
    }
    // Shown and with the dialog's image in the middle.
    Tfrm_CustomedDlg* ShownWithShadow(RECT bounds = {200, 150, 600, 450}) {
        auto* d = ShowDialog(bounds);
        // Two separate steps are needed, because the 200 ms count only from the moment the first
        // timer fires. The first step shows the shadow, the second copies the dialog's image into
        // it.
        At(now_ + 20);
        At(now_ + 200);
        return d;
    }
    static RECT ShadowRect(Tfrm_CustomedDlg* d) {
        RECT r;
        winapi::GetWindowRect(d->Shadow->Handle(), &r);
        return r;
    }
    static bool ShadowShown(Tfrm_CustomedDlg* d) { return winapi::IsWindowVisible(d->Shadow->Handle()); }
    // The shadow reaches 16 pixels beyond the dialog on each side, so it is 32 wider and 32
    // higher.
    static RECT Inflated(RECT r) { return RECT{r.left - 16, r.top - 16, r.right + 16, r.bottom + 16}; }

    uint32_t now_ = 100000;
    winapi::DesktopMetrics saved_;
};

TEST_F(ShadowTest, TheShadowWindowIsALayeredToolWindowThatLetsTheMouseThrough) {
    auto* d = ShowDialog();
    winapi::HWND h = d->Shadow->Handle();
    EXPECT_EQ(winapi::GetWindowLongW(h, winapi::GWL_STYLE) & winapi::WS_POPUP, winapi::WS_POPUP);
    EXPECT_EQ(winapi::GetWindowLongW(h, winapi::GWL_EXSTYLE) & 0x08080080, 0x08080080);
    EXPECT_EQ(winapi::GetClassStyle(h), 0x28u);
    EXPECT_EQ(winapi::GetParent(h), 0);
    // HTTRANSPARENT passes the mouse on to the window underneath, so the shadow takes no clicks.
    EXPECT_EQ(winapi::SendMessageW(h, winapi::WM_NCHITTEST, 0, 0), winapi::HTTRANSPARENT);
    EXPECT_EQ(d->Shadow->OwnerForm(), d);
    EXPECT_TRUE(d->DoubleBuffered());
    // A second dialog is made for the values of the resource, because ShowDialog has changed the
    // position and size of the first.
    auto* fresh = Make<Tfrm_CustomedDlg>();
    EXPECT_EQ(fresh->ClientWidth(), 798);
    EXPECT_EQ(fresh->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(d->pnl_Titile->FlatColor(), 0xE8E4E3);
    EXPECT_EQ(d->pnl_Bottom->FlatColor(), 0xD8D3D1);
}

TEST_F(ShadowTest, TheTimerFadesInCopiesTheDialogAndWatches) {
    uint32_t start = now_;
    auto* d = ShowDialog();
    EXPECT_EQ(d->Shadow->Timer()->Interval(), 20u);
    // One tick before the interval is over nothing may have happened yet; the later steps test
    // both sides of their limits in the same way.
    At(start + 19);
    EXPECT_FALSE(d->Shadow->Active());
    EXPECT_TRUE(EventsOf(WindowSystemEvent::Kind::LayeredUpdate, d->Shadow->Handle()).empty());

    At(start + 20);
    ASSERT_TRUE(d->Shadow->Active());
    EXPECT_TRUE(ShadowShown(d));
    EXPECT_EQ(ShadowRect(d), Inflated(d->BoundsRect()));
    EXPECT_EQ(winapi::GetWindow(d->Handle(), winapi::GW_HWNDNEXT), d->Shadow->Handle())
        << "directly behind the dialog";
    winapi::LayeredImage image;
    ASSERT_TRUE(winapi::GetLayeredWindowImage(d->Shadow->Handle(), &image));
    // 400 + 32 = 432 by 300 + 32 = 332. The pixel looked at, row 100 and column 100, lies well
    // inside the dialog's part, which starts at 16.
    EXPECT_EQ(image.width, 432);
    EXPECT_EQ(image.height, 332);
    EXPECT_EQ(image.pixels[100 * 432 + 100], 0u) << "no copy of the dialog yet";
    EXPECT_EQ(d->Shadow->Timer()->Interval(), 200u);

    At(start + 20 + 199);
    ASSERT_TRUE(winapi::GetLayeredWindowImage(d->Shadow->Handle(), &image));
    EXPECT_EQ(image.pixels[100 * 432 + 100], 0u);
    At(start + 20 + 200);
    ASSERT_TRUE(winapi::GetLayeredWindowImage(d->Shadow->Handle(), &image));
    EXPECT_EQ(image.pixels[100 * 432 + 100], 0xFFFFFFFFu) << "the white dialog, opaque";
    EXPECT_EQ(d->Shadow->Timer()->Interval(), 5000u);

    // The dialog's window goes invisible without a message the hook could see.
    winapi::SetWindowLongW(d->Handle(), winapi::GWL_STYLE,
                           winapi::GetWindowLongW(d->Handle(), winapi::GWL_STYLE) &
                               ~intptr_t{winapi::WS_VISIBLE});
    // The timer last fired at start + 20 + 200, so the watch interval of 5000 is counted from
    // start + 220.
    At(start + 220 + 4999);
    EXPECT_TRUE(ShadowShown(d));
    At(start + 220 + 5000);
    EXPECT_FALSE(ShadowShown(d)) << "the watchdog hides the shadow of a vanished dialog";
    EXPECT_FALSE(d->Shadow->Watching());
}

TEST_F(ShadowTest, MovesRepositionResizesRebuild) {
    auto* d = ShownWithShadow();
    // Read after the shadow has been fully shown, so that a difference later can come only from
    // the move. The first SetBounds keeps the size of 400 x 300.
    int builds = d->Shadow->BuildCount();
    d->SetBounds(260, 180, 400, 300);
    EXPECT_EQ(ShadowRect(d), Inflated(d->BoundsRect()));
    EXPECT_TRUE(ShadowShown(d));
    EXPECT_EQ(d->Shadow->BuildCount(), builds) << "a move does not rebuild";

    struct Case {
        const char* what;
        RECT bounds;
    } cases[] = {
        {"grow", {260, 180, 760, 580}}, {"shrink", {260, 180, 560, 400}}, {"narrow", {260, 180, 280, 400}}};
    // The narrow case makes the dialog 20 wide and the shadow 20 + 32 = 52. That is below the 64
    // from which there is a top band, so it is put together from corners alone at the top and
    // bottom.
    for (const Case& c : cases) {
        d->SetBoundsRect(c.bounds);
        EXPECT_EQ(ShadowRect(d), Inflated(c.bounds)) << c.what;
        EXPECT_EQ(d->Shadow->ShadowBitmap().Width, c.bounds.right - c.bounds.left + 32) << c.what;
        EXPECT_EQ(d->Shadow->ShadowBitmap().Height, c.bounds.bottom - c.bounds.top + 32) << c.what;
        EXPECT_TRUE(ShadowShown(d)) << c.what;
    }
}

TEST_F(ShadowTest, MaximisingHidesTheShadowAndRestoringShowsItAgain) {
    auto* d = ShownWithShadow();
    RECT normal = d->BoundsRect();
    d->pnl_TitileDblClick(d->pnl_Titile);
    EXPECT_EQ(d->BoundsRect(), winapi::GetWorkArea());
    EXPECT_FALSE(ShadowShown(d));
    // The same handler switches both ways: the first call maximises and this one restores.
    d->pnl_TitileDblClick(d->pnl_Titile);
    EXPECT_EQ(d->BoundsRect(), normal);
    EXPECT_TRUE(ShadowShown(d));
    EXPECT_EQ(ShadowRect(d), Inflated(normal));
}

TEST_F(ShadowTest, HidingTheDialogHidesTheShadow) {
    auto* d = ShownWithShadow();
    d->Close();
    EXPECT_FALSE(d->Visible());
    EXPECT_FALSE(ShadowShown(d));
    // The clock is not moved after this, so the shadow has to come back with the show itself and
    // not with a later tick.
    d->Show();
    EXPECT_TRUE(ShadowShown(d));
}

TEST_F(ShadowTest, ADialogWithAComplexRegionCastsTheShadowOfItsOutline) {
    auto* d = ShowDialog({100, 100, 500, 400});
    // An L: the title strip over the whole width and the left half below it.
    winapi::HRGN l = winapi::CreateRectRgn(0, 0, 400, 44);
    winapi::HRGN left = winapi::CreateRectRgn(0, 44, 200, 300);
    ASSERT_EQ(winapi::CombineRgn(l, l, left, winapi::RGN_OR), winapi::COMPLEXREGION);
    // Combining has put the outline into l, so the second region is no longer needed. The first is
    // not deleted here, because SetWindowRgn hands it over to the window.
    winapi::DeleteObject(left);
    winapi::SetWindowRgn(d->Handle(), l, false);
    // The region was set before the first tick, so the shadow is built from the L and not from the
    // full rectangle.
    At(now_ + 20);
    ASSERT_TRUE(d->Shadow->UseRegion());
    // A reference, so the checks after the next tick see the bitmap as it is then.
    const shadow::TShadowImage& s = d->Shadow->ShadowBitmap();
    ASSERT_EQ(s.Width, 432);
    // The dialog's (0, 0) is at (16, 16) in the bitmap, so x = -16 is its outermost column. The
    // gap is the area right of 200 and below 44: (201, 150) is right beside the left part, while
    // (300, 200) is 100 columns away from it.
    auto alpha = [&](int x, int y) { return AlphaOf(s.At(x + 16, y + 16)); }; // in dialog coordinates
    EXPECT_EQ(alpha(100, 150), 0) << "under the dialog";
    EXPECT_EQ(alpha(10, 20), 0) << "under the title strip";
    EXPECT_GT(alpha(201, 150), 50) << "in the gap, next to the left part";
    EXPECT_EQ(alpha(300, 200), 0) << "deep in the gap, far from any edge";
    EXPECT_GT(alpha(300, 45), 50) << "in the gap, under the title strip";
    EXPECT_GT(alpha(-1, 150), 50) << "outside, next to the dialog";
    EXPECT_EQ(alpha(-16, 150), 0);

    At(now_ + 200);
    EXPECT_EQ(s.At(100 + 16, 150 + 16), 0xFFFFFFFFu) << "the dialog's image where it shows";
    EXPECT_GT(alpha(201, 150), 50) << "the gap keeps its shadow";
    // Less than opaque means that the dialog's image was not copied into the gap, where the dialog
    // does not show.
    EXPECT_LT(alpha(201, 150), 255);
}

// A dialog whose own handling of a message fails.
class TFailingDialog : public Tfrm_CustomedDlg {
public:
    using Tfrm_CustomedDlg::Tfrm_CustomedDlg;
    // Lies above WM_USER, outside the range of the system's own messages.
    static constexpr UINT kFail = winapi::WM_USER + 77;

protected:
    // Only the private message fails; the others go to the base, so the dialog can be created,
    // shown and closed as usual.
    void WndProc(TMessage& m) override {
        if (m.Msg == kFail) throw rtl::Exception("对话框处理失败");
        Tfrm_CustomedDlg::WndProc(m);
    }
};

TEST_F(ShadowTest, TheHookWritesAFailureOfTheDialogToTheDebuggerAndGoesOn) {
    std::vector<std::u16string> lines;
    auto former = winapi::SetDebugOutputSink([&](const std::u16string& line) { lines.push_back(line); });
    auto* d = Make<TFailingDialog>();
    d->Show();
    At(now_ + 20);
    EXPECT_NO_THROW(d->Perform(TFailingDialog::kFail));
    // Put back before the checks, because the sink writes into the local list and a failing ASSERT
    // would leave the test with it still set.
    winapi::SetDebugOutputSink(former);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"对话框处理失败");
}

TEST_F(ShadowTest, SwitchingTheShadowOffHidesItAndStopsTheTimer) {
    auto* d = ShownWithShadow();
    d->Shadow->SetActive(false);
    EXPECT_FALSE(ShadowShown(d));
    EXPECT_FALSE(d->Shadow->Timer()->Enabled());
    // Moving the dialog is what normally repositions the shadow, so this shows that the move is
    // ignored while the shadow is off.
    d->SetBounds(300, 300, 400, 300);
    EXPECT_FALSE(ShadowShown(d)) << "an inactive shadow does not follow";
}

TEST_F(ShadowTest, ADestroyedDialogHidesItsShadowBeforeItsWindowGoes) {
    auto* d = ShownWithShadow();
    // The handles are kept here because the dialog can no longer be asked for them after Free.
    winapi::HWND shadow = d->Shadow->Handle(), dialog = d->Handle();
    bool hiddenWhileDialogLived = false;
    // Replaces the fixture's recorder. Asking at the moment of the hide whether the dialog's
    // window still exists is what proves the order; afterwards both windows are gone.
    winapi::SetWindowSystemRecorder([&](const WindowSystemEvent& e) {
        if (e.hwnd == shadow && (e.flags & winapi::SWP_HIDEWINDOW) && winapi::IsWindow(dialog))
            hiddenWhileDialogLived = true;
    });
    Forget(d);
    d->Free();
    EXPECT_TRUE(hiddenWhileDialogLived);
    EXPECT_FALSE(winapi::IsWindow(shadow));
}

TEST_F(ShadowTest, ADialogShownWithoutShowModalKeepsItsOwner) {
    auto* d = ShownWithShadow();
    EXPECT_FALSE(d->IsModal);
    EXPECT_TRUE(EventsOf(WindowSystemEvent::Kind::OwnerChanged).empty());
    EXPECT_EQ(winapi::GetParent(d->Shadow->Handle()), 0);
}

TEST_F(ShadowTest, TheShownBandsAndCornersAreThoseOfTheTemplate) {
    auto* d = ShownWithShadow({300, 200, 700, 500});
    winapi::LayeredImage image;
    ASSERT_TRUE(winapi::GetLayeredWindowImage(d->Shadow->Handle(), &image));
    const int W = image.width, H = image.height;
    ASSERT_EQ(W, 432);
    auto px = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * W + x]; };
    TShadowImage t = BuildTemplate(clBlack, 2);
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The area under the dialog holds its copied image and not the shadow, so it is left
            // out of the comparison.
            bool inside = x >= 16 && x < W - 16 && y >= 16 && y < H - 16;
            if (inside) continue;
            // Where the template pixel of this shadow pixel lies.
            int tx = x < 32 ? x : x >= W - 32 ? x - W + 135 : 65;
            int ty = y < 32 ? y : y >= H - 32 ? y - H + 135 : 65;
            if (x < 16 && y == 30) ty = 65; // the left band's extra row
            // In the top rows column 31 already belongs to the band, so it is read from column 65
            // and not from 31.
            if (x >= 31 && x <= W - 33 && y <= 16) tx = 65, ty = y;
            ASSERT_EQ(px(x, y), t.At(tx, ty)) << x << "," << y;
            ++checked;
        }
    // Makes sure the loop has really covered the border: 432 * 332 - 400 * 300 = 23424 pixels.
    EXPECT_EQ(checked, W * H - (W - 32) * (H - 32));
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 4, 7, 17, 28, 60, 77, 116};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(AlphaOf(px(x, H / 2)), expected[x]);
}

// The screen as a person would see it: a background, the shadow's layered image blended
// over it, and the dialog on top.
QImage Composite(Tfrm_CustomedDlg* d, QColor background, int width, int height) {
    // The layered image has its colours already multiplied by alpha, so both pictures use the
    // premultiplied format; a plain one would blend the shadow wrongly.
    QImage screen(width, height, QImage::Format_ARGB32_Premultiplied);
    screen.fill(background);
    QPainter p(&screen);
    winapi::LayeredImage layered;
    // A hidden shadow is left out, so a maximised dialog is drawn alone.
    if (winapi::IsWindowVisible(d->Shadow->Handle()) &&
        winapi::GetLayeredWindowImage(d->Shadow->Handle(), &layered)) {
        // This QImage only refers to the pixels and does not copy them, so layered has to outlive
        // the drawing.
        QImage img(reinterpret_cast<const uchar*>(layered.pixels.data()), layered.width, layered.height,
                   layered.width * 4, QImage::Format_ARGB32_Premultiplied);
        RECT r;
        winapi::GetWindowRect(d->Shadow->Handle(), &r);
        p.drawImage(r.left, r.top, img);
    }
    p.drawImage(d->Left(), d->Top(), Grab(d));
    // The painter must be finished before the picture it draws on is converted and returned.
    p.end();
    return screen.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ShadowTest, ScreenshotOfAShadowedDialogOverAColouredBackground) {
    auto* d = ShownWithShadow({60, 50, 560, 350});
    QImage shot = Composite(d, QColor(0x3D, 0x7E, 0xC9), 620, 420);
    SaveShot(shot, "shadowed_dialog");
    // The dialog starts at x = 60 and its shadow at 60 - 16 = 44, so 43 is the first column
    // without shadow and 59 the last one before the dialog.
    QColor outside(shot.pixel(60 - 17, 200)), edge(shot.pixel(60 - 1, 200)), dialog(shot.pixel(100, 200));
    EXPECT_EQ(outside, QColor(0x3D, 0x7E, 0xC9)) << "the shadow ends 16 pixels out";
    EXPECT_LT(edge.blue(), 0xC9) << "and is darkest next to the dialog";
    EXPECT_EQ(dialog, QColor(Qt::white));
}

TEST_F(ShadowTest, ScreenshotOfAMaximisedDialog) {
    winapi::DesktopMetrics m;
    m.screenWidth = 1024;
    m.screenHeight = 640;
    m.taskbarRect = RECT{0, 600, 1024, 640};
    // Set before the dialog is made. The bar takes rows 600 to 640, which leaves a work area of
    // 1024 x 600.
    winapi::SetDesktopMetrics(m);
    auto* d = ShownWithShadow();
    d->pnl_TitileDblClick(d->pnl_Titile);
    QImage shot = Composite(d, QColor(0x3D, 0x7E, 0xC9), 1024, 640);
    SaveShot(shot, "maximized_dialog");
    EXPECT_EQ(d->BoundsRect(), (RECT{0, 0, 1024, 600}));
    // Row 620 is in the bar's strip, so finding the plain background there shows that neither the
    // dialog nor a shadow reaches into it.
    EXPECT_EQ(QColor(shot.pixel(500, 620)), QColor(0x3D, 0x7E, 0xC9)) << "the taskbar's place stays free";
    EXPECT_TRUE(d->btn_Restore->Visible());
}

} // namespace
