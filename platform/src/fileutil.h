#pragma once
// Pieces shared by the file, folder and drive functions.

#include <sys/stat.h>
#include <time.h>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "vxwin/errors.h"
#include "vxwin/types.h"

namespace vxwin {

// Refuses (ERROR_INVALID_NAME) a null name, control characters, and '*' or '?' unless the caller
// searches; on success gives the native path, or fails with ERROR_PATH_NOT_FOUND when the path
// is empty or names a drive that does not exist.
bool native_for(LPCSTR name, std::string& native, bool wildcards = false);
// The same for a file about to be written: its own name is taken exactly as written.
bool native_target(LPCSTR name, std::string& native);

// The failures a test asked for (vxwin_set_file_faults): the errno that creating or opening for
// writing, and writing, fail with now; 0 when they work.
int create_fault();
int write_fault();

// The Linux path of a program by its name or path as CreateProcessA finds it; empty when none.
std::string program_path(const std::string& name);

// Windows attributes of a file found at `native` with status `st`.
DWORD attributes_of(std::string_view native, const struct stat& st);

FILETIME filetime_from_timespec(const timespec& ts);
timespec timespec_from_filetime(const FILETIME& ft);

// Copies s with its terminating zero when it fits in `size` bytes and returns its length;
// otherwise writes nothing and returns the size needed, zero included (the Windows rule).
DWORD copy_out(std::string_view s, DWORD size, LPSTR buffer);

// Runs a file function's body; running out of memory fails it with ERROR_NOT_ENOUGH_MEMORY
// instead of letting the exception leave the layer.
template <class F>
std::invoke_result_t<F&> guarded(std::invoke_result_t<F&> fail_value, F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return fail_value;
    }
}

}  // namespace vxwin
