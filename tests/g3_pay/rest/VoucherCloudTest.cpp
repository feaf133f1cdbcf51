// Bank-side vouchers of a cloud declaration: asked of the bureau by its batch (J140), stored
// whole, printed, printed again from storage, and voided (J141).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HostXlsx.h"
#include "RestFixture.h"

using namespace g3test;

namespace {

// Follows a cloud declaration's voucher through the manager's print, export and cancel calls.
// Vouchers loads it from the host and Batches supplies what is needed to ask the bureau. A print
// with the batch sends J140, stores the whole answer and then prints it, while a print with an
// empty batch list uses the stored answer. Export instead writes its file first and stores
// afterwards. Each test checks the requests, the stored row, the voucher object and the
// declaration together, since these must agree after success and stay unchanged after a failure.
std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class G3VoucherCloudTest : public G3RestTest {
protected:
    // Loads June's vouchers and copies the first one the given number of times, so Vouchers(2)
    // gives two separate items for one declaration. If nothing was loaded the list comes back
    // empty.
    com::ComPtr<ITaxPayYHDJKPZItems> Vouchers(int copies = 1) {
        // The cloud declaration is for June, so the current period has to match before the load.
        Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-06");
        com::ComPtr<ITaxPayYHDJKPZItems> loaded;
        Manager().CreateYHDJKPZItems(&loaded);
        auto cond = Condition();
        EXPECT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), loaded, nullptr), 0) << ErrorText();
        com::ComPtr<ITaxPayYHDJKPZItems> vouchers;
        Manager().CreateYHDJKPZItems(&vouchers);
        for (int i = 0; i < copies && loaded->Count() > 0; ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> from, to;
            loaded->GetItem(0, &from);
            vouchers->AddNew(&to);
            com::ComPtr<IQOR_DeclareInfo> info;
            from->GetDeclareInfo(&info);
            to->SetDeclareInfo(info.Get());
            to->SetYHDZSPHM(from->GetYHDZSPHM());
            // The stored count and time go along with the number, so a copy behaves like the
            // voucher that was loaded.
            to->SetDYCS(from->GetDYCS());
            to->SetDYSJ(from->GetDYSJ());
        }
        return vouchers;
    }
    // Without the cloud batch this is an empty list and not null. Empty means print from storage,
    // while null is refused.
    com::ComPtr<ITaxPayG3PCItems> Batches(bool withCloud = true) {
        com::ComPtr<ITaxPayG3PCItems> batches;
        Manager().CreatePCItems(&batches);
        if (withCloud) AddCloudBatch(batches.Get());
        return batches;
    }
    static com::ComPtr<ITaxPayYHDJKPZItem> First(ITaxPayYHDJKPZItems* vouchers) {
        com::ComPtr<ITaxPayYHDJKPZItem> v;
        vouchers->GetItem(0, &v);
        return v;
    }
    // With no print recorded this fails softly and returns a null JSON value.
    nlohmann::json LastPrint() {
        const auto& prints = Host().GlobalAccess().PortalPlatform().Prints();
        EXPECT_FALSE(prints.empty());
        return prints.empty() ? nlohmann::json() : nlohmann::json::parse(prints.back().json);
    }
    static std::string Title() {
        WideString title;
        GetDeclareTableTitle(u"SB0701", title);
        return rtl::U8(title);
    }
    size_t PrintCount() { return Host().GlobalAccess().PortalPlatform().Prints().size(); }
    // The marker for a missing parameter keeps it apart from one that is set to empty text.
    static std::string Param(const nlohmann::json& print, const std::string& name) {
        for (const auto& p : print["params"])
            if (p["name"] == name) return p["value"];
        return "<none>";
    }
    // Counts the rows of all agents for the cloud declaration, as text.
    std::string StoredRows() {
        return Cell("SELECT count(*) FROM YHDJKPZXXB WHERE WYSBH='" + std::string(kCloudWysbh) + "'");
    }
};

