// The component stand-ins: panel frames, backgrounds and alignment, the range bar's
// position rules, and the check box's pictures and click.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "controls/MorvPanel.h"
#include "controls/VantrelCheckBox.h"
#include "controls/VantrelScrollBar.h"
#include "vcl/Forms.h"
#include "winapi/MessageQueue.h"

using namespace controls;

namespace {

// Gives each test a borderless white form of 200 by 120. The controls are created with the form as
// their owner, so the tests do not free them; freeing the form does.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = NewForm<TForm>(Application);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 200, 120);
        form->SetColor(clWhite);
    }
    void TearDown() override {
        form->Free();
        Application->ProcessMessages();
    }
    // Pending messages are handled first, so that the picture shows the control after its latest
    // changes.
    QImage Shot(TWinControl* c) {
        Application->ProcessMessages();
        return c->Widget()->grab().toImage();
    }
    TForm* form = nullptr;
};

// Turns a TColor into a QColor, which can be compared with a pixel of a picture.
QColor Q(TColor c) {
    return ToQColor(c);
}

TEST_F(PackageTest, AFlatPanelDrawsOneLineOnEachChosenSideAndAlignsInsideIt) {
    auto* panel = new TMorvPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 40, 30);
    panel->SetColor(clWhite);
    panel->SetBorderOuter(TFrameStyle::fsFlat);
    panel->SetFlatColor(RGB(224, 224, 224));
    panel->SetBorderSides(sdTop | sdRight | sdBottom);
    auto* inner = new TMorvPanel(form);
    inner->SetParent(panel);
    inner->SetAlign(TAlign::alClient);
    // The client area loses one pixel at the top, right and bottom but none at the left, where no
    // side was chosen: 40 by 30 becomes (0, 1) to (39, 29).
    EXPECT_EQ(inner->BoundsRect(), (RECT{0, 1, 39, 29}));
    // The inner panel would cover the left edge and the middle, where the outer panel's own pixels
    // are checked.
    inner->Hide();
    form->Show();
    QImage img = Shot(panel);
    EXPECT_EQ(QColor(img.pixel(20, 0)), Q(RGB(224, 224, 224)));  // top
    EXPECT_EQ(QColor(img.pixel(39, 15)), Q(RGB(224, 224, 224))); // right
    EXPECT_EQ(QColor(img.pixel(20, 29)), Q(RGB(224, 224, 224))); // bottom
    EXPECT_EQ(QColor(img.pixel(0, 15)), Q(clWhite));             // no left side
    EXPECT_EQ(QColor(img.pixel(20, 15)), Q(clWhite));
}

TEST_F(PackageTest, ATransparentPanelShowsItsParentAndAPictureStretches) {
    auto* back = new TMorvPanel(form);
    back->SetParent(form);
    back->SetAlign(TAlign::alClient);
    back->SetBorderOuter(TFrameStyle::fsNone);
    back->SetColor(clRed);
    auto* glass = new TMorvPanel(form);
    glass->SetParent(back);
    glass->SetBounds(5, 5, 20, 20);
    glass->SetBorderOuter(TFrameStyle::fsNone);
    // The blue must not appear: a panel that still painted its own background would show it in
    // place of the red of its parent.
    glass->SetColor(clBlue);
    glass->SetTransparent(true);
    auto* pictured = new TMorvPanel(form);
    pictured->SetParent(back);
    pictured->SetBounds(50, 5, 40, 20);
    pictured->SetBorderOuter(TFrameStyle::fsNone);
    TBitmap bmp;
    // At 2 by 2 the picture is far smaller than the panel of 40 by 20, so lime in both the first
    // and the last pixel shows that it was stretched both ways.
    bmp.SetSize(2, 2);
    bmp.Canvas()->Brush()->SetColor(clLime);
    bmp.Canvas()->FillRect(RECT{0, 0, 2, 2});
    pictured->Picture()->SetGraphic(&bmp);
    pictured->SetPicturePosition(TPicturePosition::poStretch);
    form->Show();
    EXPECT_EQ(QColor(Shot(glass).pixel(10, 10)), Q(clRed));
    QImage p = Shot(pictured);
    EXPECT_EQ(QColor(p.pixel(0, 0)), Q(clLime));
    EXPECT_EQ(QColor(p.pixel(39, 19)), Q(clLime));
}

