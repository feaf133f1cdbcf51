/*
 * Gives the view base a caption of its own, nothing more.
 */
#include "f_frmCustomedView.h"

Tfrm_CustomedViewer::Tfrm_CustomedViewer(vcl::TComponent* owner) : Tfrm_ViewBase(owner) {
    SetCaption("frm_CustomedViewer");
}
