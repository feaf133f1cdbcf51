// The standard controls of the class library: the string list behind item lists, the
// clipboard, the one-line edit (the system edit's own behaviour lives in its default
// handler, so a class that drops a key before the default handling keeps it out), the
// list box, the combo box with its drop-down list, and the label (a windowless caption in
// the control's font, on the control's colour or, when transparent, on what its parent shows).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/WideString.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "winapi/ControlMessages.h"

namespace vcl {

// A list of UTF-8 strings, each with an object pointer.
class TStringList : public TPersistent {
public:
    void Assign(TPersistent* source) override;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const std::string& operator[](int32_t index) const { return Strings(index); }
    // EStringListError for an index outside the list.
    const std::string& Strings(int32_t index) const;
    void SetStrings(int32_t index, const std::string& s);
    void* Objects(int32_t index) const;
    int32_t Add(const std::string& s) { return AddObject(s, nullptr); }
    int32_t AddObject(const std::string& s, void* object);
    void Insert(int32_t index, const std::string& s);
    void Delete(int32_t index);
    void Clear();
    int32_t IndexOf(const std::string& s) const;
    // Every string followed by CR LF.
    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnChange;

private:
    void Changed();
    void Check(int32_t index) const;
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    std::vector<Item> items_;
};

// The process clipboard (text only).
class TClipboard {
public:
    std::string AsText() const;
    void SetAsText(const std::string& text);
    bool HasText() const { return !AsText().empty(); }
};
TClipboard* Clipboard();

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A window of the class "EDIT": one line of text with a caret and a selection, both
// counted in UTF-16 characters.
class TCustomEdit : public TCustomControl {
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;

    rtl::WideString WideText() const { return rtl::Utf8ToWide(Text()); }
    void SetWideText(const rtl::WideString& text) { SetText(rtl::WideToUtf8(text)); }
    int32_t SelStart() const { return selStart_; }
    void SetSelStart(int32_t pos);
    int32_t SelLength() const { return selLength_; }
    void SetSelLength(int32_t length);
    rtl::WideString SelText() const;
    // Replaces the selection (ignores read-only, as the system edit does for code).
    void SetSelText(const rtl::WideString& text);
    void SelectAll();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    int32_t MaxLength() const { return maxLength_; }
    void SetMaxLength(int32_t value) { maxLength_ = value; }
    char16_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char16_t c);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) { autoSize_ = value; }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value) { hideSelection_ = value; }
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase value) { charCase_ = value; }
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value) { ctl3D_ = value; }
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    // The formatting rectangle of the text (EM_SETRECT), empty when none was set.
    RECT TextRect() const { return textRect_; }
    int32_t LeftMargin() const { return leftMargin_; }
    int32_t RightMargin() const { return rightMargin_; }
    // Alignment of the text in the window (from the ES_ styles of the window).
    TAlignment TextAlignment() const;
    // A background drawn behind the text instead of the colour (nullptr: none).
    void SetBackground(std::unique_ptr<TBitmap> bitmap);
    TBitmap* Background() const { return background_.get(); }
    // Where the text starts (client x) and the UTF-16 position nearest a client x.
    int32_t TextLeft();
    int32_t PosFromX(int32_t x);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    // The colours the text is drawn in (the colour message of the edit).
    virtual TColor TextColor();
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void DefaultHandler(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void CMTextChanged(TMessage& m) override;
    void CMFontChanged(TMessage& m) override;
    void CMEnter(TMessage& m) override;

private:
    void Replace(const rtl::WideString& text, bool byUser);
    void KeyNavigate(uint16_t key, bool shift);
    void SetCaret(int32_t pos, bool extend);
    rtl::WideString Shown() const;

    int32_t selStart_ = 0;
    int32_t selLength_ = 0;
    int32_t anchor_ = 0;
    bool readOnly_ = false;
    int32_t maxLength_ = 0;
    char16_t passwordChar_ = 0;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    bool hideSelection_ = true;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    bool ctl3D_ = true;
    bool modified_ = false;
    RECT textRect_;
    int32_t leftMargin_ = 1;
    int32_t rightMargin_ = 1;
    bool hasFocus_ = false;
    bool userEdit_ = false;
    std::unique_ptr<TBitmap> background_;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

using TOwnerDrawState = uint32_t;
inline constexpr TOwnerDrawState odSelected = 0x01;
inline constexpr TOwnerDrawState odFocused = 0x10;
inline constexpr TOwnerDrawState odComboBoxEdit = 0x1000;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int32_t Index, RECT Rect, TOwnerDrawState State)>;

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TCustomControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStringList* Items() const { return items_.get(); }
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t index);
    int32_t TopIndex() const { return topIndex_; }
    void SetTopIndex(int32_t index);
    int32_t ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int32_t h);
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    int32_t Count() const { return items_->Count(); }
    // The item under a client point, -1 when none (existing only: past the end gives -1).
    int32_t ItemAtPos(POINT p, bool existing = true) const;
    RECT ItemRect(int32_t index) const;
    int32_t VisibleItems() const;

    TDrawItemEvent OnDrawItem;

