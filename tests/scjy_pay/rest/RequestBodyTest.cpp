// The whole bodies of the voucher (J140), card-order (J128) and certificate (J148) requests:
// exactly the listed members, each with its value and JSON type; key order carries no meaning.
#include "RestFixture.h"

using namespace paytest;
using nlohmann::json;

namespace {

class RequestBodyTest : public RestTest {
protected:
    // The one body sent under the code, parsed; its "requestId" (a fresh identifier, not
    // known beforehand) must be a non-empty text and is handed back for the comparison.
    json OnlyBody(const std::string& code, std::string* requestId = nullptr) {
        const auto bodies = Bodies(code);
        EXPECT_EQ(bodies.size(), 1u) << code;
        if (bodies.empty()) return json();
        json body = json::parse(bodies[0]);
        if (requestId) {
            EXPECT_TRUE(body.contains("requestId") && body["requestId"].is_string()) << bodies[0];
            if (body.contains("requestId") && body["requestId"].is_string())
                *requestId = body["requestId"].get<std::string>();
            EXPECT_FALSE(requestId->empty());
        }
        return body;
    }
};

TEST_F(RequestBodyTest, VoucherRequest) {
    auto items = ReadyAll({Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    std::string id;
    const json body = OnlyBody("J140", &id);
    // The amounts as texts in their shortest form, unlike the numbers of the other payments.
    EXPECT_EQ(body, json::parse(R"({"nsrlx":"0","nsrdah":"37010319850505234502","requestId":")" + id +
                                R"(","jyqdDm":"13","kpSkDTOs":[{"sbxh":")" + kLiSbxh +
                                R"(","ybtskxh":"20013701000000500002","skssswjgDm":"13701020000",)"
                                R"("sjje":"860","znj":"1.29","version":"2"}]})"));
}

TEST_F(RequestBodyTest, CardOrderRequest) {
    auto items = ReadyAll({Row(kLi, kLiSbxh)});
    WideString content;
    ASSERT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), 0) << ErrorText();
    std::string id;
    const json body = OnlyBody("J128", &id);
    EXPECT_EQ(body, json::parse(R"({"requestId":")" + id +
                                R"(","nsrdah":"37010319850505234502","nsrMc":"李四","jyqdDm":"13",)"
                                R"("yhhbDm":"","yhyywdDm":"","yhzh":"","kpSkDTOs":[{"sbxh":")" +
                                kLiSbxh +
                                R"(","ybtskxh":"20013701000000500002","sjje":860.00,"znj":1.29,)"
                                R"("skssswjgDm":"13701020000","version":"2"}]})"));
    EXPECT_NE(Bodies("J128")[0].find(R"("sjje":860.00,"znj":1.29)"), std::string::npos) << Bodies("J128")[0];
}

TEST_F(RequestBodyTest, CertificateRequest) {
    TPaid paid = PaidRecords({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().WSZMOpening(paid.records.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(OnlyBody("J148"), json::parse(R"({"nsrdah":"37010219800101123401","dzsphm":")" +
                                            Ticket(kZhangSbxh) + R"(","jyqdDm":"13","nsrlx":"0","djxh":")" +
                                            rtl::U8(Services().Agent().GetDJXH()) + R"(","suffix":"png"})"));
}

} // namespace
