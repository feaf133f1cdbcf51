/*
 * Converts between the edit's text and a date in a fixed year-month-day form.
 */
#include "controls/VantrelDateEdit.h"

#include "rtl/DateFormat.h"
#include "rtl/FormatSettings.h"

namespace controls {

TVantrelDateEdit::TVantrelDateEdit(vcl::TComponent* owner) : vcl::TCustomEdit(owner) {}

rtl::TDateTime TVantrelDateEdit::Date() const {
    rtl::TFormatSettings s = rtl::FormatSettings();
    // Changes a local copy, so parsing ignores the user's date settings and leaves them untouched.
    s.DateSeparator = '-';
    s.ShortDateFormat = "yyyy-mm-dd";
    rtl::TDateTime d = rtl::MinDateTime;
    if (!rtl::TryStrToDate(Text(), d, s)) return rtl::MinDateTime;
    return d;
}

void TVantrelDateEdit::SetDate(rtl::TDateTime d) {
    // The smallest date stands for no date and is shown as empty text.
    SetText(d <= rtl::MinDateTime ? std::string() : rtl::FormatDateTime("yyyy-mm-dd", d));
}

void TVantrelDateEdit::Popup() {
    if (OnPopup) OnPopup(this);
}

} // namespace controls
