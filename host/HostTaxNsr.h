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

    WideString STDCALL GetGJDQDM() override { return GJDQDM_; }
    WideString STDCALL GetXM() override { return XM_; }
    WideString STDCALL GetZJHM() override { return ZJHM_; }
    WideString STDCALL GetNSRID() override { return NSRID_; }
    WideString STDCALL GetZJLXDM() override { return ZJLXDM_; }
    WideString STDCALL GetDJXH() override { return DJXH_; }
    WideString STDCALL GetNSRDAH() override { return NSRDAH_; }
    WideString STDCALL GetNSRSBH() override { return NSRSBH_; }

private:
    WideString NSRID_, XM_, ZJLXDM_, ZJHM_, NSRDAH_, DJXH_, GJDQDM_, NSRSBH_;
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
