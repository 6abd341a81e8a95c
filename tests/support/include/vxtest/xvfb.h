#pragma once
// An X server of the test's own (Xvfb) for tests of the SDL display: started on a display number
// it picks, ended with the object. display() is empty when Xvfb is missing or did not start.
// A test run again in a process of its own (vxtest::in_own_process) finds the server its parent
// started rather than starting another.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vxtest/support.h"

extern char** environ;

namespace vxtest {

// The program's path on PATH, empty when there is none.
inline std::string find_program(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = dirs.find(':', at);
        const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(p.c_str(), X_OK) == 0)
            return p.string();
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

class Xvfb {
public:
    // screen: the server's screen as "WxHxD".
    explicit Xvfb(const char* screen = "640x480x24")
    {
        if (const char* started = std::getenv(kStarted)) {
            display_ = started;
            return;
        }
        const std::string program = find_program("Xvfb");
        int fds[2];
        if (program.empty() || pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                              "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its chatter
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            close(fds[0]);
            return;
        }
        // The number and its newline may come in two writes: read up to the newline, or the
        // server dies writing into a closed pipe.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1)
            number += c;
        if (!number.empty() && number.back() == '\n')
            display_ = ":" + std::to_string(std::atoi(number.c_str()));
        close(fds[0]);
        if (!display_.empty())
            setenv(kStarted, display_.c_str(), 1);
    }
    ~Xvfb()
    {
        if (pid_ > 0) {
            unsetenv(kStarted);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

private:
    static constexpr const char* kStarted = "VX_TEST_XVFB_DISPLAY";
    pid_t pid_ = 0;
    std::string display_;
};

// The SDL display on an X server of the test's own, for the program started while it stands;
// display() is empty when the server did not start.
class SdlOnXvfb {
public:
    const std::string& display() const { return server_.display(); }

private:
    Xvfb server_{"1024x768x24"};
    ScopedEnv display_{"DISPLAY", server_.display()};
    ScopedEnv sdl_{"VELMORA_DISPLAY", "sdl"};
    ScopedEnv screen_{"VELMORA_SCREEN", "640x480"};
};

}  // namespace vxtest
