// Files and folders: handles with share modes, reading and writing, deleting, moving, copying,
// attributes and searches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileutil.h"
#include "kobject.h"
#include "pathtext.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"
#include "vxwin/testing.h"

namespace vxwin {

namespace {

class FileObject;

// Every open file of this process, for the share-mode checks.
struct OpenFiles {
    std::mutex mutex;
    // Plain pointers that own nothing: CreateFileA adds an object once its share check passes, and
    // the object's destructor takes it out.
    std::vector<FileObject*> files;
};

// The list is allocated once and never freed, so file objects destroyed while the process exits
// can still lock it and remove themselves.
OpenFiles& open_files() {
    static OpenFiles* o = new OpenFiles;
    return *o;
}

class FileObject : public KernelObject {
public:
    // Stays -1 until CreateFileA has passed its share check; until then CreateFileA closes the
    // descriptor itself, and the destructor must not close it a second time.
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
    DWORD share = 0;
    bool delete_on_close = false;
    // Device and inode identify the file whatever name it was opened by, so two paths to the same
    // file meet in the share check.
    dev_t dev = 0;
    ino_t ino = 0;
    std::string native;

    // Leaves the open list first, under the mutex in its own scope, so the lock is not held during
    // the unlink and close that follow.
    ~FileObject() override {
        {
            OpenFiles& o = open_files();
            std::lock_guard lock(o.mutex);
            o.files.erase(std::remove(o.files.begin(), o.files.end(), this), o.files.end());
        }
        if (delete_on_close) {
            struct stat st;
            // The path may name another file by now, so it is unlinked only if device and inode
            // still match the file that was opened.
            if (lstat(native.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
                unlink(native.c_str());
        }
        if (fd >= 0) close(fd);
    }
};

// Would an access (read, write, delete) with share mode `share` collide with a handle already open
// on the file? Called with the open-files mutex held.
// Handles without data access neither check nor claim sharing, as on Windows.
bool share_conflict(const struct stat& st, bool read, bool write, bool del, DWORD share) {
    // The test runs both ways: the new access against each open handle's share mode, then each
    // open handle's access against the new share mode. If a writer is open that shares reading, a
    // new reader that itself shares only reading passes the first test but fails the second, as it
    // does not allow the writer.
    if (!read && !write && !del) return false;
    for (const FileObject* f : open_files().files) {
        if (f->dev != st.st_dev || f->ino != st.st_ino) continue;
        if (!f->can_read && !f->can_write && !f->delete_on_close) continue;
        if ((read && !(f->share & FILE_SHARE_READ)) || (write && !(f->share & FILE_SHARE_WRITE)) ||
            (del && !(f->share & FILE_SHARE_DELETE)))
            return true;
        if ((f->can_read && !(share & FILE_SHARE_READ)) || (f->can_write && !(share & FILE_SHARE_WRITE)) ||
            (f->delete_on_close && !(share & FILE_SHARE_DELETE)))
            return true;
    }
    return false;
}

// Is the file open here in a way that forbids deleting or replacing it?
bool open_against_delete(const struct stat& st) {
    // Asks for delete access while sharing everything, so only the share modes of the handles
    // already open decide. A handle with data access that was opened without FILE_SHARE_DELETE
    // blocks the operation.
    OpenFiles& o = open_files();
    std::lock_guard lock(o.mutex);
    return share_conflict(st, false, false, true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

bool read_only(const struct stat& st) {
    // Only the owner's write bit counts, and only for regular files: mode 0444 is read-only, 0644
    // is not, and a folder never is.
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Errno values injected through vxwin_set_file_faults; 0 means no fault.
std::atomic<int> create_errno{0}, write_errno{0};

// Returns FALSE so that a caller can set the error and leave in one statement; functions returning
// a pointer add ", nullptr".
BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Passing the path lets ENOENT become ERROR_PATH_NOT_FOUND when the parent folder is missing;
// without it ENOENT means a missing file.
BOOL fail_errno(int err, const std::string* native = nullptr) {
    set_error_from_errno(err, native ? native->c_str() : nullptr);
    return FALSE;
}

// Sets the last error itself when the handle is not a file, so callers just return their failure
// value. The shared pointer keeps the object, and with it the descriptor, alive for the rest of
// the call even if another thread closes the handle.
std::shared_ptr<FileObject> file_of(HANDLE h) {
    auto f = kobject_as<FileObject>(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// The file behind a handle for ReadFile or WriteFile, checked for what the call asks; null with
// the last error set when it cannot serve.
std::shared_ptr<FileObject> io_file(HANDLE h, bool write, const void* buf, DWORD n, LPDWORD count,
                                    LPOVERLAPPED overlapped) {
    // Zeroed before any check, so that a refused call also reports nothing moved.
    if (count) *count = 0;
    if (overlapped) return fail(ERROR_NOT_SUPPORTED), nullptr;
    auto f = file_of(h);
    if (!f) return nullptr;
    if (!(write ? f->can_write : f->can_read)) return fail(ERROR_ACCESS_DENIED), nullptr;
    // A null buffer is accepted for a transfer of zero bytes.
    if (!buf && n) return fail(ERROR_NOACCESS), nullptr;
    return f;
}

// Moves n bytes through `step` (which gets the count done so far and answers what it moved, 0 at
// the end of a file, or -1 with errno), retrying after signals and short transfers. EIO is
// reported as `io_error`.
template <class Step>
BOOL transfer(DWORD n, LPDWORD count, DWORD io_error, Step step) {
    // Asking for 100 bytes with 40 left in the file takes two steps, 40 and then 0, and ends with
    // TRUE and a count of 40. For n of 0 the step is not called at all.
    DWORD done = 0;
    BOOL ok = TRUE;
    while (done < n) {
        const ssize_t got = step(done);
        if (got < 0 && errno == EINTR) continue;
        // Bytes moved before the error still reach *count below, although the call returns FALSE.
        if (got < 0) ok = fail(errno == EIO ? io_error : error_from_errno(errno));
        if (got <= 0) break;
        done += DWORD(got);
    }
    if (count) *count = done;
    return ok;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string parent_of(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// A rename changes the folder, so the folder itself must be flushed for the new name to survive a
// crash. This is best effort: failures are not reported.
void sync_folder(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Copies the contents, mode and times of an open file into `dst_native` by way of a temporary file
// beside it; replaces an existing target only when `replace` is set. False with the last error set.
bool copy_contents(int src_fd, const struct stat& src_st, const std::string& dst_native, bool replace) {
    // The temporary lies in the target's own folder so that the final rename stays within one file
    // system. Without a slash, npos + 1 wraps to 0 and the prefix is empty. mkostemp writes the
    // name it chose back into tmp, which the rename and the cleanup rely on.
    std::string tmp = dst_native.substr(0, dst_native.rfind('/') + 1) + ".vxcopy-XXXXXX";
    const int out = mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) return fail_errno(errno, &dst_native);
    // The descriptor's position may be anywhere, so copying starts from the beginning explicitly.
    bool ok = lseek(src_fd, 0, SEEK_SET) == 0;
    int err = errno;
    std::vector<char> buf(1 << 16);
    while (ok) {
        const ssize_t n = read(src_fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            err = errno;
            break;
        }
        // A write may take fewer bytes than given, so the inner loop goes on from where it stopped
        // until the block is out.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                // A write that makes no progress sets no errno, so it is counted as a full disk.
                err = w < 0 ? errno : ENOSPC;
            } else {
                done += w;
            }
        }
    }
    if (ok) {
        // Times are set after the last write, which would otherwise move the modification time
        // again. The mode comes from the source because mkostemp creates the file for its owner
        // only; both steps are best effort.
        const timespec times[2] = {src_st.st_atim, src_st.st_mtim};
        futimens(out, times);
        fchmod(out, src_st.st_mode & 07777);
    }
    // Some file systems report a failed write only at close, so a bad close fails the copy while
    // the target is still untouched. An earlier error is kept in preference to this one.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        // The finished copy appears under its final name in one step, so no one sees a
        // half-written target. Without replace the kernel itself refuses an existing name, even
        // one created after the caller's check.
        if (replace) {
            if (rename(tmp.c_str(), dst_native.c_str()) != 0) ok = false, err = errno;
        } else if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dst_native.c_str(), RENAME_NOREPLACE) != 0) {
            ok = false;
            err = errno;
        }
    }
    // The temporary is removed on failure, and an existing target keeps its old contents.
    if (!ok) {
        unlink(tmp.c_str());
        return err == EEXIST ? fail(ERROR_FILE_EXISTS) : fail_errno(err, &dst_native);
    }
    return true;
}

bool name_matches(std::string_view pat, std::string_view name) {
    if (glob_match(pat, name)) return true;
    // "x.*" also names "x", and "x." names "x" when it has no extension.
    if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" &&
        glob_match(pat.substr(0, pat.size() - 2), name))
        return true;
    // So "*." finds "makefile" but not "a.txt".
    if (!pat.empty() && pat.back() == '.' && name.find('.') == std::string_view::npos)
        return glob_match(pat.substr(0, pat.size() - 1), name);
    return false;
}

// A search holds its whole result from the start: FindFirstFileA fills entries, and next is the
// index FindNextFileA hands out. Later changes to the folder do not show up.
class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

bool fill_find_data(WIN32_FIND_DATAA& fd, std::string_view program_name, const std::string& native,
                    bool dot_entry) {
    struct stat st;
    // Follows links, and falls back to the link itself when its target is gone, so a dangling link
    // is still listed.
    if (stat(native.c_str(), &st) != 0 && lstat(native.c_str(), &st) != 0) return false;
    // The name must leave room for its terminating zero, which the cleared structure supplies.
    if (program_name.size() >= MAX_PATH) return false;
    fd = WIN32_FIND_DATAA{};
    fd.dwFileAttributes = dot_entry ? FILE_ATTRIBUTE_DIRECTORY : attributes_of(native, st);
    // The stat structure carries no creation time here, so the time of the last write stands in
    // for it, as in GetFileTime.
    fd.ftCreationTime = filetime_from_timespec(st.st_mtim);
    fd.ftLastAccessTime = filetime_from_timespec(st.st_atim);
    fd.ftLastWriteTime = filetime_from_timespec(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        // The 64-bit size is split in two: 0x140000000 bytes, 5 GB, gives a high part of 1 and a
        // low part of 0x40000000. Folders keep 0.
        fd.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        fd.nFileSizeLow = DWORD(st.st_size);
    }
    std::memcpy(fd.cFileName, program_name.data(), program_name.size());
    return true;
}

}  // namespace

namespace {

bool checked_native(LPCSTR name, std::string& native, bool wildcards, std::string (*to_native)(std::string_view)) {
    if (!name) return fail(ERROR_INVALID_PARAMETER);
    for (const char* p = name; *p; ++p) {
        // The cast matters where char is signed: letters above 0x7F would be negative and pass for
        // control characters.
        if (static_cast<unsigned char>(*p) < 32 || (!wildcards && (*p == '*' || *p == '?')))
            return fail(ERROR_INVALID_NAME);
    }
    native = to_native(name);
    // An empty translation means that the name leads nowhere and is reported as a missing path.
    if (native.empty()) return fail(ERROR_PATH_NOT_FOUND);
    return true;
}

}  // namespace

bool native_for(LPCSTR name, std::string& native, bool wildcards) {
    return checked_native(name, native, wildcards, path_to_native);
}

bool native_target(LPCSTR name, std::string& native) {
    return checked_native(name, native, false, path_to_native_target);
}

int create_fault() { return create_errno.load(std::memory_order_relaxed); }
int write_fault() { return write_errno.load(std::memory_order_relaxed); }

DWORD attributes_of(std::string_view native, const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if (read_only(st)) a |= FILE_ATTRIBUTE_READONLY;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
    const std::string_view name = native.substr(native.rfind('/') + 1);
    // A leading dot marks a hidden file, but "." and ".." are folder entries and stay visible.
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

DWORD copy_out(std::string_view s, DWORD size, LPSTR buffer) {
    // The result tells the cases apart. "abc" with a size of 4 is copied and returns 3, the length
    // without the zero; with a size of 3 nothing is written and 4 is returned, the size needed
    // with it.
    if (!buffer || size <= s.size()) return DWORD(s.size() + 1);
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = '\0';
    return DWORD(s.size());
}

}  // namespace vxwin

using namespace vxwin;

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    return guarded(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        if (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return INVALID_HANDLE_VALUE;
        }
        const bool want_read = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
        const bool want_write = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
        const DWORD disp = dwCreationDisposition;
        // The range test relies on the dispositions being consecutive numbers from CREATE_NEW to
        // TRUNCATE_EXISTING. Truncating an existing file demands write access, whereas
        // CREATE_ALWAYS does not.
        if (disp < CREATE_NEW || disp > TRUNCATE_EXISTING || (disp == TRUNCATE_EXISTING && !want_write)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        // A file that may be made here is named exactly; only opening one that exists finds it
        // without regard to case.
        const bool may_create = disp == CREATE_NEW || disp == CREATE_ALWAYS || disp == OPEN_ALWAYS;
        std::string native;
        if (!(may_create ? native_target(lpFileName, native) : native_for(lpFileName, native)))
            return INVALID_HANDLE_VALUE;

        const bool truncate = disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING;
        // The injected fault hits only opens that could create or change a file; opening an
        // existing one for reading goes on as usual.
        if (const int err = create_fault(); err && (want_write || truncate || may_create)) {
            set_error_from_errno(err, native.c_str());
            return INVALID_HANDLE_VALUE;
        }
        int flags = O_CLOEXEC | O_NOCTTY;
        // CREATE_ALWAYS with read access alone still needs a writable descriptor for ftruncate, so
        // it gets O_RDWR. The handle's can_write stays false, and WriteFile goes by that.
        if (want_write || truncate)
            flags |= want_read || !want_write ? O_RDWR : O_WRONLY;
        else
            flags |= O_RDONLY;
        if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;

        // Open an existing file first, so that share modes and the read-only attribute are checked
        // before anything is truncated, and so that we know whether the file was there.
        int fd = -1;
        bool created = false;
        // Another process may create the file between the two opens, so that the first says ENOENT
        // and the second EEXIST; going round again then opens it. A dangling link gives both
        // answers every time, which is why the attempts are limited.
        for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
            if (disp != CREATE_NEW) {
                fd = open(native.c_str(), flags);
                if (fd >= 0 || errno != ENOENT || disp == OPEN_EXISTING || disp == TRUNCATE_EXISTING) break;
            }
            // O_EXCL makes success proof that the file is new, which the read-only check, the
            // truncation and the final error code depend on.
            fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0)
                created = true;
            else if (errno != EEXIST || disp == CREATE_NEW)
                break;
        }
        if (fd < 0) {
            if (errno == EEXIST)
                SetLastError(ERROR_FILE_EXISTS);
            else
                set_error_from_errno(errno, native.c_str());
            return INVALID_HANDLE_VALUE;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            // Saved because close may change errno.
            const int err = errno;
            close(fd);
            set_error_from_errno(err);
            return INVALID_HANDLE_VALUE;
        }
        // Closes the descriptor directly, so it may be used only while file->fd is still -1;
        // otherwise the descriptor would be closed twice.
        auto refuse = [&](DWORD code) {
            close(fd);
            SetLastError(code);
            return INVALID_HANDLE_VALUE;
        };
        // A folder can be opened only by a caller that asks for it with
        // FILE_FLAG_BACKUP_SEMANTICS.
        if (S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))
            return refuse(ERROR_ACCESS_DENIED);
        // A file just created is exempt, since the umask may have left it without the owner's
        // write bit.
        if (!created && (want_write || truncate) && read_only(st)) return refuse(ERROR_ACCESS_DENIED);

