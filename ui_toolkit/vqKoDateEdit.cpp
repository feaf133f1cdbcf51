/*
 * Joins a one-line text edit and a drop-down calendar into one date control that paints its own
 * frame and button. The chosen date is held by the calendar's info object, and the text is that
 * date put through dateFmt_. Typed text travels through NormalizedText and ReadNormalised, or
 * through the OnStrToDate handler, into TakeTypedDate, while SetDate and CalendarHidden bring the
 * date back as text. Emptying the text draws the placeholder and puts MinDateTime in the calendar.
 * Paint also records the button's rectangle and picture, and MouseUp depends on both.
 */
#include "vqKoDateEdit.h"

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "winapi/ControlMessages.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using rtl::TDateTime;

namespace {
// Frame colour for a non-empty htErr hint on an enabled control; in Paint it wins over the hover
// and focus colours.
constexpr vcl::TColor kErrorColor = vcl::RGB(252, 85, 65);
constexpr vcl::TColor kText = vcl::RGB(51, 51, 51);
// One picture of the button strip.
constexpr int32_t kIconWidth = 12;
constexpr int32_t kIconHeight = 14;
} // namespace

// --- TKoDateInnerEdit

TKoDateInnerEdit::TKoDateInnerEdit(vcl::TComponent* owner) : vcl::TEdit(owner) {}

void TKoDateInnerEdit::SetHintType(THintType t) {
    if (t == hintType_) return;
    hintType_ = t;
    changed_ = true;
}

// The parent is repainted because its frame colour depends on whether an error hint has text.
void TKoDateInnerEdit::SetHintText(const rtl::WideString& text) {
    if (text == hintText_) return;
    hintText_ = text;
    changed_ = true;
    if (Parent()) Parent()->Invalidate();
}

void TKoDateInnerEdit::WMSetFocus(vcl::TMessage& m) {
    vcl::TEdit::WMSetFocus(m);
    // The date edit's button turns into the clear picture.
    if (Parent()) Parent()->Invalidate();
    // The focus work above is done in any case; only the balloon needs both a hint type and a
    // text.
    if (IsDestroying() || hintType_ == THintType::htNull || hintText_.empty()) return;
    winapi::RECT r;
    winapi::GetWindowRect(Handle(), &r);
    EnsureBalloon(balloon_, this, changed_)->ShowBalloon(r, hintText_, 2050, TArrowDirection::adBottom);
}

void TKoDateInnerEdit::WMKillFocus(vcl::TMessage& m) {
    vcl::TEdit::WMKillFocus(m);
    if (Parent()) Parent()->Invalidate();
    DropBalloon(balloon_);
}

// The balloon is told to follow when the input method moves its composition window. The message is
// posted, so the balloon handles it later and not inside this call. HandleAllocated is asked
// before Handle, since reading a VCL Handle creates the window on demand.
void TKoDateInnerEdit::WndProc(vcl::TMessage& m) {
    vcl::TEdit::WndProc(m);
    if (m.Msg == winapi::WM_IME_NOTIFY && m.WParam == winapi::IMN_SETCOMPOSITIONWINDOW && balloon_ &&
        balloon_->HandleAllocated() && Visible())
        winapi::PostMessageW(balloon_->Handle(), WM_MSGHINT_FOLLOW, static_cast<winapi::WPARAM>(Handle()), 0);
}

// --- TvqKoCustomDateEdit

