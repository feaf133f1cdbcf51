/*
 * Checks reading JSON in two ways: Parse builds a whole tree of values, and Cursor steps through
 * the text without one. The tree is tested for tolerant access, where a missing or unfit value
 * reads as empty or zero, and for strict grammar, where one wrong byte refuses the whole text.
 * Numbers must keep the spelling they came with. The cursor tests then use Parse as the measure:
 * walking into a text or skipping over it, followed by Finish, must accept and refuse the same
 * texts.
 */
#include <gtest/gtest.h>

#include "rtl/SysUtils.h"
#include "json/Cursor.h"
#include "json/Value.h"

namespace {

// The values are picked for their edges: sbxh is above the signed 64-bit range, ybtye is an amount
// in a string with blanks around it, and znj lies exactly halfway between two units of the fourth
// decimal.
const char* const kAnswer = R"({
  "errorCode": null,
  "errorMessage": "扣款处理中",
  "sbxh": 10013240000000000001,
  "ybtye": "  1234.50 ",
  "sjje": 1234.5,
  "znj": -0.00005,
  "flag": true,
  "code": 42,
  "data": [ { "code": "SUCCESS", "message": "ok" } ],
  "empty": [],
  "obj": { "a": "x/y" }
})";

// A failed parse is recorded and a default value returned, so the caller goes on without
// dereferencing an empty optional.
json::Value Answer() {
    auto v = json::Parse(kAnswer);
    EXPECT_TRUE(v);
    return v ? *v : json::Value();
}

// Follows a path of member names; a segment of digits is an array index.
const json::Value& At(const json::Value& root, std::initializer_list<const char*> path) {
    // A pointer, because a reference could not be moved on from step to step. The result points
    // into the tree, so root must outlive it.
    const json::Value* v = &root;
    for (const char* step : path) {
        // Just the first character is looked at, so a member name that starts with a digit cannot
        // be reached by this helper.
        bool index = *step >= '0' && *step <= '9';
        v = index ? &(*v)[static_cast<size_t>(std::stoul(step))] : &(*v)[step];
    }
    return *v;
}

} // namespace

TEST(JsonReader, ToleranceTable) {
    json::Value answer = Answer();
    struct Case {
        // The list refers to an array that lives as long as `cases`, because it is initialised in
        // place. Copying a Case elsewhere would not extend that life.
        std::initializer_list<const char*> path;
        const char* text;
        // In ten-thousandths, the unit of Currency: 1234.5 is 12345000, and -0.00005 is half a
        // unit, which rounds to -1.
        int64_t currencyRaw;
        size_t count;
    } cases[] = {
        {{"missing"}, "", 0, 0},                        // missing member
        {{"errorCode"}, "", 0, 0},                      // JSON null
        {{"errorMessage"}, "扣款处理中", 0, 0},         // text that is not a number
        {{"ybtye"}, "  1234.50 ", 12345000, 0},         // number as string
        {{"sjje"}, "1234.5", 12345000, 0},              // number read as text: its lexeme
        {{"znj"}, "-0.00005", -1, 0},                   // rounded half away from zero
        {{"flag"}, "true", 0, 0},                       //
        {{"data", "0", "code"}, "SUCCESS", 0, 0},       // nested
        {{"data", "1", "code"}, "", 0, 0},              // index out of range
        {{"data", "0", "missing", "deeper"}, "", 0, 0}, // nested missing
        {{"missing", "0", "deeper"}, "", 0, 0},         //
        {{"errorMessage", "x"}, "", 0, 0},              // member of a string
        {{"data"}, R"([{"code":"SUCCESS","message":"ok"}])", 0, 1},
        {{"empty"}, "[]", 0, 0},
        {{"obj"}, R"({"a":"x\/y"})", 0, 1},
    };
    for (const Case& c : cases) {
        const json::Value& v = At(answer, c.path);
        // Names the row by the first step of its path, so the nested "data" rows share one label.
        std::string where = *c.path.begin();
        EXPECT_EQ(v.AsText(), c.text) << where;
        EXPECT_EQ(v.AsCurrency().Raw(), c.currencyRaw) << where;
        EXPECT_EQ(v.Count(), c.count) << where;
    }
    // Null and missing read alike through AsText and AsCurrency; Has is what tells them apart.
    EXPECT_TRUE(answer.Has("errorCode"));
    EXPECT_FALSE(answer.Has("missing"));
    EXPECT_TRUE(answer["missing"].Items().empty());
    EXPECT_EQ(answer["data"].Items().size(), 1u);
    EXPECT_EQ(answer["errorMessage"].AsWide(), u"扣款处理中");
}

