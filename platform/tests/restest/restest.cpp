// A test module: the one export of a module (or, built as a plug-in, of a filter), a DllMain that
// reports its calls, and resources of every kind.

#include <cstdio>
#include <cstdlib>

#include "vxwin/library.h"

namespace {

// DllMain's calls go to the file named by RESTEST_LOG, so that a test can see them after unloading.
void log_call(const char* what) {
    if (const char* path = getenv("RESTEST_LOG")) {
        if (FILE* f = fopen(path, "a")) {
            fprintf(f, "%s\n", what);
            fclose(f);
        }
    }
}

}  // namespace

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        log_call("attach");
        return getenv("RESTEST_REFUSE") ? FALSE : TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) log_call("detach");
    return TRUE;
}

#ifdef RESTEST_FILTER
extern "C" int32_t filter_entry(int16_t op, intptr_t arg) {
    return 1000 + op * 10 + static_cast<int32_t>(arg);
}
#else
extern "C" int32_t module_entry(int16_t op, intptr_t arg) {
    return op * 10 + static_cast<int32_t>(arg);
}
#endif
