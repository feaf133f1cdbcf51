// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day.
#pragma once

namespace rtl {

using TDateTime = double;
using TDate = double;
using TTime = double;

// 1 January of year 1: marks a date or time that is not set.
inline constexpr TDateTime MinDateTime = -693593.0;

} // namespace rtl
