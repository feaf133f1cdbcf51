/*
 * Keeps one process-wide pump function in an atomic pointer, so threads may swap or run it
 * concurrently.
 */
#include "winapi/MessagePump.h"

#include <atomic>

namespace winapi {
namespace {
std::atomic<MessagePumpProc> g_pump{nullptr};
} // namespace

void ProcessMessages() {
    if (MessagePumpProc pump = g_pump.load()) pump();
}

MessagePumpProc SetMessagePump(MessagePumpProc pump) {
    return g_pump.exchange(pump);
}

} // namespace winapi
