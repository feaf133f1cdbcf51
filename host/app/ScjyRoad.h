// The roads that the host program walks, one file each (ScjyRoad.cpp: the business-income
// payment by tripartite agreement). A road gets the running host with its services and
// prints what it does; it raises rtl::Exception to end the run with a failure.
#pragma once

#include "Host.h"
#include "HostServices.h"

namespace qorhost {

struct TRoadContext {
    host::THost& host;
    host::THostServices& services;
    bool reset = false; // the demo starts again from its seed
};

void RunScjyRoad(TRoadContext& context);

} // namespace qorhost
