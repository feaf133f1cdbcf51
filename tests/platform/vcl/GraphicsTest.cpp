// Colours, fonts and the canvas: the device conventions the painters rely on, pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QImage>

#include <string>

#include "TestDir.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

// A white 24-bit bitmap of the given size to draw on.
struct Board {
    explicit Board(int w = 20, int h = 12) {
        bmp.SetPixelFormat(TPixelFormat::pf24bit);
        bmp.SetSize(w, h);
        // The canvas belongs to bmp, so this pointer is good only as long as the board itself.
        c = bmp.Canvas();
    }
    // The row of a picture as "." (white) and "#" (anything else).
    std::string Row(int y) {
        std::string s;
        // Any colour but exact white counts, even a faint one, and so does the -1 that Pixel gives
        // outside a clip. Tests that care about the colour ask Pixel directly.
        for (int x = 0; x < bmp.Width(); ++x)
            s += c->Pixel(x, y) == clWhite ? '.' : '#';
        return s;
    }
    TBitmap bmp;
    TCanvas* c;
};

TEST(ColorTest, SystemAndSpecialColoursResolve) {
    struct {
        // Colours hold red in the lowest byte, so RGB(1, 2, 3) is 0x030201. 0xFF00000F is a system
        // colour index and resolves to the same grey as clBtnFace, while a plain value such as
        // 0xF48542 passes unchanged.
        TColor in, out;
    } cases[] = {{clBtnFace, 0xF0F0F0},   {clWindow, 0xFFFFFF},
                 {clWindowText, 0},       {static_cast<TColor>(0xFF00000F), 0xF0F0F0},
                 {0xF48542, 0xF48542},    {clNone, clBlack},
                 {RGB(1, 2, 3), 0x030201}};
    for (auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.in), c.out) << std::hex << c.in;
    // Read from the low byte up, 0xF48542 is red 0x42, green 0x85 and blue 0xF4; QColor takes them
    // in that order.
    EXPECT_EQ(ToQColor(0xF48542), QColor(0x42, 0x85, 0xF4));
}

TEST(FontTest, NegativeHeightIsPixelsAndSizeConvertsAtNinetySixDpi) {
    TFont f;
    f.SetSize(11);
    // A point is 1/72 inch, so 11 * 96 / 72 = 14.67, rounded to 15 and stored as negative.
    // Backwards, 14 * 72 / 96 = 10.5 gives 11, so sizes and heights do not map one to one.
    EXPECT_EQ(f.Height(), -15);
    f.SetHeight(-14);
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.ToQFont().pixelSize(), 14);
    f.SetSize(9);
    EXPECT_EQ(f.Height(), -12);
    int changes = 0;
    // Attached after the size changes above, so only the colour counts: the first call reports,
    // the second sets the same value and stays silent.
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetColor(0x333333);
    f.SetColor(0x333333);
    EXPECT_EQ(changes, 1);
}

TEST(FontTest, TheHouseFontIsDrawnWithTheInstalledChineseFont) {
    TFont f;
    f.SetName("微软雅黑");
    f.SetHeight(-14);
    // QFontInfo tells which font is really used, not which was asked for, so this result depends
    // on the fonts installed on the machine.
    QFontInfo info(f.ToQFont());
    EXPECT_EQ(info.family().toStdString(), "WenQuanYi Micro Hei");
}

TEST(CanvasTest, RectangleOutlinesWithThePenAndExcludesRightAndBottom) {
    Board b;
    b.c->Pen()->SetColor(clBlack);
    b.c->Brush()->SetColor(clWhite);
    // Covers columns 1 to 4 and rows 1 to 3. The inside is filled with the white brush, so it
    // shows as dots.
    b.c->Rectangle(1, 1, 5, 4);
    EXPECT_EQ(b.Row(0), "....................");
    EXPECT_EQ(b.Row(1), ".####...............");
    EXPECT_EQ(b.Row(2), ".#..#...............");
    EXPECT_EQ(b.Row(3), ".####...............");
    EXPECT_EQ(b.Row(4), "....................");
}

