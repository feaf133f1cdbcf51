/*
 * Converts date-time values to text and back under a set of format settings. For output the value
 * is decoded into Parts, and DateTimeWriter walks the format, replacing letter tokens and calling
 * itself for formats held in the settings. For input a Scanner moves one position through the
 * text, and the Try functions accept the result when nothing but blanks remains. The StrTo
 * functions turn a failed Try into an exception, and overloads without settings pass
 * FormatSettings().
 */
#include "rtl/DateFormat.h"

#include <cstdio>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace rtl {
namespace {

// Month and dayOfWeek count from 1. A zero means there is no name to look up, and the writer
// checks for it before indexing the name tables.
struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dayOfWeek = 0;
};

// Changes ASCII letters alone, so the bytes of UTF-8 names pass through untouched.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    // `at` must not lie past the end of the text, or the unsigned subtraction would wrap. An empty
    // word matches nothing, so an empty marker setting cannot match everywhere.
    if (word.empty() || text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Upper(text[at + i]) != Upper(word[i])) return false;
    return true;
}

void AppendNumber(std::string& out, int value, int digits) {
    char buf[16];
    // The width is a minimum: 7 with two digits prints 07, and 12 with one digit still prints 12.
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out += buf;
}

// Holds references to the parts and the settings, so both must outlive it.
class DateTimeWriter {
public:
    DateTimeWriter(const Parts& p, const TFormatSettings& fs) : p_(p), fs_(fs) {}

