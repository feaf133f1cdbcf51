/*
 * Converts text between UTF-8, UTF-16 and code page 936, checking that valid text survives and
 * that bad input is replaced instead of raising an error.
 */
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

TEST(WideString, Cp936) {
    // "中文" in GBK is D6 D0 CE C4.
    EXPECT_EQ(rtl::Utf8ToCp936("中文a"), "\xD6\xD0\xCE\xC4"
                                         "a");
    EXPECT_EQ(rtl::Cp936ToUtf8("\xD6\xD0\xCE\xC4"
                               "a"),
              "中文a");
    EXPECT_EQ(rtl::Cp936ToWide("\xD6\xD0"), u"中");
    // The emoji is two UTF-16 units but yields a single question mark.
    EXPECT_EQ(rtl::Utf8ToCp936("x\xF0\x9F\x98\x80y"), "x?y"); // no GBK form
    EXPECT_EQ(rtl::Utf8ToCp936("年月日").size(), 6u);
}
