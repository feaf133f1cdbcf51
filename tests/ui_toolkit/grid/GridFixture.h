// A grid viewer on a panel of a shown form, and a business object with a property of each
// kind the grid reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/MorvPanel.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_VstGridView.h"
#include "f_frmVST.h"
#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "vcl/Forms.h"

class TGridRow : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TGridRow, TBusinessObjectOf<IBusinessObject>)
    WideString XM;
    int32_t Count = 0;
    rtl::Currency Amount;
    double Ratio = 0;
    bool Paid = false;
    rtl::TDateTime Day = 0;
    rtl::TDateTime Stamp = 0;
    std::string Flag;
    int32_t GetDerived() const { return Count * 10; }
};

// A new row with one reference for the caller.
com::ComPtr<IBusinessObject> MakeRow(const std::string& xm, int32_t count = 0, double amount = 0,
                                     double ratio = 0);

class GridEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// The form is 600x400 with the panel filling it; the viewer is built with the given
// columns (caption, field name, width) after column 0 (the check column).
struct GridFixture : ::testing::Test {
    vcl::TForm* form = nullptr;
    controls::TMorvPanel* panel = nullptr;
    TVSTGridViewer* viewer = nullptr;
    std::vector<com::ComPtr<IBusinessObject>> items;

    void SetUp() override;
    void TearDown() override;

    TVirtualStringTree* Main() const { return viewer->vstMain(); }
    TVirtualStringTree* Footer() const { return viewer->vstFooter(); }
    TVSTFrame* Frame() const { return viewer->Frame; }

    struct ColumnDef {
        std::string caption;
        std::string field;
        int32_t width = 100;
    };
    void AddColumns(const std::vector<ColumnDef>& defs, bool checkColumn = true);
    // Rows into the grid the way the views reload it.
    void Show(const std::vector<com::ComPtr<IBusinessObject>>& rows);
    std::string CellText(uint32_t row, int32_t column);
    // The XM of the rows in tree order.
    std::vector<std::string> Order();
    void Pump() { vcl::Application->ProcessMessages(); }
    // A left click at a point of vstMain's client area.
    void ClickTree(int32_t x, int32_t y, winapi::WPARAM keys = 0);
};

std::string XMOf(IBusinessObject* row);
