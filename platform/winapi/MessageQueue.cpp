/*
 * Gives each thread a queue of sent and posted messages, plus timers, all in the shared state S()
 * under one mutex. Senders and posters append to the queue of the window's thread and wake it;
 * that thread runs the window procedures from DispatchMessages or, for sent messages alone,
 * DispatchSentMessages. A cross-thread SendMessageW blocks for its reply. Window procedures and
 * wake hooks run with the mutex released, as they may call back in here and it is not recursive.
 * waitingMessages counts queued messages across the threads and must change with every push and
 * removal.
 */
#include "winapi/MessageQueue.h"

#include <algorithm>
#include <chrono>

#include "winapi/WindowTable.h"

namespace winapi {

using namespace detail;

namespace detail {

namespace {
// Frees the queue of a thread that ends; a queue is made again if the thread id returns.
struct QueueReaper {
    // Runs at thread exit and takes the lock itself. Messages left in the queue are subtracted, or
    // waitingMessages would never return to zero and HasPendingMessages would lose its quick exit.
    ~QueueReaper() {
        std::lock_guard lock(S().mutex);
        auto it = S().queues.find(std::this_thread::get_id());
        if (it == S().queues.end()) return;
        S().waitingMessages -= static_cast<uint32_t>(it->second->posted.size() + it->second->sent.size());
        S().queues.erase(it);
    }
};
} // namespace

// Call with the lock held. The reaper is set up only when a thread asks for its own queue, because
// its destructor must run in that thread. Queues are held through shared_ptr, so a returned
// reference stays good while other queues are added.
ThreadQueue& QueueOf(std::thread::id thread) {
    if (thread == std::this_thread::get_id()) {
        thread_local QueueReaper reaper;
        (void)reaper;
    }
    auto& queues = S().queues;
    auto it = queues.find(thread);
    if (it == queues.end()) it = queues.emplace(thread, std::make_shared<ThreadQueue>()).first;
    return *it->second;
}

// Takes the lock itself, so callers must have released it. The hook is copied and called
// afterwards, in the thread that wakes, not the one woken.
void WakeThread(std::thread::id thread) {
    if (thread == std::thread::id()) return;
    WakeHook hook;
    {
        std::lock_guard lock(S().mutex);
        ThreadQueue& q = QueueOf(thread);
        q.cv.notify_all();
        hook = q.wake;
    }
    if (hook) hook();
}

// Call with the lock held; a tick source runs under it here and so must not call functions that
// lock. The count wraps at 32 bits, which Due allows for.
uint32_t TicksLocked() {
    if (S().tickSource) return S().tickSource();
    static const auto start = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<uint32_t>(ms.count());
}

} // namespace detail

namespace {

constexpr uint32_t kMinimumTimerInterval = 10;

// The signed difference survives the wrap of the counter: now = 5 and due = 0xFFFFFFFB differ by
// 10, so the timer is due; the other way round gives -10 and it is not.
bool Due(uint32_t now, uint32_t due) {
    return static_cast<int32_t>(now - due) >= 0;
}

// Delivers one message that another thread sent; false when there was none.
bool DeliverOneSent(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
    if (q.sent.empty()) return false;
    std::shared_ptr<SentMessage> m = q.sent.front();
    q.sent.pop_front();
    --S().waitingMessages;
    // From here on the sender no longer withdraws the message when the window vanishes, but waits
    // for done.
    m->started = true;
    WindowRecord* rec = Find(m->hwnd);
    WindowProcedure proc = rec ? rec->proc : WindowProcedure();
    bool exists = rec != nullptr;
    lock.unlock();
    LRESULT result = 0;
    if (exists)
        result = proc ? proc(m->hwnd, m->msg, m->wParam, m->lParam)
                      : DefWindowProcW(m->hwnd, m->msg, m->wParam, m->lParam);
    lock.lock();
    // Stored even when the window is gone (result 0), or the sender would wait on.
    m->result = result;
    m->done = true;
    if (m->replyTo) m->replyTo->cv.notify_all();
    return true;
}

bool DeliverOnePosted(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
    if (q.posted.empty()) return false;
    PostedMessage m = q.posted.front();
    q.posted.pop_front();
    --S().waitingMessages;
    WindowRecord* rec = Find(m.hwnd);
    if (!rec) return true; // the window went away meanwhile
    WindowProcedure proc = rec->proc;
    lock.unlock();
    if (proc)
        proc(m.hwnd, m.msg, m.wParam, m.lParam);
    else
        DefWindowProcW(m.hwnd, m.msg, m.wParam, m.lParam);
    lock.lock();
    return true;
}

bool AnyTimerDueLocked(std::thread::id self) {
    uint32_t now = TicksLocked();
    for (const Timer& t : S().timers)
        if (t.thread == self && Due(now, t.due)) return true;
    return false;
}

} // namespace

bool PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::thread::id thread;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        thread = rec->thread;
        // The system's own windows have no thread; their messages go to the poster's.
        if (thread == std::thread::id()) thread = std::this_thread::get_id();
        QueueOf(thread).posted.push_back(PostedMessage{hwnd, msg, wParam, lParam});
        ++S().waitingMessages;
    }
    WakeThread(thread);
    return true;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::unique_lock lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::thread::id self = std::this_thread::get_id();
    if (rec->thread == self || rec->thread == std::thread::id()) {
        WindowProcedure proc = rec->proc;
        lock.unlock();
        return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto m = std::make_shared<SentMessage>();
    m->hwnd = hwnd;
    m->msg = msg;
    m->wParam = wParam;
    m->lParam = lParam;
    ThreadQueue& own = QueueOf(self);
    m->replyTo = &own;
    std::thread::id target = rec->thread;
    ThreadQueue& tq = QueueOf(target);
    tq.sent.push_back(m);
    ++S().waitingMessages;
    tq.cv.notify_all();
    WakeHook hook = tq.wake;
    lock.unlock();
    if (hook) hook();
    lock.lock();
    // Serving our own sent messages avoids a deadlock: if A sends to B and B's handler sends to A,
    // A answers here while it waits. Posted messages stay queued.
    while (!m->done) {
        if (!own.sent.empty()) {
            DeliverOneSent(lock, own);
            continue;
        }
        // Not yet taken up and the window is gone: its thread may never dispatch again, so the
        // message is withdrawn. The subtraction is 1 if it was still queued, 0 if the reaper had
        // dropped it.
        if (!m->started && !Find(hwnd)) {
            auto& q = QueueOf(target).sent;
            const auto gone = std::remove(q.begin(), q.end(), m);
            S().waitingMessages -= static_cast<uint32_t>(q.end() - gone);
            q.erase(gone, q.end());
            return 0;
        }
        own.cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    return m->result;
}

int32_t DispatchSentMessages() {
    std::unique_lock lock(S().mutex);
    ThreadQueue& q = QueueOf(std::this_thread::get_id());
    int32_t n = 0;
    while (DeliverOneSent(lock, q))
        ++n;
    return n;
}

int32_t DispatchMessages() {
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(S().mutex);
    ThreadQueue& q = QueueOf(self);
    int32_t n = 0;
    for (;;) {
        if (DeliverOneSent(lock, q) || DeliverOnePosted(lock, q)) {
            ++n;
            continue;
        }
        break;
    }
    // Each due timer once, in the order they were set.
    uint32_t now = TicksLocked();
    std::vector<std::pair<HWND, uintptr_t>> due;
    for (Timer& t : S().timers) {
        if (t.thread != self || !Due(now, t.due)) continue;
        // Counted from now, not from the old due time, so missed intervals merge: due 100, elapse
        // 10, now 135 gives one call and the next at 145. Handlers may change the timers, so the
        // calls work from a copy.
        t.due = now + t.elapse;
        due.emplace_back(t.hwnd, t.id);
    }
    for (auto [hwnd, id] : due) {
        bool alive = std::any_of(S().timers.begin(), S().timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (!alive) continue; // killed by an earlier handler
        lock.unlock();
        CallProc(hwnd, WM_TIMER, id, 0);
        lock.lock();
        ++n;
    }
    // Then each window that needs painting once, parents before their children.
    std::vector<HWND> invalid;
    for (auto& [h, rec] : S().windows)
        if (rec->thread == self && !IsRectEmpty(rec->update)) invalid.push_back(h);
    lock.unlock();
    for (HWND h : invalid) {
        // Earlier paint handlers may have hidden, painted or destroyed a window collected above,
        // so each is looked at again.
        if (!IsWindowVisible(h)) continue;
        RECT r;
        if (!GetUpdateRect(h, &r)) continue;
        UpdateWindow(h);
        ++n;
    }
    return n;
}

bool HasPendingMessages() {
    // Answers without the lock when no thread has a message or timer. The counters cover the whole
    // process, so a non-zero one only means that this thread's own queue and timers must be
    // checked.
    if (S().waitingMessages.load() == 0 && S().timerCount.load() == 0) return false;
    std::lock_guard lock(S().mutex);
    std::thread::id self = std::this_thread::get_id();
    ThreadQueue& q = QueueOf(self);
    return !q.sent.empty() || !q.posted.empty() || AnyTimerDueLocked(self);
}

bool WaitMessage(uint32_t timeoutMs) {
    std::unique_lock lock(S().mutex);
    std::thread::id self = std::this_thread::get_id();
    ThreadQueue& q = QueueOf(self);
    auto pending = [&] { return !q.sent.empty() || !q.posted.empty() || AnyTimerDueLocked(self); };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // pending is tested before the deadline, so a timeout of 0 is a plain poll. Nothing is
    // delivered here.
    while (!pending()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Timers may come due without anyone waking us: look again now and then.
        auto step =
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(5));
        q.cv.wait_for(lock, step);
    }
    return true;
}

// Lets only sent messages through while waiting; posted ones, timers and painting stay for
// DispatchMessages. done runs without the lock and at least once, even with a timeout of 0.
bool WaitDispatchingSent(const std::function<bool()>& done, uint32_t timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DispatchSentMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(S().mutex);
        ThreadQueue& q = QueueOf(std::this_thread::get_id());
        // Tested under the lock, so a message sent since the dispatch above is not slept on. The
        // wait is short because done may turn true without a notification.
        if (q.sent.empty()) q.cv.wait_for(lock, std::chrono::milliseconds(5));
    }
}

