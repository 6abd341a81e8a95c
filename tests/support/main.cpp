// Test main: every test process gets its own settings folder and a headless desktop, so tests
// never read or change the settings of the person running them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "vxtest/isolate.h"
#include "vxtest/support.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path root = vxtest::scratch_root();
    vxtest::isolate(root);

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
