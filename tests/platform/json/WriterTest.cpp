/*
 * Checks the text that the JSON writer builds, byte for byte, from chained calls that open, fill
 * and close objects and arrays. The writer keeps track of its place, so a key outside an object, a
 * value without its key or a text taken too early throws. Escaping is chosen per writer and
 * decides whether a slash gets a backslash. A refused string or key must leave the writer as it
 * was, so that the caller can go on.
 */
#include <gtest/gtest.h>

#include "rtl/SysUtils.h"
#include "json/Value.h"
#include "json/Writer.h"

namespace {

// Takes ten-thousandths, so 12345000 is 1234.5.
rtl::Currency Raw(int64_t raw) {
    return rtl::Currency::FromRaw(raw);
}

} // namespace

TEST(JsonWriter, AmountText) {
    // A whole amount gets two decimals, so 1000000 is 100.00. Otherwise trailing zeros go, so
    // 12345000 is 1234.5 and not 1234.50. INT64_MIN is included because its magnitude does not fit
    // a signed 64-bit integer.
    struct Case {
        int64_t raw;
        const char* text;
    } cases[] = {
        {1000000, "100.00"},
        {12345000, "1234.5"},
        {-5000, "-0.5"},
        {1, "0.0001"},
        {0, "0.00"},
        {-1000000, "-100.00"},
        {123456, "12.3456"},
        {100, "0.01"},
        {INT64_MIN, "-922337203685477.5808"},
        {INT64_MAX, "922337203685477.5807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json::AmountText(Raw(c.raw)), c.text) << c.raw;
}

TEST(JsonWriter, StringEscaping) {
    // The NUL is added as a character of its own, since it would end the literal when the string
    // is built from it.
    const std::string input = std::string("q\"b\\s/z") + '\0' + "\b\f\n\r\t\x01\x1f\x7f中文€";
    EXPECT_EQ(json::QuoteString(input), "\"q\\\"b\\\\s\\/z\\u0000\\b\\f\\n\\r\\t\\u0001\\u001f\x7f中文€\"");
    // The two ways of escaping differ in the slash alone; control characters are escaped in both,
    // and 0x7F is left as it is in both.
    EXPECT_EQ(json::QuoteString(input, json::Escaping::QuoteAndBackslash),
              "\"q\\\"b\\\\s/z\\u0000\\b\\f\\n\\r\\t\\u0001\\u001f\x7f中文€\"");
    // Whatever is escaped reads back as the original.
    auto back = json::Parse(json::QuoteString(input));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->AsText(), input);
    // Wide text is escaped the same, all ASCII (written where it lies) or not.
    for (const std::string& text : {input, input.substr(0, input.find("中"))}) {
        for (auto escaping : {json::Escaping::Full, json::Escaping::QuoteAndBackslash}) {
            // A new writer for each text, because a second value at the top level would throw.
            json::Writer w(escaping);
            w.String(std::u16string_view(rtl::W(text)));
            EXPECT_EQ(w.Text(), json::QuoteString(text, escaping)) << text.size();
        }
    }
}

TEST(JsonWriter, PaymentBodyBytes) {
    json::Writer w;
    w.BeginObject()
        .Member("yblsh", "A/B")
        .Member("nsrdah", u"张三")
        .Member("jyqdDm", "13")
        .Key("sfxyInfoDTO")
        .BeginObject()
        .Member("jkzhmc", "某\"公司\\")
        .EndObject()
        .Key("kpSkDTOs")
        .BeginArray()
        .BeginObject()
        .Key("sjje")
        .Amount(Raw(1000000))
        .Key("znj")
        .Amount(Raw(12345000))
        .Key("a")
        .Amount(Raw(-5000))
        .Key("b")
        .Amount(Raw(1))
        .EndObject()
        .EndArray()
        .EndObject();
    // Amounts stand as numbers without quotes, in the spelling that AmountText gives. Members keep
    // the order of the calls.
    EXPECT_EQ(w.Text(), "{\"yblsh\":\"A\\/B\",\"nsrdah\":\"张三\",\"jyqdDm\":\"13\","
                        "\"sfxyInfoDTO\":{\"jkzhmc\":\"某\\\"公司\\\\\"},"
                        "\"kpSkDTOs\":[{\"sjje\":100.00,\"znj\":1234.5,\"a\":-0.5,\"b\":0.0001}]}");
    EXPECT_TRUE(json::IsValidJson(w.Text()));
}

TEST(JsonWriter, PlainBodyInOrderWithoutSlashEscape) {
    json::Writer w(json::Escaping::QuoteAndBackslash);
    w.BeginObject()
        .Member("nsrlx", "0")
        .Member("btzdwdjxh", "1/2")
        .Member("nsrdah", "x\"y")
        .Member("sbxh", "10013240000000000001")
        .EndObject();
    EXPECT_EQ(w.Text(), R"({"nsrlx":"0","btzdwdjxh":"1/2","nsrdah":"x\"y","sbxh":"10013240000000000001"})");
}

