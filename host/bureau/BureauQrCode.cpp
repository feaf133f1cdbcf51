/*
 * Draws a text as a QR code into an in-memory bitmap and provides the Base64 step that turns such
 * bytes into text.
 */
#include "BureauQrCode.h"

#include <qrencode.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <memory>

namespace bureau {

std::string QrCodeBmp(const std::string& text) {
    // Version 0 lets the library pick the smallest symbol that fits; the deleter frees it on each
    // return path.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return {};
    // The quiet zone counts on both sides: a 21-module code gives 29 modules, or 116 pixels.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * kModulePixels, modules * kModulePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module's byte says dark.
            if (!(code->data[y * code->width + x] & 1)) continue;
            // Module 0 starts at pixel 16, after four quiet modules of four pixels.
            const int left = (x + kQuietModules) * kModulePixels, top = (y + kQuietModules) * kModulePixels;
            for (int dy = 0; dy < kModulePixels; ++dy)
                for (int dx = 0; dx < kModulePixels; ++dx)
                    image.setPixel(left + dx, top + dy, qRgb(0, 0, 0));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) return {};
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The explicit length keeps zero bytes, which a bitmap contains, from ending the data early.
std::string Base64(const std::string& bytes) {
    const QByteArray encoded =
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64(QByteArray::Base64Encoding);
    return std::string(encoded.constData(), static_cast<size_t>(encoded.size()));
}

} // namespace bureau
