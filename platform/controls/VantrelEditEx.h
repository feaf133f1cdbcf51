// The edit of the component package: an input style (0 text, 2 number with a number of
// decimals), the frame sides it draws, and the text alignment.
#pragma once

#include <cstdint>

#include "vcl/StdCtrls.h"

namespace controls {

using TVantrelSideLines = uint32_t;
// Each side is its own bit, so sides combine with |: top and bottom together are 0xA.
inline constexpr TVantrelSideLines vslLeft = 0x1;
inline constexpr TVantrelSideLines vslTop = 0x2;
inline constexpr TVantrelSideLines vslRight = 0x4;
inline constexpr TVantrelSideLines vslBottom = 0x8;

// An edit whose settings take effect at different moments: the alignment when the window is
// created, the input style at each key and on focus loss, the side lines at each paint.
class TVantrelEditEx : public vcl::TCustomEdit {
public:
    explicit TVantrelEditEx(vcl::TComponent* owner);

    int32_t InputStyle() const { return inputStyle_; }
    // Only the value 2 changes behaviour; others act as plain text. Text already present is not
    // reformatted until the edit loses focus.
    void SetInputStyle(int32_t style) { inputStyle_ = style; }
    int32_t DecimalPlaces() const { return decimalPlaces_; }
    // Zero or less gives whole numbers when the text is reformatted.
    void SetDecimalPlaces(int32_t n) { decimalPlaces_ = n; }
    TVantrelSideLines SideLines() const { return sideLines_; }
    void SetSideLines(TVantrelSideLines s);
    vcl::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(vcl::TAlignment a);
    vcl::TColor LineColor() const { return lineColor_; }
    void SetLineColor(vcl::TColor c) { lineColor_ = c; }

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void KeyPress(char16_t& key) override;
    void WMKillFocus(vcl::TMessage& m) override;
    void WndProc(vcl::TMessage& message) override;

private:
    int32_t inputStyle_ = 0;
    int32_t decimalPlaces_ = 0;
    // All sides by default; 0 turns the line drawing off.
    TVantrelSideLines sideLines_ = vslLeft | vslTop | vslRight | vslBottom;
    vcl::TAlignment alignment_ = vcl::TAlignment::taLeftJustify;
    vcl::TColor lineColor_ = 0xE8E4E3;
};

} // namespace controls
