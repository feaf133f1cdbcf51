#include "HostUserOnlyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rtl/SysUtils.h"

namespace host {

void MakeUserOnlyFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path path(folder);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (path.has_parent_path() && path.parent_path() != path)
            MakeUserOnlyFolder(path.parent_path().string());
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw rtl::Exception("cannot make the folder " + folder + ": " + std::strerror(errno));
    }
    if (::chmod(path.c_str(), 0700) != 0)
        throw rtl::Exception("cannot make the folder " + folder + " private: " + std::strerror(errno));
}

void MakeUserOnlyFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw rtl::Exception("cannot write " + file + ": " + std::strerror(errno));
    // A file that was there keeps its mode through O_CREAT.
    const bool made = ::fchmod(fd, 0600) == 0;
    const int reason = errno;
    ::close(fd);
    if (!made) throw rtl::Exception("cannot make " + file + " private: " + std::strerror(reason));
}

} // namespace host
