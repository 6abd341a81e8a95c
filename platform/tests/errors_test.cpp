/*
 * Checks how vxwin turns POSIX errno values into Windows error codes. A table covers the plain
 * mapping, called without a path. A second test passes a path, which lets ENOENT split into a
 * missing file or a missing folder, and checks that set_error_from_errno also stores the code for
 * GetLastError.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "vxtest/support.h"
#include "vxwin/errors.h"

namespace {

TEST(ErrorFromErrno, MapsEveryErrnoTheProgramClassifies) {
    struct Case {
        int err;
        DWORD code;
    };
    // Several errnos share a code, as EMFILE and ENFILE do, so the mapping cannot be reversed.
    // ENOENT without a path counts as a missing file.
    const Case cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {ENODEV, ERROR_INVALID_DRIVE},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOMEDIUM, ERROR_NOT_READY},
        {ESPIPE, ERROR_SEEK},
        {EIO, ERROR_GEN_FAILURE},
        {EBUSY, ERROR_SHARING_VIOLATION},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {ENOLCK, ERROR_LOCK_VIOLATION},
        {EEXIST, ERROR_FILE_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EFBIG, ERROR_DISK_FULL},
        {EILSEQ, ERROR_INVALID_NAME},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EFAULT, ERROR_NOACCESS},
        {ENOSYS, ERROR_NOT_SUPPORTED},
        {EPIPE, ERROR_BROKEN_PIPE},
        {EPROTO, ERROR_GEN_FAILURE},  // no closer Windows code
    };
    for (const Case& c : cases) EXPECT_EQ(vxwin::error_from_errno(c.err), c.code) << "errno " << c.err;
}

TEST(ErrorFromErrno, MissingFileOrMissingFolderByThePath) {
    vxtest::TempDir dir;
    const std::string in_existing = (dir / "absent.txt").string();
    // The folder "no-folder" is not created, so the parent of this name is missing and not just
    // its last part.
    const std::string in_missing = (dir / "no-folder" / "absent.txt").string();
    EXPECT_EQ(vxwin::error_from_errno(ENOENT, in_existing.c_str()), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(vxwin::error_from_errno(ENOENT, in_missing.c_str()), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(vxwin::error_from_errno(ENOENT, "relative-absent.txt"), DWORD(ERROR_FILE_NOT_FOUND));
    // Other codes do not depend on the path.
    EXPECT_EQ(vxwin::error_from_errno(EACCES, in_missing.c_str()), DWORD(ERROR_ACCESS_DENIED));

    // Clearing the last error first proves that the call below stored the code as well as
    // returning it.
    SetLastError(0);
    EXPECT_EQ(vxwin::set_error_from_errno(ENOENT, in_missing.c_str()), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

}  // namespace
