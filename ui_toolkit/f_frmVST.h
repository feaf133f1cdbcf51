// The frame around the grid viewer's two trees: the row tree, the footer tree under it, two
// thin range bars in place of the trees' own scroll bars (kept in step with the trees), and
// the select-all box over the header of the first column.
#pragma once

#include <functional>

#include "controls/MorvPanel.h"
#include "controls/VantrelCheckBox.h"
#include "controls/VantrelScrollBar.h"
#include "vcl/Controls.h"
#include "vtree/VirtualStringTree.h"

using controls::TMorvPanel;
using controls::TVantrelCheckBox;
using controls::TVantrelScrollBar;

class TVSTFrame : public vcl::TCustomControl {
public:
    explicit TVSTFrame(vcl::TComponent* owner);
    ~TVSTFrame() override;

    TMorvPanel* VBarPanel = nullptr;
    TMorvPanel* VBarTopPanel = nullptr;
    TMorvPanel* VBarBottomPanel = nullptr;
    TVantrelScrollBar* RangeBar1 = nullptr;
    TMorvPanel* MorvPanel4 = nullptr;
    TVantrelScrollBar* RangeBar2 = nullptr;
    TMorvPanel* MorvPanel1 = nullptr;
    vtree::TVirtualStringTree* vstMain = nullptr;
    TVantrelCheckBox* chkSelectAll = nullptr;
    TMorvPanel* pnl1 = nullptr;
    vtree::TVirtualStringTree* vstFooter = nullptr;

    // Set while a range bar moves the trees, and while a wheel turn moves the bars.
    bool InRangeChange = false;
    bool InWheelSync = false;
    int32_t ContentWidth = 0;
    int32_t ContentHeight = 0;

    vcl::TNotifyEvent OnBeforeSelectAll;
    vcl::TNotifyEvent OnAfterSelectAll;
    // Told when the frame goes (also when its parent panel frees it).
    std::function<void()> OnFreed;

    void UpdateLayout();

    // The select-all box: its state set without its click handler running, shown or
    // hidden, and its colour.
    void SetSelectAllChecked(bool value);
    void ShowSelectAll(bool value);
    void SetSelectAllColor(vcl::TColor color);

    double HorzBarPosition() const;
    void SetHorzBarPosition(double position);
    bool HorzBarVisible() const;

    void RangeBar1Change(vcl::TObject* sender);
    void RangeBar2Change(vcl::TObject* sender);
    void vstMainMouseWheel(vcl::TObject* sender, vcl::TShiftState shift, int32_t delta, vcl::POINT pos,
                           bool& handled);
    void vstFooterMouseWheel(vcl::TObject* sender, vcl::TShiftState shift, int32_t delta, vcl::POINT pos,
                             bool& handled);
    void vstMainScroll(vtree::TBaseVirtualTree* sender, int32_t dx, int32_t dy);
    void vstFooterScroll(vtree::TBaseVirtualTree* sender, int32_t dx, int32_t dy);
    void vstMainColumnResize(vtree::TVTHeader* sender, vtree::TColumnIndex column);
    void chkSelectAllClick(vcl::TObject* sender);

    void WndProc(vcl::TMessage& message) override;

protected:
    void Resize() override;

private:
    void ComputeContentSize();
    void LoadSelectAllPictures();
    void Relayout();
    void EndEditAndFocus();
};
