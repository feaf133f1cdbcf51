// The type-ahead search box: a rounded frame, an optional picture on each side and the text
// or a grey placeholder. A click or the focus opens its drop-down exactly over the box;
// choosing a candidate puts its text into the box and reports its object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "QORControlMsgHint.h"
#include "f_IntelligentSearchPop.h"
#include "vcl/Controls.h"

using TMarginPictureCursors = uint32_t;
inline constexpr TMarginPictureCursors mpcLeft = 0x1;
inline constexpr TMarginPictureCursors mpcRight = 0x2;

class TIntelligentSearch;
using TCompleteSelectEvent = std::function<void(TIntelligentSearch* Sender, void* aPointer)>;

// One box with its private pop-up. The chosen text is kept here; the typing goes on in the
// pop-up's edit, which starts from this text each time it opens.
class TIntelligentSearch : public vcl::TCustomControl {
public:
    explicit TIntelligentSearch(vcl::TComponent* owner);
    ~TIntelligentSearch() override;

    const rtl::WideString& Text() const { return text_; }
    // Sets the text without running a search or firing OnCompleteSelect.
    void SetText(const rtl::WideString& text);
    const rtl::WideString& DefaultText() const { return defaultText_; }
    // Painted only while the text is empty; it never becomes the value of Text.
    void SetDefaultText(const rtl::WideString& text);
    vcl::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(vcl::TColor c);
    vcl::TBitmap* BitMap() const { return bitmap_.get(); }
    // Copies the bitmap, so the caller keeps its own.
    void SetBitMap(vcl::TBitmap* b);
    int32_t ShowMaxCount() const { return showMaxCount_; }
    // Limits the rows listed, not the search; the pop-up reads it at its next fill.
    void SetShowMaxCount(int32_t n) { showMaxCount_ = n; }
    vcl::TPicture* PrePicture() const { return prePicture_.get(); }
    void SetPrePicture(vcl::TPicture* p);
    int32_t MarginLeft() const { return marginLeft_; }
    // Values below 4 are raised to 4.
    void SetMarginLeft(int32_t v);
    int32_t MarginRight() const { return marginRight_; }
    void SetMarginRight(int32_t v);
    TMarginPictureCursors MarginCursor() const { return marginCursor_; }
    void SetMarginCursor(TMarginPictureCursors c) { marginCursor_ = c; }
    const std::string& ExtraTag() const { return extraTag_; }
    void SetExtraTag(const std::string& v) { extraTag_ = v; }
    THintType CustomedHintType() const { return pop_->HintType(); }
    void SetCustomedHintType(THintType t);
    const rtl::WideString& CustomedHintText() const { return pop_->HintText(); }
    void SetCustomedHintText(const rtl::WideString& text);
    TArrowDirection FixHint() const { return pop_->FixHint(); }
    void SetFixHint(TArrowDirection d) { pop_->SetFixHint(d); }
    void SetEnabled(bool enabled) override;

    // Owned by the box; do not free it.
    Tfrm_IntelligentSearchPop* Pop() const { return pop_; }
    // Does nothing while the pop-up is visible.
    void DropDown();
    // The frame colour painted now.
    vcl::TColor FrameColor() const;

    // Called after Text has changed and before the pop-up is hidden; aPointer is the object stored
    // with the chosen candidate.
    TCompleteSelectEvent OnCompleteSelect;

protected:
    void Paint() override;
    void Click() override;
    void WMSetFocus(vcl::TMessage& m) override;
    void MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) override;

private:
    rtl::WideString text_;
    rtl::WideString defaultText_;
    vcl::TColor borderColor_ = vcl::RGB(227, 228, 232);
    std::unique_ptr<vcl::TBitmap> bitmap_;
    int32_t showMaxCount_ = 1000;
    std::unique_ptr<vcl::TPicture> prePicture_;
    int32_t marginLeft_ = 4;
    int32_t marginRight_ = 4;
    TMarginPictureCursors marginCursor_ = 0;
    std::string extraTag_;
    // A raw pointer freed by the destructor. The hint accessors use it unchecked, so it must be
    // valid from construction until then.
    Tfrm_IntelligentSearchPop* pop_ = nullptr;
};
