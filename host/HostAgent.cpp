/*
 * Keeps the current agent's texts ready for the interface getters and turns certificate files into
 * AES-256-GCM files and back. EncryptFile takes its key from FileKey, which reads it from the
 * settings or makes and stores a new one; DecryptFile needs no object and gets the same key as
 * hexadecimal text. Both rely on one file layout, so a change to the order or size of its parts
 * must be made in both.
 */
#include "HostAgent.h"

namespace host {

// Replaces all seven fields at once, so nothing of the previous agent remains; a field left empty
// in the record becomes empty here.
void THostAgentInfo::Set(TAgentRecord r) {
    kjywrid_ = r.KJYWRID;
    DJXH_ = rtl::W(r.DJXH);
    NSRSBH_ = rtl::W(r.NSRSBH);
    NSRMC_ = rtl::W(r.NSRMC);
    SWJGDM_ = rtl::W(r.SWJGDM);
    SWJGMC_ = rtl::W(r.SWJGMC);
    ExtraKey_ = rtl::W(r.ExtraKey);
}

// Returns 0 whether or not the state could be recorded, so a failed push_back does not reach the
// caller as an exception.
int32_t THostCertificates::SetState(int32_t state) {
    try {
        states_.push_back(state);
    } catch (...) {
        // Only the record for tests is lost.
    }
    return 0;
}

} // namespace host

// ---- Certificate service ----

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace host {
namespace {

// Sizes in bytes. GCM cipher text is as long as the plain text, so a plain file of 100 bytes
// becomes 12 + 100 + 16 = 128 bytes.
constexpr size_t kNonce = 12, kTag = 16, kKey = 32;

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Accepts exactly 64 digits in either case. On a bad digit `bytes` keeps the part decoded so far,
// so only the return value tells whether it is a key.
bool FromHex(const std::string& hex, std::string& bytes) {
    bytes.clear();
    if (hex.size() != 2 * kKey) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The first digit is the high half: "1f" gives 1 * 16 + 15 = 31.
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

using TCipher = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool ReadAll(const std::string& path, std::string& bytes) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

WideString THostCertificates::GetCertType() {
    WideString type;
    if (settings_) settings_->ReadString(u"CA", u"CertType", u"", type);
    return type;
}

void THostCertificates::SetCertType(const std::string& type) {
    if (settings_) settings_->WriteString(u"CA", u"CertType", rtl::W(type));
}

// Returns the key as hexadecimal text, or empty text when no random bytes are to be had;
// EncryptFile then fails in FromHex. A stored text that is not 64 hexadecimal digits counts as no
// key and is overwritten.
std::string THostCertificates::FileKey() {
    WideString key;
    if (settings_) settings_->ReadString(u"CA", u"FileKey", u"", key);
    std::string bytes;
    if (FromHex(rtl::U8(key), bytes)) return rtl::U8(key);
    unsigned char fresh[kKey];
    if (RAND_bytes(fresh, sizeof fresh) != 1) return {};
    const std::string hex = Hex(fresh, sizeof fresh);
    if (settings_) settings_->WriteString(u"CA", u"FileKey", rtl::W(hex));
    return hex;
}

bool THostCertificates::EncryptFile(const WideString& plainFile, const WideString& encryptedFile,
                                    WideString& errorText) {
    errorText.clear();
    try {
        // A failure set by FailNextEncryption is used up here, before any file is touched, so the
        // call after it runs normally.
        if (failure_) {
            errorText = rtl::W(*failure_);
            failure_.reset();
            return false;
        }
        std::string plain, key;
        if (!ReadAll(rtl::U8(plainFile), plain)) {
            errorText = u"证书文件无法读取";
            return false;
        }
        if (!FromHex(FileKey(), key)) {
            errorText = u"证书密钥无效";
            return false;
        }
        // The key is the same for every file, and GCM must not see a nonce twice under one key, so
        // each call draws a new one.
        unsigned char nonce[kNonce];
        if (RAND_bytes(nonce, sizeof nonce) != 1) {
            errorText = u"无法生成随机数";
            return false;
        }
        TCipher ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        std::string out(reinterpret_cast<char*>(nonce), kNonce);
        std::string cipher(plain.size() + 16, '\0');
        int n = 0, tail = 0;
        unsigned char tag[kTag];
        const bool ok =
            ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &n,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + n, &tail) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
        if (!ok) {
            errorText = u"证书文件加密失败";
            return false;
        }
        // Only the n + tail bytes that the cipher produced are taken; the 16 spare bytes of the
        // buffer are left out.
        out.append(cipher.data(), static_cast<size_t>(n + tail));
        out.append(reinterpret_cast<char*>(tag), kTag);
        const std::string target = rtl::U8(encryptedFile);
        std::error_code ec;
        // The mode given to open applies only to a file it creates. Removing the old file first
        // and insisting on a new one with O_EXCL keeps an existing file's wider permissions from
        // surviving.
        std::filesystem::remove(target, ec);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            errorText = u"加密文件无法创建";
            return false;
        }
        // A short write counts as a failure too, not only a result of -1.
        const bool written = ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::close(fd);
        if (!written) errorText = u"加密文件无法写入";
        return written;
    } catch (...) {
        errorText = u"证书文件加密失败";
        return false;
    }
}

bool THostCertificates::DecryptFile(const std::string& fileName, const std::string& keyHex,
                                    std::string& plain) {
    std::string bytes, key;
    // The size check must precede the subtraction below, which would wrap around for a shorter
    // file. A file of exactly 28 bytes passes and holds an empty plain text.
    if (!ReadAll(fileName, bytes) || bytes.size() < kNonce + kTag || !FromHex(keyHex, key)) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t length = bytes.size() - kNonce - kTag;
    TCipher ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    plain.assign(length + 16, '\0');
    int n = 0, tail = 0;
    unsigned char tag[kTag];
    // The tag is the last 16 bytes: in a file of 128 bytes the cipher text starts at 12 and the
    // tag at 112.
    std::copy(data + kNonce + length, data + bytes.size(), tag);
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           data) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, data + kNonce,
                          static_cast<int>(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) == 1;
    // The tag is compared in EVP_DecryptFinal_ex, after the text was already written to `plain`.
    // On false, `plain` may therefore hold unverified bytes and must not be used.
    if (!ok) return false;
    plain.resize(static_cast<size_t>(n + tail));
    return true;
}

} // namespace host
