/*
 * Runs the type-ahead drop-down. Text typed in the edit passes through Filter, which notes the
 * positions of the matching candidates, and FillList, which puts the first of them in the list
 * box; Choose hands the picked text to the search box and hides the form. The result lives either
 * as positions in matches_ or as texts in filtered_, and matchesHeld_ tells which is read. The box
 * served is g_current, which must be set before PopShown. navigating_ and filling_ keep the form's
 * own writes to the edit from filtering.
 */
#include "f_IntelligentSearchPop.h"

#include <algorithm>

#include "ControlsW.h"
#include "GraphicsW.h"
#include "SysUtilsW.h"
#include "f_IntelligentSearch.h"
#include "rtl/StrUtils.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using rtl::WideString;

namespace {

constexpr vcl::TColor kErrorColor = vcl::RGB(252, 85, 65);
TIntelligentSearch* g_current = nullptr;

// Cuts characters up to U+0020 from both ends, control characters included; a text of blanks alone
// ends with a equal to b and gives an empty one.
WideString TrimBlanks(const WideString& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] <= u' ')
        ++a;
    while (b > a && s[b - 1] <= u' ')
        --b;
    return s.substr(a, b - a);
}

} // namespace

TIntelligentSearch* CurrentSearchControl() {
    return g_current;
}

void SetCurrentSearchControl(TIntelligentSearch* control) {
    g_current = control;
}

void TSearchListBox::CreateWindowHandle(const vcl::TCreateParams& params) {
    vcl::TCreateParams p = params;
    CreateUnicodeWindowHandle(this, p, u"listbox",
                              [this](const vcl::TCreateParams& q) { vcl::TListBox::CreateWindowHandle(q); });
}

Tfrm_IntelligentSearchPop::Tfrm_IntelligentSearchPop()
    : vcl::TForm(nullptr), keys_(std::make_unique<vcl::TStringList>()) {
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    SetColor(vcl::clWhite);
    SetBounds(0, 0, 177, 176);
    // matches_ holds positions in candidates_, so the result is turned into texts before an edit
    // shifts them.
    candidates_.OnChanging = [this](TStringListW*) { KeepFilteredList(); };
    // The upper-case forms and the widths are stored by candidate position and are stale after any
    // change.
    candidates_.OnChange = [this](TStringListW*) {
        upperStale_ = true;
        widths_.clear();
    };
    keys_->OnChange = [this](vcl::TObject*) { upperStale_ = true; };

    edit = new vcl::TEdit(this);
    edit->SetParent(this);
    edit->Font()->SetName("微软雅黑");
    edit->Font()->SetHeight(-12);
    edit->OnChange = [this](vcl::TObject*) { EditChange(); };
    edit->OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
        EditKeyDown(key, shift);
    };

    lstListView = new TSearchListBox(this);
    lstListView->SetParent(this);
    lstListView->SetStyle(vcl::TListBoxStyle::lbOwnerDrawFixed);
    lstListView->SetItemHeight(17);
    lstListView->Font()->SetColor(vcl::RGB(51, 51, 51));
    lstListView->OnDrawItem = [this](vcl::TWinControl*, int32_t i, vcl::RECT r, vcl::TOwnerDrawState s) {
        ListDrawItem(i, r, s);
    };
    lstListView->OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
        ListKeyDown(key, shift);
    };
    // The selection follows the mouse, so that a click chooses the row under it; a negative index
    // means no row there.
    lstListView->OnMouseMove = [this](vcl::TObject*, vcl::TShiftState, int32_t x, int32_t y) {
        const int32_t i = lstListView->ItemAtPos(vcl::POINT{x, y});
        if (i >= 0) lstListView->SetItemIndex(i);
    };
    lstListView->OnClick = [this](vcl::TObject*) { Choose(); };
    lstListView->OnDblClick = [this](vcl::TObject*) { Choose(); };
}

Tfrm_IntelligentSearchPop::~Tfrm_IntelligentSearchPop() {
    // The handlers capture this. The members die before the base class frees the edit, so a late
    // change must not reach them.
    candidates_.OnChanging = nullptr;
    candidates_.OnChange = nullptr;
    keys_->OnChange = nullptr;
    edit->OnChange = nullptr;
}

void Tfrm_IntelligentSearchPop::CreateParams(vcl::TCreateParams& p) {
    vcl::TForm::CreateParams(p);
    p.Style = winapi::WS_POPUP;
    p.ExStyle |= winapi::WS_EX_TOOLWINDOW | winapi::WS_EX_TOPMOST;
}

void Tfrm_IntelligentSearchPop::SetHintType(THintType t) {
    if (t == hintType_) return;
    hintType_ = t;
    hintChanged_ = true;
}

