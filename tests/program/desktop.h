#pragma once
// Other programs of the desktop run beside the program: what a shell command prints, the
// program's loop kept running meanwhile (the desktop's clipboard asks the program's display for
// its text while xclip reads it).

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "program.h"

namespace program {

inline std::string run(Program& p, const std::string& command)
{
    // The command (xclip stays behind serving the clipboard) must not hold the test's own pipes.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(e.path().filename().c_str());
        if (fd > 2)
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    auto out = std::async(std::launch::async, [command] {
        std::string s;
        if (FILE* f = popen(command.c_str(), "r")) {
            char buf[256];
            size_t n = 0;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                s.append(buf, n);
            pclose(f);
        }
        return s;
    });
    while (out.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        p.pump();
    return out.get();
}

}  // namespace program
