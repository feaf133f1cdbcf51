// The claim of a payment item: the state that a payment compares the stored row with
// before anything is sent, so that one declaration is never paid by two hosts at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "f_DBIntf.h"

#include "f_QOR_SCJY_TaxPayItemIntf.h"
#include "rtl/WideString.h"

namespace scjy {

// The channel, status and serial number of a payment item: what a claim compares the stored
// row with, and what an item goes back to when its payment is not sent.
struct TPayState {
    int32_t jklx = 0;
    int32_t jkzt = 0;
    WideString yblsh;

    static TPayState Of(ISCJYTaxPayItem* item) {
        return {item->GetJKLX(), item->GetJKZT(), item->GetYBLSH()};
    }
    void RestoreTo(ISCJYTaxPayItem* item) const {
        item->SetJKLX(jklx);
        item->SetJKZT(jkzt);
        item->SetYBLSH(yblsh);
    }
    bool operator==(const TPayState&) const = default;
};

// Values bound to the named parameters (without the colon) of one command. A text of plain
// ASCII goes over as its bytes through a buffer kept from value to value; any other text is
// converted by the database layer, which refuses what cannot be stored.
class TParamBinder {
public:
    explicit TParamBinder(IDBParams* params) : params_(params) {}
    void Integer(const WideString& name, int32_t value);
    void Text(const WideString& name, const WideString& value);

private:
    IDBParams* params_;
    std::string bytes_;
};

// The columns of a payment-table row bound as parameters named after them (":KJYWRID" ...),
// with the channel, status and serial number of `state`, or of the item itself without one.
void BindPayRow(TParamBinder& bind, int32_t agent, ISCJYTaxPayItem* item, const TPayState* state);
// "(KJYWRID, ..., YHDDZSPHM) values (:KJYWRID, ..., :YHDDZSPHM)" for those parameters.
extern const char kPayRowColumnsAndValues[];
// "update QOR_SCJY_JKZB set rowid = <the next row identifier>, (KJYWRID, ..., YHDDZSPHM) =
// (:KJYWRID, ..., :YHDDZSPHM) where" the row's key columns equal their parameters: the stored
// row of the declaration written whole, newest by row order, as a replacement leaves it.
extern const char kPayRowRewrite[];
// "(KJYWRID, ..., YHDDZSPHM) select :KJYWRID, ..., :YHDDZSPHM": the same row from a select.
extern const char kPayRowColumnsAndSelect[];

// How a claim ended: the row is ours now; another host changed it since the item was loaded
// (nothing written); or the database failed (nothing written, its reason given).
enum class EClaim { Claimed, Lost, Failed };

// The state the item's row held when it was loaded or last written by this manager; nothing
// for an item that never was (made in memory), or for an item of another module.
std::optional<TPayState> StoredPayState(ISCJYTaxPayItem* item);
// Records that the item's row now holds the item's own state (after a successful write).
void RememberStoredPayState(ISCJYTaxPayItem* item);
// Records what the item's row holds again after a write was rolled back.
void RestoreStoredPayState(ISCJYTaxPayItem* item, const std::optional<TPayState>& state);

} // namespace scjy
