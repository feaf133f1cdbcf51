// The handlers of the simulated bureau, one file each (Handler_<code>.cpp). To add one:
// write its file with an Add<code> function, declare it here and call it in BureauRoutes.cpp.
// A handler that adds or changes an entity of the ledger calls ledger.Save(entity) after the
// change, so that the host program's bureau remembers it across restarts; a new kind of
// entity takes three lines (see BureauLedger.h). Lookups go through the ledger's indexed
// Find... functions, never a scan of a whole vector per request.
#pragma once

#include "BureauRouter.h"

namespace bureau {

void AddJ099(TRouter& router); // arrears of a business-income declaration
void AddJ100(TRouter& router); // payment by tripartite agreement
void AddJ101(TRouter& router); // feedback of an agreement payment
void AddJ120(TRouter& router); // agreements of an investor
void Add6044(TRouter& router); // withholding debit by tripartite agreement (file exchange)
void AddJ026(TRouter& router); // withholding asynchronous debit, plain declarations
void AddJ053(TRouter& router); // the same in the certificate envelope
void AddJ144(TRouter& router); // withholding asynchronous debit, cloud declarations
void AddJ023(TRouter& router); // result of a plain asynchronous debit
void AddJ145(TRouter& router); // result of a cloud asynchronous debit
void Add6043(TRouter& router); // arrears of plain withholding declarations (file exchange)
void Add6060(TRouter& router); // bank-side voucher of a plain withholding declaration (file exchange)
void AddJ142(TRouter& router); // arrears of cloud withholding declarations
void AddJ143(TRouter& router); // agreements of a withholding agent
void AddJ173(TRouter& router); // bank accounts of a withholding agent
void AddJ128(TRouter& router); // card-network payment order
void AddJ140(TRouter& router); // bank-side payment voucher issued
void AddJ141(TRouter& router); // bank-side payment voucher voided
void AddJ015(TRouter& router); // withholding voucher numbers voided
void AddJ147(TRouter& router); // settlement state of a business-income declaration
void AddJ148(TRouter& router); // tax-payment certificate of a paid e-ticket
void AddJ160(TRouter& router); // paid details of business-income declarations

// The day of today as "yyyy-mm-dd" (the bureau's payment dates).
std::string BureauToday();
// The head file ("SB_HEAD.xml") of a file-exchange answer: business code, "0000" and the text.
std::string HeadFile(const std::string& ywbm, const std::string& fhxx);
// The owed line of a declaration named by a kpSkDTOs element; nil when none.
TLevyLine* FindLine(TDeclaration* declaration, const std::string& ybtskxh);

// Every handler the bureau knows.
void AddDefaultRoutes(TRouter& router);

} // namespace bureau
