// SQLite's process-wide setup: its allocator's sizes, moves and threads, and the host database
// running under it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "HostDatabase.h"
#include "SqliteSetup.h"

namespace {

const sqlite3_mem_methods& M() {
    return sqlitesetup::Allocator();
}

TEST(SqliteSetup, RoundsSizesToTheirClass) {
    // Up to 32760 the usable size plus 8 falls on a class: 1017 gives 1144, and 1144 + 8 = 1152,
    // which is 1024 and an eighth more. Above that the size only goes up to the next multiple of
    // 8, as 32761 to 32768.
    struct Case {
        int asked, usable;
    } cases[] = {
        {1, 8},       {8, 8},       {9, 24},        {1016, 1016},   {1017, 1144},
        {4300, 4600}, {4600, 4600}, {32760, 32760}, {32761, 32768}, {100001, 100008},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M().xRoundup(c.asked), c.usable) << c.asked;
        void* p = M().xMalloc(c.asked);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.asked;
        EXPECT_EQ(M().xSize(p), c.usable) << c.asked;
        // Writes every usable byte and not just those asked for, so the size that xSize reports
        // must really belong to the block.
        std::memset(p, 0xA5, c.usable);
        M().xFree(p);
    }
}

TEST(SqliteSetup, LosesAtMostAnEighthToRounding) {
    int previous = 0;
    for (int n = 1; n <= 40000; ++n) {
        const int usable = M().xRoundup(n);
        ASSERT_GE(usable, n);
        // A larger request never gets a smaller block than the one before it.
        ASSERT_GE(usable, previous) << n;
        // Both sides count 8 bytes on top of the block. For n = 1017 the left side is 1144 + 8 =
        // 1152 and the limit is 1025 + 128 + 16 = 1169.
        ASSERT_LE(usable + 8, (n + 8) + (n + 8) / 8 + 16) << n;
        previous = usable;
    }
}

TEST(SqliteSetup, ReallocKeepsTheBytes) {
    auto* p = static_cast<unsigned char*>(M().xMalloc(10));
    for (int i = 0; i < 10; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    // The sizes pass 32760 on the way up and again on the way down, so moves between classed and
    // larger blocks are covered in both directions. None is below 10, so the ten marked bytes must
    // survive each move.
    for (int size : {5000, 50000, 90000, 3000, 20}) {
        p = static_cast<unsigned char*>(M().xRealloc(p, size));
        ASSERT_NE(p, nullptr);
        ASSERT_GE(M().xSize(p), size);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(p[i], i + 1) << "after a move to " << size;
    }
    M().xFree(p);
}

// Blocks taken on one thread and given back on another are handed out once each.
TEST(SqliteSetup, BlocksCrossThreadsAndAreNeverShared) {
    constexpr int kThreads = 4, kBlocks = 3000;
    // Sized before the threads start, so each thread appends only to its own inner vector and no
    // lock is needed.
    std::vector<std::vector<void*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                const int size = 16 + (i * 37) % 2000;
                auto* p = static_cast<unsigned char*>(M().xMalloc(size));
                // Fills the block with the thread's number. If two blocks overlapped, a later fill
                // could show as a foreign number in the first or last byte checked below.
                std::memset(p, t, size);
                taken[t].push_back(p);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // The joined threads must leave the vector before the second group is added, because joining a
    // thread twice throws.
    threads.clear();
    std::set<void*> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i) {
            auto* p = static_cast<unsigned char*>(taken[t][i]);
            // All blocks are still held here, so an address seen twice would mean one block given
            // to two owners.
            ASSERT_TRUE(distinct.insert(p).second);
            const int size = 16 + (i * 37) % 2000;
            ASSERT_EQ(p[0], t);
            ASSERT_EQ(p[size - 1], t);
        }
    // Each thread frees another's blocks, then takes as many again.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread 3 wraps round to the blocks of thread 0, so each list is freed exactly once
            // and never by the thread that took it.
            for (void* p : taken[(t + 1) % kThreads])
                M().xFree(p);
            std::vector<void*> again;
            for (int i = 0; i < kBlocks; ++i)
                again.push_back(M().xMalloc(16 + (i * 37) % 2000));
            for (void* p : again)
                M().xFree(p);
        });
    for (auto& thread : threads)
        thread.join();
}

// A thread's spare blocks go back when it ends, for the next thread to take.
TEST(SqliteSetup, AnEndingThreadGivesItsBlocksBack) {
    constexpr int kSize = 700, kBlocks = 40;
    // Holds addresses only for comparison; the blocks behind them are already freed and are not
    // read.
    std::set<void*> freed;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(M().xMalloc(kSize));
        for (void* p : blocks) {
            freed.insert(p);
            M().xFree(p);
        }
    }).join();
    int reused = 0;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(M().xMalloc(kSize));
        for (void* p : blocks) {
            reused += freed.count(p) ? 1 : 0;
            M().xFree(p);
        }
    }).join();
    // One block met again is enough. The test does not demand that all 40 return.
    EXPECT_GT(reused, 0);
}

TEST(SqliteSetup, TheHostDatabaseRunsUnderIt) {
    ASSERT_TRUE(sqlitesetup::Apply()); // made while the program loaded
    auto db = host::THostDatabase::Open(":memory:");
    std::string error;
    // At 200000 characters the text is well above the 32760 bytes where the size classes end, so
    // large blocks are used too.
    const std::string big(200000, 'x');
    ASSERT_TRUE(db->ExecuteScript("CREATE TEMP TABLE t (v TEXT); INSERT INTO t VALUES ('" + big + "')",
                                  nullptr, error))
        << error;
    // No count of every block is kept.
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

} // namespace
