// The message balloon: placement by the screen edge, wrapping between characters, width,
// the watcher that follows a moved control, and destruction that never hangs.
#include <QPainter>

#include <cmath>

#include "ControlsFixture.h"
#include "QORControlMsgHint.h"
#include "QOREdit.h"
#include "winapi/Desktop.h"
#include "winapi/WindowSystem.h"

using rtl::WideString;

namespace {

// Shows balloons for a rectangle or for a live edit, then compares the balloon's own numbers with
// its window rectangle and with the alpha of its layered image. ShowBalloon places a balloon once;
// ShowBalloonFollowing takes a window handle instead and adds a watcher thread that moves the
// balloon later, so those tests have to pump messages until the effect arrives. Make() hands the
// fixture's form to the constructor, and the tests free their balloons themselves before TearDown
// frees the form.
class BalloonTest : public ControlsTest {
protected:
    TControlMsgHint* Make() { return new TControlMsgHint(form); }
};

TEST_F(BalloonTest, PlacementAboveAndBelowByTheScreenEdge) {
    // The cases near the bottom are built from the real screen height, so they run short of room
    // at any resolution.
    const int32_t screen = winapi::GetSystemMetrics(winapi::SM_CYSCREEN);
    struct Case {
        const char* name;
        winapi::RECT control;
        // Names the side of the balloon that carries the arrow, not the side of the control: adTop
        // puts the balloon below the control, adBottom above it. adDefault leaves the choice to
        // the room on the screen.
        TArrowDirection given;
        // The high byte is the gap between control and balloon. In the last case 0x3000 gives 0x30
        // = 48 pixels: the control ends at screen - 48, so a balloon below would start exactly at
        // the screen's edge and has to go above.
        uint16_t offset;
        // 1 is below the control, 2 above it; the expected top and the sampled rows further down
        // branch on this number.
        uint8_t placement;
    } cases[] = {
        {"room below", {100, 200, 300, 232}, TArrowDirection::adDefault, 0, 1},
        {"near the bottom", {100, screen - 40, 300, screen - 8}, TArrowDirection::adDefault, 0, 2},
        {"given below stays below off screen",
         {100, screen - 40, 300, screen - 8},
         TArrowDirection::adTop,
         0,
         1},
        {"given above", {100, 200, 300, 232}, TArrowDirection::adBottom, 0x0802, 2},
        {"gap counts against the room",
         {100, screen - 80, 300, screen - 48},
         TArrowDirection::adDefault,
         0x3000,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TControlMsgHint* b = Make();
        b->ShowBalloon(c.control, u"请输入正确的金额", c.offset, c.given);
        // Read before pumping: the side is already decided when ShowBalloon returns, while the
        // window is measured after the messages have run.
        EXPECT_EQ(b->Placement, c.placement);
        Pump();
        const winapi::RECT r = WindowRect(b->Handle());
        EXPECT_EQ(r.Width(), b->MaxWidth);
        EXPECT_EQ(r.Height(), b->BalloonHeight);
        // A positive shift moves the balloon to the left of the control's left edge.
        EXPECT_EQ(r.left, c.control.left - b->ShiftX);
        const int32_t expectedTop =
            c.placement == 1 ? c.control.bottom + b->Gap : c.control.top - b->BalloonHeight - b->Gap;
        EXPECT_EQ(r.top, expectedTop);
        EXPECT_TRUE(winapi::IsWindowVisible(b->Handle()));
        winapi::LayeredImage image;
        ASSERT_TRUE(winapi::GetLayeredWindowImage(b->Handle(), &image));
        // The arrow tip lies on the side of the control: its middle column is box colour only there.
        const int32_t tipX = b->ArrowLeft + b->ArrowWidth / 2;
        // Samples the arrow's row next to the box. Below the control the arrow fills rows 0 to
        // ArrowHeight - 1, above it the last ArrowHeight rows, so the row is the last of the first
        // group or the first of the second.
        const int32_t tipY = c.placement == 1 ? b->ArrowHeight - 1 : b->BalloonHeight - b->ArrowHeight;
        EXPECT_GT(image.pixels[static_cast<size_t>(tipY * image.width + tipX)] >> 24, 0u);
        // One row in from the arrow's outer edge and far from its middle the picture must be fully
        // transparent; a box drawn over the arrow's strip would fail here.
        const int32_t besideTipY = c.placement == 1 ? 1 : b->BalloonHeight - 2;
        EXPECT_EQ(image.pixels[static_cast<size_t>(besideTipY * image.width + 2)] >> 24, 0u);
        b->Free();
    }
}

TEST_F(BalloonTest, BesideTheControlTheArrowPointsAtIt) {
    const winapi::RECT control{400, 200, 600, 232};
    struct Case {
        const char* name;
        TArrowDirection given;
        bool balloonRight; // the balloon right of the control, its arrow on the left
    } cases[] = {{"arrow on the left", TArrowDirection::adLeft, true},
                 {"arrow on the right", TArrowDirection::adRight, false}};
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TControlMsgHint* b = Make();
        b->ShowBalloon(control, u"请输入正确的金额", 0x0400, c.given);
        EXPECT_EQ(b->Placement, static_cast<uint8_t>(c.given));
        Pump();
        const winapi::RECT r = WindowRect(b->Handle());
        // Beside the control the arrow adds to the width and the height is the text's alone; above
        // or below, it adds to the height and the width stays MaxWidth.
        EXPECT_EQ(r.Width(), b->MaxWidth + b->ArrowHeight);
        EXPECT_EQ(r.Height(), b->TextHeight());
        if (c.balloonRight)
            EXPECT_EQ(r.left, control.right + 4);
        else
            EXPECT_EQ(r.right, control.left - 4);
        // The halves are integer divisions, so an odd height may put the two centres one pixel
        // apart. The control's centre is (200 + 232) / 2 = 216.
        EXPECT_LE(std::abs((r.top + r.bottom) / 2 - (control.top + control.bottom) / 2), 1);
        winapi::LayeredImage image;
        ASSERT_TRUE(winapi::GetLayeredWindowImage(b->Handle(), &image));
        auto alpha = [&](int32_t x, int32_t y) {
            return image.pixels[static_cast<size_t>(y * image.width + x)] >> 24;
        };
        // The tip, on the side facing the control, halfway down; beside it nothing.
        const int32_t tipX = c.balloonRight ? 1 : image.width - 2;
        EXPECT_GT(alpha(tipX, image.height / 2), 0u);
        EXPECT_EQ(alpha(tipX, 1), 0u);
        EXPECT_EQ(alpha(tipX, image.height - 2), 0u);
        // The far side is the box's straight edge.
        const int32_t farX = c.balloonRight ? image.width - 1 : 0;
        EXPECT_GT(alpha(farX, image.height / 2), 0u);
        QImage shown(b->Picture().size(), QImage::Format_ARGB32);
        // QImage leaves new pixels uninitialised and the balloon's picture is transparent around
        // the arrow, so the white has to be laid down first. The copy also outlives the balloon
        // freed below.
        shown.fill(Qt::white);
        QPainter(&shown).drawImage(0, 0, b->Picture());
        pictures.push_back(shown);
        b->Free();
    }
    QImage both(pictures[0].width() * 2 + 10, pictures[0].height(), QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        // The inner block ends the painter before the image is scaled and saved.
        QPainter p(&both);
        p.drawImage(0, 0, pictures[0]);
        p.drawImage(pictures[0].width() + 10, 0, pictures[1]);
    }
    SaveShot(both.scaled(both.size() * 3), "balloon_sides");
}

TEST_F(BalloonTest, WrapsBetweenCharactersAndNeverSplitsOne) {
    TControlMsgHint* b = Make();
    const WideString text = u"纳税人识别号与登记信息不一致，请核对后重新输入，或联系主管税务机关处理𠀋𠀋𠀋。";
    // The control is 100 pixels wide, less than the balloon's starting width, so the text wraps at
    // the balloon's width and not at the control's.
    b->ShowBalloon(winapi::RECT{10, 10, 110, 40}, text, 0, TArrowDirection::adDefault);
    const std::vector<WideString> lines = b->Lines();
    ASSERT_GT(lines.size(), 2u);
    WideString joined;
    for (const WideString& l : lines) {
        ASSERT_FALSE(l.empty());
        // 0xD800 to 0xDBFF are the first halves of surrogate pairs; a line ending in one would
        // have cut a character in two.
        EXPECT_FALSE(l.back() >= 0xD800 && l.back() <= 0xDBFF) << "a surrogate pair stays whole";
        joined += l;
    }
    // Wrapping may neither drop nor add characters at a break, not even at punctuation.
    EXPECT_EQ(joined, text);
    // Each line is full: the next character would not have fitted.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // The line plus the next wide character, wrapped again at the same width, must give the
        // same line back. The last line has no follower and may be short, so the loop stops before
        // it.
        WideString rest = lines[i] + lines[i + 1].substr(0, 1);
        const WideString line = b->WrapLine(rest, b->MaxWidth - 2.0 * b->MarginX);
        EXPECT_EQ(line, lines[i]);
    }
    const auto n = static_cast<int32_t>(lines.size());
    // The line heights are summed before rounding up. With 3 lines of 16.4 that is ceil(49.2) =
    // 50, plus 12 once and 4 between lines: 50 + 12 + 8 = 70. Rounding line by line would give 71.
    EXPECT_EQ(b->TextHeight(), static_cast<int32_t>(std::ceil(n * b->LineHeightF())) + 12 + 4 * (n - 1));
    EXPECT_EQ(b->BalloonHeight, b->ArrowHeight + b->TextHeight());
    b->Free();
}