        auto file = std::make_shared<FileObject>();
        file->can_read = want_read;
        file->can_write = want_write;
        file->share = dwShareMode;
        file->delete_on_close = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
        file->dev = st.st_dev;
        file->ino = st.st_ino;
        file->native = native;
        {
            OpenFiles& o = open_files();
            std::lock_guard lock(o.mutex);
            // Checking and adding happen under one lock, so two threads cannot both pass with
            // modes that exclude each other. Truncation counts as writing even when the handle
            // will not have write access.
            if (share_conflict(st, want_read, want_write || truncate, file->delete_on_close, dwShareMode)) {
                // Cleared so that the destructor does not delete a file whose open was refused.
                // The object was declared outside this block, so it is destroyed after the lock is
                // released; its destructor takes the same mutex.
                file->delete_on_close = false;
                return refuse(ERROR_SHARING_VIOLATION);
            }
            o.files.push_back(file.get());
        }
        // From here the file object owns the descriptor, and the error path below must not close
        // it.
        file->fd = fd;
        // The old contents go only now, after the attribute and share checks have passed.
        if (truncate && !created && ftruncate(fd, 0) != 0) {
            set_error_from_errno(errno);
            file->delete_on_close = false;
            return INVALID_HANDLE_VALUE;  // the file object closes fd
        }
        // Permissions are checked at open, so this handle can still write after the bits are gone:
        // 0644 becomes 0444 for later opens.
        if ((created || disp == CREATE_ALWAYS) && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY))
            fchmod(fd, st.st_mode & 07777 & ~mode_t(0222));
        if (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        if (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

        const HANDLE h = kobject_add(std::move(file));
        // Success also sets the last error: ERROR_ALREADY_EXISTS is how a caller of CREATE_ALWAYS
        // or OPEN_ALWAYS learns that the file was there before.
        SetLastError(!created && (disp == CREATE_ALWAYS || disp == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                : ERROR_SUCCESS);
        return h;
    });
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f =
            io_file(hFile, false, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
        if (!f) return FALSE;
        char* p = static_cast<char*>(lpBuffer);
        // Reads from the descriptor's own position, which moves along with each step. At the end
        // of the file the call succeeds with a count of 0.
        return transfer(nNumberOfBytesToRead, lpNumberOfBytesRead, ERROR_READ_FAULT,
                        [&](DWORD done) { return read(f->fd, p + done, nNumberOfBytesToRead - done); });
    });
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f =
            io_file(hFile, true, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
        if (!f) return FALSE;
        const char* p = static_cast<const char*>(lpBuffer);
        return transfer(nNumberOfBytesToWrite, lpNumberOfBytesWritten, ERROR_WRITE_FAULT,
                        [&](DWORD done) -> ssize_t {
                            // Tested before each write rather than once for the call, so a fault
                            // set in the middle of a long transfer takes effect at its next step.
                            if (const int err = write_fault()) {
                                errno = err;
                                return -1;
                            }
                            const ssize_t n = write(f->fd, p + done, nNumberOfBytesToWrite - done);
                            if (n == 0) errno = ENOSPC;  // no progress: the medium is full
                            // transfer takes 0 for a normal end and would report success, so a
                            // write without progress is turned into an error.
                            return n == 0 ? -1 : n;
                        });
    });
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    return guarded(INVALID_SET_FILE_POINTER, [&]() -> DWORD {
        const auto f = file_of(hFile);
        if (!f) return INVALID_SET_FILE_POINTER;
        // With a high part the two halves form one signed 64-bit distance, and the low half is
        // widened unsigned so that its top bit does not spread: high -1 and low -10 give -10.
        // Without a high part the low one is itself signed.
        const int64_t dist =
            lpDistanceToMoveHigh
                ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                : int64_t(lDistanceToMove);
        int64_t base;
        if (dwMoveMethod == FILE_BEGIN) {
            base = 0;
        } else if (dwMoveMethod == FILE_CURRENT) {
            // A seek by 0 only asks for the current position; nothing moves until the checks below
            // have passed.
            base = lseek(f->fd, 0, SEEK_CUR);
        } else if (dwMoveMethod == FILE_END) {
            struct stat st;
            base = fstat(f->fd, &st) == 0 ? int64_t(st.st_size) : -1;
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if (base < 0) {
            set_error_from_errno(errno);
            return INVALID_SET_FILE_POINTER;
        }
        const int64_t pos = base + dist;
        // Refused before the seek, so the file position stays where it was.
        if (pos < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return INVALID_SET_FILE_POINTER;
        }
        // Without a high part the caller gets just 32 bits back, so the position must fit them and
        // must not equal the failure value 0xFFFFFFFF.
        if (!lpDistanceToMoveHigh && pos > int64_t(0xFFFFFFFE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if (lseek(f->fd, off_t(pos), SEEK_SET) < 0) {
            set_error_from_errno(errno);
            return INVALID_SET_FILE_POINTER;
        }
        if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(uint64_t(pos) >> 32);
        // A low part of all ones is also the failure value: the last error tells them apart.
        if (DWORD(pos) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
        return DWORD(pos);
    });
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    return guarded(INVALID_FILE_SIZE, [&]() -> DWORD {
        const auto f = file_of(hFile);
        if (!f) return INVALID_FILE_SIZE;
        struct stat st;
        if (fstat(f->fd, &st) != 0) {
            set_error_from_errno(errno);
            return INVALID_FILE_SIZE;
        }
        if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        // A size whose low half is all ones looks like failure, so a caller must look at the last
        // error, which is cleared here for that case.
        if (DWORD(st.st_size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
        return DWORD(st.st_size);
    });
}

BOOL FlushFileBuffers(HANDLE hFile) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f = file_of(hFile);
        if (!f) return FALSE;
        if (!f->can_write) return fail(ERROR_ACCESS_DENIED);
        // EINVAL means that the descriptor's kind, such as a pipe, cannot be synced; there is
        // nothing to flush, so this counts as success.
        if (fsync(f->fd) != 0 && errno != EINVAL) return fail_errno(errno);
        return TRUE;
    });
}

BOOL SetEndOfFile(HANDLE hFile) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f = file_of(hFile);
        if (!f) return FALSE;
        if (!f->can_write) return fail(ERROR_ACCESS_DENIED);
        // The current position becomes the length. At position 100 a longer file is cut, and a
        // 40-byte file grows with bytes 40 to 99 reading as zeros.
        const off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return fail_errno(errno);
        return TRUE;
    });
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f = file_of(hFile);
        if (!f) return FALSE;
        struct stat st;
        if (fstat(f->fd, &st) != 0) return fail_errno(errno);
        if (lpCreationTime) *lpCreationTime = filetime_from_timespec(st.st_mtim);
        if (lpLastAccessTime) *lpLastAccessTime = filetime_from_timespec(st.st_atim);
        if (lpLastWriteTime) *lpLastWriteTime = filetime_from_timespec(st.st_mtim);
        return TRUE;
    });
}

