// The tree's header: columns with width, minimum width, alignment, options, colour and hint,
// the sort column and direction, and the hit tests for clicks and border drags. Plain logic;
// the control paints it.
#pragma once

#include <memory>
#include <vector>

#include "rtl/WideString.h"
#include "vtree/VTTypes.h"

namespace vtree {

class TBaseVirtualTree;
class TVirtualTreeColumns;
class TVTHeader;

class TVirtualTreeColumn {
public:
    static constexpr int32_t kDefaultWidth = 50;
    static constexpr int32_t kDefaultMinWidth = 10;
    static constexpr int32_t kDefaultMaxWidth = 10000;
    static constexpr TVTColumnOptions kDefaultOptions{coAllowClick, coEnabled, coParentColor,
                                                      coResizable,  coVisible, coAllowFocus};

    explicit TVirtualTreeColumn(TVirtualTreeColumns* owner, TColumnIndex index)
        : owner_(owner), index_(index) {}
    TVirtualTreeColumn(const TVirtualTreeColumn&) = delete;
    TVirtualTreeColumn& operator=(const TVirtualTreeColumn&) = delete;

    TVirtualTreeColumns* Owner() const { return owner_; }
    TColumnIndex Index() const { return index_; }

    const rtl::WideString& Text() const { return text_; }
    void SetText(rtl::WideString text);
    const rtl::WideString& Hint() const { return hint_; }
    void SetHint(rtl::WideString hint) { hint_ = std::move(hint); }

    int32_t Width() const { return width_; }
    // Kept between the minimum and maximum width; a change is reported as a column resize.
    void SetWidth(int32_t width);
    int32_t MinWidth() const { return minWidth_; }
    void SetMinWidth(int32_t width);
    int32_t MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int32_t width);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TVTHeaderColumnLayout Layout() const { return layout_; }
    void SetLayout(TVTHeaderColumnLayout layout) { layout_ = layout; }
    TVTColumnOptions Options() const { return options_; }
    void SetOptions(TVTColumnOptions options);

    // A colour of its own takes the column off its parent's colour.
    int32_t Color() const { return color_; }
    void SetColor(int32_t color);

    bool Visible() const { return options_.Contains(coVisible); }
    // Left edge in content coordinates: the widths of the visible columns before it.
    int32_t Left() const;

private:
    void Changed();

    TVirtualTreeColumns* owner_;
    TColumnIndex index_;
    rtl::WideString text_;
    rtl::WideString hint_;
    int32_t width_ = kDefaultWidth;
    int32_t minWidth_ = kDefaultMinWidth;
    int32_t maxWidth_ = kDefaultMaxWidth;
    int32_t color_ = 0;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TVTHeaderColumnLayout layout_ = blGlyphLeft;
    TVTColumnOptions options_ = kDefaultOptions;
};

class TVirtualTreeColumns {
public:
    explicit TVirtualTreeColumns(TVTHeader* header) : header_(header) {}
    TVirtualTreeColumns(const TVirtualTreeColumns&) = delete;
    TVirtualTreeColumns& operator=(const TVirtualTreeColumns&) = delete;

    TVTHeader* Header() const { return header_; }

    TVirtualTreeColumn* Add();
    void Clear();
    TColumnIndex Count() const { return static_cast<TColumnIndex>(columns_.size()); }
    TVirtualTreeColumn* operator[](TColumnIndex i) const { return columns_.at(static_cast<size_t>(i)).get(); }
    bool IsValidColumn(TColumnIndex i) const { return i >= 0 && i < Count(); }

    // Sum of the widths of the visible columns.
    int32_t TotalWidth() const;
    int32_t VisibleCount() const;
    TColumnIndex GetFirstVisibleColumn() const;
    TColumnIndex GetLastVisibleColumn() const;
    // Width of the leading run of visible fixed columns; they do not scroll sideways.
    int32_t FixedWidth() const;
    bool IsFixed(TColumnIndex i) const;

    // The visible column under view x for a horizontal offset, or NoColumn.
    TColumnIndex ColumnFromPosition(int32_t x, int32_t offsetX) const;
    // Left and right edge of a visible column in view coordinates; false when hidden.
    bool GetColumnBounds(TColumnIndex i, int32_t offsetX, int32_t& left, int32_t& right) const;

    void Changed();

private:
    TVTHeader* header_;
    std::vector<std::unique_ptr<TVirtualTreeColumn>> columns_;
};

class TVTHeader {
public:
    static constexpr int32_t kResizeZone = 3;

    explicit TVTHeader(TBaseVirtualTree* tree) : tree_(tree), columns_(this) {}
    TVTHeader(const TVTHeader&) = delete;
    TVTHeader& operator=(const TVTHeader&) = delete;
    virtual ~TVTHeader() = default;

    TBaseVirtualTree* Treeview() const { return tree_; }
    TVirtualTreeColumns& Columns() { return columns_; }
    const TVirtualTreeColumns& Columns() const { return columns_; }

    int32_t Height() const { return height_; }
    void SetHeight(int32_t h);
    THeaderOptions Options() const { return options_; }
    void SetOptions(THeaderOptions options);
    bool Visible() const { return options_.Contains(hoVisible); }
    // The height the header takes above the nodes: 0 while hidden.
    int32_t VisibleHeight() const { return Visible() ? height_ : 0; }

    TColumnIndex SortColumn() const { return sortColumn_; }
    void SetSortColumn(TColumnIndex c);
    TSortDirection SortDirection() const { return sortDirection_; }
    void SetSortDirection(TSortDirection d);

    // The column whose right border lies within the resize zone of view x, for a drag;
    // NoColumn when none or when resizing is off.
    TColumnIndex ResizeColumnAt(int32_t x) const;

private:
    TBaseVirtualTree* tree_;
    TVirtualTreeColumns columns_;
    int32_t height_ = 19;
    THeaderOptions options_{hoColumnResize, hoShowSortGlyphs};
    TColumnIndex sortColumn_ = NoColumn;
    TSortDirection sortDirection_ = sdAscending;
};

} // namespace vtree
