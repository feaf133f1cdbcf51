// A fresh host for the withholding payment service: an in-memory database with the seed's
// four withholding declarations, the host services wired to the simulated bureau, and the
// real Telmar plug-in loaded, its payment manager made by the host factory and used only
// through its interfaces. Needs the g3_pay include folder and the telmar target.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostServices.h"
#include "f_BusinessIntf.h"
#include "f_TaxPayG3Intf.h"
#include "rtl/Currency.h"
#include "rtl/WideString.h"

namespace g3test {

// Gives each test a running host whose payment manager comes out of a plug-in, and lets the test
// drive it from three sides: the manager's interfaces, SQL on the host database and the simulated
// bureau's ledger. Start builds host, services, plug-in and manager in that order and Stop
// releases them in reverse, so the accessors are valid only between the two. The seed constants
// tie the sides together: the same yzpzxh that goes into a batch also finds the declaration in the
// ledger.
inline constexpr char kAgentDjxh[] = "10113701000000000001";
inline constexpr char kSfxyh[] = "3701020000000004";
inline constexpr char kAccount[] = "1602000000000000004";
// The seed's withholding declarations: wysbh, yzpzxh, report type; all of May 2024.
struct TSeedDeclaration {
    const char* wysbh;
    const char* yzpzxh;
    const char* bblb;
    const char* owed; // over the levy lines
};
inline constexpr TSeedDeclaration kSB0701{"W370102202405000001", "Y370102202405000001", "SB0701", "151.50"};
inline constexpr TSeedDeclaration kSB0702{"W370102202405000002", "Y370102202405000002", "SB0702", "200.00"};
inline constexpr TSeedDeclaration kSB0703{"W370102202405000003", "Y370102202405000003", "SB0703", "100.00"};
inline constexpr TSeedDeclaration kSB0636{"W370102202405000004", "Y370102202405000004", "SB0636", "1000.00"};

} // namespace g3test

