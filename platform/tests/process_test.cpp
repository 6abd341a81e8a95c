// Starting programs: by path, through PATH and never from the current folder, with quoted
// arguments; a missing program answers ERROR_FILE_NOT_FOUND. Processes waited for, their exit
// codes, and ended.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/kernelobj.h"
#include "vxwin/process.h"
#include "vxwin/system.h"
#include "vxwin/window.h"

namespace {

// A shell script that writes its arguments, one a line, into the file named by its first one.
std::string script(const vxtest::TempDir& dir, const std::string& name)
{
    const std::filesystem::path p = dir / name;
    vxtest::write_file(p, "#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do echo \"$a\"; done > \"$out\"\n");
    chmod(p.c_str(), 0755);
    return p.string();
}

std::string wait_for(const std::filesystem::path& p)
{
    for (int i = 0; i < 500 && !std::filesystem::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return vxtest::read_file(p);
}

TEST(WinExec, ByPathWithQuotedArguments)
{
    vxtest::TempDir dir;
    const std::string prog = script(dir, "writer");
    const std::string out = (dir / "out.txt").string();
    const std::string cmd = prog + " " + out + " one \"two words\"";
    EXPECT_GT(WinExec(cmd.c_str(), SW_SHOWNORMAL), 31u);
    EXPECT_EQ(wait_for(out), "one\ntwo words\n");
}

TEST(WinExec, ThroughPathButNeverTheCurrentFolder)
{
    vxtest::TempDir bin, cwd;
    script(bin, "vxwriter");
    script(cwd, "vxplanted");
    const std::string saved = std::filesystem::current_path().string();
    std::filesystem::current_path(cwd.path());
    vxtest::ScopedEnv path("PATH", bin.str() + "::.:relative:/usr/bin:/bin");
    const std::string out = (bin / "out.txt").string();
    EXPECT_GT(WinExec(("VXWRITER " + out + " x").c_str(), SW_SHOWNORMAL), 31u);  // found in lower case
    EXPECT_EQ(wait_for(out), "x\n");
    EXPECT_EQ(WinExec(("vxplanted " + out).c_str(), SW_SHOWNORMAL), UINT(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("CLIPBRD.EXE", SW_SHOWNORMAL), UINT(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), UINT(ERROR_FILE_NOT_FOUND));
    std::filesystem::current_path(saved);
}

// A process of a command line: started, waited for up to ms, its exit code (STILL_ACTIVE when
// the wait ran out); killed at the end when still running.
DWORD run(std::string cmd, DWORD ms, const char* app = nullptr)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(app, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    DWORD code = 0;
    const DWORD w = WaitForSingleObject(pi.hProcess, ms);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(w == WAIT_OBJECT_0, code != STILL_ACTIVE);
    if (w != WAIT_OBJECT_0) {
        EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
        DWORD after = 0;
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &after));
        EXPECT_EQ(after, 9u);
        EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // it has ended
    }
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    return code;
}

TEST(CreateProcess, WaitedForWithTheirExitCodes)
{
    vxtest::TempDir dir;
    const std::string prog = script(dir, "writer");
    const std::string out = (dir / "out.txt").string();
    EXPECT_EQ(run(prog + " " + out + " \"a b\" c", 5000), 0u);
    EXPECT_EQ(vxtest::read_file(out), "a b\nc\n");
    EXPECT_EQ(run("false", 5000), 1u);
    // The program named apart from the command line, whose first word is then its own name.
    EXPECT_EQ(run("anything " + out + " named", 5000, prog.c_str()), 0u);
    EXPECT_EQ(vxtest::read_file(out), "named\n");
    // One that runs on is ended.
    EXPECT_EQ(run("sleep 30", 50), STILL_ACTIVE);

    PROCESS_INFORMATION pi{};
    char missing[] = "no-such-program-here x";
    EXPECT_FALSE(CreateProcessA(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
}

}  // namespace
