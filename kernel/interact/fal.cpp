// The lowest file level over the system's file functions. A failure returns -1 straight after the
// failing call, so that the system's last error still tells why.

#include "vxk/fal.h"

#include <climits>
#include <cstring>
#include <string>

#include "vxk/date.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"

namespace {

constexpr DWORD kMaxPath = 256;  // the longest current directory Dgetpath takes

HANDLE to_handle(int fh) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fh)); }

// The handle as an int; a handle an int cannot carry is closed and counts as no handle left.
int from_handle(HANDLE h)
{
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const intptr_t v = reinterpret_cast<intptr_t>(h);
    if (v > 0 && v <= INT_MAX)
        return static_cast<int>(v);
    CloseHandle(h);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return -1;
}

// The search state in DIRENT.resvd: the search handle, then the attributes asked for.
static_assert(sizeof(HANDLE) + sizeof(int16_t) <= sizeof(DIRENT::resvd));

HANDLE search_of(const DIRENT* pde)
{
    HANDLE h;
    std::memcpy(&h, pde->resvd, sizeof h);
    return h;
}

void set_search(DIRENT* pde, HANDLE h) { std::memcpy(pde->resvd, &h, sizeof h); }

void fill(const WIN32_FIND_DATAA& fd, DIRENT* pde)
{
    static_assert(sizeof fd.cFileName == sizeof pde->fname);
    std::memcpy(pde->fname, fd.cFileName, sizeof pde->fname);
    pde->fname[sizeof pde->fname - 1] = '\0';
    pde->attrib = static_cast<int16_t>(fd.dwFileAttributes & 0xFFFF);
    pde->size = fd.nFileSizeLow;
    FILETIME local;
    SYSTEMTIME st{};
    if (FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local))
        FileTimeToSystemTime(&local, &st);
    dat_dconv(st, &pde->mdate);
    const uint8_t resvd = pde->mtime.resvd;
    dat_tconv(st, &pde->mtime);
    pde->mtime.resvd = resvd;
}

}  // namespace

int Fcreate(const char* pfspec, int16_t attrib)
{
    DWORD attrs = static_cast<DWORD>(attrib) &
                  (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    if (!attrs)
        attrs = FILE_ATTRIBUTE_NORMAL;
    return from_handle(
        CreateFileA(pfspec, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attrs, nullptr));
}

int Fopen(const char* pfspec, int16_t mode)
{
    const int m = mode & 0x7FFF;
    DWORD access = GENERIC_READ | GENERIC_WRITE, share = 0;
    if (m == 0) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
    } else if (m == 1) {
        access = GENERIC_WRITE;
    }
    return from_handle(CreateFileA(pfspec, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int Fclose(int fhandle) { return CloseHandle(to_handle(fhandle)) ? 0 : -1; }

int32_t Fread(int fhandle, uint32_t size, void* pbuf)
{
    DWORD got = 0;
    if (!ReadFile(to_handle(fhandle), pbuf, size, &got, nullptr))
        return -1;
    return static_cast<int32_t>(got);
}

int32_t Fwrite(int fhandle, uint32_t size, const void* pbuf)
{
    DWORD put = 0;
    if (!WriteFile(to_handle(fhandle), pbuf, size, &put, nullptr))
        return -1;
    return static_cast<int32_t>(put);
}

int32_t Fseek(int32_t offset, int fhandle, int16_t mode)
{
    return static_cast<int32_t>(SetFilePointer(to_handle(fhandle), offset, nullptr, static_cast<DWORD>(mode)));
}

int Fdelete(const char* pfspec) { return DeleteFileA(pfspec) ? 0 : -1; }

int Frename(int16_t, const char* poldspec, const char* pnewspec) { return MoveFileA(poldspec, pnewspec) ? 0 : -1; }

int Dcreate(const char* pdspec)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateDirectoryA(pdspec, &sa) ? 0 : -1;
}

int16_t Dgetdrv()
{
    // Only the first character counts, but the call gives nothing unless the whole path fits.
    std::string path(GetCurrentDirectoryA(0, nullptr), '\0');
    if (path.empty() || GetCurrentDirectoryA(static_cast<DWORD>(path.size()), path.data()) == 0 || path[0] == '\\')
        return 2;
    char c = path[0];
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    return static_cast<int16_t>(c - 'A');
}

char* Dgetpath(char* s, int16_t)
{
    char path[kMaxPath + 1];
    s[0] = '\0';
    const DWORD n = GetCurrentDirectoryA(sizeof path, path);
    if (n == 0 || n > kMaxPath)
        return s;
    const char* rest = path;
    if (path[0] == '\\' && path[1] == '\\') {
        // \\server\share\dirs: what follows the share.
        const char* share = std::strchr(path + 2, '\\');
        rest = share ? std::strchr(share + 1, '\\') : nullptr;
        if (!rest)
            rest = "";
    } else if (path[0] != '\0' && path[1] == ':') {
        rest = path + 2;
    }
    std::memmove(s, rest, std::strlen(rest) + 1);
    return s;
}

int find_first(const char* searchSpec, int16_t fAttrib, DIRENT* pde)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(searchSpec, &fd);
    set_search(pde, h);
    std::memcpy(pde->resvd + sizeof h, &fAttrib, sizeof fAttrib);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    fill(fd, pde);
    return 0;
}

int find_next(DIRENT* pde)
{
    WIN32_FIND_DATAA fd;
    if (!FindNextFileA(search_of(pde), &fd))
        return -1;
    fill(fd, pde);
    return 0;
}

int find_flush(DIRENT* pde)
{
    HANDLE h = search_of(pde);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // Marked empty first, so that a second flush cannot close a handle that was given out again.
    set_search(pde, INVALID_HANDLE_VALUE);
    return FindClose(h) ? 0 : -1;
}
