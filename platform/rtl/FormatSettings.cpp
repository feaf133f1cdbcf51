/*
 * Supplies format settings from two built-in sets and two stored ones. The injected locale sits
 * behind g_localeMutex and is handed out as a copy, with the Chinese set standing in until one is
 * injected. FormatSettings copies it once into g_current and from then on returns that same
 * object, so an injection must come before the first use to show there.
 */
#include "rtl/FormatSettings.h"

#include <mutex>
#include <optional>

namespace rtl {
namespace {

std::mutex g_localeMutex;
std::optional<TFormatSettings> g_locale;
std::optional<TFormatSettings> g_current;

} // namespace

TFormatSettings TFormatSettings::Chinese() {
    TFormatSettings s;
    s.CurrencyString = "￥";
    // Symbol directly before the amount, as in "￥1".
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 2;
    s.ThousandSeparator = ',';
    s.DecimalSeparator = '.';
    s.CurrencyDecimals = 2;
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "yyyy/M/d";
    s.LongDateFormat = "yyyy'年'M'月'd'日'";
    s.TimeAMString = "上午";
    s.TimePMString = "下午";
    s.ShortTimeFormat = "h:mm";
    s.LongTimeFormat = "h:mm:ss";
    s.ShortMonthNames = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                         "7月", "8月", "9月", "10月", "11月", "12月"};
    s.LongMonthNames = {"一月", "二月", "三月", "四月", "五月",   "六月",
                        "七月", "八月", "九月", "十月", "十一月", "十二月"};
    s.ShortDayNames = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    s.LongDayNames = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    return s;
}

TFormatSettings TFormatSettings::DayFirst() {
    TFormatSettings s;
    s.CurrencyString = "€";
    // Symbol after the amount with a space, as in "1 €".
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    // Point and comma swap roles against the Chinese set, so 1234.5 is written "1.234,5" when
    // grouped.
    s.ThousandSeparator = '.';
    s.DecimalSeparator = ',';
    s.CurrencyDecimals = 2;
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd.MM.yyyy";
    s.LongDateFormat = "dddd, d. MMMM yyyy";
    // The AM and PM strings stay empty in this set.
    s.ShortTimeFormat = "hh:mm";
    s.LongTimeFormat = "hh:mm:ss";
    s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    // Sunday first, like the short names, so one day index serves both arrays.
    s.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return s;
}

TFormatSettings GetLocaleFormatSettings() {
    std::lock_guard lock(g_localeMutex);
    return g_locale ? *g_locale : TFormatSettings::Chinese();
}

void SetLocaleFormatSettings(const TFormatSettings& settings) {
    std::lock_guard lock(g_localeMutex);
    g_locale = settings;
}

TFormatSettings& FormatSettings() {
    if (!g_current) g_current = GetLocaleFormatSettings();
    // The reference is mutable: a change made through it is seen by every later caller.
    return *g_current;
}

} // namespace rtl
