// Image buttons: the shown picture through enter, press, release, leave and disabling, the
// faded disabled picture, AutoSize, stretching with fixed borders, and the down state of a
// group of extended buttons, with a screenshot of a group in each state.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "f_MorvImageButton.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

using namespace vcl;

namespace {

// Each picture has one flat colour of its own, so a single pixel tells which of them is painted.
const QColor kImg(200, 0, 0), kOver(0, 160, 0), kDown(0, 0, 200), kUp(200, 200, 0), kDisabled(90, 90, 90);
// kImg at alpha 255 div 3 over the white form.
const QColor kFaded(237, 170, 170);

class ImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = NewForm<TForm>(Application);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(10, 10, 300, 120);
        form->SetColor(clWhite);
        form->Show();
    }
    void TearDown() override {
        // The form owns the buttons made with it and frees them too. Messages still waiting are
        // then handled here and not in the next test.
        form->Free();
        Application->ProcessMessages();
    }
    // The pictures are 20 x 20 and AutoSize is on at creation, so the button becomes 20 x 20. The
    // up picture is left empty on purpose: a test that wants one fills it itself.
    template <class T = TPNGImageButton> T* Add(int x, int y) {
        auto* b = new T(form);
        b->SetParent(form);
        b->SetLeft(x);
        b->SetTop(y);
        FillPng(b->PngImg(), kImg);
        FillPng(b->PngOver(), kOver);
        FillPng(b->PngDown(), kDown);
        return b;
    }
    // The colour painted at the middle of the button.
    QColor Shown(TControl* b) {
        // For a 20 x 20 button at (20, 20) this reads the form's pixel (30, 30). The whole form is
        // grabbed, so a see-through picture is read as blended with the form behind it.
        return QColor(Grab(form).pixel(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2));
    }
    // The message is handed directly to the button at the point (5, 5), inside its area; no window
    // or real mouse takes part in finding the target. Passing another msg gives a press of another
    // button.
    static void Press(TControl* b, UINT msg = winapi::WM_LBUTTONDOWN) {
        b->Perform(msg, winapi::MK_LBUTTON, winapi::MakeLParam(5, 5));
    }
    static void Release(TControl* b, UINT msg = winapi::WM_LBUTTONUP) {
        b->Perform(msg, 0, winapi::MakeLParam(5, 5));
    }
    TForm* form = nullptr;
};

TEST_F(ImageButtonTest, CreationValues) {
    auto* b = new TPNGImageButtonEx(form);
    EXPECT_EQ(b->Width(), 50);
    EXPECT_EQ(b->Height(), 50);
    EXPECT_TRUE(b->AutoSize());
    EXPECT_FALSE(b->ShowHint());
    // Without csOpaque the parent paints behind the button, which the half-transparent disabled
    // picture relies on. csCaptureMouse keeps the mouse with the button between press and release.
    EXPECT_EQ(b->ControlStyle() & csOpaque, 0u);
    EXPECT_NE(b->ControlStyle() & csCaptureMouse, 0u);
    EXPECT_EQ(b->CurrentImage(), TPngButtonImage::None);
    EXPECT_EQ(b->Alignment(), TAlignment::taCenter);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(b->GroupIndex(), 0);
    b->SetParent(form);
    EXPECT_TRUE(form->DoubleBuffered());
}