TEST_F(BalloonTest, WidthGrowsToTheControlAndNeverShrinks) {
    TControlMsgHint* b = Make();
    EXPECT_EQ(b->MaxWidth, 292);
    b->ShowBalloon(winapi::RECT{0, 100, 400, 130}, u"宽", 0, TArrowDirection::adDefault);
    EXPECT_EQ(b->MaxWidth, 400);
    // The same balloon is shown again for a control 50 pixels wide and keeps the 400 of the first
    // call.
    b->ShowBalloon(winapi::RECT{0, 100, 50, 130}, u"窄", 0, TArrowDirection::adDefault);
    EXPECT_EQ(b->MaxWidth, 400);
    b->Free();
}

TEST_F(BalloonTest, ClickingItDoesNotTakeTheFocus) {
    auto* edit = Add<TQOREdit>(20, 20);
    edit->SetFocus();
    TControlMsgHint* b = Make();
    b->ShowBalloon(WindowRect(edit->Handle()), u"错误", 0, TArrowDirection::adTop);
    Pump();
    // Windows asks with this message before a click activates a window; the answer MA_NOACTIVATE
    // lets the click through without moving the activation.
    EXPECT_EQ(winapi::SendMessageW(b->Handle(), winapi::WM_MOUSEACTIVATE, form->Handle(), 0),
              winapi::MA_NOACTIVATE);
    EXPECT_TRUE(edit->Focused());
    b->Free();
}

