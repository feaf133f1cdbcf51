// What the withholding payment handlers share: the agreement and declarations a payment names,
// checked against the ledger, and the asynchronous debit that the feedback (J023, J145) reports.
#pragma once

#include <string>
#include <vector>

#include "BureauHandlers.h"
#include "BureauRouter.h"

namespace bureau {

// The store code of plain asynchronous payments (J026 and its envelope J053 alike).
inline constexpr char kPlainPayment[] = "J026";
inline constexpr char kCloudPayment[] = "J144";

// The agreement of the agent, valid for debits; nil with the refusal text.
const TAgreement* DebitAgreement(TLedger& ledger, const std::string& djxh, const std::string& sfxyh,
                                 std::string& refusal);
// Whether a payment of the declaration still waits for its result.
bool HasOpenPayment(TLedger& ledger, const std::string& key);
// The plain body of J026 (also the content of the J053 envelope) with the serial number.
TReply AcceptPlainPayment(const Json& body, const std::string& yblsh, TLedger& ledger);
// The accepted payment of the declarations (keys: wysbh or sbxh), settled by the debit plan
// at once; a paid declaration owes nothing from then on. Answers {"yblsh":...}.
TReply AcceptWithholdingPayment(TLedger& ledger, const std::string& code, const std::string& yblsh,
                                const std::string& owner, const std::vector<TDeclaration*>& declarations,
                                const std::string& sfxyh);

} // namespace bureau
