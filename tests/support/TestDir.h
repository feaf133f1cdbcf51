// A folder that belongs to one running test and no one else: made fresh with mkdtemp under
// $QOR_TEST_OUTPUT/work (else the system's temporary folder), named after the process and the
// test's full name, so that tests run side by side, and two runs on one machine, never share a
// file. It goes when the test ends, unless the test failed or Keep() was called; a kept folder
// is named on stderr so that a person can find it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testdir {

class TestDir {
public:
    TestDir() : TestDir(FullTestName()) {}
    // For folders made outside a test (a suite's shared set-up): named by the tag.
    explicit TestDir(const std::string& tag) {
        std::error_code ec;
        const std::filesystem::path base = Base();
        std::filesystem::create_directories(base, ec);
        std::string pattern = (base / (Safe(tag) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder from " + pattern);
        path_ = pattern;
    }
    ~TestDir() {
        if (keep_ || ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "test folder kept: %s\n", path_.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    // The path with a trailing separator, for interfaces that append file names to a folder.
    std::string Folder() const { return path_.string() + "/"; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // Keeps the folder after a passing test too: it holds something for a person to look at.
    void Keep() { keep_ = true; }

private:
    static std::filesystem::path Base() {
        if (const char* out = std::getenv("QOR_TEST_OUTPUT"); out && *out)
            return std::filesystem::path(out) / "work";
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        return ec ? std::filesystem::path("/tmp") : tmp;
    }
    static std::string FullTestName() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!info) return "suite";
        return std::string(info->test_suite_name()) + "." + info->name();
    }
    // Parameterised tests have "/" in their names; a file name holds at most 255 bytes.
    static std::string Safe(std::string name) {
        for (char& c : name)
            if (c == '/' || c == ' ') c = '_';
        if (name.size() > 160) name.resize(160);
        return name;
    }

    std::filesystem::path path_;
    bool keep_ = false;
};

// The environment entries that put every folder a started program may write to (home, the
// XDG folders, the temporary folder) inside folder, made here.
inline std::vector<std::string> OwnFolders(const std::filesystem::path& folder) {
    std::vector<std::string> env = {"HOME=" + folder.string()};
    const std::pair<const char*, const char*> entries[] = {
        {"XDG_DATA_HOME", "data"},   {"XDG_STATE_HOME", "state"},    {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"}};
    for (const auto& [name, sub] : entries) {
        std::filesystem::create_directories(folder / sub);
        env.push_back(std::string(name) + "=" + (folder / sub).string());
    }
    // Qt refuses a runtime folder that others may read.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    return env;
}

} // namespace testdir
