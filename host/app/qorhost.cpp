// qorhost: the console roads of the host program. After the host's start-up (Startup.h: the
// database locked, recognised and checked, the bureau's ledger beside it, the log file, the
// plug-ins, the verdicts of what an earlier run left waiting) it walks the demo's roads
// (ScjyRoad.cpp: one agreement payment through Brisco's payment manager; ScjyRoadRest.cpp: the
// payment results, a bank-side voucher printed as a PDF, printed again and voided, a card-network
// order, the payment records, their certificates as PNG files and the record export as .xlsx,
// written under "output" beside the database), G3Road.cpp and G3RoadRest.cpp: the withholding
// payments, printing what each step leaves.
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
#include <memory>
#include <string>

#include "DesktopClient.h"
#include "G3Road.h"
#include "ScjyRoad.h"
#include "Startup.h"

namespace {

struct TOptions {
    bool reset = false;
    bool help = false;
    bool databaseGiven = false;
    std::string database;
};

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

int Run(const TOptions& options) {
    qorhost::TStartOptions start;
    start.database = options.database;
    start.reset = options.reset;
    start.say = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    std::unique_ptr<qorhost::THostRun> run = qorhost::THostRun::Start(start);
    qorhost::TRoadContext context{run->Host(), run->Services(), options.reset};
    qorhost::RunScjyRoad(context);
    qorhost::RunG3Road(context);
    // Everything of the plug-ins that this program held is released before they go.
    run.reset();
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
        return Run(options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qorhost: %s\n", e.what());
        return 1;
    }
}