TvqKoCustomDateEdit::TvqKoCustomDateEdit(vcl::TComponent* owner)
    : controls::TQeCustomControl(owner), buttonStrip_(std::make_unique<vcl::TBitmap>()) {
    SetBounds(0, 0, 130, 30);
    SetColor(vcl::clWhite);
    SetTabStop(true);
    // Form and inner edit get this control as owner, so the VCL frees them with it and the
    // destructor deletes neither.
    form_ = new TvqKoCalendarForm(this);
    // Without an OnSelectDate handler, can keeps the value the calendar passed in.
    form_->OnSelect = [this](TDateTime d, bool& can) {
        if (OnSelectDate) OnSelectDate(this, d, can);
    };
    form_->OnDrawCaption = [this](vcl::TCanvas* c, const vcl::RECT& r, TCalendarData& data) {
        if (OnDrawDateCaption) OnDrawDateCaption(this, c, r, data);
    };
    form_->OnHidden = [this] { CalendarHidden(); };

    edit_ = new TKoDateInnerEdit(this);
    edit_->SetName("EditControl");
    edit_->SetParent(this);
    edit_->SetColor(Color());
    edit_->SetAutoSelect(false);
    edit_->Font()->SetName("微软雅黑");
    edit_->Font()->SetSize(9);
    edit_->Font()->SetColor(kText);
    edit_->SetParentFont(false);
    edit_->OnKeyPress = [this](vcl::TObject*, char16_t& key) { EditKeyPress(key); };
    edit_->OnChange = [this](vcl::TObject*) { UpdatePlaceholder(); };
    edit_->OnExit = [this](vcl::TObject*) { EditExit(); };
    // The calendar starts on the day the edit shows, so a later format or mode change
    // keeps showing it instead of the smallest date.
    const TDateTime now = rtl::Now();
    form_->Info()->SetDate(now);
    edit_->SetText(rtl::FormatDateTime(dateFmt_, now));
    PlaceEdit();
    DoLoadButtonImage();
}

// The owned form and edit outlive this body, as the VCL frees them in the base destructor. Their
// callbacks capture this, so the ones that react to hiding, text changes and focus loss are cut
// first; otherwise they could run on a half-destroyed control.
TvqKoCustomDateEdit::~TvqKoCustomDateEdit() {
    form_->OnHidden = nullptr;
    edit_->OnChange = nullptr;
    edit_->OnExit = nullptr;
}

// Draws both pictures into one strip of 24 x 14, of which Paint copies one half. A standard
// exception is only written to the debug output, so a failed drawing does not stop the control
// from being constructed.
void TvqKoCustomDateEdit::DoLoadButtonImage() {
    // The module's button strip: the clear picture on the left, the calendar on the right.
    // Each is kIconWidth wide, so the picture ends where the inner edit (width - 22) stops.
    try {
        const int32_t w = kIconWidth, h = kIconHeight;
        buttonStrip_->SetPixelFormat(vcl::TPixelFormat::pf32bit);
        buttonStrip_->SetSize(2 * w, h);
        vcl::TCanvas* c = buttonStrip_->Canvas();
        c->Brush()->SetColor(vcl::clWhite);
        c->FillRect(vcl::RECT{0, 0, 2 * w, h});
        // Clear: a grey disc with a white cross.
        c->Pen()->SetColor(vcl::RGB(170, 170, 170));
        c->Brush()->SetColor(vcl::RGB(200, 200, 200));
        c->Ellipse(0, 1, w, w + 1);
        c->Pen()->SetColor(vcl::clWhite);
        // LineTo leaves out its end point, so both strokes cover x 3 to 8 and y 4 to 9, although
        // their end coordinates differ.
        c->MoveTo(3, 4);
        c->LineTo(9, 10);
        c->MoveTo(8, 4);
        c->LineTo(2, 10);
        // Calendar: a page with a header bar, two rings and a grid of days.
        const int32_t x = w;
        const vcl::TColor ink = vcl::RGB(120, 120, 120);
        c->Pen()->SetColor(ink);
        // With a clear brush Rectangle draws only the outline; the solid style must be back before
        // the header bar is filled.
        c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        c->Rectangle(x, 2, x + w, h);
        c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
        c->Brush()->SetColor(ink);
        c->FillRect(vcl::RECT{x, 2, x + w, 5});
        c->MoveTo(x + 3, 0);
        c->LineTo(x + 3, 3);
        c->MoveTo(x + 8, 0);
        c->LineTo(x + 8, 3);
        // Nine marks of 2 x 1 pixels: x starts at 14, 17 and 20 in the strip, y at 6, 8 and 10,
        // which leaves a one-pixel gap each way.
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t col = 0; col < 3; ++col)
                c->FillRect(vcl::RECT{x + 2 + 3 * col, 6 + 2 * row, x + 4 + 3 * col, 7 + 2 * row});
    } catch (const std::exception& e) {
        const std::string msg = "[TKoCustomDateEdit.DoLoadButtonImage]" + rtl::ExceptionMessage(e);
        winapi::OutputDebugStringW(rtl::Utf8ToWide(msg).c_str());
    }
}

