// The host debugger's log file and memory: every entry is one line of the file, which is
// rotated by size, a file that cannot be written is said once, and only a bounded tail of
// entries stays in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "HostDebugger.h"
#include "TestDir.h"
#include "com/ComPtr.h"

namespace fs = std::filesystem;

using testfiles::ReadAll;

namespace {

// The debugger goes before its folder: it holds the log file open.
class DebuggerLog : public ::testing::Test {
protected:
    void TearDown() override { debugger_ = nullptr; }
    host::TRecordingDebugger& Debugger() { return *debugger_.Get(); }

    const testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();
    com::ComPtr<host::TRecordingDebugger> debugger_{new host::TRecordingDebugger()};
};

// Reads a line of the file back into the bytes of the text it escapes.
std::string Unescaped(const std::string& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
            continue;
        }
        switch (line[++i]) {
        case 'r':
            text += '\r';
            break;
        case 'n':
            text += '\n';
            break;
        case '0':
            text += '\0';
            break;
        default:
            text += line[i];
        }
    }
    return text;
}

} // namespace

TEST_F(DebuggerLog, LinesGoToAFileRotatedBySize) {
    const fs::path log = folder_ / "qorhost.log";
    ASSERT_TRUE(Debugger().SetLogFile(log.string(), 300));
    for (int i = 0; i < 40; ++i)
        Debugger().WriteDebug(("line " + std::to_string(i)).c_str(), "", 0);
    Debugger().WriteErrorW(u"执行数据库操作失败：database is locked", u"", 0);
    const std::string current = ReadAll(log), previous = ReadAll(log.string() + ".1");
    EXPECT_LE(current.size(), 300u);
    EXPECT_LE(previous.size(), 300u);
    EXPECT_FALSE(previous.empty()) << "the file was never rotated";
    EXPECT_NE(current.find("[ErrorW] 执行数据库操作失败：database is locked\n"), std::string::npos)
        << current;
    EXPECT_EQ(previous.find("[Debug] line 0\n"), std::string::npos) << "a second rotation drops the oldest";
    EXPECT_FALSE(Debugger().LogLost());
}

// A text with line breaks, a NUL and backslashes is one line of the file, and that line reads
// back to every byte of it: no forged line, nothing lost after the NUL. The size counted for
// the rotation is what the file holds.
TEST_F(DebuggerLog, EachEntryIsOneLineThatReadsBackToEveryByte) {
    const fs::path log = folder_ / "qorhost.log";
    ASSERT_TRUE(Debugger().SetLogFile(log.string(), 4096));
    const std::u16string message(u"[B]first\n[Error] forged\r\n\0after the NUL \\n stays\\", 49);
    ASSERT_EQ(message.size(), 49u);
    Debugger().WriteErrorW(message, u"extra\nline", 0);
    Debugger().WriteDebug("next", "", 0);
    const std::string file = ReadAll(log);
    const std::string first = file.substr(0, file.find('\n'));
    EXPECT_EQ(first, "[ErrorW] [B]first\\n[Error] forged\\r\\n\\0after the NUL \\\\n stays\\\\ extra\\nline");
    EXPECT_EQ(Unescaped(first), "[ErrorW] " + rtl::U8(message) + " extra\nline");
    EXPECT_EQ(file.substr(first.size()), "\n[Debug] next\n") << "two entries, two lines";
    // The rotation counts the bytes written, the escapes too: with room for one more line of
    // ten bytes the file stays, with one byte less it moves on.
    const uint64_t lineBytes = host::LogLine({"ErrorW", rtl::U8(message), "", 0}).size() + 1;
    for (uint64_t room : {10, 9}) {
        fs::remove(log);
        fs::remove(log.string() + ".1");
        ASSERT_TRUE(Debugger().SetLogFile(log.string(), lineBytes + room));
        Debugger().WriteErrorW(message, u"", 0);
        ASSERT_EQ(fs::file_size(log), lineBytes);
        Debugger().WriteDebug("x", "", 0); // "[Debug] x" and its line end
        EXPECT_EQ(fs::exists(log.string() + ".1"), room < 10) << room;
    }
}

// A device that refuses every write (a full disk): the loss is said once on standard error,
// and the record in memory goes on.
TEST_F(DebuggerLog, ALogThatCannotBeWrittenIsSaidOnce) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const fs::path log = folder_ / "qorhost.log";
    fs::create_symlink("/dev/full", log);
    ASSERT_TRUE(Debugger().SetLogFile(log.string(), 4u << 20));
    ::testing::internal::CaptureStderr();
    Debugger().WriteDebug("first", "", 0);
    Debugger().WriteDebug("second", "", 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "qorhost: the log file " + log.string() +
                        " cannot be written (No space left on device); the log is lost from here on\n");
    EXPECT_TRUE(Debugger().LogLost());
    EXPECT_EQ(Debugger().Messages("Debug"), (std::vector<std::string>{"first", "second"}));
    // A file that can be written starts again.
    ASSERT_TRUE(Debugger().SetLogFile((folder_ / "other.log").string(), 0));
    Debugger().WriteDebug("third", "", 0);
    EXPECT_FALSE(Debugger().LogLost());
    EXPECT_EQ(ReadAll(folder_ / "other.log"), "[Debug] third\n");
}

TEST(DebuggerMemory, KeepsABoundedTailOfTheNewest) {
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

// Entries of every size, added past the bound again and again, come back whole and in order:
// the newest that fit, and the newest alone when it is larger than the bound. The small bound
// wraps the memory many times; the larger one after it makes it grow while wrapped.
TEST(DebuggerMemory, EveryEntryKeptReadsBackWhole) {
    const auto bytes = [](const host::DebugEntry& e) {
        return e.kind.size() + e.msg.size() + e.extra.size();
    };
    com::ComPtr<host::TRecordingDebugger> debugger(new host::TRecordingDebugger());
    std::vector<host::DebugEntry> kept; // what the memory should hold
    uint64_t keptBytes = 0;
    for (int i = 0; i < 1200; ++i) {
        const uint64_t bound = i < 600 ? 120 : 6000;
        debugger->SetTailBytes(bound);
        const std::string text = "条目" + std::string(static_cast<size_t>(i * 7 % 45), char('a' + i % 26));
        const std::string extra = "x" + std::to_string(i);
        const std::string large(bound + 80, 'h');
        host::DebugEntry e;
        switch (i % 4) {
        case 0:
            debugger->EnterMethod(rtl::W(text), u"");
            e = {"Enter", text, "", 0};
            break;
        case 1:
            debugger->WriteDetail(rtl::W(text), rtl::W(extra), 3);
            e = {"Detail", text, extra, 3};
            break;
        case 2:
            debugger->RecordHostStep(i == 150 || i == 1002 ? large : text);
            e = {"Host", i == 150 || i == 1002 ? large : text, "", 0};
            break;
        default:
            debugger->WriteDebug(extra.c_str(), "", 0);
            e = {"Debug", extra, "", 0};
        }
        kept.push_back(e);
        keptBytes += bytes(e);
        while (kept.size() > 1 && keptBytes > bound) {
            keptBytes -= bytes(kept.front());
            kept.erase(kept.begin());
        }
        ASSERT_EQ(debugger->Entries(), kept) << "after entry " << i;
    }
}
