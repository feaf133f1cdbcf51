// The drop-down of the type-ahead search: an edit in the box's place and, below it, the
// candidates whose text (or key) contains what is typed. One drop-down per search box; all
// its handlers work for the box that opened it last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClassesW.h"
#include "QORControlMsgHint.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TIntelligentSearch;

inline constexpr winapi::UINT WM_SEARCHPOP_HINT = 0x8101;

// The list box of the drop-down: a Unicode window with the default procedure of "listbox".
class TSearchListBox : public vcl::TListBox {
public:
    using vcl::TListBox::TListBox;

protected:
    void CreateWindowHandle(const vcl::TCreateParams& params) override;
};

class Tfrm_IntelligentSearchPop : public vcl::TForm {
public:
    Tfrm_IntelligentSearchPop();
    ~Tfrm_IntelligentSearchPop() override;

    THintType HintType() const { return hintType_; }
    void SetHintType(THintType t);
    const rtl::WideString& HintText() const { return hintText_; }
    void SetHintText(const rtl::WideString& t);
    TArrowDirection FixHint() const { return fixHint_; }
    void SetFixHint(TArrowDirection d) { fixHint_ = d; }

    vcl::TEdit* edit = nullptr;
    TSearchListBox* lstListView = nullptr;

    // The lists a user of the control fills: candidates with their objects, and a key per
    // candidate (entry i belongs to candidate i; the list may be shorter).
    TStringListW& Candidates() { return candidates_; }
    vcl::TStringList& Keys() { return *keys_; }
    // The current result as a list; from here on the drop-down reads the list, so that a
    // change to it shows.
    TStringListW& Filtered();
    bool Navigating() const { return navigating_; }
    bool ShowAll() const { return showAll_; }
    void SetShowAll(bool v) { showAll_ = v; }
    TControlMsgHint* Balloon() const { return balloon_; }

    void Filter();
    void FillList();
    void Choose();
    void ClosePop();
    // What the form does when it is shown for a drop-down.
    void PopShown();

    void EditChange();
    void EditKeyDown(uint16_t& key, vcl::TShiftState shift);
    void ListKeyDown(uint16_t& key, vcl::TShiftState shift);

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;
    void Deactivate() override;
    void CreateParams(vcl::TCreateParams& params) override;

private:
    void ReleaseBalloon();
    void ShowHintBalloon();
    void LayoutChildren();
    void RefreshUpperCase();
    // The current result, entry i: from the places of the matches while they are the truth.
    int32_t FilteredCount() const;
    const rtl::WideString& FilteredText(int32_t index) const;
    void* FilteredObject(int32_t index) const;
    // Makes the list of the result from the places of the matches, which stop being read.
    void KeepFilteredList();
    void ListDrawItem(int32_t index, vcl::RECT rect, vcl::TOwnerDrawState state);

    THintType hintType_ = THintType::htErr;
    rtl::WideString hintText_;
    TArrowDirection fixHint_ = TArrowDirection::adDefault;
    TStringListW candidates_;
    std::unique_ptr<vcl::TStringList> keys_;
    TStringListW filtered_;
    // A key's result as the places of its candidates: copying thousands of texts into
    // filtered_ cost several scans of all candidates. filtered_ is made from it only when
    // asked for or before the candidates change.
    std::vector<int32_t> matches_;
    bool matchesHeld_ = false;
    // Widths of the candidates on the list's canvas (-1: not measured yet) and the font they
    // were measured in: every key measures the candidates it shows, mostly the same ones.
    std::vector<int32_t> widths_;
    std::string widthsFont_;
    // Upper-case forms of the candidates and keys, renewed when either list changes.
    std::vector<rtl::WideString> upperCandidates_;
    std::vector<rtl::WideString> upperKeys_;
    bool upperStale_ = true;
    bool navigating_ = false;
    bool showAll_ = false;
    bool filling_ = false;
    TControlMsgHint* balloon_ = nullptr;
    bool hintChanged_ = false;
};

// The search box that last opened its drop-down.
TIntelligentSearch* CurrentSearchControl();
void SetCurrentSearchControl(TIntelligentSearch* control);
