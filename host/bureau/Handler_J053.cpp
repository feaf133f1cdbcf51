// J053: J026 in the certificate envelope. "data" is the plain body as GBK text in Base64,
// "cafile" the encrypted certificate file in Base64; the bureau checks both before the body
// is taken as a J026 under the envelope's serial number.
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
constexpr size_t kMinimalCertificateFile = 12 + 1 + 16;

TReply PayInEnvelope(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto envelope = ReadObjectBody(request, rejection);
    if (!envelope) return rejection;
    if (TextOf(*envelope, "cajmfs") != "0019")
        return Refusal("证书加密方式[" + TextOf(*envelope, "cajmfs") + "]不正确");
    std::string gbk, certificate;
    if (!DecodeBase64(TextOf(*envelope, "data"), gbk)) return Refusal("data不是合法的Base64编码");
    if (!DecodeBase64(TextOf(*envelope, "cafile"), certificate) ||
        certificate.size() < kMinimalCertificateFile)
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
