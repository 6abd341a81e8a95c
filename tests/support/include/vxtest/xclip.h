#pragma once
// Another program on the desktop's clipboard: xclip offering a file's text under the X server
// named by DISPLAY (a test's own Xvfb) until it is ended or another client takes the clipboard,
// and what the clipboard offers as another client sees it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "vxtest/xvfb.h"

namespace vxtest {

class Xclip {
public:
    explicit Xclip(const std::filesystem::path& file)
    {
        const std::string program = find_program("xclip"), name = file.string();
        const char* argv[] = {program.c_str(), "-quiet", "-selection", "clipboard", "-i", name.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Xclip() { end(); }
    Xclip(const Xclip&) = delete;
    Xclip& operator=(const Xclip&) = delete;

    // Stops it where it stands: it owns the clipboard and answers nobody.
    void stop()
    {
        if (pid_ > 0)
            kill(pid_, SIGSTOP);
    }
    void end()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }
    // Whether it ended by itself within ms milliseconds, as it does once another client took the
    // clipboard.
    bool gone_within(int ms)
    {
        for (int waited = 0; pid_ > 0 && waited <= ms; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                pid_ = 0;
            else
                usleep(10000);
        }
        return pid_ == 0;
    }

private:
    pid_t pid_ = 0;
};

// Whether the desktop's clipboard offers text, as another client finds it.
inline bool desktop_offers_text()
{
    const std::string cmd = find_program("xclip") + " -selection clipboard -o -t TARGETS 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return false;
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, f))
        out.append(buf, n);
    pclose(f);
    return out.find("UTF8_STRING") != std::string::npos;
}

// Whether f() comes to equal want within five seconds.
inline bool wait_until(bool want, const std::function<bool()>& f)
{
    for (int i = 0; i < 100; ++i) {
        if (f() == want)
            return true;
        usleep(50000);
    }
    return false;
}

}  // namespace vxtest
