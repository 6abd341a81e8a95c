// The kernel's file functions over the platform layer's files: status codes from the system's
// errors, paths, file types, lines out of blocks and the search for a file by name through a
// directory tree with its cache file.

#include "vxk/files.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "instance.h"
#include "seam.h"
#include "vxk/date.h"
#include "vxk/fal.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace {

// Turns the platform layer's file calls into kernel functions that answer 0 or a status code,
// which fim_status takes from the last system error. Handles opened here are kept in one shared
// set, so that fim_fcall can close whatever is left over. An open with FIM_SEARCH that misses goes
// on to find_file, which looks the bare name up in a tree held in memory, in a cache file or in a
// fresh walk of the folders. That tree is shared state too, and an open without FIM_SEARCH drops
// it. The remaining functions build type names and magic texts from string resources, handle paths
// and take lines out of memory blocks.
vxk_seam::WriteFault write_fault = nullptr;

// Files opened through this layer and not yet closed.
std::set<int>& open_files()
{
    // Built on the first call, so it can be used even from another file's static initialiser.
    static std::set<int> files;
    return files;
}

// Widening through intptr_t keeps the sign, so -1 becomes INVALID_HANDLE_VALUE with 64-bit handles
// too.
HANDLE to_handle(int fh) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fh)); }

// A kernel code for a failed system call.
int32_t last_error() { return fim_status(-1); }

// Takes a handle from the lowest file level into the open set; its failure as a kernel code.
int32_t system_open(int fh, int* pfh)
{
    *pfh = fh;
    // No other system call may come between the failed open and this point, because last_error
    // reads the thread's last error. *pfh already holds the negative value.
    if (fh < 0)
        return last_error();
    open_files().insert(fh);
    return 0;
}

int32_t open_mode(const char* pfspec, int16_t mode, int* pfh) { return system_open(Fopen(pfspec, mode), pfh); }

int32_t system_close(int fh)
{
    // Taken out before the close, so that fim_fcall cannot close the same number again, even when
    // CloseHandle fails.
    open_files().erase(fh);
    return CloseHandle(to_handle(fh)) ? 0 : last_error();
}

// ---- the file tree ----

constexpr char kTreeMagic[] = "FILETREE0110";
// The 12 characters of the magic without its terminator. In the cache file the tree's strings
// follow directly.
constexpr size_t kTreeMagicLen = 12;
constexpr char kTreeFile[] = "FILETREE.FNT";
constexpr int kTreeDepth = 32;                 // deeper folders (or link loops) are not listed
constexpr size_t kTreeMaxBytes = 16u << 20;    // a larger tree or cache file is not used

// Zero-terminated strings: an empty one introduces a folder (the next string, relative to the
// start folder); every other one names a file of the folder introduced last.
struct Tree {
    // False in a fresh Tree, which is what free_tree leaves behind; the other fields count only
    // while this is true.
    bool present = false;
    bool from_cache = false;  // read from the cache file, which may be stale
    std::string start;        // the folder it was made for
    std::string data;
};

Tree& tree()
{
    static Tree t;
    return t;
}

// Assigns over the one static object, so references from tree() stay valid. find_file relies on
// this when it fills t after a call here.
void free_tree() { tree() = Tree{}; }

// A folder named in a tree stays below the start folder.
bool safe_relative(std::string_view rel)
{
    if (rel.empty())
        return true;
    if (vxwin::path_is_absolute(rel))
        return false;
    size_t i = 0;
    // Compares whole parts only: "a\.." is split into "a" and ".." and refused, while "a..b"
    // passes. The loop also runs for i == rel.size(), where substr gives an empty part.
    while (i <= rel.size()) {
        size_t j = i;
        while (j < rel.size() && !vxwin::path_is_sep(rel[j]))
            ++j;
        if (rel.substr(i, j - i) == "..")
            return false;
        i = j + 1;
    }
    return true;
}

