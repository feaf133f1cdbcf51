/*
 * In the numeric styles a text and a double are kept in step here. KeyPress and PasteAllowed
 * filter what gets in, Change parses the text into value_, WMKillFocus writes the number back with
 * its sign, and WMSetFocus takes the sign off again for editing. Painting runs in two steps: the
 * base class draws the text, then DrawFrame lays the frame over it, choosing colours from hot_,
 * hint_ and the enabled and read-only states. The text rectangle belongs to the window, so it is
 * set again after creation and resizing.
 */
#include "QOREdit.h"

#include <algorithm>

#include "QORPublic.h"
#include "SysUtilsW.h"
#include "rtl/FloatFormat.h"
#include "winapi/ControlMessages.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using rtl::WideString;

namespace {

// Background of a disabled or read-only edit. A TColor holds blue, green, red from the high byte
// down, so this is red F0, green F2, blue F5.
constexpr vcl::TColor kGreyFace = 0xF5F2F0;

// Accepts ASCII digits only; full-width digits and those of other scripts are refused.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The number in a text of a numeric edit (at most 254 characters, empty as "0", anything
// that is not a number as 0), without the decoration of the style.
double NumberOf(std::string text, TInputStyle style) {
    WideString w = rtl::Utf8ToWide(text);
    if (w.size() > 254) w.resize(254);
    // One sign is taken off, and only the one belonging to the style: "12.50%" in ISPercent
    // becomes "12.50" and gives 12.5. The yuan sign is a single UTF-16 unit, so erasing one
    // element removes it whole.
    if (style == TInputStyle::ISPercent && !w.empty() && w.back() == u'%') w.pop_back();
    if (style == TInputStyle::IsCurrency && !w.empty() && w.front() == u'￥') w.erase(0, 1);
    if (w.empty()) w = u"0";
    double v = 0;
    if (!rtl::TryStrToFloat(rtl::WideToUtf8(w), v)) return 0;
    return v;
}

} // namespace

TQOREdit::TQOREdit(vcl::TComponent* owner) : vcl::TCustomEdit(owner) {
    SetCtl3D(false);
    SetBounds(0, 0, 120, 32);
    // With automatic sizing the height would follow the font, while SetTextRect counts on a free
    // height to centre the text in.
    SetAutoSize(false);
    Font()->SetName("微软雅黑");
    Font()->SetSize(11);
    SetDefaultControlFont(Font());
    // Keeps a later font change of the parent from replacing the font set above.
    SetParentFont(false);
}

TQOREdit::~TQOREdit() = default;

// Builds the pattern from decimalLength_: 2 gives "0.00", so 12.5 becomes "12.50", or "12.50%"
// when decorated in ISPercent. The number is not multiplied by 100. A length of zero or less gives
// no decimal point, and ISNumber and IsFloat have no sign to add.
std::string TQOREdit::FormatValue(double v, bool decorated) const {
    std::string pattern = "0";
    if (decimalLength_ > 0) pattern += "." + std::string(static_cast<size_t>(decimalLength_), '0');
    std::string f = rtl::FormatFloat(pattern, v);
    if (!decorated) return f;
    if (inputStyle_ == TInputStyle::ISPercent) return f + "%";
    if (inputStyle_ == TInputStyle::IsCurrency) return "￥" + f;
    return f;
}

// The sign is left off while the edit has the focus, so the user edits bare digits.
void TQOREdit::ShowValue() {
    SetText(FormatValue(value_, !Focused()));
}

void TQOREdit::SetBorderColor(vcl::TColor c) {
    borderColor_ = c;
    if (!IsDesigning()) Invalidate();
}

void TQOREdit::SetDisableColor(vcl::TColor c) {
    disableColor_ = c;
    if (!IsDesigning()) Invalidate();
}

void TQOREdit::SetUnfocusedColor(vcl::TColor c) {
    unfocusedColor_ = c;
    if (!IsDesigning()) Invalidate();
}

// The early return keeps a repeated assignment from wiping the text. inputStyle_ changes before
// the text does, so Change already sees the new style: going to ISText empties the text but leaves
// value_ alone, and a later numeric style shows that number again.
void TQOREdit::SetInputStyle(TInputStyle style) {
    if (style == inputStyle_) return;
    inputStyle_ = style;
    if (style == TInputStyle::ISText)
        SetText("");
    else
        ShowValue();
}

void TQOREdit::SetDecimalLength(int32_t n) {
    if (n == decimalLength_) return;
    decimalLength_ = n;
    if (IsNumeric()) ShowValue();
}

// Ignored in ISText, where the text is not a rendering of value_.
void TQOREdit::SetValue(double v) {
    if (!IsNumeric()) return;
    value_ = v;
    ShowValue();
}

