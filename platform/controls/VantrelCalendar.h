// The calendar routines of the component package: a text for a day that is a holiday of
// the lunar or of the solar calendar, empty when it is none.
#pragma once

#include <string>

#include "rtl/DateTime.h"

namespace controls {

std::string GetLunarHolDay(rtl::TDateTime date);
std::string Holiday(rtl::TDateTime date);

} // namespace controls
