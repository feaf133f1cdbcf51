// A date field drawn by itself: a rounded frame, an inner borderless edit for typing, a
// placeholder while the edit is empty, and a button that opens the calendar or, while the
// edit is focused and not empty, clears it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "QORControlMsgHint.h"
#include "controls/QeCustomControl.h"
#include "rtl/DateTime.h"
#include "vcl/StdCtrls.h"
#include "vqKoCalendarFrm.h"

using TKoStrToDateEvent = std::function<bool(const std::string& ADateStr, rtl::TDateTime& ADate)>;
using TKoSelectDateEvent = std::function<void(vcl::TObject* Sender, rtl::TDateTime ASelDate, bool& ACanSel)>;
using TKoDrawDateCaptionEvent = std::function<void(vcl::TObject* Sender, vcl::TCanvas* ACanvas,
                                                   const vcl::RECT& ARect, TCalendarData& ACalendarData)>;
using TOnCalendarFormHide = std::function<void(vcl::TObject* Sender)>;

// The inner edit, with its own error balloon.
class TKoDateInnerEdit : public vcl::TEdit {
public:
    // Takes an owner, which under the VCL ownership rule frees the edit, so the date field can
    // keep it as a plain pointer.
    explicit TKoDateInnerEdit(vcl::TComponent* owner);
    THintType HintType() const { return hintType_; }
    void SetHintType(THintType t);
    const rtl::WideString& HintText() const { return hintText_; }
    void SetHintText(const rtl::WideString& text);
    TControlMsgHint* Balloon() const { return balloon_; }

protected:
    // A fixed dark grey (51, 51, 51), the same value as the default disableColor_ of the outer
    // field.
    vcl::TColor TextColor() override { return vcl::RGB(51, 51, 51); }
    void WndProc(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& m) override;
    void WMKillFocus(vcl::TMessage& m) override;

private:
    THintType hintType_ = THintType::htErr;
    rtl::WideString hintText_;
    // Null until a balloon is assigned, and Balloon() passes that null on.
    TControlMsgHint* balloon_ = nullptr;
    bool changed_ = false;
};

// Wraps two helpers: edit_ holds the typed text and form_ holds the calendar settings. The inline
// accessors read through both pointers without a null test, so both must be set before one of them
// is called.
class TvqKoCustomDateEdit : public controls::TQeCustomControl {
public:
    explicit TvqKoCustomDateEdit(vcl::TComponent* owner);
    ~TvqKoCustomDateEdit() override;

    // Gives the calendar form's own info object, not a copy. A caller that sets MonthFmt or
    // YearFmt through it changes this field's calendar directly.
    TCalendarInfo* Calendar() const { return form_->Info(); }
    // The info passed in is only the source for Assign. Its pointer is not kept here, and
    // Calendar() goes on returning the form's object.
    void SetCalendar(TCalendarInfo* info) { form_->Info()->Assign(info); }
    rtl::TDateTime GetDate();
    void SetDate(rtl::TDateTime d);
    const std::string& DateFmt() const { return dateFmt_; }
    void SetDateFmt(const std::string& f);
    TKoDateInnerEdit* EditControl() const { return edit_; }
    // The text has no second copy in this class. What the user typed and what SetText wrote are
    // both read from the inner edit.
    std::string GetText() const { return edit_->Text(); }
    void SetText(const std::string& s) { edit_->SetText(s); }
    bool ReadOnly() const { return edit_->ReadOnly(); }
    void SetReadOnly(bool v);
    // Read from the calendar's info each time, so the mode has one home and cannot differ between
    // field and calendar.
    TCalendarMode CalendarMode() const { return form_->Info()->CalendarMode(); }
    void SetCalendarMode(TCalendarMode m);
    vcl::TColor FocusBorderColor() const { return focusBorderColor_; }
    void SetFocusBorderColor(vcl::TColor c);
    vcl::TColor UnFocusBorderColor() const { return unFocusBorderColor_; }
    void SetUnFocusBorderColor(vcl::TColor c);
    vcl::TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(vcl::TColor c);
    const std::string& DisplayText() const { return displayText_; }
    // Only stores the placeholder text. No repaint is requested and UpdatePlaceholder is not
    // called from here.
    void SetDisplayText(const std::string& v) { displayText_ = v; }
    const std::string& ExtraTag() const { return extraTag_; }
    void SetExtraTag(const std::string& v) { extraTag_ = v; }

    // An unset std::function throws when called, so each of these events has to be tested before
    // use. This one answers twice: the bool says whether the text was accepted, and ADate carries
    // the date.
    TKoStrToDateEvent OnStrToDate;
    // ACanSel is passed by reference, so the handler's answer about the chosen day comes back
    // through it.
    TKoSelectDateEvent OnSelectDate;
    TKoDrawDateCaptionEvent OnDrawDateCaption;
    TOnCalendarFormHide OnCalendarFormHide;

    // The digits of the text with "-" between the parts the mode has, completed to a day.
    std::string NormalizedText() const;
    void FormatEditText();
    void ShowCalendar();
    TvqKoCalendarForm* CalendarForm() const { return form_; }
    vcl::RECT ButtonRect() const { return buttonRect_; }
    // The button's picture as last painted: the clear one, or the calendar.
    bool ClearShown() const { return clearShown_; }
    bool Hover() const { return hover_; }
    bool Entered() const { return entered_; }

protected:
    void Paint() override;
    void Resize() override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void CMEnter(vcl::TMessage& m) override;
    void CMExit(vcl::TMessage& m) override;
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;
    void CMEnabledChanged(vcl::TMessage& m) override;
    void CMFontChanged(vcl::TMessage& m) override;
    void DoLoadButtonImage();

private:
    // The normalised text read as yyyy-mm-dd; false when it is no date after 1899-12-30.
    bool ReadNormalised(rtl::TDateTime& d) const;
    void TakeTypedDate(rtl::TDateTime d);
    void EditKeyPress(char16_t& key);
    void EditExit();
    void UpdatePlaceholder();
    void CalendarHidden();
    void PlaceEdit();

    TvqKoCalendarForm* form_ = nullptr;
    TKoDateInnerEdit* edit_ = nullptr;
    // The one member held by a smart pointer. It goes with this object, while form_ and edit_ are
    // plain pointers that no member destructor frees.
    std::unique_ptr<vcl::TBitmap> buttonStrip_;
    vcl::RECT buttonRect_;
    // Without leading zeros, so 5 March 2024 reads 2024.3.5. The normalised text is a separate
    // form with "-" between its parts.
    std::string dateFmt_ = "yyyy.m.d";
    vcl::TColor focusBorderColor_ = vcl::RGB(66, 133, 250);
    vcl::TColor unFocusBorderColor_ = vcl::RGB(228, 229, 232);
    vcl::TColor disableColor_ = vcl::RGB(51, 51, 51);
    std::string displayText_ = "请选择日期";
    std::string extraTag_;
    // Being entered and being hovered are kept apart, since the field can have the focus while the
    // pointer is elsewhere, and the reverse.
    bool entered_ = false;
    bool hover_ = false;
    bool clearShown_ = false;
};

// Adds nothing but its own type name: the constructor is inherited, and a change in the base class
// reaches every field made from this one.
class TvqVantrelDateEdit : public TvqKoCustomDateEdit {
public:
    using TvqKoCustomDateEdit::TvqKoCustomDateEdit;
};