TEST_F(ImageButtonTest, StateTableWithThePicturesShown) {
    TPNGImageButton* b = Add(20, 20);
    FillPng(b->PngUp(), kUp);
    int downs = 0, ups = 0, enters = 0, leaves = 0;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
    b->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++ups; };
    b->OnMouseEnter = [&](TObject*) { ++enters; };
    b->OnMouseLeave = [&](TObject*) { ++leaves; };
    EXPECT_EQ(Shown(b), kImg) << "a new button paints its normal picture";

    // The steps run on one button and each starts in the state the previous one left, so their
    // order matters. The right press, for instance, finds the button back at its normal picture
    // and must leave it there.
    struct Step {
        const char* name;
        std::function<void()> act;
        TPngButtonImage current;
        QColor shown;
    } steps[] = {
        {"enter", [&] { b->Perform(CM_MOUSEENTER); }, TPngButtonImage::Over, kOver},
        {"press", [&] { Press(b); }, TPngButtonImage::Down, kDown},
        {"release", [&] { Release(b); }, TPngButtonImage::Up, kUp},
        {"leave", [&] { b->Perform(CM_MOUSELEAVE); }, TPngButtonImage::Img, kImg},
        {"right press", [&] { Press(b, winapi::WM_RBUTTONDOWN); }, TPngButtonImage::Img, kImg},
        {"disable", [&] { b->SetEnabled(false); }, TPngButtonImage::Disabled, kFaded},
        {"enter disabled", [&] { b->Perform(CM_MOUSEENTER); }, TPngButtonImage::Disabled, kFaded},
        {"press disabled", [&] { Press(b); }, TPngButtonImage::Disabled, kFaded},
        {"enable", [&] { b->SetEnabled(true); }, TPngButtonImage::Img, kImg},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(b->CurrentImage(), s.current) << s.name;
        QColor shown = Shown(b);
        // The tolerance is for rounding in the blend. The faded picture has alpha 85 of 255, a
        // third, so red is 200 / 3 + 255 * 2 / 3 = 236.7, expected as 237, and a channel of 0
        // becomes 170.
        EXPECT_NEAR(shown.red(), s.shown.red(), 2) << s.name;
        EXPECT_NEAR(shown.green(), s.shown.green(), 2) << s.name;
        EXPECT_NEAR(shown.blue(), s.shown.blue(), 2) << s.name;
    }
    // Three presses were sent: left, right, and left while disabled. Only the first may count, and
    // likewise only the enter that came while the button was enabled.
    EXPECT_EQ(downs, 1) << "neither the right button nor a disabled button fires OnMouseDown";
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST_F(ImageButtonTest, ReleaseShowsTheFirstOfUpOverAndNormal) {
    // After a release the button takes the up picture, failing that the hover picture, failing
    // that the normal one. An empty picture is passed over, so a button without an up picture does
    // not go blank.
    struct Case {
        bool up, over;
        TPngButtonImage expected;
    } cases[] = {
        {true, true, TPngButtonImage::Up},
        {false, true, TPngButtonImage::Over},
        {false, false, TPngButtonImage::Img},
    };
    for (const Case& c : cases) {
        TPNGImageButton* b = Add(20, 20);
        if (c.up) FillPng(b->PngUp(), kUp);
        // Add has filled the hover picture, so it has to be emptied for the last case.
        if (!c.over) b->PngOver()->Assign(nullptr);
        Press(b);
        ASSERT_EQ(b->CurrentImage(), TPngButtonImage::Down);
        Release(b);
        EXPECT_EQ(b->CurrentImage(), c.expected) << c.up << c.over;
        // Removed at once, since the next case puts its button in the same place.
        delete b;
    }
}

TEST_F(ImageButtonTest, TheDisabledPictureIsAThirdAsOpaqueButAPaletteOneIsNot) {
    TPNGImageButton* b = Add(20, 20);
    FillPng(b->PngImg(), QColor(10, 20, 30, 200));
    // Disabling builds the disabled picture from the normal one when the form gave none. Only the
    // alpha is divided, 200 div 3 = 66, while the colour values stay at 10 and 30.
    b->SetEnabled(false);
    ASSERT_EQ(b->PngDisabled()->Width(), 20);
    EXPECT_EQ(b->PngDisabled()->Alpha(3, 3), 66) << "200 div 3";
    QColor px(b->PngDisabled()->Image().pixel(3, 3));
    EXPECT_EQ(px.red(), 10);
    EXPECT_EQ(px.blue(), 30);

    TPNGImageButton* p = Add(60, 20);
    // The pixels are indexes into a colour table and carry no alpha of their own to divide, so the
    // disabled copy stays fully opaque.
    QImage palette(20, 20, QImage::Format_Indexed8);
    palette.setColor(0, qRgb(10, 20, 30));
    palette.fill(0);
    p->PngImg()->SetImage(palette, 3);
    p->SetEnabled(false);
    EXPECT_EQ(p->PngDisabled()->Alpha(3, 3), 255);

    // A disabled picture given by the form stays as it is.
    TPNGImageButton* g = Add(100, 20);
    // Given before the button is disabled, so nothing is derived from the normal picture and the
    // colour appears unfaded.
    FillPng(g->PngDisabled(), kDisabled);
    g->SetEnabled(false);
    EXPECT_EQ(QColor(g->PngDisabled()->Image().pixel(1, 1)), kDisabled);
    EXPECT_EQ(Shown(g), kDisabled);
}