// At 130 x 30 the edit gets left 4, top 5 and width 108. It ends at x 112, just where Paint starts
// the button picture, so a change to either number needs the other.
void TvqKoCustomDateEdit::PlaceEdit() {
    const int32_t h = 20;
    edit_->SetBounds(4, (Height() - h) / 2, Width() - 22, h);
}

// The placeholder bitmap takes the inner edit's size, so it is redrawn after the edit has been
// placed.
void TvqKoCustomDateEdit::Resize() {
    controls::TQeCustomControl::Resize();
    PlaceEdit();
    UpdatePlaceholder();
}

// Turns the text into year-month-day with "-" between the parts, whatever separators were typed.
// By days "2024年3月5日" gives "2024-3-5": the first two signs become dashes and the last is dropped.
// By months "2024.3" gives "2024-3-01", and by years "2024" gives "2024-01-01". The result is not
// checked here; ReadNormalised does that.
std::string TvqKoCustomDateEdit::NormalizedText() const {
    const rtl::WideString text = edit_->WideText();
    if (text.empty()) return std::string();
    const TCalendarMode mode = CalendarMode();
    // Dashes the typed part may hold: two by days, one by months, none by years. The parts missing
    // for a full date are added after the loop.
    const int allowed = mode == TCalendarMode::cmDays ? 2 : mode == TCalendarMode::cmMonths ? 1 : 0;
    std::string out;
    int dashes = 0;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            // Signs before the first digit are skipped because out is still empty, so the result
            // never starts with a typed separator.
            out.push_back(static_cast<char>(c));
        } else if (!out.empty() && dashes < allowed) {
            out.push_back('-');
            ++dashes;
        }
    }
    if (mode == TCalendarMode::cmMonths) out += "-01";
    if (mode == TCalendarMode::cmYears) out += "-01-01";
    return out;
}

// Leaves d untouched on failure, so callers may use it only after true. Day numbers of zero or
// less are refused as well, not just text that is no date.
bool TvqKoCustomDateEdit::ReadNormalised(TDateTime& d) const {
    // A local copy: the separator and order set here do not change the program's global format
    // settings.
    rtl::TFormatSettings s = rtl::FormatSettings();
    s.DateSeparator = '-';
    s.ShortDateFormat = "yyyy-mm-dd";
    TDateTime v = 0;
    if (!rtl::TryStrToDate(NormalizedText(), v, s) || v <= 0) return false;
    d = v;
    return true;
}

void TvqKoCustomDateEdit::TakeTypedDate(TDateTime d) {
    // Typed text is read by the edit's own mode, whatever view the calendar was left in.
    form_->Info()->SetDateBy(CalendarMode(), d);
}

// Reading the date can change state: text the user has modified is first parsed and stored in the
// calendar. A handler in OnStrToDate replaces the built-in parsing entirely. If the text can't be
// read, the calendar's earlier date is returned.
TDateTime TvqKoCustomDateEdit::GetDate() {
    if (edit_->Modified()) {
        TDateTime d = 0;
        if (OnStrToDate) {
            if (OnStrToDate(edit_->Text(), d)) TakeTypedDate(d);
        } else if (ReadNormalised(d)) {
            TakeTypedDate(d);
        }
    }
    return form_->Info()->Date();
}