TEST(JsonWriter, RawAndParsedValuesAreInserted) {
    // The blanks and the unescaped slash show below that Insert writes the value anew.
    auto parsed = json::Parse(R"( { "sbxh" : 10013240000000000001, "sjje" : 1.50, "s" : "a/b" } )");
    ASSERT_TRUE(parsed);
    json::Writer w;
    w.BeginObject()
        .Key("raw")
        .Raw("[1.50, \"x\"]")
        .Key("sbxhs")
        .BeginArray()
        .Raw("10013240000000000001")
        .String("ABC")
        .EndArray()
        .Key("copy")
        .Insert(*parsed)
        .Key("n")
        .Integer(-42)
        .Key("t")
        .Bool(true)
        .Key("z")
        .Null()
        .EndObject();
    // Raw text is copied as given, with its blank after the comma. The parsed value comes out
    // compact and with this writer's slash escape, yet 1.50 and the long number keep their digits.
    EXPECT_EQ(w.Text(), "{\"raw\":[1.50, \"x\"],\"sbxhs\":[10013240000000000001,\"ABC\"],"
                        "\"copy\":{\"sbxh\":10013240000000000001,\"sjje\":1.50,\"s\":\"a\\/b\"},"
                        "\"n\":-42,\"t\":true,\"z\":null}");
}

TEST(JsonWriter, MisuseIsRefused) {
    // Runs the chain on a new writer, so one misuse cannot cause the next.
    auto expectThrow = [](auto build) {
        json::Writer w;
        EXPECT_THROW(build(w), rtl::Exception);
    };
    expectThrow([](json::Writer& w) { w.BeginObject().String("no key"); });
    expectThrow([](json::Writer& w) { w.BeginArray().Key("k"); });
    expectThrow([](json::Writer& w) { w.BeginObject().EndArray(); });
    expectThrow([](json::Writer& w) { w.BeginObject().Key("k").EndObject(); });
    // Text is refused while a container is open, and in the next case while nothing has been
    // written.
    expectThrow([](json::Writer& w) { w.BeginObject().Text(); });
    expectThrow([](json::Writer& w) { w.Text(); });
    expectThrow([](json::Writer& w) { w.String("a").String("b"); });
    // Raw text is checked before it goes in: it has to be exactly one JSON value, which "1 2" is
    // not.
    expectThrow([](json::Writer& w) { w.BeginArray().Raw("{oops"); });
    expectThrow([](json::Writer& w) { w.BeginArray().Raw("1 2"); });
    // Invalid UTF-8 would make an invalid body: refused, and the writer is unchanged.
    json::Writer w;
    w.BeginArray();
    EXPECT_THROW(w.String("a\xFF"), rtl::EConvertError);
    EXPECT_THROW(w.String("\xED\xA0\x80"), rtl::EConvertError); // a UTF-8 surrogate
    // The array is still open and no stray comma was left by the two refused strings, as the final
    // text shows.
    w.String("ok").EndArray();
    EXPECT_EQ(w.Text(), "[\"ok\"]");

    // The same for a key, and for wide text with a lone surrogate, which has no UTF-8 form.
    json::Writer o;
    o.BeginObject().Member("a", "1");
    EXPECT_THROW(o.Key("k\xFF"), rtl::EConvertError);
    // The refused key left no trace, so a key is still what the object expects here.
    o.Key("b");
    // The three forms of a lone surrogate: a high one at the end, a low one without a high one
    // before it, and a high one followed by an ordinary character.
    for (std::u16string bad :
         {std::u16string(u"x") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)) + u"y",
          std::u16string{char16_t(0xDBFF), u'z'}})
        EXPECT_THROW(o.String(std::u16string_view(bad)), rtl::EConvertError);
    // After the three refusals "b" still waits for its value. The surrogate pair for U+1F600 is
    // complete and becomes one character in UTF-8.
    o.String(std::u16string_view(u"中\U0001F600")).EndObject();
    EXPECT_EQ(o.Text(), "{\"a\":\"1\",\"b\":\"中😀\"}");
}

TEST(JsonWriter, TopLevelScalar) {
    json::Writer w;
    w.String("x");
    EXPECT_EQ(w.Text(), "\"x\"");
}
