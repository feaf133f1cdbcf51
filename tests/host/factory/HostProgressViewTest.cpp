// The host progress window: positions shown through nested sub-ranges, and the calls of
// an operation inside a range kept within it.
#include <gtest/gtest.h>

#include "HostProgressView.h"

namespace {

com::ComPtr<host::THostProgressView> NewView() {
    return com::ComPtr<host::THostProgressView>(new host::THostProgressView());
}

} // namespace

TEST(HostProgressView, PositionsInsideNestedRangesAreShownWithinThem) {
    auto view = NewView();
    view->Show(u"正在获取三方协议信息", 100, u"进度");
    // A step runs its parts in a fixed order: begin a range, end a range, set a position, then
    // check the bar. A value of -1 skips a part, so one step can end a range and set a position in
    // the range outside it.
    struct Step {
        const char* what;
        int begin = -1, end = -1; // BeginRange(begin, end) when begin >= 0
        bool endRange = false;
        int position = -1; // SetPosition when >= 0
        int bar;           // the bar afterwards
    } steps[] = {
        {"outer position", -1, -1, false, 20, 20},
        {"range 20..60", 20, 60, false, -1, 20},
        {"inner 50 is 40", -1, -1, false, 50, 40},
        {"inner 100 is 60", -1, -1, false, 100, 60},
        {"nested 50..100 of 20..60", 50, 100, false, -1, 60},
        {"inner-most 0 is 40", -1, -1, false, 0, 40},
        {"inner-most 50 is 50", -1, -1, false, 50, 50},
        {"back to 20..60", -1, -1, true, 10, 24},
        {"back to the outer bar", -1, -1, true, 75, 75},
        {"a stray EndRange is ignored", -1, -1, true, 90, 90},
        {"clamped to the maximum", -1, -1, false, 150, 100},
    };
    // One view runs through the whole table, so each step depends on the ranges left open before
    // it. In 20..60 position 50 shows as 20 + 40 * 50 / 100 = 40. The nested 50..100 covers 40..60
    // of the bar, so 50 shows as 50 there. Beginning a range does not move the bar.
    for (auto& s : steps) {
        if (s.begin >= 0) view->BeginRange(s.begin, s.end);
        if (s.endRange) view->EndRange();
        if (s.position >= 0) {
            view->SetPosition(s.position);
            // Callers read back their own scale, not the bar: 50 while the bar is at 40, and 150
            // while it is held at 100.
            EXPECT_EQ(view->GetPosition(), s.position) << s.what << ": the value last set";
        }
        EXPECT_EQ(view->BarPosition(), s.bar) << s.what;
    }
    // The stray EndRange must not have taken the depth below zero.
    EXPECT_EQ(view->RangeDepth(), 0);
}

TEST(HostProgressView, AnOperationInsideARangeKeepsTheWindowOpen) {
    auto view = NewView();
    view->Show(u"正在获取欠税信息", 100, u"进度");
    view->SetPosition(25);
    // The range runs from where the bar stands, 25, up to 50, so the inner position 20 shows as 25
    // + 25 * 20 / 100 = 30.
    view->BeginRange(view->GetPosition(), 50);
    // The called operation shows, moves and closes its own view.
    view->Show(u"正在获取缴款反馈信息", 100, u"进度");
    view->SetPosition(20);
    // Inside a range this only gets recorded. The Close after EndRange is the one that hides the
    // window.
    view->Close();
    EXPECT_TRUE(view->Visible());
    EXPECT_EQ(view->BarPosition(), 30);
    EXPECT_EQ(view->Caption(), u"正在获取缴款反馈信息");
    view->EndRange();
    view->SetPosition(100);
    view->Close();
    EXPECT_FALSE(view->Visible());
    EXPECT_EQ(view->Title(), u"进度");
    // The number after "=>" is the bar, which differs from the argument while a range is open.
    EXPECT_EQ(view->Calls(), (std::vector<std::string>{
                                 "Show(正在获取欠税信息,100,进度)",
                                 "SetPosition(25)=>25",
                                 "BeginRange(25,50)",
                                 "Show(正在获取缴款反馈信息,100,进度)",
                                 "SetPosition(20)=>30",
                                 "Close",
                                 "EndRange",
                                 "SetPosition(100)=>100",
                                 "Close",
                             }));
}
