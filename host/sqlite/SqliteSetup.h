// The process-wide setup of SQLite, made once before its first use: no count of every block
// under a global lock, and small blocks from free lists of a few sizes instead of the C library
// (the system SQLite has no lookaside, so every statement run allocates). Every connection of the
// process runs under the same setup, ours and any other program part's alike.
#pragma once

struct sqlite3_mem_methods;

namespace sqlitesetup {

// Applies the setup once; later calls only report. False when SQLite was started before
// (sqlite3_config refuses then): the process runs with SQLite's defaults.
bool Apply();

// Whether SQLite's blocks come from our free lists (not under the address sanitizer, which must
// see every block through malloc).
bool OwnAllocator();

// The allocator itself, whether SQLite runs on it or not.
const sqlite3_mem_methods& Allocator();

} // namespace sqlitesetup
