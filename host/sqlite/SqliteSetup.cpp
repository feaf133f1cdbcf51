// SQLite's allocator of this process: size classes with free lists, one cache per thread so
// that a statement's run takes and gives back its blocks without a lock. SQLite calls it from
// every thread that uses a connection; a block may be freed on another thread than it came
// from. Blocks over 32 KiB and every block under the address sanitizer come from malloc.
#include "SqliteSetup.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sqlitesetup {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif

// Each block starts with its header; the caller's bytes follow it, 8-aligned as SQLite needs.
struct THeader {
    uint32_t size;  // the bytes the caller may use
    uint32_t klass; // its size class, or kLarge
};
constexpr size_t kHeader = sizeof(THeader);

// Strides (header and bytes) of 16 to 1 KiB in steps of 16, then eight steps per doubling up
// to 32 KiB: at most an eighth lost to rounding above 1 KiB.
constexpr size_t kSmallClasses = 64, kMaxStride = 32768;
constexpr size_t kClasses = kSmallClasses + 5 * 8;
constexpr uint32_t kLarge = UINT32_MAX;

constexpr size_t Stride(size_t klass) {
    if (klass < kSmallClasses) return (klass + 1) * 16;
    const size_t k = klass - kSmallClasses, exponent = 10 + k / 8;
    return (8 + k % 8 + 1) << (exponent - 3);
}

size_t ClassOf(size_t stride) {
    if (stride <= 1024) return (stride + 15) / 16 - 1;
    const size_t exponent = 63 - static_cast<size_t>(__builtin_clzll(stride - 1));
    return kSmallClasses + (exponent - 10) * 8 + ((stride - 1) >> (exponent - 3)) - 8;
}

constexpr std::array<uint32_t, kClasses> kStrides = [] {
    std::array<uint32_t, kClasses> strides{};
    for (size_t c = 0; c < kClasses; ++c)
        strides[c] = static_cast<uint32_t>(Stride(c));
    return strides;
}();

// How many free blocks of a class one thread keeps (about 64 KiB of them); half of them move
// between the thread and the shared lists at a time.
constexpr std::array<uint32_t, kClasses> kKeep = [] {
    std::array<uint32_t, kClasses> keep{};
    for (size_t c = 0; c < kClasses; ++c) {
        const size_t n = 65536 / Stride(c);
        keep[c] = static_cast<uint32_t>(n < 8 ? 8 : n > 1024 ? 1024 : n);
    }
    return keep;
}();

struct TBlock {
    TBlock* next;
};

THeader* HeaderOf(void* p) {
    return reinterpret_cast<THeader*>(static_cast<char*>(p) - kHeader);
}

// The blocks no thread holds, by class; new blocks are cut from chunks of malloc, which are
// kept for the life of the process.
struct TShared {
    std::mutex lock;
    TBlock* free[kClasses] = {};
};
constinit TShared shared;

// Cuts a chunk into blocks of the class and hands all of them out as one list; null when
// malloc fails.
TBlock* Cut(size_t klass, uint32_t& count) {
    const size_t stride = kStrides[klass];
    const size_t bytes = stride * 4 > 65536 ? stride * 4 : 65536;
    char* chunk = static_cast<char*>(std::malloc(bytes));
    if (!chunk) return nullptr;
    count = static_cast<uint32_t>(bytes / stride);
    TBlock* list = nullptr;
    for (uint32_t i = count; i-- > 0;) {
        char* start = chunk + i * stride;
        *reinterpret_cast<THeader*>(start) = {static_cast<uint32_t>(stride - kHeader),
                                              static_cast<uint32_t>(klass)};
        auto* block = reinterpret_cast<TBlock*>(start + kHeader);
        block->next = list;
        list = block;
    }
    return list;
}

// A thread's free blocks. Plain data, so it is there until the thread's end; `gone` is set
// once the thread has given its blocks back (its exit has begun), and its later frees go to
// the shared lists.
struct TCache {
    TBlock* free[kClasses];
    uint32_t count[kClasses];
    bool registered;
    bool gone;
};
thread_local constinit TCache cache{};

void GiveBack(TCache& c, size_t klass, uint32_t n) {
    TBlock* first = c.free[klass];
    TBlock* last = first;
    for (uint32_t i = 1; i < n; ++i)
        last = last->next;
    c.free[klass] = last->next;
    c.count[klass] -= n;
    std::lock_guard<std::mutex> guard(shared.lock);
    last->next = shared.free[klass];
    shared.free[klass] = first;
}

struct TCacheOwner {
    ~TCacheOwner() {
        for (size_t k = 0; k < kClasses; ++k)
            if (cache.count[k] > 0) GiveBack(cache, k, cache.count[k]);
        cache.gone = true;
    }
    void Register() {}
};
thread_local TCacheOwner cacheOwner;