class G3Test : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    // SetUp has already started a host with the default options, so a test that wants others calls
    // Stop first and then this. Stop leaves all three members empty, which gives a second Start
    // the same ground as the first.
    void Start(host::THostServiceOptions options = {}) {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        services_ =
            std::make_unique<host::THostServices>(host::THostServices::Install(*host_, std::move(options)));
        // QOR_BIN_DIR is joined without a separator, so it has to end in a slash. The services are
        // installed before this line and are therefore in place when the plug-in's code first
        // runs.
        host_->Load(std::string(QOR_BIN_DIR) + "libtelmar.so");
        com::ComPtr<com::IInterface> made;
        auto& factory = host_->Factory();
        // Only when this lookup leaves made empty is a manager created, by the text form of the
        // interface's GUID. It is then registered, so that a later lookup of the same IID finds
        // this instance.
        factory.FindSingleton(ITaxPayG3Manager::IID, &made);
        if (!made) {
            ASSERT_TRUE(factory.CreateSingleton(com::GUIDToWideString(ITaxPayG3Manager::IID),
                                                ITaxPayG3Manager::IID, &made));
            factory.RegisterSingleton(ITaxPayG3Manager::IID, made.Get());
        }
        manager_ = made.As<ITaxPayG3Manager>();
        // Reached from SetUp, a failure here makes gtest skip the test body but still run
        // TearDown. In a test that calls Start itself it only leaves Start.
        ASSERT_TRUE(manager_);
    }
    // Every reference into the plug-in must be gone before it unloads.
    void Stop() {
        manager_ = nullptr;
        // host_ is empty when a test has already called Stop, because TearDown calls it once more.
        if (host_) host_->UnloadAll();
        // The services outlive the plug-in and go before the host they were installed on.
        services_.reset();
        host_.reset();
        FrameFinalize();
    }

    ITaxPayG3Manager& Manager() { return *manager_.Get(); }
    host::THostServices& Services() { return *services_; }
    host::THost& Host() { return *host_; }
    host::THostDatabase& Db() { return services_->Database(); }
    bureau::TBureau& Bureau() { return services_->Bureau(); }
    int32_t AgentId() { return services_->Agent().GetKJYWRID(); }

    int32_t ErrorCode() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        return info->GetCode();
    }
    // UTF-8, so that it can be streamed after an expectation. gtest evaluates the streamed part
    // only on failure, so a passing check does not ask for the text.
    std::string ErrorText() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        WideString text;
        info->GetMessage(text);
        return rtl::U8(text);
    }

    // ASSERT_TRUE returns from this helper only: after a failed statement the test is marked
    // failed, but its body goes on.
    void Exec(const std::string& sql) {
        com::ComPtr<IDBCommand> command;
        Db().CreateCommand(nullptr, &command);
        ASSERT_TRUE(command->ExecuteSQL(rtl::W(sql))) << sql;
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        com::ComPtr<IDBQuery> query;
        Db().CreateQuery(0, &query);
        EXPECT_TRUE(query->OpenSQL(rtl::W(sql))) << sql;
        com::ComPtr<IDBFields> fields;
        // Fetched once for the whole result; the same list then gives the values of whichever row
        // the query stands on.
        query->GetFields(&fields);
        for (query->First(); !query->Eof(); query->Next()) {
            std::vector<std::string> row;
            // The columns are not counted beforehand: the first index for which GetField leaves
            // field empty ends the row.
            for (int32_t i = 0;; ++i) {
                com::ComPtr<IDBField> field;
                fields->GetField(i, &field);
                if (!field) break;
                row.push_back(field->AsUtf8Text());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // One column of one row, or "" when there is none.
    std::string Cell(const std::string& sql) {
        // A missing row and an empty cell look the same here; a test that must tell them apart
        // uses Rows.
        auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
    }

    // The agent's agreement of the seed, stored as a download would have left it.
    void StoreAgreement(const std::string& state = "02") {
        // The row belongs to the current agent and names kAccount, the account whose balance
        // SetBalance changes.
        Exec(
            "INSERT INTO SFXY (KJYWRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, XZQHSZDM, JKZH, "
            "JKZHMC, SFXYZTDM, GXSJ) VALUES (" +
            std::to_string(AgentId()) + ", 'A0000000000000000000000000000004', '" + g3test::kAgentDjxh +
            "', '13701020000', '" + g3test::kSfxyh + "', '102', '中国工商银行', '370102', '" +
            g3test::kAccount + "', '济南某某合伙企业', '" + state + "', '2024-06-01 08:00:00')");
    }
    com::ComPtr<ITaxPayG3XYItem> Agreement() {
        com::ComPtr<ITaxPayG3XYItems> agreements;
        EXPECT_EQ(Manager().LoadXYObjects(agreements, nullptr, nullptr), 0) << ErrorText();
        com::ComPtr<ITaxPayG3XYItem> agreement;
        // Only the first agreement is handed out; the result stays empty when the load gave no
        // list.
        if (agreements) agreements->GetItem(0, &agreement);
        return agreement;
    }

    // A new batch of a seed declaration with its levy lines as the bureau owes them, as the
    // arrears download would make it.
    com::ComPtr<ITaxPayG3PCItem> AddBatch(ITaxPayG3PCItems* items, const g3test::TSeedDeclaration& d) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->AddNew(&batch);
        batch->SetWYSBH(rtl::W(d.wysbh));
        batch->SetYZPZXH(rtl::W(d.yzpzxh));
        batch->SetBBLB(rtl::W(d.bblb));
        batch->SetSDYF(u"2024-05");
        com::ComPtr<ITaxPayG3ZSPMItems> zspms;
        batch->GetZSPMs(&zspms);
        // Summed from the same lines that become levy items, so the batch total set at the end
        // agrees with its items.
        rtl::Currency due;
        // The found declaration is used at once, so d must name one that the ledger holds under
        // kAgentDjxh.
        for (const auto& line :
             Bureau().Ledger().FindDeclarationByYzpzxh(g3test::kAgentDjxh, d.yzpzxh)->lines) {
            com::ComPtr<ITaxPayG3ZSPMItem> item;
            zspms->AddNew(&item);
            item->SetWYSBH(rtl::W(d.wysbh));
            item->SetYZPZXH(rtl::W(d.yzpzxh));
            // The ledger keeps this number as text while the item wants an integer; std::stoi
            // throws on text that does not start with a number.
            item->SetYZPZMXXH(std::stoi(line.ybtskxh));
            item->SetYBTSE(line.ybtye);
            item->SetZSPMMC(rtl::W(line.zspmMc));
            due += line.ybtye;
        }
        batch->SetYBTSE(due);
        return batch;
    }
    com::ComPtr<ITaxPayG3PCItems> NewBatches(std::initializer_list<g3test::TSeedDeclaration> declarations) {
        com::ComPtr<ITaxPayG3PCItems> items;
        Manager().CreatePCItems(&items);
        for (const auto& d : declarations)
            AddBatch(items.Get(), d);
        return items;
    }
    static com::ComPtr<ITaxPayG3PCItem> At(ITaxPayG3PCItems* items, int32_t index) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->GetItem(index, &batch);
        return batch;
    }
    com::ComPtr<ITaxPayG3PCItems> LoadAll() {
        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        Manager().CreatePCQueryCondition(&cond);
        com::ComPtr<ITaxPayG3PCItems> items;
        EXPECT_EQ(Manager().LoadObjects(cond.Get(), items, nullptr), 0) << ErrorText();
        return items;
    }
    // Takes decimal text, so a declaration's owed, such as "151.50", can be passed as it stands.
    void SetBalance(const std::string& amount) {
        Bureau().Ledger().SetBalance(g3test::kAccount, rtl::Currency::FromDouble(std::stod(amount)));
    }

private:
    // Declared in the order Start fills them, so that plain member destruction also lets go of the
    // manager first and the host last.
    std::unique_ptr<host::THost> host_;
    std::unique_ptr<host::THostServices> services_;
    com::ComPtr<ITaxPayG3Manager> manager_;
};
