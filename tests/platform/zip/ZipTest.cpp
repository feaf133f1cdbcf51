// The zip reader trusts no size a package claims: each entry and all of them together stay
// under the cap, and an entry that holds other than it claims is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zip/Archive.h"

namespace {

uint32_t Read32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Read16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}
void Write32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The size an entry claims set in its local header and in the central directory.
void Claim(std::string& package, size_t entry, uint32_t size) {
    size_t local = 0, seen = 0;
    while (Read32(package, local) == 0x04034b50) {
        const size_t data = local + 30 + Read16(package, local + 26) + Read16(package, local + 28);
        if (seen++ == entry) Write32(package, local + 22, size);
        local = data + Read32(package, local + 18);
    }
    size_t central = local;
    seen = 0;
    while (Read32(package, central) == 0x02014b50) {
        if (seen++ == entry) Write32(package, central + 24, size);
        central += 46 + Read16(package, central + 28) + Read16(package, central + 30) +
                   Read16(package, central + 32);
    }
}

uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// One stored (not compressed) entry whose sizes claim `claimed` bytes and whose CRC is that of
// `claimedBytes`, while the package holds only `held`.
std::string StoredPackage(const std::string& held, const std::string& claimedBytes) {
    auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    };
    auto le32 = [](uint32_t v) {
        std::string s(4, '\0');
        Write32(s, 0, v);
        return s;
    };
    const std::string name = "kkfk.xml";
    const uint32_t size = static_cast<uint32_t>(claimedBytes.size());
    const uint32_t crc = Crc32(claimedBytes);
    std::string local = le32(0x04034b50) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc) +
                        le32(size) + le32(size) + le16(static_cast<uint16_t>(name.size())) + le16(0) + name +
                        held;
    std::string central = le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) +
                          le32(crc) + le32(size) + le32(size) + le16(static_cast<uint16_t>(name.size())) +
                          le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(0) + name;
    std::string end = le32(0x06054b50) + le16(0) + le16(0) + le16(1) + le16(1) +
                      le32(static_cast<uint32_t>(central.size())) +
                      le32(static_cast<uint32_t>(local.size())) + le16(0);
    return local + central + end;
}

} // namespace

TEST(ZipUnpack, APackageIsRefusedWhenAnEntryHoldsOtherThanItClaimsOrPassesTheCap) {
    const std::string xml = "<taxML><yzxxGrid/></taxML>";
    struct Case {
        const char* name;
        std::string package;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        std::string p = qorzip::Pack({{"kkfk.xml", xml}});
        Claim(p, 0, 0xF0000000u); // 3.75 GiB from a package of a few dozen bytes
        cases.push_back({"an entry claiming gigabytes", p, "过大"});
    }
    {
        std::string p = qorzip::Pack({{"a.xml", xml}, {"b.xml", xml}});
        Claim(p, 0, static_cast<uint32_t>(qorzip::kMaxUnpackedBytes / 2 + 1));
        Claim(p, 1, static_cast<uint32_t>(qorzip::kMaxUnpackedBytes / 2 + 1));
        cases.push_back({"two entries passing the cap together", p, "过大"});
    }
    {
        // A megabyte of zeros that claims a hundred bytes: reading stops where the claim ends.
        std::string p = qorzip::Pack({{"kkfk.xml", std::string(1u << 20, '\0')}});
        Claim(p, 0, 100);
        cases.push_back({"an entry holding more than it claims", p, "不符"});
    }
    {
        std::string p = qorzip::Pack({{"kkfk.xml", xml}});
        Claim(p, 0, static_cast<uint32_t>(xml.size() + 10));
        cases.push_back({"an entry holding less than it claims", p, "解压文件失败"});
    }
    cases.push_back({"a truncated stored entry", StoredPackage("<taxML>", xml), ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qorzip::TEntry> entries{{"left", "over"}};
        std::string error;
        EXPECT_FALSE(qorzip::Unpack(c.package, entries, error));
        EXPECT_TRUE(entries.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A whole stored entry and an ordinary package still read.
    std::vector<qorzip::TEntry> entries;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(StoredPackage(xml, xml), entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bytes, xml);
    ASSERT_TRUE(qorzip::Unpack(qorzip::Pack({{"a", "1"}, {"b", std::string(100000, 'x')}}), entries, error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].bytes, std::string(100000, 'x'));
}
