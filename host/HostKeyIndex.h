// Texts to positions in flat tables: the host's lists are asked by key once or more per
// payment item, and a node-based map spreads its keys over the heap, so that at tens of
// thousands of investors every look-up waits for several lines that are not in the caches.
// Here the hash table holds only hashes and key numbers (8 bytes a slot), and the keys lie
// in the order they were added, a short key kept whole. Lists are mostly asked in the order
// they were made, forwards or backwards (the rows of a load, the items of a payment): the
// key found last and its two neighbours are tried before the table, and they lie side by side.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

class TKeyIndex {
public:
    static constexpr int32_t kNone = -1;

    TKeyIndex() = default;
    TKeyIndex(const TKeyIndex& other);
    TKeyIndex& operator=(const TKeyIndex& other);

    // The value of the key, or kNone.
    int32_t Find(std::u16string_view key) const;
    // Stores key -> value (value >= 0) unless the key is there; gives the value then stored.
    int32_t Emplace(std::u16string_view key, int32_t value);
    void Clear();
    size_t Size() const { return keys_.size(); }

private:
    struct TSlot {
        uint32_t hash;
        int32_t key; // position in keys_; kNone: a free slot
    };
    // Keys of up to kInline characters are kept here, longer ones in longKeys_.
    static constexpr uint32_t kInline = 10;
    struct alignas(32) TKey {
        uint32_t hash;
        int32_t value;
        uint32_t length;
        union {
            char16_t text[kInline];
            uint32_t offset;
        };
    };
    static_assert(sizeof(TKey) == 32);

    static uint32_t Hash(std::u16string_view key);
    bool Holds(const TKey& stored, uint32_t hash, std::u16string_view key) const;
    void Grow();

    std::vector<TSlot> slots_; // a power of two, at most half used
    std::vector<TKey> keys_;   // in the order they were added
    std::vector<char16_t> longKeys_;
    // Only a guess, always checked: readers of one list on several threads may overwrite it.
    mutable std::atomic<int32_t> last_{kNone};
};

} // namespace host
