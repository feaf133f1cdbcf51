// A fresh host for the business-income payment service: an in-memory database, the host
// services wired to the simulated bureau, and the real Brisco plug-in loaded, with its
// payment manager made by the host factory (the plug-in's class through its virtual
// constructor) and used only through its interfaces. Needs the scjy_pay include folder and
// the brisco target (add_dependencies).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HostServices.h"
#include "f_BusinessIntf.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"

class ScjyTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    // A test that needs other host options calls Stop() and then Start(options).
    void Start(host::THostServiceOptions options = {}) {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        services_ =
            std::make_unique<host::THostServices>(host::THostServices::Install(*host_, std::move(options)));
        host_->Load(std::string(QOR_BIN_DIR) + "libbrisco.so");
        com::ComPtr<com::IInterface> made;
        auto& factory = host_->Factory();
        factory.FindSingleton(ISCJYTaxPayManager::IID, &made);
        if (!made) {
            ASSERT_TRUE(factory.CreateSingleton(com::GUIDToWideString(ISCJYTaxPayManager::IID),
                                                ISCJYTaxPayManager::IID, &made));
            factory.RegisterSingleton(ISCJYTaxPayManager::IID, made.Get());
        }
        manager_ = made.As<ISCJYTaxPayManager>();
        ASSERT_TRUE(manager_);
    }
    // Every reference into the plug-in must be gone before it unloads.
    void Stop() {
        manager_ = nullptr;
        if (host_) host_->UnloadAll();
        services_.reset();
        host_.reset();
        FrameFinalize();
    }

    ISCJYTaxPayManager& Manager() { return *manager_.Get(); }
    host::THostServices& Services() { return *services_; }
    host::THost& Host() { return *host_; }
    host::THostDatabase& Db() { return services_->Database(); }

    int32_t ErrorCode() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        return info->GetCode();
    }
    std::string ErrorText() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        WideString text;
        info->GetMessage(text);
        return rtl::U8(text);
    }

    // Runs a change on the host database; a failure fails the test.
    void Exec(const std::string& sql) {
        com::ComPtr<IDBCommand> command;
        Db().CreateCommand(nullptr, &command);
        ASSERT_TRUE(command->ExecuteSQL(rtl::W(sql))) << sql;
    }
    // Every row of a select, each column as its stored text.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        com::ComPtr<IDBQuery> query;
        Db().CreateQuery(0, &query);
        EXPECT_TRUE(query->OpenSQL(rtl::W(sql))) << sql;
        com::ComPtr<IDBFields> fields;
        query->GetFields(&fields);
        for (query->First(); !query->Eof(); query->Next()) {
            std::vector<std::string> row;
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

    // A payment-table row of the current agent (KJYWRID 1 unless the books say otherwise).
    struct PayRow {
        std::string nsrid = "1001", skssqq = "2024-01-01", skssqz = "2024-03-31";
        int bblb = 1, sblx = 1;
        std::string sbxh = "S1";
        int jklx = 0, jkzt = 0;
        std::string sfxydjuuid, yhddzsphm;
    };
    void InsertPayRow(const PayRow& r) {
        Exec("insert into QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
             "SFXYDJUUID, YHDDZSPHM) values (" +
             std::to_string(AgentId()) + ", '" + r.nsrid + "', '" + r.skssqq + "', '" + r.skssqz + "', " +
             std::to_string(r.bblb) + ", " + std::to_string(r.sblx) + ", '" + r.sbxh + "', " +
             std::to_string(r.jklx) + ", " + std::to_string(r.jkzt) + ", '" + r.sfxydjuuid + "', '" +
             r.yhddzsphm + "')");
    }
    int32_t AgentId() { return services_->Agent().GetKJYWRID(); }

private:
    std::unique_ptr<host::THost> host_;
    std::unique_ptr<host::THostServices> services_;
    com::ComPtr<ISCJYTaxPayManager> manager_;
};

// The folder of the build tree where tests leave what a person looks at (pictures).
inline std::string TestOutputFolder() {
    if (const char* out = std::getenv("QOR_TEST_OUTPUT"); out && *out) return out;
    return std::string(QOR_BIN_DIR) + "../test-output";
}
