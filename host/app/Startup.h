// The one start-up of the host program, for the desktop client, its headless picture and the
// console roads alike: the database locked for the whole run, the log file, the database
// recognised and checked, the bureau with its ledger beside it, the host's settings, the
// plug-ins, the demo's data on a database without them, and the verdicts of every payment an
// earlier run left waiting, fetched before any view or road can pay.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Host.h"
#include "HostDatabaseLock.h"
#include "HostDatabaseRefusal.h"
#include "HostServices.h"

namespace qorhost {

struct TStartOptions {
    std::string database; // the default database when empty
    bool reset = false;   // the host's tables and the bureau's ledger start again from the seed
    // The UI service of the run (the desktop client's real boxes); the recording one when nil.
    host::THostUIService* ui = nullptr;
    // Where lines for a person at a terminal go (the console prints them); nowhere when empty.
    std::function<void(const std::string&)> say;
    // The bureau and the portal keep what they were asked, for a test to read. A run keeps none:
    // its memory would grow with every request.
    bool keepRequests = false;
};

// The card-network payment address, a host setting.
inline constexpr char kPaymentAddressSection[] = "YLJK";
inline constexpr char kPaymentAddressKey[] = "Address";
inline constexpr char kDefaultPaymentAddress[] = "https://127.0.0.1:8443";

// Everything one run of the host holds, made by Start step by step and given back in the
// reverse order: the plug-ins first, the lock last, after the database is closed.
class THostRun {
public:
    // Raises host::TDatabaseRefusal when the database cannot be taken (the file as it was),
    // rtl::Exception for any other failure of the start.
    static std::unique_ptr<THostRun> Start(const TStartOptions& options);
    ~THostRun();
    THostRun(const THostRun&) = delete;
    THostRun& operator=(const THostRun&) = delete;

    host::THost& Host() { return *host_; }
    host::THostServices& Services() { return *services_; }
    const std::string& Database() const { return database_; }
    const std::string& LedgerPath() const { return ledger_; }
    // Printed reports go under it; made with mode 0700.
    const std::string& OutputFolder() const { return output_; }
    // What the bureau answered for the payments an earlier run left waiting, for a person;
    // empty when nothing waited.
    const std::string& StartupFeedback() const { return feedback_; }

private:
    THostRun() = default;

    std::string database_, ledger_, output_, feedback_;
    std::unique_ptr<host::TDatabaseLock> lock_;
    std::unique_ptr<host::THost> host_;
    std::optional<host::THostServices> services_;
};

// $XDG_DATA_HOME/qorhost/qorhost.db (~/.local/share/... without it); the folder is made.
std::string DefaultDatabasePath();
// The bureau's ledger beside the database.
std::string LedgerPathOf(const std::string& database);
// $XDG_STATE_HOME/qorhost/qorhost.log (~/.local/state/... without it).
std::string LogFilePath();

// What a person is told when the start refuses the database: which file, what is wrong and
// what to do, in Chinese.
std::string RefusalText(const host::TDatabaseRefusal& refusal);

} // namespace qorhost
