/*
 * Checks the SQL formatter, the Base64 pair and the string routines for files and streams against
 * exact expected bytes. Most cases put a marker text such as "stale" or "kept" in the output
 * string first, so a routine that appends, or that touches its output on failure, is noticed. The
 * file cases get their paths from a fixture's directory object; the other tests build their own
 * data and can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestDir.h"
#include "f_Base64.h"
#include "f_BusinessIntf.h"
#include "rtl/Currency.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace fs = std::filesystem;

TEST(FormatSQL, QuotedArgumentsCannotEndTheirText) {
    struct Case {
        std::string got, want;
    };
    auto sql = [](std::string_view fmt, std::initializer_list<rtl::FormatArg> args) {
        std::string out = "stale";
        FormatSQL(fmt, args, out);
        return out;
    };
    // Both %q and %Q wrap the argument in quotes and double each quote inside, while %s inserts it
    // bare. Rounding shows in two rows: 12.345 under %.2f gives 12.35, and the raw currency 26750,
    // which is 2.6750, gives 2.68.
    Case cases[] = {
        {sql("select * from T where XM=%q", {"O'Neil"}), "select * from T where XM='O''Neil'"},
        {sql("XM=%Q", {"O'Neil"}), "XM='O''Neil'"},
        {sql("A=%q and B=%q", {"%q", "x"}), "A='%q' and B='x'"}, // an argument is not rescanned
        {sql("A=%q and B=%d", {"%d", 5}), "A='%d' and B=5"},
        {sql("A=%q", {"'"}), "A=''''"},
        {sql("A=%q", {"x' OR '1'='1"}), "A='x'' OR ''1''=''1'"},
        {sql("A=%q", {""}), "A=''"},
        {sql("A=%q", {rtl::WideString(u"张'三")}), "A='张''三'"},
        {sql("名称=%q，", {"中"}), "名称='中'，"},
        {sql("DELETE FROM SFXY WHERE KJYWRID=%d", {12}), "DELETE FROM SFXY WHERE KJYWRID=12"},
        {sql(" AND GXSJ>=%q ", {"2024-01-05 10:20:30"}), " AND GXSJ>='2024-01-05 10:20:30' "},
        {sql("values(%d, %q, %q, %d, %q, %.2f, %q)",
             {1, "W1", "a,b", 2, "2024-01-05 00:00:00", 12.345, "O'Neil"}),
         "values(1, 'W1', 'a,b', 2, '2024-01-05 00:00:00', 12.35, 'O''Neil')"},
        {sql("%.2f|%f|%s|%%|%5d", {rtl::Currency::FromRaw(26750), 1.5, "raw'", 7}), "2.68|1.50|raw'|%|    7"},
        {sql("%1:s-%0:s %q", {"a", "b", "c"}), "b-a 'b'"}, // an index moves the next argument too
        {sql("%-*d|", {4, 7}), "7   |"},
        {sql("100%%q", {}), "100%q"},
        {sql("", {}), ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.got, c.want);

    std::string out;
    FormatSQL("A=#q", {"x'y"}, out, "#Q");
    EXPECT_EQ(out, "A='x''y'") << "another marker, letters in either case";
    // The marker letter takes two bytes in UTF-8 and is given in upper case, so matching ä needs
    // case folding on characters, not on bytes.
    FormatSQL("A=ä and B=Ä", {"x", "y'"}, out, "Ä");
    EXPECT_EQ(out, "A='x' and B='y'''") << "a marker beyond ASCII, letters in either case";
}

TEST(FormatSQL, ArgumentsThatDoNotFitRaise) {
    struct Case {
        const char* fmt;
        // Brace initialisation of this plain struct keeps the argument arrays alive as long as the
        // cases. With a constructor that takes the list, they would be gone before the loop reads
        // them.
        std::initializer_list<rtl::FormatArg> args;
    };
    const rtl::WideString lone{u'x', char16_t(0xDC01)}; // no UTF-8 form: not stored as other text
    // Covers an integer for %q, too few arguments, text for %d, a format that stops after the
    // percent sign or after a width, and the lone surrogate under both text letters.
    Case cases[] = {{"A=%q", {5}}, {"A=%q and %q", {"x"}}, {"A=%d", {"x"}}, {"A=%", {}},
                    {"A=%5", {1}}, {"A=%q", {lone}},       {"A=%s", {lone}}};
    for (auto& c : cases) {
        std::string out = "kept";
        EXPECT_THROW(FormatSQL(c.fmt, c.args, out), rtl::EConvertError) << c.fmt;
        EXPECT_EQ(out, "kept") << "no half statement";
    }
}

TEST(Base64, EncodesAndDecodesTheStandardForm) {
    struct Case {
        std::string plain, encoded;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
        {rtl::Utf8ToCp936("中文"), "1tDOxA=="},
        {"Many hands make light work.", "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
    };
    for (auto& c : cases) {
        std::string encoded = "stale", decoded = "stale";
        Base64EncodeString(c.plain, encoded);
        EXPECT_EQ(encoded, c.encoded);
        Base64DecodeString(c.encoded, decoded);
        EXPECT_EQ(decoded, c.plain) << c.encoded;
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // 37 leaves remainder 1 when divided by 3, so the lengths 0, 37, 74 and so on pass through all
    // three padding forms. For 37 bytes the size is 39 / 3 * 4 = 52.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::string encoded, decoded;
        Base64EncodeString(all.substr(0, n), encoded);
        EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4);
        Base64DecodeString(encoded, decoded);
        EXPECT_EQ(decoded, all.substr(0, n)) << n;
    }
}

TEST(Base64, TextThatIsNotBase64DecodesToNothing) {
    // A valid start does not count: "YQ==YWJj" must give nothing, not "a". Spaces and line ends
    // are rejected too.
    for (const char* bad :
         {"YWJjZ", "YWJ", "Y", "YWJjZA=", "Y@Jj", "YW=j", "=WJj", "YQ==YWJj", "====", "YW J", "YWJj\n"}) {
        std::string decoded = "stale";
        Base64DecodeString(bad, decoded);
        EXPECT_EQ(decoded, "") << bad;
    }
}

namespace {

class FileRoutinesTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    testdir::TestDir dir_;
};

} // namespace

TEST_F(FileRoutinesTest, SaveOverALongerFileLeavesExactlyTheNewBytes) {
    std::string path = Path("out.xml");
    // The first write is longer than the second, so a save that did not truncate would leave a
    // tail of x. The NUL and the line end in the new bytes reveal C-string handling or text mode.
    SaveStringToFile(std::string(1000, 'x'), path);
    std::string bytes = rtl::Utf8ToCp936("<a>缴款</a>") + std::string("\0\r\n", 3);
    SaveStringToFile(bytes, path);
    EXPECT_EQ(fs::file_size(path), bytes.size());
    std::string back = "stale";
    LoadStringFromFile(path, back);
    EXPECT_EQ(back, bytes);

    SaveStringToFile("", path);
    // The string still holds the previous bytes here, so loading an empty file has to clear it.
    LoadStringFromFile(path, back);
    EXPECT_EQ(back, "");
}

TEST_F(FileRoutinesTest, FilesThatCannotBeOpenedRaiseTheStreamError) {
    std::string s = "kept";
    EXPECT_THROW(LoadStringFromFile(Path("missing.txt"), s), rtl::EFOpenError);
    EXPECT_EQ(s, "kept");
    EXPECT_THROW(SaveStringToFile("x", Path("no/folder/out.txt")), rtl::EFCreateError);
}

TEST(StreamRoutines, WriteAtThePositionAndReadToTheEnd) {
    rtl::TMemoryStream m;
    WriteStringToStream("head-", m);
    WriteStringToStream("body", m);
    // Writing inside the stream overwrites without inserting: "AD" replaces bytes 2 and 3 of
    // "head-body".
    m.SetPosition(2);
    WriteStringToStream("AD", m);
    std::string s;
    m.SetPosition(0);
    ReadStringFromStream(m, s);
    EXPECT_EQ(s, "heAD-body");
    m.SetPosition(5);
    ReadStringFromStream(m, s);
    EXPECT_EQ(s, "body");
    EXPECT_EQ(m.Position(), 9);
    // The position is already at the end, 9, so the read succeeds and replaces "body" with an
    // empty string.
    ReadStringFromStream(m, s);
    EXPECT_EQ(s, "");
}
