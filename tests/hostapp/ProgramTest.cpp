// The qorhost program's command lines: the headless picture of a module on a database of
// its own, a module code it does not know, a wrong argument, and the console road after
// "--console" with that road's own options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestDir.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The code stays at -1 when the program could not be started or was ended by a signal; an exit
// status is never negative, so the two cannot be confused.
struct TRun {
    int code = -1;
    std::string output;
};

// Runs qorhost with the arguments; its output (stdout and stderr) goes to a file.
TRun Qorhost(const std::vector<std::string>& args, const fs::path& folder) {
    std::string program = std::string(QOR_BIN_DIR) + "qorhost";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = (folder / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Every folder the program may write to lies inside the test's own.
    std::vector<std::string> env = testdir::OwnFolders(folder);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_", 0) == 0 || std::string(*e).rfind("LSAN_", 0) == 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    TRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    run.output = s.str();
    return run;
}

class ProgramTest : public ::testing::Test {
protected:
    testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();
};

TEST_F(ProgramTest, HeadlessPictureOfAModuleOnItsOwnDatabase) {
    const fs::path picture = folder_ / "module.png";
    const fs::path db = folder_ / "own.db";
    TRun run =
        Qorhost({"--db", db.string(), "--screenshot", picture.string(), "--module", "15-01-00-00"}, folder_);
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_TRUE(fs::exists(picture));
    std::ifstream png(picture, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_TRUE(fs::exists(db)) << "the database named on the command line";
    // The child's XDG_DATA_HOME is the "data" folder here, so this is where the default database
    // would appear.
    EXPECT_FALSE(fs::exists(folder_ / "data" / "qorhost" / "qorhost.db")) << "not the default one";

    // Every module, also one whose load tells the user something: headless, no box waits.
    for (const char* module : {"15-02-00-00", "15-03-00-00", "15-04-00-00"}) {
        const fs::path other = folder_ / (std::string(module) + ".png");
        TRun each =
            Qorhost({"--db", db.string(), "--screenshot", other.string(), "--module", module}, folder_);
        EXPECT_EQ(each.code, 0) << module << each.output;
        EXPECT_TRUE(fs::exists(other)) << module;
    }
}

TEST_F(ProgramTest, WrongArgumentsAndUnknownModules) {
    // Exit code 2 covers an unknown option, an option without its value and, further down, a
    // module that cannot be opened.
    EXPECT_EQ(Qorhost({"--bogus"}, folder_).code, 2);
    EXPECT_EQ(Qorhost({"--db"}, folder_).code, 2);
    TRun run = Qorhost({"--screenshot", (folder_ / "x.png").string(), "--module", "15-09-00-00"}, folder_);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.output.find("模块 15-09-00-00 无法打开。"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(folder_ / "data" / "qorhost" / "qorhost.db")) << "the default database";
}

TEST_F(ProgramTest, TheConsoleRoadRunsAfterItsFlag) {
    TRun run = Qorhost({"--console", "--reset", (folder_ / "console.db").string()}, folder_);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("PayTax_SFXY"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stopped all plug-ins"), std::string::npos) << run.output;
    // The withholding export's notice and every other temporary file go with the run.
    EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << fs::directory_iterator(folder_ / "tmp")->path();
    EXPECT_EQ(Qorhost({"--console", "--bogus"}, folder_).code, 2);
}

} // namespace
