// Starting other programs.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"

extern char** environ;

namespace {

// The words of a command line; double quotes group words and are dropped.
std::vector<std::string> split_words(const char* cmd)
{
    std::vector<std::string> words;
    std::string w;
    bool quoted = false, any = false;
    for (const char* p = cmd; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(*p))) {
            if (any)
                words.push_back(w);
            w.clear();
            any = false;
        } else {
            w += *p;
            any = true;
        }
    }
    if (any)
        words.push_back(w);
    return words;
}

bool executable(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's Linux path, or "" when there is none. Only absolute folders of PATH are searched:
// a program planted in the current folder must not run in place of the one meant.
std::string find_program(const std::string& name)
{
    if (vxwin::path_last_sep(name) != std::string::npos) {
        const std::string native = vxwin::path_to_native(name);
        return executable(native) ? native : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? dirs.size() + 1 : end + 1;
        if (dir.empty() || dir[0] != '/')
            continue;
        for (const std::string& n : {name, lower})
            if (executable(dir + "/" + n))
                return dir + "/" + n;
    }
    return {};
}

// Programs started and not yet reaped.
std::mutex children_lock;
std::vector<pid_t> children;

void reap_children()
{
    std::lock_guard<std::mutex> g(children_lock);
    for (size_t i = 0; i < children.size();) {
        if (waitpid(children[i], nullptr, WNOHANG) != 0)
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

}  // namespace

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    reap_children();
    const std::vector<std::string> words = split_words(lpCmdLine ? lpCmdLine : "");
    if (words.empty())
        return ERROR_FILE_NOT_FOUND;
    const std::string program = find_program(words[0]);
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> args{program};
    for (size_t i = 1; i < words.size(); ++i)
        args.push_back(vxwin::cp1252_to_utf8(words[i]));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    std::lock_guard<std::mutex> g(children_lock);
    children.push_back(pid);
    return 33;
}
