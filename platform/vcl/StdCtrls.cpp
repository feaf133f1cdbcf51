/*
 * Implements the standard controls on top of the shared control and canvas classes, together with
 * the string list and clipboard they use. The edit's selection, clipboard and read-only methods
 * send messages to the control itself, and its DefaultHandler changes the state; edits of its text
 * come together in Replace. The list box and the combo box hook OnChange of their string list, so
 * a change of items corrects the indexes and repaints. The combo creates its drop-down form at the
 * first opening and copies its items into it; a choice there comes back through ChooseFromList.
 * Labels have no window and measure their text to find their size.
 */
#include "vcl/StdCtrls.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

#include "winapi/Desktop.h"
#include "winapi/Window.h"

namespace vcl {

using rtl::WideString;

// --- TStringList

void TStringList::Assign(TPersistent* source) {
    // Any source that isn't a string list goes to the base class. Assigning a list to itself
    // changes nothing and sends no notice.
    auto* other = dynamic_cast<TStringList*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this) return;
    items_ = other->items_;
    Changed();
}

// Throws on a bad index. The accessors call this first, since their cast to size_t would turn -1
// into a huge position.
void TStringList::Check(int32_t index) const {
    if (index < 0 || index >= Count())
        throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::Strings(int32_t index) const {
    Check(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int32_t index, const std::string& s) {
    Check(index);
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

void* TStringList::Objects(int32_t index) const {
    Check(index);
    return items_[static_cast<size_t>(index)].object;
}

int32_t TStringList::AddObject(const std::string& s, void* object) {
    items_.push_back(Item{s, object});
    Changed();
    return Count() - 1;
}

void TStringList::Insert(int32_t index, const std::string& s) {
    // An index equal to Count() is allowed and appends; Check is called just for its exception.
    if (index < 0 || index > Count()) Check(index);
    items_.insert(items_.begin() + index, Item{s, nullptr});
    Changed();
}

void TStringList::Delete(int32_t index) {
    Check(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list sends no change notice.
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

// Compares exactly, case included, and returns the first of several equal items, or -1.
int32_t TStringList::IndexOf(const std::string& s) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].text == s) return i;
    return -1;
}

// The last item gets a line break too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string TStringList::Text() const {
    std::string out;
    for (const Item& i : items_)
        out += i.text + "\r\n";
    return out;
}

// Replaces all items, with null objects, and sends a single notice at the end. CR, LF and CR LF
// each end one line. A break at the very end adds no empty item, so the output of Text() reads
// back as the same lines, while "a\n\nb" gives three items with an empty one in the middle.
void TStringList::SetText(const std::string& text) {
    items_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        items_.push_back(Item{text.substr(start, end - start), nullptr});
        // For "a\r\nb" end is 1; it moves on to 2, so that the next line starts at 3. Otherwise
        // the LF would count as an empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    Changed();
}

void TStringList::Changed() {
    if (OnChange) OnChange(this);
}

// --- TClipboard

namespace {
// Holds the text while no GUI application exists. It is private to the process and is not carried
// over to the system clipboard later.
std::string& FallbackClipboard() {
    static std::string text;
    return text;
}
} // namespace

std::string TClipboard::AsText() const {
    // The cast gives null both without an application object and with one that has no GUI.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->clipboard())
        return app->clipboard()->text().toStdString();
    return FallbackClipboard();
}

void TClipboard::SetAsText(const std::string& text) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->clipboard()) {
        app->clipboard()->setText(QString::fromStdString(text));
        return;
    }
    FallbackClipboard() = text;
}

// One shared object for the whole program; callers must not delete it.
TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}

// --- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetCursor(crIBeam);
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    p.WinClassName = u"EDIT";
    p.Style |= winapi::ES_AUTOHSCROLL;
    // Puts a read-only setting made before the window existed into the new window's style.
    if (readOnly_) p.Style |= winapi::ES_READONLY;
}

// The alignment is read from the window style and not from a field, so without a window the answer
// is left. If both bits are set, right wins.
TAlignment TCustomEdit::TextAlignment() const {
    if (!HandleAllocated()) return TAlignment::taLeftJustify;
    auto style = static_cast<winapi::DWORD>(
        winapi::GetWindowLongW(const_cast<TCustomEdit*>(this)->Handle(), winapi::GWL_STYLE));
    if (style & winapi::ES_RIGHT) return TAlignment::taRightJustify;
    if (style & winapi::ES_CENTER) return TAlignment::taCenter;
    return TAlignment::taLeftJustify;
}

