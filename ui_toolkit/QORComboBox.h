// The drop-down list of the toolkit: owner-drawn 26-pixel items, the house frame and
// chevron, a parallel list of related values (the codes behind the shown texts), a drop-down
// list as wide as its longest item, a hint window for items too wide for the box, Enter
// acting as Tab, and the error balloon that follows the combo.
#pragma once

#include <string>

#include "QORControlMsgHint.h"
#include "vcl/StdCtrls.h"

// A small window that shows one line of text in a colour (the combo's hint window).
class TComboHintWindow : public vcl::TCustomForm {
public:
    explicit TComboHintWindow(vcl::TComponent* owner);
    // Takes screen coordinates, since the window is a popup; calling it again moves the hint and
    // changes its text.
    void ActivateHint(const vcl::RECT& screenRect, const std::string& text);
    // May be called at any time: it hides the window if there is one, and keeps it for the next
    // hint.
    void ReleaseHint();
    bool Showing() const;
    const std::string& HintText() const { return hintText_; }
    // Read when painting, so set it before ActivateHint.
    vcl::TColor TextColor = 0xFF00FF;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void Paint() override;

private:
    std::string hintText_;
};

// The frame's look is not stored: each paint derives it from InErrorState and the dropped state,
// so a change of state just has to invalidate the control.
class TQORComboBox : public vcl::TCustomComboBox {
public:
    explicit TQORComboBox(vcl::TComponent* owner);
    ~TQORComboBox() override;

    vcl::TColor SelectButtonColor() const { return selectButtonColor_; }
    void SetSelectButtonColor(vcl::TColor c);
    vcl::TColor SelectBorderColor() const { return selectBorderColor_; }
    void SetSelectBorderColor(vcl::TColor c);
    vcl::TColor UnSelectBorderColor() const { return unSelectBorderColor_; }
    void SetUnSelectBorderColor(vcl::TColor c);
    vcl::TColor UnSelectButtonColor() const { return unSelectButtonColor_; }
    void SetUnSelectButtonColor(vcl::TColor c);
    vcl::TColor OutBackGroudColor() const { return outBackGroudColor_; }
    void SetOutBackGroudColor(vcl::TColor c);
    vcl::TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(vcl::TColor c);
    bool ActiveHintWhenHidden() const { return activeHintWhenHidden_; }
    // While set, SetAutoCalDropArrayWidth measures nothing; a width set earlier stays.
    void SetActiveHintWhenHidden(bool v) { activeHintWhenHidden_ = v; }
    vcl::TColor HintBackGroundColor() const { return hintBackGroundColor_; }
    void SetHintBackGroundColor(vcl::TColor c) { hintBackGroundColor_ = c; }
    bool AutoCalDropArrayWidth() const { return autoCalDropArrayWidth_; }
    // Measures at once when switched on; after items change it runs again on focus, entry or a
    // changed choice.
    void SetAutoCalDropArrayWidth(bool value);
    // The combo owns this list; callers must not free it.
    vcl::TStringList* RelateItems() const { return relateItems_.get(); }
    // Copies the lines, so the caller keeps its own list. Line i belongs to item i.
    void SetRelateItems(vcl::TStringList* items) { relateItems_->Assign(items); }
    bool ShowRelateItems() const { return showRelateItems_; }
    void SetShowRelateItems(bool v) { showRelateItems_ = v; }
    const std::string& ItemsHeaderWord() const { return itemsHeaderWord_; }
    void SetItemsHeaderWord(const std::string& v) { itemsHeaderWord_ = v; }
    const std::string& RelateItemsHeaderWord() const { return relateItemsHeaderWord_; }
    void SetRelateItemsHeaderWord(const std::string& v) { relateItemsHeaderWord_ = v; }
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    THintType CustomedHintType() const { return hint_.type; }
    void SetCustomedHintType(THintType t);
    const rtl::WideString& CustomedHintText() const { return hint_.text; }
    // Repaints only when the text turns empty or stops being empty, since the frame does not show
    // the words.
    void SetCustomedHintText(const rtl::WideString& text);
    const std::string& ExtraTag() const { return extraTag_; }
    void SetExtraTag(const std::string& v) { extraTag_ = v; }
    TArrowDirection FixHint() const { return fixHint_; }
    // Applies from the next balloon and to csDropDownList alone; hovering over other styles uses
    // adBottom.
    void SetFixHint(TArrowDirection d) { fixHint_ = d; }
    void SetEnabled(bool enabled) override;

    bool Hot() const { return hot_; }
    // Null until an error is first shown and again after ReleaseBalloon.
    TControlMsgHint* Balloon() const { return balloon_; }
    TComboHintWindow* HintWindow() const { return hintWindow_; }
    // The item drawn last, which need not be the chosen one: drawing the open list changes it with
    // each row.
    const std::string& CurrentItemText() const { return currentItemText_; }
    // Control width less the button: 200 - 17 = 183. Items wider than this qualify for the hint
    // window.
    int32_t TextAreaWidth() const;
    // The text of the hint window for an item.
    std::string HintTextOf(int32_t index) const;
    // A disabled combo shows no error frame, whatever its message.
    bool InErrorState() const { return Enabled() && hint_.IsError(); }

    vcl::TNotifyEvent OnMouseMoveIn;
    vcl::TNotifyEvent OnMouseMoveOut;

protected:
    void DrawItem(int32_t index, vcl::RECT rect, vcl::TOwnerDrawState state) override;
    void DropDown() override;
    void CloseUp() override;
    void WndProc(vcl::TMessage& message) override;
    void KeyPress(char16_t& key) override;
    void Change() override;
    void WMSetFocus(vcl::TMessage& m) override;
    void WMKillFocus(vcl::TMessage& m) override;
    void CMEnter(vcl::TMessage& m) override;
    void CMExit(vcl::TMessage& m) override;
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;

private:
    void DrawFrame();
    // Does nothing if the state is unchanged, so the many focus and mouse handlers cause no
    // needless repaint.
    void SetHot(bool hot);
    void ShowErrorBalloon(TArrowDirection placement);
    void ReleaseBalloon();
    void HideHint();

    vcl::TColor selectButtonColor_ = 0xC78D8D;
    vcl::TColor selectBorderColor_ = 0x800000;
    vcl::TColor unSelectBorderColor_ = 0x800000;
    vcl::TColor unSelectButtonColor_ = 0xDEBCBC;
    vcl::TColor outBackGroudColor_ = vcl::cl3DLight;
    vcl::TColor disableColor_ = 0x808080;
    bool activeHintWhenHidden_ = false;
    vcl::TColor hintBackGroundColor_ = vcl::clInfoBk;
    bool autoCalDropArrayWidth_ = false;
    std::unique_ptr<vcl::TStringList> relateItems_;
    bool showRelateItems_ = false;
    std::string itemsHeaderWord_;
    std::string relateItemsHeaderWord_;
    bool tabOnEnter_ = true;
    TErrorHint hint_;
    std::string extraTag_;
    // adDefault lets the balloon choose its side, and also leaves it without a running watcher.
    TArrowDirection fixHint_ = TArrowDirection::adDefault;
    // Set by focus and mouse alike; DrawItem reads it for the text colour in the box.
    bool hot_ = false;
    TControlMsgHint* balloon_ = nullptr;
    TComboHintWindow* hintWindow_ = nullptr;
    std::string currentItemText_;
};