TEST_F(ImageButtonTest, AutoSizeFollowsTheNormalPicture) {
    auto* b = new TPNGImageButton(form);
    b->SetParent(form);
    TPNGObject png;
    FillPng(&png, kImg, 31, 17);
    b->SetPngImg(&png);
    EXPECT_EQ(b->Width(), 31);
    EXPECT_EQ(b->Height(), 17);
    // A hover picture can only enlarge the button, each direction by itself: the wider of 31 and
    // 40 gives 40, the higher of 17 and 10 gives 17.
    FillPng(b->PngOver(), kOver, 40, 10);
    EXPECT_EQ(b->Width(), 40) << "a wider hover picture widens the button";
    EXPECT_EQ(b->Height(), 17) << "a lower one keeps the height";
    // The normal picture sets the size outright, so the button shrinks to 12 x 12 although the
    // hover picture is still 40 wide.
    FillPng(b->PngImg(), kImg, 12, 12);
    EXPECT_EQ(b->Width(), 12) << "the normal picture always gives the size";
    EXPECT_EQ(b->Height(), 12);

    b->SetAutoSize(false);
    FillPng(b->PngImg(), kImg, 30, 30);
    EXPECT_EQ(b->Width(), 12);
}

TEST_F(ImageButtonTest, StretchKeepsFixedRowsOnlyWhenTheSlicesFit) {
    // Top 4 rows red, middle green, bottom 4 rows blue.
    QImage image(10, 20, QImage::Format_ARGB32);
    image.fill(QColor(0, 200, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            // Row y is red and its mirror 19 - y is blue: y = 0 colours rows 0 and 19, y = 3 rows
            // 3 and 16.
            image.setPixel(x, y, qRgb(200, 0, 0));
            image.setPixel(x, 19 - y, qRgb(0, 0, 200));
        }
    // The button is 80 high and the picture 20. Scaled whole, by 4, button row 10 comes from
    // picture row 2, which is red. With 4 fixed rows the red ends at row 3 and the green middle
    // fills rows 4 to 75, so row 10 is green. The second sample is taken at row 78, blue both
    // ways.
    struct Case {
        int fixedHeight;
        QColor row10, row75;
    } cases[] = {
        {4, QColor(0, 200, 0), QColor(0, 0, 200)},  // slices: rows 0-3 red, 76-79 blue
        {40, QColor(200, 0, 0), QColor(0, 0, 200)}, // 2 x 40 is not below 80: scaled whole
        {0, QColor(200, 0, 0), QColor(0, 0, 200)},
    };
    for (const Case& c : cases) {
        auto* b = new TPNGImageButton(form);
        b->SetParent(form);
        b->PngImg()->SetImage(image, 6);
        // AutoSize has to be off, or the button would follow the picture's height of 20 and there
        // would be nothing to stretch.
        b->SetAutoSize(false);
        b->SetBounds(150, 10, 10, 80);
        b->SetStretch(true);
        b->SetFixedHeight(c.fixedHeight);
        QImage shot = Grab(form);
        EXPECT_EQ(QColor(shot.pixel(155, 10 + 10)), c.row10) << c.fixedHeight;
        EXPECT_EQ(QColor(shot.pixel(155, 10 + 78)), c.row75) << c.fixedHeight;
        EXPECT_EQ(QColor(shot.pixel(155, 10 + 2)), QColor(200, 0, 0)) << c.fixedHeight;
        delete b;
    }
    auto* b = new TPNGImageButton(form);
    // A negative border width is stored as 0.
    b->SetFixedWidth(-3);
    EXPECT_EQ(b->FixedWidth(), 0);
    delete b;
}

TEST_F(ImageButtonTest, IconArrowAndTileArePaintedOverThePicture) {
    TPopupMenu menu(form);
    auto picture = [](QColor color, int w, int h) {
        TPNGObject png;
        FillPng(&png, color, w, h);
        auto p = std::make_unique<TPicture>();
        p->SetGraphic(&png);
        return p;
    };
    // The points are chosen to show the placing too. A centred 6-wide icon covers columns 17 to 22
    // and, shifted by 3, 20 to 25, so column 23 is black only with the shift. Column 40 - 5 - 2 =
    // 33 lies in a 4-wide arrow that ends 5 before the right edge.
    struct Case {
        const char* what;
        bool icon, arrow, menu, tile;
        int x, y; // relative to the button (40 x 30)
        QColor expected;
    } cases[] = {
        {"icon centred and shifted", true, false, false, false, 20 + 3, 15, QColor(0, 0, 0)},
        {"no icon", false, false, false, false, 20 + 3, 15, kImg},
        {"arrow at the right edge with a menu", false, true, true, false, 40 - 5 - 2, 15,
         QColor(255, 255, 0)},
        {"no arrow without a menu", false, true, false, false, 40 - 5 - 2, 15, kImg},
        {"tiled over the whole button", false, false, false, true, 38, 28, QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        auto* b = new TPNGImageButton(form);
        b->SetParent(form);
        b->SetAutoSize(false);
        b->SetBounds(100, 40, 40, 30);
        if (c.tile) {
            // 8 x 8 blue tiles reach the bottom-right corner that a centred picture leaves white.
            QImage tile(8, 8, QImage::Format_ARGB32);
            tile.fill(QColor(0, 0, 255));
            b->PngImg()->SetImage(tile, 6);
            // At (38, 28) the pixel belongs to the fifth tile across (32 to 39) and the fourth
            // down (from 24), which is cut off at the button's height of 30.
            b->SetTile(true);
        } else {
            FillPng(b->PngImg(), kImg, 40, 30);
        }
        if (c.icon) {
            b->SetIcon(picture(QColor(0, 0, 0), 6, 6).get());
            b->SetIconOffsetX(3);
        }
        if (c.arrow) b->SetPopupArrow(picture(QColor(255, 255, 0), 4, 4).get());
        if (c.menu) b->SetPopupMenu(&menu);
        EXPECT_EQ(QColor(Grab(form).pixel(100 + c.x, 40 + c.y)), c.expected) << c.what;
        // Deleted inside the loop, so no button still refers to the menu when it goes out of
        // scope.
        delete b;
    }
}

TEST_F(ImageButtonTest, AButtonWithoutPicturesPaintsADashedFrame) {
    auto* b = new TPNGImageButton(form);
    b->SetParent(form);
    b->SetBounds(200, 20, 30, 30);
    QImage shot = Grab(form);
    EXPECT_EQ(QColor(shot.pixel(200, 20)), QColor(0, 0, 0));
    // The middle shows the form's white: only the frame is painted, not the area in it.
    EXPECT_EQ(QColor(shot.pixel(215, 35)), QColor(255, 255, 255));
}

TEST_F(ImageButtonTest, AGroupKeepsOneButtonDown) {
    auto* first = Add<TPNGImageButtonEx>(20, 20);
    auto* second = Add<TPNGImageButtonEx>(60, 20);
    auto* other = Add<TPNGImageButtonEx>(100, 20);
    for (auto* b : {first, second})
        b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    int ups = 0;
    first->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++ups; };

    // The button of group 2 goes down first, so the presses in group 1 have a chance to raise it
    // by mistake.
    Press(other);
    Press(first);
    EXPECT_TRUE(first->Down());
    Release(first);
    EXPECT_EQ(first->CurrentImage(), TPngButtonImage::Down) << "a down button ignores the release";
    EXPECT_EQ(ups, 0);
    first->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(first->CurrentImage(), TPngButtonImage::Down) << "and keeps its picture when the mouse leaves";

    // Entering first makes the second button pass through its hover picture, as under a real
    // mouse. Pressing it then raises the first one, which goes back to its normal picture without
    // a message of its own.
    second->Perform(CM_MOUSEENTER);
    Press(second);
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    EXPECT_EQ(first->CurrentImage(), TPngButtonImage::Img);
    EXPECT_TRUE(other->Down()) << "another group is left alone";
    EXPECT_EQ(Shown(first), kImg);
    EXPECT_EQ(Shown(second), kDown);

    second->SetDown(false);
    first->SetDown(true);
    EXPECT_FALSE(second->Down());
}

TEST_F(ImageButtonTest, TheCaptionIsPlacedByItsAlignmentAndOffsets) {
    // Text at the left starts no earlier than column 2, and an offset of 10 moves the whole range
    // from 2-30 to 12-40. At the right the same margin of 2 gives 70-98, and the centred range
    // 36-64 lies evenly around column 50.
    struct Case {
        TAlignment alignment;
        int offsetX, left, right; // the columns the text may take, within the 100 x 30 button
    } cases[] = {
        {TAlignment::taLeftJustify, 0, 2, 30},
        {TAlignment::taLeftJustify, 10, 12, 40},
        {TAlignment::taRightJustify, 0, 70, 98},
        {TAlignment::taCenter, 0, 36, 64},
    };
    for (const Case& c : cases) {
        auto* b = new TPNGImageButtonEx(form);
        b->SetParent(form);
        FillPng(b->PngImg(), QColor(Qt::white), 100, 30);
        b->SetBounds(100, 40, 100, 30);
        b->Font()->SetColor(clBlack);
        b->SetCaption("缴款");
        b->SetAlignment(c.alignment);
        b->SetCaptionOffsetX(c.offsetX);
        QImage shot = Grab(form);
        // Columns are scanned from left to right, so first keeps the lowest column with dark text
        // and last ends on the highest. The picture is white, so only the black caption falls
        // below 128.
        int first = -1, last = -1;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 30; ++y)
                if (qGray(shot.pixel(100 + x, 40 + y)) < 128) {
                    if (first < 0) first = x;
                    last = x;
                }
        // Stops when no text was found at all; with last still at -1 the upper bound would
        // otherwise pass.
        ASSERT_GE(first, 0) << static_cast<int>(c.alignment);
        EXPECT_GE(first, c.left) << static_cast<int>(c.alignment) << " " << c.offsetX;
        EXPECT_LE(last, c.right) << static_cast<int>(c.alignment) << " " << c.offsetX;
        EXPECT_GT(last - first, 15) << "two characters";
        delete b;
    }
}

