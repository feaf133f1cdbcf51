// The combo box of the component package: the class library's combo with button, border and
// outer colours of its own and a one-pixel frame.
#pragma once

#include "vcl/StdCtrls.h"

namespace controls {

class TVantrelComboBox : public vcl::TCustomComboBox {
public:
    explicit TVantrelComboBox(vcl::TComponent* owner);

    vcl::TColor SelectButtonColor = vcl::clWhite;
    vcl::TColor UnSelectButtonColor = vcl::clWhite;
    vcl::TColor SelectBorderColor = vcl::RGB(236, 237, 241);
    vcl::TColor UnSelectBorderColor = vcl::RGB(236, 237, 241);
    vcl::TColor OutBackgroundColor = vcl::RGB(236, 237, 241);
    vcl::TColor OutBorderColor = vcl::RGB(236, 237, 241);
    // Sets the drop-down width to fit the longest item.
    void FitDropDownWidth();

protected:
    void WndProc(vcl::TMessage& message) override;
};

} // namespace controls