void TQOREdit::SetAlignment(vcl::TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    // Windows takes the alignment from the style bits at creation, so an existing window has to be
    // rebuilt. Without one, CreateParams picks up the new value later.
    if (HandleAllocated()) RecreateWnd();
}

void TQOREdit::SetSideLines(TSideLines s) {
    sideLines_ = s;
    Invalidate();
}

void TQOREdit::SetCustomedHintType(THintType t) {
    // The type decides InErrorState and with it the frame colour, hence the repaint. The balloon
    // is not opened here but in WMSetFocus.
    if (hint_.SetType(t)) Invalidate();
}

void TQOREdit::SetCustomedHintText(const WideString& text) {
    if (hint_.SetText(text)) Invalidate();
}

void TQOREdit::SetEnabled(bool enabled) {
    SetColor(enabled ? vcl::clWindow : kGreyFace);
    vcl::TCustomEdit::SetEnabled(enabled);
}

void TQOREdit::CreateParams(vcl::TCreateParams& p) {
    vcl::TCustomEdit::CreateParams(p);
    switch (alignment_) {
    case vcl::TAlignment::taRightJustify:
        p.Style |= winapi::ES_RIGHT;
        break;
    case vcl::TAlignment::taCenter:
        p.Style |= winapi::ES_CENTER;
        break;
    default:
        p.Style |= winapi::ES_LEFT;
        break;
    }
    // EM_SETRECT has an effect on multi-line edits only, so the vertical centring in SetTextRect
    // depends on this bit. KeyPress swallows Enter when tabOnEnter_ is set, which keeps the text
    // on one line.
    p.Style |= winapi::ES_MULTILINE;
}

// Margins and text rectangle are lost with the window, so they are set for each new one, including
// those made by RecreateWnd.
void TQOREdit::CreateWnd() {
    vcl::TCustomEdit::CreateWnd();
    Perform(winapi::EM_SETMARGINS, winapi::EC_LEFTMARGIN, 8);
    SetTextRect();
}

void TQOREdit::SetTextRect() {
    if (!HandleAllocated()) return;
    try {
        // The canvas has a font of its own; measuring without this would give the height of the
        // wrong one.
        Canvas()->SetFont(Font());
        const int32_t th = Canvas()->TextExtentW(u"Ag").cy;
        const int32_t v = Ctl3D() ? 8 : 6;
        vcl::RECT r = ClientRect();
        // Splits the free height, less a small allowance, in two: height 32, text 19 and v = 6
        // give (32 - 19 - 6) / 2 = 3. An edit lower than its text gets a negative top.
        r.top = (Height() - th - v) / 2;
        r.left += 8;
        r.right -= 8;
        Perform(winapi::EM_SETRECT, 0, reinterpret_cast<winapi::LPARAM>(&r));
        // Set only after success, so a failed or too early attempt is repeated at the next
        // WM_PAINT.
        textRectSet_ = true;
    } catch (...) {
        // A text rectangle that cannot be set leaves the edit as it is.
    }
}

void TQOREdit::Resize() {
    vcl::TCustomEdit::Resize();
    SetTextRect();
}

// A colour chosen by the caller wins, then the disabled look, then the placeholder. The
// placeholder is recognised by comparing texts, so the same words typed by the user turn grey too.
vcl::TColor TQOREdit::TextColor() {
    if (useSetColor_) return Font()->Color();
    if (!Enabled()) return vcl::TCustomEdit::TextColor();
    return WideText() == inputHintText_ ? 0xCDC6C4 : 0x333333;
}

