// Set-up and timing shared by the benchmark programs: a temporary folder of their own, the
// monotonic clock and the thread's CPU clock, and the investors the business-income benches
// fill the host books with.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "HostBooks.h"

namespace bench {

// A folder of its own under the temporary folder ("<prefix>_XXXXXX"), removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const char* prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const char* name) const { return (path / name).string(); }
};

// The monotonic clock: what a user waits, disk writes and their syncs included.
inline double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

inline std::string Nsrid(int i) {
    return "N" + std::to_string(100000 + i);
}

// One taxpayer and its assessed record per investor, named by Nsrid.
inline host::THostBooks Books(int investors) {
    host::THostBooks books;
    for (int i = 0; i < investors; ++i) {
        host::TTaxpayerRecord t;
        t.NSRID = Nsrid(i);
        t.XM = "投资人" + std::to_string(i);
        t.ZJLXDM = "201";
        t.ZJHM = "3701021980010" + std::to_string(10000 + i);
        books.taxpayers.push_back(t);
        host::TAssessedRecord a;
        a.NSRID = t.NSRID;
        a.XM = t.XM;
        a.ZJLXDM = t.ZJLXDM;
        a.ZJHM = t.ZJHM;
        books.assessed.push_back(a);
    }
    return books;
}

} // namespace bench
