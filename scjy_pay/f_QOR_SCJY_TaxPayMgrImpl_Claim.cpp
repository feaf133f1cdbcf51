// The claim of a payment item in the payment table QOR_SCJY_JKZB: one statement that writes
// the item with its new channel, status and serial number only while the stored row still
// holds what the item was loaded with. Every payment operation that sends money claims first.
#include "f_QOR_SCJY_TaxPayMgrImpl_Claim.h"

#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"
#include "f_QOR_SCJY_TaxPayMgrImpl.h"

namespace scjy {

std::optional<TPayState> StoredPayState(ISCJYTaxPayItem* item) {
    auto* own = dynamic_cast<TSCJYTaxPayItem*>(item);
    return own ? own->StoredState : std::nullopt;
}

void RememberStoredPayState(ISCJYTaxPayItem* item) {
    if (auto* own = dynamic_cast<TSCJYTaxPayItem*>(item)) own->StoredState = TPayState::Of(item);
}

} // namespace scjy

scjy::EClaim TSCJYTaxPayManager::ClaimTaxPayItem(ISCJYTaxPayItem* item,
                                                 const std::optional<scjy::TPayState>& from,
                                                 const scjy::TPayState& to, std::string& error) {
    error.clear();
    com::ComPtr<ISCJYTaxPayItem> it(item);
    // The row's identity is the table's unique key; the other columns follow the item, with the
    // claimed state. Without an expected state only a declaration that has no row yet is taken.
    std::string sql;
    FormatSQL("insert into QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
              "JKSJ, JKFKXX, "
              "YBLSH, SFXYDJUUID, DYCS, YHDDZSPHM) values (%d, %q, %q, %q, %d, %d, %q, %d, %d, %q, %q, %q, "
              "%q, %d, %q) "
              "on conflict (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX) do ",
              {AgentId(), it->GetNSRID(), it->GetSKSSQQ(), it->GetSKSSQZ(), it->GetBBLB(), it->GetSBLX(),
               it->GetSBXH(), to.jklx, to.jkzt, it->GetJKSJ(), it->GetJKFKXX(), to.yblsh, it->GetSFXYDJUUID(),
               it->GetDYCS(), it->GetYHDDZSPHM()},
              sql);
    if (from) {
        std::string condition;
        FormatSQL("update set SBXH = excluded.SBXH, JKLX = excluded.JKLX, JKZT = excluded.JKZT, JKSJ = "
                  "excluded.JKSJ, JKFKXX = excluded.JKFKXX, YBLSH = excluded.YBLSH, SFXYDJUUID = "
                  "excluded.SFXYDJUUID, DYCS = excluded.DYCS, YHDDZSPHM = excluded.YHDDZSPHM "
                  "where JKLX = %d and JKZT = %d and YBLSH = %q",
                  {from->jklx, from->jkzt, from->yblsh}, condition);
        sql += condition;
    } else {
        sql += "nothing";
    }

    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    if (!command->ExecuteSQL(rtl::W(sql))) {
        WideString text;
        command->GetLastError(text);
        error = rtl::U8(text);
        LogError("[TSCJYTaxPayManager.ClaimTaxPayItem]" + sql);
        LogDetail(sql, error);
        return scjy::EClaim::Failed;
    }
    if (command->RowsAffected() != 1) return scjy::EClaim::Lost;
    to.RestoreTo(item);
    scjy::RememberStoredPayState(item);
    return scjy::EClaim::Claimed;
}
