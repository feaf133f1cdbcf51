// The image of the component package with two pictures: the normal one and the one shown
// while the pointer is over the image.
#pragma once

#include <memory>

#include "vcl/Controls.h"

namespace controls {

using namespace vcl;

class TVantrelImage : public TGraphicControl {
public:
    explicit TVantrelImage(TComponent* owner);
    ~TVantrelImage() override;

    TPicture* Picture() const { return picture_.get(); }
    TPicture* HoverPicture() const { return hoverPicture_.get(); }
    bool Hover() const { return hover_; }
    // The picture drawn now.
    TPicture* Current() const;

protected:
    void Paint() override;
    void CMMouseEnter(TMessage& m) override;
    void CMMouseLeave(TMessage& m) override;

private:
    std::unique_ptr<TPicture> picture_;
    std::unique_ptr<TPicture> hoverPicture_;
    bool hover_ = false;
};

} // namespace controls