TEST(JsonReader, LongNumbersKeepTheirLexeme) {
    // One bad number refuses the whole document, though the other elements are good.
    auto v = json::Parse(R"({"sbxhs":[10013240000000000001,"10013240000000000002",007e1,-0,1E+2,0.10]})");
    ASSERT_FALSE(v); // 007e1 is not JSON
    // The last number is 2^64, one more than an unsigned 64-bit integer holds. Reading it into any
    // built-in integer would lose it.
    v = json::Parse(R"({"sbxhs":[10013240000000000001,-0,1E+2,0.10,18446744073709551616]})");
    ASSERT_TRUE(v);
    const json::Value& list = (*v)["sbxhs"];
    const char* expected[] = {"10013240000000000001", "-0", "1E+2", "0.10", "18446744073709551616"};
    ASSERT_EQ(list.Count(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(list[i].IsNumber());
        EXPECT_EQ(list[i].AsText(), expected[i]);
    }
    // Writing back gives the same bytes: -0 keeps its sign, 1E+2 its exponent and 0.10 its last
    // zero.
    EXPECT_EQ(v->ToJson(), R"({"sbxhs":[10013240000000000001,-0,1E+2,0.10,18446744073709551616]})");

    // Digits inside strings, after escaped quotes and backslashes, are not number tokens.
    v = json::Parse(R"({"s":"q\"12\\","t":"-3 \\\"4","n":[5,6.0]})");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["s"].AsText(), "q\"12\\");
    EXPECT_EQ((*v)["t"].AsText(), "-3 \\\"4");
    EXPECT_EQ((*v)["n"][0].AsText(), "5");
    EXPECT_EQ((*v)["n"][1].AsText(), "6.0");
}

TEST(JsonReader, NumbersFromTextOrNumber) {
    auto v = json::Parse(R"({"i":"12","n":-7,"big":3000000000,"f":"1.5","e":"1e2","x":"12a",
                             "d":" 2.675 ","amount":"1e30","frac":"0.00004","s":"+3"})");
    ASSERT_TRUE(v);
    const json::Value& a = *v;
    EXPECT_EQ(a["i"].AsInteger(), 12);
    EXPECT_EQ(a["n"].AsInteger(), -7);
    // 3000000000 is above 2147483647, so the default passed in comes back, not a wrapped number.
    // The next line reads the same member in full as 64 bits.
    EXPECT_EQ(a["big"].AsInteger(-1), -1); // beyond Integer
    EXPECT_EQ(a["big"].AsInt64(), 3000000000);
    // A fraction is not cut to 1; it counts as no integer and gives the default. "1e2" is accepted
    // because its value is whole.
    EXPECT_EQ(a["f"].AsInteger(-1), -1);
    EXPECT_EQ(a["e"].AsInteger(), 100);
    EXPECT_EQ(a["x"].AsInteger(-1), -1);
    EXPECT_EQ(a["missing"].AsInteger(), 0);
    EXPECT_EQ(a["s"].AsInteger(), 3);
    EXPECT_DOUBLE_EQ(a["d"].AsDouble(), 2.675);
    EXPECT_DOUBLE_EQ(a["x"].AsDouble(), 0);
    EXPECT_EQ(a["d"].AsCurrency().Raw(), 26750);
    // 0.00004 is 0.4 of a unit and rounds to 0, where the 0.00005 in the table above rounds away
    // from zero.
    EXPECT_EQ(a["frac"].AsCurrency().Raw(), 0);
    EXPECT_EQ(a["e"].AsCurrency().Raw(), 1000000);
    // An amount that is a number but too large throws. Reading it as 0, like text that is no
    // number, would hide a wrong sum.
    EXPECT_THROW(a["amount"].AsCurrency(), rtl::ERangeError);
    // The lower end of the range is one unit further from zero than the upper end, so the same
    // digits fit with the minus sign and overflow without it.
    EXPECT_EQ(json::ParseAmount("-922337203685477.5808")->Raw(), INT64_MIN);
    EXPECT_THROW(json::ParseAmount("922337203685477.5808"), rtl::ERangeError);
    // Text that is no amount gives an empty result, in contrast to the exception for overflow. A
    // thousands separator is not accepted.
    EXPECT_FALSE(json::ParseAmount("1,234.50"));
    EXPECT_FALSE(json::ParseAmount(""));
    EXPECT_FALSE(json::ParseAmount("."));
}

