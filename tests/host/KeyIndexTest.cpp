// The host's flat index of texts: every key finds its own value and no other, whatever its
// length, also after the table has grown and when copied.
#include <gtest/gtest.h>

#include <string>

#include "HostKeyIndex.h"

namespace {

using host::TKeyIndex;

TEST(KeyIndexTest, KeysOfEveryLengthFindTheirOwnValue) {
    // Keys kept in the slot (up to ten characters) and beside it, and keys that differ only
    // in their length or last character.
    const std::u16string keys[] = {u"",
                                   u"1",
                                   u"N100000",
                                   u"1234567890",
                                   u"12345678901",
                                   u"1234567891",
                                   u"123456789",
                                   u"投资人",
                                   u"投资人 ",
                                   u"37010219800101123401",
                                   u"37010219800101123402",
                                   u"3701021980010112340"};
    TKeyIndex index;
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(index.Emplace(keys[i], static_cast<int32_t>(i)), static_cast<int32_t>(i)) << i;
    EXPECT_EQ(index.Size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(index.Find(keys[i]), static_cast<int32_t>(i)) << i;
    for (const char16_t* absent : {u"2", u"N10000", u"N1000000", u"12345678902", u"370102198001011234010"})
        EXPECT_EQ(index.Find(absent), TKeyIndex::kNone);

    // A key already there keeps its value.
    EXPECT_EQ(index.Emplace(u"12345678901", 99), 4);
    EXPECT_EQ(index.Find(u"12345678901"), 4);
    EXPECT_EQ(index.Size(), std::size(keys));

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    for (const auto& key : keys)
        EXPECT_EQ(index.Find(key), TKeyIndex::kNone);
}

TEST(KeyIndexTest, ManyKeysThroughGrowthAndCopies) {
    constexpr int kKeys = 50000;
    auto key = [](int i) {
        std::u16string text;
        for (char c : std::to_string(i))
            text += static_cast<char16_t>(c);
        // Every third key is long, kept outside its slot.
        return i % 3 == 0 ? u"9137010" + text + u"MA3C" : u"N" + text;
    };
    TKeyIndex index;
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(index.Emplace(key(i), i), i) << i;
    const TKeyIndex copy = index;
    index.Emplace(u"later", kKeys);
    // Forwards, backwards and in strides: each key's own value, whichever key was found before.
    for (int i = 0; i < kKeys; ++i) {
        ASSERT_EQ(index.Find(key(i)), i) << i;
        ASSERT_EQ(copy.Find(key(kKeys - 1 - i)), kKeys - 1 - i) << i;
    }
    for (int i = 0, at = 0; i < kKeys; ++i, at = (at + 7919) % kKeys) {
        ASSERT_EQ(index.Find(key(at)), at) << at;
        ASSERT_EQ(index.Find(key(kKeys + at)), TKeyIndex::kNone) << at;
    }
    EXPECT_EQ(index.Find(u"later"), kKeys);
    EXPECT_EQ(copy.Find(u"later"), TKeyIndex::kNone) << "a copy keeps what it had";
    EXPECT_EQ(index.Find(key(kKeys)), TKeyIndex::kNone);
}

} // namespace
