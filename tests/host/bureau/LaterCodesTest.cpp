// The bureau's vouchers (J140, J141), card orders (J128), settlement states (J147), paid
// details (J160) and certificates (J148), kept in and read from its ledger.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "Bureau.h"

using namespace bureau;

namespace {

// Two declarations with the same amounts and office but their own line numbers, Y1 and Y2. One can
// go through the voucher and the other through the card without the two getting in each other's
// way.
TLedger Books() {
    TLedger ledger;
    ledger.investors.push_back({"DAH1", "DJXH1", "201", "370102198001011234", "张三", "156"});
    TLevyLine owed;
    owed.ybtskxh = "Y1";
    owed.ybtye = rtl::Currency::FromRaw(12345000);
    owed.znj = rtl::Currency::FromRaw(12900);
    owed.skssswjgDm = "13701020000";
    owed.version = "3";
    ledger.declarations.push_back({"DAH1", "S1", "", "", {owed}});
    TLevyLine second = owed;
    second.ybtskxh = "Y2";
    ledger.declarations.push_back({"DAH1", "S2", "", "", {second}});
    return ledger;
}

TExchange Req(const std::string& code, const std::string& body) {
    TExchange e;
    e.code = code;
    e.body = body;
    return e;
}

// Unreadable text becomes a default Json, so the expectations that follow fail on the missing
// members.
Json Answer(const TReply& reply) {
    auto answer = ParseJson(reply.text);
    return answer ? *answer : Json();
}

// Builds the request that J140 and J128 share. The amounts are spliced in as raw JSON because the
// tests send them as strings to the first code and as numbers to the second.
std::string Kp(const std::string& sbxh, const std::string& ybtskxh, const std::string& amounts) {
    return R"({"nsrlx":"0","nsrdah":"DAH1","requestId":"R","jyqdDm":"13","kpSkDTOs":[{"sbxh":")" + sbxh +
           R"(","ybtskxh":")" + ybtskxh + R"(","skssswjgDm":"13701020000",)" + amounts +
           R"(,"version":"3"}]})";
}
const std::string kAmountsText = R"("sjje":"1234.5","znj":"1.29")";
const std::string kAmountsNumber = R"("sjje":1234.5,"znj":1.29)";

// The J147 question, which differs between calls only in the declaration it names.
std::string Settlement(const std::string& sbxh) {
    return R"({"nsrlx":"0","btzdwdjxh":"A","nsrdah":"DAH1","sbxh":")" + sbxh + "\"}";
}

} // namespace

TEST(BureauLaterCodes, VoucherIssuedOnceVoidedOnceAndPaidAtTheBank) {
    TBureau b(Books());
    TReply issued = b.Exchange(Req("J140", Kp("S1", "Y1", kAmountsText)));
    ASSERT_EQ(issued.result, 0) << issued.text;
    const Json voucher = Answer(issued)["data"];
    // The number is kept because the later steps compare with it and use it to void the voucher.
    const std::string ticket = voucher["dzsphm"];
    EXPECT_EQ(voucher["spMxInfoDTOs"].size(), 2u); // tax and late fee
    // An open voucher is handed back again, not issued twice.
    EXPECT_EQ(Answer(b.Exchange(Req("J140", Kp("S1", "Y1", kAmountsText))))["data"]["dzsphm"], ticket);
    EXPECT_EQ(b.Ledger().vouchers.size(), 1u);
    // With an open voucher the card network refuses the declaration.
    EXPECT_EQ(Answer(b.Exchange(Req("J128", Kp("S1", "Y1", kAmountsNumber))))["errorCode"],
              "LW_WBJR_KP_EXISTS_SP");

    const std::string voidBody = R"({"nsrlx":"0","nsrdah":"DAH1","dzsphm":")" + ticket + "\"}";
    EXPECT_EQ(b.Exchange(Req("J141", voidBody)).result, 0);
    EXPECT_EQ(b.Exchange(Req("J141", voidBody)).result, 0); // asked again: still voided, nothing changed
    EXPECT_TRUE(b.Ledger().vouchers.at(0).voided);
    EXPECT_EQ(b.Ledger().vouchers.size(), 1u);
    // Neither this owner nor this voucher number is in the ledger, so voiding is refused, unlike
    // the repeated voiding above, which succeeds.
    EXPECT_EQ(b.Exchange(Req("J141", R"({"nsrlx":"0","nsrdah":"DAH2","dzsphm":"X"})")).result, kRefused);

    // Voiding freed the declaration, so asking again issues a voucher under a new number.
    const std::string next = Answer(b.Exchange(Req("J140", Kp("S1", "Y1", kAmountsText))))["data"]["dzsphm"];
    EXPECT_NE(next, ticket);
    // Tax and late fee together: 1234.5 + 1.29 = 1235.79. An unpaid voucher does not lower what is
    // owed.
    EXPECT_EQ(Answer(b.Exchange(Req("J147", Settlement("S1"))))["data"]["ybtye"], "1235.79");
    ASSERT_TRUE(b.Ledger().PayVoucherAtBank(next, "2024-04-10"));
    // Paying twice reports false, so one voucher cannot settle the declaration a second time.
    EXPECT_FALSE(b.Ledger().PayVoucherAtBank(next, "2024-04-10"));
    const Json settled = Answer(b.Exchange(Req("J147", Settlement("S1"))))["data"];
    EXPECT_EQ(settled["ybtye"], "0");
    // The first entry in the list is the paid voucher, A2, with the date handed to the bank
    // payment.
    EXPECT_EQ(settled["spList"][0]["jsztDm"], "A2");
    EXPECT_EQ(settled["spList"][0]["jkrq"], "2024-04-10");
    // Payment closes both ways back: a paid voucher cannot be voided, and with nothing owed any
    // more no new one is issued.
    EXPECT_EQ(b.Exchange(Req("J141", R"({"nsrlx":"0","nsrdah":"DAH1","dzsphm":")" + next + "\"}")).result,
              kRefused);
    EXPECT_EQ(b.Exchange(Req("J140", Kp("S1", "Y1", kAmountsText))).result, kRefused);
}

