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

void RestoreStoredPayState(ISCJYTaxPayItem* item, const std::optional<TPayState>& state) {
    if (auto* own = dynamic_cast<TSCJYTaxPayItem*>(item)) own->StoredState = state;
}

} // namespace scjy

namespace scjy {

const char kPayRowColumnsAndValues[] =
    "(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, JKSJ, JKFKXX, YBLSH, SFXYDJUUID, DYCS, "
    "YHDDZSPHM) values (:KJYWRID, :NSRID, :SKSSQQ, :SKSSQZ, :BBLB, :SBLX, :SBXH, :JKLX, :JKZT, :JKSJ, "
    ":JKFKXX, "
    ":YBLSH, :SFXYDJUUID, :DYCS, :YHDDZSPHM)";

const char kPayRowColumnsAndSelect[] =
    "(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, JKSJ, JKFKXX, YBLSH, SFXYDJUUID, DYCS, "
    "YHDDZSPHM) select :KJYWRID, :NSRID, :SKSSQQ, :SKSSQZ, :BBLB, :SBLX, :SBXH, :JKLX, :JKZT, :JKSJ, "
    ":JKFKXX, :YBLSH, :SFXYDJUUID, :DYCS, :YHDDZSPHM";

TCommandParams PayRowParams(int32_t agent, ISCJYTaxPayItem* item, const TPayState& state) {
    using namespace DBDataType;
    return {{u"KJYWRID", Integer, agent},
            {u"NSRID", Text, item->GetNSRID()},
            {u"SKSSQQ", Text, item->GetSKSSQQ()},
            {u"SKSSQZ", Text, item->GetSKSSQZ()},
            {u"BBLB", Integer, item->GetBBLB()},
            {u"SBLX", Integer, item->GetSBLX()},
            {u"SBXH", Text, item->GetSBXH()},
            {u"JKLX", Integer, state.jklx},
            {u"JKZT", Integer, state.jkzt},
            {u"JKSJ", Text, item->GetJKSJ()},
            {u"JKFKXX", Text, item->GetJKFKXX()},
            {u"YBLSH", Text, state.yblsh},
            {u"SFXYDJUUID", Text, item->GetSFXYDJUUID()},
            {u"DYCS", Integer, item->GetDYCS()},
            {u"YHDDZSPHM", Text, item->GetYHDDZSPHM()}};
}

} // namespace scjy

scjy::EClaim TSCJYTaxPayManager::ClaimTaxPayItem(ISCJYTaxPayItem* item,
                                                 const std::optional<scjy::TPayState>& from,
                                                 const scjy::TPayState& to, std::string& error) {
    error.clear();
    if (!item) {
        error = "no payment item";
        return scjy::EClaim::Failed;
    }
    // The row's identity is the table's unique key; the other columns follow the item, with the
    // claimed state. The row is written as the save writes it, a replacement that makes it the
    // newest row: the load and the last used agreement go by row order. The change count leaves
    // out the replaced row, so one row changed means the claim held. Without an expected state
    // only a declaration that has no row yet is taken. The values are bound, so the two forms
    // of the statement are compiled once per run.
    scjy::TCommandParams params = scjy::PayRowParams(AgentId(), item, to);
    static const WideString expected = rtl::W(
        std::string("insert or replace into QOR_SCJY_JKZB ") + scjy::kPayRowColumnsAndSelect +
        " where exists (select 1 from QOR_SCJY_JKZB where KJYWRID = :KJYWRID and NSRID = :NSRID and "
        "SKSSQQ = :SKSSQQ and SKSSQZ = :SKSSQZ and BBLB = :BBLB and SBLX = :SBLX and JKLX = :FROM_JKLX "
        "and JKZT = :FROM_JKZT and YBLSH = :FROM_YBLSH)");
    static const WideString fresh =
        rtl::W(std::string("insert into QOR_SCJY_JKZB ") + scjy::kPayRowColumnsAndValues +
               " on conflict (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX) do nothing");
    if (from) {
        params.push_back({u"FROM_JKLX", DBDataType::Integer, from->jklx});
        params.push_back({u"FROM_JKZT", DBDataType::Integer, from->jkzt});
        params.push_back({u"FROM_YBLSH", DBDataType::Text, from->yblsh});
    }
    const WideString& sql = from ? expected : fresh;
    int32_t rows = 0;
    if (!ExecuteCommand(sql, params, error, &rows)) {
        LogError("[TSCJYTaxPayManager.ClaimTaxPayItem]" + rtl::U8(sql));
        LogDetail(rtl::U8(sql), error);
        return scjy::EClaim::Failed;
    }
    if (rows != 1) return scjy::EClaim::Lost;
    to.RestoreTo(item);
    scjy::RememberStoredPayState(item);
    return scjy::EClaim::Claimed;
}