// The folder (relative) that holds name, or false.
bool search_tree(const std::string& data, std::string_view name, std::string* dir)
{
    std::string_view current;
    size_t i = 0;
    // With the strings "", "", "A.FNT", "", "SUB", "B.FNT", a search for "b.fnt" passes the start
    // folder (""), then takes "SUB" as current and answers it. The first match wins, and as
    // build_tree puts files before subfolders, a file in a folder comes before the same name
    // further down.
    while (i < data.size()) {
        const size_t end = data.find('\0', i);
        // A string without its terminator ends the search as not found instead of reading past the
        // data.
        if (end == std::string::npos)
            return false;
        std::string_view s(data.data() + i, end - i);
        i = end + 1;
        if (s.empty()) {
            const size_t e2 = data.find('\0', i);
            if (e2 == std::string::npos)
                return false;
            current = std::string_view(data.data() + i, e2 - i);
            // A match in a folder that safe_relative refuses is passed over, and the search goes
            // on behind it.
            i = e2 + 1;
        } else if (vxwin::cp1252_iequal(s, name) && safe_relative(current)) {
            *dir = std::string(current);
            return true;
        }
    }
    return false;
}

std::string join_relative(const std::string& base, std::string_view rel)
{
    std::string out = base;
    size_t i = 0;
    while (i < rel.size()) {
        size_t j = i;
        while (j < rel.size() && !vxwin::path_is_sep(rel[j]))
            ++j;
        // Empty parts, from doubled or trailing separators, are dropped; an empty rel gives base
        // unchanged.
        if (j > i)
            out = vxwin::path_join(out, rel.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Lists a folder's files, then its subfolders, so that every name follows its own folder.
void build_tree(const std::string& start, const std::string& rel, int depth, std::string& data)
{
    // The introducing empty string and the folder name are written before the folder is opened, so
    // one that cannot be listed stays in the data as a folder without files. For the start folder
    // rel is empty, so the data begins with two zero bytes.
    data += '\0';
    data += rel;
    data += '\0';
    std::vector<std::string> subdirs;
    WIN32_FIND_DATAA fd;
    const std::string folder = join_relative(start, rel);
    HANDLE h = FindFirstFileA(vxwin::path_join(folder, "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Entering these two would walk the folder itself or its parent again.
            if (name != "." && name != "..")
                subdirs.push_back(name);
        } else if (!name.empty() && data.size() < kTreeMaxBytes) {
            data += name;
            data += '\0';
        }
    } while (FindNextFileA(h, &fd));
    // Closed before going down, so only one search handle is open at a time, however deep the tree
    // is.
    FindClose(h);
    // The start folder has depth 0, so folders at depth 32 still have their files listed, but not
    // their subfolders.
    if (depth >= kTreeDepth)
        return;
    for (const std::string& d : subdirs) {
        if (data.size() >= kTreeMaxBytes)
            return;
        build_tree(start, rel.empty() ? d : rel + "\\" + d, depth + 1, data);
    }
}

bool read_cache(const std::string& cache, std::string* data)
{
    int fh;
    // Uses open_mode because fim_fopen would drop the tree and call usi_mset.
    if (open_mode(cache.c_str(), FIM_READ, &fh) < 0)
        return false;
    int32_t size = -1;
    // Both limits are checked before size is used: at least 12 bytes, so that the subtraction
    // below cannot wrap, and at most kTreeMaxBytes, so that no larger file is taken into memory.
    bool ok = fim_fsize(fh, &size) == 0 && size >= static_cast<int32_t>(kTreeMagicLen) &&
              static_cast<size_t>(size) <= kTreeMaxBytes;
    char magic[kTreeMagicLen];
    ok = ok && fim_fread(fh, kTreeMagicLen, magic) == 0 && std::memcmp(magic, kTreeMagic, kTreeMagicLen) == 0;
    if (ok) {
        data->assign(static_cast<size_t>(size) - kTreeMagicLen, '\0');
        // A file of exactly 12 bytes is an empty tree: nothing is left to read, and a search in it
        // finds nothing.
        ok = data->empty() || fim_fread(fh, static_cast<uint32_t>(data->size()), data->data()) == 0;
    }
    system_close(fh);
    // A cut-off cache ends inside a string.
    return ok && (data->empty() || data->back() == '\0');
}

void write_cache(const std::string& cache, const std::string& data)
{
    int fh;
    // data may be the shared tree's own string, as it is when find_file calls, so it must not be
    // read after free_tree.
    if (system_open(Fcreate(cache.c_str(), 0), &fh) < 0) {
        free_tree();
        return;
    }
    bool ok = fim_fwrite(fh, kTreeMagicLen, kTreeMagic) == 0 &&
              fim_fwrite(fh, static_cast<uint32_t>(data.size()), data.data()) == 0;
    // The close stands left of &&, so it runs even after a failed write, and its own failure
    // counts as well.
    ok = system_close(fh) == 0 && ok;
    // A cache file that was only partly written is removed, after the close, so that a later
    // search does not read it.
    if (!ok) {
        DeleteFileA(cache.c_str());
        free_tree();
    }
}

// Looks the name of pfspec up in the tree below its folder and opens what it finds; pfspec (of
// FIM_PATHLEN characters) then names the file found.
int32_t find_file(char* pfspec, int16_t mode, int* pfh)
{
    char start[FIM_PATHLEN], name[FIM_PATHLEN];
    fim_fssplit(pfspec, start, name);
    // A path that ends in a separator has no name to look for.
    if (!name[0])
        return FIM_ENOFILE;
    const bool use_cache = (set_mmpb()->xflags & MMPB_X_FONTFILETREE) != 0;
    const std::string cache = vxwin::path_join(start, kTreeFile);
    // The second round comes only when a tree from the cache file named a file that is no longer
    // there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Tree& t = tree();
        std::string rel;
        bool found = false, built = false;
        // A tree serves one start folder only; for another one it is dropped, and the cache file
        // there gets its turn.
        if (t.present && t.start != start)
            free_tree();
        if (t.present) {
            found = search_tree(t.data, name, &rel);
            // The file may have been added since the tree was made, so a miss goes straight on to
            // a new walk, without trying the cache file.
            if (!found)
                free_tree();
        } else if (use_cache) {
            std::string data;
            if (read_cache(cache, &data)) {
                usi_mset(USI_BUSYFILE);
                found = search_tree(data, name, &rel);
                if (found)
                    t = Tree{true, true, start, std::move(data)};
            }
        }
        if (!found) {
            std::string data;
            build_tree(start, "", 0, data);
            found = search_tree(data, name, &rel);
            // The folders have just been walked, so this miss is final, and a tree without the
            // name is not kept.
            if (!found)
                return FIM_ENOFILE;
            t = Tree{true, false, start, std::move(data)};
            built = true;
        }
        const std::string path = vxwin::path_join(join_relative(start, rel), name);
        // pfspec has room for FIM_PATHLEN characters with the terminator, so a longer path is
        // refused before anything is opened.
        if (path.size() >= FIM_PATHLEN)
            return FIM_ENOFILE;
        int32_t r = open_mode(path.c_str(), mode, pfh);
        // Only a tree from the cache file is taken as stale here; with a tree from a walk the
        // error goes back to the caller.
        if ((r == FIM_ENOFILE || r == FIM_ENOPATH) && t.from_cache) {
            DeleteFileA(cache.c_str());
            free_tree();
            continue;
        }
        // pfspec changes only on success, so after a failure the caller still has the name it
        // asked for.
        if (r == 0)
            std::memcpy(pfspec, path.c_str(), path.size() + 1);
        // Written only after a fresh walk. r is already fixed, so a failure to write the cache
        // does not change the answer, though it drops the tree.
        if (use_cache && built)
            write_cache(cache, t.data);
        return r;
    }
    return FIM_ENOFILE;
}

// ---- file types ----

struct FileType {
    const char* tag;     // after "NRV VELMORA " (container files)
    const char* suffix;  // after "VELMORA"
    uint16_t singular;   // string ids of the display names
    uint16_t plural;
};

// fim_magic and fim_pftname index this table directly by type number, so the order of the entries
// is fixed. Entries with neither tag nor suffix have display names but no magic text.
const FileType kTypes[] = {
    {nullptr, nullptr, IDS_FT_SETUP, IDS_FT_SETUP_P},
    {" VDK", nullptr, IDS_DOCUMENT, IDS_PATH_DOCUMENTS},
    {" VSE", nullptr, IDS_FT_PAGE, IDS_PATH_PAGES},
    {" VLT", nullptr, IDS_FT_LAYOUT, IDS_PATH_LAYOUTS},
    {" VTD", nullptr, IDS_FT_TEXT, IDS_PATH_TEXT},
    {nullptr, "VFN", IDS_FT_FONT, IDS_PATH_FONTS},
    {" VRD", nullptr, IDS_FT_PICTURE, IDS_PATH_PICTURES},
    {" VVD", nullptr, IDS_FT_VECTOR, IDS_PATH_VECTORS},
    {nullptr, "VPD", IDS_FT_PRINTER, IDS_PATH_SCANNERS},
    {nullptr, "VXM", IDS_FT_MODULE, IDS_PATH_MODULES},
    {" VMA", nullptr, IDS_FT_TEXTMACRO, IDS_PATH_TEXTMACROS},
    {nullptr, nullptr, IDS_FT_DICTIONARY, IDS_PATH_DICTIONARIES},
    {nullptr, nullptr, IDS_FT_VIRTUALMEM, IDS_FT_VIRTUALMEM_P},
    {" VST", nullptr, IDS_FT_TEXTSTYLE, IDS_PATH_TEXTSTYLES},
    {nullptr, "VXM", IDS_FT_IMEXDRIVER, IDS_PATH_IMEXDRIVERS},
    {" VKL", nullptr, IDS_FT_GRADCURVE, IDS_PATH_GRADCURVES},
    {nullptr, "VKT", IDS_FT_COMMANDKEY, IDS_PATH_COMMANDKEYS},
    {" LUT", nullptr, IDS_FT_COLORTABLE, IDS_PATH_COLORTABLES},
    {" VRI", nullptr, IDS_FT_RASTER, IDS_PATH_RASTERS},
    {" PLN", nullptr, IDS_FT_PLANE, IDS_PATH_PLANES},
    {nullptr, nullptr, IDS_FT_HELPFILE, IDS_PATH_HELPFILES},
};
constexpr int kTypeCount = static_cast<int>(sizeof kTypes / sizeof kTypes[0]);

// A kernel string; empty when the resource does not hold it.
void kernel_string(uint16_t id, char* dst, size_t size)
{
    dst[0] = '\0';
    LoadStringA(vxk_rt::kernel_instance(), id, dst, static_cast<int>(size));
}

// Copies at most size - 1 characters and terminates; answers whether all of src fitted.
bool copy_cut(char* dst, std::string_view src, size_t size)
{
    // With no room even for a terminator nothing is written, and only an empty source counts as
    // fitting.
    if (size == 0)
        return src.empty();
    // With size 4, "abc" is copied whole and answers true; "abcd" is cut to "abc" and answers
    // false.
    const size_t n = src.size() < size ? src.size() : size - 1;
    std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n == src.size();
}

HANDLE search_handle(const DIRENT* pde)
{
    HANDLE h;
    // The handle lies in the first bytes of resvd; memcpy reads it whatever its alignment.
    std::memcpy(&h, pde->resvd, sizeof h);
    return h;
}

int32_t search_status()
{
    const DWORD e = GetLastError();
    // ERROR_NO_MORE_FILES is 18, which fim_status would turn into FIM_EMFILE, so the end of a
    // search has to be caught here first.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? FIM_ENOFILE : fim_status(-1);
}

}  // namespace

namespace vxk_seam {
// fim_fwrite asks the hook before each write; a null pointer switches it off.
void set_write_fault(WriteFault fault) { write_fault = fault; }
}  // namespace vxk_seam

int32_t fim_status(int32_t code)
{
    // Only the sign of code counts. For a negative one the answer comes from the last error, so
    // call this directly after the failed call.
    if (code >= 0)
        return 0;
    switch (GetLastError()) {
    case 2: case 110:
        return FIM_ENOFILE;
    case 3: case 161: case 267:
        return FIM_ENOPATH;
    case 4: case 18:
        return FIM_EMFILE;
    case 5: case 16: case 32: case 33: case 80: case 82: case 108: case 167: case 183:
        return FIM_EACCESS;
    case 8: case 14:
        return FIM_ENOMEM;
    case 15: case 1200:
        return FIM_EDRIVE;
    case 19:
        return FIM_EPROTECT;
    case 25: case 107: case 131:
        return FIM_ESEEK;
    case 26: case 27: case 1392: case 1393:
        return FIM_EDATA;
    case 29:
        return FIM_EWRITE;
    case 30:
        return FIM_EREAD;
    case 38:
        return FIM_EEOF;
    case 39: case 112:
        return FIM_EFULL;
    case 1006:
        return FIM_EINVALID;
    case 206:
        return FIM_ENAMELONG;
    // An error without a case of its own, 0 included, still gets a kernel code.
    default:
        return FIM_EOTHER;
    }
}

int32_t fim_fopen(char* pfspec, int16_t mode, int* pfh)
{
    const bool search = (mode & FIM_SEARCH) != 0;
    // After this, the next searching open has to read the cache file or walk the folders again.
    if (!search)
        fim_rmtree();
    usi_mset(USI_BUSYFILE);
    int32_t r = open_mode(pfspec, mode, pfh);
    // Only a missing file starts the search; other failures, such as FIM_EACCESS, go back as they
    // are.
    if (r == FIM_ENOFILE && search)
        r = find_file(pfspec, mode, pfh);
    // After a success USI_BUSYFILE stays set; fim_fclose sets USI_ARROW.
    if (r < 0) {
        usi_mset(USI_ARROW);
        *pfh = -1;
    }
    return r;
}

int32_t fim_bfopen(char* pfspec, int16_t mode, int* pfh, int32_t) { return fim_fopen(pfspec, mode, pfh); }

int32_t fim_fcreate(const char* pfspec, int16_t attrib, int* pfh)
{
    usi_mset(USI_BUSYFILE);
    // The tree is left alone. A new file missing from it can still be found, because a miss in
    // find_file leads to a new walk.
    int32_t r = system_open(Fcreate(pfspec, attrib), pfh);
    if (r < 0)
        usi_mset(USI_ARROW);
    return r;
}

int32_t fim_bfcreate(const char* pfspec, int16_t attrib, int* pfh, int32_t) { return fim_fcreate(pfspec, attrib, pfh); }

int32_t fim_fclose(int fh)
{
    int32_t r = system_close(fh);
    usi_mset(USI_ARROW);
    return r;
}

int32_t fim_fexist(const char* pfspec)
{
    int fh;
    // Existence is tested by opening, so a file that is there but cannot be opened for reading
    // gives its error code, not 0.
    int32_t r = open_mode(pfspec, FIM_READ, &fh);
    if (r == 0)
        system_close(fh);
    // A missing folder is reported like a missing file, so callers need to test for one code only.
    return r == FIM_ENOPATH ? FIM_ENOFILE : r;
}

int32_t fim_fread(int fh, uint32_t size, void* pbuf)
{
    DWORD got = 0;
    if (!ReadFile(to_handle(fh), pbuf, size, &got, nullptr))
        return last_error();
    // ReadFile succeeds at the end of the file with fewer bytes. With 10 of 12 asked for, those 10
    // are in pbuf and the answer is FIM_EEOF.
    return got < size ? FIM_EEOF : 0;
}

int32_t fim_fwrite(int fh, uint32_t size, const void* pbuf)
{
    // The hook makes the write fail like a full disk before anything reaches the file.
    if (write_fault && write_fault())
        return FIM_EFULL;
    DWORD put = 0;
    if (!WriteFile(to_handle(fh), pbuf, size, &put, nullptr))
        return last_error();
    return put < size ? FIM_EFULL : 0;
}

int32_t fim_fseek(int fh, int32_t offset, int16_t mode)
{
    // INVALID_SET_FILE_POINTER can also be a valid low half of a position. Only the last error
    // tells the two apart, so it is cleared first.
    SetLastError(0);
    // mode is passed on unchanged, so it must use the values of FILE_BEGIN, FILE_CURRENT and
    // FILE_END: 0, 1 and 2.
    if (SetFilePointer(to_handle(fh), offset, nullptr, static_cast<DWORD>(mode)) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)
        return last_error();
    return 0;
}

int32_t fim_fsize(int fh, int32_t* psize)
{
    *psize = -1;
    const DWORD size = GetFileSize(to_handle(fh), nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != 0)
        return last_error();
    *psize = static_cast<int32_t>(size);
    return 0;
}

int32_t fim_ftell(int fh, int32_t* ppos)
{
    SetLastError(0);
    // A move by 0 from the current position reads it without changing it.
    const DWORD pos = SetFilePointer(to_handle(fh), 0, nullptr, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != 0)
        return last_error();
    *ppos = static_cast<int32_t>(pos);
    return 0;
}

int32_t fim_fdelete(const char* pfspec)
{
    usi_mset(USI_BUSYFILE);
    // The error is turned into a kernel code before usi_mset, since any system call in there could
    // overwrite it.
    int32_t r = DeleteFileA(pfspec) ? 0 : last_error();
    usi_mset(USI_ARROW);
    return r;
}

int32_t fim_frename(const char* poldspec, const char* pnewspec)
{
    usi_mset(USI_BUSYFILE);
    // MoveFileA does not replace an existing file; it fails with error 183, which becomes
    // FIM_EACCESS.
    int32_t r = MoveFileA(poldspec, pnewspec) ? 0 : last_error();
    usi_mset(USI_ARROW);
    return r;
}

int32_t fim_dfirst(const char* searchSpec, int16_t fAttrib, DIRENT* pde)
{
    return find_first(searchSpec, fAttrib, pde) < 0 ? search_status() : 0;
}

// The end of the list arrives as FIM_ENOFILE, so a loop can tell it from a real failure.
int32_t fim_dnext(DIRENT* pde) { return find_next(pde) < 0 ? search_status() : 0; }

int32_t fim_dflush(DIRENT* pde)
{
    // A search that found nothing has nothing to close; that is no failure here.
    if (search_handle(pde) == INVALID_HANDLE_VALUE)
        return 0;
    return find_flush(pde) < 0 ? last_error() : 0;
}

int32_t fim_dcreate(const char* pdspec) { return CreateDirectoryA(pdspec, nullptr) ? 0 : last_error(); }

int32_t fim_fsmake(char* dst, const char* dir, const char* name, size_t dstsize)
{
    std::string_view n(name);
    // One leading separator is dropped, so "\A.VDK" is joined as "A.VDK"; further ones stay.
    if (!n.empty() && vxwin::path_is_sep(n.front()))
        n.remove_prefix(1);
    const std::string joined = vxwin::path_join(dir, n);
    // On FIM_ENOPATH dst still holds the cut, terminated path, provided dstsize is not 0.
    return copy_cut(dst, joined, dstsize) ? 0 : FIM_ENOPATH;
}

void fim_fssplit(const char* path, char* dir, char* name, size_t dirsize, size_t namesize)
{
    const std::string p(path);  // dir may be path itself
    const size_t s = vxwin::path_last_sep(p);
    // Without a separator the whole path is the name and the folder is empty.
    if (s == std::string::npos) {
        if (name)
            copy_cut(name, p, namesize);
        if (dir)
            copy_cut(dir, "", dirsize);
        return;
    }
    if (name)
        copy_cut(name, std::string_view(p).substr(s + 1), namesize);
    // A separator at position 0 is kept as the folder: "\A" gives "\" and "A", while "X\A" gives
    // "X" and "A".
    if (dir)
        copy_cut(dir, std::string_view(p).substr(0, s == 0 ? 1 : s), dirsize);
}

void fim_magic(int16_t type, char* dst)
{
    dst[0] = '\0';
    char word[FIM_NAMELEN];
    // A negative type asks for the product name alone.
    if (type < 0) {
        kernel_string(IDS_PRODUCT, dst, FIM_MAGICLEN);
        return;
    }
    if (type >= kTypeCount)
        return;
    const FileType& t = kTypes[type];
    kernel_string(IDS_PRODUCT, word, sizeof word);
    std::string s;
    if (t.tag) {
        s = std::string("NRV ") + word + " " + t.tag;
    } else if (t.suffix) {
        s = std::string(word) + t.suffix;
    } else {
        return;
    }
    copy_cut(dst, s, FIM_MAGICLEN);
    // Texts, pictures and vector drawings carry a second text after the first one's terminator.
    const uint16_t second = type == FT_TEXT ? IDS_MAGIC_TEXT
                            : type == FT_PICTURE ? IDS_MAGIC_PICTURE
                            : type == FT_VECTOR ? IDS_MAGIC_VECTOR
                                                : 0;
    if (second) {
        // The second text starts behind the first one's terminator: after 12 characters it begins
        // at index 13. Code that copies or compares the magic as a plain string sees only the
        // first text.
        const size_t at = std::strlen(dst) + 1;
        if (at < FIM_MAGICLEN)
            kernel_string(second, dst + at, FIM_MAGICLEN - at);
    }
}

const char* fim_pftname(int16_t type)
{
    // One buffer serves all calls, so the answer holds only until the next call; fim_ftname copies
    // it out.
    static char buf[FIM_NAMELEN];
    buf[0] = '\0';
    // Bit 15 asks for the plural and the rest is the table index: 0x8001 gives the plural of entry
    // 1. The mask also rules out a negative index, so the upper bound is the only check needed.
    const int t = type & 0x7FFF;
    if (t < kTypeCount)
        kernel_string((type & 0x8000) ? kTypes[t].plural : kTypes[t].singular, buf, sizeof buf);
    return buf;
}

void fim_ftname(int16_t type, char* dst, size_t size) { copy_cut(dst, fim_pftname(type), size); }

int32_t fim_rline(int32_t hbuf, char* pline)
{
    void* p = nullptr;
    uint32_t size = 0;
    // Every way out after this succeeds must pass emm_ewrite, which ends the access to the block.
    int32_t r = emm_write(hbuf, &p, &size);
    if (r < 0)
        return r;
    const char* s = static_cast<const char*>(p);
    if (size == 0) {
        emm_ewrite(hbuf);
        return FIM_EEOF;
    }
    size_t n = 0, i = 0;
    // From "AB\r\nCD" pline gets "AB" and four characters are removed, leaving "CD" for the next
    // call. Carriage returns are dropped wherever they stand in the line.
    for (; i < size && s[i] != '\n'; ++i) {
        if (s[i] == '\r')
            continue;
        // pline must hold FIM_LINELEN characters. A longer line answers FIM_EDATA and stays in the
        // block.
        if (n == FIM_LINELEN - 1) {
            emm_ewrite(hbuf);
            return FIM_EDATA;
        }
        pline[n++] = s[i];
    }
    pline[n] = '\0';
    // A last line without a line feed ends at size, and then there is nothing more to step over.
    if (i < size)
        ++i;  // the line feed
    r = emm_del(hbuf, 0, static_cast<uint32_t>(i));
    emm_ewrite(hbuf);
    return r < 0 ? r : 0;
}

void fim_rmtree() { free_tree(); }

void fim_fcall(int32_t)
{
    // Closes directly, because system_close would erase from the set while this loop runs through
    // it.
    for (int fh : open_files())
        CloseHandle(to_handle(fh));
    open_files().clear();
    usi_mset(USI_ARROW);
}

int32_t fim_velpath(char* pbuf, int32_t size)
{
    char file[FIM_PATHLEN * 4];
    const DWORD n = GetModuleFileNameA(vxk_rt::kernel_instance(), file, sizeof file);
    // n equal to the buffer size means the file name was cut; that and a failure both give an
    // empty folder.
    std::string_view dir = n > 0 && n < sizeof file ? vxwin::path_dirname(file) : std::string_view();
    // Trailing separators go, but a folder that is only a separator keeps it.
    while (dir.size() > 1 && vxwin::path_is_sep(dir.back()))
        dir.remove_suffix(1);
    if (size <= 0)
        return 0;
    copy_cut(pbuf, dir, static_cast<size_t>(size));
    // Counts what was stored, so a path that was cut answers its shortened length.
    return static_cast<int32_t>(std::strlen(pbuf));
}
