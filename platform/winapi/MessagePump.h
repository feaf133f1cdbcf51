// The message pump that long operations call between steps so that the windows of the
// process stay alive. It lives here, in the one library every module shares, so that the
// service plug-ins pump without linking the class library: the UI process sets the pump
// to its event loop; without one, pumping does nothing.
#pragma once

#include "winapi/WinApiExport.h"

namespace winapi {

using MessagePumpProc = void (*)();

// Runs the pump that is set, if any.
QOR_WINAPI void ProcessMessages();
// Sets the pump (nullptr: none); answers the previous one.
QOR_WINAPI MessagePumpProc SetMessagePump(MessagePumpProc pump);

} // namespace winapi
