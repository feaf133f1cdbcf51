// Texts to positions in one flat table: the host's lists are asked by key once or more per
// payment item, and a node-based map spreads its keys over the heap, so that at tens of
// thousands of investors every look-up waits for several lines that are not in the caches.
// Here a look-up reads one slot, which holds its key when the key is short.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

class TKeyIndex {
public:
    static constexpr int32_t kNone = -1;

    // The value of the key, or kNone.
    int32_t Find(std::u16string_view key) const;
    // Stores key -> value (value >= 0) unless the key is there; gives the value then stored.
    int32_t Emplace(std::u16string_view key, int32_t value);
    void Clear();
    size_t Size() const { return size_; }

private:
    // Keys of up to kInline characters live in their slot, longer ones in longKeys_.
    static constexpr uint32_t kInline = 10;
    // One slot a half line: a look-up mostly reads a single line.
    struct alignas(32) TSlot {
        uint32_t hash;
        int32_t value; // kNone: a free slot
        uint32_t length;
        union {
            char16_t text[kInline];
            uint32_t offset;
        };
    };
    static_assert(sizeof(TSlot) == 32);

    static uint32_t Hash(std::u16string_view key);
    bool Holds(const TSlot& slot, uint32_t hash, std::u16string_view key) const;
    void Grow();

    std::vector<TSlot> slots_; // a power of two, at most half used
    std::vector<char16_t> longKeys_;
    size_t size_ = 0;
};

} // namespace host
