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
#include "rtl/Currency.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace host {
namespace {
// An extension of letters, digits, "." and "~" only, so that it cannot leave the folder.
std::string SafeExtension(const std::string& ext) {
    std::string out;
    for (unsigned char c : ext)
        if (std::isalnum(c) || c == '.' || c == '~') out += static_cast<char>(c);
    return out;
}
} // namespace

namespace {

WideString Hex(uint64_t high, uint64_t low) {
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
    if (s.size() == 7 && AllDigits(s.substr(0, 4)) && (s[4] == '-' || s[4] == '.' || s[4] == '/'))
        return s + s[4] + "01";
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "月") == 0) return s + "1日";
    return s;
}

// Not strtod: the process locale may use a decimal comma.
double ParseDouble(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

THostFuncs::THostFuncs() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    random_.seed(seq);
}

rtl::TDate THostFuncs::StrToDate(const WideString& text) {
    try {
        rtl::TDateTime value = StrToDateTimeDefEx(rtl::U8(text), rtl::MinDateTime);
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
        return rtl::W(rtl::FormatDecimal(value, std::clamp(decimals, 0, 15)));
    } catch (...) {
        return {};
    }
}

WideString THostFuncs::GetTempFileName(const WideString& extension) {
    try {
        static std::atomic<uint64_t> made{0};
        const std::string name = "qor-" + std::to_string(::getpid()) + "-" + std::to_string(++made) +
                                 SafeExtension(rtl::U8(extension));
        return rtl::W((std::filesystem::temp_directory_path() / name).string());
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
        uint64_t high = random_();
        return Hex(high, random_());
    } catch (...) {
        return {};
    }
}

double THostFuncs::RoundTo(double value, int32_t decimals) {
    if (!std::isfinite(value)) return value;
    try {
        if (decimals >= 0) return ParseDouble(rtl::FormatDecimal(value, std::min(decimals, 15)));
        double scale = std::pow(10.0, -std::max(decimals, -15));
        return ParseDouble(rtl::FormatDecimal(value / scale, 0)) * scale;
    } catch (...) {
        return value;
    }
}

void THostFuncs::SetIdSeed(std::optional<uint64_t> seed) {
    seed_ = seed;
    issued_ = 0;
}

WideString THostFuncs::DeterministicID(uint64_t seed, uint64_t n) {
    return Hex(seed, n);
}

} // namespace host

namespace host {
namespace {

constexpr const char16_t* kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
constexpr const char16_t* kPlaces[] = {u"", u"拾", u"佰", u"仟"};

// One group of four digits (1 to 9999); zeros inside collapse to one 零, none at the end.
WideString GroupText(uint64_t group) {
    WideString text;
    bool zero = false;
    for (int place = 3; place >= 0; --place) {
        uint64_t divisor = 1;
        for (int i = 0; i < place; ++i)
            divisor *= 10;
        const uint64_t digit = group / divisor % 10;
        if (digit == 0) {
            zero = !text.empty();
            continue;
        }
        if (zero) text += u"零";
        text += kDigits[digit];
        text += kPlaces[place];
        zero = false;
    }
    return text;
}

} // namespace

WideString THostFuncs::MoneyToChinese(rtl::Currency amount) {
    // Fen, rounded half away from zero from the four decimals.
    const int64_t raw = amount.Raw();
    const bool negative = raw < 0;
    uint64_t fen = (negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw));
    fen = (fen + 50) / 100;
    const uint64_t yuan = fen / 100;
    const uint64_t jiao = fen / 10 % 10, cent = fen % 10;

    WideString text;
    std::vector<uint64_t> groups;
    for (uint64_t rest = yuan; rest > 0; rest /= 10000)
        groups.push_back(rest % 10000);
    static constexpr const char16_t* kSections[] = {u"", u"万", u"亿", u"万"};
    bool zero = false;
    for (size_t k = groups.size(); k-- > 0;) {
        const uint64_t group = groups[k];
        if (group == 0) {
            zero = !text.empty();
            if (k == 2 && !text.empty()) text += u"亿";
            continue;
        }
        if (!text.empty() && (zero || group < 1000)) text += u"零";
        text += GroupText(group);
        text += kSections[k < 4 ? k : 3];
        zero = false;
    }
    if (yuan > 0) text += u"元";
    if (jiao == 0 && cent == 0) {
        text = (yuan == 0 ? WideString(u"零元") : text) + u"整";
    } else {
        if (jiao > 0)
            text += WideString(kDigits[jiao]) + u"角";
        else if (yuan > 0)
            text += u"零";
        if (cent > 0) text += WideString(kDigits[cent]) + u"分";
    }
    return negative ? u"负" + text : text;
}

bool THostFuncs::IsFileInUse(const char* fileName) {
    namespace fs = std::filesystem;
    if (!fileName || !*fileName) return false;
    std::error_code ec;
    const fs::path file(rtl::Cp936ToUtf8(fileName));
    if (fs::exists(file.parent_path() / (".~lock." + file.filename().string() + "#"), ec)) return true;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool THostFuncs::CanWriteFile(const WideString& fileName) {
    namespace fs = std::filesystem;
    const fs::path file(rtl::U8(fileName));
    if (file.empty() || !file.has_filename()) return false;
    std::error_code ec;
    fs::path folder = file.parent_path().empty() ? fs::current_path(ec) : file.parent_path();
    if (!fs::is_directory(folder, ec)) return false;
    if (fs::exists(file, ec)) return !fs::is_directory(file, ec) && ::access(file.c_str(), W_OK) == 0;
    return ::access(folder.c_str(), W_OK) == 0;
}

} // namespace host
