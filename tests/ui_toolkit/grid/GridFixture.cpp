/*
 * Supplies the grid tests with a Chinese locale, a running application, a visible form with a grid
 * viewer, and rows of a small business class. The environment is set up once for the program, the
 * form and viewer for each test. A test calls AddColumns before Show, then reads cells or row
 * order back through the tree, and messages are pumped after each change so that queued work is
 * done before the checks.
 */
#include "GridFixture.h"

#include "winapi/Messages.h"

QOR_DEFINE_BUSINESS_CLASS(TGridRow, QOR_FIELD(XM), QOR_FIELD(Count), QOR_FIELD(Amount), QOR_FIELD(Ratio),
                          QOR_FIELD(Paid), QOR_FIELD(Day, PropTypes::TDate),
                          QOR_FIELD(Stamp, PropTypes::TDateTime), QOR_FIELD(Flag),
                          QOR_READONLY_PROPERTY(Derived, GetDerived))

namespace {
// The initializer registers the environment during static initialization, ahead of the test run;
// the framework then owns and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GridEnvironment);
}

com::ComPtr<IBusinessObject> MakeRow(const std::string& xm, int32_t count, double amount, double ratio) {
    auto* row = new TGridRow();
    row->XM = rtl::W(xm);
    row->Count = count;
    row->Amount = rtl::Currency::FromDouble(amount);
    row->Ratio = ratio;
    return com::ComPtr<IBusinessObject>(row);
}

std::string XMOf(IBusinessObject* row) {
    WideString text;
    row->GetPropertyTextByName(u"XM", text);
    return rtl::U8(text);
}

void GridEnvironment::SetUp() {
    rtl::SetLocaleFormatSettings(rtl::TFormatSettings::Chinese());
    rtl::FormatSettings() = rtl::TFormatSettings::Chinese();
    vcl::InitializeApplication();
}

void GridEnvironment::TearDown() {
    vcl::FinalizeApplication();
}

void GridFixture::SetUp() {
    form = vcl::NewForm<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 600, 400);
    panel = new controls::TMorvPanel(form);
    panel->SetParent(form);
    panel->SetBorderOuter(controls::TFrameStyle::fsNone);
    panel->SetAlign(vcl::TAlign::alClient);
    viewer = new TVSTGridViewer(panel);
    form->Show();
    Pump();
}

void GridFixture::TearDown() {
    // The viewer goes first because it was built on the panel, which belongs to the form.
    delete viewer;
    form->Free();
}

void GridFixture::AddColumns(const std::vector<ColumnDef>& defs, bool checkColumn) {
    viewer->Columns->Clear();
    // The check column takes index 0 and moves the defined columns up by one.
    if (checkColumn) {
        TVSTColumn* c = viewer->Columns->Add();
        c->SetWidth(30);
        c->SetFixed(true);
    }
    for (const ColumnDef& d : defs) {
        TVSTColumn* c = viewer->Columns->Add();
        c->SetCaption(d.caption);
        c->SetFieldName(d.field);
        c->SetWidth(d.width);
    }
    viewer->BuildColumns();
    Pump();
}

void GridFixture::Show(const std::vector<com::ComPtr<IBusinessObject>>& rows) {
    viewer->BeginUpdate();
    viewer->Rows.Clear();
    for (const auto& r : rows)
        viewer->Rows.Add(r);
    viewer->ShowData();
    viewer->EndUpdate();
    Pump();
}

std::string GridFixture::CellText(uint32_t row, int32_t column) {
    return rtl::U8(Main()->GetText(Main()->NodeAt(row), column));
}

std::vector<std::string> GridFixture::Order() {
    std::vector<std::string> order;
    for (PVirtualNode n = Main()->GetFirst(); n; n = Main()->GetNext(n)) {
        // A virtual tree sets nodes up lazily, so each is initialized before its row is asked for.
        Main()->InitNode(n);
        order.push_back(XMOf(viewer->MainViewer->RowOf(n)));
    }
    return order;
}

void GridFixture::ClickTree(int32_t x, int32_t y, winapi::WPARAM keys) {
    Main()->Perform(winapi::WM_LBUTTONDOWN, keys | winapi::MK_LBUTTON, winapi::MakeLParam(x, y));
    // The button flag is left out because the button is already up in this message.
    Main()->Perform(winapi::WM_LBUTTONUP, keys, winapi::MakeLParam(x, y));
    Pump();
}
