// The host's own records of the current withholding agent, its investors and their
// assessed information: what the agent, taxpayer and assessed-information services answer
// from. The seed takes them from the simulated bureau's ledger, so that the host and the
// bureau know the same people by the same numbers (file number, registration number, ID).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bureau {
struct TLedger;
}

namespace host {

// Texts are UTF-8.
struct TAgentRecord {
    int32_t KJYWRID = 1;
    std::string DJXH, NSRSBH, NSRMC, SWJGDM, SWJGMC, ExtraKey;
};

struct TTaxpayerRecord {
    std::string NSRID; // the host's key of the investor
    std::string XM, ZJLXDM, ZJHM, NSRDAH, DJXH, GJDQDM, NSRSBH;
};

// The assessed information of one investor for a period. An empty bound is open, so a
// record with both bounds empty covers every period.
struct TAssessedRecord {
    int32_t KJYWRID = 1;
    std::string NSRID, SKSSQQ, SKSSQZ;
    std::string XM, ZJLXDM, ZJHM;
};

// One row of SBZB; texts are UTF-8.
struct TDeclareRecord {
    int32_t KJYWRID = 1;
    std::string DJXH, WYSBH, BBLB, SDYF;
    int32_t DECLARESTATE = 3; // declared
    int32_t REPORTSTATE = 3;
    int32_t JKZT = 0;
    std::string JKXX;
    uint32_t FLAGS = 0;
    std::string DZSPHM;
    bool ISCLOUD = false;
    std::string SBXH;
    bool ACTIVE = true;
};

struct THostBooks {
    TAgentRecord agent;
    std::vector<TTaxpayerRecord> taxpayers;
    std::vector<TAssessedRecord> assessed;
    // The agent's withholding declarations in the host's declaration modules.
    std::vector<TDeclareRecord> declarations;

    // The ledger's first withholding agent (KJYWRID 1) and every investor, numbered
    // NSRID "1001", "1002"... in ledger order, each with one open assessed record; and the
    // agent's withholding declarations of the ledger that name a report type, declared and
    // unpaid.
    static THostBooks FromLedger(const bureau::TLedger& ledger);
};

} // namespace host
