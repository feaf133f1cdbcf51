// The host manager of the investors' assessed information (business income): per
// investor and period, the investor record that payment items show. A list handed out by
// LoadHDXXItems answers from the manager's records as they are when it is asked.
#pragma once

#include <string>
#include <vector>

#include "HostBooks.h"
#include "HostKeyIndex.h"
#include "com/ComPtr.h"
#include "f_BusinessIntf_Object.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"

namespace host {

class THostTZZItem : public TBusinessObjectOf<IHDXXTZZItem> {
public:
    explicit THostTZZItem(const TAssessedRecord& record);

    WideString STDCALL GetXM() override { return XM_; }
    WideString STDCALL GetZJLXDM() override { return ZJLXDM_; }
    WideString STDCALL GetZJHM() override { return ZJHM_; }

private:
    WideString XM_, ZJLXDM_, ZJHM_;
};

class THostHDXXItem : public com::Implements<ISCJYHDXXItem> {
public:
    explicit THostHDXXItem(const TAssessedRecord& record) : tzz_(new THostTZZItem(record)) {}
    void STDCALL GetTZZItem(IHDXXTZZItem** item) override { com::SetOut(item, tzz_); }

private:
    com::ComPtr<THostTZZItem> tzz_;
};

class THostHDXXManager;

// The records of one agent and period.
class THostHDXXItems : public com::Implements<ISCJYHDXXItems> {
public:
    THostHDXXItems(THostHDXXManager* owner, int32_t kjywrid, WideString skssqq, WideString skssqz);
    void STDCALL FindByNSRID(const WideString& nsrid, ISCJYHDXXItem** item) override;

private:
    com::ComPtr<THostHDXXManager> owner_;
    int32_t kjywrid_;
    WideString skssqq_, skssqz_;
};

class THostHDXXManager : public com::Implements<ISCJYHDXXManager> {
public:
    int32_t STDCALL LoadHDXXItems(const WideString& skssqq, const WideString& skssqz, int32_t kjywrid,
                                  int32_t reserved, ISCJYHDXXItems** items) override;
    void STDCALL GetSKSSQ(int32_t agent, WideString& skssqq, WideString& skssqz) override;

    // Host side.
    void Add(const TAssessedRecord& record);
    // Every record of the investor.
    bool Remove(const std::string& nsrid);
    void Clear();
    // The period GetSKSSQ gives; without one, the current calendar year.
    void SetCurrentPeriod(const std::string& skssqq, const std::string& skssqz);
    int LoadCount() const { return loads_; }

    // The first record of the investor and agent that covers the period, or nil.
    THostHDXXItem* Find(const WideString& nsrid, int32_t kjywrid, const WideString& skssqq,
                        const WideString& skssqz) const;

private:
    struct TEntry {
        int32_t kjywrid;
        int32_t next; // the investor's next record, or -1
        WideString skssqq, skssqz;
        com::ComPtr<THostHDXXItem> item;
    };
    // The records of one investor are chained in the order they were added.
    struct TInvestor {
        int32_t first, last;
    };
    void AddEntry(const WideString& nsrid, TEntry entry);

    std::vector<TEntry> entries_;
    std::vector<TInvestor> investors_;
    std::vector<WideString> nsrids_; // beside investors_, for Remove
    TKeyIndex byNsrid_;              // NSRID -> position in investors_
    WideString currentQ_, currentZ_;
    int loads_ = 0;
};

} // namespace host
