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

    // Nil when absent.
    const TInvestor* FindInvestor(std::string_view nsrdah) const;
    const TInvestor* FindInvestorByDjxh(std::string_view djxh) const;
    const TWithholdingAgent* FindAgent(std::string_view djxh) const;
    TDeclaration* FindDeclaration(std::string_view owner, std::string_view sbxh);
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
    // The payer paid the voucher at the bank counter: the declaration owes nothing and the
    // payment is booked under the voucher's number. False when no open voucher has it.
    bool PayVoucherAtBank(const std::string& dzsphm, const std::string& day);
    // Books what the owed lines of the declaration come to as paid (they owe nothing after).
    TPayment& BookPayment(TDeclaration& declaration, const std::string& code, const std::string& yblsh,
                          const std::string& dzsphm, const std::string& day);

    // Reads a ledger file; throws std::runtime_error with the reason when it is not one.
    static TLedger FromJsonText(std::string_view text);
    static TLedger FromFile(const std::string& path);
    // The built-in seed (seed.json).
    static TLedger Seed();

private:
    std::unordered_map<std::string, size_t> paymentIndex_; // code + "/" + yblsh
    size_t indexedPayments_ = 0;
    size_t ticketsIssued_ = 0;
};

} // namespace bureau
