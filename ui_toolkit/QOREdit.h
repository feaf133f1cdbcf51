// The one-line text box of the toolkit: the house frame, vertically centred text, input
// styles that keep typing to numbers and show percentages and yuan amounts with a fixed
// number of decimals, Enter acting as Tab, a grey placeholder, and an error state with a red
// frame and the message balloon while the edit has the focus.
#pragma once

#include <cstdint>
#include <string>

#include "QORControlMsgHint.h"
#include "vcl/StdCtrls.h"

// Everything but ISText counts as numeric. ISPercent and IsCurrency add a sign to the shown
// number, and IsFloat is the one style that lets the user enter a minus.
enum class TInputStyle { ISText, ISPercent, ISNumber, IsCurrency, IsFloat };

using TSideLines = uint32_t;
// One bit per side, combined with |. A side whose bit is missing is painted white by DrawFrame.
inline constexpr TSideLines SL_LEFT = 0x1;
inline constexpr TSideLines SL_RIGHT = 0x2;
inline constexpr TSideLines SL_TOP = 0x4;
inline constexpr TSideLines SL_BUTTOM = 0x8;
// Exactly this value selects the rounded double frame; any other mask gets a plain one-pixel
// outline.
inline constexpr TSideLines SL_ALL = SL_LEFT | SL_RIGHT | SL_TOP | SL_BUTTOM;

// In the numeric styles value_ is the number behind the text, and both change together through
// ShowValue, Change and the focus handlers. In ISText value_ is left untouched.
class TQOREdit : public vcl::TCustomEdit {
public:
    explicit TQOREdit(vcl::TComponent* owner);
    ~TQOREdit() override;

    vcl::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(vcl::TColor c);
    vcl::TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(vcl::TColor c);
    vcl::TColor UnfocusedColor() const { return unfocusedColor_; }
    void SetUnfocusedColor(vcl::TColor c);
    TInputStyle InputStyle() const { return inputStyle_; }
    void SetInputStyle(TInputStyle style);
    int32_t DecimalLength() const { return decimalLength_; }
    void SetDecimalLength(int32_t n);
    // The number from the last numeric style; in ISText it does not follow the text.
    double Value() const { return value_; }
    void SetValue(double v);
    vcl::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(vcl::TAlignment a);
    TSideLines SideLines() const { return sideLines_; }
    void SetSideLines(TSideLines s);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    THintType CustomedHintType() const { return hint_.type; }
    void SetCustomedHintType(THintType t);
    const rtl::WideString& CustomedHintText() const { return hint_.text; }
    void SetCustomedHintText(const rtl::WideString& text);
    const std::string& ExtraTag() const { return extraTag_; }
    void SetExtraTag(const std::string& v) { extraTag_ = v; }
    bool UseSetColor() const { return useSetColor_; }
    void SetUseSetColor(bool v) { useSetColor_ = v; }
    const rtl::WideString& InputHintText() const { return inputHintText_; }
    void SetInputHintText(const rtl::WideString& v) { inputHintText_ = v; }
    TArrowDirection FixHint() const { return fixHint_; }
    void SetFixHint(TArrowDirection d) { fixHint_ = d; }
    void SetEnabled(bool enabled) override;

    bool Hot() const { return hot_; }
    bool HintChanged() const { return hint_.changed; }
    TControlMsgHint* Balloon() const { return balloon_; }
    bool InErrorState() const { return hint_.IsError(); }
    // F(value) with the decoration of the style when not focused.
    std::string FormatValue(double v, bool decorated) const;

    vcl::TNotifyEvent OnMouseMoveIn;
    vcl::TNotifyEvent OnMouseMoveOut;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(vcl::TMessage& message) override;
    void KeyPress(char16_t& key) override;
    void Change() override;
    vcl::TColor TextColor() override;
    void Resize() override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void WMSetFocus(vcl::TMessage& m) override;
    void WMKillFocus(vcl::TMessage& m) override;
    void CMExit(vcl::TMessage& m) override;
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;
    void DrawFrame();
    void SetTextRect();
    // Decides whether keys are filtered and whether the text is parsed into value_. A style added
    // to TInputStyle is numeric unless it is excluded here.
    bool IsNumeric() const { return inputStyle_ != TInputStyle::ISText; }
    void ShowValue();
    void ReleaseBalloon();

private:
    bool PasteAllowed() const;

    vcl::TColor borderColor_ = 0xCDC6C4;
    vcl::TColor disableColor_ = 0xCDC6C4;
    vcl::TColor unfocusedColor_ = 0xCDC6C4;
    TInputStyle inputStyle_ = TInputStyle::ISText;
    // Digits after the point, padded with zeros: 2 shows 3 as "3.00". Zero or less shows none.
    int32_t decimalLength_ = 0;
    double value_ = 0;
    vcl::TAlignment alignment_ = vcl::TAlignment::taLeftJustify;
    TSideLines sideLines_ = SL_ALL;
    bool tabOnEnter_ = true;
    TErrorHint hint_;
    std::string extraTag_;
    bool useSetColor_ = false;
    rtl::WideString inputHintText_;
    TArrowDirection fixHint_ = TArrowDirection::adDefault;
    // True from the mouse entering or the focus arriving. Losing the focus clears it even with the
    // mouse still over the edit.
    bool hot_ = false;
    // Null at first. WMSetFocus passes it to EnsureBalloon in the error state and WMKillFocus
    // releases it, so check it before use, as WndProc does.
    TControlMsgHint* balloon_ = nullptr;
    // Set by the first left click and cleared by CMExit, so select-all happens once per visit.
    bool selectAllDone_ = false;
    // False until EM_SETRECT has been sent once; WM_PAINT tries again as long as it is.
    bool textRectSet_ = false;
    // True only while WMKillFocus rewrites the text.
    bool suppressChange_ = false;
};
