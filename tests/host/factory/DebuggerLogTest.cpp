// The host debugger's log file and memory: every line goes to the file, which is rotated by
// size, and only a bounded tail of entries stays in memory.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileText.h"
#include "HostDebugger.h"
#include "TestDir.h"
#include "com/ComPtr.h"

namespace fs = std::filesystem;

using testfiles::ReadAll;

TEST(DebuggerLog, LinesGoToAFileRotatedBySize) {
    const testdir::TestDir dir;
    const fs::path log = dir / "qor.log";
    com::ComPtr<host::TRecordingDebugger> debugger(new host::TRecordingDebugger());
    ASSERT_TRUE(debugger->SetLogFile(log.string(), 300));
    for (int i = 0; i < 40; ++i)
        debugger->WriteDebug(("line " + std::to_string(i)).c_str(), "", 0);
    debugger->WriteErrorW(u"执行数据库操作失败：database is locked", u"", 0);
    const std::string current = ReadAll(log), previous = ReadAll(log.string() + ".1");
    EXPECT_LE(current.size(), 300u);
    EXPECT_LE(previous.size(), 300u);
    EXPECT_FALSE(previous.empty()) << "the file was never rotated";
    EXPECT_NE(current.find("[ErrorW] 执行数据库操作失败：database is locked\n"), std::string::npos)
        << current;
    EXPECT_EQ(previous.find("[Debug] line 0\n"), std::string::npos) << "a second rotation drops the oldest";
    debugger = nullptr;
}

TEST(DebuggerLog, MemoryKeepsABoundedTailOfTheNewest) {
    com::ComPtr<host::TRecordingDebugger> debugger(new host::TRecordingDebugger());
    debugger->SetTailBytes(100);
    for (int i = 0; i < 50; ++i)
        debugger->WriteDebug(("entry " + std::to_string(i)).c_str(), "", 0);
    auto entries = debugger->Entries();
    ASSERT_FALSE(entries.empty());
    uint64_t held = 0;
    for (const auto& e : entries)
        held += e.kind.size() + e.msg.size() + e.extra.size();
    EXPECT_LE(held, 100u);
    EXPECT_EQ(entries.back().msg, "entry 49");
    EXPECT_GT(debugger->TotalBytes(), 500u) << "every entry ever added is counted";
}
