/*
 * Keeps the bureau's entities in plain vectors, finds them through lookups, books payments on them
 * and mirrors them to a store when one is attached. Handlers change an entity in memory and then
 * call Save, which puts its JSON form under a kind and a key. Open fills a ledger from the store,
 * or writes the seed there if the store has none yet. BeginChanges and CommitChanges group several
 * saves, and without a store they do nothing, as Save does.
 */
#include "BureauLedger.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "BureauJson.h"
#include "BureauStore.h"
#include "rtl/SysUtils.h"

namespace nlohmann {
// Gives amounts in the entities below the bureau's own rules: they are written as plain numbers
// and read from a number or a decimal text, with null read as 0.
template <> struct adl_serializer<rtl::Currency> {
    static void to_json(json& j, const rtl::Currency& c) { j = bureau::AmountJson(c); }
    static void from_json(const json& j, rtl::Currency& c) { c = bureau::AsAmount(j); }
};
} // namespace nlohmann

namespace bureau {

// The member names listed here are also the JSON names in ledger files and in the store, so
// renaming a field cuts it off from data already written. A member missing from the JSON keeps the
// value of a default-constructed entity instead of failing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TInvestor, nsrdah, djxh, zjlxdm, zjhm, xm, gjdqdm)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TWithholdingAgent, djxh, nsrsbh, nsrmc, swjgDm, swjgMc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TAgreement, sfxydjuuid, djxh, skssswjgDm, sfxyh, yhhbDm,
                                                yhhbMc, yhyywdDm, yhyywdMc, xzqhszDm, qsyhhh, khyhhh, jkzh,
                                                jkzhmc, sfxyztDm, sfxyyzxx, sfxyyztgRq, pkbz, sjtbSj)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TLevyLine, ybtskxh, ybtye, znj, yjse, skssswjgDm, skssswjgMc,
                                                zgswjgDm, zsxmDm, zsxmMc, zspmDm, zspmMc, sl, skssqq, skssqz,
                                                jkqx, znts, version)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TDeclaration, owner, sbxh, wysbh, yzpzxh, bblb, sdyf, lines)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TPayment, yblsh, code, owner, sbxhs, state, message, dzsphm,
                                                sfxyh, amount, pendingAsks, znj, jkrq, detail)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TDebitPlan, state, message, pendingAsks)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TVoucher, dzsphm, owner, sbxh, wysbh, amount, spXjqx, voided,
                                                paid, ybtskxh, znj)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TCardOrder, orderNo, owner, sbxh, amount, znj, state)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TCertificate, dzsphm, imgBase64List)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TBankAccount, djxh, yhzh, yhyywdMc, yhzhmc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TAccountBalance, jkzh, balance)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TLedger, investors, agents, agreements, declarations,
                                                payments, vouchers, certificates, bankAccounts, debitPlans,
                                                defaultDebit, balances, cardOrders, cardLocked,
                                                settleCardOnResult)

rtl::Currency TDeclaration::Owed() const {
    rtl::Currency sum;
    // Both parts count: lines of 100 + 5 and 50 + 0 owe 155. Once BookPayment has cleared the
    // lines the sum is 0.
    for (const auto& line : lines)
        sum += line.ybtye + line.znj;
    return sum;
}

namespace {

// The lookup gives positions rather than pointers, and the first one is taken when several
// entities share the key. The pointer returned points into the vector, so it must not be kept
// across an insertion there.
template <class T> const T* First(TLookup<T>& lookup, const std::vector<T>& all, std::string_view key) {
    const auto& found = lookup.Find(all, std::string(key));
    return found.empty() ? nullptr : &all[found.front()];
}

} // namespace

const TInvestor* TLedger::FindInvestor(std::string_view nsrdah) const {
    return First(lookups_.investorByNsrdah, investors, nsrdah);
}

const TInvestor* TLedger::FindInvestorByDjxh(std::string_view djxh) const {
    return First(lookups_.investorByDjxh, investors, djxh);
}

const TWithholdingAgent* TLedger::FindAgent(std::string_view djxh) const {
    return First(lookups_.agentByDjxh, agents, djxh);
}

// The separator keeps pairs apart that would otherwise run together: owner "12" with "3" and owner
// "1" with "23" would both read "123". The const_cast is sound because this method is not const,
// so the vector itself can be changed.
TDeclaration* TLedger::FindDeclaration(std::string_view owner, std::string_view sbxh) {
    return const_cast<TDeclaration*>(
        First(lookups_.declarationByOwner, declarations, std::string(owner) + '\x1f' + std::string(sbxh)));
}

