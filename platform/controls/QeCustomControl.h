// The base control of the component package: a window that paints itself on its canvas.
#pragma once

#include "vcl/Controls.h"

namespace controls {

class TQeCustomControl : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
};

} // namespace controls
