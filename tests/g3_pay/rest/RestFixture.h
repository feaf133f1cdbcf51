// The withholding fixture with what the later roads need: the agreement stored, the cloud
// declaration of the seed in the host's declaration module, and its batch as the arrears
// download makes it.
#pragma once

#include "Bureau.h"
#include "G3Fixture.h"
#include "json/Value.h"

namespace g3test {
// Gives the REST tests a started host that already has a stored agreement and one cloud
// declaration. SetUp runs Prepare after the base start, and Restart repeats it after stopping and
// starting again. AddCloudBatch then builds the matching batch from the bureau's ledger. These two
// numbers tie the host's declaration, the batch and the ledger entry together, so they must change
// in step with the seed.
inline constexpr char kCloudSbxh[] = "10013701000000600001";
inline constexpr char kCloudWysbh[] = "W370102202406000005";
} // namespace g3test

class G3RestTest : public G3Test {
protected:
    void SetUp() override {
        G3Test::SetUp();
        Prepare();
    }
    void TearDown() override {
        // The agreement is released before the base class takes down the host it came from.
        // Restart keeps the same order.
        agreement_ = nullptr;
        G3Test::TearDown();
    }
    // After Start(): the agreement and the cloud declaration.
    void Prepare() {
        StoreAgreement();
        agreement_ = Agreement();
        // A fatal assertion leaves just this function. Called from SetUp it also keeps the test
        // body from running, but after Restart the test goes on without the cloud declaration.
        ASSERT_TRUE(agreement_);
        host::TDeclareRecord cloud;
        cloud.KJYWRID = AgentId();
        cloud.DJXH = g3test::kAgentDjxh;
        cloud.WYSBH = g3test::kCloudWysbh;
        cloud.BBLB = "SB0701";
        cloud.SDYF = "2024-06";
        cloud.ISCLOUD = true;
        cloud.SBXH = g3test::kCloudSbxh;
        Services().Declarations().Add(cloud);
    }
    void Restart() {
        agreement_ = nullptr;
        Stop();
        Start();
        Prepare();
    }
    // The ledger must hold the cloud declaration, because its lines are read without a check. The
    // batch gets one levy item per ledger line, with amounts, office and version taken over from
    // that line.
    com::ComPtr<ITaxPayG3PCItem> AddCloudBatch(ITaxPayG3PCItems* items) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->AddNew(&batch);
        batch->SetWYSBH(rtl::W(g3test::kCloudWysbh));
        batch->SetYZPZXH(rtl::W(g3test::kCloudSbxh));
        batch->SetSBXH(rtl::W(g3test::kCloudSbxh));
        batch->SetBBLB(u"SB0701");
        batch->SetSDYF(u"2024-06");
        com::ComPtr<ITaxPayG3ZSPMItems> zspms;
        batch->GetZSPMs(&zspms);
        for (const auto& line :
             Bureau().Ledger().FindDeclaration(g3test::kAgentDjxh, g3test::kCloudSbxh)->lines) {
            com::ComPtr<ITaxPayG3ZSPMItem> item;
            zspms->AddNew(&item);
            item->SetWYSBH(rtl::W(g3test::kCloudWysbh));
            item->SetYZPZXH(rtl::W(g3test::kCloudSbxh));
            // The ledger keeps this number as text and the item as an integer, so std::stoi throws
            // if a seed line has a non-numeric one.
            item->SetYZPZMXXH(std::stoi(line.ybtskxh));
            item->SetYBTSE(line.ybtye);
            item->SetZNJ(line.znj);
            item->SetSKSSSWJGDM(rtl::W(line.skssswjgDm));
            item->SetVERSION(rtl::W(line.version));
        }
        return batch;
    }
    com::ComPtr<ITaxPayG3PCQueryCondition> Condition(const char* from = "2024-05",
                                                     const char* to = "2024-06") {
        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        Manager().CreatePCQueryCondition(&cond);
        cond->SetSDYF_Q(rtl::W(from));
        cond->SetSDYF_Z(rtl::W(to));
        return cond;
    }
    std::string Stored(const std::string& wysbh, const char* column) {
        // The column goes into the SQL as written, so an expression works as well as a plain name.
        return Cell(std::string("SELECT ") + column + " FROM JKZB WHERE WYSBH='" + wysbh + "'");
    }
    // An unknown declaration is recorded as a failure, and an empty record lets the caller's
    // comparisons continue.
    host::TDeclareRecord Declaration(const std::string& wysbh) {
        auto found = Services().Declarations().Find(wysbh);
        EXPECT_TRUE(found) << wysbh;
        return found.value_or(host::TDeclareRecord{});
    }
    // A body that isn't JSON becomes a default value, so the checks on its members fail instead of
    // the parse.
    static json::Value Body(const bureau::TExchange& e) {
        return json::Parse(e.body).value_or(json::Value());
    }

    com::ComPtr<ITaxPayG3XYItem> agreement_;
};
