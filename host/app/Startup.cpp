#include "Startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "HostShareData.h"
#include "HostUserOnlyFiles.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "f_TaxPayG3Intf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"

namespace qorhost {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;

// An XDG base folder: the variable when it holds an absolute path, else the fallback below home.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return fs::path(xdg) / "qorhost";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback / "qorhost";
    return fs::current_path() / "qorhost";
}

void Say(const TStartOptions& options, const std::string& line) {
    if (options.say) options.say(line);
}

// The code of an unexpected failure inside a manager's operation (an exception).
constexpr int32_t kUnexpectedCode = 1000001;

// The declarations that the seed ledger of the bureau knows: two owe tax, one is settled.
struct TSeedItem {
    const char *nsrid, *skssqq, *skssqz, *sbxh;
    int32_t bblb, sblx;
};
const TSeedItem kSeedItems[] = {
    {"1001", "2024-01-01", "2024-12-31", "10013701000000500001", 1, 1},
    {"1002", "2024-01-01", "2024-12-31", "10013701000000500002", 1, 1},
    {"1001", "2023-01-01", "2023-12-31", "10013701000000400001", 1, 1},
};

template <class I> ComPtr<I> Manager(host::TServiceFactory& factory, const char* failure) {
    const com::TGUID& iid = I::IID;
    ComPtr<com::IInterface> object;
    factory.FindSingleton(iid, object.ClearAndGetAddressOf());
    if (!object) {
        if (!factory.CreateSingleton(rtl::W(com::GUIDToString(iid)), iid, object.ClearAndGetAddressOf()))
            throw rtl::Exception(failure);
        factory.RegisterSingleton(iid, object.Get());
    }
    ComPtr<I> manager = object.template As<I>();
    if (!manager) throw rtl::Exception(failure);
    return manager;
}

// A database that failed under a step ends the start with SQLite's own reason.
void StopOnDatabaseFailure(host::THostDatabase& db) {
    if (!db.FatalError().empty())
        throw rtl::Exception("the database \"" + db.Path() + "\" failed: " + db.FatalError());
}

void Exec(host::THostDatabase& db, const std::string& sql, const char* what) {
    ComPtr<IDBCommand> command;
    db.CreateCommand(nullptr, command.ClearAndGetAddressOf());
    if (!command->ExecuteSQL(rtl::W(sql))) {
        WideString error;
        command->GetLastError(error);
        throw rtl::Exception(std::string(what) + ": " + rtl::U8(error));
    }
}

// Step 2: the log file. A run without one still works, and says so.
void OpenLogFile(host::THost& host, const TStartOptions& options) {
    const std::string path = LogFilePath();
    std::error_code failed;
    fs::create_directories(fs::path(path).parent_path(), failed);
    if (failed || !host.Debugger().SetLogFile(path, 4u << 20)) {
        std::fprintf(stderr, "qorhost: cannot write the log file %s\n", path.c_str());
        return;
    }
    Say(options, "log " + path);
}

// Step 4 (--reset): every row of the host's tables for the agent, and the bureau's ledger,
// back to the seed. The host's rows go in one transaction, first: a stop in between leaves
// nothing sent in the host's tables that the bureau does not know.
void ResetDemo(host::THostServices& services, const TStartOptions& options) {
    const std::string agent = std::to_string(services.Agent().GetKJYWRID());
    std::string sql;
    for (const char* table : {"QOR_SCJY_JKZB", "QOR_SCJY_SFXY", "QOR_SCJY_QSXX", "QOR_SCJY_YHDJKPZXX",
                              "QOR_SCJY_WSZMXX", "JKZB", "JKMX", "SFXY", "YHDJKPZXXB", "SBZB"})
        sql += std::string("delete from ") + table + " where KJYWRID = " + agent + ";";
    Exec(services.Database(), sql, "cannot reset the database");
    try {
        services.Bureau().Ledger().Reset(bureau::TLedger::Seed());
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("cannot reset the bureau's ledger: ") + e.what());
    }
    Say(options, "reset: the host's tables and the bureau's ledger start from the seed");
}