void TCustomEdit::SetSelStart(int32_t pos) {
    // Start and end are the same, so this also drops the selection; positions past the text are
    // cut to its length.
    Perform(winapi::EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TCustomEdit::SetSelLength(int32_t length) {
    // The message takes an end and not a length: start 3 with length 4 is sent as 3 and 7.
    Perform(winapi::EM_SETSEL, static_cast<WPARAM>(selStart_), selStart_ + length);
}

WideString TCustomEdit::SelText() const {
    WideString t = WideText();
    // Counts on the selection lying inside the text, as substr throws when the start is past its
    // end.
    return t.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void TCustomEdit::SetSelText(const WideString& text) {
    // Counts as a change by the program: maxLength_ does not apply, and CMTextChanged clears the
    // modified mark.
    Replace(text, false);
}

void TCustomEdit::SelectAll() {
    // An end of -1 stands for the end of the text.
    Perform(winapi::EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection() {
    Perform(winapi::WM_CLEAR);
}

void TCustomEdit::CopyToClipboard() {
    Perform(winapi::WM_COPY);
}

void TCustomEdit::CutToClipboard() {
    Perform(winapi::WM_CUT);
}

void TCustomEdit::PasteFromClipboard() {
    Perform(winapi::WM_PASTE);
}

void TCustomEdit::SetReadOnly(bool value) {
    // Goes through the message so that the field and the style bit of the window change in one
    // place.
    Perform(winapi::EM_SETREADONLY, value ? 1 : 0);
}

void TCustomEdit::SetPasswordChar(char16_t c) {
    if (c == passwordChar_) return;
    Perform(winapi::EM_SETPASSWORDCHAR, c);
}

void TCustomEdit::SetBackground(std::unique_ptr<TBitmap> bitmap) {
    // The edit takes over the bitmap; null removes the background.
    background_ = std::move(bitmap);
    Invalidate();
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

TColor TCustomEdit::TextColor() {
    return Enabled() ? Font()->Color() : clGrayText;
}

void TCustomEdit::CMTextChanged(TMessage& m) {
    // Text set by the program is no change of the user's, as the system edit keeps it.
    if (!userEdit_) modified_ = false;
    TCustomControl::CMTextChanged(m);
    const int32_t len = static_cast<int32_t>(WideText().size());
    // The start is cut first, as the length depends on it. If the text shrinks to 4 characters
    // while 6 to 8 was selected, the start becomes 4 and the length 0. OnChange runs after this
    // and sees a valid selection.
    selStart_ = std::min(selStart_, len);
    selLength_ = std::min(selLength_, len - selStart_);
    anchor_ = std::min(anchor_, len);
    Invalidate();
    Change();
}

void TCustomEdit::CMEnter(TMessage& m) {
    // A click places its own caret, so the text is selected only when the control is entered in
    // another way.
    if (autoSelect_ && (ControlState() & csLButtonDown) == 0) SelectAll();
    TCustomControl::CMEnter(m);
}

void TCustomEdit::CMFontChanged(TMessage& m) {
    TCustomControl::CMFontChanged(m);
    Invalidate();
}

// Puts text in place of the selection; with an empty selection it inserts, and with empty text it
// deletes. Backspace, Delete, typing, cut and paste use it with byUser set.
void TCustomEdit::Replace(const WideString& text, bool byUser) {
    WideString t = WideText();
    WideString insert = text;
    if (byUser && maxLength_ > 0) {
        // The selected characters are about to go, so they count as room: a maximum of 10 with 8
        // characters, 3 of them selected, leaves 5. Longer input is cut to fit. With no room left
        // nothing changes, the selection included.
        const int32_t room = maxLength_ - static_cast<int32_t>(t.size()) + selLength_;
        if (room <= 0) return;
        if (static_cast<int32_t>(insert.size()) > room) insert.resize(static_cast<size_t>(room));
    }
    t.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), insert);
    const int32_t caret = selStart_ + static_cast<int32_t>(insert.size());
    if (byUser) modified_ = true;
    // The caret is placed before the change notice, so OnChange sees where it went.
    selStart_ = caret;
    selLength_ = 0;
    anchor_ = caret;
    const std::string utf8 = rtl::WideToUtf8(t);
    // Typing "a" over a selected "a" leaves the text as it was; just the caret has moved, so a
    // repaint is enough and no change is announced.
    if (utf8 == Text()) {
        Invalidate();
        return;
    }
    // Tells CMTextChanged, which runs inside SetText, whose change this is. An OnChange handler
    // may throw, and the flag must not stay set for later changes by the program.
    userEdit_ = byUser;
    try {
        SetText(utf8);
    } catch (...) {
        userEdit_ = false;
        throw;
    }
    userEdit_ = false;
}

// anchor_ is the end of the selection that stays put while the caret moves. With the anchor at 5,
// extending to 2 gives start 2 and length 3; without extend both ends meet at pos. The position is
// clamped, so callers may pass one step too far.
void TCustomEdit::SetCaret(int32_t pos, bool extend) {
    const int32_t len = static_cast<int32_t>(WideText().size());
    pos = std::clamp(pos, 0, len);
    if (!extend) anchor_ = pos;
    selStart_ = std::min(anchor_, pos);
    selLength_ = std::abs(pos - anchor_);
    Invalidate();
}

void TCustomEdit::KeyNavigate(uint16_t key, bool shift) {
    const int32_t len = static_cast<int32_t>(WideText().size());
    // The caret is the end of the selection away from the anchor: the right end if the anchor is
    // on the left, else the left end.
    const int32_t caret = selStart_ == anchor_ ? selStart_ + selLength_ : selStart_;
    switch (key) {
    case winapi::VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to the edge on its side; the
        // caret moves on with the next press.
        if (!shift && selLength_ > 0)
            SetCaret(selStart_, false);
        else
            SetCaret(caret - 1, shift);
        break;
    case winapi::VK_RIGHT:
        if (!shift && selLength_ > 0)
            SetCaret(selStart_ + selLength_, false);
        else
            SetCaret(caret + 1, shift);
        break;
    case winapi::VK_HOME:
        SetCaret(0, shift);
        break;
    case winapi::VK_END:
        SetCaret(len, shift);
        break;
    case winapi::VK_DELETE:
        if (readOnly_) break;
        // Without a selection the character after the caret is selected and then deleted like any
        // other selection. At the end of the text there is none.
        if (selLength_ == 0) {
            if (selStart_ >= len) break;
            selLength_ = 1;
        }
        Replace(WideString(), true);
        break;
    default:
        break;
    }
}

WideString TCustomEdit::Shown() const {
    WideString t = WideText();
    // The mask has one character for each in the text, so caret and selection positions fit both
    // strings.
    if (passwordChar_ != 0) return WideString(t.size(), passwordChar_);
    return t;
}

int32_t TCustomEdit::TextLeft() {
    Canvas()->SetFont(Font());
    // A rectangle set by EM_SETRECT takes the place of the margins; an empty one means that none
    // is set.
    const RECT r = IsRectEmpty(textRect_) ? RECT{leftMargin_, 0, ClientWidth() - rightMargin_, ClientHeight()}
                                          : textRect_;
    const int32_t w = Canvas()->TextExtentW(Shown()).cx;
    switch (TextAlignment()) {
    case TAlignment::taRightJustify:
        return r.right - w;
    case TAlignment::taCenter:
        // Text of width 40 in a width of 100 starts 30 in from the left. Text wider than the room
        // starts left of it, and Paint clips it.
        return r.left + (r.Width() - w) / 2;
    default:
        return r.left;
    }
}

// Finds the gap between characters nearest to x by measuring ever longer beginnings of the text.
// With text starting at 0 and characters 10 wide, x 14 is 4 from the first gap and 6 from the
// second, so the result is 1; x 16 gives 2. A tie goes to the earlier gap. Whole beginnings are
// measured because single widths need not add up.
int32_t TCustomEdit::PosFromX(int32_t x) {
    Canvas()->SetFont(Font());
    const WideString shown = Shown();
    const int32_t left = TextLeft();
    int32_t best = 0;
    int32_t bestDist = std::abs(x - left);
    for (size_t i = 1; i <= shown.size(); ++i) {
        const int32_t cx = left + Canvas()->TextExtentW(std::u16string_view(shown).substr(0, i)).cx;
        if (std::abs(x - cx) < bestDist) {
            bestDist = std::abs(x - cx);
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button == TMouseButton::mbLeft) {
        // Focus comes first, since entering the control may select the text; the caret set below
        // then has the last word.
        if (CanFocus() && !Focused()) SetFocus();
        // A double click selects the whole text, not one word. Shift extends from the anchor.
        if (shift & ssDouble)
            SelectAll();
        else
            SetCaret(PosFromX(x), (shift & ssShift) != 0);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::Paint() {
    TCanvas* c = Canvas();
    const RECT client = ClientRect();
    if (background_) {
        c->Draw(0, 0, background_.get());
    }
    const int32_t x = TextLeft();
    c->SetFont(Font());
    c->Font()->SetColor(TextColor());
    const WideString shown = Shown();
    // An empty edit with the focus still has a caret to draw. This return comes before clipping is
    // set, so there is nothing to undo.
    if (shown.empty() && !hasFocus_) return;
    const RECT r =
        IsRectEmpty(textRect_) ? RECT{leftMargin_, 0, client.right - rightMargin_, client.bottom} : textRect_;
    // The height of a fixed sample is used, so the line doesn't move with the letters in it. In a
    // client height of 21 a line of 15 starts at 3.
    const int32_t h = c->TextExtentW(u"Ag").cy;
    const int32_t y = IsRectEmpty(textRect_) ? (client.Height() - h) / 2 : r.top;
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->IntersectClipRect(RECT{r.left, 0, r.right, client.bottom});
    if (!shown.empty()) c->TextOutW(x, y, shown);
    const bool showSel = hasFocus_ || !hideSelection_;
    // The whole text is already drawn in the normal colour; the selected part is now filled over
    // and drawn again in the highlight colours. Its edges are measured from the start of the text,
    // so both drawings line up.
    if (showSel && selLength_ > 0) {
        const std::u16string_view v(shown);
        const int32_t x0 = x + c->TextExtentW(v.substr(0, static_cast<size_t>(selStart_))).cx;
        const int32_t x1 = x + c->TextExtentW(v.substr(0, static_cast<size_t>(selStart_ + selLength_))).cx;
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clHighlight);
        c->FillRect(RECT{x0, y, x1, y + h});
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(clHighlightText);
        c->TextOutW(x0, y, v.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_)));
    }
    // The caret is drawn as part of the picture, which is why moving it or changing focus has to
    // invalidate the control.
    if (hasFocus_ && selLength_ == 0) {
        const int32_t cx =
            x + c->TextExtentW(std::u16string_view(shown).substr(0, static_cast<size_t>(selStart_))).cx;
        c->Pen()->SetColor(TextColor());
        c->MoveTo(cx, y);
        c->LineTo(cx, y + h);
    }
    // The canvas is used again for the next paint, so neither the clip nor the clear brush may
    // stay behind.
    c->ResetClip();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

// The system edit's own behaviour.
void TCustomEdit::DefaultHandler(TMessage& m) {
    using namespace winapi;
    // Messages that return here are finished; those that break go on to the base class as well,
    // such as the focus changes and key-down.
    switch (m.Msg) {
    case WM_GETDLGCODE:
        // Claims arrows and characters, so that a form's dialog keys don't take them away from the
        // edit.
        m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
        hasFocus_ = true;
        Invalidate();
        break;
    case WM_KILLFOCUS:
        hasFocus_ = false;
        Invalidate();
        break;
    case WM_CHAR: {
        const auto ch = static_cast<char16_t>(m.WParam);
        m.Result = 0;
        // Ctrl with a letter arrives as the letter's place in the alphabet: 1 for A, 3 for C, 22
        // for V, 24 for X. 8 is Backspace.
        switch (ch) {
        case 1:
            SelectAll();
            return;
        case 3:
            CopyToClipboard();
            return;
        case 22:
            if (!readOnly_) PasteFromClipboard();
            return;
        case 24:
            if (!readOnly_) CutToClipboard();
            return;
        case 8:
            if (readOnly_) return;
            // Without a selection the character before the caret is selected and then deleted; at
            // the start there is none.
            if (selLength_ == 0) {
                if (selStart_ == 0) return;
                --selStart_;
                selLength_ = 1;
            }
            Replace(WideString(), true);
            return;
        default:
            break;
        }
        // Other control characters, such as Enter (13), are not inserted.
        if (ch < 32 || readOnly_) return;
        char16_t c = ch;
        // Case is changed for ASCII letters alone; others go in as typed.
        if (charCase_ == TEditCharCase::ecUpperCase && c < 128) c = static_cast<char16_t>(std::toupper(c));
        if (charCase_ == TEditCharCase::ecLowerCase && c < 128) c = static_cast<char16_t>(std::tolower(c));
        Replace(WideString(1, c), true);
        return;
    }
    case WM_KEYDOWN:
        KeyNavigate(static_cast<uint16_t>(m.WParam), (KeyboardShiftState() & ssShift) != 0);
        break;
    case EM_GETSEL:
        m.Result = MakeLParam(selStart_, selStart_ + selLength_);
        return;
    case EM_SETSEL: {
        const int32_t len = static_cast<int32_t>(WideText().size());
        auto from = static_cast<int32_t>(static_cast<intptr_t>(m.WParam));
        auto to = static_cast<int32_t>(m.LParam);
        // A negative start drops the selection and leaves the caret at its right end.
        if (from < 0) {
            from = to = selStart_ + selLength_;
        }
        // 0 and -1 select everything. The start may lie after the end: 7 and 3 give anchor 7,
        // start 3 and length 4, so a later extension still works from 7.
        if (to < 0 || to > len) to = len;
        from = std::clamp(from, 0, len);
        anchor_ = from;
        selStart_ = std::min(from, to);
        selLength_ = std::abs(to - from);
        Invalidate();
        return;
    }
    case EM_SETREADONLY:
        readOnly_ = m.WParam != 0;
        if (HandleAllocated()) {
            intptr_t style = GetWindowLongW(Handle(), GWL_STYLE);
            // The mask is widened before it is inverted, so that the upper bits of the style
            // survive.
            style = readOnly_ ? (style | ES_READONLY) : (style & ~static_cast<intptr_t>(ES_READONLY));
            SetWindowLongW(Handle(), GWL_STYLE, style);
        }
        m.Result = 1;
        Invalidate();
        return;
    case EM_SETPASSWORDCHAR:
        passwordChar_ = static_cast<char16_t>(m.WParam);
        Invalidate();
        return;
    case EM_SETRECT:
        // The rectangle is copied, so the sender's need not outlive the call. A null pointer
        // leaves the current one as it is.
        if (m.LParam) textRect_ = *reinterpret_cast<const RECT*>(m.LParam);
        Invalidate();
        return;
    case EM_GETRECT:
        if (m.LParam) *reinterpret_cast<RECT*>(m.LParam) = textRect_;
        return;
    case EM_SETMARGINS:
        // Each margin changes only if its flag is set; the left one is in the low word and the
        // right one in the high word.
        if (m.WParam & EC_LEFTMARGIN) leftMargin_ = LoWord(static_cast<uintptr_t>(m.LParam));
        if (m.WParam & EC_RIGHTMARGIN) rightMargin_ = HiWord(static_cast<uintptr_t>(m.LParam));
        Invalidate();
        return;
    case EM_GETMARGINS:
        m.Result = MakeLParam(leftMargin_, rightMargin_);
        return;
    case WM_COPY:
        // Masked text is not put on the clipboard, and an empty selection leaves the clipboard's
        // content alone.
        if (selLength_ > 0 && passwordChar_ == 0) Clipboard()->SetAsText(rtl::WideToUtf8(SelText()));
        return;
    case WM_CUT:
        if (selLength_ > 0 && passwordChar_ == 0) {
            // Copied first, as Replace empties the selection.
            Clipboard()->SetAsText(rtl::WideToUtf8(SelText()));
            Replace(WideString(), true);
        }
        return;
    case WM_PASTE: {
        WideString t = rtl::Utf8ToWide(Clipboard()->AsText());
        // One line: the paste ends at the first line break.
        if (size_t nl = t.find_first_of(u"\r\n"); nl != WideString::npos) t.resize(nl);
        // Text that starts with a line break is empty by now; the selection then stays.
        if (!t.empty()) Replace(t, true);
        return;
    }
    case WM_CLEAR:
        if (selLength_ > 0) Replace(WideString(), true);
        return;
    default:
        break;
    }
    TCustomControl::DefaultHandler(m);
}

// --- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomControl(owner), items_(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    // The list belongs to this control, so the hook with its pointer to the control goes when the
    // control does.
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() = default;

// Checks the range alone: a selection past the end is dropped, not moved to the last item, while
// the scroll position does move to the last item.
void TCustomListBox::ItemsChanged() {
    if (itemIndex_ >= Count()) itemIndex_ = -1;
    if (topIndex_ >= Count()) topIndex_ = std::max(0, Count() - 1);
    Invalidate();
}

void TCustomListBox::SetItemIndex(int32_t index) {
    // An index out of range means no selection. No event is raised here.
    if (index < -1 || index >= Count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (index >= 0) {
        // Scrolls just far enough to show the item: with 5 visible rows from 0, item 7 makes row 3
        // the top. At least one row is assumed, or a list lower than a row would scroll past the
        // item.
        if (index < topIndex_) topIndex_ = index;
        const int32_t visible = std::max(1, VisibleItems());
        if (index >= topIndex_ + visible) topIndex_ = index - visible + 1;
    }
    Invalidate();
}

void TCustomListBox::SetTopIndex(int32_t index) {
    topIndex_ = std::clamp(index, 0, std::max(0, Count() - 1));
    Invalidate();
}

void TCustomListBox::SetItemHeight(int32_t h) {
    // Other methods divide by the height, so it must not be 0.
    itemHeight_ = std::max(1, h);
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle style) {
    style_ = style;
    Invalidate();
}

int32_t TCustomListBox::VisibleItems() const {
    // Counts whole rows; Paint adds one for a row cut off at the bottom.
    return ClientHeight() / itemHeight_;
}

// With the top at 2 and a height of 16, y 40 is in row 2 below the top, so the result is 4. Below
// the last item it is -1, or Count() if existing is false, which suits an insert position.
int32_t TCustomListBox::ItemAtPos(POINT p, bool existing) const {
    if (p.x < 0 || p.y < 0 || p.x >= ClientWidth()) return -1;
    const int32_t index = topIndex_ + p.y / itemHeight_;
    if (index >= Count()) return existing ? -1 : Count();
    return index;
}

RECT TCustomListBox::ItemRect(int32_t index) const {
    const int32_t top = (index - topIndex_) * itemHeight_;
    return RECT{0, top, ClientWidth(), top + itemHeight_};
}

void TCustomListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
    // The event needs a style other than the standard one as well as a handler; otherwise the item
    // is drawn here with the brush and font that Paint has set.
    if (OnDrawItem && style_ != TListBoxStyle::lbStandard) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(rect);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->TextOut(rect.left + 2, rect.top + (rect.Height() - c->TextHeight("Ag")) / 2, (*items_)[index]);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void TCustomListBox::Paint() {
    TCanvas* c = Canvas();
    const int32_t visible = VisibleItems() + 1;
    for (int32_t i = topIndex_; i < Count() && i < topIndex_ + visible; ++i) {
        const TOwnerDrawState state = (i == itemIndex_ ? odSelected : 0) | (Focused() ? odFocused : 0);
        // Font and brush are set again for every row, because the row before may have been drawn
        // in highlight colours or by a handler that changed them.
        c->SetFont(Font());
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(i == itemIndex_ ? clHighlight : Color());
        if (i == itemIndex_) c->Font()->SetColor(clHighlightText);
        DrawItem(i, ItemRect(i), state);
    }
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button == TMouseButton::mbLeft) {
        const int32_t index = ItemAtPos(POINT{x, y});
        // A click below the last item keeps the selection.
        if (index >= 0) SetItemIndex(index);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::DefaultHandler(TMessage& m) {
    using namespace winapi;
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_KEYDOWN:
        // Stops at the first and last item instead of wrapping around.
        if (m.WParam == VK_DOWN && itemIndex_ + 1 < Count()) SetItemIndex(itemIndex_ + 1);
        if (m.WParam == VK_UP && itemIndex_ > 0) SetItemIndex(itemIndex_ - 1);
        return;
    case WM_LBUTTONDOWN:
        // Takes the focus and no more; the item is chosen in MouseDown.
        if (CanFocus() && !Focused()) SetFocus();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The rows are drawn with a focus flag, so they change with it.
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::DefaultHandler(m);
}

// --- TComboDropList

TComboDropList::TComboDropList(TCustomComboBox* combo) : TCustomForm(nullptr), combo_(combo) {
    SetBorderStyle(TFormBorderStyle::bsNone);
    list_ = new TListBox(this);
    list_->SetParent(this);
    list_->SetAlign(TAlign::alClient);
    // The standard style would ignore OnDrawItem, and the rows have to be drawn by the combo.
    list_->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    list_->OnDrawItem = [this](TWinControl*, int32_t index, RECT rect, TOwnerDrawState state) {
        combo_->DrawListItem(list_->Canvas(), index, rect, state);
    };
    // The choice is made when the button is released. Until then moving the mouse changes the
    // list's own index, while the combo keeps its item.
    list_->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        const int32_t index = list_->ItemAtPos(POINT{x, y});
        if (index >= 0) combo_->ChooseFromList(index);
    };
    list_->OnMouseMove = [this](TObject*, TShiftState, int32_t x, int32_t y) {
        const int32_t index = list_->ItemAtPos(POINT{x, y});
        if (index >= 0) list_->SetItemIndex(index);
    };
    list_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        // Setting key to 0 marks it as used. Return with no item selected leaves the list open.
        if (key == winapi::VK_RETURN) {
            if (list_->ItemIndex() >= 0) combo_->ChooseFromList(list_->ItemIndex());
            key = 0;
        } else if (key == winapi::VK_ESCAPE) {
            combo_->SetDroppedDown(false);
            key = 0;
        }
    };
}

void TComboDropList::CreateParams(TCreateParams& p) {
    TCustomForm::CreateParams(p);
    // Assigned and not added, so that no frame or child style from the form remains. Not
    // activating the list keeps the combo's form the active one.
    p.Style = winapi::WS_POPUP;
    p.ExStyle |= winapi::WS_EX_TOOLWINDOW | winapi::WS_EX_TOPMOST | winapi::WS_EX_NOACTIVATE;
}

void TComboDropList::Deactivate() {
    TCustomForm::Deactivate();
    // Does nothing if the list is already closed, so it doesn't matter which way the closing
    // began.
    combo_->SetDroppedDown(false);
}

// --- TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TCustomControl(owner), items_(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 145, 24);
    SetTabStop(true);
    SetColor(clWindow);
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
    if (dropList_) {
        TComboDropList* list = dropList_;
        // Cleared before the form is freed: should freeing it deactivate it, SetDroppedDown then
        // finds no list and returns at once.
        dropList_ = nullptr;
        list->Free();
    }
}

void TCustomComboBox::ItemsChanged() {
    // Clearing the index clears the text too. The open list then gets the new items.
    if (itemIndex_ >= items_->Count()) SetItemIndex(-1);
    if (dropList_) dropList_->List()->Items()->Assign(items_.get());
    Invalidate();
}

// The text always follows the item. An unchanged index is not skipped, since the item's text may
// have changed. Events are left to the callers, which call Select for a choice by the user.
void TCustomComboBox::SetItemIndex(int32_t index) {
    if (index < -1 || index >= items_->Count()) index = -1;
    itemIndex_ = index;
    SetText(index >= 0 ? (*items_)[index] : std::string());
    Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    Invalidate();
}

bool TCustomComboBox::DroppedDown() const {
    return dropList_ && dropList_->Visible();
}

int32_t TCustomComboBox::ListTopIndex() const {
    return dropList_ ? dropList_->List()->TopIndex() : 0;
}

void TCustomComboBox::SetDroppedDown(bool value) {
    // Past this line a false value means that the list exists and is open, so dropList_ needs no
    // check.
    if (value == DroppedDown()) return;
    if (!value) {
        // Hidden before CloseUp, so the handler finds the list closed.
        dropList_->Hide();
        Invalidate();
        CloseUp();
        return;
    }
    // Runs before the items are copied, so that a handler can fill or change them in time.
    DropDown();
    if (!dropList_) dropList_ = new TComboDropList(this);
    TListBox* list = dropList_->List();
    list->SetFont(Font());
    list->SetItemHeight(itemHeight_);
    list->Items()->Assign(items_.get());
    // With a limit of 8, 3 items give 3 rows, 20 give 8 and none gives 1. The inner max keeps the
    // upper bound from falling below the lower one, which clamp requires.
    const int32_t shown = std::clamp(items_->Count(), 1, std::max(1, dropDownCount_));
    const POINT p = ClientToScreen(POINT{0, Height()});
    dropList_->SetBounds(p.x, p.y, std::max(droppedWidth_, Width()), shown * itemHeight_ + 2);
    // Comes after the height is set, because scrolling to the item depends on the number of
    // visible rows.
    list->SetItemIndex(itemIndex_);
    dropList_->Show();
    Invalidate();
}

// The index is set and the list closed before Select, so handlers see the final state. They are
// called even when the same item is chosen again.
void TCustomComboBox::ChooseFromList(int32_t index) {
    const bool changed = index != itemIndex_;
    SetItemIndex(index);
    SetDroppedDown(false);
    Select();
    (void)changed;
}

// Serves both the rows of the drop-down list and the combo's own field, each with its canvas.
// itemCanvas_ holds that canvas during the call and is cleared on an exception too, so that
// DrawItem can't draw later on one that may be gone.
void TCustomComboBox::DrawListItem(TCanvas* canvas, int32_t index, RECT rect, TOwnerDrawState state) {
    itemCanvas_ = canvas;
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor((state & odSelected) ? clHighlight : Color());
    canvas->Font()->SetColor((state & odSelected) ? clHighlightText : Font()->Color());
    try {
        DrawItem(index, rect, state);
    } catch (...) {
        itemCanvas_ = nullptr;
        throw;
    }
    itemCanvas_ = nullptr;
}

void TCustomComboBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
    TCanvas* c = itemCanvas_;
    if (!c) return;
    if (OnDrawItem &&
        (style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable)) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    c->FillRect(rect);
    // Paint passes -1 when nothing is selected; the field then shows its background alone.
    if (index < 0 || index >= items_->Count()) return;
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->TextOut(rect.left + 2, rect.top + (rect.Height() - c->TextHeight("Ag")) / 2, (*items_)[index]);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

// OnSelect comes before OnChange.
void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::Paint() {
    TCanvas* c = Canvas();
    const RECT client = ClientRect();
    const int32_t button = winapi::GetSystemMetrics(winapi::SM_CXVSCROLL);
    // The field leaves out the button and a border of one pixel: at width 145 with a button of 17
    // it runs from 1 to 127.
    RECT edit{client.left + 1, client.top + 1, client.right - button - 1, client.bottom - 1};
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    DrawListItem(c, itemIndex_, edit, odComboBoxEdit | (Focused() ? odFocused : 0));
    // The chooser button of the system combo.
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(RECT{client.right - button, client.top, client.right, client.bottom});
}

void TCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button == TMouseButton::mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        // A click on the combo toggles the list.
        SetDroppedDown(!DroppedDown());
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
}

void TCustomComboBox::DefaultHandler(TMessage& m) {
    using namespace winapi;
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_KEYDOWN:
        // A key or wheel step counts as a choice by the user, so Select follows it.
        if (m.WParam == VK_DOWN && itemIndex_ + 1 < items_->Count()) {
            SetItemIndex(itemIndex_ + 1);
            Select();
        } else if (m.WParam == VK_UP && itemIndex_ > 0) {
            SetItemIndex(itemIndex_ - 1);
            Select();
        }
        return;
    case WM_MOUSEWHEEL: {
        // The system combo steps through its items with the wheel.
        const auto delta = static_cast<int16_t>(HiWord(m.WParam));
        // Turning the wheel up goes to the item before. One message is one step whatever its
        // delta, and with nothing selected turning down goes to the first item.
        const int32_t next = itemIndex_ + (delta > 0 ? -1 : 1);
        if (next >= 0 && next < items_->Count()) {
            SetItemIndex(next);
            Select();
        }
        m.Result = 1;
        return;
    }
    case CB_SETDROPPEDWIDTH:
        droppedWidth_ = static_cast<int32_t>(m.WParam);
        m.Result = droppedWidth_;
        return;
    case CB_GETDROPPEDWIDTH:
        // Reports the width the list really opens with, which is at least the combo's own.
        m.Result = std::max(droppedWidth_, Width());
        return;
    case CB_SHOWDROPDOWN:
        SetDroppedDown(m.WParam != 0);
        m.Result = 1;
        return;
    case CB_GETDROPPEDSTATE:
        m.Result = DroppedDown() ? 1 : 0;
        return;
    case WM_KILLFOCUS:
        // WParam is the window that gets the focus. If that is the drop-down form or something in
        // it, the list has to stay open, or it would close before a choice could be made.
        if (DroppedDown() && m.WParam != 0 && dropList_->HandleAllocated() &&
            (static_cast<HWND>(m.WParam) == dropList_->Handle() ||
             winapi::IsChild(dropList_->Handle(), static_cast<HWND>(m.WParam))))
            break;
        SetDroppedDown(false);
        Invalidate();
        break;
    case WM_SETFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::DefaultHandler(m);
}

// --- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(ControlStyle() | csReplicatable);
    SetBounds(0, 0, 65, 17);
    SetColor(clBtnFace);
}

void TLabel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    // The style flag must agree with Paint, which fills the background only if the label isn't
    // transparent. A label marked opaque that doesn't fill would leave old pixels behind.
    SetControlStyle(value ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

void TLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

uint32_t TLabel::TextFormat() const {
    // Without prefix handling an ampersand is shown as it is.
    uint32_t format = DT_NOPREFIX | DT_EXPANDTABS;
    format |= wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE;
    if (alignment_ == TAlignment::taCenter) format |= DT_CENTER;
    if (alignment_ == TAlignment::taRightJustify) format |= DT_RIGHT;
    return format;
}

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    // With word wrap the width stays and the text's height is measured; without it both are.
    RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
    canvas->DrawText(Caption(), r, TextFormat() | DT_CALCRECT);
    int32_t left = Left();
    // Keeps the right edge in place: from left 10 and width 65, a new width of 40 moves the left
    // to 35, and the edge stays at 75.
    if (alignment_ == TAlignment::taRightJustify) left += Width() - r.Width();
    SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    if (!transparent_) {
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
    }
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    canvas->SetFont(Font());
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    RECT r = client;
    // The vertical place is found by measuring, as wrapped text can have several lines. A text 20
    // high in a client of 50 moves down by 15 when centred and by 30 at the bottom.
    if (layout_ != TTextLayout::tlTop) {
        RECT calc = client;
        canvas->DrawText(Caption(), calc, TextFormat() | DT_CALCRECT);
        int32_t dy = client.Height() - calc.Height();
        r.top += layout_ == TTextLayout::tlCenter ? dy / 2 : dy;
    }
    canvas->DrawText(Caption(), r, TextFormat());
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void TLabel::CMTextChanged(TMessage& m) {
    TGraphicControl::CMTextChanged(m);
    AdjustBounds();
}

// A new font changes the size of the text, so the label is measured again, as it is after a new
// caption.
void TLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustBounds();
}

} // namespace vcl