TEST(CanvasTest, FillAndFrameStayInsideTheRectangle) {
    Board b;
    b.c->Brush()->SetColor(clRed);
    b.c->FillRect(RECT{2, 1, 4, 3});
    // The frame is one pixel wide and drawn with the brush, not the pen: columns 6 to 9, rows 0 to
    // 2.
    b.c->FrameRect(RECT{6, 0, 10, 3});
    EXPECT_EQ(b.Row(0), "......####..........");
    EXPECT_EQ(b.Row(1), "..##..#..#..........");
    EXPECT_EQ(b.Row(2), "..##..####..........");
    EXPECT_EQ(b.Row(3), "....................");
    EXPECT_EQ(b.c->Pixel(2, 1), clRed);
}

TEST(CanvasTest, LinesLeaveOutTheirEndPoint) {
    Board b;
    b.c->MoveTo(0, 0);
    b.c->LineTo(4, 0);
    b.c->MoveTo(0, 2);
    // Draws (0,2), (1,3) and (2,4). The end (3,5) stays blank but becomes the pen position, so a
    // following line starts there and no joint is drawn twice.
    b.c->LineTo(3, 5);
    EXPECT_EQ(b.Row(0), "####................");
    EXPECT_EQ(b.Row(2), "#...................");
    EXPECT_EQ(b.Row(3), ".#..................");
    EXPECT_EQ(b.Row(4), "..#.................");
    EXPECT_EQ(b.Row(5), "....................");
    EXPECT_EQ(b.c->PenPos(), (POINT{3, 5}));
}

TEST(CanvasTest, PixelsAndClipping) {
    Board b;
    b.c->SetPixel(3, 3, 0x123456);
    EXPECT_EQ(b.c->Pixel(3, 3), 0x123456);
    b.c->IntersectClipRect(RECT{0, 0, 2, 2});
    b.c->Brush()->SetColor(clBlack);
    b.c->FillRect(RECT{0, 0, 10, 10});
    EXPECT_EQ(b.c->Pixel(5, 5), -1); // outside the clip the device answers "invalid"
    // Needed before Row, which reads through Pixel: with the clip still set, every pixel outside
    // it would answer -1 and show as "#".
    b.c->ResetClip();
    EXPECT_EQ(b.Row(1).substr(0, 4), "##..");
    EXPECT_EQ(b.c->Pixel(5, 5), clWhite);
}

TEST(CanvasTest, TextFillsBehindWithASolidBrushOnly) {
    Board b(60, 30);
    b.c->Font()->SetHeight(-14);
    b.c->Brush()->SetColor(clBlue);
    // Pixel (2,2) is the corner of the text cell, where the letter has no ink, so it shows the
    // background alone: blue with the solid brush, untouched white with the clear one.
    b.c->TextOut(2, 2, "a");
    EXPECT_EQ(b.c->Pixel(2, 2), clBlue);
    Board t(60, 30);
    t.c->Font()->SetHeight(-14);
    t.c->Brush()->SetStyle(TBrushStyle::bsClear);
    t.c->TextOut(2, 2, "a");
    EXPECT_EQ(t.c->Pixel(2, 2), clWhite);
    SIZE s = t.c->TextExtent("中文");
    EXPECT_GT(s.cx, 20);
    EXPECT_GE(s.cy, 14);
}

TEST(CanvasTest, DrawTextMeasuresAndCentres) {
    Board b(100, 40);
    b.c->Font()->SetHeight(-14);
    SIZE s = b.c->TextExtent("OK");
    // An empty rectangle with only its corner set: measuring keeps left and top and moves right
    // and bottom out by the size of the text.
    RECT calc{10, 5, 10, 5};
    b.c->DrawText(std::string_view("OK"), calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc, (RECT{10, 5, 10 + s.cx, 5 + s.cy}));
    // "&&" is one "&" and "&O" marks O: the measured width is that of "O&K".
    RECT withPrefix{0, 0, 0, 0};
    b.c->DrawText(std::string_view("&O&&K"), withPrefix, DT_CALCRECT);
    EXPECT_EQ(withPrefix.right, b.c->TextWidth("O&K"));
    // Centred in a rectangle: the ink lies around the middle.
    b.c->Brush()->SetStyle(TBrushStyle::bsClear);
    b.c->Font()->SetColor(clBlack);
    RECT r{0, 0, 100, 40};
    b.c->DrawText(std::string_view("II"), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Start values the wrong way round, so the first inked pixel sets both. If nothing was drawn,
    // maxX stays -1 and the assertion stops the test before a meaningless middle is computed.
    int minX = 100, maxX = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (b.c->Pixel(x, y) != clWhite) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0);
    // The tolerance leaves room for the uneven blank space that a font puts beside its letters.
    EXPECT_NEAR((minX + maxX) / 2.0, 50.0, 3.0);
}

