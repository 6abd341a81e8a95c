#pragma once
// Helpers every test executable links (through vxtest, which also provides main()).

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vxtest {

// A fresh folder under the process's scratch root, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Path of a name inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Whole file as bytes; empty on failure.
std::string read_file(const std::filesystem::path& p);
// Writes bytes, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& bytes);

// The scratch root of this test process (also XDG_CONFIG_HOME's parent).
const std::filesystem::path& scratch_root();

// A folder that a test and every process it starts (in_own_process) see alike, for what one start
// of the program leaves for the next: each such process has a scratch root and a TempDir of its own.
constexpr const char* kSharedEnv = "VELMORA_TEST_SHARED";
std::filesystem::path shared_dir();

// Runs a scenario in a process of its own (the test program started again for this test), for
// what happens once in a process, such as starting the kernel. Its failures are reported there
// and fail the calling test.
void in_own_process(const std::function<void()>& scenario);

}  // namespace vxtest
