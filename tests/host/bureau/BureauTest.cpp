/*
 * Feeds hand-built requests to an in-memory bureau and compares the replies with a ledger small
 * enough to check by hand. Each request goes through Exchange, which records it, lets a scripted
 * rule replace or change the answer, and otherwise leaves it to the handler registered for the
 * channel and code. Replies carry a numeric result and an error beside the answer text, so both
 * are checked. The rest covers batch picking and admission, loading a ledger from text, and the
 * JSON reading and writing the handlers rely on. Tests build their own TBureau because scripts,
 * recordings and batch settings stay in the object between calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Bureau.h"
#include "zip/Archive.h"

using namespace bureau;

namespace {

// One investor with two agreements, which differ in sfxydjuuid and tax office, and two
// declarations: S1 has a line still owed and S2 has a line with nothing left. The row counts
// expected below, one for J099 and two for J120, follow from this, so adding a line or an
// agreement here changes them.
TLedger SmallLedger() {
    TLedger ledger;
    ledger.investors.push_back({"DAH1", "DJXH1", "201", "370102198001011234", "张三", "156"});
    TAgreement a;
    a.sfxydjuuid = "U1";
    a.djxh = "DJXH1";
    a.skssswjgDm = "13701020000";
    a.yhhbMc = "中国工商银行";
    a.jkzh = "6222";
    TAgreement b = a;
    b.sfxydjuuid = "U2";
    b.skssswjgDm = "13701030000";
    ledger.agreements = {a, b};
    TLevyLine owed;
    owed.ybtskxh = "Y1";
    // Raw amounts count ten-thousandths: 12345000 is 1234.5 and 12900 is 1.29, the numbers the
    // J099 answer must print.
    owed.ybtye = rtl::Currency::FromRaw(12345000);
    owed.znj = rtl::Currency::FromRaw(12900);
    owed.skssswjgDm = "13701020000";
    owed.version = "3";
    TLevyLine settled = owed;
    settled.ybtskxh = "Y2";
    // Both amounts have to be zero for the line to count as settled. J099 then leaves it out, and
    // asking for S2 alone gives success with no rows.
    settled.ybtye = settled.znj = {};
    ledger.declarations.push_back({"DAH1", "S1", "", "", {owed}});
    ledger.declarations.push_back({"DAH1", "S2", "", "", {settled}});
    return ledger;
}

TExchange Req(const std::string& code, const std::string& body) {
    TExchange e;
    e.code = code;
    e.body = body;
    return e;
}

// These two requests name the investor of SmallLedger and must stay in step with it. Several tests
// use them as the request that succeeds when no script interferes.
const char* kJ099 = R"({"nsrdah":"DAH1","sbxhs":["S1"]})";
const char* kJ120 =
    R"({"djxh":"DJXH1","zjlxdm":"201","zjhm":"370102198001011234","xm":"张三","gjdqdm":"156"})";

// Returned by value, since the parsed answer dies with this call. Text that is no JSON gives a
// default Json instead of a failure, so callers check the reply's result first.
Json Data(const TReply& reply) {
    auto answer = ParseJson(reply.text);
    return answer ? (*answer)["data"] : Json();
}

} // namespace

TEST(BureauHandlers, J099AnswersWhatIsOwedFromTheLedger) {
    TBureau b(SmallLedger());
    TReply reply = b.Exchange(Req("J099", kJ099));
    EXPECT_EQ(reply.result, 0);
    // The text is compared byte for byte, which also pins the order of the members and the way
    // amounts are printed, without trailing zeros: 1234.5 and not 1234.5000.
    EXPECT_EQ(reply.text,
              R"({"data":[{"sbxh":"S1","skssswjgDm":"13701020000","version":"3","ybtskxh":"Y1",)"
              R"("ybtye":1234.5,"znj":1.29}],"errorCode":"","errorMessage":"","type":"SUCCESS"})");

    struct Case {
        const char* what;
        std::string body;
        int32_t result;
        std::string error;
        // Compared only for a result of 0; in the refused cases the number is never looked at.
        size_t rows;
    } cases[] = {
        {"settled", R"({"nsrdah":"DAH1","sbxhs":["S2"]})", 0, "", 0},
        {"unknown declaration", R"({"nsrdah":"DAH1","sbxhs":["S9"]})", 0, "", 0},
        {"escaped slash and two asked", R"({"nsrdah":"DAH1","sbxhs":["S2","S1"],"x":"a\/b"})", 0, "", 1},
        {"unknown investor", R"({"nsrdah":"DAH9","sbxhs":["S1"]})", 1, "未找到纳税人档案号[DAH9]对应的投资者",
         0},
        {"sbxhs not a list", R"({"nsrdah":"DAH1","sbxhs":"S1"})", 1, "请求参数sbxhs不是数组", 0},
        {"not JSON", "nsrdah=DAH1", 9002, "请求报文格式错误，不是JSON对象", 0},
    };
    for (const auto& c : cases) {
        // One bureau serves all the cases, because J099 only reads the ledger. Asking for S2 and
        // S1 together gives one row: the settled S2 adds none and S1 adds its single line. A
        // declaration number that is unknown is likewise no error, while an unknown investor is.
        TReply r = b.Exchange(Req("J099", c.body));
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.error.text, c.error) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(Data(r).size(), c.rows) << c.what;
        }
    }
}

TEST(BureauHandlers, J120AnswersTheInvestorsAgreements) {
    TBureau b(SmallLedger());
    TReply reply = b.Exchange(Req("J120", kJ120));
    ASSERT_EQ(reply.result, 0);
    Json data = Data(reply);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(TextOf(data[0], "sfxydjuuid"), "U1");
    EXPECT_EQ(TextOf(data[1], "skssswjgDm"), "13701030000");
    EXPECT_EQ(TextOf(data[0], "yhhbMc"), "中国工商银行");
    // The fixture sets just five fields of an agreement, yet the row has 17 members: unset fields
    // are still sent.
    EXPECT_EQ(data[0].size(), 17u);

    // The djxh is right here and only the identity number differs, so the refusal comes from
    // comparing identities. The request after it names a djxh that is not in the ledger and gives
    // no identity at all; the message about the djxh shows that the lookup is reported first.
    TReply wrongId = b.Exchange(Req("J120", R"({"djxh":"DJXH1","zjlxdm":"201","zjhm":"1"})"));
    EXPECT_EQ(wrongId.result, 1);
    EXPECT_EQ(wrongId.error.text, "身份证件信息与登记信息不一致");
    TReply unknown = b.Exchange(Req("J120", R"({"djxh":"DJXH9"})"));
    EXPECT_EQ(unknown.error.text, "未找到登记序号[DJXH9]对应的纳税人");
}

// Left out is only what is not named; what is kept reads as the whole parse reads it.
TEST(BureauJson, AParseKeepingAFewMembersLeavesOutOnlyTheRest) {
    // The filter gets the path of the enclosing object and the name of a member in it. The root
    // has an empty path, "/obj" is the object under obj, and "/list[]" stands for an object that
    // is an element of list. Paths not named here keep everything, so {"a":1,"b":2} under /obj/x
    // stays whole, and so does {"z":4}, which sits in an array inside list and not directly in it.
    auto keep = [](std::string_view object, std::string_view member) {
        if (object.empty()) return member == "a" || member == "list" || member == "obj";
        if (object == "/obj") return member == "x";
        if (object == "/list[]") return member == "y";
        return true;
    };
    struct Case {
        const char* text;
        const char* kept; // the dump of the kept value; "" when no value
    } cases[] = {
        {R"({"a":1,"b":2})", R"({"a":1})"},
        {R"({"a":12345678901234567890123,"b":[1,{"c":2}]})", R"({"a":"12345678901234567890123"})"},
        {R"({"a":1,"a":"two"})", R"({"a":"two"})"},
        {R"({"obj":{"x":{"a":1,"b":2},"z":[1,2]},"list":[{"y":1,"z":2},3,[{"z":4}]]})",
         R"({"list":[{"y":1},3,[{"z":4}]],"obj":{"x":{"a":1,"b":2}}})"},
        {R"({"a":{"list":[{"z":1}],"obj":{"z":2}}})", R"({"a":{"list":[{"z":1}],"obj":{"z":2}}})"},
        {R"([{"b":1}])", R"([{"b":1}])"},
        {R"({"b":[1,2,{"c":[]}],"a":true})", R"({"a":true})"},
        {R"({"b":1)", ""},
        {"not json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto kept = ParseJsonKeeping(c.text, keep);
        EXPECT_EQ(kept ? DumpJson(*kept) : "", c.kept);
        // Leaving a member out does not excuse its syntax: {"b":1 is refused although b would have
        // been dropped. Both parsers must accept and reject the same texts.
        EXPECT_EQ(kept.has_value(), ParseJson(c.text).has_value());
    }
}

// The small answers written as text must be the very text of the value tree's dump.
TEST(BureauRouter, AnAnswerWrittenAsTextIsTheDumpOfItsValue) {
    // The samples cover what an escaper can get wrong: quotes and backslashes, control characters,
    // multi-byte characters, a byte that is not valid UTF-8, and 0x7f, which JSON does not require
    // to be escaped. For the invalid byte both ways of writing must agree as well.
    const std::string texts[] = {"",    "LSH-0001", "a\"b\\c", "扣款成功", "tab\there\n", "bad \xff byte",
                                 "\x7f"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        std::string data = R"({"yblsh":)";
        // AppendJsonString writes the surrounding quotes itself, which is why the text before it
        // stops at the colon and only the brace is added after it.
        AppendJsonString(data, t);
        data += '}';
        EXPECT_EQ(AnswerText(data).text, Answer(Json{{"yblsh", t}}).text);
        TReply reply = AnswerText(data);
        EXPECT_EQ(reply.result, 0);
    }
}

TEST(BureauRouter, UnknownCodesAreRefusedByName) {
    TBureau b(SmallLedger());
    TReply json = b.Exchange(Req("J999", "{}"));
    EXPECT_EQ(json.result, kRejected);
    EXPECT_EQ(json.error.code, kRejected);
    EXPECT_EQ(json.error.text, "税务局不支持的请求编码[J999]");
    EXPECT_EQ(json.text, "");

    TExchange file = Req("J099", kJ099);
    // Same code and body, other channel: handlers are registered per channel, so J099 is known for
    // JSON and unknown for files. The wording of the refusal differs between the two.
    file.channel = EChannel::File;
    EXPECT_EQ(b.Exchange(file).error.text, "税务局不支持的业务编码[J099]");
    EXPECT_TRUE(b.Router().Has(EChannel::Json, "J099"));
    EXPECT_TRUE(b.Router().Has(EChannel::Json, "J120"));
}

TEST(BureauScript, ActionsReplaceOrChangeTheAnswer) {
    using namespace script;
    // The actions act at different levels. Fail sets the numeric result and the error. Refuse
    // gives result 1 and also a FAIL body. ErrorCode keeps the result at 0 and puts its code in
    // the body alone, so a caller has to read the body to notice it. The last ones start from the
    // handler's answer and alter part of it.
    struct Case {
        const char* what;
        const char* code;
        TAction action;
        int32_t result;
        std::string error;
        std::string text; // exact answer; "*" = check `check` instead
        // Has to be set whenever text is "*", because it is called without a test for null, and
        // calling an empty std::function throws.
        std::function<void(const Json&)> check;
    } cases[] = {
        {"failure", "J099", Fail(9001, "网关签名校验失败"), 9001, "网关签名校验失败", "", nullptr},
        {"failure with body", "J120", Fail(1, "拒绝", R"({"type":"FAIL"})"), 1, "拒绝", R"({"type":"FAIL"})",
         nullptr},
        {"refusal", "J099", Refuse("该申报已缴款", "PAYED"), 1, "该申报已缴款",
         R"({"errorCode":"PAYED","errorMessage":"该申报已缴款","type":"FAIL"})", nullptr},
        {"still processing", "J099", ErrorCode("10042", "扣款处理中"), 0, "",
         R"({"errorCode":"10042","errorMessage":"扣款处理中"})", nullptr},
        {"unknown serial", "J120", ErrorCode("10043", "未找到"), 0, "",
         R"({"errorCode":"10043","errorMessage":"未找到"})", nullptr},
        {"not JSON", "J099", Raw("<html>502</html>"), 0, "", "<html>502</html>", nullptr},
        {"empty", "J120", Raw(""), 0, "", "", nullptr},
        {"data null", "J099", DataNull(), 0, "", "*",
         [](const Json& a) { EXPECT_TRUE(a["data"].is_null()); }},
        {"data text null", "J120", DataText("null"), 0, "", "*",
         [](const Json& a) { EXPECT_EQ(a["data"], "null"); }},
        {"member missing", "J099", DropMember("ybtye"), 0, "", "*",
         [](const Json& a) {
             EXPECT_FALSE(a["data"][0].contains("ybtye"));
             EXPECT_TRUE(a["data"][0].contains("znj"));
         }},
        {"numbers as strings", "J099", NumbersAsStrings(), 0, "", "*",
         [](const Json& a) {
             EXPECT_EQ(a["data"][0]["ybtye"], "1234.5");
             EXPECT_EQ(a["data"][0]["znj"], "1.29");
         }},
    };
    for (auto& c : cases) {
        TBureau b(SmallLedger());
        b.Script(c.code, c.action);
        // The code is turned into a std::string so that its characters are compared and not two
        // pointers.
        TReply r = b.Exchange(Req(c.code, std::string(c.code) == "J099" ? kJ099 : kJ120));
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.error.text, c.error) << c.what;
        if (c.text != "*") {
            EXPECT_EQ(r.text, c.text) << c.what;
        } else {
            auto answer = ParseJson(r.text);
            // This leaves the whole test, so later cases do not run; dereferencing an answer
            // without a value would be undefined.
            ASSERT_TRUE(answer) << c.what;
            c.check(*answer);
        }
        // Once only: the next request of the code gets the plain answer.
        TReply next = b.Exchange(Req(c.code, std::string(c.code) == "J099" ? kJ099 : kJ120));
        EXPECT_EQ(next.result, 0) << c.what;
        EXPECT_EQ(Data(next).size(), std::string(c.code) == "J099" ? 1u : 2u) << c.what;
    }
}

TEST(BureauScript, RulesCountMatchAndClear) {
    TBureau b(SmallLedger());
    // A rule with a condition applies only to requests it matches, and a count of -1 never runs
    // out. Both rules here are for J099, so the S2 requests must meet this one and the S1 requests
    // must pass it by.
    b.ScriptIf(
        "J099", [](const TExchange& e) { return e.body.find("S2") != std::string::npos; },
        script::Refuse("作废"), -1);
    // The count goes down only when this rule is the one used. The S2 request sent first is
    // answered by the other rule and takes nothing from it, so two S1 requests still get 8001 and
    // the third gets the plain answer.
    b.Script("J099", script::Fail(8001, "超时"), 2);
    EXPECT_EQ(b.Exchange(Req("J099", R"({"nsrdah":"DAH1","sbxhs":["S2"]})")).error.text, "作废");
    EXPECT_EQ(b.Exchange(Req("J099", kJ099)).result, 8001);
    EXPECT_EQ(b.Exchange(Req("J099", kJ099)).result, 8001);
    EXPECT_EQ(b.Exchange(Req("J099", kJ099)).result, 0);
    EXPECT_EQ(b.Exchange(Req("J099", R"({"nsrdah":"DAH1","sbxhs":["S2"]})")).error.text, "作废")
        << "a rule for every time stays";
    EXPECT_EQ(b.Exchange(Req("J120", kJ120)).result, 0) << "rules keep to their code";
    b.ClearScripts();
    // S2 is settled, so without the rule the handler answers with success.
    EXPECT_EQ(b.Exchange(Req("J099", R"({"nsrdah":"DAH1","sbxhs":["S2"]})")).result, 0);
}

TEST(BureauScript, BatchOrderFailureAndRefusal) {
    TBureau b(SmallLedger());
    TExchange e;
    // Each entry pairs a request's number in the batch with the request. Pick returns a position
    // in the list it is given, which stops matching the number once entries have been taken out.
    TPendingList pending = {{0, &e}, {1, &e}, {2, &e}};
    EXPECT_EQ(b.Pick(pending, 0).index, 0u);
    b.SetOrder(order::Lifo());
    EXPECT_EQ(b.Pick(pending, 0).index, 2u);
    // The second argument of Pick selects the step of the sequence: step 0 wants number 1 and step
    // 1 wants number 0. Step 2 lies past the end, so the first entry left is taken: number 2,
    // found at position 0.
    b.SetOrder(order::Sequence({1, 0}));
    EXPECT_EQ(b.Pick(pending, 0).index, 1u);
    EXPECT_EQ(b.Pick({{0, &e}, {2, &e}}, 1).index, 0u);
    EXPECT_EQ(b.Pick({{2, &e}}, 2).index, 0u);

    // The failure waits until one request has been picked: Pick with 0 passes and Pick with 1
    // fails. It is then used up, and the same call succeeds.
    b.FailBatchAfter(1, {8001, "超时"});
    EXPECT_FALSE(b.Pick(pending, 0).failed);
    TPick failed = b.Pick(pending, 1);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.error.text, "超时");
    EXPECT_FALSE(b.Pick(pending, 1).failed) << "once";

    // One request is admitted, the next is refused with this error, and admission then goes on as
    // before.
    b.RefuseEnqueue(1, {9999, "繁忙"});
    TError error;
    EXPECT_TRUE(b.Admit(e, error));
    EXPECT_FALSE(b.Admit(e, error));
    EXPECT_EQ(error.text, "繁忙");
    EXPECT_TRUE(b.Admit(e, error));
}

TEST(BureauRecording, EveryReceivedRequestIsKept) {
    TBureau b(SmallLedger());
    b.Script("J099", script::Fail(9001, "x"));
    TExchange first = Req("J099", kJ099);
    first.requestId = "R1";
    TExchange file;
    file.channel = EChannel::File;
    file.code = "6043";
    file.wysbhList = "W1,W2";
    file.packages = {{"CompressedFile_1.zip", qorzip::Pack({{"kkqq.xml", "<kkqq/>"}})}};
    b.Exchange(first);
    b.Exchange(Req("J120", kJ120));
    b.Exchange(file);
    b.Exchange(Req("J999", "{}"));

    ASSERT_EQ(b.Received().size(), 4u) << "failed, refused and unknown requests are recorded too";
    EXPECT_EQ(b.Received()[0].body, kJ099);
    EXPECT_EQ(b.Received()[0].requestId, "R1");
    EXPECT_EQ(b.Received()[1].code, "J120");
    EXPECT_EQ(b.Received()[2].wysbhList, "W1,W2");
    // Comparing the archive bytes shows that the package is recorded as it was sent, not unpacked
    // or packed anew.
    EXPECT_EQ(b.Received()[2].packages[0].archive, file.packages[0].archive);
    EXPECT_EQ(b.Received("J120").size(), 1u);
    // Answer goes straight to the handlers and bypasses recording, so the list stays at four and
    // the J099 count at one.
    TReply direct = b.Answer(Req("J099", kJ099));
    EXPECT_EQ(direct.result, 0) << "the handlers alone know no script";
    EXPECT_EQ(b.Received().size(), 4u);
    EXPECT_EQ(b.ReceivedCount("J099"), 1u);
    EXPECT_EQ(b.ReceivedCount("6043"), 1u);
    // Clears the counts along with the list, so the count of 1 at the end comes from the single
    // request sent after it.
    b.ClearReceived();
    EXPECT_TRUE(b.Received().empty());
    EXPECT_EQ(b.ReceivedCount("J099"), 0u);
    // A long run keeps no copy, only the counts.
    b.KeepReceived(false);
    b.Exchange(Req("J099", kJ099));
    EXPECT_TRUE(b.Received().empty());
    EXPECT_EQ(b.ReceivedCount("J099"), 1u);
}

TEST(BureauLedger, SeedAndFiles) {
    TLedger seed = TLedger::Seed();
    ASSERT_FALSE(seed.investors.empty());
    ASSERT_FALSE(seed.agents.empty());
    // Every owed business-income line has an agreement of its investor at the same tax office,
    // so an agreement can be chosen by office.
    for (const auto& d : seed.declarations) {
        const TInvestor* investor = seed.FindInvestor(d.owner);
        // Declarations whose owner is not found as an investor are passed over, so the rule is
        // checked for investors alone.
        if (!investor) continue;
        for (const auto& line : d.lines) {
            bool matched = false;
            for (const TAgreement* a : seed.AgreementsOf(investor->djxh))
                matched |= a->skssswjgDm == line.skssswjgDm;
            EXPECT_TRUE(matched) << d.sbxh;
        }
    }
    // Built without a ledger argument, the bureau still knows this investor and declaration, so it
    // starts with data of its own.
    TBureau b;
    EXPECT_EQ(b.Exchange(Req("J099", R"({"nsrdah":"37010219800101123401","sbxhs":["10013701000000500001"]})"))
                      .text.find("1234.5") != std::string::npos,
              true);

    TLedger fromText = TLedger::FromJsonText(
        R"({"declarations":[{"owner":"A","sbxh":"10013701000000500001999","lines":[{"ybtye":"12.345","znj":7}]}]})");
    ASSERT_EQ(fromText.declarations.size(), 1u);
    // Amounts may be given as text or as a number. "12.345" becomes 123450 raw and 7 becomes
    // 70000, and Owed adds the two: 193450.
    EXPECT_EQ(fromText.declarations[0].lines[0].ybtye.Raw(), 123450);
    EXPECT_EQ(fromText.declarations[0].Owed().Raw(), 193450);
    EXPECT_THROW(TLedger::FromJsonText("[1,2]"), std::runtime_error);
    EXPECT_THROW(TLedger::FromJsonText(R"({"investors":{"x":1}})"), std::runtime_error);
    EXPECT_THROW(TLedger::FromFile("/nonexistent/seed.json"), std::runtime_error);
    // 1e300 is valid JSON but far beyond what a Currency can hold. Loading has to throw here,
    // since a wrapped or cut amount would pass for a real debt.
    EXPECT_THROW(
        TLedger::FromJsonText(R"({"declarations":[{"nsrdah":"D","sbxh":"S","lines":[{"ybtye":1e300}]}]})"),
        std::runtime_error);
}

TEST(BureauJson, ReadingRules) {
    auto body = ParseJson(R"({"sbxhs":[100137010000005000019999,"ABC"],"a":null,"n":12.50,"s":" 3.5"})");
    ASSERT_TRUE(body);
    // With 24 digits the number does not fit in 64 bits, and a double would round it. It is kept
    // as its digits, which matters for declaration numbers sent without quotes.
    EXPECT_EQ(AsText((*body)["sbxhs"][0]), "100137010000005000019999") << "long digits survive";
    EXPECT_EQ(TextOf(*body, "a"), "");
    EXPECT_EQ(TextOf(*body, "missing"), "");
    EXPECT_EQ(AmountOf(*body, "n").Raw(), 125000);
    // The leading blank is enough to make the text no amount. It reads as zero without an error,
    // just as a missing member does.
    EXPECT_EQ(AmountOf(*body, "s").Raw(), 0) << "not a plain decimal";
    EXPECT_EQ(AmountOf(*body, "missing").Raw(), 0);
    EXPECT_FALSE(ParseJson("{\"a\":"));
    EXPECT_FALSE(ParseJson(""));
}
