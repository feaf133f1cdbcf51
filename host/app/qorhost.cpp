// qorhost: the host program. It opens its database (a file made on first start), puts in
// the host's services and the simulated tax bureau, loads the three plug-ins from its own
// folder, and walks the road of one agreement payment through Brisco's payment manager:
// load, arrears, agreements, the check, payment and feedback, printing the payment table
// before and after and every message the manager leaves. Then the rest of the road: the
// payment results, a bank-side voucher printed (PDF), printed again and voided, a
// card-network order, the payment records, their certificates as PNG files and the record
// export as .xlsx, written under "output" beside the database.
//
//   qorhost [--reset] [database-file]
//
// The default database is $XDG_DATA_HOME/qorhost/qorhost.db (~/.local/share/... without
// it). The declarations to pay are put in when the agent has none, or again with --reset:
// the bureau starts from its seed at every start, so a reset makes both sides agree again.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Host.h"
#include "HostServices.h"
#include "ScjyRoad.h"
#include "rtl/SysUtils.h"

namespace {

using com::ComPtr;

struct TOptions {
    bool reset = false;
    bool help = false;
    std::string database;
};

std::string DefaultDatabase() {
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

const char* const kUsage = "usage: qorhost [--reset] [database-file]\n";

// False on a wrong argument.
bool ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--reset")
            options.reset = true;
        else if (arg == "-h" || arg == "--help")
            options.help = true;
        else if ((!arg.empty() && arg[0] == '-') || !options.database.empty())
            return false;
        else
            options.database = arg;
    }
    return true;
}

int Run(const TOptions& options) {
    host::THost host;
    host::THostServiceOptions serviceOptions;
    serviceOptions.databasePath = options.database;
    host::THostServices services = host::THostServices::Install(host, serviceOptions);
    std::printf("database %s\n", options.database.c_str());

    std::string folder = host::THost::ExecutableFolder();
    for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"})
        std::printf("loaded %s\n", host.Load(folder + name).Name().c_str());

    {
        qorhost::TRoadContext context{host, services, options.reset};
        qorhost::RunScjyRoad(context);
    }
    // Everything of Brisco's that this program held is released before the plug-ins go.
    host.UnloadAll();
    std::printf("\nstopped all plug-ins\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (options.database.empty()) options.database = DefaultDatabase();
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qorhost: %s\n", e.what());
        return 1;
    }
}
