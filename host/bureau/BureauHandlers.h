// The handlers of the simulated bureau, one file each (Handler_<code>.cpp). To add one:
// write its file with an Add<code> function, declare it here and call it in BureauRoutes.cpp.
// A handler that adds or changes an entity of the ledger calls ledger.Save(entity) after the
// change, so that the host program's bureau remembers it across restarts; a new kind of
// entity takes three lines (see BureauLedger.h). Lookups go through the ledger's indexed
// Find... functions, never a scan of a whole vector per request.
#pragma once

#include "BureauRouter.h"

namespace bureau {

void AddJ099(TRouter& router); // arrears of a business-income declaration
void AddJ100(TRouter& router); // payment by tripartite agreement
void AddJ101(TRouter& router); // feedback of an agreement payment
void AddJ120(TRouter& router); // agreements of an investor
void Add6044(TRouter& router); // withholding debit by tripartite agreement (file exchange)

// Every handler the bureau knows.
void AddDefaultRoutes(TRouter& router);

} // namespace bureau
