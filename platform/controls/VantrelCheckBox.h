// The check box of the component package: two state pictures (or a drawn box) and a
// caption. Setting Checked, from code or by a click, fires OnClick once.
#pragma once

#include <memory>

#include "vcl/Controls.h"

namespace controls {

using namespace vcl;

class TVantrelCheckBox : public TCustomControl {
public:
    explicit TVantrelCheckBox(TComponent* owner);
    ~TVantrelCheckBox() override;

    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    // The two state pictures: the first shows the box not ticked, the second ticked.
    TPicture* UncheckedPicture() const { return unchecked_.get(); }
    TPicture* CheckedPicture() const { return checked__.get(); }
    // The colour of the drawn box (used when there is no picture for the state).
    TColor BoxColor() const { return boxColor_; }
    void SetBoxColor(TColor color);

    // A click toggles the box.
    void Click() override;

protected:
    void Paint() override;
    void KeyPress(char16_t& key) override;
    void WMEraseBkgnd(TMessage& m) override;
    // A tab stop shows where the focus is: the mark comes and goes with the focus.
    void WMSetFocus(TMessage& m) override;
    void WMKillFocus(TMessage& m) override;

private:
    bool checked_ = false;
    std::unique_ptr<TPicture> unchecked_;
    std::unique_ptr<TPicture> checked__;
    TColor boxColor_ = clWindow;
};

} // namespace controls
