// Opening a document or address with the program the desktop associates with it (the
// default verb). The command runs without a shell, so no character of the address can
// change what runs; tests put in an opener of their own and see what would be opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"
#include "winapi/Window.h"

namespace winapi {

// Answers above 32 on success, as the shell does; ERROR_FILE_NOT_FOUND (2) when the opener
// cannot be started.
QOR_WINAPI intptr_t ShellExecuteW(HWND parent, const char16_t* verb, const char16_t* file,
                                  const char16_t* parameters, const char16_t* directory, int32_t show);

// Receives the file (UTF-8) to open and answers whether it could be handed on.
using ShellOpener = std::function<bool(const std::string& file)>;
// Answers the former opener; an empty one puts back the desktop's ("xdg-open").
QOR_WINAPI ShellOpener SetShellOpener(ShellOpener opener);

} // namespace winapi
