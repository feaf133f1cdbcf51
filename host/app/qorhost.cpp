// qorhost: the host program. It locks and opens its database (a file made on first start,
// checked on every open), puts in the host's services and the simulated tax bureau with its
// ledger in a file beside the database, loads the three plug-ins from its own folder, and
// walks the demo's roads (ScjyRoad.cpp: one agreement payment through Brisco's payment
// manager; ScjyRoadRest.cpp: the payment results, a bank-side voucher printed as a PDF,
// printed again and voided, a card-network order, the payment records, their certificates
// as PNG files and the record export as .xlsx, written under "output" beside the database),
// G3Road.cpp and G3RoadRest.cpp: the withholding payments, printing what each step leaves.
//
//   qorhost --console [--reset] [database-file]
//
// The default database is $XDG_DATA_HOME/qorhost/qorhost.db (~/.local/share/... without it);
// the bureau's ledger is the database's name with "-bureau" added; the log file is
// $XDG_STATE_HOME/qorhost/qorhost.log (~/.local/state/...), rotated at 4 MiB. Only one qorhost
// runs on a database at a time. --reset starts the whole demo again: the host's tables and the
// bureau's ledger go back to the seed together.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "DesktopClient.h"
#include "G3Road.h"
#include "Host.h"
#include "HostDatabaseLock.h"
#include "HostServices.h"
#include "ScjyRoad.h"
#include "rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;
using com::ComPtr;

struct TOptions {
    bool reset = false;
    bool help = false;
    bool databaseGiven = false;
    std::string database;
};

// An XDG base folder: the variable when it holds an absolute path, else the fallback below home.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return fs::path(xdg) / "qorhost";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback / "qorhost";
    return fs::current_path() / "qorhost";
}

std::string DefaultDatabase() {
    fs::path folder = XdgFolder("XDG_DATA_HOME", ".local/share");
    fs::create_directories(folder);
    return (folder / "qorhost.db").string();
}

std::string LedgerPath(const std::string& database) {
    return database + "-bureau";
}

const char* const kUsage = "usage: qorhost --console [--reset] [database-file]\n";

// False on a wrong argument.
bool ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--reset")
            options.reset = true;
        else if (arg == "-h" || arg == "--help")
            options.help = true;
        else if ((!arg.empty() && arg[0] == '-') || options.databaseGiven)
            return false;
        else {
            options.database = arg;
            options.databaseGiven = true;
        }
    }
    return true;
}

// The log file; a run without one still works, and says so.
void OpenLogFile(host::TRecordingDebugger& debugger) {
    std::error_code failed;
    fs::path folder = XdgFolder("XDG_STATE_HOME", ".local/state");
    fs::create_directories(folder, failed);
    const std::string path = (folder / "qorhost.log").string();
    if (failed || !debugger.SetLogFile(path, 4u << 20))
        std::fprintf(stderr, "qorhost: cannot write the log file %s\n", path.c_str());
    else
        std::printf("log %s\n", path.c_str());
}

// The demo from the start: every row of the host's tables for the agent, and the bureau's
// ledger, back to the seed. The host's rows go in one transaction, first: a stop in between
// leaves nothing sent in the host's tables that the bureau does not know.
void ResetDemo(host::THostServices& services) {
    const std::string agent = std::to_string(services.Agent().GetKJYWRID());
    std::string sql;
    for (const char* table : {"QOR_SCJY_JKZB", "QOR_SCJY_SFXY", "QOR_SCJY_QSXX", "QOR_SCJY_YHDJKPZXX",
                              "QOR_SCJY_WSZMXX", "JKZB", "JKMX", "SFXY", "YHDJKPZXXB", "SBZB"})
        sql += std::string("delete from ") + table + " where KJYWRID = " + agent + ";";
    ComPtr<IDBCommand> command;
    services.Database().CreateCommand(nullptr, command.ClearAndGetAddressOf());
    if (!command->ExecuteSQL(rtl::W(sql))) {
        WideString error;
        command->GetLastError(error);
        throw rtl::Exception("cannot reset the database: " + rtl::U8(error));
    }
    try {
        services.Bureau().Ledger().Reset(bureau::TLedger::Seed());
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("cannot reset the bureau's ledger: ") + e.what());
    }
    std::printf("reset: the host's tables and the bureau's ledger start from the seed\n");
}

int Run(const TOptions& options) {
    // Held until the end, after the database is closed.
    std::unique_ptr<host::TDatabaseLock> lock = host::TDatabaseLock::Acquire(options.database);
    host::THost host;
    OpenLogFile(host.Debugger());
    host::THostServiceOptions serviceOptions;
    serviceOptions.databasePath = options.database;
    serviceOptions.ledgerPath = LedgerPath(options.database);
    host::THostServices services = host::THostServices::Install(host, serviceOptions);
    std::printf("database %s\nbureau ledger %s\n", options.database.c_str(),
                serviceOptions.ledgerPath.c_str());
    if (options.reset) ResetDemo(services);

    std::string folder = host::THost::ExecutableFolder();
    for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"})
        std::printf("loaded %s\n", host.Load(folder + name).Name().c_str());

    try {
        qorhost::TRoadContext context{host, services, options.reset};
        qorhost::RunScjyRoad(context);
        qorhost::RunG3Road(context);
    } catch (...) {
        host.UnloadAll();
        throw;
    }
    // Everything of Brisco's that this program held is released before the plug-ins go.
    host.UnloadAll();
    std::printf("\nstopped all plug-ins\n");
    return 0;
}

} // namespace

int ConsoleMain(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.databaseGiven && options.database.empty()) {
        std::fprintf(stderr, "qorhost: the database path is empty\n%s", kUsage);
        return 2;
    }
    try {
        if (!options.databaseGiven) options.database = DefaultDatabase();
        return Run(options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qorhost: %s\n", e.what());
        return 1;
    }
}
