// Test main: every test process gets its own settings folder and a headless desktop, so tests
// never read or change the settings of the person running them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "vxtest/support.h"

// Leaks inside system libraries that the layer cannot free, for sanitizer builds: fontconfig
// loses a few bytes while it parses its configuration; SDL's session-bus connection keeps its
// buffers until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path root = vxtest::scratch_root();
    fs::create_directories(root / "config");
    fs::create_directories(root / "home");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("VELMORA_DISPLAY", "headless", 1);
    unsetenv("VELMORA_DEBUG");

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
