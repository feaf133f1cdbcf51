// The bureau's books: the taxpayers and everything the two payment services ask about.
// Seeded from a data file (seed.json, built in) or made in code by tests; the host program's
// ledger lives in its own SQLite file (TLedger::Open) and remembers everything across restarts.
//
// Keeping a new kind of entity (vouchers, certificates, card orders, withholding debits...):
//   1. its vector in TLedger and its JSON members (NLOHMANN_DEFINE_... in BureauLedger.cpp);
//   2. one line in ForEachKind (BureauLedger.cpp): the store's name and the entity's key;
//   3. a Save overload below (one line in BureauLedger.cpp: SaveEntity(entity)).
// A handler that adds or changes an entity calls ledger.Save(entity) after the change; the
// bureau commits every save of one request together. Lookups by key go through a TLookup, so
// that a handler stays linear however many entities the ledger holds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <algorithm>

#include "rtl/Currency.h"

namespace bureau {

class TStore;

// Positions in a vector of the entities that have a key, kept up to date as the vector
// grows at its end. An entity may have several keys (a payment names several declarations).
// A shorter vector, or a position that no longer has the key looked up, makes the index be
// built again; a key changed in place to a new value is found only after Reset.
template <class T> class TLookup {
public:
    using TKeys = std::function<void(const T&, std::vector<std::string>&)>;
    explicit TLookup(TKeys keys) : keys_(std::move(keys)) {}

    // The positions of the entities with that key, in vector order.
    const std::vector<size_t>& Find(const std::vector<T>& all, const std::string& wanted) {
        if (indexed_ > all.size()) Reset();
        Extend(all);
        if (const auto* found = Lookup(all, wanted)) return *found;
        // A key changed in place: start over once.
        Reset();
        Extend(all);
        const auto* found = Lookup(all, wanted);
        return found ? *found : kNone;
    }
    void Reset() {
        map_.clear();
        indexed_ = 0;
    }

private:
    void Extend(const std::vector<T>& all) {
        std::vector<std::string> keys;
        for (; indexed_ < all.size(); ++indexed_) {
            keys.clear();
            keys_(all[indexed_], keys);
            for (auto& key : keys) {
                auto& positions = map_[std::move(key)];
                if (positions.empty() || positions.back() != indexed_) positions.push_back(indexed_);
            }
        }
    }
    // Nil when a position no longer carries the key; an empty list when none has it.
    const std::vector<size_t>* Lookup(const std::vector<T>& all, const std::string& wanted) {
        auto it = map_.find(wanted);
        if (it == map_.end()) return &kNone;
        std::vector<std::string> keys;
        for (size_t position : it->second) {
            keys.clear();
            keys_(all[position], keys);
            if (std::find(keys.begin(), keys.end(), wanted) == keys.end()) return nullptr;
        }
        return &it->second;
    }

    static inline const std::vector<size_t> kNone;
    TKeys keys_;
    std::unordered_map<std::string, std::vector<size_t>> map_;
    size_t indexed_ = 0;
};

// A business-income investor, known by file number (nsrdah).
struct TInvestor {
    std::string nsrdah, djxh, zjlxdm, zjhm, xm, gjdqdm;
};

// A withholding agent; its DJXH is the "nsrdah" of the withholding requests.
struct TWithholdingAgent {
    std::string djxh, nsrsbh, nsrmc, swjgDm, swjgMc;
};

// A tripartite agreement of taxpayer, bank and tax office; djxh names its owner.
struct TAgreement {
    std::string sfxydjuuid, djxh, skssswjgDm, sfxyh, yhhbDm, yhhbMc, yhyywdDm, yhyywdMc, xzqhszDm, qsyhhh,
        khyhhh, jkzh, jkzhmc, sfxyztDm, sfxyyzxx, sfxyyztgRq, pkbz, sjtbSj;
};

// One levy line of a declaration; ybtye is what is still owed on it.
struct TLevyLine {
    std::string ybtskxh; // levy line number (yzpzmxxh of the withholding service)
    rtl::Currency ybtye, znj, yjse;
    std::string skssswjgDm, skssswjgMc, zgswjgDm, zsxmDm, zsxmMc, zspmDm, zspmMc;
    std::string sl; // rate as a fraction ("0.03")
    std::string skssqq, skssqz, jkqx, znts, version;
};

// A filed declaration: business income by sbxh, withholding by wysbh (plain) or sbxh (cloud).
struct TDeclaration {
    std::string owner; // investor nsrdah or agent djxh
    std::string sbxh, wysbh, yzpzxh;
    std::vector<TLevyLine> lines;
    // Withholding: the report type ("SB0701"...) and the income month ("2024-05").
    std::string bblb = {};
    std::string sdyf = {};

