// Creating a control's window as a Unicode window: the class name of the creation
// parameters with ".W" appended, registered once per module with the toolkit's initial
// window procedure, whose default procedure is that of the class it stands for.
#pragma once

#include <functional>
#include <string>

#include "vcl/Controls.h"

// Registers the ".W" class when needed, then makes the window through create with the
// parameters' class name changed. Raises the last system error on failure.
void CreateUnicodeWindowHandle(vcl::TWinControl* control, vcl::TCreateParams& params,
                               const std::u16string& subClassName,
                               const std::function<void(const vcl::TCreateParams&)>& create);
// How many times a ".W" class was registered (for tests of the once-only rule).
int32_t UnicodeClassRegistrations();
// The ".W" classes' procedure, for the first message of a window made by
// CreateUnicodeWindowHandle: the control takes the window over, then gets the message.
winapi::LRESULT InitialWindowProc(winapi::HWND hwnd, winapi::UINT msg, winapi::WPARAM wParam,
                                  winapi::LPARAM lParam);