TEST_F(BalloonTest, WatcherFollowsTheMovedControlAndStopsWhenItGoes) {
    auto* edit = Add<TQOREdit>(30, 40);
    Pump();
    TControlMsgHint* b = Make();
    // The direction must be given: with adDefault the watcher is created but not started.
    b->ShowBalloonFollowing(u"请选择缴款账户", edit->Handle(), 0, TArrowDirection::adTop);
    ASSERT_NE(b->Watcher(), nullptr);
    EXPECT_TRUE(b->Watcher()->Started());
    Pump();
    const winapi::RECT before = WindowRect(b->Handle());
    form->SetBounds(form->Left() + 60, form->Top() + 35, form->Width(), form->Height());
    // The watcher runs on its own thread, so the move arrives some time later. The top is read
    // right after the left matches, so both have to change in a single move.
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(b->Handle()).left == before.left + 60; }));
    EXPECT_EQ(WindowRect(b->Handle()).top, before.top + 35);
    EXPECT_EQ(b->ControlRect, WindowRect(edit->Handle()));

    // While the control is disabled the watcher only sleeps; enabled again, it follows.
    edit->SetEnabled(false);
    Pump();
    form->SetBounds(form->Left() + 20, form->Top(), form->Width(), form->Height());
    // That nothing moves cannot be waited for, so the loop gives the watcher up to about 300 ms in
    // which a wrong move would show.
    for (int i = 0; i < 30; ++i) {
        vcl::Application->ProcessMessages();
        winapi::WaitMessage(10);
    }
    EXPECT_EQ(WindowRect(b->Handle()).left, before.left + 60);
    edit->SetEnabled(true);
    // 60 from the first move plus the 20 made while the control was disabled: the watcher catches
    // up with the present position.
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(b->Handle()).left == before.left + 80; }));

    // The pointer is read after the thread has ended, so a finished watcher must stay allocated
    // until the balloon is freed.
    TPostionCheckThread* watcher = b->Watcher();
    edit->Free();
    EXPECT_TRUE(PumpUntil([&] { return watcher->Finished(); })) << "the control's window went";
    b->Free();
}

