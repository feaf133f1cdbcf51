#include "paint/Paint.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdlib>

namespace paint {
namespace {

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::vector<QImage> ReadablePictures(const TSheet& sheet) {
    std::vector<QImage> images;
    for (const auto& file : sheet.pictures) {
        QImage image(Q(file));
        if (!image.isNull()) images.push_back(std::move(image));
    }
    return images;
}

// Draws the pictures one below the other in a column `side` wide at the right edge from `top`,
// each scaled to fit a side x side box; answers the bottom of the last one.
int DrawPictures(QPainter& p, const std::vector<QImage>& images, int right, int top, int side, int gap,
                 bool measureOnly) {
    // Lossless: a QR code must keep its sharp edges, and the PDF writer then holds the picture
    // deflated instead of writing a JPEG (JPEG through a late-loaded library is also what the
    // leak checker of our sanitizer builds trips over).
    p.setRenderHint(QPainter::LosslessImageRendering);
    int y = top;
    for (const QImage& image : images) {
        const QSize size = image.size().scaled(side, side, Qt::KeepAspectRatio);
        if (!measureOnly) p.drawImage(QRect(right - size.width(), y, size.width(), size.height()), image);
        y += size.height() + gap;
    }
    return y;
}

// Draws the sheet into a page `width` units wide; answers the height used.
int DrawSheet(QPainter& p, const TSheet& sheet, int width, bool measureOnly) {
    const int margin = width / 20;
    const int line = width / 28;
    const std::vector<QImage> pictures = ReadablePictures(sheet);
    // The label/value lines leave the right column to the pictures.
    const int pictureSide = pictures.empty() ? 0 : width / 5;
    const int pictureColumn = pictures.empty() ? 0 : pictureSide + line / 2;
    QFont title("微软雅黑");
    title.setPixelSize(line);
    title.setBold(true);
    QFont body("微软雅黑");
    body.setPixelSize(line * 6 / 10);
    int y = margin;
    if (!measureOnly) {
        p.setFont(title);
        p.drawText(QRect(margin, y, width - 2 * margin, line * 3 / 2), Qt::AlignHCenter, Q(sheet.title));
    }
    y += line * 2;
    const int picturesEnd = DrawPictures(p, pictures, width - margin, y, pictureSide, line / 2, measureOnly);
    p.setFont(body);
    const int labelWidth = (width - 2 * margin - pictureColumn) / 3;
    for (const auto& [label, value] : sheet.rows) {
        if (!measureOnly) {
            p.drawText(QRect(margin, y, labelWidth, line), Qt::AlignLeft, Q(label));
            p.drawText(QRect(margin + labelWidth, y, width - 2 * margin - pictureColumn - labelWidth, line),
                       Qt::AlignLeft, Q(value));
        }
        y += line;
    }
    y = std::max(y, picturesEnd);
    if (!sheet.tableHeader.empty()) {
        y += line / 2;
        const int columns = static_cast<int>(sheet.tableHeader.size());
        const int cell = (width - 2 * margin) / columns;
        auto drawRow = [&](const std::vector<std::string>& cells) {
            for (int c = 0; c < columns; ++c) {
                QRect r(margin + c * cell, y, cell, line);
                if (!measureOnly) {
                    p.drawRect(r);
                    if (c < static_cast<int>(cells.size()))
                        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, Q(cells[c]));
                }
            }
            y += line;
        };
        drawRow(sheet.tableHeader);
        for (const auto& row : sheet.tableRows)
            drawRow(row);
    }
    if (!sheet.footer.empty()) {
        y += line / 2;
        if (!measureOnly)
            p.drawText(QRect(margin, y, width - 2 * margin, line), Qt::AlignLeft, Q(sheet.footer));
        y += line;
    }
    return y + margin;
}

} // namespace

void EnsureGui() {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char arg0[] = "qor";
    static char* argv[] = {arg0, nullptr};
    // Kept for the life of the process: every later painter and font relies on it.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

std::string SheetPng(const TSheet& sheet, int width) {
    EnsureGui();
    QImage probe(1, 1, QImage::Format_RGB32);
    int height = 0;
    {
        QPainter p(&probe);
        height = DrawSheet(p, sheet, width, true);
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        DrawSheet(p, sheet, width, false);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool SheetPdf(const TSheet& sheet, const std::string& fileName) {
    EnsureGui();
    QFile file(Q(fileName));
    if (!file.open(QIODevice::WriteOnly)) return false;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(150);
        writer.setTitle(Q(sheet.title));
        QPainter p;
        if (!p.begin(&writer)) return false;
        const int width = writer.width();
        DrawSheet(p, sheet, width, false);
        p.end();
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace paint
