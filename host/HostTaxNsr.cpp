#include "HostTaxNsr.h"

#include "rtl/WideString.h"

namespace host {

THostTaxNsrItem::THostTaxNsrItem(const TTaxpayerRecord& r) {
    const std::string* fields[kFields] = {&r.NSRID,  &r.XM,   &r.ZJLXDM, &r.ZJHM,
                                          &r.NSRDAH, &r.DJXH, &r.GJDQDM, &r.NSRSBH};
    // A UTF-8 text has at least as many bytes as its UTF-16 form has units: the block is
    // made once, beside the item.
    size_t bytes = 0;
    for (const std::string* field : fields)
        bytes += field->size();
    texts_.reserve(bytes);
    for (int f = 0; f < kFields; ++f) {
        texts_ += rtl::W(*fields[f]);
        ends_[f] = static_cast<uint32_t>(texts_.size());
    }
}

void THostTaxNsrItems::GetItem(int32_t index, ITaxNsrItem** item) {
    if (!item) return;
    *item = nullptr;
    // An index outside 0 to Count() - 1 leaves the caller with the null set above.
    if (index < 0 || index >= Count()) return;
    com::SetOut(item, items_[index]);
}

int32_t THostTaxNsrItems::IndexOfNSRID(const WideString& nsrid) {
    return index_.Find(nsrid);
}

void THostTaxNsrManager::GetNsrItems(ITaxNsrItems** items) {
    if (!items) return;
    *items = nullptr;
    try {
        // Callers ask once per item of a payment: the snapshot is made once per change.
        if (!snapshot_) snapshot_ = new THostTaxNsrItems(items_, index_);
        com::SetOut(items, snapshot_);
    } catch (...) {
        // Out of memory: the caller sees no list, as for a host that has none.
    }
}

void THostTaxNsrManager::FindNsrItem(const WideString& nsrid, ITaxNsrItem** item) {
    if (!item) return;
    *item = nullptr;
    const int32_t at = index_.Find(nsrid);
    if (at != TKeyIndex::kNone) com::SetOut(item, items_[at]);
}

void THostTaxNsrManager::Add(const TTaxpayerRecord& record) {
    com::ComPtr<THostTaxNsrItem> item(new THostTaxNsrItem(record));
    const auto fresh = static_cast<int32_t>(items_.size());
    items_.push_back(item);
    int32_t at;
    try {
        at = index_.Emplace(item->GetNSRID(), fresh);
    } catch (...) {
        items_.pop_back();
        throw;
    }
    if (at != fresh) {
        items_.pop_back();
        items_[at] = item;
    }
    snapshot_ = nullptr;
}

bool THostTaxNsrManager::Remove(const std::string& nsrid) {
    const int32_t at = index_.Find(rtl::W(nsrid));
    if (at == TKeyIndex::kNone) return false;
    items_.erase(items_.begin() + at);
    index_.Clear();
    for (size_t i = 0; i < items_.size(); ++i)
        index_.Emplace(items_[i]->GetNSRID(), static_cast<int32_t>(i));
    snapshot_ = nullptr;
    return true;
}

void THostTaxNsrManager::Clear() {
    items_.clear();
    index_.Clear();
    snapshot_ = nullptr;
}

} // namespace host
