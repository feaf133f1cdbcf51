// qorhost: the desktop client by default; "--console" walks the road of one agreement
// payment in the terminal instead, with that road's own options after it.
#include <cstdio>
#include <exception>
#include <string>

#include "DesktopClient.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--console") return ConsoleMain(argc - 1, argv + 1);
    qorhost::TDesktopOptions options;
    bool help = false;
    if (!qorhost::ParseDesktopOptions(argc - 1, argv + 1, options, help)) {
        std::fputs(qorhost::kDesktopUsage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(qorhost::kDesktopUsage, stdout);
        return 0;
    }
    try {
        return qorhost::RunDesktop(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qorhost: %s\n", e.what());
        return 1;
    }
}