TEST(BitmapTest, TwentyFourBitRowsAreBlueGreenRedBytes) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(3, 2);
    bmp.Canvas()->SetPixel(1, 1, RGB(0x11, 0x22, 0x33));
    uint8_t* row = bmp.ScanLine(1);
    // Pixel 1 starts at byte 1 * 3 = 3. Blue comes first, so the 0x33 given last to RGB is the
    // first byte in memory.
    EXPECT_EQ(row[3], 0x33);
    EXPECT_EQ(row[4], 0x22);
    EXPECT_EQ(row[5], 0x11);
    // Changing the size keeps what was drawn.
    bmp.SetSize(4, 4);
    EXPECT_EQ(bmp.Canvas()->Pixel(1, 1), RGB(0x11, 0x22, 0x33));
    // The area gained by growing is white, not black or undefined.
    EXPECT_EQ(bmp.Canvas()->Pixel(3, 3), clWhite);
    // With four rows the last valid index is 3; a bad row throws instead of giving a pointer
    // outside the bitmap.
    EXPECT_THROW(bmp.ScanLine(4), rtl::ERangeError);
}

TEST(BitmapTest, ThirtyTwoBitRowsCarryAlphaBytes) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf32bit);
    bmp.SetSize(2, 1);
    uint8_t* row = bmp.ScanLine(0);
    row[0] = 10;
    row[1] = 20;
    row[2] = 30;
    row[3] = 40;
    // The bytes were written as blue, green, red, alpha, while qRgba takes red first; hence 30,
    // 20, 10, 40.
    EXPECT_EQ(bmp.Image().pixel(0, 0), qRgba(30, 20, 10, 40));
}

TEST(BitmapTest, ATransparentBitmapLeavesItsKeyColourOut) {
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf24bit);
    glyph.SetSize(2, 2);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(RECT{0, 0, 2, 2});
    // Pixel (0,1) at the bottom left must keep the fill colour, because the key colour is taken
    // from there.
    glyph.Canvas()->SetPixel(1, 0, clBlack);
    glyph.SetTransparent(true);
    EXPECT_EQ(glyph.TransparentColor(), clFuchsia); // bottom-left pixel
    Board b(4, 4);
    // Offset by (1,1): the glyph's fuchsia (0,0) lands on (1,1) and is skipped, its black (1,0)
    // lands on (2,1) and is drawn.
    b.c->Draw(1, 1, &glyph);
    EXPECT_EQ(b.c->Pixel(1, 1), clWhite);
    EXPECT_EQ(b.c->Pixel(2, 1), clBlack);
}

TEST(PictureTest, LoadsByExtensionKeepsPngAlphaAndRefusesUnknownKinds) {
    const testdir::TestDir folder;
    const QString dir = QString::fromStdString(folder.String());
    QImage src(4, 3, QImage::Format_ARGB32);
    src.fill(qRgba(255, 0, 0, 128));
    // An assertion, so that a picture that could not be written is not mistaken for a loading
    // error.
    ASSERT_TRUE(src.save(dir + "/a.png"));
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.LoadFromFile((dir + "/a.png").toStdString());
    // At least one notice is required; how many a load sends is left open.
    EXPECT_GE(changes, 1);
    auto* png = dynamic_cast<TPngImage*>(pic.Graphic());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(png->ColorType(), 6);
    EXPECT_EQ(png->Alpha(0, 0), 128);
    EXPECT_THROW(pic.LoadFromFile((dir + "/missing.png").toStdString()), rtl::Exception);
    EXPECT_THROW(pic.LoadFromFile((dir + "/a.xyz").toStdString()), rtl::Exception);
    // A failed load leaves the picture as it was.
    EXPECT_TRUE(pic.HasGraphic());
}

} // namespace