    // Appends `fmt` to `out`, one token per turn of the loop. `level` is the nesting depth: a
    // format taken from the settings is written one level deeper, which ends a format that refers
    // to itself. The 12-hour flag and the last letter token start afresh at each level.
    void Append(std::string& out, std::string_view fmt, int level) {
        if (level > 2) return; // a locale format that names itself
        char lastToken = ' ';
        bool use12Hour = false;
        size_t i = 0;
        while (i < fmt.size()) {
            char starter = fmt[i];
            char token = Upper(starter);
            if (IsLetter(starter)) {
                // An m token whose previous letter token was an hour means minutes. In "yyyy-mm
                // hh:mm" the first mm is the month and the second the minutes. Separators are not
                // letters, so the colon does not break the link.
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            size_t start = i++;
            // Takes in the rest of a run of the same character and gives its length. The
            // comparison is case-sensitive, so "dD" is two tokens.
            auto count = [&] {
                while (i < fmt.size() && fmt[i] == starter)
                    ++i;
                return static_cast<int>(i - start);
            };
            switch (token) {
            case 'Y':
                // One or two letters give the year modulo 100, three or more the four-digit year.
                if (count() <= 2)
                    AppendNumber(out, p_.year % 100, 2);
                else
                    AppendNumber(out, p_.year, 4);
                break;
            case 'M': {
                int n = count();
                // A month of zero has no name, so the longer forms then write nothing.
                if (n <= 2)
                    AppendNumber(out, p_.month, n);
                else if (p_.month >= 1)
                    out += (n == 3 ? fs_.ShortMonthNames : fs_.LongMonthNames)[p_.month - 1];
                break;
            }
            case 'D': {
                int n = count();
                // The token length picks the day number, a weekday name or a whole date format. A
                // weekday of zero matches none of the branches and writes nothing.
                if (n <= 2)
                    AppendNumber(out, p_.day, n);
                else if (n == 3 && p_.dayOfWeek >= 1)
                    out += fs_.ShortDayNames[p_.dayOfWeek - 1];
                else if (n == 4 && p_.dayOfWeek >= 1)
                    out += fs_.LongDayNames[p_.dayOfWeek - 1];
                else if (n == 5)
                    Append(out, fs_.ShortDateFormat, level + 1);
                else if (n >= 6)
                    Append(out, fs_.LongDateFormat, level + 1);
                break;
            }
            case 'H': {
                int n = count();
                // The marker usually stands after the hour, so the clock must be chosen by looking
                // ahead. Once set, the flag also holds for later hours of this format.
                if (AmPmFollows(fmt, i)) use12Hour = true;
                int h = p_.hour;
                // Hour 0 shows as 12, 12 stays 12, and 15 shows as 3.
                if (use12Hour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                AppendNumber(out, h, n > 2 ? 2 : n);
                break;
            }
            case 'N': {
                int n = count();
                AppendNumber(out, p_.min, n > 2 ? 2 : n);
                break;
            }
            case 'S': {
                int n = count();
                AppendNumber(out, p_.sec, n > 2 ? 2 : n);
                break;
            }
            case 'Z': {
                int n = count();
                AppendNumber(out, p_.msec, n > 3 ? 3 : n);
                break;
            }
            case 'T':
                Append(out, count() == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
                break;
            case 'C':
                // The count is not needed, but the call moves past the run so that "cc" writes the
                // value once.
                count();
                Append(out, fs_.ShortDateFormat, level + 1);
                // At exactly midnight the time is left out and the date stands alone.
                if (p_.hour != 0 || p_.min != 0 || p_.sec != 0 || p_.msec != 0) {
                    out += ' ';
                    Append(out, fs_.LongTimeFormat, level + 1);
                }
                break;
            case 'A':
                if (StartsWithNoCase(fmt, start, "am/pm")) {
                    // The marker is copied from the format, which keeps its case: "AM/PM" at 15:00
                    // takes two characters from offset 3, "PM". The position then skips all five
                    // characters, whichever half was written.
                    out.append(fmt.substr(start + (p_.hour >= 12 ? 3 : 0), 2));
                    i = start + 5;
                    use12Hour = true;
                } else if (StartsWithNoCase(fmt, start, "a/p")) {
                    out.append(fmt.substr(start + (p_.hour >= 12 ? 2 : 0), 1));
                    i = start + 3;
                    use12Hour = true;
                } else if (StartsWithNoCase(fmt, start, "ampm")) {
                    // This form takes its text from the settings instead of the format.
                    out += p_.hour < 12 ? fs_.TimeAMString : fs_.TimePMString;
                    i = start + 4;
                    use12Hour = true;
                } else {
                    out += starter;
                }
                break;
            case '/':
                // A zero separator means none is set, and nothing is written.
                if (fs_.DateSeparator) out += fs_.DateSeparator;
                break;
            case ':':
                if (fs_.TimeSeparator) out += fs_.TimeSeparator;
                break;
            case '\'':
            case '"': {
                // Quoted text is copied without its quotes and without reading tokens in it. The
                // other kind of quote is plain text inside, and a missing end quote takes the rest
                // of the format.
                size_t close = fmt.find(starter, i);
                if (close == std::string_view::npos) close = fmt.size();
                out.append(fmt.substr(i, close - i));
                i = close < fmt.size() ? close + 1 : close;
                break;
            }
            default:
                out += starter;
            }
        }
    }

private:
    // An hour token shows the 12-hour clock when an am/pm marker follows before the next hour.
    static bool AmPmFollows(std::string_view fmt, size_t from) {
        bool quoted = false;
        for (size_t j = from; j < fmt.size(); ++j) {
            char c = fmt[j];
            if (c == '\'' || c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == 'h' || c == 'H')) {
                return false;
            } else if (!quoted && (c == 'a' || c == 'A')) {
                // The first unquoted a settles the question, whether or not it begins a marker.
                return StartsWithNoCase(fmt, j, "am/pm") || StartsWithNoCase(fmt, j, "a/p") ||
                       StartsWithNoCase(fmt, j, "ampm");
            }
        }
        return false;
    }

    const Parts& p_;
    const TFormatSettings& fs_;
};

Parts Decode(TDateTime value) {
    Parts p;
    DecodeDate(value, p.year, p.month, p.day);
    DecodeTime(value, p.hour, p.min, p.sec, p.msec);
    // Without a positive year the weekday is 0, which the writer takes as no name.
    p.dayOfWeek = p.year > 0 ? DayOfWeek(value) : 0;
    return p;
}

// The library's text scanner: every step skips blanks before it looks.
class Scanner {
public:
    // Keeps a view of the text and a reference to the settings, so both must outlive the scanner.
    Scanner(std::string_view text, const TFormatSettings& fs) : s_(text), fs_(fs) {}

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= s_.size();
    }
    size_t Pos() const { return pos_; }

    // Reads two or three numbers joined by the date separator and assigns them in the order of the
    // short date format. The first separator is required; a second one demands a third number.
    // With two numbers the current year is used, so under a day-first format 5/3 is 5 March of
    // this year.
    bool ScanDate(TDateTime& date) {
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l3 = 0;
        if (!Number(n1, l1) || !Char(fs_.DateSeparator)) return false;
        int l2 = 0;
        if (!Number(n2, l2)) return false;
        int y = 0, m = 0, d = 0;
        char order = DateOrder(fs_.ShortDateFormat);
        if (Char(fs_.DateSeparator)) {
            if (!Number(n3, l3)) return false;
            int yearLen = 0;
            switch (order) {
            case 'Y':
                y = n1, yearLen = l1, m = n2, d = n3;
                break;
            case 'D':
                y = n3, yearLen = l3, m = n2, d = n1;
                break;
            default:
                y = n3, yearLen = l3, m = n1, d = n2;
            }
            // The digits typed decide, not the value: 99 is moved into the century window, while
            // 0099 stays year 99.
            if (yearLen <= 2) y = IntoCenturyWindow(y);
        } else {
            y = CurrentYear();
            if (order == 'D')
                d = n1, m = n2;
            else
                m = n1, d = n2;
        }
        // One separator after the date is accepted, and none is fine too, so the result is
        // ignored.
        Char(fs_.DateSeparator);
        SkipBlanks();
        // The numbers have not been range checked up to here, so the encoder's answer decides.
        return TryEncodeDate(y, m, d, date);
    }

    bool ScanTime(TDateTime& time) {
        // The marker may stand before the time or after it. The second try further down is made
        // when this one finds nothing.
        int baseHour = AmPm();
        int hour = 0, min = 0, sec = 0, msec = 0, len = 0;
        if (!Number(hour, len)) return false;
        // Minutes, seconds and milliseconds are optional, but a separator must be followed by its
        // number: 14 is accepted and 14: is refused.
        if (Char(fs_.TimeSeparator)) {
            if (!Number(min, len)) return false;
            if (Char(fs_.TimeSeparator)) {
                if (!Number(sec, len)) return false;
                // The digits count milliseconds and are not read as a fraction: with a point as
                // separator, .5 is 5 ms.
                if (Char(fs_.DecimalSeparator) && !Number(msec, len)) return false;
            }
        }
        if (baseHour < 0) baseHour = AmPm();
        if (baseHour >= 0) {
            // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding the base
            // makes 12 AM hour 0, 12 PM hour 12 and 3 PM hour 15.
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += baseHour;
        }
        SkipBlanks();
        return TryEncodeTime(hour, min, sec, msec, time);
    }

private:
    void SkipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }

