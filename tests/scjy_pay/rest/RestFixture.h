// The host of the later payment roads: the payment fixture with the report and export
// output in the test's own folder, and the steps that bring an item to a paid record.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostExcel.h"
#include "HostXlsx.h"
#include "PayFixture.h"
#include "TestDir.h"
#include "f_ExportJobIntf.h"

class RestTest : public PayTest {
protected:
    void SetUp() override {
        PayTest::SetUp();
        std::filesystem::create_directories(folder_);
        Host().GlobalAccess().PortalPlatform().SetOutputFolder((folder_ / "reports").string());
    }

    const std::filesystem::path& Folder() const { return folder_; }

    static std::string ReadFile(const std::filesystem::path& path) {
        // Binary mode keeps PNG bytes unchanged for comparison. A file that cannot be opened reads
        // as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Loaded with arrears, for the voucher and card roads (channels 0 to 3).
    com::ComPtr<ISCJYTaxPayItems> ReadyAll(const std::vector<PayRow>& rows) {
        InsertRows(rows);
        com::ComPtr<ISCJYTaxPayItems> items = Load({0, 1, 2, 3});
        EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
        // Drops the requests of the preparation, so that a test counts only those it causes
        // itself.
        Bureau().ClearReceived();
        return items;
    }

    std::string Row1(const std::string& sql) {
        auto rows = Rows(sql);
        // The marker separates a query without rows from a stored empty string.
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }

    std::string Ticket(const std::string& sbxh) {
        return Row1("select YHDDZSPHM from QOR_SCJY_JKZB where SBXH = '" + sbxh + "'");
    }

    // The declarations printed as bank-side vouchers and paid at the bank, and their payment
    // records; the bureau's record of requests starts empty after it.
    struct TPaid {
        com::ComPtr<ISCJYTaxPayItems> items;
        com::ComPtr<ISCJYJKJLCXItems> records;
    };
    TPaid PaidRecords(const std::vector<PayRow>& rows) {
        TPaid paid;
        paid.items = ReadyAll(rows);
        EXPECT_EQ(Manager().PrintYHDJKPZ(paid.items.Get(), nullptr), 0) << ErrorText();
        for (const auto& row : rows)
            EXPECT_TRUE(Bureau().Ledger().PayVoucherAtBank(Ticket(row.sbxh), "2024-04-10")) << row.sbxh;
        paid.records = Records();
        EXPECT_EQ(paid.records->Count(), static_cast<int32_t>(rows.size()));
        Bureau().ClearReceived();
        return paid;
    }

    // Pass false when a test looks only at the requests sent and not at the return code.
    com::ComPtr<ISCJYJKJLCXItems> Records(bool expectOk = true) {
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        condition->SetIncludeSettled(true);
        com::ComPtr<ISCJYJKJLCXItems> records;
        const int32_t r = Manager().DownLoadJKJLCXItems(records, condition.Get(), nullptr);
        if (expectOk) {
            EXPECT_EQ(r, 0) << ErrorText();
        }
        return records;
    }

    static com::ComPtr<ISCJYJKJLCXItem> RecordAt(ISCJYJKJLCXItems* records, int32_t i) {
        com::ComPtr<ISCJYJKJLCXItem> record;
        records->GetItem(i, &record);
        return record;
    }

    // The file argument is a folder for ExportWSZM and a workbook path for ExportObjects. A list
    // of the wrong type can be passed too, to test the refusal.
    com::ComPtr<IExportJob> Job(com::IInterface* data, const std::string& file) {
        com::ComPtr<IExportJob> job(new host::THostExportJob());
        job->SetDataSet(data);
        job->SetFileName(rtl::W(file));
        return job;
    }

private:
    testdir::TestDir dir_;
    // One level down, so that a name escaping the folder still lands in the test's own.
    const std::filesystem::path folder_ = dir_ / "out";
};
