// The feedback wait dialog: the percentages and the bar over the host's ticks, and no wait
// at all without ticks.
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "f_frmAutoFeedback.h"

namespace {

using AutoFeedbackTest = ViewsTest;

// The timer handler is called by hand, so no real time passes while the percentages run. A dialog
// of N ticks takes N + 1 calls, because the first one shows 0 %. With 3 ticks the calls show 0,
// 33, 66 and 100, each share of 100 cut down to a whole number.
TEST_F(AutoFeedbackTest, TicksRunThePercentagesUpToTheFullBar) {
    struct Case {
        int32_t ticks;
        std::vector<std::string> shown;
        int32_t fullWidth;
    } cases[] = {
        {3, {"请稍后（0%）", "请稍后（33%）", "请稍后（66%）", "请稍后（100%）"}, 367},
        {10,
         {"请稍后（0%）", "请稍后（10%）", "请稍后（20%）", "请稍后（30%）", "请稍后（40%）", "请稍后（50%）",
          "请稍后（60%）", "请稍后（70%）", "请稍后（80%）", "请稍后（90%）", "请稍后（100%）"},
         367},
    };
    for (const Case& c : cases) {
        Host().GlobalAccess().SysParams().SetAutoFeedbackTicks(c.ticks);
        auto* dialog = vcl::NewForm<TfrmAutoFeedback>(vcl::Application);
        EXPECT_EQ(dialog->TotalTicks, c.ticks);
        EXPECT_EQ(dialog->lbl2->Text(), "您的缴款请求已接收成功，正在为你获取缴款结果。");
        std::vector<std::string> shown;
        int32_t ticks = 0;
        // The cap of 20 ends the loop when a dialog never sets its result. It has to stay above
        // 11, the number of calls the ten-tick case needs.
        while (dialog->ModalResult() == vcl::mrNone && ticks < 20) {
            dialog->tmr1Timer(nullptr);
            shown.push_back(dialog->lbl3->Text());
            ++ticks;
        }
        EXPECT_EQ(shown, c.shown) << c.ticks;
        EXPECT_EQ(ticks, c.ticks + 1) << "closes on the tick that shows 100 %";
        EXPECT_EQ(dialog->imgProcessInner->Width(), c.fullWidth);
        if (c.ticks == 3) {
            dialog->Show();
            SavePicture("dialog_auto_feedback", dialog);
        }
        dialog->Free();
    }
}

TEST_F(AutoFeedbackTest, NoTicksMeansNoWait) {
    for (int32_t ticks : {0, -5}) {
        Host().GlobalAccess().SysParams().SetAutoFeedbackTicks(ticks);
        auto started = std::chrono::steady_clock::now();
        // This call blocks for as long as the dialog waits, so the elapsed time shows whether
        // there was a wait.
        ShowAutoFeedback();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << ticks;
        auto* dialog = vcl::NewForm<TfrmAutoFeedback>(vcl::Application);
        // A dialog made without ShowAutoFeedback has to close on its first tick for 0 and for -5
        // alike.
        dialog->tmr1Timer(nullptr);
        EXPECT_EQ(dialog->ModalResult(), vcl::mrOk) << ticks;
        dialog->Free();
    }
}

} // namespace