// Must run after the base class has painted, or the frame would be covered. Disabled and read-only
// come before the error state, and the error state before hot, so a read-only edit never shows the
// red frame.
void TQOREdit::DrawFrame() {
    if (!HandleAllocated()) return;
    vcl::TControlCanvas canvas(this);
    const vcl::RECT r = ClientRect();
    const bool greyed = !Enabled() || ReadOnly();
    if (sideLines_ == SL_ALL) {
        if (greyed)
            DrawRoundFrame(&canvas, r, ControlColors[0], ControlColors[1]);
        else if (InErrorState())
            DrawRoundFrame(&canvas, r, ControlColors[6], ControlColors[7]);
        else if (hot_)
            DrawRoundFrame(&canvas, r, ControlColors[2], ControlColors[3]);
        else
            DrawRoundFrame(&canvas, r, ControlColors[0], ControlColors[1]);
        return;
    }
    // A clear brush makes Rectangle draw the outline alone; a filled one would paint over the
    // text.
    canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    if (!Enabled()) {
        canvas.Pen()->SetColor(vcl::clWhite);
        canvas.Rectangle(r);
        return;
    }
    vcl::TColor outline = ControlColors[0];
    if (ReadOnly())
        outline = ControlColors[4];
    else if (InErrorState())
        outline = ControlColors[6];
    else if (hot_)
        outline = ControlColors[2];
    canvas.Pen()->SetColor(outline);
    canvas.Rectangle(r);
    canvas.Pen()->SetColor(vcl::clWhite);
    canvas.Lock();
    // The full outline is already drawn, so a missing side is removed by painting it white. The
    // vertical loops leave out the first and last row, because the corner pixels belong to the top
    // and bottom lines: at height 32 they cover rows 1 to 30.
    if (!(sideLines_ & SL_LEFT))
        for (int32_t y = r.top + 1; y < r.bottom - 1; ++y)
            canvas.SetPixel(r.left, y, vcl::clWhite);
    if (!(sideLines_ & SL_RIGHT))
        for (int32_t y = r.top + 1; y < r.bottom - 1; ++y)
            canvas.SetPixel(r.right - 1, y, vcl::clWhite);
    if (!(sideLines_ & SL_TOP))
        for (int32_t x = r.left; x < r.right; ++x)
            canvas.SetPixel(x, r.top, vcl::clWhite);
    if (!(sideLines_ & SL_BUTTOM))
        for (int32_t x = r.left; x < r.right; ++x)
            canvas.SetPixel(x, r.bottom - 1, vcl::clWhite);
    canvas.Unlock();
}

void TQOREdit::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case winapi::EM_SETREADONLY:
        // Leaving read-only mode while disabled keeps the grey face.
        SetColor(m.WParam != 0 || !Enabled() ? kGreyFace : 0xFFFFFF);
        vcl::TCustomEdit::WndProc(m);
        return;
    case winapi::WM_PAINT:
        if (!textRectSet_) SetTextRect();
        vcl::TCustomEdit::WndProc(m);
        DrawFrame();
        return;
    case winapi::WM_CONTEXTMENU:
        // The edit's own menu offers Paste, which would bypass the checks in KeyPress, so numeric
        // styles get no menu.
        if (IsNumeric()) return;
        break;
    case winapi::WM_IME_NOTIFY:
        vcl::TCustomEdit::WndProc(m);
        // The input method has moved its composition window, so the balloon is told to follow,
        // with this edit's handle in WParam. The message is posted, so this handler does not wait
        // for it.
        if (m.WParam == winapi::IMN_SETCOMPOSITIONWINDOW && balloon_ && balloon_->HandleAllocated() &&
            winapi::IsWindow(balloon_->Handle()) && Visible())
            winapi::PostMessageW(balloon_->Handle(), WM_MSGHINT_FOLLOW, static_cast<winapi::WPARAM>(Handle()),
                                 0);
        return;
    default:
        break;
    }
    vcl::TCustomEdit::WndProc(m);
}

// Judges the clipboard against the whole current text, a selected part included. "3.1" is refused
// when the text already has a point, and a blank, line break or percent sign refuses the whole
// paste.
bool TQOREdit::PasteAllowed() const {
    const WideString clip = rtl::Utf8ToWide(vcl::Clipboard()->AsText());
    if (clip.empty()) return true;
    const WideString text = WideText();
    const bool textDot = text.find(u'.') != WideString::npos;
    const bool textMinus = text.find(u'-') != WideString::npos;
    const auto dots = std::count(clip.begin(), clip.end(), u'.');
    const auto minus = std::count(clip.begin(), clip.end(), u'-');
    if (dots > 1 || (dots > 0 && textDot)) return false;
    for (char16_t c : clip)
        if (!IsDigit(c) && c != u'.' && c != u'-') return false;
    if (minus == 0) return true;
    // A minus sign only in front: first in the pasted text, pasted at the front, once.
    if (inputStyle_ != TInputStyle::IsFloat) return false;
    // With the caret at the front of "12", "-3.5" passes, while "5-3" fails because its minus is
    // not first.
    return minus == 1 && clip.front() == u'-' && !textMinus && SelStart() == 0;
}

