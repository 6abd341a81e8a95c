#pragma once
// The environment every test and fuzz process runs in: settings and home folders of its own under
// root, and the headless desktop, so that it never reads or changes the settings of the person
// running it.

#include <cstdlib>
#include <filesystem>

namespace vxtest {

inline void isolate(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "home");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("VELMORA_DISPLAY", "headless", 1);
    unsetenv("VELMORA_DEBUG");
}

}  // namespace vxtest