TEST_F(BalloonTest, WatcherEndsWhenTheBalloonWindowGoes) {
    auto* edit = Add<TQOREdit>(30, 40);
    TControlMsgHint* b = Make();
    b->ShowBalloonFollowing(u"错误", edit->Handle(), 0, TArrowDirection::adBottom);
    TPostionCheckThread* watcher = b->Watcher();
    ASSERT_TRUE(watcher->Started());
    // This destroys the window and not the object, so Free() below must cope with a balloon whose
    // window is already gone. The edit still exists, so the watcher has to notice the balloon's
    // side.
    winapi::DestroyWindow(b->Handle());
    EXPECT_TRUE(PumpUntil([&] { return watcher->Finished(); }));
    b->Free();
}

TEST_F(BalloonTest, DestroyNeverWaitsOnAWatcherThatDidNotRun) {
    auto* edit = Add<TQOREdit>(30, 40);
    TControlMsgHint* b = Make();
    b->ShowBalloonFollowing(u"自动位置", edit->Handle(), 0, TArrowDirection::adDefault);
    ASSERT_NE(b->Watcher(), nullptr);
    EXPECT_FALSE(b->Watcher()->Started()) << "automatic placement leaves the watcher suspended";
    // Waiting for a thread that was never started would block forever; such a mistake shows here
    // as a test that hangs.
    b->Free();

    // A running watcher ends with the balloon, and a second following call replaces it.
    TControlMsgHint* c = Make();
    c->ShowBalloonFollowing(u"一", edit->Handle(), 0, TArrowDirection::adTop);
    ASSERT_TRUE(c->Watcher()->Started());
    // Called while the first watcher is running: the balloon must end up with a started one, and
    // Free() must still return.
    c->ShowBalloonFollowing(u"二", edit->Handle(), 0, TArrowDirection::adTop);
    EXPECT_TRUE(c->Watcher()->Started());
    c->Free();
}

// The look is left to a person; the test itself fails only if the picture is empty or cannot be
// saved.
TEST_F(BalloonTest, Screenshot) {
    TControlMsgHint* b = Make();
    b->ShowBalloon(winapi::RECT{100, 100, 300, 132}, u"纳税人识别号不能为空，请输入18位统一社会信用代码。", 0,
                   TArrowDirection::adTop);
    QImage img(b->Picture().size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.drawImage(0, 0, b->Picture());
    }
    SaveShot(img, "balloon");
    b->Free();
}

} // namespace