    // Up to four significant digits, as the library reads a date or time number.
    bool Number(int& value, int& length) {
        SkipBlanks();
        size_t i = pos_;
        int n = 0;
        // Stopping once n reaches 1000 keeps it below 10000. From 20240102 this takes 2024 and
        // leaves 0102 unread; leading zeros do not use up the limit.
        while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && n < 1000)
            n = n * 10 + (s_[i++] - '0');
        // With no digit the outputs keep their values, though the blanks stay skipped.
        if (i == pos_) return false;
        length = static_cast<int>(i - pos_);
        pos_ = i;
        value = n;
        return true;
    }

    bool Char(char c) {
        SkipBlanks();
        // A zero character stands for a separator that is not set and matches nothing.
        if (c == 0 || pos_ >= s_.size() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    bool Word(std::string_view word) {
        if (word.empty()) return false;
        SkipBlanks();
        if (!StartsWithNoCase(s_, pos_, word)) return false;
        pos_ += word.size();
        return true;
    }

    // 0 for a morning marker, 12 for an afternoon one, -1 for none.
    int AmPm() {
        int base = -1;
        // The marker from the settings is tried first, then the English one, so both are
        // understood.
        if (Word(fs_.TimeAMString) || Word("AM"))
            base = 0;
        else if (Word(fs_.TimePMString) || Word("PM"))
            base = 12;
        if (base >= 0) SkipBlanks();
        return base;
    }

    int IntoCenturyWindow(int year) const {
        int window = fs_.TwoDigitYearCenturyWindow;
        // The window starts `window` years before the current year. With 2030 as the current year
        // and a window of 50, base is 1980: 85 becomes 1985, and 25 becomes 1925, which is too
        // early and moves to 2025. A window of 0 keeps the current century.
        int base = CurrentYear() - window;
        year += base / 100 * 100;
        if (window > 0 && year < base) year += 100;
        return year;
    }

    // 'Y', 'M' or 'D': the first of year, month and day that the short date format names.
    static char DateOrder(std::string_view fmt) {
        for (char c : fmt) {
            char u = Upper(c);
            // An e counts as a year letter as well.
            if (u == 'E' || u == 'Y') return 'Y';
            if (u == 'M' || u == 'D') return u;
        }
        // A format that names none of these letters is read month first.
        return 'M';
    }

    std::string_view s_;
    const TFormatSettings& fs_;
    size_t pos_ = 0;
};

[[noreturn]] void NotValid(std::string_view text, const char* what) {
    throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    Parts p = Decode(value);
    std::string out;
    // An empty format is written as "c", the short date plus the long time unless it is midnight.
    DateTimeWriter(p, settings).Append(out, format.empty() ? std::string_view("c") : format, 0);
    return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
    // Five d stand for the short date format of the settings.
    return FormatDateTime("ddddd", value, settings);
}
std::string DateToStr(TDateTime value) {
    return DateToStr(value, FormatSettings());
}
std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
    // Two t stand for the long time format of the settings.
    return FormatDateTime("tt", value, settings);
}
std::string TimeToStr(TDateTime value) {
    return TimeToStr(value, FormatSettings());
}
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) {
    return DateTimeToStr(value, FormatSettings());
}

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime date = 0;
    // The caller's value is written after the whole text has been accepted, so a failure leaves it
    // as it was.
    if (!scan.ScanDate(date) || !scan.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime time = 0;
    if (!scan.ScanTime(time) || !scan.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime date = 0, time = 0;
    // A date may stand alone, leaving the time at zero, or be followed by a time that runs to the
    // end of the text.
    if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd()))) {
        value = ComposeDateTime(date, time);
        return true;
    }
    // Text that is not a date is scanned again from its start as a time alone, so 12:30 gives a
    // value without a date part.
    return TryStrToTime(text, value, settings);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings)) NotValid(text, "date and time");
    return value;
}
TDateTime StrToDateTime(std::string_view text) {
    return StrToDateTime(text, FormatSettings());
}
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    // A time after the date is refused here, since the date must reach the end of the text.
    if (!TryStrToDate(text, value, settings)) NotValid(text, "date");
    return value;
}
TDateTime StrToDate(std::string_view text) {
    return StrToDate(text, FormatSettings());
}
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToTime(text, value, settings)) NotValid(text, "time");
    return value;
}
TDateTime StrToTime(std::string_view text) {
    return StrToTime(text, FormatSettings());
}

} // namespace rtl