// Step 5: what the host tells the plug-ins.
void ConfigureHost(THostRun& run, const TStartOptions& options) {
    host::THostServices& services = run.Services();
    host::THostGlobalAccess& access = run.Host().GlobalAccess();
    services.Funcs().SetShareData(new host::THostShareData());
    if (options.ui) access.SetUIService(options.ui);
    access.SysParams().SetAutoFeedbackTicks(3);
    access.PeriodInfo().SetPeriodKey(rtl::W(rtl::FormatDateTime("yyyy-mm", rtl::Date())));

    // The card-network address of the setting, as the portal gives it: scheme and host, and
    // port. A value that is no web address leaves the portal without one, which the view tells.
    WideString address;
    services.Settings().ReadString(rtl::W(kPaymentAddressSection), rtl::W(kPaymentAddressKey),
                                   rtl::W(kDefaultPaymentAddress), address);
    const std::string text = rtl::U8(address);
    const size_t scheme = text.find("://");
    const size_t colon = scheme == std::string::npos ? std::string::npos : text.find(':', scheme + 3);
    const bool secure = text.rfind("https://", 0) == 0;
    int32_t port = secure ? 443 : 80;
    std::string base = text;
    if (colon != std::string::npos) {
        base = text.substr(0, colon);
        port = rtl::StrToIntDef(text.substr(colon + 1), -1);
    }
    if ((!secure && text.rfind("http://", 0) != 0) || base.size() <= scheme + 3 || port <= 0 ||
        port > 65535 || base.find('/', scheme + 3) != std::string::npos) {
        run.Host().Debugger().RecordHostStep("the card-network address setting \"" + text +
                                             "\" is no web address (scheme://host[:port]); none is used");
        access.PortalPlatform().SetProxyAddress(u"", 0);
    } else {
        access.PortalPlatform().SetProxyAddress(rtl::W(base), port);
    }

    // Printed reports of every mode go to this user's folder beside the database.
    host::MakeUserOnlyFolder(run.OutputFolder());
    access.PortalPlatform().SetOutputFolder((fs::path(run.OutputFolder()) / "reports").string());
    // Where the vouchers' report templates would be; the host's printing records their names.
    access.SysConfig().SetReportDir(host::THost::ExecutableFolder() + "reports/");
    host::THostUIService* ui = &access.UIService();
    const bool console = static_cast<bool>(options.say);
    access.PortalPlatform().OnPrinted = [ui, console](const host::TPrintRecord& printed) {
        // The console's roads print the path themselves; a person at the window is told.
        if (!console) ui->ShowMessage(rtl::W("报表已保存为PDF文件：\r\n" + printed.pdfPath), 0);
    };
}

// Step 6.
void LoadPlugins(host::THost& host, const TStartOptions& options) {
    const std::string folder = host::THost::ExecutableFolder();
    for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"})
        Say(options, "loaded " + host.Load(folder + name).Name());
}

// Step 7: the demo's declarations, where the payment table holds none of the agent (a new
// database, a reset, or a start that stopped before its seed was stored). All of them or
// none: a start stopped half-way must not leave one that thinks it has them.
void SeedDemo(THostRun& run) {
    host::THostDatabase& db = run.Services().Database();
    const int32_t agent = run.Services().Agent().GetKJYWRID();
    ComPtr<IDBQuery> query;
    db.CreateQuery(0, query.ClearAndGetAddressOf());
    if (!query->OpenSQL(rtl::W("select 1 from QOR_SCJY_JKZB where KJYWRID = " + std::to_string(agent))))
        throw rtl::Exception("cannot read the payment table of \"" + db.Path() + "\"");
    if (query->RecordCount() > 0) return;
    auto manager = Manager<ISCJYTaxPayManager>(run.Host().Factory(), "创建生产经营网上缴款接口失败！");
    if (!db.BeginTrans()) throw rtl::Exception("cannot store the seed declarations");
    for (const auto& s : kSeedItems) {
        ComPtr<ISCJYTaxPayItem> item;
        manager->CreateTaxPayItem(item.ClearAndGetAddressOf());
        item->SetNSRID(rtl::W(s.nsrid));
        item->SetSKSSQQ(rtl::W(s.skssqq));
        item->SetSKSSQZ(rtl::W(s.skssqz));
        item->SetSBXH(rtl::W(s.sbxh));
        item->SetBBLB(s.bblb);
        item->SetSBLX(s.sblx);
        if (manager->SaveTaxPayItem(item.Get(), nullptr) != 0) {
            db.Rollback();
            throw rtl::Exception("cannot store the seed declaration " + std::string(s.sbxh) +
                                 " (the log file has the database's reason)");
        }
    }
    if (!db.Commit()) throw rtl::Exception("cannot store the seed declarations");
}