TDeclaration* TLedger::FindDeclarationByYzpzxh(const std::string& owner, const std::string& yzpzxh) {
    return const_cast<TDeclaration*>(
        First(lookups_.declarationByVoucher, declarations, owner + '\x1f' + yzpzxh));
}

TDeclaration* TLedger::FindDeclarationByWysbh(std::string_view owner, std::string_view wysbh) {
    return const_cast<TDeclaration*>(
        First(lookups_.declarationByWysbh, declarations, std::string(owner) + '\x1f' + std::string(wysbh)));
}

TVoucher* TLedger::FindOpenVoucherByWysbh(std::string_view owner, std::string_view wysbh) {
    // A declaration can have several vouchers, so voided and paid ones are passed over until an
    // open one turns up.
    for (size_t position :
         lookups_.voucherByWysbh.Find(vouchers, std::string(owner) + '\x1f' + std::string(wysbh)))
        if (!vouchers[position].voided && !vouchers[position].paid) return &vouchers[position];
    return nullptr;
}

TAccountBalance* TLedger::FindBalance(const std::string& jkzh) {
    return const_cast<TAccountBalance*>(First(lookups_.balanceByJkzh, balances, jkzh));
}

void TLedger::SetBalance(const std::string& jkzh, rtl::Currency balance) {
    TAccountBalance* found = FindBalance(jkzh);
    if (!found) {
        balances.push_back({jkzh, balance});
        // Taken again after the insertion, so that a new account and a known one share the steps
        // below.
        found = &balances.back();
    }
    found->balance = balance;
    Save(*found);
}

const TAgreement* TLedger::FindAgreement(std::string_view djxh, std::string_view sfxyh) const {
    // Both parts have to match; the same sfxyh under another djxh is not a hit.
    for (const auto& a : agreements)
        if (a.djxh == djxh && a.sfxyh == sfxyh) return &a;
    return nullptr;
}

std::vector<const TAgreement*> TLedger::AgreementsOf(std::string_view djxh) const {
    std::vector<const TAgreement*> found;
    for (size_t position : lookups_.agreementsByDjxh.Find(agreements, std::string(djxh)))
        found.push_back(&agreements[position]);
    return found;
}

TPayment* TLedger::FindPayment(const std::string& code, const std::string& yblsh) {
    // The code is part of the key, so equal yblsh values under two codes are two payments.
    return const_cast<TPayment*>(First(lookups_.paymentByCode, payments, code + '/' + yblsh));
}

// For a declaration without sbxh, pass its wysbh: BookPayment files the payment under that
// instead.
std::vector<TPayment*> TLedger::PaymentsOf(const std::string& sbxh) {
    std::vector<TPayment*> found;
    for (size_t position : lookups_.paymentsBySbxh.Find(payments, sbxh))
        found.push_back(&payments[position]);
    return found;
}

// A plan for the yblsh itself comes first, then the first sbxh in the given order that has one,
// then the default. With a plan for "A2" only, {"A1", "A2"} gets the plan of "A2". The reference
// points into the ledger, so it lasts only as long as that plan does.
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
    // The counter is not written to the store, so its first use starts it from what the ledger
    // holds. With 3 payments and 2 vouchers the next number is 6, giving "3370", fifteen zeros and
    // "6", 20 characters in all.
    if (ticketsIssued_ == 0) ticketsIssued_ = payments.size() + vouchers.size();
    std::string n = std::to_string(++ticketsIssued_);
    // The min keeps the unsigned subtraction from wrapping around if the counter ever has more
    // than 16 digits.
    return "3370" + std::string(16 - std::min<size_t>(16, n.size()), '0') + n;
}

// Pays the first open voucher of that number. A voucher without sbxh comes from the file exchange:
// its declaration is found by wysbh and the payment is booked under 6060, otherwise under J140.
// Returns false, with nothing changed, when there is no open voucher or its declaration is not
// found.
bool TLedger::PayVoucherAtBank(const std::string& dzsphm, const std::string& day) {
    for (auto& v : vouchers) {
        if (v.dzsphm != dzsphm || v.voided || v.paid) continue;
        const bool fileExchange = v.sbxh.empty();
        TDeclaration* declaration =
            fileExchange ? FindDeclarationByWysbh(v.owner, v.wysbh) : FindDeclaration(v.owner, v.sbxh);
        if (!declaration) return false;
        // The voucher, the declaration and the payment are one commit: a host killed in
        // between must not find a paid voucher whose tax is still owed.
        BeginChanges();
        v.paid = true;
        Save(v);
        // The voucher's number serves as both the yblsh and the dzsphm of the payment. Booking
        // grows only the payments vector, so the reference `v` stays valid.
        BookPayment(*declaration, fileExchange ? "6060" : "J140", dzsphm, dzsphm, day);
        CommitChanges();
        return true;
    }
    return false;
}

