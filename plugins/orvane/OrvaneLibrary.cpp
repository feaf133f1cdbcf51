// Orvane: unit start-up and shut-down of the library's units, in their fixed order. The
// class library's module is set up by the first view (f_BriscoPublic), so that a host
// without windows never starts the toolkit; the views still open go at the plug-in's stop,
// before the host lets go of its services.
#include "ControlsW.h"
#include "f_BriscoPublic.h"
#include "f_BusinessIntf.h"
#include "vcl/Forms.h"

namespace {

struct Units {
    Units() {
        FrameInitialize();
        InitializeControlsWUnit();
        InitializeBriscoPublicUnit();
    }
    ~Units() {
        vcl::FinalizeApplication();
        FinalizeControlsWUnit();
        FrameFinalize();
    }
};

Units g_units;

} // namespace