std::string ManagerText(IErrorInfo* info) {
    WideString text;
    if (info) info->GetMessage(text);
    std::string lines;
    for (char c : rtl::U8(text))
        if (c != '\r') lines += c;
    while (!lines.empty() && (lines.front() == '\n'))
        lines.erase(lines.begin());
    while (!lines.empty() && (lines.back() == '\n'))
        lines.pop_back();
    return lines;
}

// Step 8: before any view or road can pay, the bureau's verdict on everything an earlier run
// left waiting: business-income items sent and not answered (5) or undetermined (6), and
// withholding batches sent and waiting (003). Only a verdict makes one payable again.
// What became of them, for a person at the window; empty when nothing waited.
std::string FetchFeedback(THostRun& run, const TStartOptions& options) {
    host::THost& host = run.Host();
    host::THostDatabase& db = run.Services().Database();
    ComPtr<IProgressView> view;
    host.GlobalAccess().UIService().GetProgressView(view.ClearAndGetAddressOf());
    std::vector<std::string> outcomes;
    auto tell = [&](const std::string& step, int32_t result, const std::string& text) {
        host.Debugger().RecordHostStep("start-up feedback: " + step + ": result " + std::to_string(result) +
                                       (text.empty() ? "" : "\n" + text));
        Say(options, "\n" + step + ": result " + std::to_string(result) + (text.empty() ? "" : "\n" + text));
        if (!text.empty()) outcomes.push_back(text);
    };

    auto scjy = Manager<ISCJYTaxPayManager>(host.Factory(), "创建生产经营网上缴款接口失败！");
    ComPtr<ISCJYTaxPayCondition> condition;
    scjy->CreateCondition(condition.ClearAndGetAddressOf());
    condition->SetJKLXList(
        {SCJYJKLX::None, SCJYJKLX::Agreement, SCJYJKLX::CardNetwork, SCJYJKLX::BankVoucher});
    condition->SetIncludeSettled(true);
    ComPtr<ISCJYTaxPayItems> items;
    if (scjy->LoadTaxPayItems(items, condition.Get(), view.Get()) != 0 || !items) {
        StopOnDatabaseFailure(db);
        ComPtr<IErrorInfo> info;
        scjy->GetErrorInfo(info.ClearAndGetAddressOf());
        throw rtl::Exception("the payment table cannot be read: " + ManagerText(info.Get()));
    }
    ComPtr<ISCJYTaxPayItems> agreed, others;
    scjy->CreateTaxPayItems(agreed.ClearAndGetAddressOf());
    scjy->CreateTaxPayItems(others.ClearAndGetAddressOf());
    for (int32_t i = 0; i < items->Count(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(i, item.ClearAndGetAddressOf());
        if (item->GetJKZT() != SCJYJKZT::AwaitingFeedback && item->GetJKZT() != SCJYJKZT::Undetermined)
            continue;
        // An agreement payment is answered by its serial number; the others by the result query.
        (item->GetJKLX() == SCJYJKLX::Agreement ? agreed : others)->Add(item.Get());
    }
    auto report = [&](const char* step, int32_t result) {
        StopOnDatabaseFailure(db);
        ComPtr<IErrorInfo> info;
        scjy->GetErrorInfo(info.ClearAndGetAddressOf());
        tell(step, result, ManagerText(info.Get()));
    };
    if (agreed->Count() > 0)
        report("FeedBack_SFXY (payments sent before)", scjy->FeedBack_SFXY(agreed.Get(), view.Get()));
    if (others->Count() > 0)
        report("GetTaxPaymentResultsWithThread (payments sent before)",
               scjy->GetTaxPaymentResultsWithThread(others.Get(), view.Get()));

    // Withholding: a debit over the file exchange left sent or undetermined (no serial number,
    // no cloud declaration) is answered by the manager's feedback, an asynchronous payment
    // (with its serial number) by its own.
    auto g3 = Manager<ITaxPayG3Manager>(host.Factory(), "创建薪酬通知管理接口失败！");
    ComPtr<ITaxPayG3PCQueryCondition> every;
    g3->CreatePCQueryCondition(every.ClearAndGetAddressOf());
    ComPtr<ITaxPayG3PCItems> batches;
    if (g3->LoadObjects(every.Get(), batches, view.Get()) != 0 || !batches) {
        StopOnDatabaseFailure(db);
        ComPtr<IErrorInfo> info;
        g3->GetErrorInfo(info.ClearAndGetAddressOf());
        throw rtl::Exception("the withholding batches cannot be read: " + ManagerText(info.Get()));
    }
    bool fileExchange = false, serial = false;
    for (int32_t i = 0; i < batches->Count(); ++i) {
        ComPtr<ITaxPayG3PCItem> b;
        batches->GetItem(i, b.ClearAndGetAddressOf());
        const WideString code = b->GetKKFHDM();
        if ((code == u"003" || code == u"004") && b->GetYBLSH().empty() && b->GetSBXH().empty())
            fileExchange = true;
        if (code == u"003" && !b->GetYBLSH().empty()) serial = true;
    }
    auto g3Report = [&](const char* step, int32_t result) {
        StopOnDatabaseFailure(db);
        ComPtr<IErrorInfo> info;
        g3->GetErrorInfo(info.ClearAndGetAddressOf());
        tell(step, result, ManagerText(info.Get()));
        // An unexpected failure (a write that failed) stops the start: the batches keep waiting.
        if (info && info->GetCode() == kUnexpectedCode)
            throw rtl::Exception(std::string(step) + ": " + ManagerText(info.Get()));
    };
    // Every month: the operations load what waits themselves.
    ComPtr<ITaxPayG3PCQueryCondition> months;
    g3->CreatePCQueryCondition(months.ClearAndGetAddressOf());
    months->SetSDYF_Q(u"");
    months->SetSDYF_Z(u"9999-12");
    if (fileExchange) g3Report("FeedBack (debits sent before)", g3->FeedBack(months.Get(), view.Get()));
    if (serial)
        g3Report("FeedBack_YB (batches sent before)", g3->FeedBack_YB(months.Get(), nullptr, view.Get()));
    if (outcomes.empty()) {
        host.Debugger().RecordHostStep("start-up feedback: nothing was left waiting");
        return {};
    }
    std::string text = "上次运行留下的待反馈缴款已获取反馈：";
    for (const auto& outcome : outcomes)
        text += "\r\n" + outcome;
    return text;
}

std::string UnusableReason(int error) {
    switch (error) {
    case ENOENT:
        return "它所在的文件夹不存在";
    case EISDIR:
        return "这是一个文件夹，不是文件";
    case EACCES:
    case EPERM:
    case EROFS:
        return "没有读写它的权限";
    default:
        return error ? std::string(std::strerror(error)) : std::string("无法打开");
    }
}

} // namespace

