// The current directory, full path names, the layer's special folders, temporary names, drives
// and volumes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fileutil.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/path.h"

namespace vxwin {
namespace {

// Sets the last error and returns FALSE, so a caller can fail in a single return statement. The
// value converts to false in the bool helpers and to 0 in the functions that return a count.
BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// The kernel's own working directory is the only state behind relative names here. getcwd reports
// ERANGE when the path does not fit, so the buffer doubles (4096, 8192 and so on) until it does;
// another error, such as ENOENT for a deleted directory, ends the attempt.
bool current_native(std::string& out) {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return fail(error_from_errno(errno));
        buf.resize(buf.size() * 2);
    }
    out = buf.data();
    return true;
}

// A folder of the layer's own, created on request; "" with the last error set when it cannot be.
std::string layer_folder(const char* sub) {
    // The two strings are joined as they are, so sub must bring its own leading slash.
    const std::string dir = config_dir() + sub;
    std::error_code ec;
    // The error_code form reports a file system failure through ec instead of throwing. A folder
    // that already exists is not an error, so repeated calls are harmless.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        set_error_from_errno(ec.value(), dir.c_str());
        return {};
    }
    return dir;
}

UINT folder_out(const char* sub, LPSTR lpBuffer, UINT uSize) {
    const std::string dir = layer_folder(sub);
    return dir.empty() ? 0 : copy_out(path_from_native(dir), uSize, lpBuffer);
}

// The Linux folder a volume question is about: a drive root, any folder, or (null) the current
// directory.
bool volume_folder(LPCSTR root, std::string& native) {
    if (!root) return current_native(native);
    if (!native_for(root, native)) return false;
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted. A missing path and a plain
    // file give the same error.
    if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_PATH_NOT_FOUND);
    return true;
}

// Also hands back the native path, because callers need it again for fs_kind. On false, vfs must
// not be read.
bool volume_stats(LPCSTR root, std::string& native, struct statvfs& vfs) {
    if (!volume_folder(root, native)) return false;
    if (statvfs(native.c_str(), &vfs) != 0) {
        set_error_from_errno(errno, native.c_str());
        return false;
    }
    return true;
}

// Ties a statfs f_type value to the file system name and the drive type reported to programs.
struct FsKind {
    long magic;
    const char* name;
    UINT drive_type;
};
constexpr FsKind kFsKinds[] = {
    {0xEF53, "ext4", DRIVE_FIXED},
    {0x9123683E, "btrfs", DRIVE_FIXED},
    {0x58465342, "xfs", DRIVE_FIXED},
    {0x2FC12FC1, "zfs", DRIVE_FIXED},
    {0x01021994, "tmpfs", DRIVE_FIXED},
    {0x794C7630, "overlay", DRIVE_FIXED},
    {0x4D44, "vfat", DRIVE_FIXED},
    {0x5346544E, "ntfs", DRIVE_FIXED},
    {0x65735546, "fuse", DRIVE_FIXED},
    {0x6969, "nfs", DRIVE_REMOTE},
    {0x517B, "smb", DRIVE_REMOTE},
    {long(0xFF534D42), "cifs", DRIVE_REMOTE},
    {long(0xFE534D42), "smb2", DRIVE_REMOTE},
    {0x9660, "iso9660", DRIVE_CDROM},
    {0x15013346, "udf", DRIVE_CDROM},
};

// Null means either that statfs failed or that the type is not in the table. Callers treat both
// alike: a fixed drive, named "unknown".
const FsKind* fs_kind(const std::string& native) {
    struct statfs fs;
    if (statfs(native.c_str(), &fs) != 0) return nullptr;
    // The second test compares only the low 32 bits, so a value with its top bit set matches even
    // when f_type was sign-extended: 0xFFFFFFFFFF534D42 still finds 0xFF534D42.
    for (const FsKind& k : kFsKinds)
        if ((unsigned long)(fs.f_type) == (unsigned long)(k.magic) ||
            (uint32_t(fs.f_type) == uint32_t(k.magic)))
            return &k;
    return nullptr;
}

// A null buffer means the caller does not want this string, which counts as success. Otherwise
// size must cover the terminator too: "ext4" needs 5. A short buffer is left untouched.
bool string_out(const std::string& s, LPSTR buffer, DWORD size) {
    if (!buffer) return true;
    if (s.size() + 1 > size) return fail(ERROR_BAD_LENGTH);
    s.copy(buffer, s.size());
    buffer[s.size()] = '\0';
    return true;
}

// Saturates instead of wrapping: a plain conversion would turn a count of exactly 2^32 into 0.
DWORD clamp32(unsigned long long v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(v);
}

