// Test main: every test process gets its own settings folder and a headless desktop, so tests
// never read or change the settings of the person running them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <link.h>

#include "vxtest/support.h"

// Leaks inside system libraries that the layer cannot free, for sanitizer builds: fontconfig
// loses a few bytes while it parses its configuration; SDL's session-bus connection keeps its
// buffers until the process ends; SANE's test backend does not free one of its read buffers
// when a scan ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libsane-test.so\n";
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VXTEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VXTEST_ASAN)
// System libraries that are loaded and unloaded by others (SDL's X11 libraries, SANE and its
// backends, also as dependencies of a module we unload) would take their names with them: their
// leaks would be reported from "unknown module", beyond any suppression. Under the sanitizer,
// every system library loaded when anything is unloaded stays loaded until the process ends.
namespace {
int keep_loaded(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && (std::strncmp(name, "/usr/", 5) == 0 || std::strncmp(name, "/lib", 4) == 0))
        if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
    return 0;
}
}  // namespace

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    static thread_local bool inside = false;
    if (!inside) {
        inside = true;
        dl_iterate_phdr(keep_loaded, nullptr);
        inside = false;
    }
    return next(handle);
}
#endif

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
