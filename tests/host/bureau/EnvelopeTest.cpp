// The certificate envelope of an asynchronous withholding payment (J053): what the bureau
// refuses before it takes the content as a payment.
#include <gtest/gtest.h>

#include <QByteArray>

#include "Bureau.h"
#include "rtl/WideString.h"

using namespace bureau;

namespace {

// The size is passed along, so bytes after a zero byte are encoded too.
std::string Base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// The outer members stay readable while data and cafile are already Base64. The serial number L1
// belongs out here; one case below puts another inside data.
std::string Envelope(const std::string& cajmfs, const std::string& data, const std::string& cafile) {
    return Json{{"cajmfs", cajmfs}, {"yblsh", "L1"}, {"data", data}, {"cafile", cafile}}.dump();
}

} // namespace

TEST(BureauEnvelope, WhatCannotBeTheContentOfAPaymentIsRefused) {
    // The content is in code page 936, not UTF-8, so the Chinese text passes only if the bureau
    // converts it before parsing.
    const std::string body = rtl::Utf8ToCp936(R"({"djxh":"无此人","sfxyh":"X"})");
    // Forty bytes are long enough to count as a certificate; the five bytes of "short" are not.
    const std::string certificate = Base64(std::string(40, 'c'));
    struct Case {
        const char* name;
        std::string request;
        std::string text; // part of the refusal
    };
    const std::vector<Case> cases = {
        {"not JSON", "<html>", ""},
        {"another cipher", Envelope("0018", Base64(body), certificate), "证书加密方式[0018]不正确"},
        {"data not Base64", Envelope("0019", "%%%%", certificate), "data不是合法的Base64编码"},
        {"no certificate", Envelope("0019", Base64(body), ""), "证书文件cafile无效"},
        {"certificate too short", Envelope("0019", Base64(body), Base64("short")), "证书文件cafile无效"},
        {"data not JSON", Envelope("0019", Base64("plain words"), certificate), "data不是JSON对象"},
        {"data a JSON array", Envelope("0019", Base64("[1]"), certificate), "data不是JSON对象"},
        {"serial number inside", Envelope("0019", Base64(R"({"yblsh":"L2"})"), certificate), "缴款流水号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty ledger for each case. The braces matter: with round brackets this line would
        // declare a function.
        TBureau b{TLedger()};
        TExchange e;
        e.code = "J053";
        e.body = c.request;
        const TReply reply = b.Exchange(e);
        EXPECT_NE(reply.result, 0);
        // For the first case the expected text is empty and is found in any message, so there only
        // the result code decides.
        EXPECT_NE(reply.error.text.find(c.text), std::string::npos) << reply.error.text;
        // A refused envelope must leave no payment behind.
        EXPECT_TRUE(b.Ledger().payments.empty());
    }
    // A sound envelope is opened: what follows is the payment's own check of the agent.
    TBureau b{TLedger()};
    TExchange e;
    e.code = "J053";
    e.body = Envelope("0019", Base64(body), certificate);
    const TReply reply = b.Exchange(e);
    EXPECT_EQ(reply.error.text.find("data"), std::string::npos) << reply.error.text;
    EXPECT_EQ(reply.error.text.find("证书"), std::string::npos) << reply.error.text;
}
