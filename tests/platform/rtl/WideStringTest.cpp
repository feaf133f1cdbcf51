#include <gtest/gtest.h>

#include "rtl/WideString.h"

TEST(WideString, Utf8RoundTrip) {
    // The last string carries its length so that its leading NUL is kept.
    for (std::string s : std::initializer_list<std::string>{"", "abc", "缴款请求发送成功",
                                                            "a\xF0\x9F\x98\x80z", std::string("\0x", 2)}) {
        EXPECT_EQ(rtl::WideToUtf8(rtl::Utf8ToWide(s)), s);
    }
    EXPECT_EQ(rtl::Utf8ToWide("\xF0\x9F\x98\x80").size(), 2u); // a surrogate pair
}

TEST(WideString, BadInputIsReplacedNotThrown) {
    EXPECT_EQ(rtl::Utf8ToWide("a\xFF"
                              "b"),
              u"a\uFFFDb");
    // A cut-off sequence gives one replacement character, not one for each byte.
    EXPECT_EQ(rtl::Utf8ToWide("\xE4\xB8"), u"\uFFFD");
    EXPECT_EQ(rtl::Utf8ToWide("\xC0\xAF"), u"\uFFFD"); // overlong
    EXPECT_EQ(rtl::WideToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
}

TEST(WideString, TheAnsiCodePage) {
    // Code page 936 bytes for its own characters; GB18030 bytes for the others, which 936
    // would lose as "?".
    struct Case {
        const char* utf8;
        std::string ansi;
    } cases[] = {
        {"中文a", "\xD6\xD0\xCE\xC4"
                  "a"},
        {"年月日", "\xC4\xEA\xD4\xC2\xC8\xD5"},
        {"刘䶮", "\xC1\xF5\xFE\x9F"},
        {"x\xF0\x9F\x98\x80y", "x\x94\x39\xFC\x36y"},
        // 936's own byte for the euro sign, also beside a pair whose second byte is 0x80.
        {"€5", "\x80"
               "5"},
        {"亐€", "\x81\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rtl::Utf8ToCp936(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(rtl::Cp936ToUtf8(c.ansi), c.utf8) << c.utf8;
    }
    EXPECT_EQ(rtl::Cp936ToWide("\xD6\xD0"), u"中");
    EXPECT_EQ(rtl::WideToCp936(u"刘䶮"), "\xC1\xF5\xFE\x9F");
}