TEST_F(ImageButtonTest, ScreenshotOfAGroupInEachState) {
    const char* captions[] = {"常态", "悬停", "按下", "禁用", "分组"};
    std::vector<TPNGImageButtonEx*> buttons;
    for (int i = 0; i < 5; ++i) {
        // The buttons stand 56 apart and become 50 wide once the larger pictures below are set,
        // which leaves gaps of 6.
        auto* b = Add<TPNGImageButtonEx>(10 + i * 56, 30);
        FillPng(b->PngImg(), QColor(0x42, 0x85, 0xF4), 50, 30);
        FillPng(b->PngOver(), QColor(0x4A, 0x9A, 0xE1), 50, 30);
        FillPng(b->PngDown(), QColor(0x35, 0x74, 0xDB), 50, 30);
        b->Font()->SetColor(clWhite);
        b->SetCaption(captions[i]);
        // Only the fifth button belongs to a group, so it is shown down through its group while
        // the third is shown in the middle of an ordinary press.
        b->SetGroupIndex(i == 4 ? 7 : 0);
        buttons.push_back(b);
    }
    buttons[1]->Perform(CM_MOUSEENTER);
    Press(buttons[2]);
    buttons[3]->SetEnabled(false);
    Press(buttons[4]);
    QImage shot = Grab(form);
    SaveShot(shot, "image_button_states");
    // Sampled 2 pixels in from the left edge, clear of the centred caption: x = 68 lies in the
    // second button, 124 in the third and 236 in the fifth.
    EXPECT_EQ(QColor(shot.pixel(10 + 56 + 2, 32)), QColor(0x4A, 0x9A, 0xE1));
    EXPECT_EQ(QColor(shot.pixel(10 + 112 + 2, 32)), QColor(0x35, 0x74, 0xDB));
    EXPECT_EQ(QColor(shot.pixel(10 + 224 + 2, 32)), QColor(0x35, 0x74, 0xDB));
}

} // namespace
