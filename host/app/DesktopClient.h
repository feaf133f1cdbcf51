// The desktop client: the host's start-up (Startup.h) with real message boxes and the progress
// window, and the main window with the four payment modules; or, headless, a picture of the
// main window with one module open. A refused start is told in a box and ends with 1.
#pragma once

#include <string>

namespace host {
class THostUIService;
}

namespace qorhost {

struct TDesktopOptions {
    std::string database;   // the default database when empty
    std::string screenshot; // headless: write this PNG and stop
    std::string module;     // the module opened first (with --screenshot: the one pictured)
};

// The program's arguments after the program name; False with a usage line for a wrong one.
bool ParseDesktopOptions(int argc, char** argv, TDesktopOptions& options, bool& help);
// With the class library's application set up and finished around it.
int RunDesktop(const TDesktopOptions& options);
// Inside a set-up application; ui: the boxes of the run (the desktop's or, headless, the
// recording ones when nil).
int RunDesktopClient(const TDesktopOptions& options, host::THostUIService* ui);

extern const char* const kDesktopUsage;

} // namespace qorhost

// The console road of one agreement payment (qorhost --console ...).
int ConsoleMain(int argc, char** argv);