// While the popup is shown its view is left alone, and the date follows that view's rule: with
// months shown, 2024-03-05 is stored as 2024-03-01.
void TvqKoCustomDateEdit::SetDate(TDateTime d) {
    TCalendarInfo* info = form_->Info();
    // The date goes in by the edit's mode: a view left in months would make it the 1st.
    if (!form_->Shown()) info->SetViewMode(info->CalendarMode());
    info->SetDate(d);
    edit_->SetText(rtl::FormatDateTime(dateFmt_, GetDate()));
}

void TvqKoCustomDateEdit::SetDateFmt(const std::string& f) {
    if (f == dateFmt_) return;
    dateFmt_ = f;
    edit_->SetText(rtl::FormatDateTime(f, GetDate()));
}

// The info object takes the mode first, because the text rewrite in SetDateFmt calls GetDate,
// which parses typed text by the current mode. A custom format is replaced by the mode's own.
void TvqKoCustomDateEdit::SetCalendarMode(TCalendarMode m) {
    if (m == CalendarMode()) return;
    form_->Info()->SetCalendarMode(m);
    SetDateFmt(m == TCalendarMode::cmDays ? "yyyy.m.d" : m == TCalendarMode::cmMonths ? "yyyy.m" : "yyyy");
}

void TvqKoCustomDateEdit::SetReadOnly(bool v) {
    if (v == edit_->ReadOnly()) return;
    edit_->SetReadOnly(v);
    Invalidate();
}

void TvqKoCustomDateEdit::SetFocusBorderColor(vcl::TColor c) {
    if (c == focusBorderColor_) return;
    focusBorderColor_ = c;
    Invalidate();
}

void TvqKoCustomDateEdit::SetUnFocusBorderColor(vcl::TColor c) {
    if (c == unFocusBorderColor_) return;
    unFocusBorderColor_ = c;
    Invalidate();
}

void TvqKoCustomDateEdit::SetDisableColor(vcl::TColor c) {
    if (c == disableColor_) return;
    disableColor_ = c;
    Invalidate();
}

// Rewrites readable text in the display format: with "yyyy.m.d", "2024/3/5" becomes "2024.3.5".
// Unreadable text is emptied, and the edit's change event then brings back the placeholder.
void TvqKoCustomDateEdit::FormatEditText() {
    TDateTime d = 0;
    edit_->SetText(ReadNormalised(d) ? rtl::FormatDateTime(dateFmt_, d) : std::string());
}

void TvqKoCustomDateEdit::EditKeyPress(char16_t& key) {
    if (key != 13 || edit_->ReadOnly()) return;
    // Zero swallows the Enter key, so the edit does not process it further.
    key = 0;
    FormatEditText();
    // Moving the focus out of the inner edit fires its OnExit, and EditExit then stores the date
    // from the text just formatted.
    if (CanFocus()) SetFocus();
    Invalidate();
}

void TvqKoCustomDateEdit::EditExit() {
    // Empty text needs no parsing, as UpdatePlaceholder has already reset the calendar's date.
    if (edit_->Text().empty()) return;
    TDateTime d = 0;
    if (OnStrToDate) {
        if (OnStrToDate(edit_->Text(), d)) TakeTypedDate(d);
        return;
    }
    // The normalised text always has "-" between its parts, so it is read as yyyy-mm-dd.
    if (ReadNormalised(d)) TakeTypedDate(d);
}