// One voucher goes through its whole life here, so each step depends on the state the step before
// it left.
TEST_F(G3VoucherCloudTest, DownloadStorePrintReprintFromStorageAndVoid) {
    auto vouchers = Vouchers();
    ASSERT_EQ(vouchers->Count(), 1);
    auto batches = Batches();
    ASSERT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), batches.Get(), nullptr), 0) << ErrorText();
    auto j140 = Bureau().Received("J140");
    ASSERT_EQ(j140.size(), 1u);
    const json::Value body = Body(j140[0]);
    EXPECT_EQ(body["nsrlx"].AsText(), "1");
    EXPECT_EQ(body["nsrdah"].AsText(), kAgentDjxh);
    EXPECT_EQ(body["jyqdDm"].AsText(), "13");
    const auto& lines = Bureau().Ledger().FindDeclaration(kAgentDjxh, kCloudSbxh)->lines;
    // The request carries one entry for each levy line of the ledger's declaration, and the amount
    // is the line's unpaid tax with two decimals.
    ASSERT_EQ(body["kpSkDTOs"].Count(), lines.size());
    EXPECT_EQ(body["kpSkDTOs"].Items()[0]["sbxh"].AsText(), kCloudSbxh);
    EXPECT_EQ(body["kpSkDTOs"].Items()[0]["sjje"].AsText(), rtl::FormatMoney(lines[0].ybtye, 2));

    // The ledger's voucher is the stored one, whole, with the new print count.
    ASSERT_EQ(Bureau().Ledger().vouchers.size(), 1u);
    // Copied because the number is still compared after later calls have changed the ledger.
    const std::string number = Bureau().Ledger().vouchers[0].dzsphm;
    // Refers to the item inside the list, so it shows what the print wrote into that item. It
    // still points at the old item once vouchers is reloaded below.
    auto voucher = First(vouchers.Get());
    EXPECT_EQ(rtl::U8(voucher->GetYHDZSPHM()), number);
    EXPECT_EQ(voucher->GetDYCS(), 1);
    EXPECT_EQ(Declaration(kCloudWysbh).DZSPHM, number);
    EXPECT_EQ(Cell("SELECT YHDZSPHM || '/' || DYCS FROM YHDJKPZXXB"), number + "/1");
    const auto stored = json::Parse(Cell("SELECT JKPZXX FROM YHDJKPZXXB"));
    ASSERT_TRUE(stored);
    // The bureau's answer is stored with its "data" wrapper, which is what lets a later print do
    // without a request.
    EXPECT_EQ((*stored)["data"]["dzsphm"].AsText(), number);

    nlohmann::json print = LastPrint();
    EXPECT_TRUE(print["reportFile"].get<std::string>().ends_with("rpt_DKDJYHDJKPZ_Cloud.rav"));
    EXPECT_EQ(Param(print, "DZSPHM"), number);
    // The label is the count plus one. The cloud print stores first, so the count is already 1 and
    // the label says 2.
    EXPECT_EQ(Param(print, "DYCS"), "第 2 次打印");
    EXPECT_EQ(print["params"][0]["name"], "DZSPHM");
    EXPECT_EQ(print["dataSet"]["fields"], nlohmann::json({"ZSXMMC", "ZSPMMC", "YJSE"}));
    EXPECT_FALSE(print["dataSet"]["rows"].empty());
    // A PDF file begins with these five characters, which proves that a real document was written.
    EXPECT_EQ(ReadFileText(print["pdf"].get<std::string>()).substr(0, 5), "%PDF-");

    // Printed again with the batch: the bureau hands back the same voucher; nothing new is stored.
    ASSERT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), batches.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Bureau().Received("J140").size(), 2u);
    EXPECT_EQ(StoredRows(), "1");
    EXPECT_EQ(voucher->GetDYCS(), 1);

    // Without its batch: from storage, no request.
    vouchers = Vouchers();
    const size_t printsBefore = PrintCount();
    ASSERT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), Batches(false).Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Bureau().Received("J140").size(), 2u);
    EXPECT_EQ(PrintCount(), printsBefore + 1);
    EXPECT_EQ(Param(LastPrint(), "DZSPHM"), number);

    // Voided once: the rows and the declaration's number go, the ledger's voucher is voided.
    ASSERT_EQ(Manager().CancelYHJKPZ_Cloud(vouchers.Get(), nullptr), 0) << ErrorText();
    ASSERT_EQ(Bureau().Received("J141").size(), 1u);
    // Compared as raw text, so the order of the members counts as well as their values.
    EXPECT_EQ(Bureau().Received("J141")[0].body,
              std::string(R"({"nsrlx":"1","nsrdah":")") + kAgentDjxh + R"(","dzsphm":")" + number + "\"}");
    EXPECT_TRUE(Bureau().Ledger().vouchers[0].voided);
    EXPECT_EQ(StoredRows(), "0");
    EXPECT_EQ(Declaration(kCloudWysbh).DZSPHM, "");
    // Gone from storage: a print without the batch says so.
    EXPECT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), Batches(false).Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "没有查询到银行端缴款凭证信息。");
}

