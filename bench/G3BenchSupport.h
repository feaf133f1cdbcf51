// The withholding benches' data and host: the agent's declarations by number, its agreement row,
// the bureau's ledger of owed vouchers, and the host with the Telmar plug-in on a database file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../g3_pay/f_TaxPayG3Intf.h"
#include "BenchSupport.h"
#include "HostServices.h"

namespace bench {

constexpr char kDjxh[] = "10113701000000000001";
constexpr char kSfxyh[] = "3701020000000004";

inline std::string Wysbh(int i) {
    return "W37010220240" + std::to_string(1000000 + i);
}
inline std::string Yzpzxh(int i) {
    return "Y37010220240" + std::to_string(1000000 + i);
}
// Four reports a month, so that the write-back's month stamp touches a handful of rows.
inline std::string Month(int i) {
    const int m = i / 4;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", 1900 + m / 12, m % 12 + 1);
    return text;
}
inline const char* Report(int i) {
    static const char* reports[] = {"SB0701", "SB0702", "SB0703", "SB0636"};
    return reports[i % 4];
}

inline std::string AgreementRow() {
    return std::string(
               "INSERT INTO SFXY (KJYWRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, XZQHSZDM, "
               "JKZH, JKZHMC, SFXYZTDM, GXSJ) VALUES (1, 'A0000000000000000000000000000004', '") +
           kDjxh + "', '13701020000', '" + kSfxyh +
           "', '102', '中国工商银行', '370102', '1602000000000000004', '济南某某合伙企业', '02', "
           "'2024-06-01 08:00:00');";
}

// The ledger of a payment bench: the agent, its agreement and one owed voucher per batch.
inline bureau::TLedger PayLedger(int batches) {
    bureau::TLedger seed = bureau::TLedger::Seed();
    bureau::TLedger ledger;
    ledger.agents = seed.agents;
    for (const auto& a : seed.agreements)
        if (a.djxh == kDjxh) ledger.agreements.push_back(a);
    for (int i = 0; i < batches; ++i) {
        bureau::TDeclaration d;
        d.owner = kDjxh;
        d.wysbh = Wysbh(i);
        d.yzpzxh = Yzpzxh(i);
        d.bblb = Report(i);
        d.sdyf = Month(i);
        for (int k = 1; k <= 2; ++k) {
            bureau::TLevyLine line;
            line.ybtskxh = std::to_string(k);
            line.ybtye = rtl::Currency::FromInt(100);
            line.zgswjgDm = "13701020000";
            line.zspmDm = "101060100";
            line.zspmMc = "工资薪金所得";
            line.sl = "0.03";
            line.skssqq = "2024-05-01";
            line.skssqz = "2024-05-31";
            d.lines.push_back(line);
        }
        ledger.declarations.push_back(std::move(d));
    }
    return ledger;
}

// A host with the plug-in and its manager on a database file of the folder.
struct Plugin {
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ITaxPayG3Manager> manager;

    Plugin(const TempFolder& folder, const char* file, host::THostServiceOptions options) {
        options.databasePath = folder.File(file);
        services =
            std::make_unique<host::THostServices>(host::THostServices::Install(*host, std::move(options)));
        host->Load(host::THost::ExecutableFolder() + "libtelmar.so");
        com::ComPtr<com::IInterface> made;
        if (!host->Factory().CreateSingleton(com::GUIDToWideString(ITaxPayG3Manager::IID),
                                             ITaxPayG3Manager::IID, &made))
            std::abort();
        host->Factory().RegisterSingleton(ITaxPayG3Manager::IID, made.Get());
        manager = made.As<ITaxPayG3Manager>();
    }
    ~Plugin() {
        manager = nullptr;
        host->UnloadAll();
    }
    void Exec(const std::string& sql) {
        com::ComPtr<IDBCommand> command;
        services->Database().CreateCommand(nullptr, &command);
        if (!command->ExecuteSQL(rtl::W(sql))) std::abort();
    }
};

} // namespace bench
