#include <unistd.h>

#include "HostFuncs.h"
#include <atomic>
#include <cctype>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "f_BusinessIntf_Text.h"
#include "rtl/ChineseMoney.h"
#include "rtl/Currency.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace host {
namespace {
// An extension of letters, digits, "." and "~" only, so that it cannot leave the folder.
std::string SafeExtension(const std::string& ext) {
    std::string out;
    // The unsigned type matters: isalnum is undefined for negative values, which UTF-8 bytes would
    // give as plain char. "/../a.xls" comes out as "..a.xls", with no separator left.
    for (unsigned char c : ext)
        if (std::isalnum(c) || c == '.' || c == '~') out += static_cast<char>(c);
    return out;
}
} // namespace

namespace {

WideString Hex(uint64_t high, uint64_t low) {
    // 32 digits and the closing zero byte; %016 keeps leading zeros, so the length is fixed.
    char text[33];
    std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return rtl::W(text);
}

bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A month alone ("202405", "2024-05", "2024年5月") reads as its first day.
std::string AsDayText(std::string s) {
    if (s.size() == 6 && AllDigits(s)) return s + "01";
    // The text's own separator is used again: "2024/05" becomes "2024/05/01".
    if (s.size() == 7 && AllDigits(s.substr(0, 4)) && (s[4] == '-' || s[4] == '.' || s[4] == '/'))
        return s + s[4] + "01";
    // "月" is three bytes in UTF-8, hence the comparison of the last three.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "月") == 0) return s + "1日";
    return s;
}

// Not strtod: the process locale may use a decimal comma.
double ParseDouble(const std::string& text) {
    double value = 0;
    // On unreadable or out-of-range text from_chars leaves value alone, so the result is 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

THostFuncs::THostFuncs() {
    std::random_device device;
    // The clock is mixed in because the standard lets random_device be deterministic.
    std::seed_seq seq{device(), device(), device(), device(),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    random_.seed(seq);
}

rtl::TDate THostFuncs::StrToDate(const WideString& text) {
    try {
        rtl::TDateTime value = StrToDateTimeDefEx(rtl::U8(text), rtl::MinDateTime);
        // The marker for unreadable text goes back untouched, so callers can compare with it.
        return value == rtl::MinDateTime ? value : rtl::DateOf(value);
    } catch (...) {
        return rtl::MinDateTime;
    }
}

rtl::TDateTime THostFuncs::StrToDateTime(const WideString& text) {
    try {
        return StrToDateTimeDefEx(rtl::U8(text), rtl::MinDateTime);
    } catch (...) {
        return rtl::MinDateTime;
    }
}

WideString THostFuncs::FormatDateStr(const WideString& date, const WideString& format) {
    try {
        rtl::TDateTime value = StrToDateTimeDefEx(AsDayText(rtl::U8(date)), rtl::MinDateTime);
        if (value == rtl::MinDateTime) return date;
        return rtl::W(rtl::FormatDateTime(rtl::U8(format), value));
    } catch (...) {
        return date;
    }
}

WideString THostFuncs::FormatFloatStr(double value, int32_t decimals) {
    try {
        // Negative decimals count as 0 here, unlike in RoundTo.
        return rtl::W(rtl::FormatDecimal(value, std::clamp(decimals, 0, 15)));
    } catch (...) {
        return {};
    }
}

WideString THostFuncs::GetTempFileName(const WideString& extension) {
    try {
        if (tempFolder_.empty()) return {};
        const std::string name = "qor-" + std::to_string(++tempFiles_) + SafeExtension(rtl::U8(extension));
        return rtl::W((std::filesystem::path(tempFolder_) / name).string());
    } catch (...) {
        return {};
    }
}

WideString THostFuncs::GetTimeStamp() {
    try {
        return rtl::W(rtl::FormatDateTime("yyyymmddhhnnsszzz", rtl::Now()));
    } catch (...) {
        return {};
    }
}

WideString THostFuncs::NewID() {
    try {
        ++issued_;
        if (seed_) return DeterministicID(*seed_, issued_);
        // Drawn in its own statement because the evaluation order of function arguments is not
        // fixed.
        uint64_t high = random_();
        return Hex(high, random_());
    } catch (...) {
        return {};
    }
}

double THostFuncs::RoundTo(double value, int32_t decimals) {
    // NaN and infinity have no decimal text to round.
    if (!std::isfinite(value)) return value;
    try {
        if (decimals >= 0) return ParseDouble(rtl::FormatDecimal(value, std::min(decimals, 15)));
        // For 1250 and -2 the scale is 100: 12.5 rounds to 13, which gives 1300. The limit of -15
        // keeps the scale at 10^15 or below.
        double scale = std::pow(10.0, -std::max(decimals, -15));
        return ParseDouble(rtl::FormatDecimal(value / scale, 0)) * scale;
    } catch (...) {
        return value;
    }
}

void THostFuncs::SetIdSeed(std::optional<uint64_t> seed) {
    seed_ = seed;
    // Restarting the count makes the same seed repeat the same sequence.
    issued_ = 0;
}

WideString THostFuncs::DeterministicID(uint64_t seed, uint64_t n) {
    return Hex(seed, n);
}

} // namespace host

namespace host {

WideString THostFuncs::MoneyToChinese(rtl::Currency amount) {
    return rtl::MoneyToChinese(amount);
}

bool THostFuncs::IsFileInUse(const char* fileName) {
    namespace fs = std::filesystem;
    if (!fileName || !*fileName) return false;
    std::error_code ec;
    const fs::path file(rtl::Cp936ToUtf8(fileName));
    // For "/tmp/a.xls" this looks for "/tmp/.~lock.a.xls#".
    if (fs::exists(file.parent_path() / (".~lock." + file.filename().string() + "#"), ec)) return true;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that is missing or cannot be opened counts as not in use.
    if (fd < 0) return false;
    // LOCK_NB makes the probe return at once instead of waiting for the holder. If the lock is
    // granted, closing the descriptor gives it up again.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool THostFuncs::CanWriteFile(const WideString& fileName) {
    namespace fs = std::filesystem;
    const fs::path file(rtl::U8(fileName));
    // A path ending in a separator names no file.
    if (file.empty() || !file.has_filename()) return false;
    std::error_code ec;
    // A bare file name is checked against the current folder.
    fs::path folder = file.parent_path().empty() ? fs::current_path(ec) : file.parent_path();
    if (!fs::is_directory(folder, ec)) return false;
    // An existing file is judged by its own write permission, a new one by that of its folder.
    if (fs::exists(file, ec)) return !fs::is_directory(file, ec) && ::access(file.c_str(), W_OK) == 0;
    return ::access(folder.c_str(), W_OK) == 0;
}

} // namespace host