// The bureau answers but the insert fails. The voucher object, the declaration and the print list
// must then look as if nothing had been asked, or a retry would start from a wrong count.
TEST_F(G3VoucherCloudTest, AFailedInsertChangesNothingAndARetryStores) {
    auto vouchers = Vouchers();
    auto batches = Batches();
    // Matching statements keep failing until ClearFaults is called.
    Db().FailStatementsMatching("INSERT INTO YHDJKPZXXB");
    EXPECT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), batches.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000002);
    EXPECT_EQ(ErrorText(), "执行数据库操作失败，请联系主管税务机关。");
    auto voucher = First(vouchers.Get());
    EXPECT_EQ(voucher->GetYHDZSPHM(), u"");
    EXPECT_EQ(voucher->GetDYCS(), 0);
    EXPECT_EQ(Declaration(kCloudWysbh).DZSPHM, "");
    EXPECT_EQ(StoredRows(), "0");
    // No print either: in this road the voucher must be stored before it is shown.
    EXPECT_EQ(PrintCount(), 0u);
    Db().ClearFaults();
    ASSERT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), batches.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(voucher->GetDYCS(), 1);
    EXPECT_EQ(StoredRows(), "1");
}

// An answer without a usable voucher gives one common code, 2006006, whatever is missing from it.
// A failed send passes on its own code, here 9002.
TEST_F(G3VoucherCloudTest, BadVoucherAnswersStopThePrintWithTheirCode) {
    struct Case {
        const char* name;
        bureau::TAction script;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"not JSON", bureau::script::Raw("<html>"), 2006006},
        {"empty", bureau::script::Raw(""), 2006006},
        {"no data", bureau::script::Edit([](bureau::Json& j) { j.erase("data"); }), 2006006},
        {"data without dzsphm", bureau::script::Edit([](bureau::Json& j) { j["data"].erase("dzsphm"); }),
         2006006},
        {"send fails", bureau::script::Fail(9002, "网关错误", ""), 9002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vouchers = Vouchers();
        // Scripted again in each round, as each case makes one request and needs its own answer.
        Bureau().Script("J140", c.script);
        EXPECT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), Batches().Get(), nullptr), -1);
        EXPECT_EQ(ErrorCode(), c.code) << ErrorText();
        EXPECT_EQ(StoredRows(), "0");
        EXPECT_EQ(PrintCount(), 0u);
    }
    auto vouchers = Vouchers();
    EXPECT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), nullptr, nullptr), -1) << "no batch list";
    // The five cases made five requests. The null batch list added none, so it is refused before
    // anything is sent.
    EXPECT_EQ(Bureau().Received("J140").size(), cases.size());
}

