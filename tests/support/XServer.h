// An X server of the test program's own (Xvfb on a free display that it names through
// -displayfd), for the UI tests that need a real window stack and real input. The program
// starts it before Qt and stops its own process (by pid) at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

class TXServer {
public:
    ~TXServer() { Stop(); }

    // Starts Xvfb with one screen of the given size; answers "" or what went wrong.
    std::string Start(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe for -displayfd";
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ < 0) return "cannot fork";
        if (pid_ == 0) {
            // A test program that dies (an abort inside Qt) takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number = ReadDisplay(fds[0]);
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return "Xvfb did not start (is it installed? scripts/setup.sh installs it)";
        }
        display_ = ":" + number;
        return "";
    }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    const std::string& Display() const { return display_; }

private:
    // The server writes its display number and a newline once it takes connections.
    static std::string ReadDisplay(int fd) {
        std::string text;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(fd, &c, 1) != 1) return "";
            if (c == '\n') return text;
            text += c;
        }
        return "";
    }

    pid_t pid_ = -1;
    std::string display_;
};