WakeHook SetMessageWakeHook(WakeHook hook) {
    std::lock_guard lock(S().mutex);
    ThreadQueue& q = QueueOf(std::this_thread::get_id());
    std::swap(q.wake, hook);
    return hook;
}

// Milliseconds until this thread's next timer: 0 if one is overdue, -1 if it has none.
int32_t NextTimerDelay() {
    std::lock_guard lock(S().mutex);
    std::thread::id self = std::this_thread::get_id();
    uint32_t now = TicksLocked();
    int32_t best = -1;
    for (const Timer& t : S().timers) {
        if (t.thread != self) continue;
        int32_t d = std::max(0, static_cast<int32_t>(t.due - now));
        if (best < 0 || d < best) best = d;
    }
    return best;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs) {
    std::thread::id thread;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = rec->thread == std::thread::id() ? std::this_thread::get_id() : rec->thread;
        // An id of 0 thus shares its timer with id 1.
        if (id == 0) id = 1;
        uint32_t elapse = std::max<uint32_t>(elapseMs, kMinimumTimerInterval);
        uint32_t due = TicksLocked() + elapse;
        auto& timers = S().timers;
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != timers.end()) {
            it->elapse = elapse;
            it->due = due;
        } else {
            timers.push_back(Timer{hwnd, id, elapse, due, thread});
            S().timerCount = static_cast<uint32_t>(timers.size());
        }
    }
    WakeThread(thread);
    return id;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
    std::lock_guard lock(S().mutex);
    auto& timers = S().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return false;
    // A timer already collected by DispatchMessages is skipped there once it is gone from the
    // list.
    timers.erase(it);
    S().timerCount = static_cast<uint32_t>(timers.size());
    return true;
}

uint32_t GetTickCount() {
    TickSource source;
    {
        std::lock_guard lock(S().mutex);
        if (!S().tickSource) return TicksLocked();
        // Copied so that, unlike in TicksLocked, the source runs without the lock.
        source = S().tickSource;
    }
    return source();
}

TickSource SetTickSource(TickSource source) {
    std::lock_guard lock(S().mutex);
    std::swap(S().tickSource, source);
    return source;
}

} // namespace winapi
