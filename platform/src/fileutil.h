#pragma once
// Pieces shared by the file, folder and drive functions.

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <time.h>

#include "vxwin/types.h"

namespace vxwin {

// Refuses (ERROR_INVALID_NAME) a null name, control characters, and '*' or '?' unless the caller
// searches; on success gives the native path, or fails with ERROR_PATH_NOT_FOUND when the path
// is empty or names a drive that does not exist.
bool native_for(LPCSTR name, std::string& native, bool wildcards = false);

// Windows attributes of a file found at `native` with status `st`.
DWORD attributes_of(std::string_view native, const struct stat& st);

FILETIME filetime_from_timespec(const timespec& ts);
timespec timespec_from_filetime(const FILETIME& ft);

// Copies s with its terminating zero when it fits in `size` bytes and returns its length;
// otherwise writes nothing and returns the size needed, zero included (the Windows rule).
DWORD copy_out(std::string_view s, DWORD size, LPSTR buffer);

}  // namespace vxwin
