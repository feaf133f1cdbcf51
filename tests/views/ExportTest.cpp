// Orvane's view export through the loaded plug-in: each module code opens a new view form
// whose window the host embeds; any other text answers -1. The view loads through the host
// factory from the Brisco plug-in.
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "f_BriscoPublic.h"
#include "winapi/Window.h"

namespace {

class OrvaneExportTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        auto& orvane = Host().Load(std::string(QOR_BIN_DIR) + "liborvane.so");
        // The cast checks nothing: TShowOrvaneProc has to match the signature of the exported
        // function, or the calls go wrong at run time.
        show_ = reinterpret_cast<TShowOrvaneProc>(orvane.Symbol("ShowOrvane"));
        // A fatal failure in SetUp keeps gtest from running the test body, which would call
        // through the null pointer.
        ASSERT_NE(show_, nullptr);
    }
    TShowOrvaneProc show_ = nullptr;
};

// Codes are compared as exact text: unpadded numbers, a trailing blank or a last group one digit
// short all give -1, and so do the empty and the null code.
TEST_F(OrvaneExportTest, ModuleCodesOpenNewViewsAndAnythingElseAnswersMinusOne) {
    struct Case {
        const char* code;
        bool opens;
    } cases[] = {
        {"15-01-00-00", true}, {"15-1-0-0", false},    {"15-01-00-00 ", false},
        {"", false},           {"15-05-00-00", false}, {"15-01-00-0", false},
        {"15-02-00-00", true}, {"15-03-00-00", true},  {"15-04-00-00", true},
    };
    for (const Case& c : cases) {
        int32_t handle = show_(0, c.code, 0);
        EXPECT_EQ(handle != -1, c.opens) << c.code;
        if (c.opens) {
            EXPECT_TRUE(winapi::IsWindow(handle)) << c.code;
        }
    }
    EXPECT_EQ(show_(0, nullptr, 0), -1);
    // The same code with the same arguments gives a new window each time; a view is not reused.
    int32_t first = show_(7, "15-01-00-00", 9);
    int32_t second = show_(7, "15-01-00-00", 9);
    EXPECT_NE(first, second);
}

TEST_F(OrvaneExportTest, TheHostEmbedsTheViewWhichLoadsThroughTheFactory) {
    Declaration("1001", "10013701000000500001");
    int32_t handle = show_(0, "15-01-00-00", 0);
    ASSERT_NE(handle, -1);
    window_->Embed(handle);
    // Until pumps messages while it waits, for up to five seconds. The embedded handle is read
    // only after the first view event has come in.
    ASSERT_TRUE(Until([&] { return !window_->ViewEvents().empty(); }));
    EXPECT_EQ(window_->ViewEvents()[0].Msg, WM_VIEW_HANDLECHANGED);
    vcl::HWND embedded = window_->ViewHandle();
    EXPECT_TRUE(winapi::IsChild(window_->Handle(), embedded));
    winapi::RECT r;
    winapi::GetWindowBounds(embedded, &r);
    EXPECT_EQ(r.Width(), window_->ClientWidth());
    EXPECT_EQ(r.Height(), window_->ClientHeight());
    // The load runs from the message loop after embedding, so its requests have to be waited for
    // too. They show that the view reached the bureau through the host.
    EXPECT_TRUE(Until([&] { return !Services().Bureau().Received("J099").empty(); }));
    EXPECT_TRUE(Until([&] { return Services().Bureau().Received("J120").size() == 1; }));
}

} // namespace