// Runs on each text change and on resize. An empty edit gets a bitmap with displayText_ as its
// background, and the calendar's date goes back to MinDateTime; any text removes the bitmap.
void TvqKoCustomDateEdit::UpdatePlaceholder() {
    if (!edit_) return;
    if (!edit_->Text().empty()) {
        edit_->SetBackground(nullptr);
    } else {
        auto bmp = std::make_unique<vcl::TBitmap>();
        bmp->SetPixelFormat(vcl::TPixelFormat::pf24bit);
        // At least one pixel each way, for an edit squeezed to no size.
        bmp->SetSize(std::max(1, edit_->Width()), std::max(1, edit_->Height()));
        vcl::TCanvas* c = bmp->Canvas();
        c->Brush()->SetColor(vcl::clWhite);
        c->FillRect(vcl::RECT{0, 0, bmp->Width(), bmp->Height()});
        c->SetFont(edit_->Font());
        c->Font()->SetColor(kText);
        c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        c->TextOut(2, 0, displayText_);
        // The edit takes ownership here, so a new bitmap is made each time, and neither bmp nor c
        // may be used after this line.
        edit_->SetBackground(std::move(bmp));
        form_->Info()->SetDate(rtl::MinDateTime);
    }
    Invalidate();
}

void TvqKoCustomDateEdit::ShowCalendar() {
    TDateTime d = 0;
    bool ok = false;
    if (OnStrToDate)
        ok = OnStrToDate(edit_->Text(), d);
    else
        ok = ReadNormalised(d);
    // Empty or unreadable text opens the calendar on the current day and shows that day in the
    // edit.
    if (!ok) {
        d = rtl::Now();
        edit_->SetText(rtl::FormatDateTime(dateFmt_, d));
    }
    // The view first: the date is then kept whole by the edit's own mode.
    TCalendarInfo* info = form_->Info();
    info->SetViewMode(info->CalendarMode());
    SetDate(d);
    const int32_t sw = winapi::GetSystemMetrics(winapi::SM_CXSCREEN);
    const int32_t sh = winapi::GetSystemMetrics(winapi::SM_CYSCREEN);
    const vcl::POINT topLeft = ClientToScreen(vcl::POINT{0, 0});
    int32_t left = topLeft.x;
    // Shifted left to fit: at x 1800 on a 1920 wide screen, a form 280 wide opens at 1640. The
    // check for a negative left comes second, so a form wider than the screen starts at 0.
    if (left + form_->Width() > sw) left = sw - form_->Width();
    if (left < 0) left = 0;
    int32_t top = topLeft.y + Height() + 1;
    // Flips above the control when there is no room below. With the control at y 1000, 30 high,
    // and a form of 250 on a 1080 high screen, 1031 + 250 is too low, so the top becomes 749. The
    // one-pixel gap is kept on both sides.
    if (top + form_->Height() > sh) top = topLeft.y - form_->Height() - 1;
    form_->Popup(left, top);
    Invalidate();
}

// A handler in OnCalendarFormHide takes over writing the text; without one the calendar's date is
// formatted into the edit. Either way the focus returns to the inner edit.
void TvqKoCustomDateEdit::CalendarHidden() {
    if (OnCalendarFormHide)
        OnCalendarFormHide(this);
    else
        edit_->SetText(rtl::FormatDateTime(dateFmt_, GetDate()));
    if (edit_->CanFocus()) edit_->SetFocus();
    Invalidate();
}

void TvqKoCustomDateEdit::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    controls::TQeCustomControl::MouseUp(button, shift, x, y);
    if (button != vcl::TMouseButton::mbLeft || edit_->ReadOnly()) return;
    // The rectangle comes from the last Paint, so the clickable area is the picture as drawn.
    if (!winapi::PtInRect(buttonRect_, vcl::POINT{x, y})) return;
    // The button does what its picture shows: the calendar picture never clears the date.
    if (clearShown_ && edit_->Focused() && !edit_->Text().empty()) {
        edit_->SetText("");
        form_->Info()->SetDate(rtl::MinDateTime);
        // Taking the focus from the inner edit makes the next Paint show the calendar picture
        // again.
        if (CanFocus()) SetFocus();
        Invalidate();
        return;
    }
    ShowCalendar();
}

void TvqKoCustomDateEdit::CMEnter(vcl::TMessage& m) {
    controls::TQeCustomControl::CMEnter(m);
    entered_ = true;
    Invalidate();
}

