// One host per database: an exclusive lock on the database file for the whole run of the
// host program, taken before the file is opened, so that a second host stops at once.
#pragma once

#include <memory>
#include <string>

namespace host {

class TDatabaseLock {
public:
    // Raises TDatabaseRefusal (HostDatabaseRefusal.h) naming the file when another process
    // holds it (InUse) or it cannot be used (Unusable: a folder, a folder that does not exist,
    // no rights). Creates an empty file when
    // there is none, which the database then takes as new.
    static std::unique_ptr<TDatabaseLock> Acquire(const std::string& path);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

private:
    explicit TDatabaseLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace host
