// The rest of the withholding road (G3RoadRest.cpp): the payer accounts, the arrears left after
// the debit downloaded again, paid asynchronously and fed back, and the batch list exported.
#pragma once

#include "ScjyRoad.h"
#include "f_TaxPayG3Intf.h"

namespace qorhost {

void RunG3RoadRest(TRoadContext& context, ITaxPayG3Manager& manager, ITaxPayG3XYItem* agreement);

} // namespace qorhost