TEST_F(PackageTest, TheRangeBarKeepsItsPositionInRangeAndReportsMoves) {
    auto* bar = new TVantrelScrollBar(form);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    bar->SetMax(500);
    bar->SetPageSize(100);
    bar->SetSmallChange(20);
    // Both results fit the larger of SmallChange and a tenth of the page: 20 against 10 here, and
    // 20 against 30 once the page is 300.
    EXPECT_DOUBLE_EQ(bar->LargeChange(), 20);
    bar->SetPageSize(300);
    EXPECT_DOUBLE_EQ(bar->LargeChange(), 30);
    bar->SetPosition(150.5);
    EXPECT_DOUBLE_EQ(bar->Position(), 150.5);
    bar->SetPosition(1000);
    EXPECT_DOUBLE_EQ(bar->Position(), 200); // Max - PageSize
    // Positions below zero are held at zero, just as 1000 was held at 500 - 300 = 200.
    bar->SetPosition(-5);
    EXPECT_DOUBLE_EQ(bar->Position(), 0);
    // The moves to 150.5, 200 and 0 count once each. Setting 0 again, next, is no move and stays
    // silent.
    EXPECT_EQ(changes, 3);
    bar->SetPosition(0);
    EXPECT_EQ(changes, 3);
    // A smaller maximum pulls the position back and says so.
    bar->SetPosition(200);
    // The highest position falls to 350 - 300 = 50, so 200 no longer fits. The move to 200 was the
    // fourth change and the pull back to 50 is the fifth.
    bar->SetMax(350);
    EXPECT_DOUBLE_EQ(bar->Position(), 50);
    EXPECT_EQ(changes, 5);
}

TEST_F(PackageTest, TheRangeBarThumbFollowsThePositionAndAPageClickMovesIt) {
    auto* bar = new TVantrelScrollBar(form);
    bar->SetParent(form);
    bar->SetKind(TScrollBarKind::sbVertical);
    bar->SetBounds(0, 0, 10, 100);
    bar->SetMax(400);
    bar->SetPageSize(100);
    // The thumb takes the page's share of the bar: 100 pixels * 100 / 400 = 25. At position 300 it
    // starts at 100 * 300 / 400 = 75 and touches the end.
    EXPECT_EQ(bar->ThumbRect(), (RECT{0, 0, 10, 25}));
    bar->SetPosition(300);
    EXPECT_EQ(bar->ThumbRect(), (RECT{0, 75, 10, 100}));
    form->Show();
    // The click at y 10 lies above the thumb, which starts at 75, so it moves back by one
    // LargeChange.
    winapi::SendMessageW(bar->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                         winapi::MakeLParam(5, 10));
    winapi::SendMessageW(bar->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(5, 10));
    EXPECT_DOUBLE_EQ(bar->Position(), 300 - bar->LargeChange());
}

TEST_F(PackageTest, SettingCheckedFromCodeOrByAClickFiresOnClickOnce) {
    auto* box = new TVantrelCheckBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 14, 14);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    // The event follows a change of state and not the call itself, so setting the same value again
    // must not fire it.
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    // Detached while set from code, as the grid does around its own changes.
    auto saved = box->OnClick;
    box->OnClick = nullptr;
    box->SetChecked(false);
    box->OnClick = saved;
    EXPECT_EQ(clicks, 1);
    form->Show();
    // The box was left unchecked above, so one press and release checks it and raises the count
    // from 1 to 2.
    winapi::SendMessageW(box->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(3, 3));
    winapi::SendMessageW(box->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(3, 3));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(PackageTest, TheCheckBoxShowsThePictureOfItsState) {
    auto* box = new TVantrelCheckBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 14, 14);
    TBitmap off, on;
    // Each picture is as large as the box and filled with one colour, so the pixel in the middle
    // is enough to tell which of them is drawn.
    for (auto [bmp, color] : {std::pair{&off, clRed}, std::pair{&on, clGreen}}) {
        bmp->SetSize(14, 14);
        bmp->Canvas()->Brush()->SetColor(color);
        bmp->Canvas()->FillRect(RECT{0, 0, 14, 14});
    }
    box->UncheckedPicture()->SetGraphic(&off);
    box->CheckedPicture()->SetGraphic(&on);
    form->Show();
    EXPECT_EQ(QColor(Shot(box).pixel(7, 7)), Q(clRed));
    // No new picture is set here; the change of state alone must switch what is drawn.
    box->SetChecked(true);
    EXPECT_EQ(QColor(Shot(box).pixel(7, 7)), Q(clGreen));
}

} // namespace
