/*
 * Keeps the records of all investors in one vector, chained per investor by position, with a key
 * index leading from the NSRID text to the head of the chain. A list made by LoadHDXXItems holds
 * just the agent, the period and a reference to the manager; its FindByNSRID goes through the
 * manager's Find, which walks the chain. Adding and removing must keep the entries, the investors,
 * their NSRID texts and the index in step, since they refer to each other by position.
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

int32_t THostHDXXManager::LoadHDXXItems(const WideString& skssqq, const WideString& skssqz, int32_t kjywrid,
                                        int32_t, ISCJYHDXXItems** items) {
    if (!items) return -1;
    *items = nullptr;
    try {
        // Counted before the list is made, so a call that then fails with -1 counts too.
        ++loads_;
        com::SetOut(items, com::ComPtr<THostHDXXItems>(new THostHDXXItems(this, kjywrid, skssqq, skssqz)));
        return 0;
    } catch (...) {
        return -1;
    }
}

void THostHDXXManager::GetSKSSQ(int32_t, WideString& skssqq, WideString& skssqz) {
    try {
        // One bound is enough: with just the start set, the end is given empty, not taken from the
        // calendar year.
        if (!currentQ_.empty() || !currentZ_.empty()) {
            skssqq = currentQ_;
            skssqz = currentZ_;
            return;
        }
        int year = rtl::CurrentYear();
        skssqq = rtl::W(rtl::Format("%d-01-01", {year}));
        skssqz = rtl::W(rtl::Format("%d-12-31", {year}));
    } catch (...) {
        // Clears both, so that a failure between the two assignments leaves no start without an
        // end.
        skssqq.clear();
        skssqz.clear();
    }
}

void THostHDXXManager::Add(const TAssessedRecord& record) {
    AddEntry(rtl::W(record.NSRID), TEntry{record.KJYWRID, -1, rtl::W(record.SKSSQQ), rtl::W(record.SKSSQZ),
                                          com::ComPtr<THostHDXXItem>(new THostHDXXItem(record))});
}

// The entry must come with next = -1, which ends the chain. Adding A, B, A: the third call has at
// = 2 and fresh = 2, but Emplace gives A's 0, so the provisional investor is dropped, entry 0 gets
// next = 2 and A's last becomes 2.
void THostHDXXManager::AddEntry(const WideString& nsrid, TEntry entry) {
    const auto at = static_cast<int32_t>(entries_.size());
    const auto fresh = static_cast<int32_t>(investors_.size());
    entries_.push_back(std::move(entry));
    // Made before the key is stored, so that the index never names an investor not there.
    investors_.push_back({at, at});
    nsrids_.push_back(nsrid);
    const int32_t investor = byNsrid_.Emplace(nsrid, fresh);
    if (investor != fresh) {
        investors_.pop_back();
        nsrids_.pop_back();
        entries_[investors_[investor].last].next = at;
        investors_[investor].last = at;
    }
}

bool THostHDXXManager::Remove(const std::string& nsrid) {
    const int32_t gone = byNsrid_.Find(rtl::W(nsrid));
    if (gone == TKeyIndex::kNone) return false;
    // Seldom: the others are added again, each investor's records in their order.
    std::vector<TEntry> entries;
    // Positions shift once an investor goes, so everything is rebuilt from empty containers.
    entries.swap(entries_);
    std::vector<TInvestor> investors;
    investors.swap(investors_);
    std::vector<WideString> nsrids;
    nsrids.swap(nsrids_);
    byNsrid_.Clear();
    for (size_t i = 0; i < investors.size(); ++i) {
        if (static_cast<int32_t>(i) == gone) continue;
        // The step reads next after the entry was moved from; the moves take the texts and the
        // item and leave next intact.
        for (int32_t e = investors[i].first; e >= 0; e = entries[e].next) {
            TEntry& entry = entries[e];
            AddEntry(nsrids[i], TEntry{entry.kjywrid, -1, std::move(entry.skssqq), std::move(entry.skssqz),
                                       std::move(entry.item)});
        }
    }
    return true;
}

// The current period and the load count stay.
void THostHDXXManager::Clear() {
    entries_.clear();
    investors_.clear();
    nsrids_.clear();
    byNsrid_.Clear();
}

void THostHDXXManager::SetCurrentPeriod(const std::string& skssqq, const std::string& skssqz) {
    currentQ_ = rtl::W(skssqq);
    currentZ_ = rtl::W(skssqz);
}

THostHDXXItem* THostHDXXManager::Find(const WideString& nsrid, int32_t kjywrid, const WideString& skssqq,
                                      const WideString& skssqz) const {
    const int32_t investor = byNsrid_.Find(nsrid);
    if (investor == TKeyIndex::kNone) return nullptr;
    // Period texts are "yyyy-mm-dd", so text order is date order.
    for (int32_t at = investors_[investor].first; at >= 0; at = entries_[at].next) {
        const TEntry& e = entries_[at];
        if (e.kjywrid != kjywrid) continue;
        // An empty bound is open. A record of 2023-01-01 to 2023-12-31 covers March 2023, but not
        // 2023-12-01 to 2024-01-31, as its end sorts before the one asked.
        if (!e.skssqq.empty() && e.skssqq > skssqq) continue;
        if (!e.skssqz.empty() && e.skssqz < skssqz) continue;
        return e.item.Get();
    }
    return nullptr;
}

} // namespace host
