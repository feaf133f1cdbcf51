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

const char kPayRowRewrite[] =
    "update QOR_SCJY_JKZB set rowid = (select max(rowid) from QOR_SCJY_JKZB) + 1, (KJYWRID, NSRID, SKSSQQ, "
    "SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, JKSJ, JKFKXX, YBLSH, SFXYDJUUID, DYCS, YHDDZSPHM) = (:KJYWRID, "
    ":NSRID, :SKSSQQ, :SKSSQZ, :BBLB, :SBLX, :SBXH, :JKLX, :JKZT, :JKSJ, :JKFKXX, :YBLSH, :SFXYDJUUID, "
    ":DYCS, "
    ":YHDDZSPHM) where KJYWRID = :KJYWRID and NSRID = :NSRID and SKSSQQ = :SKSSQQ and SKSSQZ = :SKSSQZ and "
    "BBLB = :BBLB and SBLX = :SBLX";

const char kPayRowColumnsAndSelect[] =
    "(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, JKSJ, JKFKXX, YBLSH, SFXYDJUUID, DYCS, "
    "YHDDZSPHM) select :KJYWRID, :NSRID, :SKSSQQ, :SKSSQZ, :BBLB, :SBLX, :SBXH, :JKLX, :JKZT, :JKSJ, "
    ":JKFKXX, :YBLSH, :SFXYDJUUID, :DYCS, :YHDDZSPHM";

void TParamBinder::Integer(const WideString& name, int32_t value) {
    params_->AddParam(name, DBDataType::Integer, TDBValue(value), nullptr);
}

void TParamBinder::Text(const WideString& name, const WideString& value) {
    bytes_.resize(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] > 0x7F) {
            params_->AddParam(name, DBDataType::Text, TDBValue(value), nullptr);
            return;
        }
        bytes_[i] = static_cast<char>(value[i]);
    }
    params_->AddTextParam(name, bytes_, nullptr);
}

namespace {

// The parameter names, made once: every row of every payment binds them.
struct TPayRowNames {
    const WideString KJYWRID{u"KJYWRID"}, NSRID{u"NSRID"}, SKSSQQ{u"SKSSQQ"}, SKSSQZ{u"SKSSQZ"},
        BBLB{u"BBLB"}, SBLX{u"SBLX"}, SBXH{u"SBXH"}, JKLX{u"JKLX"}, JKZT{u"JKZT"}, JKSJ{u"JKSJ"},
        JKFKXX{u"JKFKXX"}, YBLSH{u"YBLSH"}, SFXYDJUUID{u"SFXYDJUUID"}, DYCS{u"DYCS"}, YHDDZSPHM{u"YHDDZSPHM"};
};

const TPayRowNames& PayRowNames() {
    static const TPayRowNames names;
    return names;
}

template <class Texts>
void BindPayRowOf(TParamBinder& bind, int32_t agent, ISCJYTaxPayItem* item, const TPayState* state,
                  const Texts& texts) {
    const TPayRowNames& n = PayRowNames();
    bind.Integer(n.KJYWRID, agent);
    bind.Text(n.NSRID, texts.NSRID());
    bind.Text(n.SKSSQQ, texts.SKSSQQ());
    bind.Text(n.SKSSQZ, texts.SKSSQZ());
    bind.Integer(n.BBLB, item->GetBBLB());
    bind.Integer(n.SBLX, item->GetSBLX());
    bind.Text(n.SBXH, texts.SBXH());
    bind.Integer(n.JKLX, state ? state->jklx : item->GetJKLX());
    bind.Integer(n.JKZT, state ? state->jkzt : item->GetJKZT());
    bind.Text(n.JKSJ, texts.JKSJ());
    bind.Text(n.JKFKXX, texts.JKFKXX());
    if (state)
        bind.Text(n.YBLSH, state->yblsh);
    else
        bind.Text(n.YBLSH, texts.YBLSH());
    bind.Text(n.SFXYDJUUID, texts.SFXYDJUUID());
    bind.Integer(n.DYCS, item->GetDYCS());
    bind.Text(n.YHDDZSPHM, texts.YHDDZSPHM());
}

// The texts of one of our items, read in place.
struct TOwnTexts {
    const TSCJYTaxPayItem& item;
#define QOR_OWN_TEXT(name)                                                                                   \
    const WideString& name() const {                                                                         \
        return item.name;                                                                                    \
    }
    QOR_OWN_TEXT(NSRID)
    QOR_OWN_TEXT(SKSSQQ)
    QOR_OWN_TEXT(SKSSQZ)
    QOR_OWN_TEXT(SBXH)
    QOR_OWN_TEXT(JKSJ)
    QOR_OWN_TEXT(JKFKXX)
    QOR_OWN_TEXT(YBLSH)
    QOR_OWN_TEXT(SFXYDJUUID)
    QOR_OWN_TEXT(YHDDZSPHM)
#undef QOR_OWN_TEXT
};

// The texts of another module's item, through its interface.
struct TForeignTexts {
    ISCJYTaxPayItem* item;
#define QOR_FOREIGN_TEXT(name)                                                                               \
    WideString name() const {                                                                                \
        return item->Get##name();                                                                            \
    }
    QOR_FOREIGN_TEXT(NSRID)
    QOR_FOREIGN_TEXT(SKSSQQ)
    QOR_FOREIGN_TEXT(SKSSQZ)
    QOR_FOREIGN_TEXT(SBXH)
    QOR_FOREIGN_TEXT(JKSJ)
    QOR_FOREIGN_TEXT(JKFKXX)
    QOR_FOREIGN_TEXT(YBLSH)
    QOR_FOREIGN_TEXT(SFXYDJUUID)
    QOR_FOREIGN_TEXT(YHDDZSPHM)
#undef QOR_FOREIGN_TEXT
};

} // namespace

