// The local name of a file that the file exchange hands back: distinct within the answer,
// a plain name inside the answer's folder, and one that the file system can hold.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace host {

// `received` is the name as the exchange sent it, in its code page (GBK; UTF-8 text is
// taken as it is). Folder parts go, characters no file name can hold become "_", a name too
// long for the file system is shortened keeping its extension, and a name already in `used`
// is numbered; the result (UTF-8) is added to `used`. `index` numbers an empty name.
std::string ResponseFileName(const std::string& received, size_t index, std::set<std::string>& used);

} // namespace host