void Tfrm_IntelligentSearchPop::SetHintText(const WideString& t) {
    if (t == hintText_) return;
    hintText_ = t;
    hintChanged_ = true;
    Invalidate();
}

// Works only when a list has changed. Filter calls it just for a non-empty text, so filling the
// lists entry by entry folds nothing until a search needs it.
void Tfrm_IntelligentSearchPop::RefreshUpperCase() {
    if (!upperStale_) return;
    upperCandidates_.clear();
    upperCandidates_.reserve(static_cast<size_t>(candidates_.Count()));
    for (int32_t i = 0; i < candidates_.Count(); ++i)
        upperCandidates_.push_back(WideUpperCase(candidates_.StringAt(i)));
    upperKeys_.clear();
    for (int32_t i = 0; i < keys_->Count(); ++i)
        upperKeys_.push_back(WideUpperCase(rtl::Utf8ToWide((*keys_)[i])));
    upperStale_ = false;
}

TStringListW& Tfrm_IntelligentSearchPop::Filtered() {
    KeepFilteredList();
    return filtered_;
}

// Must run while the positions still fit candidates_. Afterwards filtered_ is the truth until the
// next Filter; a second call does nothing.
void Tfrm_IntelligentSearchPop::KeepFilteredList() {
    if (!matchesHeld_) return;
    matchesHeld_ = false;
    filtered_.BeginUpdate();
    filtered_.Clear();
    for (int32_t i : matches_)
        filtered_.AddObject(candidates_.StringAt(i), candidates_.GetObject(i));
    filtered_.EndUpdate();
    matches_.clear();
}

int32_t Tfrm_IntelligentSearchPop::FilteredCount() const {
    return matchesHeld_ ? static_cast<int32_t>(matches_.size()) : filtered_.Count();
}

// index must lie below FilteredCount(). The reference points into candidates_ or filtered_ and is
// good only until that list changes.
const WideString& Tfrm_IntelligentSearchPop::FilteredText(int32_t index) const {
    return matchesHeld_ ? candidates_.StringAt(matches_[static_cast<size_t>(index)])
                        : filtered_.StringAt(index);
}

void* Tfrm_IntelligentSearchPop::FilteredObject(int32_t index) const {
    return matchesHeld_ ? candidates_.GetObject(matches_[static_cast<size_t>(index)])
                        : filtered_.GetObject(index);
}

void Tfrm_IntelligentSearchPop::Filter() {
    filtered_.Clear();
    matches_.clear();
    matchesHeld_ = true;
    WideString text = TrimBlanks(edit->WideText());
    // showAll_ works once: it makes this run ignore the text, and the next one filters by it
    // again.
    if (showAll_) {
        text.clear();
        showAll_ = false;
    }
    const int32_t n = candidates_.Count();
    // An empty text matches each candidate, in list order, without needing the upper-case forms.
    if (text.empty()) {
        matches_.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            matches_.push_back(i);
        return;
    }
    RefreshUpperCase();
    const WideString upper = WideUpperCase(text);
    for (int32_t i = 0; i < n; ++i) {
        const auto index = static_cast<size_t>(i);
        // Matches anywhere in the text: "ab" becomes "AB" and is found in "CABLE" at 1. The size
        // test covers a key list shorter than the candidates.
        const bool match = upperCandidates_[index].find(upper) != WideString::npos ||
                           (index < upperKeys_.size() && upperKeys_[index].find(upper) != WideString::npos);
        if (match) matches_.push_back(i);
    }
}

// Row i of the list box is entry i of the result, which Choose and ListDrawItem rely on. At most
// ShowMaxCount rows are shown, or 1000 without a search box.
void Tfrm_IntelligentSearchPop::FillList() {
    vcl::TStringList* items = lstListView->Items();
    TIntelligentSearch* control = g_current;
    const int32_t shown = std::min(control ? control->ShowMaxCount() : 1000, FilteredCount());
    vcl::TStringList list;
    int32_t widest = 0;
    vcl::TCanvas* canvas = lstListView->Canvas();
    canvas->SetFont(lstListView->Font());
    const vcl::TFont& font = *lstListView->Font();
    const std::string measuredIn = font.Name() + '\x1f' + std::to_string(font.Height()) + '\x1f' +
                                   std::to_string(static_cast<int>(font.Style())) + '\x1f' +
                                   std::to_string(static_cast<int>(font.Pitch()));
    if (measuredIn != widthsFont_ || widths_.size() != static_cast<size_t>(candidates_.Count())) {
        widthsFont_ = measuredIn;
        widths_.assign(static_cast<size_t>(candidates_.Count()), -1);
    }
    for (int32_t i = 0; i < shown; ++i) {
        const WideString& text = FilteredText(i);
        list.AddObject(rtl::WideToUtf8(text), FilteredObject(i));
        int32_t width;
        if (matchesHeld_) {
            // Cached by candidate position, not by row: with matches_ {4, 9}, row 1 uses
            // widths_[9] and finds it again after the next key.
            int32_t& known = widths_[static_cast<size_t>(matches_[static_cast<size_t>(i)])];
            if (known < 0) known = WideTextWidth(canvas, text);
            width = known;
        } else {
            width = WideTextWidth(canvas, text);
        }
        widest = std::max(widest, width);
    }
    items->Assign(&list);
    // With a box 177 wide and a widest text of 200 the form becomes 220 wide; texts that fit leave
    // its width as it is.
    if (control && widest > control->Width()) SetWidth(widest + 20);
}

