/*
 * Fills the host's books from a bureau ledger; the agent comes first because the assessed records
 * and the choice of declarations depend on it.
 */
#include "HostBooks.h"

#include "BureauLedger.h"

namespace host {

THostBooks THostBooks::FromLedger(const bureau::TLedger& ledger) {
    THostBooks books;
    // Without agents the record keeps its defaults: KJYWRID 1 and empty texts.
    if (!ledger.agents.empty()) {
        const auto& a = ledger.agents.front();
        books.agent = {1, a.djxh, a.nsrsbh, a.nsrmc, a.swjgDm, a.swjgMc, ""};
    }
    int next = 1001;
    for (const auto& i : ledger.investors) {
        std::string nsrid = std::to_string(next++);
        // A person's taxpayer number is the number of the identity document.
        books.taxpayers.push_back({nsrid, i.xm, i.zjlxdm, i.zjhm, i.nsrdah, i.djxh, i.gjdqdm, i.zjhm});
        // The two empty texts are the period bounds, both open.
        books.assessed.push_back({books.agent.KJYWRID, nsrid, "", "", i.xm, i.zjlxdm, i.zjhm});
    }
    for (const auto& d : ledger.declarations)
        if (d.owner == books.agent.DJXH && !d.wysbh.empty() && !d.bblb.empty())
            books.declarations.push_back(TDeclareRecord{books.agent.KJYWRID, d.owner, d.wysbh, d.bblb, d.sdyf,
                                                        3, 3, 0, "", 0, "", false, "", true});
    return books;
}

} // namespace host
