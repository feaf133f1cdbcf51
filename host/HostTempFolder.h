// Private folders for the host's temporary files, so that two processes (or two hosts in one
// process) never share a file name and nothing is left in the shared temporary folder.
#pragma once

#include <string>

namespace host {

// A new folder "<prefix>-XXXXXX" (mode 0700) under base, or under the system's temporary folder
// when base is empty; its path without a trailing separator. Throws rtl::Exception when it
// cannot be made.
std::string MakePrivateFolder(const std::string& base, const std::string& prefix);

// Removes the folder and everything in it; a folder already gone is no error.
void RemoveFolder(const std::string& folder) noexcept;

} // namespace host
