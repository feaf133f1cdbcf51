// The label of the class library: a windowless caption in the control's font, on the
// control's colour or, when transparent, on whatever its parent shows.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    // Takes the size of the caption (a single line unless WordWrap).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

protected:
    void Paint() override;
    void CMTextChanged(TMessage& m) override;
    void FontChanged() override;

private:
    uint32_t TextFormat() const;
    void AdjustBounds();

    bool autoSize_ = true;
    bool transparent_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool wordWrap_ = false;
};

} // namespace vcl