void BindPayRow(TParamBinder& bind, int32_t agent, ISCJYTaxPayItem* item, const TPayState* state) {
    if (const auto* own = dynamic_cast<const TSCJYTaxPayItem*>(item))
        BindPayRowOf(bind, agent, item, state, TOwnTexts{*own});
    else
        BindPayRowOf(bind, agent, item, state, TForeignTexts{item});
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
    // claimed state. The stored row is rewritten in place of the replacement the save makes
    // (its delete and insert): it gets the next row identifier all the same, since the load and
    // the last used agreement go by row order, newest first. One row changed means the claim
    // held. Without an expected state only a declaration that has no row yet is taken. The
    // values are bound, so the two forms of the statement are compiled once per run.
    static const WideString expected =
        rtl::W(std::string(scjy::kPayRowRewrite) +
               " and JKLX = :FROM_JKLX and JKZT = :FROM_JKZT and YBLSH = :FROM_YBLSH");
    static const WideString fresh =
        rtl::W(std::string("insert into QOR_SCJY_JKZB ") + scjy::kPayRowColumnsAndValues +
               " on conflict (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX) do nothing");
    static const WideString fromJklx = u"FROM_JKLX", fromJkzt = u"FROM_JKZT", fromYblsh = u"FROM_YBLSH";
    const int32_t agent = AgentId();
    auto bind = [&](scjy::TParamBinder& b) {
        scjy::BindPayRow(b, agent, item, &to);
        if (!from) return;
        b.Integer(fromJklx, from->jklx);
        b.Integer(fromJkzt, from->jkzt);
        b.Text(fromYblsh, from->yblsh);
    };
    const WideString& sql = from ? expected : fresh;
    int32_t rows = 0;
    if (!ExecuteCommand(sql, bind, error, &rows)) {
        LogError("[TSCJYTaxPayManager.ClaimTaxPayItem]" + rtl::U8(sql));
        LogDetail(rtl::U8(sql), error);
        return scjy::EClaim::Failed;
    }
    if (rows != 1) return scjy::EClaim::Lost;
    to.RestoreTo(item);
    scjy::RememberStoredPayState(item);
    return scjy::EClaim::Claimed;
}