TEST(JsonReader, WhatIsNotJson) {
    const char* bad[] = {"", "   ", "<html>", "{", R"({"a":1,})", "[1] x", "{'a':1}", "nul", "\"a\xFF\""};
    for (const char* text : bad) {
        // Declared inside the loop so that a message from the text before cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_FALSE(json::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_FALSE(json::IsValidJson(text)) << text;
    }
    // A scalar alone is a full document, and a leading UTF-8 byte order mark is passed over.
    const char* good[] = {"{}", "[]", "\"x\"", "0", "null", " {\"a\":[1,{\"b\":null}]} ", "\xEF\xBB\xBF{}"};
    for (const char* text : good)
        EXPECT_TRUE(json::IsValidJson(text)) << text;
    EXPECT_TRUE(json::IsValidJson(u"{\"k\":\"中文\"}"));
    // Deep nesting is refused rather than exhausting the stack.
    EXPECT_FALSE(json::IsValidJson(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_TRUE(json::IsValidJson(std::string(100, '[') + std::string(100, ']')));
}

TEST(JsonReader, StrictGrammarOfNumbersStringsAndEscapes) {
    // The strings with raw bytes are broken UTF-8: C0 AF is an overlong form, ED A0 80 a
    // surrogate, F4 90 80 80 lies above U+10FFFF, E4 B8 is cut short and 80 is a continuation byte
    // without a start.
    const char* bad[] = {
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "[1,]",
        "[,1]",
        "{\"a\"}",
        "{\"a\":}",
        "{,}",
        "{\"a\":1 \"b\":2}",
        "[1 2]",
        "tru",
        "nulll",
        "\"a",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\uD800\"",
        "\"\\uDC00\"",
        "\"\\uD800\\u0041\"",
        "\"a\tb\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE4\xB8\"",
        "\"\x80\"",
        "\xEF\xBB{}",
        "{'a':1}",
        "[1]/",
    };
    for (const char* text : bad)
        EXPECT_FALSE(json::IsValidJson(text)) << text;
    EXPECT_FALSE(json::IsValidJson(std::string_view("\"a\0b\"", 5)));
    EXPECT_TRUE(json::IsValidJson(std::string_view("[1]\0x", 5))); // a NUL ends the text
    // The text ends at the NUL, so the closing bracket after it is not seen and the array stays
    // open.
    EXPECT_FALSE(json::IsValidJson(std::string_view("[1\0]", 4)));

    auto v = json::Parse(" \t\r\n[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u4e2D\\uD83D\\uDE00\", \"中文😀\", "
                         "-0.5e-3, 0, 12E7, true, false, null, {}, []] ");
    ASSERT_TRUE(v);
    const json::Value& list = *v;
    // Must hold before the elements are indexed; the string with escapes counts as one element.
    ASSERT_EQ(list.Count(), 11u);
    EXPECT_EQ(list[0].AsText(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(list[1].AsText(), "中😀");
    EXPECT_EQ(list[2].AsText(), "中文😀");
    EXPECT_EQ(list[3].AsText(), "-0.5e-3");
    EXPECT_EQ(list[4].AsText(), "0");
    EXPECT_EQ(list[5].AsText(), "12E7");
    EXPECT_TRUE(list[6].AsBool());
    EXPECT_TRUE(list[7].IsBool());
    EXPECT_TRUE(list[8].IsNull());
    EXPECT_TRUE(list[9].IsObject());
    EXPECT_TRUE(list[10].IsArray());
    // \u0000 is a character like any other.
    v = json::Parse(R"(["a\u0000b"])");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0].AsText(), std::string("a\0b", 3));
    // 512 levels are read, one more is refused.
    EXPECT_TRUE(json::IsValidJson(std::string(512, '[') + std::string(512, ']')));
    EXPECT_FALSE(json::IsValidJson(std::string(513, '[') + std::string(513, ']')));
    EXPECT_FALSE(json::IsValidJson(std::string(300, '[') + "{\"a\":" + std::string(300, '[')));
}

TEST(JsonReader, CompactTextOfAnAnswer) {
    auto v = json::Parse(u"{ \"data\" : { \"dzsphm\" : \"3337\\u4e2d\", \"sjzje\" : 15.50,"
                         u" \"list\" : [ true, null ] }, \"dup\" : 1, \"dup\" : 2 }");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ToJson(), R"({"data":{"dzsphm":"3337中","sjzje":15.50,"list":[true,null]},"dup":2})");
    ASSERT_EQ(v->Members().size(), 2u);
    EXPECT_EQ(v->Members()[0].name, "data");
}

TEST(JsonReader, ANameWrittenTwiceKeepsItsPlaceAndTheLastValueInObjectsOfAnySize) {
    // Objects of a few members and of many, with the name repeated early and late.
    struct Case {
        int members;
        int repeated; // index of the member written again at the end
    } cases[] = {{3, 0}, {3, 2}, {40, 0}, {40, 15}, {40, 16}, {40, 39}, {1000, 700}};
    for (const auto& c : cases) {
        std::string text = "{";
        for (int i = 0; i < c.members; ++i)
            text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // The repeated name comes after the numbered members, and "last" after that, to show that
        // new members still go to the end once a name has been met again.
        text += "\"m" + std::to_string(c.repeated) + "\":\"again\",\"last\":1}";
        auto v = json::Parse(text);
        ASSERT_TRUE(v) << text;
        const auto& members = v->Members();
        // The repeat adds no member and "last" adds one: with 3 numbered members the object holds
        // 4.
        ASSERT_EQ(members.size(), static_cast<size_t>(c.members + 1)) << c.members << " " << c.repeated;
        EXPECT_EQ(members[c.repeated].name, "m" + std::to_string(c.repeated));
        EXPECT_EQ(members[c.repeated].value.AsText(), "again") << c.members << " " << c.repeated;
        EXPECT_EQ(members.back().name, "last");
        EXPECT_EQ((*v)["m1"].AsText(), c.repeated == 1 ? "again" : "1");
    }
}

namespace {

// Walks the whole value with the cursor, entering every container, and writes what it met.
bool Walk(json::Cursor& cursor, std::string& out) {
    // An Enter call that does not fit returns false and leaves the cursor at the value, so the
    // kinds can be tried in turn.
    if (cursor.EnterObject()) {
        out += '{';
        for (std::string name; cursor.NextMember(name);) {
            out += name + ':';
            if (!Walk(cursor, out)) return false;
            out += ',';
        }
        out += '}';
        // NextMember returns false at the closing brace and also on an error, so Failed has to
        // decide which it was. The array branch needs the same check.
        return !cursor.Failed();
    }
    if (cursor.EnterArray()) {
        out += '[';
        while (cursor.NextItem()) {
            if (!Walk(cursor, out)) return false;
            out += ',';
        }
        out += ']';
        return !cursor.Failed();
    }
    // Neither object nor array, so a scalar is left. A null writes nothing, and malformed text
    // makes Read return false.
    json::Value value;
    if (!cursor.Read(value)) return false;
    out += value.AsText();
    return true;
}

} // namespace

// The cursor refuses what Parse refuses, whether it walks into a value or passes over it.
TEST(JsonCursor, RefusesWhatParseRefusesWalkedOrPassedOver) {
    const std::vector<std::string> texts = {"",
                                            "   ",
                                            "<html>",
                                            "{",
                                            R"({"a":1,})",
                                            "[1] x",
                                            "{'a':1}",
                                            "nul",
                                            "\"a\xFF\"",
                                            "[1,]",
                                            "[,1]",
                                            R"({"a" 1})",
                                            R"({"a":1 "b":2})",
                                            R"({,"a":1})",
                                            "[01]",
                                            R"(["\x"])",
                                            R"(["\ud800"])",
                                            std::string(600, '[') + std::string(600, ']'),
                                            "{}",
                                            "[]",
                                            "\"x\"",
                                            "0",
                                            "null",
                                            " {\"a\":[1,{\"b\":null}]} ",
                                            "\xEF\xBB\xBF{}",
                                            R"({"a":[],"b":{},"c":[[{}]]})",
                                            std::string("[1]\0x", 5),
                                            R"({"a":"\u4e2d","b":-1.5e3,"c":true})"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const bool valid = json::Parse(text).has_value();
        // Finish is needed besides the walk: in "[1] x" the array itself is good, and the rest
        // after it makes the text invalid.
        json::Cursor walked(text);
        std::string out;
        EXPECT_EQ(Walk(walked, out) && walked.Finish(), valid);
        // A cursor moves through its text once, so passing over the value needs a new one.
        json::Cursor passed(text);
        EXPECT_EQ(passed.Skip() && passed.Finish(), valid);
    }
}

TEST(JsonCursor, MeetsMembersAndElementsInTheirOrder) {
    // The name "a" comes twice. The cursor reports both in order, where a parsed object would keep
    // one member with the last value.
    const std::string text = R"( {"a":"x\/y","b":[1,null,{"c":true}],"a":12.50,"d":{}} )";
    json::Cursor cursor(text);
    std::string out;
    ASSERT_TRUE(Walk(cursor, out));
    EXPECT_TRUE(cursor.Finish());
    // The two commas after 1 are the null, which has no text, and the comma that Walk puts after
    // an element.
    EXPECT_EQ(out, "{a:x/y,b:[1,,{c:true,},],a:12.50,d:{},}");
    // Kinds are seen before a value is read, and a value of another kind is not entered.
    json::Cursor other(R"(["s",{}])");
    ASSERT_TRUE(other.EnterArray());
    ASSERT_TRUE(other.NextItem());
    EXPECT_EQ(other.Peek(), json::Value::Kind::String);
    // Asking for the wrong kind is not an error: the string is still there and is passed over
    // next.
    EXPECT_FALSE(other.EnterObject());
    EXPECT_FALSE(other.Failed());
    EXPECT_TRUE(other.Skip());
    ASSERT_TRUE(other.NextItem());
    EXPECT_EQ(other.Peek(), json::Value::Kind::Object);
    ASSERT_TRUE(other.EnterObject());
    std::string name;
    // The object is empty, so this call also steps out of it. The NextItem that follows therefore
    // asks the outer array, which has ended too.
    EXPECT_FALSE(other.NextMember(name));
    EXPECT_FALSE(other.NextItem());
    EXPECT_FALSE(other.Failed());
    EXPECT_TRUE(other.Finish());
}
