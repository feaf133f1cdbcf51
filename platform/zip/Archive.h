// Zip archives in memory over libzip: the file exchange's packages are real zip files, packed
// by the host and unpacked by the bureau (and the other way round for the answers).
#pragma once

#include <string>
#include <vector>

namespace qorzip {

struct TEntry {
    std::string name;  // the name inside the archive
    std::string bytes; // the content
};

// The entries deflated into one archive, in order. Raises rtl::Exception when libzip refuses.
std::string Pack(const std::vector<TEntry>& entries);
// What a package may hold unpacked, each entry and all together: the feedback of a debit of
// 100,000 batches passes 64 MiB. Entries are read as their bytes come, so the cap bounds what
// a package can take, not what it is given up front.
inline constexpr unsigned long long kMaxUnpackedBytes = 512ull << 20;

// The entries of an archive, in archive order; false with the reason (and no entries) when the
// bytes are no zip archive, an entry cannot be read, holds other than the size it claims, or
// the entries pass kMaxUnpackedBytes. Folder entries are left out.
bool Unpack(const std::string& archive, std::vector<TEntry>& entries, std::string& error);

} // namespace qorzip
