// The direct base class of the payment views: the view base with its own caption.
#pragma once

#include "f_frmViewBase.h"

class Tfrm_CustomedViewer : public Tfrm_ViewBase {
public:
    explicit Tfrm_CustomedViewer(vcl::TComponent* owner);
};