// The lexical absolute form of a program path: drive, backslashes, "." and ".." folded; a
// trailing separator is kept.
bool full_path(std::string_view name, std::string& out) {
    std::string drive;
    std::string rest;
    // The cast to unsigned char matters because isalpha and toupper are undefined for negative
    // char values.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        drive = {char(std::toupper(static_cast<unsigned char>(name[0]))), ':'};
        rest = name.substr(2);
    } else {
        std::string cwd;
        if (!current_native(cwd)) return false;
        const std::string cur = path_from_native(cwd);
        drive = cur.substr(0, 2);
        rest = !name.empty() && path_is_sep(name[0]) ? std::string(name)
                                                     : cur.substr(2) + "\\" + std::string(name);
    }
    const std::vector<std::string_view> comps = path_components(rest, true);
    out = drive;
    for (const std::string_view c : comps) {
        out += '\\';
        out += c;
    }
    // With no components left, the root still needs its backslash: "C:" becomes "C:\". Since
    // name.back() is read in the other case, name must not be empty; GetFullPathNameA rejects
    // empty names beforehand.
    if (comps.empty() || path_is_sep(name.back())) out += '\\';
    return true;
}

}  // namespace
}  // namespace vxwin

using namespace vxwin;

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return guarded(0, [&]() -> DWORD {
        std::string cwd;
        if (!current_native(cwd)) return 0;
        return copy_out(path_from_native(cwd), nBufferLength, lpBuffer);
    });
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        if (!native_for(lpPathName, native)) return FALSE;
        // chdir acts on the whole process, so it changes the base of relative names for every
        // thread.
        if (chdir(native.c_str()) != 0) {
            struct stat st;
            // ENOTDIR has two causes, and stat tells them apart. If it succeeds, the path itself
            // exists but is no folder; if it fails, an earlier component is a file, and the
            // general mapping applies. For other errors stat is not run, so errno stays intact.
            if (errno == ENOTDIR && stat(native.c_str(), &st) == 0) return fail(ERROR_DIRECTORY);
            set_error_from_errno(errno, native.c_str());
            return FALSE;
        }
        return TRUE;
    });
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    return guarded(0, [&]() -> DWORD {
        // Cleared first, so failures, short buffers and paths ending in a backslash all leave it
        // null.
        if (lpFilePart) *lpFilePart = nullptr;
        if (!lpFileName || !*lpFileName) return fail(ERROR_INVALID_NAME);
        std::string full;
        if (!full_path(lpFileName, full)) return 0;
        const DWORD n = copy_out(full, nBufferLength, lpBuffer);
        // A result below nBufferLength is taken to mean that the text was copied. The pointer goes
        // into the caller's buffer: in "C:\a\b.txt" the last backslash is at 4, so it points at
        // offset 5.
        if (n < nBufferLength && lpFilePart && full.back() != '\\')
            *lpFilePart = lpBuffer + full.rfind('\\') + 1;
        return n;
    });
}

// The folder is created if absent, so this query can write to disk and can fail for that reason.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return folder_out("/windows", lpBuffer, uSize);
}

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return folder_out("/windows/system", lpBuffer, uSize);
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    return guarded(0, [&]() -> UINT {
        const char* t = std::getenv("TMPDIR");
        // A TMPDIR that is unset or not absolute is ignored in favour of /tmp.
        std::string dir = path_from_native(t && *t == '/' ? t : "/tmp");
        // The trailing backslash lets callers append a file name directly.
        if (dir.back() != '\\') dir += '\\';
        return copy_out(dir, nBufferLength, lpBuffer);
    });
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    return guarded(0, [&]() -> UINT {
        if (!lpTempFileName) return fail(ERROR_INVALID_PARAMETER);
        std::string dir;
        if (!native_for(lpPathName, dir)) return 0;
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
        // A null prefix counts as empty, and only the first three bytes are used.
        const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
        // Only the low 16 bits are printed, so at most four unpadded digits go into hex. Prefix
        // "abcdef" with 0x1F gives "abc1F.TMP".
        auto name_for = [&](UINT u) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", u & 0xFFFFu);
            return prefix + hex + ".TMP";
        };
        // Builds the answer from the caller's own spelling of the folder, not the native path. The
        // name plus its terminator must fit in MAX_PATH; 0 signals that it does not.
        auto give = [&](UINT u) -> UINT {
            const std::string name = path_join(lpPathName, name_for(u));
            if (name.size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
            copy_out(name, MAX_PATH, lpTempFileName);
            return u;
        };
        // With a number supplied, the name is only composed: no file is created and none is looked
        // for.
        if (uUnique != 0) return give(uUnique & 0xFFFFu);
        if (const int err = create_fault()) {
            set_error_from_errno(err, dir.c_str());
            return UINT(0);
        }
        // Reserve a fresh name by creating the file, starting at a number that differs between runs.
        const UINT start = UINT(std::time(nullptr) ^ (getpid() << 4)) & 0xFFFFu;
        // Visits each 16-bit number once, wrapping at the top: 0xFFFE, 0xFFFF, 0, 1. Zero is
        // skipped because as a return value it means failure.
        for (UINT k = 0; k < 0x10000; ++k) {
            const UINT u = (start + k) & 0xFFFFu;
            if (u == 0) continue;
            const std::string native = path_join(dir, name_for(u));
            // O_EXCL makes the check and the creation one step, so two processes cannot reserve
            // the same name. The empty file stays behind as the reservation.
            const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                close(fd);
                const UINT r = give(u);
                // The name was too long to return, so the file just created is removed; the caller
                // would never learn of it.
                if (r == 0) unlink(native.c_str());
                return r;
            }
            // Only a taken name is worth another try; an error such as EACCES would recur for the
            // other numbers.
            if (errno != EEXIST) {
                set_error_from_errno(errno, native.c_str());
                return 0;
            }
        }
        return fail(ERROR_FILE_EXISTS);
    });
}

