#include "f_VstEditor.h"

#include "QORUnicodeEdit.h"
#include "controls/VantrelDateEdit.h"
#include "controls/VantrelEditEx.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "vqKoDateEdit.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using rtl::WideString;

namespace f_VstEditor {

namespace {

// ASCII digits alone pass, so subtracting '0' in ReadMonth yields 0 to 9; a full-width digit is
// refused.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// yyyy-mm with a month from 1 to 12.
bool ReadMonth(const WideString& text, int& year, int& month) {
    // The length is tested first because the fixed positions below rely on it: "2024-02" goes on,
    // "2024-2" has six characters and fails.
    if (text.size() != 7 || text[4] != u'-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
        if (!IsDigit(text[i])) return false;
    year = (text[0] - u'0') * 1000 + (text[1] - u'0') * 100 + (text[2] - u'0') * 10 + (text[3] - u'0');
    month = (text[5] - u'0') * 10 + (text[6] - u'0');
    // Year 0 is refused along with months such as 00 and 13, so EncodeDate and DaysInMonth get a
    // real month. On failure the two outputs may already be overwritten, so callers use them only
    // after true.
    return year >= 1 && month >= 1 && month <= 12;
}

} // namespace

// The text passes through code page 936 and back, so a character that the code page lacks does not
// survive.
WideString NarrowWindowText(vcl::TWinControl* control) {
    std::string narrow = rtl::WideToCp936(winapi::GetWindowTextW(control->Handle()));
    if (narrow.size() > 1023) {
        // Cut at a whole character: a lead byte never stays without its trail byte.
        size_t end = 0;
        while (end < narrow.size()) {
            const size_t step = static_cast<unsigned char>(narrow[end]) >= 0x81 ? 2 : 1;
            // With 1022 bytes taken, a double-byte character would reach 1024, so the text ends at
            // 1022.
            if (end + step > 1023) break;
            end += step;
        }
        narrow.resize(end);
    }
    return rtl::Cp936ToWide(narrow);
}

// "2024-02" becomes "2024-02-01", or "2024-02-29" with lastDay. Empty text and a full date fail
// ReadMonth and come back as they are.
WideString MonthTextToDay(const WideString& text, bool lastDay) {
    int year = 0, month = 0;
    if (!ReadMonth(text, year, month)) return text;
    const int day = lastDay ? rtl::DaysInMonth(year, month) : 1;
    return rtl::Utf8ToWide(rtl::FormatDateTime("yyyy-mm-dd", rtl::EncodeDate(year, month, day)));
}

TPropertyEditLink::TPropertyEditLink(uint8_t editorKind) : EditorKind(editorKind) {}

TPropertyEditLink::~TPropertyEditLink() = default;

vcl::TWinControl* TPropertyEditLink::MakeControl(const WideString& cellText) {
    const vcl::TAlignment alignment = tree_->Header().Columns().IsValidColumn(column_)
                                          ? tree_->Header().Columns()[column_]->Alignment()
                                          : vcl::TAlignment::taLeftJustify;
    auto keys = [this](vcl::TObject* s, uint16_t& key, vcl::TShiftState shift) {
        EditKeyDown(s, key, shift);
    };
    switch (EditorKind) {
    case 0:
    case 1: {
        auto* e = new controls::TVantrelEditEx(nullptr);
        e->SetFont(tree_->Font());
        e->SetAutoSize(false);
        e->SetVisible(false);
        e->SetParent(tree_);
        e->SetAlignment(alignment);
        e->SetWideText(cellText);
        e->SetSideLines(0);
        e->SetReadOnly(false);
        e->SetInputStyle(EditorKind == 0 ? 0 : 2);
        if (EditorKind == 1) e->SetDecimalPlaces(2);
        e->OnKeyDown = keys;
        return e;
    }
    case 2: {
        auto* e = new controls::TVantrelDateEdit(nullptr);
        e->SetVisible(false);
        e->SetParent(tree_);
        e->OnPopup = [this, e](vcl::TObject*) { e->SetWideText(tree_->GetText(node_, column_)); };
        if (cellText.empty()) {
            e->SetDate(rtl::MinDateTime);
            e->SetText("");
        } else {
            e->SetWideText(cellText);
        }
        return e;
    }
    case 3: {
        auto* c = new controls::TVantrelComboBox(nullptr);
        c->SetParent(tree_);
        c->SetStyle(vcl::TComboBoxStyle::csOwnerDrawFixed);
        c->SelectButtonColor = vcl::clWhite;
        c->UnSelectButtonColor = vcl::clWhite;
        c->SelectBorderColor = c->UnSelectBorderColor = c->OutBackgroundColor = c->OutBorderColor =
            vcl::RGB(236, 237, 241);
        c->Font()->SetCharset(vcl::GB2312_CHARSET);
        c->Font()->SetColor(vcl::RGB(51, 51, 51));
        c->Font()->SetHeight(-14);
        c->Font()->SetName("微软雅黑");
        c->Font()->SetStyle(0);
        c->SetParentFont(false);
        c->SetItemHeight(22);
        // No key handler: Up and Down choose among the items. The drop-down width is fitted
        // in BeginEdit, once the items are there.
        return c;
    }
    case 5: {
        auto* e = new TQORUnicodeEdit(nullptr);
        e->SetFont(tree_->Font());
        e->SetAutoSize(false);
        e->SetVisible(false);
        e->SetParent(tree_);
        e->SetAlignment(alignment);
        e->SetText(cellText);
        e->SetSideLines(0);
        e->SetReadOnly(false);
        e->OnKeyDown = keys;
        return e;
    }
    case 6: {
        auto* s = new TIntelligentSearch(nullptr);
        s->SetFont(tree_->Font());
        s->SetParent(tree_);
        s->SetText(cellText);
        return s;
    }
    case 7:
    case 8:
    case 9: {
        auto* d = new TvqVantrelDateEdit(nullptr);
        d->SetVisible(false);
        d->SetParent(tree_);
        if (EditorKind != 7) {
            d->SetCalendarMode(TCalendarMode::cmMonths);
            d->SetDateFmt("yyyy-mm");
        }
        if (cellText.empty()) {
            d->SetDate(rtl::MinDateTime);
            d->SetText("");
            return d;
        }
        d->SetText(rtl::WideToUtf8(cellText));
        int year = 0, month = 0;
        if (EditorKind != 7 && cellText.size() == 7 && ReadMonth(cellText, year, month))
            d->Calendar()->SetDate(
                rtl::EncodeDate(year, month, EditorKind == 8 ? 1 : rtl::DaysInMonth(year, month)));
        return d;
    }
    default:
        return nullptr;
    }
}

bool STDCALL TPropertyEditLink::PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) {
    try {
        TakeCell(tree, node, column);
        if (IsReadOnly() || !tree_) return false;
        vcl::TWinControl* control = MakeControl(tree_->GetText(node, column));
        // A kind without a control does not start an edit.
        if (!control) return false;
        owner_->SetControl(control);
        TakeEditKeys(control);
        return true;
    } catch (...) {
        return false;
    }
}

void STDCALL TPropertyEditLink::SetBounds(vtree::RECT r) {
    vcl::TWinControl* c = Control();
    if (!c || !tree_) return;
    r = OverColumn(r);
    // One pixel column at the right of the cell stays uncovered: a right edge of 100 becomes 99.
    r.right -= 1;
    c->SetBoundsRect(r);
}

bool STDCALL TPropertyEditLink::BeginEdit() {
    vcl::TWinControl* c = Control();
    if (!c) return true;
    // The events' exceptions go on to the tree.
    if (auto* combo = dynamic_cast<controls::TVantrelComboBox*>(c)) {
        if (OnInitComboBox) OnInitComboBox(combo, tree_, node_, column_);
        combo->FitDropDownWidth();
        // Shown by the event: the keys go to it, so Up and Down choose an item.
        if (combo->Visible() && combo->CanFocus()) combo->SetFocus();
        return true;
    }
    if (auto* search = dynamic_cast<TIntelligentSearch*>(c)) {
        if (OnInitSearch) OnInitSearch(search, tree_, node_, column_);
        return true;
    }
    c->Show();
    if (c->CanFocus()) c->SetFocus();
    return true;
}

WideString TPropertyEditLink::TakenBackText() const {
    vcl::TWinControl* c = Control();
    if (!c) return WideString();
    switch (EditorKind) {
    case 2:
        return static_cast<controls::TVantrelDateEdit*>(c)->WideText();
    case 5:
        // The Unicode edit gives back its wide text in full.
        return static_cast<TQORUnicodeEdit*>(c)->WideText();
    case 6:
        return static_cast<TIntelligentSearch*>(c)->Text();
    case 7:
        return rtl::Utf8ToWide(static_cast<TvqVantrelDateEdit*>(c)->GetText());
    case 8:
    case 9:
        return MonthTextToDay(rtl::Utf8ToWide(static_cast<TvqVantrelDateEdit*>(c)->GetText()),
                              EditorKind == 9);
    default:
        // Kinds 0, 1 and 3 end here and are therefore held to the 1023 bytes of code page 936.
        return NarrowWindowText(c);
    }
}

bool STDCALL TPropertyEditLink::EndEdit() {
    if (!node_ || !tree_) return false;
    vcl::TWinControl* c = Control();
    if (!c) return false;
    // The cell is written before OnEndEdit, so that handler already finds the new text in the
    // tree. OnAfterEndEdit runs last, with the control hidden and the focus offered back to the
    // tree.
    tree_->SetText(node_, column_, TakenBackText());
    if (OnEndEdit) OnEndEdit(c, tree_, node_, column_);
    c->Hide();
    if (tree_->CanFocus()) tree_->SetFocus();
    if (OnAfterEndEdit) OnAfterEndEdit(c, tree_, node_, column_);
    return true;
}

void TPropertyEditLink::TakeEditKeys(vcl::TWinControl* control) {
    // Tab, Return and Escape would otherwise go to the form as dialog keys, moving the focus
    // away and leaving the edit open and unwritten. The key-handler kinds get them there;
    // for the date and the combo (no key handler) the link ends or cancels here: Tab always,
    // Return and Escape in the combo while its list is closed (open, they close the list).
    const bool keyHandler = EditorKind == 0 || EditorKind == 1 || EditorKind == 5;
    auto* combo = dynamic_cast<vcl::TCustomComboBox*>(control);
    if (!keyHandler && EditorKind != 2 && !combo) return;
    control->WindowProc = [this, keyHandler, combo, previous = control->WindowProc](vcl::TMessage& m) {
        const bool editKey =
            m.WParam == winapi::VK_TAB || m.WParam == winapi::VK_RETURN || m.WParam == winapi::VK_ESCAPE;
        if (m.Msg == vcl::CM_WANTSPECIALKEY && editKey &&
            (keyHandler || combo || m.WParam == winapi::VK_TAB)) {
            m.Result = 1;
            return;
        }
        if (!keyHandler && m.Msg == winapi::WM_KEYDOWN && editKey) {
            const bool listClosed = combo && !combo->DroppedDown();
            if (m.WParam == winapi::VK_TAB || (listClosed && m.WParam == winapi::VK_RETURN)) {
                m.Result = 0;
                if (tree_) tree_->EndEditNode();
                return;
            }
            if (listClosed && m.WParam == winapi::VK_ESCAPE) {
                m.Result = 0;
                if (tree_) tree_->CancelEditNode();
                return;
            }
        }
        previous(m);
    };
}

void TPropertyEditLink::EditKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    NavigationKeyDown(key, shift, true);
}

} // namespace f_VstEditor
