#include "HostDatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HostDatabaseRefusal.h"

namespace host {

std::unique_ptr<TDatabaseLock> TDatabaseLock::Acquire(const std::string& path) {
    if (path.empty()) throw rtl::Exception("The database path is empty.");
    // A lock of its own kind: SQLite's record locks on the same file do not meet it. The
    // descriptor stays open for the whole run, closed only after the database is.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    using TKind = TDatabaseRefusal::TKind;
    if (fd < 0) {
        const int reason = errno;
        throw TDatabaseRefusal(TKind::Unusable, path, std::strerror(reason),
                               "Cannot use the database \"" + path + "\": " + std::strerror(reason), reason);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw TDatabaseRefusal(TKind::Unusable, path, "not a regular file",
                               "Cannot use the database \"" + path + "\": not a regular file", EISDIR);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            throw TDatabaseRefusal(
                TKind::InUse, path, "",
                "The database \"" + path +
                    "\" is in use by another qorhost; only one may run on a database at a time.");
        throw TDatabaseRefusal(TKind::Unusable, path, std::strerror(reason),
                               "Cannot lock the database \"" + path + "\": " + std::strerror(reason), reason);
    }
    return std::unique_ptr<TDatabaseLock>(new TDatabaseLock(fd));
}

TDatabaseLock::~TDatabaseLock() {
    ::close(fd_);
}

} // namespace host
