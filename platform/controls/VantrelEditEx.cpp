/*
 * Extends the edit with a numeric input style, text alignment and lines on chosen sides. In style
 * 2, KeyPress filters typing and WMKillFocus rewrites the finished number with the set decimals.
 * The side lines are drawn over the inherited painting in WndProc.
 */
#include "controls/VantrelEditEx.h"

#include "rtl/FloatFormat.h"

namespace controls {

TVantrelEditEx::TVantrelEditEx(vcl::TComponent* owner) : vcl::TCustomEdit(owner) {}

void TVantrelEditEx::SetSideLines(TVantrelSideLines s) {
    sideLines_ = s;
    Invalidate();
}

void TVantrelEditEx::SetAlignment(vcl::TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    // The alignment is a window style that CreateParams sets, so an existing window is recreated;
    // otherwise the first creation picks it up.
    if (HandleAllocated()) RecreateWnd();
}

void TVantrelEditEx::CreateParams(vcl::TCreateParams& p) {
    vcl::TCustomEdit::CreateParams(p);
    if (alignment_ == vcl::TAlignment::taRightJustify) p.Style |= winapi::ES_RIGHT;
    if (alignment_ == vcl::TAlignment::taCenter) p.Style |= winapi::ES_CENTER;
}

void TVantrelEditEx::KeyPress(char16_t& key) {
    vcl::TCustomEdit::KeyPress(key);
    if (key == 0 || inputStyle_ != 2) return;
    // Control characters such as backspace must pass, or editing would stop working.
    if (key < 32 || (key >= u'0' && key <= u'9')) return;
    const rtl::WideString t = WideText();
    if (key == u'.' && t.find(u'.') == rtl::WideString::npos) return;
    // A minus sign is accepted once, and only with the caret at the start.
    if (key == u'-' && t.find(u'-') == rtl::WideString::npos && SelStart() == 0) return;
    key = 0;
}

void TVantrelEditEx::WMKillFocus(vcl::TMessage& m) {
    if (inputStyle_ == 2 && !Text().empty()) {
        double v = 0;
        if (rtl::TryStrToFloat(Text(), v)) {
            // With two decimals the pattern is "0.00", so 1.5 becomes 1.50. Text that does not
            // parse stays as typed.
            std::string pattern = "0";
            if (decimalPlaces_ > 0) pattern += "." + std::string(static_cast<size_t>(decimalPlaces_), '0');
            SetText(rtl::FormatFloat(pattern, v));
        }
    }
    vcl::TCustomEdit::WMKillFocus(m);
}

void TVantrelEditEx::WndProc(vcl::TMessage& m) {
    vcl::TCustomEdit::WndProc(m);
    if (m.Msg != winapi::WM_PAINT || sideLines_ == 0 || !HandleAllocated()) return;
    vcl::TControlCanvas c(this);
    c.Pen()->SetColor(lineColor_);
    const vcl::RECT r = ClientRect();
    if (sideLines_ & vslLeft) {
        c.MoveTo(0, 0);
        c.LineTo(0, r.bottom);
    }
    if (sideLines_ & vslTop) {
        c.MoveTo(0, 0);
        c.LineTo(r.right, 0);
    }
    if (sideLines_ & vslRight) {
        // The client rectangle's right and bottom lie one past the last pixel, hence the - 1 here
        // and below.
        c.MoveTo(r.right - 1, 0);
        c.LineTo(r.right - 1, r.bottom);
    }
    if (sideLines_ & vslBottom) {
        c.MoveTo(0, r.bottom - 1);
        c.LineTo(r.right, r.bottom - 1);
    }
}

} // namespace controls
