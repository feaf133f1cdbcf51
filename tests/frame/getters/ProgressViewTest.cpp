// The do-nothing progress view: any call, in any order and any number of times, and the
// fixed answers of its functions.
#include <gtest/gtest.h>

#include "f_UIIntf.h"

TEST(DefaultProgressView, AcceptsEveryCallInAnyOrderAndAnswersTheFixedValues) {
    com::ComPtr<IProgressView> view(new TDefaultProgressView());
    IProgressView& v = *view;
    // Repeating the whole sequence would reveal state left over from an earlier round, for example
    // a position or a range still open.
    for (int round = 0; round < 3; ++round) {
        // Close and EndRange come before any Show or BeginRange, and the last BeginRange stays
        // open until the next round, so unbalanced calls are covered as well.
        v.Close();
        v.EndRange();
        v.SetPosition(70);
        v.BeginRange(10, 90);
        v.Show(u"正在获取三方协议信息", 100, u"进度");
        v.SetCaption(u"step");
        v.BeginRange(0, 50);
        v.Procedure19(), v.Procedure20(), v.Procedure21(), v.Procedure22(), v.Procedure23();
        v.Procedure25(), v.Procedure26(), v.Procedure27(), v.Procedure28();
        v.Procedure30(), v.Procedure31(), v.Procedure32(), v.Procedure33(), v.Procedure37(), v.Procedure38();

        // Asked after SetPosition(70), so a view that stored its position would answer 70.
        EXPECT_EQ(v.GetPosition(), 0) << "no position is kept";
        EXPECT_EQ(v.Function36(), -1);
        for (int value :
             {v.Function3(), v.Function5(), v.Function6(), v.Function7(), v.Function8(), v.Function9(),
              v.Function11(), v.Function12(), v.Function16(), v.Function17(), v.Function18()})
            EXPECT_EQ(value, 0);
        // The texts start as "x" because an empty start could not show whether the call cleared
        // them or ignored them.
        WideString a = u"x", b = u"x", c = u"x", d = u"x";
        v.GetText4(a);
        v.GetText13(1, b);
        v.GetText14(2, c);
        v.GetText15(d);
        EXPECT_EQ(a + b + c + d, u"") << "text outs are emptied";
    }
}

TEST(DefaultProgressView, NilIsReplacedAndAGivenViewKept) {
    auto first = EnsureProgressView(nullptr);
    auto second = EnsureProgressView(nullptr);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get()) << "a new one per operation";
    // The fixed -1 identifies the replacement as the do-nothing view.
    EXPECT_EQ(first->Function36(), -1);

    com::ComPtr<IProgressView> mine(new TDefaultProgressView());
    // A given view comes back as the same object, not wrapped or copied.
    EXPECT_EQ(EnsureProgressView(mine.Get()).Get(), mine.Get());
}
