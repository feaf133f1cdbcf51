// Internal to winapi: the process-wide table of windows, thread queues and timers, behind
// one lock. Window procedures and display calls always run with the lock released.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"
#include "winapi/WindowSystem.h"

namespace winapi::detail {

struct WindowRecord {
    HWND handle = 0;
    std::u16string className;
    std::u16string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD classStyle = 0;
    RECT bounds;       // relative to the parent's client area, or the screen
    RECT normalBounds; // before the window was maximised
    HWND parent = 0;   // set for child windows only
    HWND owner = 0;
    std::vector<HWND> children; // topmost first
    WindowProcedure proc;
    INativeWindow* native = nullptr;
    // The thread that owns the window; none for the system's own windows (taskbar,
    // desktop), whose messages run on the caller's thread.
    std::thread::id thread;
    intptr_t userData = 0;
    intptr_t id = 0;
    std::map<ATOM, HANDLE> properties;
    RECT update;
    bool erase = false;
    RECT paintRect;
    bool painting = false;
    bool destroying = false;
    bool hasLayeredImage = false;
    LayeredImage layered;
};

struct SentMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool started = false;
    bool done = false;
    struct ThreadQueue* replyTo = nullptr;
};

struct PostedMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct ThreadQueue {
    std::deque<PostedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::condition_variable cv;
    WakeHook wake;
};

struct Timer {
    HWND hwnd = 0;
    uintptr_t id = 0;
    uint32_t elapse = 0;
    uint32_t due = 0;
    std::thread::id thread;
};

struct State {
    std::mutex mutex;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows; // handle order = creation order
    std::vector<HWND> topLevel;                            // topmost first
    HWND nextHandle = 0x00100000;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    std::map<std::thread::id, std::shared_ptr<ThreadQueue>> queues;
    std::vector<Timer> timers;
    // Posted and sent messages waiting in every queue, and the timers of every thread, kept with
    // the lock held: a thread that pumps between the steps of a long operation sees at a glance
    // that nothing at all waits, without the lock or the clock.
    std::atomic<uint32_t> waitingMessages{0};
    std::atomic<uint32_t> timerCount{0};
    TickSource tickSource;
    WindowSystemRecorder recorder;
    SystemMoveHandler moveHandler;
    DesktopMetrics desktop;
    HWND desktopWindow = 0;
    HWND taskbar = 0;
    POINT cursor;
};

// The one table of the process; made on first use and kept for the life of the process
// (windows may still be sent messages from other threads while the process ends).
State& S();

// With the lock held.
WindowRecord* Find(HWND hwnd);
ThreadQueue& QueueOf(std::thread::id thread);
std::vector<HWND>& SiblingsOf(WindowRecord& rec);
HWND NewSystemWindow(State& s, const std::u16string& className, const RECT& bounds);
// The desktop and taskbar windows, made with the table.
void EnsureSystemWindows(State& s);
uint32_t TicksLocked();

// Without the lock.
void Record(const WindowSystemEvent& event);
void WakeThread(std::thread::id thread);
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace winapi::detail
