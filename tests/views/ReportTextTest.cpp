// A report box crosses to the host in the ANSI code page: a name outside code page 936
// arrives whole, not as "?".
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "f_FrmYLJSView.h"

namespace {

class TReportingView : public TfrmYLJSView {
public:
    using TfrmPayViewBase::Report;
    using TfrmYLJSView::TfrmYLJSView;
};

using ReportTextTest = ViewsTest;

TEST_F(ReportTextTest, ANameOutsideCodePage936ReachesTheReportBoxWhole) {
    auto* view = Open<TReportingView>();
    UI().ClearCalls();
    view->Report("刘䶮[居民身份证:370102198001011234]缴款状态为【缴款成功】。");
    EXPECT_EQ(Boxes(), (std::vector<host::THostUIService::TCall>{
                           {"MessageBoxEx", "刘䶮[居民身份证:370102198001011234]缴款状态为【缴款成功】。",
                            "提示信息"}}));
}

} // namespace
