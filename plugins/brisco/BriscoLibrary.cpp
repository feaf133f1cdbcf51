// Brisco: unit start-up and shut-down of the library's units, in their fixed order.
#include "f_BusinessIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl.h"

namespace {

struct Units {
    Units() {
        FrameInitialize();
        scjy::InitializeTaxPayMgrUnit();
    }
    ~Units() {
        scjy::FinalizeTaxPayMgrUnit();
        FrameFinalize();
    }
};

Units g_units;

} // namespace
