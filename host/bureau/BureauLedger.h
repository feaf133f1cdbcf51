// The bureau's books: the taxpayers and everything the two payment services ask about.
// Seeded from a data file (seed.json, built in) or made in code by tests.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Currency.h"

namespace bureau {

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
    int pendingAsks = 0;  // feedback asks still answered "processing" although the state is known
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
};

struct TCertificate {
    std::string dzsphm;
    std::vector<std::string> imgBase64List;
};

struct TBankAccount {
    std::string djxh, yhzh, yhyywdMc, yhzhmc;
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
    // Debit outcomes of agreement payments by serial number (yblsh) or by declaration (sbxh),
    // the serial number first; any other payment gets defaultDebit.
    std::map<std::string, TDebitPlan> debitPlans;
    TDebitPlan defaultDebit;
    // What the bank can debit from an account (jkzh) for the file-exchange debit (6044); an
    // account without an entry pays whatever is asked.
    std::map<std::string, rtl::Currency> balances;

    // Nil when absent.
    const TInvestor* FindInvestor(std::string_view nsrdah) const;
    const TInvestor* FindInvestorByDjxh(std::string_view djxh) const;
    const TWithholdingAgent* FindAgent(std::string_view djxh) const;
    TDeclaration* FindDeclaration(std::string_view owner, std::string_view sbxh);
    // A withholding declaration by its levy voucher number, through an index that follows
    // appends; nil when absent.
    TDeclaration* FindDeclarationByYzpzxh(const std::string& owner, const std::string& yzpzxh);
    const TAgreement* FindAgreement(std::string_view djxh, std::string_view sfxyh) const;
    std::vector<const TAgreement*> AgreementsOf(std::string_view djxh) const;
    // Payments are found through an index that follows appends; nil when absent. After
    // changing the code or serial number of a payment in place, call ReindexPayments.
    TPayment* FindPayment(const std::string& code, const std::string& yblsh);
    void ReindexPayments() {
        paymentIndex_.clear();
        indexedPayments_ = 0;
    }
    const TDebitPlan& DebitPlanFor(const std::string& yblsh, const std::vector<std::string>& sbxhs) const;
    // A new e-ticket number: "3370" and 16 digits counting on from the numbers in the ledger.
    std::string NewTicketNumber();

    // Reads a ledger file; throws std::runtime_error with the reason when it is not one.
    static TLedger FromJsonText(std::string_view text);
    static TLedger FromFile(const std::string& path);
    // The built-in seed (seed.json).
    static TLedger Seed();

private:
    std::unordered_map<std::string, size_t> paymentIndex_; // code + "/" + yblsh
    size_t indexedPayments_ = 0;
    std::unordered_map<std::string, size_t> voucherIndex_; // owner + "/" + yzpzxh
    size_t indexedDeclarations_ = 0;
    size_t ticketsIssued_ = 0;
};

} // namespace bureau