TEST(BureauLaterCodes, CardOrderSettledByTheResultQuery) {
    TBureau b(Books());
    const std::string body = Kp("S2", "Y2", kAmountsNumber);
    // The amounts must agree with the ledger; 1 against 1234.5 is turned down before any order is
    // made.
    EXPECT_EQ(Answer(b.Exchange(Req("J128", Kp("S2", "Y2", R"("sjje":1,"znj":0)"))))["errorCode"],
              "LW_WBJR_KP_AMOUNT");
    const Json order = Answer(b.Exchange(Req("J128", body)));
    ASSERT_EQ(order["type"], "SUCCESS");
    EXPECT_EQ(Answer(b.Exchange(Req("J128", body)))["data"], order["data"]); // the open order again

    // With the switch off, asking for the result only reports the order as A1, still unpaid. With
    // it on, the query itself settles the order, so the next J147 changes the ledger and shows
    // nothing owed.
    b.Ledger().settleCardOnResult = false;
    EXPECT_EQ(Answer(b.Exchange(Req("J147", Settlement("S2"))))["data"]["spList"][0]["jsztDm"], "A1");
    b.Ledger().settleCardOnResult = true;
    EXPECT_EQ(Answer(b.Exchange(Req("J147", Settlement("S2"))))["data"]["ybtye"], "0");
    EXPECT_EQ(b.Ledger().cardOrders.at(0).state, "paid");
    // The same body that returned the open order a moment ago is now refused, because the order is
    // paid.
    EXPECT_EQ(Answer(b.Exchange(Req("J128", body)))["errorCode"], "LW_WBJR_KP_PAYED");

    // The lock is checked by declaration number. S1 has no voucher or order in this ledger, so the
    // lock alone explains the refusal.
    b.Ledger().cardLocked.push_back("S1");
    EXPECT_EQ(Answer(b.Exchange(Req("J128", Kp("S1", "Y1", kAmountsNumber))))["errorCode"],
              "LW_WBJR_KP_UNION_PAY_LOCKED");

    // J160 lists the card payment as paid, with tax and late fee apart.
    const Json details = Answer(
        b.Exchange(Req("J160", R"([{"nsrdah":"DAH1","sbxh":"S2"},{"nsrdah":"DAH1","sbxh":"S9"}])")))["data"];
    // Two declarations were asked for, and S9 is unknown; it is left out without spoiling the
    // answer for S2.
    ASSERT_EQ(details.size(), 1u);
    const Json paid = details[0]["mxList"][0];
    EXPECT_EQ(paid["zfztDm"], "02");
    EXPECT_EQ(paid["jkfsDm"], "2");
    // Compared as currency and not as text, so the test does not depend on how the amounts are
    // written.
    EXPECT_EQ(AsAmount(paid["zsje"]), rtl::Currency::FromRaw(12345000));
    EXPECT_EQ(AsAmount(paid["znj"]), rtl::Currency::FromRaw(12900));

    // The certificate of that ticket: a PNG in Base64, the same on a second ask.
    const std::string cert = R"({"nsrdah":"DAH1","dzsphm":")" + paid["dzsphm"].get<std::string>() +
                             R"(","jyqdDm":"13","nsrlx":"0","djxh":"A","suffix":"png"})";
    const Json first = Answer(b.Exchange(Req("J148", cert)))["data"]["mxList"][0]["imgBase64List"][0];
    EXPECT_EQ(Answer(b.Exchange(Req("J148", cert)))["data"]["mxList"][0]["imgBase64List"][0], first);
    const std::string b64 = first;
    // Decoding the picture shows that the Base64 really holds a PNG, which comparing two equal
    // strings would not.
    QImage image;
    ASSERT_TRUE(image.loadFromData(
        QByteArray::fromBase64(QByteArray(b64.data(), static_cast<qsizetype>(b64.size()))), "PNG"));
    EXPECT_GT(image.width(), 100);
    EXPECT_EQ(b.Exchange(Req("J148", R"({"nsrdah":"DAH1","dzsphm":"NONE","suffix":"png"})")).result,
              kRefused);
    // J160 takes a list. A single object is a malformed request and gets kRejected, while the
    // unknown ticket above is well formed and gets kRefused.
    EXPECT_EQ(b.Exchange(Req("J160", R"({"nsrdah":"DAH1"})")).result, kRejected);
}
