// Posted and sent messages, timers and the tick count. Every thread that owns windows has
// a queue; the thread's event loop dispatches it (the class library wakes its loop through
// the wake hook). A message sent from another thread waits until the window's thread has
// run it.
#pragma once

#include <cstdint>
#include <functional>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

// Queues the message for the window's thread; false when hwnd is not a window.
QOR_WINAPI bool PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the window procedure: at once on the window's own thread, else on that thread at
// its next dispatch while the caller waits (the caller's own sent messages are delivered
// meanwhile). 0 when hwnd is not a window or is destroyed while waiting.
QOR_WINAPI LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Delivers what is pending for the calling thread: sent messages, then posted messages
// until none is left, then each due timer once and each invalid visible window's WM_PAINT
// once. Answers the number of messages delivered.
QOR_WINAPI int32_t DispatchMessages();
// Only the messages that other threads sent to this thread's windows.
QOR_WINAPI int32_t DispatchSentMessages();
// Something is waiting for the calling thread (a due timer counts, a paint does not).
QOR_WINAPI bool HasPendingMessages();
// Blocks until something is queued for the calling thread, a timer is due or the time is up.
QOR_WINAPI bool WaitMessage(uint32_t timeoutMs);
// Waits until done() holds, delivering sent messages meanwhile (a thread that waits for
// another thread that sends to it). False when the time ran out.
QOR_WINAPI bool WaitDispatchingSent(const std::function<bool()>& done, uint32_t timeoutMs);

// Called, from any thread, when something is queued for the thread that set it or its
// timers change. Answers the former hook.
using WakeHook = std::function<void()>;
QOR_WINAPI WakeHook SetMessageWakeHook(WakeHook hook);
// Milliseconds until the calling thread's next timer is due (0 when one is due), -1 without timers.
QOR_WINAPI int32_t NextTimerDelay();

// Window timers: WM_TIMER with WParam = id. An interval below 10 ms counts as 10 ms.
// Setting an existing id restarts it; id 0 counts as 1. Answers the id, or 0 when hwnd is not a window.
QOR_WINAPI uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs);
QOR_WINAPI bool KillTimer(HWND hwnd, uintptr_t id);

// Milliseconds of the process clock; tests replace the source to control the timers.
QOR_WINAPI uint32_t GetTickCount();
using TickSource = std::function<uint32_t()>;
// nullptr restores the real clock. Answers the former source.
QOR_WINAPI TickSource SetTickSource(TickSource source);

} // namespace winapi