// Setting key to 0 swallows the character. The base class goes first, so a key it has already
// swallowed is not looked at again. The numbers are control characters: 3 is Ctrl+C, 8 Backspace,
// 13 Enter, 22 Ctrl+V and 24 Ctrl+X.
void TQOREdit::KeyPress(char16_t& key) {
    vcl::TCustomEdit::KeyPress(key);
    if (key == 0) return;
    if (key == 13 && tabOnEnter_) {
        // Posted rather than sent, so the Tab goes through the message loop, where dialog
        // navigation handles it, after this key is finished.
        winapi::PostMessageW(Handle(), winapi::WM_KEYDOWN, winapi::VK_TAB, 0);
        key = 0;
        return;
    }
    if (key == 3 || inputStyle_ == TInputStyle::ISText) return;
    const WideString text = WideText();
    if (key == 22) {
        // A paste is held to the same rules as typing.
        if (!PasteAllowed()) key = 0;
        return;
    }
    if (key == 8 || IsDigit(key)) return;
    if (key == u'.') {
        if (text.find(u'.') != WideString::npos) key = 0;
        return;
    }
    if (inputStyle_ == TInputStyle::IsFloat) {
        if (key == 24) return;
        // A minus is taken once and only at the front: typed before "12" it gives "-12", and a
        // second one is swallowed below.
        if (key == u'-' && text.find(u'-') == WideString::npos && SelStart() == 0) return;
    }
    key = 0;
}

void TQOREdit::Change() {
    // suppressChange_ silences the notification alone; value_ is still updated.
    if (!suppressChange_) vcl::TCustomEdit::Change();
    if (IsNumeric()) value_ = NumberOf(Text(), inputStyle_);
}

void TQOREdit::ReleaseBalloon() {
    DropBalloon(balloon_);
}

void TQOREdit::WMSetFocus(vcl::TMessage& m) {
    // Written from value_ and not from the old text, so "12.50%" turns into "12.50" before the
    // user can type.
    if (IsNumeric()) SetText(FormatValue(value_, false));
    hot_ = true;
    vcl::TCustomEdit::WMSetFocus(m);
    if (!IsDesigning()) Invalidate();
    if (!InErrorState()) return;
    winapi::RECT r;
    winapi::GetWindowRect(Handle(), &r);
    EnsureBalloon(balloon_, this, hint_.changed)->ShowBalloon(r, hint_.text, 0, fixHint_);
}

void TQOREdit::WMKillFocus(vcl::TMessage& m) {
    // Reformatting on leaving is not an edit by the user, so it must not be reported as a change.
    suppressChange_ = true;
    try {
        if (IsNumeric() && Text().empty()) SetText("0");
        if (inputStyle_ == TInputStyle::ISPercent || inputStyle_ == TInputStyle::IsCurrency) {
            value_ = NumberOf(Text(), inputStyle_);
            // The detour through decimal text keeps digits that FloatToStr does not print from
            // influencing the rounding in FormatValue.
            const double v = rtl::StrToFloat(rtl::FloatToStr(value_));
            SetText(FormatValue(v, true));
        } else if (IsNumeric()) {
            double v = 0;
            const bool isNumber = rtl::TryStrToFloat(Text(), v);
            // Text that is no number counts as 0 but stays visible, unlike in the percent and
            // currency styles, where it is replaced by a formatted zero.
            value_ = isNumber ? v : 0;
            if (isNumber) SetText(FormatValue(v, true));
        }
    } catch (...) {
        // The text stays as typed.
    }
    // Placed after the catch block, so notifications come back even when formatting has thrown.
    suppressChange_ = false;
    hot_ = false;
    vcl::TCustomEdit::WMKillFocus(m);
    if (!IsDesigning()) Invalidate();
    ReleaseBalloon();
}

void TQOREdit::CMExit(vcl::TMessage& m) {
    hot_ = false;
    vcl::TCustomEdit::CMExit(m);
    Invalidate();
    // CM_EXIT comes when the focus moves to another control of the form, not when the application
    // is switched, so coming back from another program does not select everything again.
    selectAllDone_ = false;
}

// The first left click after entering selects the whole text; later clicks place the caret. It
// waits for the release because the press itself sets the caret and would clear the selection.
void TQOREdit::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomEdit::MouseUp(button, shift, x, y);
    if (button != vcl::TMouseButton::mbLeft || selectAllDone_) return;
    SelectAll();
    selectAllDone_ = true;
}

void TQOREdit::CMMouseEnter(vcl::TMessage& m) {
    vcl::TCustomEdit::CMMouseEnter(m);
    if (IsDesigning()) return;
    hot_ = true;
    Invalidate();
    if (OnMouseMoveIn) OnMouseMoveIn(this);
}

void TQOREdit::CMMouseLeave(vcl::TMessage& m) {
    vcl::TCustomEdit::CMMouseLeave(m);
    if (IsDesigning()) return;
    // Focus alone keeps the hot frame, so it stays when the mouse leaves a focused edit.
    if (!Focused()) hot_ = false;
    Invalidate();
    if (OnMouseMoveOut) OnMouseMoveOut(this);
}
