// Amounts in Chinese capital numerals, as vouchers and printed reports carry them. One
// implementation for the host's funcs service and the simulated bureau's voucher files.
#pragma once

#include "rtl/Currency.h"
#include "rtl/WideString.h"

namespace rtl {

// Rounded to fen (half away from zero): "壹仟零壹元伍角", "壹佰元零伍分", "零元整", "负伍元整".
WideString MoneyToChinese(Currency amount);

} // namespace rtl