void TvqKoCustomDateEdit::CMExit(vcl::TMessage& m) {
    controls::TQeCustomControl::CMExit(m);
    // The flag set by CMEnter makes the text be formatted once for each time the control is
    // entered.
    if (edit_->ReadOnly() || !entered_) return;
    entered_ = false;
    FormatEditText();
    Invalidate();
}

void TvqKoCustomDateEdit::CMMouseEnter(vcl::TMessage& m) {
    controls::TQeCustomControl::CMMouseEnter(m);
    if (!Enabled()) return;
    hover_ = true;
    Invalidate();
}

void TvqKoCustomDateEdit::CMMouseLeave(vcl::TMessage& m) {
    controls::TQeCustomControl::CMMouseLeave(m);
    // Moving onto the inner edit is no leaving.
    winapi::POINT p;
    winapi::GetCursorPos(&p);
    if (HandleAllocated()) {
        const vcl::POINT local = ScreenToClient(p);
        // The cursor is asked for its real place, because entering the child window also sends a
        // leave message; inside the client area the hover frame stays.
        if (winapi::PtInRect(ClientRect(), local)) return;
    }
    hover_ = false;
    Invalidate();
}

void TvqKoCustomDateEdit::CMEnabledChanged(vcl::TMessage& m) {
    controls::TQeCustomControl::CMEnabledChanged(m);
    // The inner edit is hidden while disabled; Paint then draws its text on the grey ground.
    edit_->SetVisible(Enabled());
    Invalidate();
}

void TvqKoCustomDateEdit::CMFontChanged(vcl::TMessage& m) {
    controls::TQeCustomControl::CMFontChanged(m);
    edit_->SetFont(Font());
}

// Everything is drawn on a bitmap and copied to the screen in one step, so no half-drawn state
// shows.
void TvqKoCustomDateEdit::Paint() {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    bmp.SetSize(Width(), Height());
    vcl::TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(Enabled() ? vcl::clWhite : vcl::RGB(240, 242, 245));
    c->FillRect(vcl::RECT{0, 0, Width(), Height()});
    // Later assignments win: hover or an open calendar picks the focus colour, disabled overrides
    // that, and an error hint overrides both hover and normal but only while enabled.
    vcl::TColor frame = hover_ || form_->Shown() ? focusBorderColor_ : unFocusBorderColor_;
    if (!Enabled()) frame = disableColor_;
    if (Enabled() && edit_->HintType() == THintType::htErr && !edit_->HintText().empty()) frame = kErrorColor;
    c->Pen()->SetColor(frame);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    c->RoundRect(0, 0, Width() - 2, Height() - 2, 5, 5);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    const bool clear = edit_->Focused() && !edit_->Text().empty();
    // Kept for MouseUp, which must act on the picture the user saw, even if focus or text has
    // changed since.
    clearShown_ = clear;
    const int32_t pw = buttonStrip_->Width() / 2, ph = buttonStrip_->Height();
    // With a client area of 130 x 30 the picture covers x 112 to 124 and y 7 to 21, six pixels
    // from the right edge.
    const int32_t bx = ClientWidth() - pw - 6, by = (ClientHeight() - ph) / 2 - 1;
    buttonRect_ = vcl::RECT{bx, by, bx + pw, by + ph};
    // The source is the strip's left half, 0 to 12, for clear and its right half, 12 to 24, for
    // the calendar.
    c->CopyRect(buttonRect_, buttonStrip_->Canvas(), vcl::RECT{clear ? 0 : pw, 0, clear ? pw : 2 * pw, ph});
    if (!Enabled()) {
        c->SetFont(edit_->Font());
        c->Font()->SetColor(kText);
        c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        c->TextOut(edit_->Left() + 2, edit_->Top() + 2, edit_->Text());
        c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    }
    Canvas()->Draw(0, 0, &bmp);
}
