// J053: J026 in the certificate envelope. "data" is the plain body as GBK text in Base64,
// "cafile" the encrypted certificate file in Base64; the bureau checks both before the body
// is taken as a J026 under the envelope's serial number.
#include <openssl/evp.h>

#include <memory>

#include "BureauWithholding.h"
#include "rtl/WideString.h"

namespace bureau {
namespace {

// RFC 4648 decoding; false on a character outside the alphabet or a broken end.
bool DecodeBase64(const std::string& text, std::string& out) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    if (text.size() % 4 != 0) return false;
    uint32_t buffer = 0;
    int bits = 0;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            if (i + 2 < text.size()) return false;
            ++padding;
            continue;
        }
        if (padding) return false;
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) return false;
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return true;
}

// An AES-GCM file is its 12-byte nonce, the cipher text and the 16-byte tag.
constexpr size_t kNonce = 12, kTag = 16;
constexpr size_t kMinimalCertificateFile = kNonce + 1 + kTag;
// What the payer's certificate file holds once decrypted.
constexpr char kCertificateText[] = "CA";

bool FromHex(const std::string& hex, std::string& bytes) {
    bytes.clear();
    if (hex.size() != 64) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The certificate file decrypted with the registered key: its tag must hold (no foreign key,
// no changed byte) and its text must be the certificate's.
bool CertificateHolds(const std::string& file, const std::string& keyHex) {
    std::string key;
    if (file.size() < kMinimalCertificateFile || !FromHex(keyHex, key)) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    const size_t length = file.size() - kNonce - kTag;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    std::string plain(length + 16, '\0');
    unsigned char tag[kTag];
    std::copy(data + kNonce + length, data + file.size(), tag);
    int n = 0, tail = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           data) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, data + kNonce,
                          static_cast<int>(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) == 1;
    if (!ok) return false;
    plain.resize(static_cast<size_t>(n + tail));
    return plain == kCertificateText;
}

TReply PayInEnvelope(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto envelope = ReadObjectBody(request, rejection);
    if (!envelope) return rejection;
    if (TextOf(*envelope, "cajmfs") != "0019")
        return Refusal("证书加密方式[" + TextOf(*envelope, "cajmfs") + "]不正确");
    std::string gbk, certificate;
    if (!DecodeBase64(TextOf(*envelope, "data"), gbk)) return Refusal("data不是合法的Base64编码");
    if (!DecodeBase64(TextOf(*envelope, "cafile"), certificate) ||
        !CertificateHolds(certificate, ledger.certificateKey ? ledger.certificateKey() : std::string()))
        return Refusal("证书文件cafile无效");
    std::string utf8;
    try {
        utf8 = rtl::Cp936ToUtf8(gbk);
    } catch (...) {
        return Refusal("data不是GBK编码的文本");
    }
    auto body = ParseJson(utf8);
    if (!body || !body->is_object()) return Refusal("data不是JSON对象");
    if (body->contains("yblsh")) return Refusal("data中不应包含缴款流水号");
    return AcceptPlainPayment(*body, TextOf(*envelope, "yblsh"), ledger);
}

} // namespace

void AddJ053(TRouter& router) {
    router.Add(EChannel::Json, "J053", PayInEnvelope);
}

} // namespace bureau