protected:
    virtual void DrawItem(int32_t index, RECT rect, TOwnerDrawState state);
    void Paint() override;
    void DefaultHandler(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    void ItemsChanged();
    std::unique_ptr<TStringList> items_;
    int32_t itemIndex_ = -1;
    int32_t topIndex_ = 0;
    int32_t itemHeight_ = 16;
    TListBoxStyle style_ = TListBoxStyle::lbStandard;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox;

// The drop-down list of a combo box: a borderless tool window with a list box.
class TComboDropList : public TCustomForm {
public:
    explicit TComboDropList(TCustomComboBox* combo);
    TListBox* List() const { return list_; }

protected:
    void CreateParams(TCreateParams& params) override;
    void Deactivate() override;

private:
    TCustomComboBox* combo_;
    TListBox* list_;
};

// A drop-down list of texts. Without an edit part here: the text is the chosen item's.
class TCustomComboBox : public TCustomControl {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    TStringList* Items() const { return items_.get(); }
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t index);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    int32_t ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int32_t h) { itemHeight_ = h; }
    int32_t DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int32_t n) { dropDownCount_ = n; }
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool v) { autoComplete_ = v; }
    bool AutoDropDown() const { return autoDropDown_; }
    void SetAutoDropDown(bool v) { autoDropDown_ = v; }
    bool AutoCloseUp() const { return autoCloseUp_; }
    void SetAutoCloseUp(bool v) { autoCloseUp_ = v; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool v) { sorted_ = v; }
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    // The width of the drop-down list (CB_SETDROPPEDWIDTH; 0: the combo's width).
    int32_t DroppedWidth() const { return droppedWidth_; }
    // The list while it exists (for hit tests and tests).
    TComboDropList* DropList() const { return dropList_; }
    // The canvas an item is being drawn on, inside DrawItem.
    TCanvas* ItemCanvas() const { return itemCanvas_; }
    // The first item shown in the list.
    int32_t ListTopIndex() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;

protected:
    friend class TComboDropList;
    // The item drawing of the class library: fills the item and writes its text, or
    // calls OnDrawItem.
    virtual void DrawItem(int32_t index, RECT rect, TOwnerDrawState state);
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    void ChooseFromList(int32_t index);
    void Paint() override;
    void DefaultHandler(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    void DrawListItem(TCanvas* canvas, int32_t index, RECT rect, TOwnerDrawState state);
    void ItemsChanged();

    std::unique_ptr<TStringList> items_;
    int32_t itemIndex_ = -1;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int32_t itemHeight_ = 16;
    int32_t dropDownCount_ = 8;
    bool autoComplete_ = true;
    bool autoDropDown_ = false;
    bool autoCloseUp_ = false;
    bool sorted_ = false;
    int32_t droppedWidth_ = 0;
    TComboDropList* dropList_ = nullptr;
    TCanvas* itemCanvas_ = nullptr;
};

class TComboBox : public TCustomComboBox {
public:
    using TCustomComboBox::TCustomComboBox;
};

enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    // Takes the size of the caption (a single line unless WordWrap).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

protected:
    void Paint() override;
    void CMTextChanged(TMessage& m) override;
    void FontChanged() override;

private:
    uint32_t TextFormat() const;
    void AdjustBounds();

    bool autoSize_ = true;
    bool transparent_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool wordWrap_ = false;
};

} // namespace vcl
