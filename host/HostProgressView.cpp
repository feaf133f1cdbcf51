/*
 * Tracks the state of a progress window and logs the calls made on it. BeginRange pushes a range
 * converted to the outer bar, SetPosition maps its value through the innermost range, and EndRange
 * pops it, so the two must be paired. The log becomes text only in Calls.
 */
#include "HostProgressView.h"

#include <algorithm>
#include <cmath>

#include "rtl/Format.h"

namespace host {

double THostProgressView::ToBar(double value) const {
    if (ranges_.empty()) return value;
    const Range& r = ranges_.back();
    // The value counts as a percentage of the range: 20 within 50 to 100 gives 60.
    return r.from + value * (r.to - r.from) / 100.0;
}

std::vector<std::string> THostProgressView::Calls() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const TCall& c : calls_) {
        switch (c.op) {
        case TOp::Show:
        case TOp::SetCaption:
            out.push_back(texts_[static_cast<size_t>(c.a)]);
            break;
        case TOp::SetPosition:
            out.push_back(rtl::Format("SetPosition(%d)=>%d", {c.a, c.b}));
            break;
        case TOp::BeginRange:
            out.push_back(rtl::Format("BeginRange(%d,%d)", {c.a, c.b}));
            break;
        case TOp::EndRange:
            out.push_back("EndRange");
            break;
        case TOp::Close:
            out.push_back("Close");
            break;
        }
    }
    return out;
}

void THostProgressView::SetPosition(int32_t value) {
    position_ = value;
    // Rounds down, then limits: 33 within 0 to 50 gives 16.5, so the bar shows 16. position_ keeps
    // the 33.
    bar_ = std::clamp(static_cast<int32_t>(std::floor(ToBar(value))), 0, max_);
    calls_.push_back({TOp::SetPosition, value, bar_});
}

void THostProgressView::SetCaption(const WideString& text) {
    caption_ = text;
    texts_.push_back("SetCaption(" + rtl::U8(text) + ")");
    calls_.push_back({TOp::SetCaption, static_cast<int32_t>(texts_.size() - 1)});
}

void THostProgressView::Show(const WideString& caption, int32_t max, const WideString& title) {
    texts_.push_back(rtl::Format("Show(%s,%d,%s)", {rtl::U8(caption), max, rtl::U8(title)}));
    calls_.push_back({TOp::Show, static_cast<int32_t>(texts_.size() - 1)});
    caption_ = caption;
    // Inside a range the window is already open: a called operation's Show only changes the
    // step text, and its positions stay within the range.
    if (!ranges_.empty()) return;
    visible_ = true;
    max_ = max > 0 ? max : 100;
    title_ = title;
    position_ = 0;
    bar_ = 0;
}

void THostProgressView::Close() {
    calls_.push_back({TOp::Close});
    // A called operation closing its view inside a range leaves the caller's window open.
    if (!ranges_.empty()) return;
    visible_ = false;
}

void THostProgressView::BeginRange(int32_t from, int32_t to) {
    calls_.push_back({TOp::BeginRange, from, to});
    // Both ends are mapped before the push, through the enclosing range: 0 to 50 inside 50 to 100
    // is stored as 50 to 75.
    ranges_.push_back({ToBar(from), ToBar(to)});
}

void THostProgressView::EndRange() {
    calls_.push_back({TOp::EndRange});
    // An EndRange without an open range is logged and otherwise ignored.
    if (!ranges_.empty()) ranges_.pop_back();
}

} // namespace host
