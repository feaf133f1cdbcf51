/*
 * An open-addressing hash table with linear probing, whose slots point into a list of keys.
 * Emplace and Find start at the hash masked to the table size and step on until they meet the key
 * or a free slot. Growing at half full keeps free slots in the table, which is what ends those
 * loops. Single keys can't be removed, so no probe path is ever broken by a gap.
 */
#include "HostKeyIndex.h"

#include <cstring>

namespace host {

uint32_t TKeyIndex::Hash(std::u16string_view key) {
    // Four characters a step; the keys are short and asked often.
    const char* p = reinterpret_cast<const char*>(key.data());
    size_t bytes = key.size() * sizeof(char16_t);
    // The length goes into the seed because the tail is padded with zeros: a key and the same key
    // with a trailing zero character would otherwise hash alike.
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
    // Folds the high half into the low bits, the ones the slot mask uses.
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

bool TKeyIndex::Holds(const TKey& stored, uint32_t hash, std::u16string_view key) const {
    // The length must match first, as it also tells which union member holds the key.
    if (stored.hash != hash || stored.length != key.size()) return false;
    if (key.empty()) return true;
    const char16_t* text = key.size() <= kInline ? stored.text : longKeys_.data() + stored.offset;
    return std::memcmp(text, key.data(), key.size() * sizeof(char16_t)) == 0;
}

// Written out because an atomic can't be copied; the guess stays usable, since the keys keep their
// positions.
TKeyIndex::TKeyIndex(const TKeyIndex& other)
    : slots_(other.slots_), keys_(other.keys_), longKeys_(other.longKeys_),
      last_(other.last_.load(std::memory_order_relaxed)) {}

TKeyIndex& TKeyIndex::operator=(const TKeyIndex& other) {
    if (this != &other) {
        slots_ = other.slots_;
        keys_ = other.keys_;
        longKeys_ = other.longKeys_;
        last_.store(other.last_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

int32_t TKeyIndex::Find(std::u16string_view key) const {
    // Also guards the mask below, which would wrap round with no slots.
    if (keys_.empty()) return kNone;
    const uint32_t hash = Hash(key);
    const auto count = static_cast<int32_t>(keys_.size());
    const int32_t last = last_.load(std::memory_order_relaxed);
    if (last != kNone) {
        // After a hit at 5 this tries 5, 4 and 6; at either end of the list the neighbour out of
        // range is skipped.
        for (int32_t guess : {last, last - 1, last + 1}) {
            if (guess < 0 || guess >= count) continue;
            const TKey& stored = keys_[guess];
            if (!Holds(stored, hash, key)) continue;
            last_.store(guess, std::memory_order_relaxed);
            return stored.value;
        }
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot slot = slots_[i];
        if (slot.key == kNone) return kNone;
        // Comparing the hash in the slot first avoids reading the key for most mismatches.
        if (slot.hash != hash) continue;
        const TKey& stored = keys_[slot.key];
        if (!Holds(stored, hash, key)) continue;
        last_.store(slot.key, std::memory_order_relaxed);
        return stored.value;
    }
}

int32_t TKeyIndex::Emplace(std::u16string_view key, int32_t value) {
    // Must come before the probe, as growing moves the slots. With 16 slots the eighth key still
    // fits (16 > 16 fails); the ninth gives 18 and doubles the table to 32.
    if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = Hash(key);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].key != kNone; i = (i + 1) & mask)
        if (slots_[i].hash == hash && Holds(keys_[slots_[i].key], hash, key))
            return keys_[slots_[i].key].value;
    TKey stored{};
    stored.hash = hash;
    stored.value = value;
    stored.length = static_cast<uint32_t>(key.size());
    if (key.size() <= kInline) {
        if (!key.empty()) std::memcpy(stored.text, key.data(), key.size() * sizeof(char16_t));
    } else {
        // An offset, not a pointer, because longKeys_ may move its storage as it grows.
        stored.offset = static_cast<uint32_t>(longKeys_.size());
        longKeys_.insert(longKeys_.end(), key.begin(), key.end());
    }
    keys_.push_back(stored);
    // Set after the key is stored, so a slot never names a key that isn't there.
    slots_[i] = {hash, static_cast<int32_t>(keys_.size() - 1)};
    return value;
}

void TKeyIndex::Grow() {
    // Built as the new, empty table, which the swap puts in place. The stored hashes are enough to
    // refill it, and as the keys are distinct none is compared.
    std::vector<TSlot> old(slots_.size() < 16 ? 16 : slots_.size() * 2, TSlot{0, kNone});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.key == kNone) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].key != kNone)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void TKeyIndex::Clear() {
    slots_.clear();
    keys_.clear();
    longKeys_.clear();
    // The old guess means nothing for the keys added next; the first of them makes Grow start
    // again at 16 slots.
    last_.store(kNone, std::memory_order_relaxed);
}

} // namespace host