std::string DefaultDatabasePath() {
    fs::path folder = XdgFolder("XDG_DATA_HOME", ".local/share");
    host::MakeUserOnlyFolder(folder.string());
    return (folder / "qorhost.db").string();
}

std::string LedgerPathOf(const std::string& database) {
    return database + "-bureau";
}

std::string LogFilePath() {
    return (XdgFolder("XDG_STATE_HOME", ".local/state") / "qorhost.log").string();
}

std::string RefusalText(const host::TDatabaseRefusal& refusal) {
    using TKind = host::TDatabaseRefusal::TKind;
    const std::string file = "数据库文件“" + refusal.Path() + "”";
    const std::string kept = "文件保持原样，未作任何改动。";
    switch (refusal.Kind()) {
    case TKind::InUse:
        return file + "正被另一个 qorhost 使用，同一数据库同时只能运行一个 qorhost。\r\n请先关闭另一个 "
                      "qorhost，再重新启动。";
    case TKind::Damaged:
        return file + "已损坏，无法使用（" + refusal.Detail() + "）。\r\n" + kept +
               "请从备份恢复该文件，或用 --db 指定另一个数据库文件。";
    case TKind::Foreign:
        return file + "不是 qorhost 的数据库，无法使用。\r\n" + kept +
               "请用 --db 指定 qorhost 的数据库文件，或一个尚不存在的新文件。";
    case TKind::MissingTables:
        return file + "缺少数据表 " + refusal.Detail() + "，无法使用。\r\n" + kept +
               "已用过的数据库不会重建缺少的表，以免已缴的税款被当作未缴再次缴款；请从备份恢复该文件。";
    case TKind::DoesNotFit:
        return file + "的数据表与本程序不符（" + refusal.Detail() + "），无法使用。\r\n" + kept +
               "请从备份恢复该文件，或用 --db 指定另一个数据库文件。";
    case TKind::OtherVersion:
        return file + "的结构版本为 " + refusal.Detail() + "，本程序无法读取。\r\n" + kept +
               "请使用建立该文件的 qorhost 版本。";
    case TKind::Unusable:
        break;
    }
    return "无法使用" + file + "：" + UnusableReason(refusal.ErrorNumber()) +
           "。\r\n请用 --db 指定一个可以读写的文件路径。";
}

