// Starting other programs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cctype>
#include <memory>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/process.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"
#include "vxwin/threads.h"
#include "waitable.h"

// Starts programs for the Win32 process calls with posix_spawn and gives each child of
// CreateProcessA a waitable handle. CreateProcessA and WinExec turn the command line into a path
// and arguments through command_args, which asks find_program. A child's exit status can be
// collected just once: Process does it while its handle lives, and reap_children does it for the
// pids in the shared list, at the next start of a program. children_lock guards that list, while
// each Process guards its own state with its own mutex.
extern char** environ;

namespace {

// The words of a command line; double quotes group words and are dropped.
std::vector<std::string> split_words(const char* cmd)
{
    std::vector<std::string> words;
    std::string w;
    // any tells an empty quoted word from no word: a "b c" "" gives a, b c and an empty third
    // word. Backslashes are ordinary characters, and an unclosed quote runs to the end.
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
    // The file type is checked because access with X_OK also succeeds for a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's Linux path, or "" when there is none. Only absolute folders of PATH are searched:
// a program planted in the current folder must not run in place of the one meant.
std::string find_program(const std::string& name)
{
    // A name with a folder in it is taken as a path, and PATH is not searched for it.
    if (vxwin::path_last_sep(name) != std::string::npos) {
        const std::string native = vxwin::path_to_native(name);
        return executable(native) ? native : std::string();
    }
    const char* path = std::getenv("PATH");
    // Each folder is tried with the name as given and then in lower case, so a name typed in
    // capitals finds a lower-case file.
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moving past the end stops the loop after the last folder: "/usr/bin:/bin" has 13
        // characters, and start goes 0, 9, 14.
        start = end == std::string::npos ? dirs.size() + 1 : end + 1;
        // An empty piece of PATH conventionally means the current folder, so it is skipped like a
        // relative one.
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
// Pids that no Process answers for: those from WinExec and from handles closed early. An ended
// child keeps its pid until waitpid collects it.
std::vector<pid_t> children;

void reap_children()
{
    std::lock_guard<std::mutex> g(children_lock);
    for (size_t i = 0; i < children.size();) {
        // 0 means still running. A collected child and an error such as "not our child" both leave
        // nothing to wait for; i stays, as the next pid moves into its place.
        if (waitpid(children[i], nullptr, WNOHANG) != 0)
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// A started program behind a process handle. Closing the handle before the program ends leaves
// it to reap_children.
class Process : public vxwin::Waitable {
public:
    explicit Process(pid_t pid) : pid_(pid) {}
    ~Process() override
    {
        std::lock_guard<std::mutex> g(m_);
        if (!done_) {
            // Taken while m_ is held; reap_children takes only this lock, so the two cannot block
            // each other.
            std::lock_guard<std::mutex> c(children_lock);
            children.push_back(pid_);
        }
    }
    DWORD wait(DWORD ms) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // Asked before the clock, so a wait of 0 still reports a program that has ended.
            if (poll())
                return WAIT_OBJECT_0;
            if (ms != INFINITE && std::chrono::steady_clock::now() >= until)
                return WAIT_TIMEOUT;
            // Sleeping without the lock lets another thread call code or terminate meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // True once the program has ended (and been reaped).
    bool poll()
    {
        std::lock_guard<std::mutex> g(m_);
        // After reaping, the system may give the pid to another program, so it must not be waited
        // for or killed again.
        if (done_)
            return true;
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == 0)
            return false;
        done_ = true;
        // A program ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives
        // 137.
        if (r == pid_)
            code_ = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : WIFSIGNALED(status) ? DWORD(128 + WTERMSIG(status)) : 1;
        else
            code_ = 1;
        return true;
    }
    DWORD code()
    {
        if (!poll())
            return STILL_ACTIVE;
        // poll has released the lock, which is not recursive. done_ is never cleared, so the code
        // cannot change in between.
        std::lock_guard<std::mutex> g(m_);
        return code_;
    }
    bool terminate(UINT code)
    {
        {
            std::lock_guard<std::mutex> g(m_);
            if (done_)
                return false;
            // Under the lock with done_ false, the pid still belongs to our child. The wait that
            // follows reaps it, and the caller's code replaces the signal's.
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            done_ = true;
            code_ = code;
        }
        return true;
    }
    pid_t pid() const { return pid_; }

private:
    std::mutex m_;
    pid_t pid_;
    bool done_ = false;
    DWORD code_ = 0;
};

// The program and its arguments of a command line; program empty when there is none.
std::vector<std::string> command_args(LPCSTR app, LPCSTR cmd, std::string& program)
{
    std::vector<std::string> words = split_words(cmd ? cmd : "");
    std::string name;
    if (app && *app) {
        name = app;
        // With the program named separately, the first word of the command line is by custom the
        // program again and is not an argument.
        if (!words.empty())
            words.erase(words.begin());
    } else if (!words.empty()) {
        name = words.front();
        words.erase(words.begin());
    }
    program = name.empty() ? std::string() : find_program(name);
    // The program receives its resolved path as argument zero. When nothing was found this is an
    // empty string, so callers test program first.
    std::vector<std::string> args{program};
    for (const std::string& w : words)
        args.push_back(vxwin::cp1252_to_utf8(w));
    return args;
}

}  // namespace

namespace vxwin {
std::string program_path(const std::string& name) { return find_program(name); }
}  // namespace vxwin

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation)
{
    reap_children();
    if (!lpProcessInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program;
    std::vector<std::string> args = command_args(lpApplicationName, lpCommandLine, program);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child reads end of file instead of sharing the application's input.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        // A null handle discards that output; otherwise the child inherits the application's
        // stream.
        if (!lpStartupInfo->hStdOutput)
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        if (!lpStartupInfo->hStdError)
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    std::string dir;
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        dir = vxwin::path_to_native(lpCurrentDirectory);
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    }
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int e = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) {
        SetLastError(e == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HANDLE h = vxwin::kobject_add(std::make_shared<Process>(pid));
    *lpProcessInformation = PROCESS_INFORMATION{h, nullptr, DWORD(pid), 0};
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto p = vxwin::kobject_as<Process>(hProcess);
    if (!p || !lpExitCode) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = p->code();
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto p = vxwin::kobject_as<Process>(hProcess);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!p->terminate(uExitCode)) {
        // terminate refuses only a program already known to have ended.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    reap_children();
    std::string program;
    std::vector<std::string> args = command_args(nullptr, lpCmdLine, program);
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    std::lock_guard<std::mutex> g(children_lock);
    children.push_back(pid);
    // WinExec's callers take a value above 31 as success.
    return 33;
}
