#include "DesktopClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "Host.h"
#include "HostDesktopUIService.h"
#include "HostServices.h"
#include "HostShareData.h"
#include "MainWindow.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "winapi/Window.h"

namespace qorhost {
namespace {

using com::ComPtr;
using TShowOrvaneProc = int32_t(STDCALL*)(int32_t, const char*, int32_t);

// The declarations of the bureau's seed ledger that owe tax, put in on the first start.
struct TDemoItem {
    const char *nsrid, *skssqq, *skssqz, *sbxh;
};
const TDemoItem kDemoItems[] = {
    {"1001", "2024-01-01", "2024-12-31", "10013701000000500001"},
    {"1002", "2024-01-01", "2024-12-31", "10013701000000500002"},
};

ComPtr<ISCJYTaxPayManager> PaymentManager(host::TServiceFactory& factory) {
    const com::TGUID& iid = ISCJYTaxPayManager::IID;
    ComPtr<com::IInterface> object;
    factory.FindSingleton(iid, object.ClearAndGetAddressOf());
    if (!object) {
        if (!factory.CreateSingleton(com::GUIDToWideString(iid), iid, object.ClearAndGetAddressOf()))
            throw rtl::Exception("创建生产经营网上缴款接口失败！");
        factory.RegisterSingleton(iid, object.Get());
    }
    ComPtr<ISCJYTaxPayManager> manager = object.As<ISCJYTaxPayManager>();
    if (!manager) throw rtl::Exception("创建生产经营网上缴款接口失败！");
    return manager;
}

void SeedDemoData(host::THost& host, host::THostServices& services) {
    ComPtr<IDBQuery> query;
    services.Database().CreateQuery(0, query.ClearAndGetAddressOf());
    const int32_t agent = services.Agent().GetKJYWRID();
    if (query->OpenSQL(rtl::W("select 1 from QOR_SCJY_JKZB where KJYWRID = " + std::to_string(agent))) &&
        query->RecordCount() > 0)
        return;
    ComPtr<ISCJYTaxPayManager> manager = PaymentManager(host.Factory());
    for (const auto& d : kDemoItems) {
        ComPtr<ISCJYTaxPayItem> item;
        manager->CreateTaxPayItem(item.ClearAndGetAddressOf());
        item->SetNSRID(rtl::W(d.nsrid));
        item->SetSKSSQQ(rtl::W(d.skssqq));
        item->SetSKSSQZ(rtl::W(d.skssqz));
        item->SetSBXH(rtl::W(d.sbxh));
        item->SetBBLB(1);
        item->SetSBLX(1);
        if (manager->SaveTaxPayItem(item.Get(), nullptr) != 0)
            throw rtl::Exception("cannot store the demo declaration " + std::string(d.sbxh));
    }
}

// Handles what is pending for a while, so that the views' timers have run.
void Settle(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        vcl::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SavePicture(TMainWindow& window, const std::string& file) {
    auto* widget = static_cast<QWidget*>(winapi::GetNativeHandle(window.Handle()));
    if (!widget) return false;
    return widget->grab().toImage().save(QString::fromStdString(file), "PNG");
}

} // namespace

const char* const kDesktopUsage = "usage: qorhost [--db PATH] [--module CODE] [--screenshot FILE]\n"
                                  "       qorhost --console [--reset] [database-file]\n";

std::string DefaultDatabasePath() {
    namespace fs = std::filesystem;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::current_path();
    fs::path folder = base / "qorhost";
    fs::create_directories(folder);
    return (folder / "qorhost.db").string();
}

bool ParseDesktopOptions(int argc, char** argv, TDesktopOptions& options, bool& help) {
    help = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return !into.empty();
        };
        if (arg == "-h" || arg == "--help")
            help = true;
        else if (arg == "--db") {
            if (!value(options.database)) return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot)) return false;
        } else if (arg == "--module") {
            if (!value(options.module)) return false;
        } else
            return false;
    }
    return true;
}

int RunDesktop(const TDesktopOptions& options) {
    // A picture needs no screen.
    if (!options.screenshot.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::InitializeApplication();
    int result = 0;
    {
        host::THost host;
        host::THostServiceOptions serviceOptions;
        serviceOptions.databasePath = options.database.empty() ? DefaultDatabasePath() : options.database;
        host::THostServices services = host::THostServices::Install(host, serviceOptions);
        services.Funcs().SetShareData(new host::THostShareData());
        host::THostGlobalAccess& access = host.GlobalAccess();
        // Headless, no one can answer a box: the boxes are recorded and printed instead.
        const bool headless = !options.screenshot.empty();
        if (!headless) access.SetUIService(new host::THostDesktopUIService());
        access.SysParams().SetAutoFeedbackTicks(3);
        access.PeriodInfo().SetPeriodKey(rtl::W(rtl::FormatDateTime("yyyy-mm", rtl::Date())));
        access.PortalPlatform().SetProxyAddress(u"http://localhost", 8080);
        // Prints are the user's to keep: beside the database, as on the console road.
        access.PortalPlatform().SetOutputFolder(
            (std::filesystem::path(serviceOptions.databasePath).parent_path() / "output" / "reports")
                .string());

        const std::string folder = host::THost::ExecutableFolder();
        for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"})
            host.Load(folder + name);
        auto show = reinterpret_cast<TShowOrvaneProc>(host.Plugins().back()->Symbol("ShowOrvane"));
        if (!show) throw rtl::Exception("liborvane.so has no view export");
        SeedDemoData(host, services);

        auto* window = vcl::NewForm<TMainWindow>(vcl::Application,
                                                 [show](const char* code) { return show(0, code, 0); });
        window->OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
        window->Show();
        if (!options.module.empty() && !window->OpenModule(options.module)) {
            std::fprintf(stderr, "qorhost: %s\n", window->StatusText().c_str());
            result = 2;
        }
        if (result == 0 && !options.screenshot.empty()) {
            Settle(1500);
            for (const auto& box : access.UIService().Calls())
                std::fprintf(stderr, "qorhost: %s: %s\n", box.kind.c_str(), box.text.c_str());
            if (!SavePicture(*window, options.screenshot)) {
                std::fprintf(stderr, "qorhost: cannot write %s\n", options.screenshot.c_str());
                result = 1;
            }
        } else if (result == 0) {
            while (!vcl::Application->Terminated())
                vcl::Application->HandleMessage();
        }
        window->Free();
        vcl::Application->ProcessMessages();
        host.UnloadAll();
    }
    vcl::FinalizeApplication();
    return result;
}

} // namespace qorhost
