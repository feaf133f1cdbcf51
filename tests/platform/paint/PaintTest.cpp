// Sheets drawn to PNG and PDF with their pictures at the top right, and pictures that cannot
// be read left out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestDir.h"
#include "paint/Paint.h"

namespace {

namespace fs = std::filesystem;

// A black square BMP and a file that only looks like one, in the test's own folder.
struct TPictures {
    // Declared first, because the two paths are built from it.
    testdir::TestDir dir;
    std::string black = (dir / "black.bmp").string();
    std::string broken = (dir / "broken.bmp").string();
    TPictures() {
        // Called before the picture is made and any sheet is drawn, so that Qt is ready for both.
        paint::EnsureGui();
        QImage image(148, 148, QImage::Format_RGB32);
        image.fill(Qt::black);
        image.save(QString::fromStdString(black), "BMP");
        // The stream is a temporary, so the file is written and closed with this statement. "BM"
        // is the BMP signature with no header after it.
        std::ofstream(broken) << "BM";
    }
};

paint::TSheet Sheet(std::vector<std::string> pictures) {
    paint::TSheet sheet;
    sheet.title = "银行端缴税凭证";
    sheet.rows = {{"电子税票号码", "337000001"}};
    sheet.pictures = std::move(pictures);
    return sheet;
}

QImage Png(const paint::TSheet& sheet) {
    // The sheet is drawn 800 pixels wide; the positions checked in the tests hold for that width.
    // Bytes that are no PNG give a null image.
    const std::string png = paint::SheetPng(sheet, 800);
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return image;
}

// Looks at the columns from left up to but not including right, over the full height. A null image
// has no rows and gives false.
bool DarkIn(const QImage& image, int left, int right) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < right && x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 128) return true;
    return false;
}

std::string Pdf(const paint::TSheet& sheet, const fs::path& file) {
    EXPECT_TRUE(paint::SheetPdf(sheet, file.string()));
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

TEST(PaintSheet, PictureDrawnTopRightBelowTheTitleAndUnreadableOnesLeftOut) {
    const TPictures pictures;
    // At 800 pixels: margin 40, title 56 high, the picture box 160 wide at the right margin.
    const QImage with = Png(Sheet({pictures.black}));
    // The picture box starts under the title at 40 + 56 = 96 and is 160 high. The check also keeps
    // the pixels read below inside the image.
    ASSERT_GE(with.height(), 96 + 160);
    // The middle of the box: it spans 600 to 760 across and 96 to 256 down.
    EXPECT_EQ(with.pixelColor(680, 176), Qt::black);
    EXPECT_EQ(with.pixelColor(680, 60), Qt::white) << "not over the title";
    EXPECT_EQ(with.pixelColor(300, 176), Qt::white) << "not over the rows";

    // No picture, a broken one and a folder in place of a file must come to the same: a sheet
    // without a picture.
    for (const auto& none : {std::vector<std::string>{}, {pictures.broken}, {pictures.dir.String()}}) {
        const QImage without = Png(Sheet(none));
        ASSERT_FALSE(without.isNull());
        EXPECT_FALSE(DarkIn(without, 600, 760)) << "nothing in the picture column";
        // The page is shorter without a picture, so no empty space is kept for it.
        EXPECT_LT(without.height(), with.height());
    }
}

TEST(PaintSheet, PdfEmbedsThePictureLosslessly) {
    const TPictures pictures;
    const std::string with = Pdf(Sheet({pictures.black}), pictures.dir / "with.pdf");
    EXPECT_EQ(with.rfind("%PDF-", 0), 0u);
    EXPECT_NE(with.find("/Subtype /Image"), std::string::npos);
    // DCTDecode is the PDF filter for JPEG data; its absence shows that the pixels were not stored
    // with loss.
    EXPECT_EQ(with.find("/DCTDecode"), std::string::npos) << "lossless, not a JPEG";
    const std::string without = Pdf(Sheet({pictures.broken}), pictures.dir / "without.pdf");
    EXPECT_EQ(without.rfind("%PDF-", 0), 0u);
    // The sheet is still written, just without an image object.
    EXPECT_EQ(without.find("/Subtype /Image"), std::string::npos);
}