std::unique_ptr<THostRun> THostRun::Start(const TStartOptions& options) {
    std::unique_ptr<THostRun> run(new THostRun());
    run->database_ = options.database.empty() ? DefaultDatabasePath() : options.database;
    run->ledger_ = LedgerPathOf(run->database_);
    run->output_ = (fs::absolute(run->database_).parent_path() / "output").string();

    // 1. One host per database, for the whole run: a second one stops here.
    run->lock_ = host::TDatabaseLock::Acquire(run->database_);
    run->host_ = std::make_unique<host::THost>();
    // 2.
    OpenLogFile(*run->host_, options);
    // 3. The database, recognised and checked, and the bureau with its ledger beside it, which
    // remembers every payment across restarts.
    host::THostServiceOptions serviceOptions;
    serviceOptions.databasePath = run->database_;
    serviceOptions.ledgerPath = run->ledger_;
    run->services_.emplace(host::THostServices::Install(*run->host_, serviceOptions));
    run->services_->Bureau().KeepReceived(options.keepRequests);
    run->services_->Portal().KeepCalls(options.keepRequests);
    Say(options, "database " + run->database_ + "\nbureau ledger " + run->ledger_);
    // 4.
    if (options.reset) ResetDemo(*run->services_, options);
    // 5.
    ConfigureHost(*run, options);
    // 6.
    LoadPlugins(*run->host_, options);
    // 7.
    SeedDemo(*run);
    // 8.
    run->feedback_ = FetchFeedback(*run, options);
    run->host_->Debugger().RecordHostStep("start-up finished: " + run->database_);
    return run;
}

THostRun::~THostRun() {
    // Everything of the plug-ins that the host held is released before they go.
    if (host_) host_->UnloadAll();
    services_.reset();
    host_.reset();
    lock_.reset();
}

} // namespace qorhost
