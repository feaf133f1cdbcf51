// The host taxpayer manager: the investors of the current withholding agent, found by
// NSRID. A list handed out is a snapshot; a change makes the next GetNsrItems a new one.
#pragma once

#include <string>
#include <vector>

#include "HostBooks.h"
#include "HostKeyIndex.h"
#include "com/ComPtr.h"
#include "f_TaxNsrIntf.h"

namespace host {

class THostTaxNsrItem : public com::Implements<ITaxNsrItem> {
public:
    explicit THostTaxNsrItem(const TTaxpayerRecord& record);

    WideString STDCALL GetGJDQDM() override { return Text(kGJDQDM); }
    WideString STDCALL GetXM() override { return Text(kXM); }
    WideString STDCALL GetZJHM() override { return Text(kZJHM); }
    WideString STDCALL GetNSRID() override { return Text(kNSRID); }
    WideString STDCALL GetZJLXDM() override { return Text(kZJLXDM); }
    WideString STDCALL GetDJXH() override { return Text(kDJXH); }
    WideString STDCALL GetNSRDAH() override { return Text(kNSRDAH); }
    WideString STDCALL GetNSRSBH() override { return Text(kNSRSBH); }

private:
    enum TField { kNSRID, kXM, kZJLXDM, kZJHM, kNSRDAH, kDJXH, kGJDQDM, kNSRSBH, kFields };
    WideString Text(TField field) const {
        const uint32_t start = field == 0 ? 0 : ends_[field - 1];
        return WideString(texts_, start, ends_[field] - start);
    }

    // All texts one after the other in one block: a payment asks three or four of them of
    // each investor, and one block is fewer lines to wait for than eight.
    WideString texts_;
    uint32_t ends_[kFields];
};

class THostTaxNsrItems : public com::Implements<ITaxNsrItems> {
public:
    using TItems = std::vector<com::ComPtr<THostTaxNsrItem>>;
    using TIndex = TKeyIndex;
    THostTaxNsrItems(TItems items, TIndex index) : items_(std::move(items)), index_(std::move(index)) {}

    void STDCALL GetItem(int32_t index, ITaxNsrItem** item) override;
    int32_t STDCALL IndexOfNSRID(const WideString& nsrid) override;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

private:
    TItems items_;
    TIndex index_;
};

class THostTaxNsrManager : public com::Implements<ITaxNsrManager> {
public:
    void STDCALL GetNsrItems(ITaxNsrItems** items) override;
    void STDCALL FindNsrItem(const WideString& nsrid, ITaxNsrItem** item) override;

    // Host side. Add replaces an investor of the same NSRID in its place.
    void Add(const TTaxpayerRecord& record);
    bool Remove(const std::string& nsrid);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

private:
    THostTaxNsrItems::TItems items_;
    THostTaxNsrItems::TIndex index_; // NSRID -> position in items_
    com::ComPtr<THostTaxNsrItems> snapshot_;
};

} // namespace host
