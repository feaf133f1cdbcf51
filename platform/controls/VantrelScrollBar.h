// The range bar of the component package: a thin scroll bar with a fractional position
// between Min and Max - PageSize, drawn as a track with a thumb.
#pragma once

#include "vcl/Controls.h"

namespace controls {

using namespace vcl;

enum class TScrollBarKind { sbHorizontal, sbVertical };

class TVantrelScrollBar : public TCustomControl {
public:
    explicit TVantrelScrollBar(TComponent* owner);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind kind);
    double Min() const { return min_; }
    void SetMin(double value);
    double Max() const { return max_; }
    void SetMax(double value);
    double PageSize() const { return pageSize_; }
    void SetPageSize(double value);
    double Position() const { return position_; }
    // Kept between Min and Max - PageSize; OnChange when it moves.
    void SetPosition(double value);
    double SmallChange() const { return smallChange_; }
    void SetSmallChange(double value) { smallChange_ = value; }
    // Unless set, the larger of the small change and a tenth of the page.
    double LargeChange() const;
    void SetLargeChange(double value) { largeChange_ = value; }
    TColor TrackColor() const { return trackColor_; }
    void SetTrackColor(TColor color);
    TColor ThumbColor() const { return thumbColor_; }
    void SetThumbColor(TColor color);
    // The thumb in client coordinates.
    RECT ThumbRect() const;

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t delta, POINT pos) override;
    void WMEraseBkgnd(TMessage& m) override;

private:
    double Range() const { return max_ - min_; }
    double Highest() const;
    int32_t TrackLength() const;
    void Clamp();

    TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
    double min_ = 0;
    double max_ = 100;
    double pageSize_ = 0;
    double position_ = 0;
    double smallChange_ = 1;
    double largeChange_ = 0;
    TColor trackColor_ = RGB(240, 240, 240);
    TColor thumbColor_ = RGB(193, 193, 193);
    bool dragging_ = false;
    int32_t dragOffset_ = 0;
};

} // namespace controls
