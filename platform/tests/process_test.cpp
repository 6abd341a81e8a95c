// Starting programs: by path, through PATH and never from the current folder, with quoted
// arguments; a missing program answers ERROR_FILE_NOT_FOUND.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "vxtest/support.h"
#include "vxwin/errors.h"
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

}  // namespace
