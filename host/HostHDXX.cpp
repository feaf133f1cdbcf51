/*
 * Answers lookups of assessed records by NSRID, KJYWRID and period. The manager files added
 * records under their NSRID; LoadHDXXItems copies none of them but returns a small object that
 * remembers the query and passes each lookup back to the manager. Lookups therefore see records
 * added or removed after the load, and the manager must still exist then.
 */
#include "HostHDXX.h"

#include "rtl/DateUtils.h"
#include "rtl/Format.h"

namespace host {

THostTZZItem::THostTZZItem(const TAssessedRecord& r)
    : XM_(rtl::W(r.XM)), ZJLXDM_(rtl::W(r.ZJLXDM)), ZJHM_(rtl::W(r.ZJHM)) {}

THostHDXXItems::THostHDXXItems(THostHDXXManager* owner, int32_t kjywrid, WideString skssqq, WideString skssqz)
    : owner_(owner), kjywrid_(kjywrid), skssqq_(std::move(skssqq)), skssqz_(std::move(skssqz)) {}

void THostHDXXItems::FindByNSRID(const WideString& nsrid, ISCJYHDXXItem** item) {
    if (!item) return;
    *item = nullptr;
    if (THostHDXXItem* found = owner_->Find(nsrid, kjywrid_, skssqq_, skssqz_)) com::SetOut(item, found);
}

// Gives 0 even when no record fits the query; -1 means a null items pointer or an exception.
int32_t THostHDXXManager::LoadHDXXItems(const WideString& skssqq, const WideString& skssqz, int32_t kjywrid,
                                        int32_t, ISCJYHDXXItems** items) {
    if (!items) return -1;
    *items = nullptr;
    try {
        ++loads_;
        com::SetOut(items, com::ComPtr<THostHDXXItems>(new THostHDXXItems(this, kjywrid, skssqq, skssqz)));
        return 0;
    } catch (...) {
        return -1;
    }
}

void THostHDXXManager::GetSKSSQ(int32_t, WideString& skssqq, WideString& skssqz) {
    try {
        // One bound is enough to count as set; the other is then returned empty.
        if (!currentQ_.empty() || !currentZ_.empty()) {
            skssqq = currentQ_;
            skssqz = currentZ_;
            return;
        }
        int year = rtl::CurrentYear();
        skssqq = rtl::W(rtl::Format("%d-01-01", {year}));
        skssqz = rtl::W(rtl::Format("%d-12-31", {year}));
    } catch (...) {
        skssqq.clear();
        skssqz.clear();
    }
}

void THostHDXXManager::Add(const TAssessedRecord& record) {
    TEntry entry{record.KJYWRID, rtl::W(record.SKSSQQ), rtl::W(record.SKSSQZ),
                 com::ComPtr<THostHDXXItem>(new THostHDXXItem(record))};
    // One NSRID may hold several entries, kept in the order they were added.
    byNsrid_[rtl::W(record.NSRID)].push_back(std::move(entry));
}

bool THostHDXXManager::Remove(const std::string& nsrid) {
    return byNsrid_.erase(rtl::W(nsrid)) != 0;
}

void THostHDXXManager::Clear() {
    byNsrid_.clear();
}

void THostHDXXManager::SetCurrentPeriod(const std::string& skssqq, const std::string& skssqz) {
    currentQ_ = rtl::W(skssqq);
    currentZ_ = rtl::W(skssqz);
}

THostHDXXItem* THostHDXXManager::Find(const WideString& nsrid, int32_t kjywrid, const WideString& skssqq,
                                      const WideString& skssqz) const {
    auto it = byNsrid_.find(nsrid);
    if (it == byNsrid_.end()) return nullptr;
    // Period texts are "yyyy-mm-dd", so text order is date order.
    for (const auto& e : it->second) {
        if (e.kjywrid != kjywrid) continue;
        // The entry must cover the whole period asked for, and an empty bound is open. An entry
        // for 2024-01-01 to 2024-12-31 fits March 2024, but not 2024-12-01 to 2025-01-31, which
        // ends too late.
        if (!e.skssqq.empty() && e.skssqq > skssqq) continue;
        if (!e.skssqz.empty() && e.skssqz < skssqz) continue;
        // The first fitting entry wins. The pointer is borrowed from the manager's entry.
        return e.item.Get();
    }
    return nullptr;
}

} // namespace host
