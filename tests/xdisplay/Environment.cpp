// The program's own X server for every test, and the class library on it (xcb, not
// offscreen): started before Qt, stopped after it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "XServer.h"
#include "vcl/Forms.h"

namespace {

class XDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string error = server_.Start(kScreenWidth, kScreenHeight);
        ASSERT_EQ(error, "");
        setenv("DISPLAY", server_.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        vcl::InitializeApplication();
    }
    void TearDown() override {
        vcl::FinalizeApplication();
        server_.Stop();
    }

    // Smaller than the common office screen, so that a dialog placed for that would show.
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 800;

private:
    TXServer server_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment);

} // namespace
