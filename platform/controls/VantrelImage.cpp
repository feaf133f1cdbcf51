/*
 * Shows one of two pictures, centred, depending on whether the pointer is over the control. The
 * mouse messages only set the flag and request a repaint; Current makes the choice.
 */
#include "controls/VantrelImage.h"

namespace controls {

TVantrelImage::TVantrelImage(TComponent* owner)
    : TGraphicControl(owner), picture_(std::make_unique<TPicture>()),
      hoverPicture_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 20, 28);
    picture_->OnChange = [this](TObject*) { Invalidate(); };
    hoverPicture_->OnChange = [this](TObject*) { Invalidate(); };
}

TVantrelImage::~TVantrelImage() = default;

TPicture* TVantrelImage::Current() const {
    // Without a hover picture the normal one stays visible under the pointer.
    return hover_ && hoverPicture_->HasGraphic() ? hoverPicture_.get() : picture_.get();
}

void TVantrelImage::Paint() {
    TPicture* p = Current();
    if (!p->HasGraphic()) return;
    // A 16 by 16 picture in the default 20 by 28 area lands at (2, 6).
    Canvas()->Draw((Width() - p->Width()) / 2, (Height() - p->Height()) / 2, p->Graphic());
}

void TVantrelImage::CMMouseEnter(TMessage& m) {
    TGraphicControl::CMMouseEnter(m);
    hover_ = true;
    Invalidate();
}

void TVantrelImage::CMMouseLeave(TMessage& m) {
    TGraphicControl::CMMouseLeave(m);
    hover_ = false;
    Invalidate();
}

} // namespace controls
