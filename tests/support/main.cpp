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
    // The processes a test starts for itself are this program again: they find the folder of the
    // first one here.
    if (!std::getenv(vxtest::kSharedEnv)) {
        fs::create_directories(root / "shared");
        setenv(vxtest::kSharedEnv, (root / "shared").c_str(), 1);
    }
    vxtest::isolate(root);

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