    rtl::Currency Owed() const; // ybtye + znj over the lines
};

// A payment request by serial number and where it stands.
struct TPayment {
    std::string yblsh, code, owner;
    std::vector<std::string> sbxhs;
    std::string state = "processing"; // processing, paid, failed, undetermined
    std::string message, dzsphm;
    std::string sfxyh;    // the agreement debited (J100)
    rtl::Currency amount; // tax and late fee debited
    rtl::Currency znj;    // the late fee within amount
    std::string jkrq;     // the day it was paid, "yyyy-mm-dd"
    // Withholding asynchronous payments (J026, J053, J144): what the feedback reports of each
    // declaration, as JSON, fixed when the debit was made.
    std::string detail = {};
    int pendingAsks = 0; // feedback asks still answered "processing" although the state is known
};

// How the bank's debit of an accepted agreement payment turns out. The state is settled when
// the bureau accepts the J100 (a paid declaration owes nothing from then on); the feedback
// (J101) may lag behind it by pendingAsks answers.
struct TDebitPlan {
    std::string state = "paid"; // paid, failed, undetermined
    std::string message;        // the bank's words; a standard text per state when empty
    int pendingAsks = 0;
};

// A bank-side payment voucher (an e-ticket number).
struct TVoucher {
    std::string dzsphm, owner, sbxh, wysbh;
    rtl::Currency amount;
    std::string spXjqx;
    bool voided = false;
    bool paid = false; // paid at the bank counter
    std::string ybtskxh;
    rtl::Currency znj;
};

// A card-network payment order (J128) of one declaration; a later result query (J147)
// settles it as the payment page would have.
struct TCardOrder {
    std::string orderNo, owner, sbxh;
    rtl::Currency amount, znj;
    std::string state = "open"; // open, paid
};

struct TCertificate {
    std::string dzsphm;
    std::vector<std::string> imgBase64List;
};

struct TBankAccount {
    std::string djxh, yhzh, yhyywdMc, yhzhmc;
};

// What the bank can still debit from an account (jkzh) for the file-exchange debit (6044).
struct TAccountBalance {
    std::string jkzh;
    rtl::Currency balance;
};

struct TLedger {
    std::vector<TInvestor> investors;
    std::vector<TWithholdingAgent> agents;
    std::vector<TAgreement> agreements;
    std::vector<TDeclaration> declarations;
    std::vector<TPayment> payments;
    std::vector<TVoucher> vouchers;
    std::vector<TCertificate> certificates;
    std::vector<TBankAccount> bankAccounts;
    std::vector<TCardOrder> cardOrders;
    // Declarations whose card-network page is locked after an unfinished payment.
    std::vector<std::string> cardLocked;
    // Whether a result query settles an open card order (the payer finished the page).
    bool settleCardOnResult = true;
    // Debit outcomes of agreement payments by serial number (yblsh) or by declaration (sbxh),
    // the serial number first; any other payment gets defaultDebit.
    std::map<std::string, TDebitPlan> debitPlans;
    TDebitPlan defaultDebit;
    // Accounts with a limit for the file-exchange debit; an account without an entry pays
    // whatever is asked.
    std::vector<TAccountBalance> balances;
    // The key (64 hexadecimal digits, AES-256) of the certificate files that come with J053:
    // the host's, registered with the bureau and asked for only when a file comes; not stored
    // in the ledger's file. None, or an empty key: no certificate file is taken.
    std::function<std::string()> certificateKey;

    // Nil when absent.
    const TInvestor* FindInvestor(std::string_view nsrdah) const;
    const TInvestor* FindInvestorByDjxh(std::string_view djxh) const;
    const TWithholdingAgent* FindAgent(std::string_view djxh) const;
    TDeclaration* FindDeclaration(std::string_view owner, std::string_view sbxh);
    // A withholding declaration by its levy voucher number, through an index that follows
    // appends; nil when absent.
    TDeclaration* FindDeclarationByYzpzxh(const std::string& owner, const std::string& yzpzxh);
    // A withholding declaration by its unique declaration id (wysbh); nil when absent.
    TDeclaration* FindDeclarationByWysbh(std::string_view owner, std::string_view wysbh);
    // The open (neither voided nor paid) file-exchange voucher (no sbxh) of a declaration by
    // wysbh; nil when none.
    TVoucher* FindOpenVoucherByWysbh(std::string_view owner, std::string_view wysbh);
    const TAgreement* FindAgreement(std::string_view djxh, std::string_view sfxyh) const;
    // Nil for an account without a limit.
    TAccountBalance* FindBalance(const std::string& jkzh);
    // Gives the account a limit (saved).
    void SetBalance(const std::string& jkzh, rtl::Currency balance);
    std::vector<const TAgreement*> AgreementsOf(std::string_view djxh) const;
    // Nil when absent.
    TPayment* FindPayment(const std::string& code, const std::string& yblsh);
    // The payments that name the declaration, oldest first.
    std::vector<TPayment*> PaymentsOf(const std::string& sbxh);
    // After a key of an entity was changed in place (a test editing the ledger, say).
    void Reindex() { lookups_.Reset(); }
    void ReindexPayments() { Reindex(); }
    const TDebitPlan& DebitPlanFor(const std::string& yblsh, const std::vector<std::string>& sbxhs) const;
    // A new e-ticket number: "3370" and 16 digits counting on from the numbers in the ledger.
    std::string NewTicketNumber();
    // The payer paid the voucher at the bank counter: the declaration (by sbxh, or by wysbh for
    // a file-exchange voucher) owes nothing and the payment is booked under the voucher's
    // number, in one commit (not from inside a
    // handler, whose request is one commit already). False when no open voucher has it.
    bool PayVoucherAtBank(const std::string& dzsphm, const std::string& day);
    // Books what the owed lines of the declaration come to as paid (they owe nothing after).
    TPayment& BookPayment(TDeclaration& declaration, const std::string& code, const std::string& yblsh,
                          const std::string& dzsphm, const std::string& day);

