// One call that gives a host everything the payment services talk to: the database, the
// simulated tax bureau behind both request services, the current agent, the investors and
// their assessed information, the code dictionaries, the utility functions and the
// certificate service. Tests and qorhost use it right after making the THost and before
// loading a plug-in (the plug-ins' getters keep what they fetched first).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Bureau.h"
#include "Host.h"
#include "HostAgent.h"
#include "HostBooks.h"
#include "HostCodeDict.h"
#include "HostDatabase.h"
#include "HostDecFeed.h"
#include "HostDeclare.h"
#include "HostExcel.h"
#include "HostFuncs.h"
#include "HostHDXX.h"
#include "HostNetManager.h"
#include "HostSettings.h"
#include "HostTaxNsr.h"

namespace host {

struct THostServiceOptions {
    // The spreadsheet templates live in "templates/" beside a database file.
    std::string databasePath = ":memory:";
    std::optional<bureau::TLedger> ledger; // the built-in seed when not given
    // The bureau's own SQLite file: what it holds, or `ledger` (the seed) written to a new one.
    // Empty: the ledger lives in memory only.
    std::string ledgerPath;
    std::optional<THostBooks> books; // THostBooks::FromLedger of the bureau's ledger when not given
    std::optional<uint64_t> idSeed;  // NewID gives a known sequence from this seed
};

class THostServices {
public:
    // Raises rtl::Exception when the database cannot be opened.
    static THostServices Install(THost& host, THostServiceOptions options = {});

    THostDatabase& Database() { return *db_.Get(); }
    bureau::TBureau& Bureau() { return *bureau_; }
    const std::shared_ptr<bureau::TBureau>& BureauPtr() const { return bureau_; }
    THostNetManager& Net() { return *net_.Get(); }
    THostNetManager& FileNet() { return *fileNet_.Get(); }
    THostAgentInfo& Agent() { return *agent_.Get(); }
    THostTaxNsrManager& TaxNsr() { return *taxNsr_.Get(); }
    THostHDXXManager& HDXX() { return *hdxx_.Get(); }
    THostCodeDictManager& CodeDict() { return *codeDict_.Get(); }
    THostFuncs& Funcs() { return *funcs_.Get(); }
    THostCertificates& Certificates() { return *certificates_.Get(); }
    THostDeclarations& Declarations() { return *declarations_; }
    THostPortal& Portal() { return *portal_.Get(); }
    // The settings store over the host database.
    THostDbUserSettings& Settings() { return *settings_.Get(); }
    THostFolders& Folders() { return *folders_.Get(); }
    THostExcelService& Excel() { return *excel_.Get(); }

    // Replaces the agent, investors and assessed records by those of the books, and adds
    // the books' declarations that the declaration table does not hold yet.
    void LoadBooks(const THostBooks& books);

private:
    com::ComPtr<THostDatabase> db_;
    std::shared_ptr<bureau::TBureau> bureau_;
    com::ComPtr<THostNetManager> net_, fileNet_;
    com::ComPtr<THostAgentInfo> agent_;
    com::ComPtr<THostTaxNsrManager> taxNsr_;
    com::ComPtr<THostHDXXManager> hdxx_;
    com::ComPtr<THostCodeDictManager> codeDict_;
    com::ComPtr<THostFuncs> funcs_;
    com::ComPtr<THostCertificates> certificates_;
    std::shared_ptr<THostDeclarations> declarations_;
    com::ComPtr<THostPortal> portal_;
    com::ComPtr<THostDbUserSettings> settings_;
    com::ComPtr<THostFolders> folders_;
    com::ComPtr<THostExcelService> excel_;
    com::ComPtr<THostDecFeedManager> decFeed_;
};

} // namespace host
