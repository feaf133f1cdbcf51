// Columns and header of the tree control.
#include "vtree/VTHeader.h"

#include <algorithm>

#include "vtree/VirtualTree.h"

namespace vtree {

// --- TVirtualTreeColumn

void TVirtualTreeColumn::Changed() {
    owner_->Changed();
}

void TVirtualTreeColumn::SetText(rtl::WideString text) {
    text_ = std::move(text);
    Changed();
}

// Every width change, whether from a drag, a double-click or a new limit, ends here. The upper
// bound passed to clamp is never below the lower one, as std::clamp requires. With limits 10 and
// 10000, a request for 5 gives 10.
void TVirtualTreeColumn::SetWidth(int32_t width) {
    width = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
    if (width == width_) return;
    width_ = width;
    Changed();
    // The tree hears of the resize only after the new width is stored, so a handler that reads
    // Width gets the final value. A header without a tree skips the notice.
    if (TBaseVirtualTree* tree = owner_->Header()->Treeview()) tree->DoColumnResize(index_);
}

// A negative minimum becomes 0. The maximum is lifted before the width is adjusted: with width 50
// and maximum 100, a minimum of 200 sets all three to 200.
void TVirtualTreeColumn::SetMinWidth(int32_t width) {
    minWidth_ = std::max(0, width);
    if (maxWidth_ < minWidth_) maxWidth_ = minWidth_;
    if (width_ < minWidth_) SetWidth(minWidth_);
}

void TVirtualTreeColumn::SetMaxWidth(int32_t width) {
    maxWidth_ = std::max(width, minWidth_);
    if (width_ > maxWidth_) SetWidth(maxWidth_);
}

void TVirtualTreeColumn::SetAlignment(TAlignment a) {
    alignment_ = a;
    Changed();
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions options) {
    if (options == options_) return;
    options_ = options;
    Changed();
}

void TVirtualTreeColumn::SetColor(int32_t color) {
    color_ = color;
    // PaintCell fills a cell with the column's colour only when coParentColor is absent, so a
    // colour set without this step would never show.
    options_ -= coParentColor;
    Changed();
}

// Relies on index_ being the column's position in the owner's list. With widths 50, 80 (hidden)
// and 30, the third column starts at 50.
int32_t TVirtualTreeColumn::Left() const {
    int32_t left = 0;
    for (TColumnIndex i = 0; i < index_; ++i) {
        const TVirtualTreeColumn* c = (*owner_)[i];
        if (c->Visible()) left += c->Width();
    }
    return left;
}

// --- TVirtualTreeColumns

TVirtualTreeColumn* TVirtualTreeColumns::Add() {
    // Count() is read before the column goes in, so the index equals its position. The column
    // lives on the heap, so the returned pointer survives later additions and ends with Clear.
    columns_.push_back(std::make_unique<TVirtualTreeColumn>(this, Count()));
    Changed();
    return columns_.back().get();
}

void TVirtualTreeColumns::Clear() {
    if (columns_.empty()) return;
    columns_.clear();
    header_->SetSortColumn(NoColumn);
    Changed();
}

int32_t TVirtualTreeColumns::TotalWidth() const {
    int32_t total = 0;
    for (const auto& c : columns_)
        if (c->Visible()) total += c->Width();
    return total;
}

int32_t TVirtualTreeColumns::VisibleCount() const {
    return static_cast<int32_t>(
        std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c->Visible(); }));
}

TColumnIndex TVirtualTreeColumns::GetFirstVisibleColumn() const {
    for (const auto& c : columns_)
        if (c->Visible()) return c->Index();
    return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetLastVisibleColumn() const {
    for (auto it = columns_.rbegin(); it != columns_.rend(); ++it)
        if ((*it)->Visible()) return (*it)->Index();
    return InvalidColumn;
}

bool TVirtualTreeColumns::IsFixed(TColumnIndex i) const {
    if (!IsValidColumn(i)) return false;
    // Only the leading run counts: a fixed column after a scrolling one scrolls too.
    for (TColumnIndex k = 0; k <= i; ++k) {
        const TVirtualTreeColumn* c = (*this)[k];
        if (!c->Options().Contains(coFixed)) return false;
    }
    return true;
}

int32_t TVirtualTreeColumns::FixedWidth() const {
    int32_t width = 0;
    for (const auto& c : columns_) {
        // Stops at the first scrolling column, in step with IsFixed. A hidden fixed column adds
        // nothing but does not end the run.
        if (!c->Options().Contains(coFixed)) break;
        if (c->Visible()) width += c->Width();
    }
    return width;
}

bool TVirtualTreeColumns::GetColumnBounds(TColumnIndex i, int32_t offsetX, int32_t& left,
                                          int32_t& right) const {
    if (!IsValidColumn(i) || !(*this)[i]->Visible()) return false;
    left = (*this)[i]->Left();
    // The offset is added, so a column at 100 with offset -30 appears at 70, while a fixed one
    // stays at 100.
    if (!IsFixed(i)) left += offsetX;
    right = left + (*this)[i]->Width();
    return true;
}

TColumnIndex TVirtualTreeColumns::ColumnFromPosition(int32_t x, int32_t offsetX) const {
    // Fixed columns lie on top of the scrolled ones.
    const int32_t fixedWidth = FixedWidth();
    for (const auto& c : columns_) {
        int32_t left = 0, right = 0;
        if (!GetColumnBounds(c->Index(), offsetX, left, right)) continue;
        const bool fixed = IsFixed(c->Index());
        if (!fixed && x < fixedWidth) continue;
        // The right edge is exclusive, so a point on a shared border belongs to the column on its
        // right.
        if (x >= left && x < right) return c->Index();
    }
    return NoColumn;
}

void TVirtualTreeColumns::Changed() {
    if (TBaseVirtualTree* tree = header_->Treeview()) tree->ColumnsChanged();
}

// --- TVTHeader

void TVTHeader::SetHeight(int32_t h) {
    height_ = std::max(0, h);
    columns_.Changed();
}

void TVTHeader::SetOptions(THeaderOptions options) {
    options_ = options;
    columns_.Changed();
}

void TVTHeader::SetSortColumn(TColumnIndex c) {
    sortColumn_ = columns_.IsValidColumn(c) ? c : NoColumn;
    columns_.Changed();
}

void TVTHeader::SetSortDirection(TSortDirection d) {
    sortDirection_ = d;
    columns_.Changed();
}

TColumnIndex TVTHeader::ResizeColumnAt(int32_t x) const {
    if (!options_.Contains(hoColumnResize)) return NoColumn;
    const int32_t offsetX = tree_ ? tree_->OffsetX() : 0;
    // Runs from the right so that a column shrunk to width 0 can be dragged open again: it shares
    // its right border with the column before it, and the later one wins.
    for (TColumnIndex i = columns_.Count() - 1; i >= 0; --i) {
        int32_t left = 0, right = 0;
        if (!columns_.GetColumnBounds(i, offsetX, left, right)) continue;
        if (!columns_[i]->Options().Contains(coResizable)) continue;
        if (x >= right - kResizeZone && x <= right + kResizeZone) return i;
    }
    return NoColumn;
}

} // namespace vtree
