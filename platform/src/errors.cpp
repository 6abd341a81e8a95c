/*
 * Keeps a last-error code for each thread and turns errno values into Windows error codes. The
 * plain mapping is a fixed table; the overload with a path also looks at the file system, because
 * ENOENT covers both a missing file and a missing folder, which Windows reports apart.
 * set_error_from_errno runs that mapping and stores the result, so a caller can pass errno
 * straight from a failed call.
 */
#include "vxwin/errors.h"

#include <sys/stat.h>
#include <cerrno>
#include <string>
#include <string_view>

namespace {
thread_local DWORD g_last_error = ERROR_SUCCESS;

// Is the folder that should hold the path's last component there?
bool parent_folder_exists(const char* native_path) {
    // Trailing slashes go first so that the last component is found: "/a/b/" gives the folder
    // "/a". A bare name is looked up in ".", and "/a" in "/".
    std::string_view p = native_path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string_view::npos ? std::string(".")
                            : slash == 0                    ? std::string("/")
                                                            : std::string(p.substr(0, slash));
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

DWORD GetLastError() {
    return g_last_error;
}

void SetLastError(DWORD code) {
    g_last_error = code;
}

namespace vxwin {

DWORD error_from_errno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENODEV:
        case ENXIO:
            return ERROR_INVALID_DRIVE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case ENOMEDIUM:
            return ERROR_NOT_READY;
        case ESPIPE:
            return ERROR_SEEK;
        case EIO:
            return ERROR_GEN_FAILURE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ENOLCK:
        case EDEADLK:
            return ERROR_LOCK_VIOLATION;
        case ENOSYS:
        case EOPNOTSUPP:
            return ERROR_NOT_SUPPORTED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case EILSEQ:
            return ERROR_INVALID_NAME;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EFAULT:
            return ERROR_NOACCESS;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        // Values without an entry still give a nonzero code, so a failure never turns into
        // success.
        default:
            return ERROR_GEN_FAILURE;
    }
}

DWORD error_from_errno(int err, const char* native_path) {
    // Only ENOENT with a path costs the extra stat; with a null path the plain table decides.
    if (err == ENOENT && native_path && !parent_folder_exists(native_path)) return ERROR_PATH_NOT_FOUND;
    return error_from_errno(err);
}

DWORD set_error_from_errno(int err, const char* native_path) {
    const DWORD code = error_from_errno(err, native_path);
    SetLastError(code);
    return code;
}

}  // namespace vxwin
