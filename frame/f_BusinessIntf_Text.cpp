#include "f_BusinessIntf_Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "f_BusinessIntf_Log.h"
#include "rtl/DateFormat.h"
#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace {

std::optional<rtl::TFormatSettings> g_dateSettings;

bool IsDateSeparator(char c) {
    return c == '-' || c == '/' || c == '.';
}

// Keeps digits, ":" and blanks, and the first two "-"; everything else goes.
std::string FilterDateText(std::string_view text) {
    std::string out;
    int dashes = 0;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == ':' || c == ' ')
            out += c;
        else if (c == '-' && dashes++ < 2)
            out += c;
    }
    return out;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Morning and afternoon markers: the filter below would drop them and shift the time by
// twelve hours, so they are taken out first and given back in the one form the reading
// knows, after the time. Markers whose hour is not plain (中午, 晚上) refuse the text.
struct TDayHalf {
    std::string text;        // the text without its marker
    const char* marker = ""; // "", "AM" or "PM"
    bool refused = false;
};

TDayHalf TakeDayHalf(std::string_view s) {
    TDayHalf out{std::string(s)};
    int found = 0;
    auto take = [&](const char* word, const char* marker, bool ascii) {
        std::string& t = out.text;
        for (size_t at = 0;
             (at = ascii ? rtl::UpperCase(t).find(word, at) : t.find(word, at)) != std::string::npos;) {
            size_t end = at + std::strlen(word);
            if (ascii &&
                ((at > 0 && IsAsciiLetter(t[at - 1])) || (end < t.size() && IsAsciiLetter(t[end])))) {
                at = end;
                continue;
            }
            t.replace(at, end - at, " ");
            out.marker = marker;
            ++found;
        }
    };
    take("上午", "AM", false);
    take("下午", "PM", false);
    take("AM", "AM", true);
    take("PM", "PM", true);
    for (const char* unclear : {"中午", "晚上"})
        if (out.text.find(unclear) != std::string::npos) out.refused = true;
    if (found > 1) out.refused = true;
    return out;
}

// The text in the form of the frame's own settings: year-month-day and an optional time.
struct TPrepared {
    std::string text;
    bool readable = true;
};

TPrepared PrepareDateText(std::string_view s) {
    TDayHalf half = TakeDayHalf(s);
    // The eight-character rule counts the bytes of the code-page 936 form, as the narrow
    // texts of the original were; only ASCII survives the filter, so the result is the same.
    std::string bytes = rtl::Utf8ToCp936(half.text);
    bool hasSeparator = false;
    for (char c : half.text)
        hasSeparator = hasSeparator || IsDateSeparator(c);
    TPrepared out;
    if (bytes.size() == 8 && !hasSeparator) {
        out.text = FilterDateText(bytes.substr(0, 4) + "-" + bytes.substr(4, 2) + "-" + bytes.substr(6, 2));
    } else {
        std::string text = rtl::Trim(half.text);
        for (const char* from : {".", "/", "年", "月"})
            text = rtl::StringReplace(text, from, "-", rtl::rfReplaceAll);
        text = rtl::StringReplace(text, "日", "", rtl::rfReplaceAll);
        out.text = FilterDateText(text);
    }
    if (*half.marker) {
        // A marker without a time of day has nothing to shift: the text is not a date.
        if (out.text.find(':') == std::string::npos) out.readable = false;
        out.text = rtl::Trim(out.text) + " " + half.marker;
    }
    if (half.refused) out.readable = false;
    return out;
}

[[noreturn]] void InvalidFormat(std::string_view fmt) {
    throw rtl::EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

const std::string* TextOf(const rtl::FormatArg& arg, std::string& scratch) {
    if (auto* narrow = std::get_if<std::string>(&arg.value())) return narrow;
    if (auto* wide = std::get_if<rtl::WideString>(&arg.value())) {
        scratch = rtl::WideToUtf8(*wide);
        return &scratch;
    }
    return nullptr;
}

} // namespace

void LoadDateSettings() {
    rtl::TFormatSettings s = rtl::GetLocaleFormatSettings();
    s.DateSeparator = '-';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "yyyy-m-d";
    s.LongDateFormat = "yyyy-mm-dd";
    s.TimeAMString.clear();
    s.TimePMString.clear();
    s.ShortTimeFormat = "hh:nn:ss";
    g_dateSettings = std::move(s);
}

void ClearDateSettings() {
    g_dateSettings.reset();
}

const rtl::TFormatSettings& PrivateDateSettings() {
    // A call before the unit start-up or after its shut-down still reads with the same rules.
    if (!g_dateSettings) LoadDateSettings();
    return *g_dateSettings;
}

rtl::TDateTime StrToDateTimeEx(std::string_view s) {
    rtl::TDateTime value = 0;
    if (rtl::TryStrToDateTime(s, value, rtl::FormatSettings())) return value;
    TPrepared prepared = PrepareDateText(s);
    if (prepared.readable && rtl::TryStrToDateTime(prepared.text, value, PrivateDateSettings())) return value;
    rtl::TFormatSettings locale = rtl::GetLocaleFormatSettings();
    try {
        if (!prepared.readable)
            throw rtl::EConvertError("'" + prepared.text + "' is not a valid date and time");
        return rtl::StrToDateTime(prepared.text, locale);
    } catch (const rtl::EConvertError&) {
        LogError(rtl::Format("%s转为日期失败，当前日期格式：%s", {prepared.text, locale.ShortDateFormat}));
        throw;
    }
}

