// The push button of every view and dialog: a windowed, focusable control that draws its
// whole face itself in the colour preset of its ButtonKind. Most of its colour properties
// are kept for the form designer only; what the painting reads is said at each one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "QORButtons.h"
#include "vcl/Controls.h"

enum class TQORSpeedButtonSize { bsCustom, bsSmall, bsMedium, bsLarge };
// -1 (no skin) to 17.
using TButtonSkinIndex = int8_t;

class TQORSpeedButton : public vcl::TCustomControl {
public:
    explicit TQORSpeedButton(vcl::TComponent* owner);
    ~TQORSpeedButton() override;

    vcl::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(vcl::TAlignment value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    vcl::TColor ColorWhenDown() const { return colorWhenDown_; }
    void SetColorWhenDown(vcl::TColor value);
    vcl::TColor DisableFontColor() const { return disableFontColor_; }
    void SetDisableFontColor(vcl::TColor value);
    // Applies a preset; reading gives lcsCustom.
    TModalColorStyle ColorStyle() const { return TModalColorStyle::lcsCustom; }
    void SetColorStyle(TModalColorStyle style);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    vcl::TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(vcl::TBitmap* bitmap);
    vcl::TPicture* GlyphNew() const { return glyphNew_.get(); }
    void SetGlyphNew(vcl::TPicture* picture) { glyphNew_->Assign(picture); }
    vcl::TPicture* GlyphArrow() const { return glyphArrow_.get(); }
    void SetGlyphArrow(vcl::TPicture* picture) { glyphArrow_->Assign(picture); }
    int32_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t value);
    vcl::TColor BorderFocusColor() const { return borderFocusColor_; }
    void SetBorderFocusColor(vcl::TColor value);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool value);
    bool BoldFocusBorder() const { return boldFocusBorder_; }
    void SetBoldFocusBorder(bool value);
    vcl::TColor HotTrackColor() const { return hotTrackColor_; }
    void SetHotTrackColor(vcl::TColor value);
    TQORSpeedButtonLayout Layout() const { return layout_; }
    void SetLayout(TQORSpeedButtonLayout value);
    vcl::TColor LightColor() const { return lightColor_; }
    void SetLightColor(vcl::TColor value);
    int32_t NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int32_t value);
    vcl::TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(vcl::TColor value);
    TQORSpeedButtonStyle Style() const { return style_; }
    void SetStyle(TQORSpeedButtonStyle value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TButtonSkinIndex SkinIndex() const { return skinIndex_; }
    void SetSkinIndex(TButtonSkinIndex value);
    TModalButtonKind ButtonKind() const { return buttonKind_; }
    void SetButtonKind(TModalButtonKind value);
    TQORSpeedButtonSize ButtonSize() const { return buttonSize_; }
    void SetButtonSize(TQORSpeedButtonSize value);
    const std::string& ExtraTag() const { return extraTag_; }
    void SetExtraTag(const std::string& value) { extraTag_ = value; }

    // The hover look (mouse over or focused).
    bool Hot() const { return hot_; }
    TButtonSkinIndex SavedSkinIndex() const { return savedSkinIndex_; }

    // Focus, the popup menu at the bottom-left corner, then OnClick.
    void Click() override;

    // OnMouseEnter (of the control) fires when the hot look starts, this when it ends.
    vcl::TNotifyEvent OnMouseExit;

protected:
    void Paint() override;
    // A transparent button waits for the paint message; any other on a form paints at once.
    void Redraw();
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void WMSetFocus(vcl::TMessage& m) override;
    void WMKillFocus(vcl::TMessage& m) override;
    void WMKeyDown(vcl::TMessage& m) override;
    void WMKeyUp(vcl::TMessage& m) override;
    void WMEnable(vcl::TMessage& m) override;
    void WMSize(vcl::TMessage& m) override;
    void WMEraseBkgnd(vcl::TMessage& m) override;
    void CMDialogChar(vcl::TMessage& m) override;
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;
    void CMEnabledChanged(vcl::TMessage& m) override;
    void CMTextChanged(vcl::TMessage& m) override;

private:
    void ApplySkin();
    // A colour of the button's own changed: the skin no longer holds.
    // A colour of the button's own ends the skin, also the one kept for after a disabled phase.
    void DropSkin() { skinIndex_ = savedSkinIndex_ = -1; }

    vcl::TAlignment alignment_ = vcl::TAlignment::taCenter;
    bool allowAllUp_ = false;
    vcl::TColor colorWhenDown_ = 0xDB7435;
    vcl::TColor disableFontColor_ = 0x878787;
    bool down_ = false;
    bool flat_ = false;
    std::unique_ptr<vcl::TBitmap> glyph_;
    std::unique_ptr<vcl::TPicture> glyphNew_;
    std::unique_ptr<vcl::TPicture> glyphArrow_;
    int32_t groupIndex_ = 0;
    vcl::TColor borderFocusColor_ = 0xEEC477;
    bool hasBorder_ = true;
    bool boldFocusBorder_ = false;
    vcl::TColor hotTrackColor_ = 0xF48542;
    TQORSpeedButtonLayout layout_ = TQORSpeedButtonLayout::blGlyphLeft;
    vcl::TColor lightColor_ = 0xFFFFFF;
    int32_t numGlyphs_ = 0;
    vcl::TColor shadowColor_ = 0xBC8263;
    TQORSpeedButtonStyle style_ = TQORSpeedButtonStyle::bsModern;
    bool transparent_ = false;
    TButtonSkinIndex skinIndex_ = -1;
    TButtonSkinIndex savedSkinIndex_ = -1;
    TModalButtonKind buttonKind_ = TModalButtonKind::mbkNormal;
    TQORSpeedButtonSize buttonSize_ = TQORSpeedButtonSize::bsCustom;
    std::string extraTag_;
    bool hot_ = false;
    bool updating_ = false;
};