// A refusal is tried on one voucher first, then a list of two with mixed results.
TEST_F(G3VoucherCloudTest, EveryVoucherGivenIsVoidedAndARefusalIsNamed) {
    auto vouchers = Vouchers();
    ASSERT_EQ(Manager().PrintYHJKPZ_Cloud(vouchers.Get(), Batches().Get(), nullptr), 0) << ErrorText();
    const WideString number = First(vouchers.Get())->GetYHDZSPHM();
    // The bureau refuses: the row stays, the message names the report.
    Bureau().Script("J141", bureau::script::Edit([](bureau::Json& j) {
                        j["type"] = "FAIL";
                        j["errorMessage"] = "已缴款";
                    }));
    EXPECT_EQ(Manager().CancelYHJKPZ_Cloud(vouchers.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "\n\r" + Title() + "作废失败：已缴款");
    EXPECT_EQ(StoredRows(), "1");

    // Two vouchers, the second one unknown to the bureau: the first is voided, the second named.
    auto two = Vouchers(2);
    com::ComPtr<ITaxPayYHDJKPZItem> second;
    two->GetItem(1, &second);
    second->SetYHDZSPHM(u"UNKNOWN");
    EXPECT_EQ(Manager().CancelYHJKPZ_Cloud(two.Get(), nullptr), 1);
    // One request came from the refused cancel and two from this call: each voucher has its own
    // J141, and the first result doesn't end the loop.
    EXPECT_EQ(Bureau().Received("J141").size(), 3u);
    EXPECT_NE(ErrorText().find("UNKNOWN"), std::string::npos) << ErrorText();
    EXPECT_EQ(StoredRows(), "0");
    // Voiding clears the stored row but leaves the number in the caller's object.
    EXPECT_EQ(First(two.Get())->GetYHDZSPHM(), number);
}

// Unlike a print, an export writes its file before the voucher is stored, and that shows in the
// count it prints.
TEST_F(G3VoucherCloudTest, ExportWritesTheVoucherCellsThenStoresIt) {
    auto vouchers = Vouchers();
    // Two lines of one item and sub-item merge; a line without an amount is left out.
    Bureau().Script("J140", bureau::script::Edit([](bureau::Json& j) {
                        j["data"]["spMxInfoDTOs"] = bureau::Json::parse(
                            R"([{"zsxmMc":"个人所得税","zspmMc":"工资薪金所得","sjje":"10.00"},
                {"zsxmMc":"个人所得税","zspmMc":"工资薪金所得","sjje":"5.50"},
                {"zsxmMc":"印花税","zspmMc":"购销合同"}])");
                    }));
    const std::string file = rtl::U8(Services().Folders().GetTempDir()) + "voucher.xlsx";
    ASSERT_EQ(Manager().ExportYHJKPZ_Cloud(vouchers.Get(), Batches().Get(), rtl::W(file), nullptr), 0)
        << ErrorText();
    const std::string number = Bureau().Ledger().vouchers.at(0).dzsphm;
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets && !sheets->empty());
    auto cells = sheets->front().cells;
    EXPECT_EQ(cells[1][2], number);
    EXPECT_EQ(cells[7][0], "个人所得税");
    EXPECT_EQ(cells[7][3], "工资薪金所得");
    EXPECT_EQ(cells[7][6], "15.50");
    EXPECT_EQ(cells[8].count(0), 0u) << "one levy line only";
    EXPECT_EQ(cells[9][0], "金额合计（小写）：￥15.50") << "the template's rows moved down by one";
    EXPECT_EQ(cells[10][0], "金额合计（大写）：壹拾伍元伍角");
    // The count is still 0 while the file is written, so the label says 0 + 1. It becomes 1 once
    // the voucher is stored.
    EXPECT_EQ(cells[18][6], "第 1 次打印");
    // Exported first, then stored with the new number.
    EXPECT_EQ(StoredRows(), "1");
    EXPECT_EQ(First(vouchers.Get())->GetDYCS(), 1);
}

} // namespace