rtl::TDateTime StrToDateEx(std::string_view s) {
    return StrToDateTimeEx(s);
}

rtl::TDateTime StrToTimeEx(std::string_view s) {
    return StrToDateTimeEx(s);
}

rtl::TDateTime StrToDateTimeDefEx(std::string_view s, rtl::TDateTime fallback) {
    try {
        rtl::TDateTime value = 0;
        if (rtl::TryStrToDateTime(s, value, rtl::FormatSettings())) return value;
        TPrepared prepared = PrepareDateText(s);
        if (prepared.readable && rtl::TryStrToDateTime(prepared.text, value, PrivateDateSettings()))
            return value;
    } catch (...) {
    }
    return fallback;
}

rtl::TDateTime StrToDateDefEx(std::string_view s, rtl::TDateTime fallback) {
    return StrToDateTimeDefEx(s, fallback);
}

void FormatSQL(std::string_view fmt, std::initializer_list<rtl::FormatArg> argList, std::string& statement,
               std::string_view marker) {
    std::vector<const rtl::FormatArg*> args;
    for (auto& a : argList) {
        // Wide text that has no UTF-8 form (a lone surrogate) must not be stored as other text.
        if (auto* wide = std::get_if<rtl::WideString>(&a.value())) rtl::WideToUtf8Strict(*wide);
        args.push_back(&a);
    }
    size_t next = 0;
    auto take = [&]() -> const rtl::FormatArg& {
        if (next >= args.size()) InvalidFormat(fmt);
        return *args[next++];
    };
    auto takeInt = [&]() -> int64_t {
        auto* n = std::get_if<int64_t>(&take().value());
        if (!n) InvalidFormat(fmt);
        return *n;
    };
    // No character beyond ASCII upper-cases into ASCII, so an ASCII marker (every caller's
    // "%q") is found by folding ASCII letters in place. Other markers compare the upper-case
    // forms, which keep every character's byte length, so positions agree.
    const bool asciiMarker = std::all_of(marker.begin(), marker.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string folded = asciiMarker ? std::string() : rtl::AnsiUpperCase(fmt);
    const std::string foldedMarker = asciiMarker ? std::string() : rtl::AnsiUpperCase(marker);
    auto upperAscii = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto markerAt = [&](size_t at) {
        if (marker.empty()) return false;
        if (!asciiMarker) return folded.compare(at, foldedMarker.size(), foldedMarker) == 0;
        if (fmt.size() - at < marker.size()) return false;
        for (size_t k = 0; k < marker.size(); ++k)
            if (upperAscii(fmt[at + k]) != upperAscii(marker[k])) return false;
        return true;
    };

    std::string out;
    out.reserve(fmt.size() + 16 * argList.size());
    size_t i = 0;
    while (i < fmt.size()) {
        if (markerAt(i)) {
            std::string scratch;
            const std::string* text = TextOf(take(), scratch);
            if (!text) InvalidFormat(fmt);
            out += '\'' + rtl::StringReplace(*text, "'", "''", rtl::rfReplaceAll) + '\'';
            i += asciiMarker ? marker.size() : foldedMarker.size();
            continue;
        }
        if (fmt[i] != '%') {
            out += fmt[i++];
            continue;
        }
        // One directive: "%" [index ":"] ["-"] [width] ["." precision] type.
        size_t j = i + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            out += '%';
            i = j + 1;
            continue;
        }
        auto digits = [&]() {
            std::string d;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
                d += fmt[j++];
            return d;
        };
        size_t mark = j;
        std::string index = digits();
        if (!index.empty() && j < fmt.size() && fmt[j] == ':') {
            next = static_cast<size_t>(std::stoul(index.substr(0, 9)));
            ++j;
        } else {
            j = mark;
        }
        std::string spec = "%";
        if (j < fmt.size() && fmt[j] == '-') spec += fmt[j++];
        auto number = [&]() {
            if (j < fmt.size() && fmt[j] == '*') {
                ++j;
                return std::to_string(takeInt());
            }
            return digits();
        };
        spec += number();
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            spec += "." + number();
        }
        if (j >= fmt.size()) InvalidFormat(fmt);
        spec += fmt[j++];
        out += rtl::Format(spec, {take()});
        i = j;
    }
    statement = std::move(out);
}

void SaveStringToFile(const std::string& s, const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmCreate);
    WriteStringToStream(s, stream);
}

void LoadStringFromFile(const std::string& fileName, std::string& s) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    ReadStringFromStream(stream, s);
}

void WriteStringToStream(const std::string& s, rtl::TStream& stream) {
    stream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void ReadStringFromStream(rtl::TStream& stream, std::string& s) {
    int64_t count = stream.Size() - stream.Position();
    std::string bytes(static_cast<size_t>(count > 0 ? count : 0), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s = std::move(bytes);
}
