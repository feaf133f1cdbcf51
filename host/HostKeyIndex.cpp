#include "HostKeyIndex.h"

#include <cstring>

namespace host {

uint32_t TKeyIndex::Hash(std::u16string_view key) {
    // Four characters a step; the keys are short and asked often.
    const char* p = reinterpret_cast<const char*>(key.data());
    size_t bytes = key.size() * sizeof(char16_t);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes;
    for (; bytes >= 8; bytes -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    if (bytes) std::memcpy(&w, p, bytes);
    h = (h ^ w) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

bool TKeyIndex::Holds(const TSlot& slot, uint32_t hash, std::u16string_view key) const {
    if (slot.hash != hash || slot.length != key.size()) return false;
    if (key.empty()) return true;
    const char16_t* text = key.size() <= kInline ? slot.text : longKeys_.data() + slot.offset;
    return std::memcmp(text, key.data(), key.size() * sizeof(char16_t)) == 0;
}

int32_t TKeyIndex::Find(std::u16string_view key) const {
    if (slots_.empty()) return kNone;
    const uint32_t hash = Hash(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = slots_[i];
        if (slot.value == kNone) return kNone;
        if (Holds(slot, hash, key)) return slot.value;
    }
}

int32_t TKeyIndex::Emplace(std::u16string_view key, int32_t value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = Hash(key);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].value != kNone; i = (i + 1) & mask)
        if (Holds(slots_[i], hash, key)) return slots_[i].value;
    TSlot& slot = slots_[i];
    slot.hash = hash;
    slot.value = value;
    slot.length = static_cast<uint32_t>(key.size());
    if (key.size() <= kInline) {
        if (!key.empty()) std::memcpy(slot.text, key.data(), key.size() * sizeof(char16_t));
    } else {
        slot.offset = static_cast<uint32_t>(longKeys_.size());
        longKeys_.insert(longKeys_.end(), key.begin(), key.end());
    }
    ++size_;
    return value;
}

void TKeyIndex::Grow() {
    std::vector<TSlot> old(slots_.size() < 16 ? 16 : slots_.size() * 2);
    for (TSlot& slot : old)
        slot.value = kNone;
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.value == kNone) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].value != kNone)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void TKeyIndex::Clear() {
    slots_.clear();
    longKeys_.clear();
    size_ = 0;
}

} // namespace host
