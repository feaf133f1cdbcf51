// The certificate envelope of an asynchronous withholding payment (J053): what the bureau
// refuses before it takes the content as a payment.
#include <gtest/gtest.h>

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "Bureau.h"
#include "rtl/WideString.h"

using namespace bureau;

namespace {

// The length is passed explicitly because cipher bytes may contain zeros, at which a C string
// would end.
std::string Base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// 64 hex digits, the 32 bytes that AES-256 needs. The ledger hands out the key in this hex form,
// while Encrypted turns it into bytes first.
constexpr char kKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr char kForeignKey[] = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// A certificate file as the host writes it: AES-256-GCM, the nonce, the cipher text, the tag.
std::string Encrypted(const std::string& plain, const std::string& keyHex) {
    std::string key;
    for (size_t i = 0; i < keyHex.size(); i += 2)
        key += static_cast<char>(std::stoi(keyHex.substr(i, 2), nullptr, 16));
    // The nonce is drawn anew on each call, so encrypting the same text twice gives different
    // files.
    unsigned char nonce[12];
    RAND_bytes(nonce, sizeof nonce);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the cipher text is as long as the plain text. "CA" makes a file of
    // 12 + 2 + 16 = 30 bytes.
    std::string cipher(plain.size() + 16, '\0');
    int n = 0, tail = 0;
    unsigned char tag[16];
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    // Key and nonce come in a second call because the nonce length has to be set after the cipher
    // is chosen and before the nonce is read.
    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       nonce);
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + n, &tail);
    // The tag covers the whole message and can be read only after the final step.
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag);
    return std::string(reinterpret_cast<char*>(nonce), 12) + cipher.substr(0, static_cast<size_t>(n + tail)) +
           std::string(reinterpret_cast<char*>(tag), 16);
}

TLedger WithKey() {
    TLedger ledger;
    ledger.certificateKey = [] { return std::string(kKey); };
    return ledger;
}

// data and cafile are inserted as given, so a case can pass broken Base64. The outer yblsh stays
// L1 throughout.
std::string Envelope(const std::string& cajmfs, const std::string& data, const std::string& cafile) {
    return Json{{"cajmfs", cajmfs}, {"yblsh", "L1"}, {"data", data}, {"cafile", cafile}}.dump();
}

} // namespace

TEST(BureauEnvelope, WhatCannotBeTheContentOfAPaymentIsRefused) {
    // The content is turned into CP936 bytes before it is encoded, so the bureau has to convert it
    // back before reading the JSON.
    const std::string body = rtl::Utf8ToCp936(R"({"djxh":"无此人","sfxyh":"X"})");
    const std::string certificate = Base64(Encrypted("CA", kKey));
    std::string tampered = Encrypted("CA", kKey);
    // Index 12 is the first cipher byte, just behind the nonce. Flipping one bit leaves the length
    // right but makes the tag check fail.
    tampered[12] = static_cast<char>(tampered[12] ^ 1);
    struct Case {
        const char* name;
        std::string request;
        std::string text; // part of the refusal
    };
    // Each case breaks one thing and leaves the rest sound, so the message shows which check
    // stopped it. The certificate cases go step by step: 5 bytes are too few for nonce and tag, 40
    // bytes are enough but do not decrypt, and "XY" under the right key decrypts but is not the
    // expected text. The last case has a yblsh inside the content, which is refused even though
    // the envelope opens.
    const std::vector<Case> cases = {
        {"not JSON", "<html>", ""},
        {"another cipher", Envelope("0018", Base64(body), certificate), "证书加密方式[0018]不正确"},
        {"data not Base64", Envelope("0019", "%%%%", certificate), "data不是合法的Base64编码"},
        {"no certificate", Envelope("0019", Base64(body), ""), "证书文件cafile无效"},
        {"certificate too short", Envelope("0019", Base64(body), Base64("short")), "证书文件cafile无效"},
        {"any bytes long enough", Envelope("0019", Base64(body), Base64(std::string(40, 'c'))),
         "证书文件cafile无效"},
        {"a foreign key", Envelope("0019", Base64(body), Base64(Encrypted("CA", kForeignKey))),
         "证书文件cafile无效"},
        {"a changed byte", Envelope("0019", Base64(body), Base64(tampered)), "证书文件cafile无效"},
        {"another text", Envelope("0019", Base64(body), Base64(Encrypted("XY", kKey))), "证书文件cafile无效"},
        {"data not JSON", Envelope("0019", Base64("plain words"), certificate), "data不是JSON对象"},
        {"data a JSON array", Envelope("0019", Base64("[1]"), certificate), "data不是JSON对象"},
        {"serial number inside", Envelope("0019", Base64(R"({"yblsh":"L2"})"), certificate), "缴款流水号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bureau for each case, so an empty payment list proves that this very request left
        // nothing behind.
        TBureau b{WithKey()};
        TExchange e;
        e.code = "J053";
        e.body = c.request;
        const TReply reply = b.Exchange(e);
        EXPECT_NE(reply.result, 0);
        EXPECT_NE(reply.error.text.find(c.text), std::string::npos) << reply.error.text;
        EXPECT_TRUE(b.Ledger().payments.empty());
    }
    // A sound envelope is opened: what follows is the payment's own check of the agent.
    TBureau b{WithKey()};
    TExchange e;
    e.code = "J053";
    e.body = Envelope("0019", Base64(body), certificate);
    const TReply reply = b.Exchange(e);
    // The request still fails, since the ledger has no such djxh. The test therefore asks only
    // that the error names neither the data nor the certificate, which means the envelope was
    // passed.
    EXPECT_EQ(reply.error.text.find("data"), std::string::npos) << reply.error.text;
    EXPECT_EQ(reply.error.text.find("证书"), std::string::npos) << reply.error.text;
}
