// Opening an address with the desktop's opener: the caller (the main thread) does not wait for
// it, however long it runs; its end is reaped all the same; an opener that cannot be started is
// told. A stand-in "xdg-open" on PATH blocks on a pipe until the test lets it go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "TestDir.h"
#include "winapi/Shell.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
    testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();
    std::string oldPath_;
};

TEST_F(ShellTest, TheOpenerRunsDetachedAndIsReaped) {
    const fs::path bin = folder_ / "bin", fifo = folder_ / "fifo";
    fs::create_directories(bin);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\n"
               << "printf '%s' \"$1\" > '" << (folder_ / "address").string() << "'\n"
               << "echo $$ > '" << (folder_ / "pid.tmp").string() << "'\n"
               << "mv '" << (folder_ / "pid.tmp").string() << "' '" << (folder_ / "pid").string() << "'\n"
               << "read line < '" << fifo.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":" + oldPath_).c_str(), 1);

    const std::u16string address = u"https://127.0.0.1:8443/dkdj/api/scjy/yljk?content=a%20b;$(x)";
    auto call = std::async(std::launch::async, [&] {
        return winapi::ShellExecuteW(0, u"open", address.c_str(), nullptr, nullptr, 1);
    });
    const bool returned = call.wait_for(30s) == std::future_status::ready;
    // The opener is let go in any case, so that nothing is left waiting.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_ / "pid"); }));
    int writer = -1;
    EXPECT_TRUE(WaitFor([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    if (writer >= 0) {
        EXPECT_EQ(::write(writer, "x\n", 2), 2);
        ::close(writer);
    }
    EXPECT_TRUE(returned) << "the caller waited for the opener";
    EXPECT_GT(call.get(), 32);
    EXPECT_EQ(Read(folder_ / "address"), "https://127.0.0.1:8443/dkdj/api/scjy/yljk?content=a%20b;$(x)");
    // Reaped once it ended: no process of that number is left, not even a zombie.
    const std::string pid = Read(folder_ / "pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(WaitFor([&] { return !fs::exists("/proc/" + pid.substr(0, pid.find('\n'))); }))
        << "the ended opener was not reaped";
}

TEST_F(ShellTest, AnOpenerThatCannotStartIsTold) {
    fs::create_directories(folder_ / "empty");
    setenv("PATH", (folder_ / "empty").c_str(), 1);
    EXPECT_EQ(winapi::ShellExecuteW(0, u"open", u"https://127.0.0.1/", nullptr, nullptr, 1), 2);
    EXPECT_EQ(winapi::ShellExecuteW(0, u"open", u"", nullptr, nullptr, 1), 2);
}

} // namespace
