// The withholding road of the host program (G3Road.cpp): the agent's declarations of the four
// withholding reports made into payment batches and debited over the file exchange through
// Telmar's payment manager, the batches and declarations printed before and after.
#pragma once

#include "ScjyRoad.h"

namespace qorhost {

void RunG3Road(TRoadContext& context);

} // namespace qorhost