// Settles the declaration in full, whatever its lines owe at this moment. It opens no change set
// of its own, so a caller that needs the declaration and the payment stored together has to open
// one. The reference returned is good until the next payment is added.
TPayment& TLedger::BookPayment(TDeclaration& declaration, const std::string& code, const std::string& yblsh,
                               const std::string& dzsphm, const std::string& day) {
    TPayment payment;
    payment.code = code;
    payment.yblsh = yblsh;
    payment.owner = declaration.owner;
    // Plain withholding declarations have no sbxh: their payments are found by wysbh.
    payment.sbxhs = {declaration.sbxh.empty() ? declaration.wysbh : declaration.sbxh};
    payment.state = "paid";
    payment.message = "缴款成功";
    payment.dzsphm = dzsphm;
    payment.jkrq = day;
    for (auto& line : declaration.lines) {
        // The amount includes znj, which is also summed on its own: lines of 100 + 5 and 50 + 0
        // give an amount of 155 and a znj of 5. The sums must be taken before the line is cleared
        // below.
        payment.amount += line.ybtye + line.znj;
        payment.znj += line.znj;
        line.ybtye = line.znj = rtl::Currency();
    }
    payments.push_back(std::move(payment));
    Save(declaration);
    // The local payment has been moved from, so the stored element is the one to save.
    Save(payments.back());
    return payments.back();
}

