// The host progress window as a recording: every call the services make, and the bar as the
// user would see it, with sub-ranges nested as BeginRange asks (a called operation's 0 to
// 100 shown within the caller's From to To).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "f_UIIntf.h"

namespace host {

class THostProgressView : public TDefaultProgressView {
public:
    int32_t STDCALL GetPosition() override { return position_; }
    void STDCALL SetPosition(int32_t value) override;
    void STDCALL SetCaption(const WideString& text) override;
    void STDCALL Show(const WideString& caption, int32_t max, const WideString& title) override;
    void STDCALL Close() override;
    void STDCALL BeginRange(int32_t from, int32_t to) override;
    void STDCALL EndRange() override;

    // The calls in order, as "Show(caption,100,title)", "SetPosition(20)=>60" (the value
    // given and the bar's position), "SetCaption(text)", "BeginRange(0,50)", "EndRange",
    // "Close". UTF-8.
    std::vector<std::string> Calls() const;
    void ClearCalls() {
        calls_.clear();
        texts_.clear();
    }
    bool Visible() const { return visible_; }
    int32_t BarPosition() const { return bar_; }
    int32_t Max() const { return max_; }
    int32_t RangeDepth() const { return static_cast<int32_t>(ranges_.size()); }
    const WideString& Caption() const { return caption_; }
    const WideString& Title() const { return title_; }

private:
    struct Range {
        double from, to; // on the outer bar
    };
    // A position of the innermost open range on the outer bar.
    double ToBar(double value) const;

    // A call as it came; its text is built only when asked. Long operations move the bar once
    // per item: each call is a few bytes, not a text of its own on the heap.
    enum class TOp : uint8_t { Show, SetPosition, SetCaption, BeginRange, EndRange, Close };
    struct TCall {
        TOp op;
        int32_t a = 0, b = 0; // SetPosition: value and bar; BeginRange: from and to; texts: index in texts_
    };

    std::vector<TCall> calls_;
    std::vector<std::string> texts_; // of Show and SetCaption
    std::vector<Range> ranges_;
    bool visible_ = false;
    int32_t position_ = 0;
    int32_t bar_ = 0;
    int32_t max_ = 100;
    WideString caption_;
    WideString title_;
};

} // namespace host
