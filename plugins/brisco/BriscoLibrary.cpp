// Brisco: unit start-up and shut-down of the library's units, in their fixed order.
#include "f_BusinessIntf.h"

namespace {

struct Units {
    Units() { FrameInitialize(); }
    ~Units() { FrameFinalize(); }
};

Units g_units;

} // namespace