DWORD GetLogicalDrives() {
    return guarded(0, [&]() -> DWORD {
        DWORD mask = 0;
        // Bit 0 stands for A, so drives C and Z together give 0x02000004.
        for (int i = 0; i < 26; ++i)
            if (!drive_root(char('A' + i)).empty()) mask |= 1u << i;
        return mask;
    });
}

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    return guarded(0, [&]() -> DWORD {
        std::string all;
        const DWORD mask = GetLogicalDrives();
        // The braces build the string from a character list, so the embedded null is kept. C and Z
        // give 8 characters, and the final null closes the list.
        for (int i = 0; i < 26; ++i)
            if (mask & (1u << i)) all += std::string{char('A' + i), ':', '\\', '\0'};
        // A short buffer gets the size needed including the last null (9 for two drives), whereas
        // success returns the length without it (8).
        if (!lpBuffer || nBufferLength < all.size() + 1) return DWORD(all.size() + 1);
        all.copy(lpBuffer, all.size());
        lpBuffer[all.size()] = '\0';
        return DWORD(all.size());
    });
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
    return guarded(0, [&]() -> UINT {
        std::string native;
        if (!volume_folder(lpRootPathName, native)) return DRIVE_NO_ROOT_DIR;
        const FsKind* k = fs_kind(native);
        // An unrecognised file system counts as a fixed disk; only a folder that cannot be
        // resolved yields DRIVE_NO_ROOT_DIR.
        return k ? k->drive_type : DRIVE_FIXED;
    });
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        struct statvfs vfs;
        if (!volume_stats(lpRootPathName, native, vfs)) return FALSE;
        const FsKind* k = fs_kind(native);
        // The label is always empty, yet a supplied buffer still needs room for its terminator.
        // Both strings come first, so a short buffer fails the call before any numeric output is
        // written.
        if (!string_out("", lpVolumeNameBuffer, nVolumeNameSize) ||
            !string_out(k ? k->name : "unknown", lpFileSystemNameBuffer, nFileSystemNameSize))
            return FALSE;
        if (lpVolumeSerialNumber)
            *lpVolumeSerialNumber = DWORD(vfs.f_fsid) ^ DWORD(uint64_t(vfs.f_fsid) >> 32);
        if (lpMaximumComponentLength) *lpMaximumComponentLength = DWORD(vfs.f_namemax);
        // Names are found without regard to case by the layer, so the volume answers as case-blind.
        if (lpFileSystemFlags) *lpFileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        return TRUE;
    });
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        struct statvfs vfs;
        if (!volume_stats(lpRootPathName, native, vfs)) return FALSE;
        // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
        const unsigned long long block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        // A 4096-byte block is reported as 8 sectors of 512. A block under 512 becomes one sector,
        // and the counts below are rescaled: 1000 blocks of 256 bytes make 500 clusters.
        const unsigned long long sectors = block >= 512 ? block / 512 : 1;
        const unsigned long long cluster = sectors * 512;
        if (lpSectorsPerCluster) *lpSectorsPerCluster = DWORD(sectors);
        if (lpBytesPerSector) *lpBytesPerSector = 512;
        // f_bavail leaves out blocks reserved for privileged users. With 4096-byte clusters the
        // count saturates at about 16 TiB.
        if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = clamp32(vfs.f_bavail * block / cluster);
        if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = clamp32(vfs.f_blocks * block / cluster);
        return TRUE;
    });
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        struct statvfs vfs;
        if (!volume_stats(lpDirectoryName, native, vfs)) return FALSE;
        const unsigned long long block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        // The caller's share uses f_bavail and the overall free space f_bfree, so the first can be
        // smaller by the reserved blocks. The 64-bit results need no clamping.
        if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * block;
        if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * block;
        if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * block;
        return TRUE;
    });
}
