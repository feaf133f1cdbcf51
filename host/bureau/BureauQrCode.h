// The QR code a bank-side voucher file carries: a bitmap picture of a text naming the voucher,
// Base64-encoded as the voucher file holds it.
#pragma once

#include <string>

namespace bureau {

// The QR code of `text` (UTF-8) as the bytes of a 24-bit BMP: black modules on white, each
// module kModulePixels square, with a quiet zone of kQuietModules; empty when the text does
// not fit a QR code.
inline constexpr int kModulePixels = 4;
inline constexpr int kQuietModules = 4;
std::string QrCodeBmp(const std::string& text);

// Standard Base64 with padding and no line breaks.
std::string Base64(const std::string& bytes);

} // namespace bureau
