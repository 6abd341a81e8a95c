// What the sanitizers need to know in every test and fuzz program: the leaks of system libraries
// that we cannot free, and system libraries kept loaded so that their leaks are named.
#include <cstring>

#include <dlfcn.h>
#include <link.h>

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
