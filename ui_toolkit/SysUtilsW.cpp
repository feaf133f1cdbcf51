/*
 * Gives the program null-terminated UTF-16 buffers, file handles, error texts, full paths, case
 * folding and locale-aware comparison, built on POSIX calls, std::filesystem and Qt. Wide names
 * and texts cross to the system as UTF-8. Buffers carry their byte size in a hidden 4-byte prefix,
 * so one made by WStrAlloc or WStrNew must be released with WStrDispose. The comparison functions
 * end in Collate, which keeps its collators per thread.
 */
#include "SysUtilsW.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

using rtl::WideString;

PWideChar WStrEnd(const char16_t* s) {
    while (*s)
        ++s;
    return const_cast<PWideChar>(s);
}

size_t WStrLen(const char16_t* s) {
    return static_cast<size_t>(WStrEnd(s) - s);
}

// The caller counts the terminator in n, as WStrNew does: for "abc" n is 4, the block has 4 * 2 +
// 4 = 12 bytes and the pointer returned lies 4 bytes into it. The characters are not initialised.
PWideChar WStrAlloc(size_t n) {
    const size_t bytes = n * 2 + 4;
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (!block) throw std::bad_alloc();
    const auto size = static_cast<uint32_t>(bytes);
    std::memcpy(block, &size, 4);
    return reinterpret_cast<PWideChar>(block + 4);
}

// Valid only for the exact pointer WStrAlloc returned; one moved along the text would read
// characters as a size.
uint32_t WStrBufSize(const char16_t* s) {
    uint32_t size = 0;
    std::memcpy(&size, reinterpret_cast<const char*>(s) - 4, 4);
    return size;
}

PWideChar WStrNew(const char16_t* s) {
    if (!s) return nullptr;
    const size_t n = WStrLen(s) + 1;
    PWideChar copy = WStrAlloc(n);
    WStrMove(copy, s, n);
    return copy;
}

void WStrDispose(char16_t* s) {
    if (s) std::free(reinterpret_cast<char*>(s) - 4);
}

// Counts characters, not bytes, and adds no terminator; the ranges may overlap.
PWideChar WStrMove(char16_t* dest, const char16_t* source, size_t count) {
    std::memmove(dest, source, count * 2);
    return dest;
}

namespace {

// Advisory locks stand for the share modes between the openers that ask for them.
bool Share(int fd, uint32_t sharing) {
    int op = 0;
    switch (sharing) {
    case 0x00:
    case 0x10:
    case 0x30:
        op = LOCK_EX;
        break;
    case 0x20:
        op = LOCK_SH;
        break;
    default:
        return true;
    }
    // LOCK_NB makes a conflicting lock fail at once instead of waiting for the other holder.
    return ::flock(fd, op | LOCK_NB) == 0;
}

} // namespace

int32_t FileCreateW(const WideString& fileName) {
    const std::string name = rtl::WideToUtf8(fileName);
    // Opened without O_TRUNC: the file is emptied only once the lock is held, so a refused call
    // leaves another holder's contents alone.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (!Share(fd, 0x10) || ::ftruncate(fd, 0) != 0) {
        // close may change errno, so the cause is saved first.
        const int e = errno;
        ::close(fd);
        errno = e == 0 ? EWOULDBLOCK : e;
        return -1;
    }
    return fd;
}

int32_t FileOpenW(const WideString& fileName, uint32_t mode) {
    const uint32_t access = mode & 3;
    const uint32_t sharing = mode & 0xF0;
    if (access > 2 || sharing > 0x40) return -1;
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    const std::string name = rtl::WideToUtf8(fileName);
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!Share(fd, sharing)) {
        ::close(fd);
        errno = EWOULDBLOCK;
        return -1;
    }
    return fd;
}

void FileCloseW(int32_t handle) {
    if (handle >= 0) ::close(handle);
}

WideString SysErrorMessageW(uint32_t code) {
    WideString text = rtl::Utf8ToWide(std::strerror(static_cast<int>(code)));
    if (text.size() > 256) text.resize(256);
    // Trimming follows the cut, so a blank or full stop that the cut leaves at the end goes too.
    while (!text.empty() && (text.back() < 33 || text.back() == u'.'))
        text.pop_back();
    return text;
}

WideString ExpandFileNameW(const WideString& fileName) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(rtl::WideToUtf8(fileName), ec);
    // Resolves "." and ".." by text alone, without following links: "a/../b" under /tmp gives
    // /tmp/b.
    WideString full = rtl::Utf8ToWide(p.lexically_normal().string());
    if (full.size() > 260) full.resize(260);
    return full;
}

namespace {
QString Q(const WideString& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
WideString W(const QString& s) {
    return WideString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
} // namespace

WideString WideUpperCase(const WideString& s) {
    return W(Q(s).toUpper());
}

WideString WideLowerCase(const WideString& s) {
    return W(Q(s).toLower());
}

bool WideSameText(const WideString& a, const WideString& b) {
    return WideCompareText(a, b) == 0;
}

namespace {
// The user's collation, made once per thread and locale (a collator is dear to make).
int32_t Collate(const WideString& a, const WideString& b, Qt::CaseSensitivity cs) {
    struct Cache {
        QString locale;
        std::optional<QCollator> sensitive, insensitive;
    };
    thread_local Cache cache;
    const QLocale locale;
    // Both collators are made together, so testing one is enough; a changed default locale
    // replaces both.
    if (!cache.sensitive || cache.locale != locale.name()) {
        cache.locale = locale.name();
        cache.sensitive.emplace(locale);
        cache.insensitive.emplace(locale);
        cache.insensitive->setCaseSensitivity(Qt::CaseInsensitive);
    }
    const int c = (cs == Qt::CaseSensitive ? *cache.sensitive : *cache.insensitive).compare(Q(a), Q(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
} // namespace

int32_t WideCompareStr(const WideString& a, const WideString& b) {
    return Collate(a, b, Qt::CaseSensitive);
}

int32_t WideCompareText(const WideString& a, const WideString& b) {
    return Collate(a, b, Qt::CaseInsensitive);
}
