// The main window with the four payment modules: a module opens its view once through
// Orvane's export and embeds it; a code the plug-in does not know says so. A picture of the
// window with the tripartite view open is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <QPixmap>
#include <QWidget>

#include "HostShareData.h"
#include "MainWindow.h"
#include "ScjyFixture.h"
#include "winapi/Window.h"

namespace {

using TShowOrvaneProc = int32_t(STDCALL*)(int32_t, const char*, int32_t);

// Runs the real main window on the payment fixture, with liborvane.so loaded and its ShowOrvane
// export behind the window's opener. The opener counts its calls, which lets a test tell a view
// shown again from one made anew. Embedding and painting depend on messages, so tests pump them
// with Until, which waits for a condition, or with Settle, which waits for a fixed time.
class MainWindowTest : public ScjyTest {
protected:
    void SetUp() override {
        ScjyTest::SetUp();
        Services().Funcs().SetShareData(new host::THostShareData());
        auto show = reinterpret_cast<TShowOrvaneProc>(
            Host().Load(std::string(QOR_BIN_DIR) + "liborvane.so").Symbol("ShowOrvane"));
        ASSERT_NE(show, nullptr);
        // Captures show by value because the window calls this long after SetUp has returned. The
        // count goes up before the call, so a code the plug-in refuses is counted too.
        window_ = vcl::NewForm<qorhost::TMainWindow>(vcl::Application, [this, show](const char* code) {
            ++opened_;
            return show(0, code, 0);
        });
        window_->Show();
    }
    void TearDown() override {
        window_->Free();
        // Handles what freeing the window left in the queue while the fixture's host and services
        // still exist.
        vcl::Application->ProcessMessages();
        ScjyTest::TearDown();
    }
    // Pumps until done() holds; the bound only guards against a hang.
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            vcl::Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Pumps for the whole time given, for cases such as painting where there is no condition to
    // wait for.
    void Settle(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            vcl::Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    qorhost::TMainWindow* window_ = nullptr;
    int opened_ = 0;
};

TEST_F(MainWindowTest, AModuleOpensItsViewOnceAndAnUnknownOneSaysSo) {
    EXPECT_EQ(qorhost::Modules().size(), 4u);
    ASSERT_TRUE(window_->OpenModule("15-01-00-00"));
    host::THostViewWindow* holder = window_->ModuleWindow("15-01-00-00");
    ASSERT_NE(holder, nullptr);
    // The view becomes a child of the holder only once messages have been handled, so this waits
    // instead of checking at once.
    EXPECT_TRUE(Until([&] { return winapi::IsChild(holder->Handle(), holder->ViewHandle()); }));
    EXPECT_EQ(window_->StatusText(), "  15-01-00-00  三方协议缴款");

    EXPECT_FALSE(window_->OpenModule("15-09-00-00"));
    EXPECT_EQ(window_->StatusText(), "  模块 15-09-00-00 无法打开。");
    // The failed attempt changes the status text but not the current module.
    EXPECT_EQ(window_->CurrentModule(), "15-01-00-00");

    ASSERT_TRUE(window_->OpenModule("15-01-00-00"));
    // The two calls are the first opening and the unknown code; the third OpenModule finds its
    // window and does not reach the opener.
    EXPECT_EQ(opened_, 2) << "the open view is shown again, not made anew";
    EXPECT_EQ(window_->ModuleWindow("15-01-00-00"), holder);
}

TEST_F(MainWindowTest, PictureOfTheMainWindowWithTheTripartiteView) {
    PayRow li;
    li.nsrid = "1002";
    li.sbxh = "10013701000000500002";
    // Stored before the module opens, so that the view can find the row when it loads.
    InsertPayRow(li);
    ASSERT_TRUE(window_->OpenModule("15-01-00-00"));
    Settle(300);
    std::filesystem::path folder = std::filesystem::path(TestOutputFolder()) / "screenshots";
    std::filesystem::create_directories(folder);
    // The native handle behind the window is a QWidget, which can paint itself into a picture
    // without a visible screen.
    auto* widget = static_cast<QWidget*>(winapi::GetNativeHandle(window_->Handle()));
    ASSERT_NE(widget, nullptr);
    QImage picture = widget->grab().toImage();
    EXPECT_EQ(picture.width(), window_->Width());
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "main_window.png").string()), "PNG"));
}

} // namespace