    // Reads a ledger file; throws std::runtime_error with the reason when it is not one.
    static TLedger FromJsonText(std::string_view text);
    static TLedger FromFile(const std::string& path);
    // The built-in seed (seed.json).
    static TLedger Seed();

    // ---- Persistence ----
    // The ledger kept in a SQLite file: what the file holds, or, for a new file, `seed`
    // written to it. Throws std::runtime_error when the file cannot be used.
    static TLedger Open(const std::string& path, TLedger seed);
    // Everything forgotten and `seed` written in its place (in memory only without a file).
    void Reset(TLedger seed);
    // After a change of an entity: written to the file (nothing without one).
    void Save(const TInvestor& entity);
    void Save(const TWithholdingAgent& entity);
    void Save(const TAgreement& entity);
    void Save(const TDeclaration& entity);
    void Save(const TPayment& entity);
    void Save(const TVoucher& entity);
    void Save(const TCertificate& entity);
    void Save(const TCardOrder& entity);
    void Save(const TBankAccount& entity);
    void Save(const TAccountBalance& entity);
    // The saves of one request are one commit (the bureau calls these around each handler).
    void BeginChanges();
    void CommitChanges();
    // Nil without a file.
    TStore* Store() const { return store_.get(); }

private:
    struct TLookups {
        TLookup<TInvestor> investorByNsrdah{[](const TInvestor& i, auto& k) { k.push_back(i.nsrdah); }};
        TLookup<TInvestor> investorByDjxh{[](const TInvestor& i, auto& k) { k.push_back(i.djxh); }};
        TLookup<TWithholdingAgent> agentByDjxh{
            [](const TWithholdingAgent& a, auto& k) { k.push_back(a.djxh); }};
        TLookup<TDeclaration> declarationByOwner{
            [](const TDeclaration& d, auto& k) { k.push_back(d.owner + '\x1f' + d.sbxh); }};
        TLookup<TAgreement> agreementsByDjxh{[](const TAgreement& a, auto& k) { k.push_back(a.djxh); }};
        TLookup<TDeclaration> declarationByVoucher{[](const TDeclaration& d, auto& k) {
            if (!d.yzpzxh.empty()) k.push_back(d.owner + '\x1f' + d.yzpzxh);
        }};
        TLookup<TDeclaration> declarationByWysbh{[](const TDeclaration& d, auto& k) {
            if (!d.wysbh.empty()) k.push_back(d.owner + '\x1f' + d.wysbh);
        }};
        TLookup<TVoucher> voucherByWysbh{[](const TVoucher& v, auto& k) {
            if (!v.wysbh.empty() && v.sbxh.empty()) k.push_back(v.owner + '\x1f' + v.wysbh);
        }};
        TLookup<TAccountBalance> balanceByJkzh{
            [](const TAccountBalance& b, auto& k) { k.push_back(b.jkzh); }};
        TLookup<TPayment> paymentByCode{
            [](const TPayment& p, auto& k) { k.push_back(p.code + '/' + p.yblsh); }};
        TLookup<TPayment> paymentsBySbxh{
            [](const TPayment& p, auto& k) { k.insert(k.end(), p.sbxhs.begin(), p.sbxhs.end()); }};
        void Reset() {
            investorByNsrdah.Reset();
            investorByDjxh.Reset();
            agentByDjxh.Reset();
            declarationByOwner.Reset();
            agreementsByDjxh.Reset();
            declarationByVoucher.Reset();
            declarationByWysbh.Reset();
            voucherByWysbh.Reset();
            balanceByJkzh.Reset();
            paymentByCode.Reset();
            paymentsBySbxh.Reset();
        }
    };
    template <class T> void SaveEntity(const T& entity);
    void WriteAll();

    std::shared_ptr<TStore> store_;
    mutable TLookups lookups_;
    size_t ticketsIssued_ = 0;
};

} // namespace bureau
