/*
 * Runs file streams on real files below a directory that each fixture object holds, and a memory
 * stream with no file at all. Most of the file tests write through one stream, close it by leaving
 * its block, and then open the same path again. That order matters, because an open stream can
 * refuse the next one its access. Written bytes are read back through a separate helper rather
 * than through the stream.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FileText.h"
#include "TestDir.h"
#include "rtl/Streams.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class StreamTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Contents(const std::string& path) { return testfiles::ReadAll(path); }
    testdir::TestDir dir_;
};

} // namespace

TEST_F(StreamTest, CreateTruncatesAndWritesExactBytes) {
    std::string path = Path("a.bin");
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("0123456789", 10);
    }
    {
        TFileStream f(path, fmCreate);
        // The zero byte shows that the count sets the length, not a terminator.
        f.WriteBuffer("ab\0c", 4);
        EXPECT_EQ(f.Size(), 4);
    }
    EXPECT_EQ(Contents(path), std::string("ab\0c", 4));

    TFileStream r(path, fmOpenRead | fmShareDenyWrite);
    r.SetPosition(1);
    char buf[8] = {};
    // Position 1 of 4 bytes leaves 3, so Read returns a short count. ReadBuffer below throws
    // instead when it cannot deliver all 5.
    EXPECT_EQ(r.Read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), std::string("b\0c", 3));
    r.SetPosition(0);
    EXPECT_THROW(r.ReadBuffer(buf, 5), EReadError);
}

TEST_F(StreamTest, OpenFailuresNameTheFile) {
    std::string missing = Path("missing.txt");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // rfind with start 0 can match only at index 0, so this tests the beginning of the message
        // and leaves the reason after it open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.what();
    }
    std::string noFolder = Path("no/such/folder.txt");
    try {
        TFileStream f(noFolder, fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + noFolder + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(TFileStream(dir_.String(), fmOpenRead), EFOpenError) << "a folder is not a file";
}

TEST_F(StreamTest, AReaderThatDeniesWritersKeepsTheFile) {
    std::string path = Path("shared.txt");
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("keep", 4);
    }
    {
        TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
        TFileStream second(path, fmOpenRead | fmShareDenyWrite); // readers share
        EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
        EXPECT_EQ(Contents(path), "keep") << "a refused create truncates nothing";
    }
    TFileStream writer(path, fmCreate);
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
}

TEST(MemoryStream, ReadWriteSeek) {
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    // 5 - 2 = 3, so "lo" is overwritten and the size stays 5.
    m.Seek(-2, soEnd);
    m.WriteBuffer("p!", 2);
    EXPECT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()), "help!");
    // Two bytes past the end: writing one byte at 7 gives size 8 and leaves bytes 5 and 6 as the
    // gap.
    m.SetPosition(7);
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.Size(), 8);
    EXPECT_EQ(m.Bytes()[5], '\0') << "a gap reads as zeros";
    m.SetPosition(6);
    char buf[4] = {};
    EXPECT_EQ(m.Read(buf, 4), 2);
    m.SetSize(3);
    // The read left the position at 8; shrinking pulls it back to the new end.
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Read(buf, 1), 0);
}
