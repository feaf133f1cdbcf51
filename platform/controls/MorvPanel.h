// The panel of the forms: a colour or the parent's background, a background picture, a
// frame on any of its four sides and a caption. Its children are aligned inside the frame.
#pragma once

#include <memory>

#include "vcl/Controls.h"

namespace controls {

using namespace vcl;

enum class TFrameStyle { fsNone, fsFlat, fsLowered, fsRaised };

using TSides = uint32_t;
inline constexpr TSides sdLeft = 0x1;
inline constexpr TSides sdTop = 0x2;
inline constexpr TSides sdRight = 0x4;
inline constexpr TSides sdBottom = 0x8;
inline constexpr TSides sdAllSides = sdLeft | sdTop | sdRight | sdBottom;

enum class TPicturePosition { poTopLeft, poCenter, poStretch, poTile };

class TMorvPanel : public TCustomControl {
public:
    explicit TMorvPanel(TComponent* owner);
    ~TMorvPanel() override;

    // The outer frame: fsFlat is one line in FlatColor on each side of BorderSides.
    TFrameStyle BorderOuter() const { return borderOuter_; }
    void SetBorderOuter(TFrameStyle style);
    TSides BorderSides() const { return borderSides_; }
    void SetBorderSides(TSides sides);
    TColor FlatColor() const { return flatColor_; }
    void SetFlatColor(TColor color);
    TColor BorderHighlight() const { return borderHighlight_; }
    void SetBorderHighlight(TColor color);
    TColor BorderShadow() const { return borderShadow_; }
    void SetBorderShadow(TColor color);
    // Draws what the parent shows behind the panel instead of the panel's colour.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(TPicture* picture) { picture_->Assign(picture); }
    TPicturePosition PicturePosition() const { return picturePosition_; }
    void SetPicturePosition(TPicturePosition position);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // The width of the frame on each side (0 or 1 per side for a flat frame).
    RECT FrameWidths() const;

protected:
    void Paint() override;
    void AdjustClientRect(RECT& rect) override;
    void WMEraseBkgnd(TMessage& m) override;

private:
    TFrameStyle borderOuter_ = TFrameStyle::fsRaised;
    TSides borderSides_ = sdAllSides;
    TColor flatColor_ = clBtnShadow;
    TColor borderHighlight_ = clBtnHighlight;
    TColor borderShadow_ = clBtnShadow;
    bool transparent_ = false;
    std::unique_ptr<TPicture> picture_;
    TPicturePosition picturePosition_ = TPicturePosition::poTopLeft;
    TAlignment alignment_ = TAlignment::taCenter;
};

} // namespace controls