// Text that is not an object, a member of the wrong kind and an amount out of range all end as
// std::runtime_error, so callers have one type to catch.
TLedger TLedger::FromJsonText(std::string_view text) {
    auto json = ParseJson(text);
    if (!json || !json->is_object()) throw std::runtime_error("ledger file is not a JSON object");
    try {
        return json->get<TLedger>();
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("ledger file has a member of the wrong kind: ") + e.what());
    } catch (const rtl::Exception& e) {
        throw std::runtime_error(std::string("ledger file has a value out of range: ") + e.what());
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

namespace bureau {
namespace {

// Every kind of entity with the name of its store and its key. A new kind is one line here.
template <class L, class F> void ForEachKind(L& ledger, F&& each) {
    // The one table that saving, seeding and opening share, so an entity is put under the same
    // kind and key by Save and by WriteAll. The names are also what Open asks the store for; a
    // changed name would no longer find entries written earlier. Debit plans and the default plan
    // are not vectors with a key of their own, so WriteAll and Open treat them separately.
    each("investors", ledger.investors, [](const TInvestor& e) { return e.nsrdah; });
    each("agents", ledger.agents, [](const TWithholdingAgent& e) { return e.djxh; });
    each("agreements", ledger.agreements, [](const TAgreement& e) { return e.sfxydjuuid + '/' + e.djxh; });
    each("declarations", ledger.declarations,
         [](const TDeclaration& e) { return e.owner + '/' + e.sbxh + '/' + e.wysbh; });
    each("payments", ledger.payments, [](const TPayment& e) { return e.code + '/' + e.yblsh; });
    each("vouchers", ledger.vouchers, [](const TVoucher& e) { return e.dzsphm; });
    each("certificates", ledger.certificates, [](const TCertificate& e) { return e.dzsphm; });
    each("cardOrders", ledger.cardOrders, [](const TCardOrder& e) { return e.orderNo; });
    each("bankAccounts", ledger.bankAccounts, [](const TBankAccount& e) { return e.djxh + '/' + e.yhzh; });
    each("balances", ledger.balances, [](const TAccountBalance& e) { return e.jkzh; });
}

// The key of an entity as ForEachKind gives it.
template <class T> std::string KeyOf(const T& entity, const char*& kind) {
    std::string key;
    // An empty ledger that only serves to walk the table; its vectors tell the element types and
    // are never read.
    static const TLedger kProbe;
    ForEachKind(kProbe, [&](const char* name, auto& items, auto keyOf) {
        // Must be decided at compile time, because the key function of another kind does not
        // accept a T.
        if constexpr (std::is_same_v<typename std::decay_t<decltype(items)>::value_type, T>) {
            kind = name;
            key = keyOf(entity);
        }
    });
    return key;
}

} // namespace

template <class T> void TLedger::SaveEntity(const T& entity) {
    // A ledger without a store, such as a fresh seed, lives in memory only.
    if (!store_) return;
    const char* kind = "";
    const std::string key = KeyOf(entity, kind);
    store_->Put(kind, key, Json(entity));
}

// SaveEntity is a template with its body in this file, so these overloads are what other files can
// call. A new kind of entity needs one as well as its line in ForEachKind.
void TLedger::Save(const TInvestor& e) {
    SaveEntity(e);
}
void TLedger::Save(const TWithholdingAgent& e) {
    SaveEntity(e);
}
void TLedger::Save(const TAgreement& e) {
    SaveEntity(e);
}
void TLedger::Save(const TDeclaration& e) {
    SaveEntity(e);
}
void TLedger::Save(const TPayment& e) {
    SaveEntity(e);
}
void TLedger::Save(const TVoucher& e) {
    SaveEntity(e);
}
void TLedger::Save(const TCertificate& e) {
    SaveEntity(e);
}
void TLedger::Save(const TCardOrder& e) {
    SaveEntity(e);
}
void TLedger::Save(const TBankAccount& e) {
    SaveEntity(e);
}
void TLedger::Save(const TAccountBalance& e) {
    SaveEntity(e);
}

// Each call needs its CommitChanges. The pairs nest: a batch in TBureau opens one around those
// that Answer opens for its requests.
void TLedger::BeginChanges() {
    if (store_) store_->BeginBatch();
}

void TLedger::CommitChanges() {
    if (store_) store_->EndBatch();
}

// Needs a store, so callers check or attach one first.
void TLedger::WriteAll() {
    store_->Begin();
    ForEachKind(*this, [&](const char* kind, auto& items, auto keyOf) {
        for (const auto& entity : items)
            store_->Put(kind, keyOf(entity), Json(entity));
    });
    // A plan does not know its own key, so the two are stored side by side, in the shape Open
    // reads back.
    for (const auto& [key, plan] : debitPlans)
        store_->Put("debitPlans", key, Json{{"key", key}, {"plan", plan}});
    store_->Put("settings", "defaultDebit", Json(defaultDebit));
    // Set before Commit, so that the mark goes in with the entries it vouches for; Open decides by
    // it whether to seed or to read.
    store_->MarkSeeded();
    store_->Commit();
}

// The seed is used only for a store that has not been seeded yet; otherwise it is ignored and the
// stored entries count.
TLedger TLedger::Open(const std::string& path, TLedger seed) {
    std::shared_ptr<TStore> store = TStore::Open(path);
    if (!store->Seeded()) {
        // WriteAll writes through store_, so it has to be attached first.
        seed.store_ = store;
        seed.WriteAll();
        return seed;
    }
    TLedger ledger;
    try {
        ForEachKind(ledger, [&](const char* kind, auto& items, auto) {
            using T = typename std::decay_t<decltype(items)>::value_type;
            for (const Json& body : store->All(kind))
                items.push_back(body.get<T>());
        });
        for (const Json& body : store->All("debitPlans"))
            ledger.debitPlans[body.at("key").get<std::string>()] = body.at("plan").get<TDebitPlan>();
        auto settings = store->All("settings");
        // Without a settings entry the plan of a default-constructed ledger stays.
        if (!settings.empty()) ledger.defaultDebit = settings.front().get<TDebitPlan>();
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("The bureau's ledger \"" + path +
                                 "\" holds an entry of the wrong kind: " + e.what());
    }
    // Attached last, once everything has been read, so a failed load leaves no ledger tied to the
    // store.
    ledger.store_ = store;
    return ledger;
}

void TLedger::Reset(TLedger seed) {
    // The assignment below replaces every member with the seed's, so the store and the certificate
    // key are set aside here and put back afterwards.
    std::shared_ptr<TStore> store = store_;
    auto key = std::move(certificateKey);
    *this = std::move(seed);
    // The lookups give positions in the vectors, and those have just been replaced.
    lookups_.Reset();
    store_ = store;
    certificateKey = std::move(key);
    if (!store_) return;
    // The old entries go first, as WriteAll only puts entries and would leave behind those the
    // seed does not have.
    store_->Clear();
    WriteAll();
}

} // namespace bureau
