#include "BureauLedger.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "BureauJson.h"

namespace nlohmann {
template <> struct adl_serializer<rtl::Currency> {
    static void to_json(json& j, const rtl::Currency& c) { j = bureau::AmountJson(c); }
    static void from_json(const json& j, rtl::Currency& c) { c = bureau::AsAmount(j); }
};
} // namespace nlohmann

namespace bureau {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TInvestor, nsrdah, djxh, zjlxdm, zjhm, xm, gjdqdm)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TWithholdingAgent, djxh, nsrsbh, nsrmc, swjgDm, swjgMc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TAgreement, sfxydjuuid, djxh, skssswjgDm, sfxyh, yhhbDm,
                                                yhhbMc, yhyywdDm, yhyywdMc, xzqhszDm, qsyhhh, khyhhh, jkzh,
                                                jkzhmc, sfxyztDm, sfxyyzxx, sfxyyztgRq, pkbz, sjtbSj)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TLevyLine, ybtskxh, ybtye, znj, yjse, skssswjgDm, skssswjgMc,
                                                zgswjgDm, zsxmDm, zsxmMc, zspmDm, zspmMc, sl, skssqq, skssqz,
                                                jkqx, znts, version)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TDeclaration, owner, sbxh, wysbh, yzpzxh, lines)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TPayment, yblsh, code, owner, sbxhs, state, message, dzsphm,
                                                sfxyh, amount, pendingAsks, znj, jkrq)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TDebitPlan, state, message, pendingAsks)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TVoucher, dzsphm, owner, sbxh, wysbh, amount, spXjqx, voided,
                                                paid, ybtskxh, znj)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TCardOrder, orderNo, owner, sbxh, amount, znj, state)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TCertificate, dzsphm, imgBase64List)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TBankAccount, djxh, yhzh, yhyywdMc, yhzhmc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TLedger, investors, agents, agreements, declarations,
                                                payments, vouchers, certificates, bankAccounts, debitPlans,
                                                defaultDebit, cardOrders, cardLocked, settleCardOnResult)

rtl::Currency TDeclaration::Owed() const {
    rtl::Currency sum;
    for (const auto& line : lines)
        sum += line.ybtye + line.znj;
    return sum;
}

const TInvestor* TLedger::FindInvestor(std::string_view nsrdah) const {
    for (const auto& i : investors)
        if (i.nsrdah == nsrdah) return &i;
    return nullptr;
}

const TInvestor* TLedger::FindInvestorByDjxh(std::string_view djxh) const {
    for (const auto& i : investors)
        if (i.djxh == djxh) return &i;
    return nullptr;
}

const TWithholdingAgent* TLedger::FindAgent(std::string_view djxh) const {
    for (const auto& a : agents)
        if (a.djxh == djxh) return &a;
    return nullptr;
}

TDeclaration* TLedger::FindDeclaration(std::string_view owner, std::string_view sbxh) {
    for (auto& d : declarations)
        if (d.owner == owner && d.sbxh == sbxh) return &d;
    return nullptr;
}

std::vector<const TAgreement*> TLedger::AgreementsOf(std::string_view djxh) const {
    std::vector<const TAgreement*> found;
    for (const auto& a : agreements)
        if (a.djxh == djxh) found.push_back(&a);
    return found;
}

TPayment* TLedger::FindPayment(const std::string& code, const std::string& yblsh) {
    auto key = [](const TPayment& p) { return p.code + "/" + p.yblsh; };
    const std::string wanted = code + "/" + yblsh;
    auto it = paymentIndex_.find(wanted);
    if (it != paymentIndex_.end() && it->second < payments.size() && key(payments[it->second]) == wanted)
        return &payments[it->second];
    // Payments only grow at the end, except when a test edits the ledger: then start over.
    if (it != paymentIndex_.end() || indexedPayments_ > payments.size()) {
        paymentIndex_.clear();
        indexedPayments_ = 0;
    }
    for (; indexedPayments_ < payments.size(); ++indexedPayments_)
        paymentIndex_.emplace(key(payments[indexedPayments_]), indexedPayments_);
    it = paymentIndex_.find(wanted);
    if (it == paymentIndex_.end() || key(payments[it->second]) != wanted) return nullptr;
    return &payments[it->second];
}

const TDebitPlan& TLedger::DebitPlanFor(const std::string& yblsh,
                                        const std::vector<std::string>& sbxhs) const {
    auto it = debitPlans.find(yblsh);
    if (it != debitPlans.end()) return it->second;
    for (const auto& sbxh : sbxhs) {
        it = debitPlans.find(sbxh);
        if (it != debitPlans.end()) return it->second;
    }
    return defaultDebit;
}

std::string TLedger::NewTicketNumber() {
    if (ticketsIssued_ == 0) ticketsIssued_ = payments.size() + vouchers.size();
    std::string n = std::to_string(++ticketsIssued_);
    return "3370" + std::string(16 - std::min<size_t>(16, n.size()), '0') + n;
}

bool TLedger::PayVoucherAtBank(const std::string& dzsphm, const std::string& day) {
    for (auto& v : vouchers) {
        if (v.dzsphm != dzsphm || v.voided || v.paid) continue;
        TDeclaration* declaration = FindDeclaration(v.owner, v.sbxh);
        if (!declaration) return false;
        v.paid = true;
        BookPayment(*declaration, "J140", dzsphm, dzsphm, day);
        return true;
    }
    return false;
}

TPayment& TLedger::BookPayment(TDeclaration& declaration, const std::string& code, const std::string& yblsh,
                               const std::string& dzsphm, const std::string& day) {
    TPayment payment;
    payment.code = code;
    payment.yblsh = yblsh;
    payment.owner = declaration.owner;
    payment.sbxhs = {declaration.sbxh};
    payment.state = "paid";
    payment.message = "缴款成功";
    payment.dzsphm = dzsphm;
    payment.jkrq = day;
    for (auto& line : declaration.lines) {
        payment.amount += line.ybtye + line.znj;
        payment.znj += line.znj;
        line.ybtye = line.znj = rtl::Currency();
    }
    payments.push_back(std::move(payment));
    return payments.back();
}

TLedger TLedger::FromJsonText(std::string_view text) {
    auto json = ParseJson(text);
    if (!json || !json->is_object()) throw std::runtime_error("ledger file is not a JSON object");
    try {
        return json->get<TLedger>();
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("ledger file has a member of the wrong kind: ") + e.what());
    }
}

TLedger TLedger::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the ledger file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return FromJsonText(text.str());
}

extern const char* const kSeedJson; // BureauSeed.cpp, made from seed.json at build time

TLedger TLedger::Seed() {
    return FromJsonText(kSeedJson);
}

} // namespace bureau
