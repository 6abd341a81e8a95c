#pragma once
// The environment every test and fuzz process runs in: settings, home and temporary folders of its
// own under root, and the headless desktop, so that it never reads or changes the settings of the
// person running it, and no file it makes meets one of a test running beside it. Tests make their
// files in a vxtest::TempDir or under vxtest::scratch_root(), never in /tmp or the staged program
// folder (tests/own_folders.sh checks the tree for it).

#include <cstdlib>
#include <filesystem>

namespace vxtest {

inline void isolate(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "tmp");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("VELMORA_DISPLAY", "headless", 1);
    unsetenv("VELMORA_DEBUG");
}

}  // namespace vxtest