// The creation time is accepted but ignored, as the parameter is left unnamed.
BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto f = file_of(hFile);
        if (!f) return FALSE;
        if (!f->can_write) return fail(ERROR_ACCESS_DENIED);
        // Null, zero and all-ones leave a time as it is.
        auto pick = [](const FILETIME* ft) {
            if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
                (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu))
                return timespec{0, UTIME_OMIT};
            return timespec_from_filetime(*ft);
        };
        // futimens takes the access time first and the modification time second.
        const timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
        if (futimens(f->fd, times) != 0) return fail_errno(errno);
        return TRUE;
    });
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        if (!native_for(lpFileName, native)) return FALSE;
        struct stat st;
        // lstat looks at a link itself, since unlink removes the link and not its target.
        if (lstat(native.c_str(), &st) != 0) return fail_errno(errno, &native);
        // unlink goes by the folder's permissions and would delete a read-only file, so the
        // attribute has to be checked here.
        if (S_ISDIR(st.st_mode) || read_only(st)) return fail(ERROR_ACCESS_DENIED);
        if (open_against_delete(st)) return fail(ERROR_SHARING_VIOLATION);
        if (unlink(native.c_str()) != 0) return fail_errno(errno, &native);
        return TRUE;
    });
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, 0);
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    return guarded(FALSE, [&]() -> BOOL {
        if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return fail(ERROR_NOT_SUPPORTED);
        std::string src, dst;
        if (!native_for(lpExistingFileName, src) || !native_target(lpNewFileName, dst)) return FALSE;
        struct stat sst, dst_st;
        if (lstat(src.c_str(), &sst) != 0) return fail_errno(errno, &src);
        // Moving takes the old name away, so it needs the same consent from open handles as
        // deleting does.
        if (open_against_delete(sst)) return fail(ERROR_SHARING_VIOLATION);
        const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
        bool target_exists = lstat(dst.c_str(), &dst_st) == 0;
        if (target_exists && dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) {
            // The file itself under the same name, or a second link to it.
            if (dst == src) return TRUE;
            target_exists = false;
        }
        if (target_exists) {
            if (!replace) return fail(ERROR_ALREADY_EXISTS);
            // Only a file may replace a file; folders on either side and read-only targets are
            // refused, although rename itself pays no heed to the target's mode.
            if (S_ISDIR(dst_st.st_mode) || S_ISDIR(sst.st_mode) || read_only(dst_st))
                return fail(ERROR_ACCESS_DENIED);
            if (open_against_delete(dst_st)) return fail(ERROR_SHARING_VIOLATION);
        }
        // The check above can be outdated by now. Without the replace flag the kernel makes the
        // final decision, and a target created in the meantime gives EEXIST below.
        const int rc = replace ? rename(src.c_str(), dst.c_str())
                               : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
        if (rc != 0) {
            const int err = errno;
            if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS);
            // EXDEV means that source and target lie on different file systems, where rename
            // cannot work. Copying instead takes the caller's permission and a regular file; a
            // folder fails with the error of the rename.
            if (err != EXDEV || !(dwFlags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(sst.st_mode))
                return fail_errno(err, &dst);
            const int fd = open(src.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return fail_errno(errno, &src);
            const bool copied = copy_contents(fd, sst, dst, replace);
            close(fd);
            if (!copied) return FALSE;
            // The source goes only after the copy stands complete under its final name. If this
            // step fails, both files remain and the call reports the failure.
            if (unlink(src.c_str()) != 0) return fail_errno(errno, &src);
        }
        // The name change is in the target's folder, so that folder is what gets flushed.
        if (dwFlags & MOVEFILE_WRITE_THROUGH) sync_folder(parent_of(dst));
        return TRUE;
    });
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string src, dst;
        if (!native_for(lpExistingFileName, src) || !native_target(lpNewFileName, dst)) return FALSE;
        const int fd = open(src.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail_errno(errno, &src);
        struct stat sst, dst_st;
        BOOL ok = FALSE;
        if (fstat(fd, &sst) != 0) {
            fail_errno(errno);
        } else if (S_ISDIR(sst.st_mode)) {
            fail(ERROR_ACCESS_DENIED);
        } else {
            // Filled in a scope of its own because open_against_delete below takes the same mutex,
            // which cannot be locked twice by one thread.
            bool busy;
            {
                OpenFiles& o = open_files();
                std::lock_guard lock(o.mutex);
                // The copy reads the source and does not share writing, so a source open for
                // writing in this process is refused even if that handle shares reading.
                busy = share_conflict(sst, true, false, false, FILE_SHARE_READ | FILE_SHARE_DELETE);
            }
            if (busy) {
                fail(ERROR_SHARING_VIOLATION);
            } else if (lstat(dst.c_str(), &dst_st) == 0) {
                // The order sets the error: an existing target comes first when the caller forbids
                // it, then copying a file onto itself, then folders and read-only files, and last
                // a target held open.
                if (bFailIfExists)
                    fail(ERROR_FILE_EXISTS);
                else if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)
                    fail(ERROR_SHARING_VIOLATION);
                else if (S_ISDIR(dst_st.st_mode) || read_only(dst_st))
                    fail(ERROR_ACCESS_DENIED);
                else if (open_against_delete(dst_st))
                    fail(ERROR_SHARING_VIOLATION);
                else
                    ok = copy_contents(fd, sst, dst, true);
            } else {
                // No target was seen, but one may appear during the copy; with bFailIfExists set
                // it is then left alone and the call fails.
                ok = copy_contents(fd, sst, dst, !bFailIfExists);
            }
        }
        // The last error set above survives this, since it is kept apart from errno.
        close(fd);
        return ok;
    });
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        if (!native_for(lpPathName, native)) return FALSE;
        if (mkdir(native.c_str(), 0777) != 0) {
            // The general table turns EEXIST into ERROR_FILE_EXISTS and may call ENOENT a missing
            // file, so both are answered here with the codes for folders.
            if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
            if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
            return fail_errno(errno, &native);
        }
        return TRUE;
    });
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        if (!native_for(lpPathName, native)) return FALSE;
        struct stat st;
        if (lstat(native.c_str(), &st) != 0) return fail_errno(errno, &native);
        // lstat does not follow links, so a link to a folder is refused here as well.
        if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
        if (rmdir(native.c_str()) != 0) {
            // Systems may report a folder that is not empty with either of the two values.
            if (errno == ENOTEMPTY || errno == EEXIST) return fail(ERROR_DIR_NOT_EMPTY);
            return fail_errno(errno, &native);
        }
        return TRUE;
    });
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    return guarded(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
        std::string native;
        if (!native_for(lpFileName, native)) return INVALID_FILE_ATTRIBUTES;
        struct stat st;
        if (stat(native.c_str(), &st) != 0 && lstat(native.c_str(), &st) != 0) {
            set_error_from_errno(errno, native.c_str());
            return INVALID_FILE_ATTRIBUTES;
        }
        return attributes_of(native, st);
    });
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    return guarded(FALSE, [&]() -> BOOL {
        std::string native;
        if (!native_for(lpFileName, native)) return FALSE;
        struct stat st;
        if (stat(native.c_str(), &st) != 0) return fail_errno(errno, &native);
        // Only regular files carry a read-only attribute here, so for folders and devices the call
        // succeeds without doing anything.
        if (!S_ISREG(st.st_mode)) return TRUE;
        mode_t mode = st.st_mode & 07777;
        // Setting the attribute takes write permission from everyone, while clearing it gives it
        // back to the owner alone: 0664 becomes 0444 and then 0644.
        if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            mode &= ~mode_t(0222);
        else if (!(mode & S_IWUSR))
            mode |= S_IWUSR;
        // An unchanged mode skips chmod, so a call that touches only other attributes does not
        // fail on a file owned by someone else.
        if (mode != (st.st_mode & 07777) && chmod(native.c_str(), mode) != 0)
            return fail_errno(errno, &native);
        return TRUE;
    });
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    return guarded(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        if (!lpFindFileData || !lpFileName) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const std::string_view spec = lpFileName;
        // Only the last component may hold wildcards; the part before it has to name one existing
        // folder.
        const std::string_view pattern = path_filename(spec);
        const std::string dir_part(path_dirname(spec));
        std::string dir = ".";
        if (!dir_part.empty() && !native_for(dir_part.c_str(), dir)) {
            // A wildcard or control character in the folder part is an invalid name to native_for,
            // but for a search it means that the folder cannot be found.
            if (GetLastError() == ERROR_INVALID_NAME) SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        for (char c : pattern) {
            if (static_cast<unsigned char>(c) < 32) {
                SetLastError(ERROR_INVALID_NAME);
                return INVALID_HANDLE_VALUE;
            }
        }
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // Tested after the folder, so a missing folder is reported as such even when no pattern
        // follows it.
        if (pattern.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        DIR* d = opendir(dir.c_str());
        if (!d) {
            set_error_from_errno(errno);
            return INVALID_HANDLE_VALUE;
        }
        const std::string prefix = dir == "/" ? "/" : dir + "/";
        auto search = std::make_shared<FindObject>();
        // Matching and the result use the name as the program sees it, while reading the
        // attributes needs the name on disk, so both are kept.
        std::vector<std::pair<std::string, std::string>> found;  // program name, native name
        while (const dirent* e = readdir(d)) {
            const std::string_view n = e->d_name;
            // These two are added separately below, so that they come first and can be left out
            // for a drive's root.
            if (n == "." || n == "..") continue;
            std::string pn = name_for_program(n);
            if (name_matches(pattern, pn)) found.emplace_back(std::move(pn), std::string(n));
        }
        closedir(d);
        // readdir gives no particular order. Names are sorted without regard to case, and names
        // that differ only in case fall back to their native bytes, so the order is the same each
        // time.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            const int c = cp1252_icompare(a.first, b.first);
            return c != 0 ? c < 0 : a.second < b.second;
        });

        // A drive's root has no "." and "..", as on Windows.
        const std::string_view rest = dir_part.size() >= 2 && dir_part[1] == ':'
                                          ? std::string_view(dir_part).substr(2)
                                          : std::string_view(dir_part);
        const bool drive_root =
            dir == "/" || (!dir_part.empty() && std::all_of(rest.begin(), rest.end(), path_is_sep));
        WIN32_FIND_DATAA data;
        if (!drive_root) {
            for (const char* dot : {".", ".."})
                if (name_matches(pattern, dot) && fill_find_data(data, dot, prefix + dot, true))
                    search->entries.push_back(data);
        }
        // An entry that has vanished since the listing, or whose name is too long for the
        // structure, is left out silently.
        for (const auto& [pn, nn] : found)
            if (fill_find_data(data, pn, prefix + nn, false)) search->entries.push_back(data);
        if (search->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        *lpFindFileData = search->entries[0];
        // Entry 0 has just been handed out, so FindNextFileA starts at 1.
        search->next = 1;
        return kobject_add(std::move(search));
    });
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto search = kobject_as<FindObject>(hFindFile);
        if (!search) return fail(ERROR_INVALID_HANDLE);
        if (!lpFindFileData) return fail(ERROR_INVALID_PARAMETER);
        // An exhausted search stays valid and keeps answering this until FindClose.
        if (search->next >= search->entries.size()) return fail(ERROR_NO_MORE_FILES);
        *lpFindFileData = search->entries[search->next++];
        return TRUE;
    });
}

