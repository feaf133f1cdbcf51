/*
 * Turns a fractional range, page and position into a thumb on a track, and turns clicks, drags and
 * wheel steps back into positions. ThumbRect is the one place where the geometry is worked out:
 * Paint fills it, and the mouse handlers hit-test and measure against it. User input goes through
 * SetPosition, while the range setters end in Clamp; both keep the position within bounds and
 * raise OnChange only when it changes.
 */
#include "controls/VantrelScrollBar.h"

#include <algorithm>
#include <cmath>

namespace controls {

namespace {
constexpr int32_t kMinThumb = 10;
}

TVantrelScrollBar::TVantrelScrollBar(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 121, 10);
}

void TVantrelScrollBar::SetKind(TScrollBarKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    Invalidate();
}

double TVantrelScrollBar::Highest() const {
    // A page larger than the range would put the top below the minimum; std::clamp needs its
    // bounds in order.
    return std::max(min_, max_ - pageSize_);
}

// Called once the new bounds are stored. OnChange runs here before the calling setter invalidates.
void TVantrelScrollBar::Clamp() {
    double p = std::clamp(position_, min_, Highest());
    if (p == position_) return;
    position_ = p;
    if (OnChange) OnChange(this);
}

void TVantrelScrollBar::SetMin(double value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    Clamp();
    Invalidate();
}

void TVantrelScrollBar::SetMax(double value) {
    max_ = std::max(value, min_);
    Clamp();
    Invalidate();
}

void TVantrelScrollBar::SetPageSize(double value) {
    pageSize_ = std::max(0.0, value);
    Clamp();
    Invalidate();
}

void TVantrelScrollBar::SetPosition(double value) {
    double p = std::clamp(value, min_, Highest());
    if (p == position_) return;
    position_ = p;
    Invalidate();
    if (OnChange) OnChange(this);
}

double TVantrelScrollBar::LargeChange() const {
    if (largeChange_ > 0) return largeChange_;
    return std::max(smallChange_, pageSize_ / 10.0);
}

void TVantrelScrollBar::SetTrackColor(TColor color) {
    trackColor_ = color;
    Invalidate();
}

void TVantrelScrollBar::SetThumbColor(TColor color) {
    thumbColor_ = color;
    Invalidate();
}

int32_t TVantrelScrollBar::TrackLength() const {
    return kind_ == TScrollBarKind::sbHorizontal ? Width() : Height();
}

RECT TVantrelScrollBar::ThumbRect() const {
    int32_t track = TrackLength();
    double range = Range();
    int32_t thumb = track;
    // With a range of 100, a page of 25 and a track of 200 the thumb is 50 long; a page of 1 would
    // give 2 and is raised to 10. Without a page it is 20, and a page covering the range fills the
    // track.
    if (range > 0 && pageSize_ > 0 && pageSize_ < range)
        thumb = std::max(kMinThumb, static_cast<int32_t>(std::lround(track * pageSize_ / range)));
    else if (range > 0 && pageSize_ <= 0)
        thumb = std::min(track, kMinThumb * 2);
    thumb = std::min(thumb, track);
    double span = Highest() - min_;
    int32_t at =
        span > 0 ? static_cast<int32_t>(std::lround((position_ - min_) / span * (track - thumb))) : 0;
    if (kind_ == TScrollBarKind::sbHorizontal) return RECT{at, 0, at + thumb, Height()};
    return RECT{0, at, Width(), at + thumb};
}

void TVantrelScrollBar::WMEraseBkgnd(TMessage& m) {
    // A nonzero result tells Windows that the background is done; Paint covers the whole client
    // area itself.
    m.Result = 1;
}

void TVantrelScrollBar::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(trackColor_);
    c->FillRect(ClientRect());
    c->Brush()->SetColor(thumbColor_);
    c->FillRect(ThumbRect());
}

void TVantrelScrollBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    RECT t = ThumbRect();
    int32_t at = kind_ == TScrollBarKind::sbHorizontal ? x : y;
    int32_t from = kind_ == TScrollBarKind::sbHorizontal ? t.left : t.top;
    int32_t to = kind_ == TScrollBarKind::sbHorizontal ? t.right : t.bottom;
    if (at >= from && at < to) {
        dragging_ = true;
        // Remembers where the thumb was gripped, so it does not jump to the pointer on the first
        // move.
        dragOffset_ = at - from;
        return;
    }
    SetPosition(position_ + (at < from ? -LargeChange() : LargeChange()));
}

void TVantrelScrollBar::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    RECT t = ThumbRect();
    int32_t thumb = kind_ == TScrollBarKind::sbHorizontal ? t.Width() : t.Height();
    int32_t free = TrackLength() - thumb;
    if (free <= 0) return;
    int32_t at = (kind_ == TScrollBarKind::sbHorizontal ? x : y) - dragOffset_;
    // The reverse of the mapping in ThumbRect, with the pointer held to the free part of the
    // track.
    SetPosition(min_ + (Highest() - min_) * std::clamp(at, 0, free) / free);
}

void TVantrelScrollBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    dragging_ = false;
    TCustomControl::MouseUp(button, shift, x, y);
}

bool TVantrelScrollBar::DoMouseWheel(TShiftState shift, int32_t delta, POINT pos) {
    if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
    // One full wheel notch is 120, so it moves the position by one small change.
    SetPosition(position_ - smallChange_ * delta / 120.0);
    return true;
}

} // namespace controls
