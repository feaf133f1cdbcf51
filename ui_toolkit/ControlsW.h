// Creating a control's window as a Unicode window: the class name of the creation
// parameters with ".W" appended, registered once per module with the toolkit's initial
// window procedure; the control's default procedure is that of the class it stands for.
#pragma once

#include <functional>
#include <string>

#include "vcl/Controls.h"
#include "winapi/WindowClass.h"

// Unit start-up and shut-down: the two property names under which the initial procedure
// attaches a control to its window are made, and deleted again.
void InitializeControlsWUnit();
void FinalizeControlsWUnit();
// The property names: the class library's process atom and this module's control atom for
// the thread that started the unit; 0 before the start-up and after the shut-down.
winapi::ATOM WindowAtom();
winapi::ATOM ControlAtom();
// This module's instance: the ".W" classes are registered with it and the subclass is
// looked up from it.
winapi::HINSTANCE UnicodeClassInstance();

// The control's default procedure becomes the procedure of the class subClassName when
// that class is registered with one, else the system's default. Registers the ".W" class
// when needed, then makes the window through create with the parameters' class name
// changed. Raises the last system error on failure.
void CreateUnicodeWindowHandle(vcl::TWinControl* control, vcl::TCreateParams& params,
                               const std::u16string& subClassName,
                               const std::function<void(const vcl::TCreateParams&)>& create);
// How many times a ".W" class was registered (for tests of the once-only rule).
int32_t UnicodeClassRegistrations();
// The ".W" classes' procedure, for the first message of a window made by
// CreateUnicodeWindowHandle: the control takes the window over, then gets the message.
winapi::LRESULT InitialWindowProc(winapi::HWND hwnd, winapi::UINT msg, winapi::WPARAM wParam,
                                  winapi::LPARAM lParam);
