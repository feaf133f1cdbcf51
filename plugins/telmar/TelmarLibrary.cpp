// Telmar: unit start-up and shut-down of the library's units, in their fixed order.
#include "f_BusinessIntf.h"
#include "f_TaxPayG3Impl.h"

namespace {

struct Units {
    Units() {
        FrameInitialize();
        g3::InitializeTaxPayG3Unit();
    }
    ~Units() {
        g3::FinalizeTaxPayG3Unit();
        FrameFinalize();
    }
};

Units g_units;

} // namespace
