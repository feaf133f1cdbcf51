// The desktop client: the host's services with real message boxes and the progress
// window, the plug-ins from the program's folder, demo data on first start, and the main
// window with the four payment modules; or, headless, a picture of the main window with one
// module open.
#pragma once

#include <string>

namespace qorhost {

struct TDesktopOptions {
    std::string database;   // the default database when empty
    std::string screenshot; // headless: write this PNG and stop
    std::string module;     // the module opened first (with --screenshot: the one pictured)
};

// The program's arguments after the program name; False with a usage line for a wrong one.
bool ParseDesktopOptions(int argc, char** argv, TDesktopOptions& options, bool& help);
int RunDesktop(const TDesktopOptions& options);

// $XDG_DATA_HOME/qorhost/qorhost.db (~/.local/share/... without it); the folder is made.
std::string DefaultDatabasePath();

extern const char* const kDesktopUsage;

} // namespace qorhost

// The console road of one agreement payment (qorhost --console ...).
int ConsoleMain(int argc, char** argv);