// Makes sure the thread gives its cache back when it ends; on the first block a thread holds.
void Register(TCache& c) {
    if (c.registered || c.gone) return;
    c.registered = true;
    cacheOwner.Register();
}

// A block of the class for a thread whose cache has none of it: up to half a cache's worth from
// the shared lists, else a new chunk; the rest of them fill the cache.
void* Refill(size_t klass) {
    TCache& c = cache;
    Register(c);
    TBlock* list = nullptr;
    uint32_t count = 0;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        const uint32_t want = c.gone ? 1 : kKeep[klass] / 2;
        for (; count < want && shared.free[klass]; ++count) {
            TBlock* block = shared.free[klass];
            shared.free[klass] = block->next;
            block->next = list;
            list = block;
        }
    }
    if (!list) list = Cut(klass, count);
    if (!list) return nullptr;
    TBlock* block = list;
    if (!block->next) return block;
    if (c.gone) {
        TBlock* last = block->next;
        while (last->next)
            last = last->next;
        std::lock_guard<std::mutex> guard(shared.lock);
        last->next = shared.free[klass];
        shared.free[klass] = block->next;
        return block;
    }
    c.free[klass] = block->next;
    c.count[klass] = count - 1;
    return block;
}

void* Malloc(int n) {
    const size_t stride = static_cast<size_t>(n > 0 ? n : 1) + kHeader;
    if (stride > kMaxStride) {
        auto* header = static_cast<THeader*>(std::malloc((stride + 7) & ~size_t(7)));
        if (!header) return nullptr;
        *header = {static_cast<uint32_t>(((stride + 7) & ~size_t(7)) - kHeader), kLarge};
        return header + 1;
    }
    const size_t klass = ClassOf(stride);
    TCache& c = cache;
    TBlock* block = c.free[klass];
    if (!block) return Refill(klass);
    c.free[klass] = block->next;
    --c.count[klass];
    return block;
}

void Free(void* p) {
    if (!p) return;
    THeader* header = HeaderOf(p);
    if (header->klass == kLarge) {
        std::free(header);
        return;
    }
    const size_t klass = header->klass;
    auto* block = static_cast<TBlock*>(p);
    TCache& c = cache;
    if (!c.registered) Register(c);
    if (c.gone) {
        std::lock_guard<std::mutex> guard(shared.lock);
        block->next = shared.free[klass];
        shared.free[klass] = block;
        return;
    }
    block->next = c.free[klass];
    c.free[klass] = block;
    if (++c.count[klass] > kKeep[klass]) GiveBack(c, klass, kKeep[klass] / 2);
}

int Size(void* p) {
    return p ? static_cast<int>(HeaderOf(p)->size) : 0;
}

int Roundup(int n) {
    const size_t stride = static_cast<size_t>(n > 0 ? n : 1) + kHeader;
    if (stride > kMaxStride) return static_cast<int>(((stride + 7) & ~size_t(7)) - kHeader);
    return static_cast<int>(kStrides[ClassOf(stride)] - kHeader);
}

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    THeader* header = HeaderOf(p);
    const size_t old = header->size, wanted = static_cast<size_t>(n > 0 ? n : 1);
    if (header->klass == kLarge && wanted + kHeader > kMaxStride) {
        const size_t bytes = (wanted + kHeader + 7) & ~size_t(7);
        auto* moved = static_cast<THeader*>(std::realloc(header, bytes));
        if (!moved) return nullptr;
        moved->size = static_cast<uint32_t>(bytes - kHeader);
        return moved + 1;
    }
    if (header->klass != kLarge && wanted <= old && wanted > old / 2) return p;
    void* moved = Malloc(n);
    if (!moved) return nullptr;
    std::memcpy(moved, p, wanted < old ? wanted : old);
    Free(p);
    return moved;
}

int Init(void*) {
    return SQLITE_OK;
}
void Shutdown(void*) {}

const sqlite3_mem_methods kMethods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};

bool Configure() {
    // Nothing here asks SQLite for its memory figures or sets it a heap limit.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) return false;
    return !kOwnAllocator || sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods) == SQLITE_OK;
}

// Made while the program loads, before its own code can have started SQLite: a part of the
// program that opens a file with the C interface runs under the same setup as the host.
[[maybe_unused]] const bool appliedAtLoad = Apply();

} // namespace

const sqlite3_mem_methods& Allocator() {
    return kMethods;
}

bool Apply() {
    static const bool done = Configure();
    return done;
}

bool OwnAllocator() {
    return kOwnAllocator && Apply();
}

} // namespace sqlitesetup