// The text is handed over before OnCompleteSelect runs, and the form hides last. The box is read
// once, so each step acts on the same one.
void Tfrm_IntelligentSearchPop::Choose() {
    const int32_t index = lstListView->ItemIndex();
    TIntelligentSearch* control = g_current;
    if (index < 0 || !control || index >= FilteredCount()) return;
    control->SetText(FilteredText(index));
    if (control->OnCompleteSelect) control->OnCompleteSelect(control, lstListView->Items()->Objects(index));
    ClosePop();
}

void Tfrm_IntelligentSearchPop::ClosePop() {
    Hide();
}

void Tfrm_IntelligentSearchPop::Deactivate() {
    vcl::TForm::Deactivate();
    ClosePop();
    ReleaseBalloon();
}

void Tfrm_IntelligentSearchPop::ReleaseBalloon() {
    if (!balloon_) return;
    TControlMsgHint* b = balloon_;
    balloon_ = nullptr;
    b->Release();
}

void Tfrm_IntelligentSearchPop::PopShown() {
    if (TIntelligentSearch* control = g_current) {
        edit->SetFont(control->Font());
        lstListView->SetFont(control->Font());
        lstListView->Font()->SetColor(vcl::RGB(51, 51, 51));
        // Keeps EditChange quiet, so the filtering below runs once, after the layout.
        filling_ = true;
        edit->SetWideText(control->Text());
        filling_ = false;
    }
    LayoutChildren();
    if (edit->CanFocus()) edit->SetFocus();
    Filter();
    FillList();
    // Posted, not called: the balloon takes its place from the window's rectangle, and this lets
    // the current message finish first.
    winapi::PostMessageW(Handle(), WM_SEARCHPOP_HINT, 0, 0);
}

void Tfrm_IntelligentSearchPop::LayoutChildren() {
    TIntelligentSearch* control = g_current;
    if (!control) return;
    const int32_t ch = control->Height();
    // For a client width of 177, margins of 5 and two pictures 16 wide, the edit runs from 5 + 16
    // + 4 = 25 to 177 - 5 - 2 - 16 = 154. Paint repeats the left-hand sums for the picture, so
    // change both together.
    int32_t left = control->MarginLeft();
    if (control->PrePicture()->HasGraphic()) left += control->PrePicture()->Width() + 4;
    int32_t right = ClientWidth() - control->MarginRight() - 2;
    if (!control->BitMap()->Empty()) right -= control->BitMap()->Width();
    edit->SetBounds(left, 4, std::max(1, right - left), ch - 6);
    lstListView->SetBounds(1, ch, ClientWidth() - 2, std::max(1, ClientHeight() - ch - 2));
}

void Tfrm_IntelligentSearchPop::EditChange() {
    // Without the navigating_ test, moving to a row would filter by that row's text and shrink the
    // list under the user.
    if (filling_ || navigating_) return;
    Filter();
    FillList();
}

void Tfrm_IntelligentSearchPop::EditKeyDown(uint16_t& key, vcl::TShiftState) {
    switch (key) {
    case winapi::VK_DOWN:
    case winapi::VK_UP:
        // The arrow only hands the focus to the list; the row changes with the next arrow, in
        // ListKeyDown. Key 0 tells the control that the key is used up.
        navigating_ = true;
        key = 0;
        if (lstListView->CanFocus()) lstListView->SetFocus();
        return;
    case winapi::VK_ESCAPE:
        navigating_ = false;
        ClosePop();
        return;
    case winapi::VK_RETURN:
        navigating_ = false;
        Choose();
        return;
    default:
        // Typing again: the next change of the text filters.
        navigating_ = false;
        return;
    }
}

