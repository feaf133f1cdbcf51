#include "DesktopClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "HostDesktopUIService.h"
#include "MainWindow.h"
#include "Startup.h"
#include "winapi/Window.h"

namespace qorhost {
namespace {

using TShowOrvaneProc = int32_t(STDCALL*)(int32_t, const char*, int32_t);

// Handles what is pending for a while, so that the views' timers have run.
void Settle(int milliseconds) {
    // The steady clock keeps the waiting time right when the system time is changed meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        vcl::Application->ProcessMessages();
        // The short sleep keeps the loop from using a whole processor while nothing is pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SavePicture(TMainWindow& window, const std::string& file) {
    auto* widget = static_cast<QWidget*>(winapi::GetNativeHandle(window.Handle()));
    // Without a native widget there is nothing to draw, which the caller reports like a failed
    // write.
    if (!widget) return false;
    return widget->grab().toImage().save(QString::fromStdString(file), "PNG");
}

} // namespace

const char* const kDesktopUsage = "usage: qorhost [--db PATH] [--module CODE] [--screenshot FILE]\n"
                                  "       qorhost --console [--reset] [database-file]\n";

// argv must start after the program name, since reading begins at 0. Help does not end the
// parsing, so a wrong argument after --help still gives False.
bool ParseDesktopOptions(int argc, char** argv, TDesktopOptions& options, bool& help) {
    help = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it. A missing or empty value
        // fails, but one that looks like an option is accepted: "--db --module" makes "--module"
        // the database path.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return !into.empty();
        };
        if (arg == "-h" || arg == "--help")
            help = true;
        else if (arg == "--db") {
            if (!value(options.database)) return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot)) return false;
        } else if (arg == "--module") {
            if (!value(options.module)) return false;
        } else
            return false;
    }
    return true;
}

namespace {

// A start refused: the terminal's line on stderr, and the box through the host's UI service,
// which shows it in the desktop client and, headless, records it for stderr.
int Refuse(host::THostUIService& ui, const std::string& line, const std::string& text, bool headless) {
    std::fprintf(stderr, "qorhost: %s\n", line.c_str());
    ui.ShowMessage(rtl::W(text), 0);
    if (headless)
        for (const auto& box : ui.Calls())
            std::fprintf(stderr, "qorhost: %s: %s\n", box.kind.c_str(), box.text.c_str());
    return 1;
}

} // namespace

int RunDesktopClient(const TDesktopOptions& options, host::THostUIService* ui) {
    // Headless, no one can answer a box: the boxes are recorded and printed instead.
    const bool headless = !options.screenshot.empty();
    com::ComPtr<host::THostUIService> service(ui         ? ui
                                              : headless ? new host::THostUIService()
                                                         : new host::THostDesktopUIService());
    TStartOptions start;
    start.database = options.database;
    start.ui = service.Get();
    std::unique_ptr<THostRun> run;
    try {
        run = THostRun::Start(start);
    } catch (const host::TDatabaseRefusal& refusal) {
        return Refuse(*service, refusal.what(), RefusalText(refusal), headless);
    } catch (const std::exception& e) {
        return Refuse(*service, e.what(), std::string("qorhost 无法启动：") + e.what(), headless);
    }

    host::THost& host = run->Host();
    auto show = reinterpret_cast<TShowOrvaneProc>(host.Plugins().back()->Symbol("ShowOrvane"));
    if (!show) throw rtl::Exception("liborvane.so has no view export");
    int result = 0;
    auto* window =
        vcl::NewForm<TMainWindow>(vcl::Application, [show](const char* code) { return show(0, code, 0); });
    window->OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
    window->Show();
    // The person learns what became of the payments the last run left waiting.
    if (!run->StartupFeedback().empty()) service->ShowMessage(rtl::W(run->StartupFeedback()), 0);
    if (!options.module.empty() && !window->OpenModule(options.module)) {
        std::fprintf(stderr, "qorhost: %s\n", window->StatusText().c_str());
        result = 2;
    }
    if (result == 0 && headless) {
        Settle(1500);
        for (const auto& box : service->Calls())
            std::fprintf(stderr, "qorhost: %s: %s\n", box.kind.c_str(), box.text.c_str());
        if (!SavePicture(*window, options.screenshot)) {
            std::fprintf(stderr, "qorhost: cannot write %s\n", options.screenshot.c_str());
            result = 1;
        }
    } else if (result == 0) {
        while (!vcl::Application->Terminated())
            vcl::Application->HandleMessage();
    }
    window->Free();
    vcl::Application->ProcessMessages();
    run.reset();
    return result;
}

int RunDesktop(const TDesktopOptions& options) {
    // A picture needs no screen.
    if (!options.screenshot.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::InitializeApplication();
    int result = 1;
    try {
        result = RunDesktopClient(options, nullptr);
    } catch (...) {
        vcl::FinalizeApplication();
        throw;
    }
    vcl::FinalizeApplication();
    return result;
}

} // namespace qorhost
