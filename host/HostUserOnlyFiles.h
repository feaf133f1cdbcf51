// Folders and files that hold names and ID numbers (printed reports, exports): for this user
// alone.
#pragma once

#include <string>

namespace host {

// Makes the folder, and each missing one above it, with mode 0700; a folder that is there
// already is set to 0700 itself. Raises rtl::Exception naming the folder and the reason.
void MakeUserOnlyFolder(const std::string& folder);

// An empty file of mode 0600 (truncated when there is one), which a writer then fills: the file
// keeps its mode. A symbolic link in its place is refused. Raises rtl::Exception.
void MakeUserOnlyFile(const std::string& file);

} // namespace host
