/*
 * Gives tests scratch folders, environment variables that restore themselves, whole-file reads and
 * writes, and a child process for a scenario. Temporary folders lie under one root per process,
 * created at the first call of scratch_root(); main.cpp removes that root at the end.
 */
#include "vxtest/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vxtest {

namespace fs = std::filesystem;

namespace {
fs::path make_unique_dir(const fs::path& parent, const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so the template must be a writable string;
    // it then holds the folder's real name.
    std::string templ = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
    return templ;
}
}  // namespace

const fs::path& scratch_root() {
    // Initialised once: a later change of TMPDIR does not move the root.
    static const fs::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        return make_unique_dir(tmp && *tmp ? tmp : "/tmp", "velmora-test-");
    }();
    return root;
}

TempDir::TempDir() : path_(make_unique_dir(scratch_root(), "t")) {}

TempDir::~TempDir() {
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path shared_dir() {
    const char* s = std::getenv(kSharedEnv);
    return s && *s ? fs::path(s) : scratch_root();
}

void in_own_process(const std::function<void()>& scenario) {
    // The threadsafe style starts the program again for the child, which runs this test from its
    // beginning up to the EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            scenario();
            // The child's failures go where the parent's report shows them.
            const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int i = 0; i < r->total_part_count(); ++i) {
                const ::testing::TestPartResult& part = r->GetTestPartResult(i);
                if (part.failed())
                    std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                                 part.message());
            }
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace vxtest