BOOL FindClose(HANDLE hFindFile) {
    return guarded(FALSE, [&]() -> BOOL {
        // The type check keeps this call from closing a file or mapping handle passed by mistake.
        if (!kobject_as<FindObject>(hFindFile)) return fail(ERROR_INVALID_HANDLE);
        return CloseHandle(hFindFile);
    });
}

namespace {

// A read-only mapping keeps its own descriptor, so that it outlives the file's handle.
class MappingObject : public KernelObject {
public:
    int fd = -1;
    // The length that views are checked against, fixed when the mapping is made.
    uint64_t size = 0;
    ~MappingObject() override {
        if (fd >= 0) close(fd);
    }
};

// The views mapped, by address, with their lengths for munmap.
struct Views {
    std::mutex mutex;
    // munmap needs the length, but UnmapViewOfFile is given just an address, so each view's length
    // is remembered here.
    std::map<const void*, size_t> lengths;
};

Views& views() {
    static Views* v = new Views;
    return *v;
}

// Windows places views at multiples of 64 KB, and programs written for it expect other offsets to
// be refused.
constexpr uint64_t kViewAlign = 65536;

}  // namespace

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName) {
    return guarded(HANDLE(nullptr), [&]() -> HANDLE {
        if (lpName || flProtect != PAGE_READONLY) return fail(ERROR_NOT_SUPPORTED), nullptr;
        const auto f = file_of(hFile);
        if (!f) return nullptr;
        if (!f->can_read) return fail(ERROR_ACCESS_DENIED), nullptr;
        struct stat st;
        if (fstat(f->fd, &st) != 0) return fail_errno(errno), nullptr;
        uint64_t size = uint64_t(dwMaximumSizeHigh) << 32 | dwMaximumSizeLow;
        // A maximum size of zero stands for the whole file. An empty file still has nothing to map
        // and fails on the next line.
        if (size == 0) size = uint64_t(st.st_size);
        if (size == 0) return fail(ERROR_FILE_INVALID), nullptr;
        // Growing the file to the size asked would need write access.
        if (size > uint64_t(st.st_size)) return fail(ERROR_ACCESS_DENIED), nullptr;
        auto m = std::make_shared<MappingObject>();
        // The duplicate belongs to the mapping object, so closing the file handle leaves the
        // mapping usable.
        m->fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
        if (m->fd < 0) return fail_errno(errno), nullptr;
        m->size = size;
        return kobject_add(m);
    });
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    return guarded(LPVOID(nullptr), [&]() -> LPVOID {
        const auto m = kobject_as<MappingObject>(hFileMappingObject);
        if (!m) return fail(ERROR_INVALID_HANDLE), nullptr;
        if (dwDesiredAccess != FILE_MAP_READ) return fail(ERROR_ACCESS_DENIED), nullptr;
        const uint64_t offset = uint64_t(dwFileOffsetHigh) << 32 | dwFileOffsetLow;
        // Offset 65536 is accepted, 4096 is not.
        if (offset % kViewAlign) return fail(ERROR_MAPPED_ALIGNMENT), nullptr;
        // The offset is tested first so that the subtraction cannot wrap, and comparing with what
        // remains avoids an overflow in offset plus length.
        if (offset >= m->size || dwNumberOfBytesToMap > m->size - offset)
            return fail(ERROR_ACCESS_DENIED), nullptr;
        // Zero maps everything from the offset to the end: a mapping of 100000 bytes at offset
        // 65536 gives a view of 34464.
        const size_t n = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size_t(m->size - offset);
        // The kernel keeps the file alive for the view, so the view outlives both the mapping
        // handle and its descriptor.
        void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE, m->fd, off_t(offset));
        if (p == MAP_FAILED) return fail_errno(errno), nullptr;
        Views& v = views();
        std::lock_guard lock(v.mutex);
        v.lengths[p] = n;
        return p;
    });
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
    return guarded(FALSE, [&]() -> BOOL {
        Views& v = views();
        std::lock_guard lock(v.mutex);
        // Only the exact address that MapViewOfFile returned is known; a pointer into the middle
        // of a view is refused.
        const auto it = v.lengths.find(lpBaseAddress);
        if (it == v.lengths.end()) return fail(ERROR_INVALID_ADDRESS);
        // Unmapping and erasing share one lock. The kernel may give the freed address to another
        // thread at once, and that thread's new entry has to wait until the old one is gone, or it
        // would be erased instead.
        munmap(const_cast<void*>(it->first), it->second);
        v.lengths.erase(it);
        return TRUE;
    });
}

// The first value makes CreateFileA fail where it could create or change a file, the second makes
// WriteFile fail. Each stays in force for the whole process until set back to 0.
void vxwin_set_file_faults(int create_errno_, int write_errno_) {
    create_errno.store(create_errno_, std::memory_order_relaxed);
    write_errno.store(write_errno_, std::memory_order_relaxed);
}
