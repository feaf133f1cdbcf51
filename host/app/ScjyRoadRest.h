// The rest of the business-income road of the host program, after the agreement payment:
// payment results, a bank-side voucher printed, printed again and voided, a card-network
// order, the payment records with their certificates, and the record export.
#pragma once

#include "ScjyRoad.h"

namespace qorhost {

void RunScjyRoadRest(TRoadContext& context);

} // namespace qorhost