void Tfrm_IntelligentSearchPop::ListKeyDown(uint16_t& key, vcl::TShiftState) {
    const int32_t index = lstListView->ItemIndex();
    switch (key) {
    case winapi::VK_DOWN:
    case winapi::VK_UP: {
        navigating_ = true;
        // Worked out before key is cleared. From no selection, -1, Down gives row 0; Up on row 0
        // gives -1 and is ignored.
        const int32_t to = key == winapi::VK_DOWN ? index + 1 : index - 1;
        key = 0;
        if (to >= 0 && to < lstListView->Count()) {
            lstListView->SetItemIndex(to);
            edit->SetText((*lstListView->Items())[to]);
        }
        return;
    }
    case winapi::VK_ESCAPE:
        navigating_ = false;
        ClosePop();
        return;
    case winapi::VK_RETURN:
        navigating_ = false;
        Choose();
        return;
    default:
        navigating_ = false;
        if (edit->CanFocus()) edit->SetFocus();
        return;
    }
}

void Tfrm_IntelligentSearchPop::ListDrawItem(int32_t index, vcl::RECT rect, vcl::TOwnerDrawState state) {
    vcl::TCanvas* c = lstListView->Canvas();
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    c->Brush()->SetColor((state & vcl::odSelected) ? vcl::RGB(204, 232, 255) : vcl::clWhite);
    c->FillRect(rect);
    if (index < 0 || index >= FilteredCount()) return;
    c->SetFont(lstListView->Font());
    c->Font()->SetColor(vcl::RGB(51, 51, 51));
    // A clear brush keeps the text from painting over the selection colour; it is set back to
    // solid for the next user of the canvas.
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    vcl::RECT r{rect.left + 2, rect.top, rect.right, rect.bottom};
    c->DrawText(FilteredText(index), r, vcl::DT_SINGLELINE | vcl::DT_VCENTER | vcl::DT_NOPREFIX);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

void Tfrm_IntelligentSearchPop::Paint() {
    vcl::TCanvas* c = Canvas();
    c->Brush()->SetColor(vcl::clWhite);
    c->FillRect(ClientRect());
    TIntelligentSearch* control = g_current;
    if (!control) return;
    // The border turns to the error colour only with both a hint type and a text, the same test
    // ShowHintBalloon makes.
    const bool error = hintType_ != THintType::htNull && !hintText_.empty();
    c->Pen()->SetColor(error ? kErrorColor : control->BorderColor());
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    const int32_t ch = control->Height();
    c->RoundRect(0, 0, control->Width() - 2, ch - 2, 5, 5);
    int32_t x = control->MarginLeft();
    if (control->PrePicture()->HasGraphic()) {
        c->Draw(x, (ch - control->PrePicture()->Height()) / 2, control->PrePicture()->Graphic());
        x += control->PrePicture()->Width() + 4;
    }
    if (!control->BitMap()->Empty())
        c->Draw(control->Width() - control->BitMap()->Width() - control->MarginRight(),
                (ch - control->BitMap()->Height()) / 2, control->BitMap());
    c->MoveTo(0, ch - 1);
    c->LineTo(ClientWidth(), ch - 1);
    const vcl::RECT l = lstListView->BoundsRect();
    c->MoveTo(l.left - 1, l.top - 2);
    c->LineTo(l.right + 1, l.top - 2);
    c->MoveTo(l.left - 1, l.top - 2);
    c->LineTo(l.left - 1, l.bottom + 1);
    c->MoveTo(l.right, l.top - 2);
    c->LineTo(l.right, l.bottom + 1);
    c->MoveTo(l.left - 1, l.bottom);
    c->LineTo(l.right + 1, l.bottom);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

void Tfrm_IntelligentSearchPop::ShowHintBalloon() {
    if (IsDestroying() || hintType_ == THintType::htNull || hintText_.empty()) return;
    if (balloon_ && hintChanged_) FreeAndNil(balloon_);
    if (!balloon_) balloon_ = new TControlMsgHint(this);
    winapi::RECT r;
    winapi::GetWindowRect(Handle(), &r);
    balloon_->ShowBalloon(r, hintText_, 512, fixHint_);
}

void Tfrm_IntelligentSearchPop::WndProc(vcl::TMessage& m) {
    if (m.Msg == WM_SEARCHPOP_HINT) {
        vcl::TForm::WndProc(m);
        ShowHintBalloon();
        return;
    }
    if (m.Msg == winapi::WM_SIZE) {
        // The inherited handling comes first, so that the layout measures the form at its new
        // size.
        vcl::TForm::WndProc(m);
        LayoutChildren();
        return;
    }
    vcl::TForm::WndProc(m);
}
