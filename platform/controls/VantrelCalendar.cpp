#include "controls/VantrelCalendar.h"

#include "rtl/DateUtils.h"

namespace controls {

// The lunar calendar needs tables the package keeps to itself; nothing here reads them.
std::string GetLunarHolDay(rtl::TDateTime) {
    return std::string();
}

std::string Holiday(rtl::TDateTime date) {
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    if (m == 1 && d == 1) return "元旦";
    if (m == 5 && d == 1) return "劳动节";
    if (m == 10 && d == 1) return "国庆节";
    return std::string();
}

} // namespace controls
