// Format settings for dates, times and numbers, as the run-time library keeps them. They are
// never taken from setlocale: the "user's locale" is a value the program (or a test) injects,
// and each module keeps its own current set made from it, as each module of the original did.
#pragma once

#include <array>
#include <string>

namespace rtl {

struct TFormatSettings {
    std::string CurrencyString;
    int CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    int CurrencyDecimals = 2;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string TimeAMString;
    std::string TimePMString;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames; // Sunday first
    std::array<std::string, 7> LongDayNames;
    // A two-digit year falls into the century window that ends this many years after now.
    int TwoDigitYearCenturyWindow = 50;

    // The settings of a Chinese (PRC) desktop: "yyyy/M/d", 24-hour times, "￥".
    static TFormatSettings Chinese();
    // A locale that writes dates day first with "." and uses a decimal comma ("dd.MM.yyyy").
    static TFormatSettings DayFirst();
};

// What the user's default locale says, fetched anew on every call (Chinese unless injected).
TFormatSettings GetLocaleFormatSettings();
// Injects the user's default locale; it does not change a module's current settings.
void SetLocaleFormatSettings(const TFormatSettings& settings);

// The module's current settings, made from the user's locale on first use. Routines without
// an explicit settings argument read these.
TFormatSettings& FormatSettings();

} // namespace rtl
