#pragma once
// Inside the file selector: the entries of a listing, the drive table, what the selector keeps
// from one use to the next, one run of its dialog, and what the dialog, its drive code and its
// file manager share.

#include <cstdint>
#include <string>
#include <vector>

#include "dlgkit.h"
#include "vxk/fsel.h"
#include "vxk/types.h"
#include "vxwin/types.h"

struct DRAWITEMSTRUCT;

namespace vxk_fsel {

constexpr size_t kPath = FSEL_PATHLEN;
constexpr int16_t kAttrDir = 0x10;
constexpr int kMaxExt = 7;  // extension buttons

// One entry of a listing; the list box holds pointers to these.
struct DIR {
    char fname[kPath];
    char fntnam[kPath];  // font name, with the font column only
    char sel;
    int16_t attrib;
    uint32_t size;
    VEL_DATE date;
    VEL_TIME time;
    int num;  // position in reading order
};

// One drive or network connection without a drive letter.
struct DINFO {
    char root[kPath];  // "C:", or the network name of a connection without drive letter
    char path[kPath];  // the folder last used there: absolute, in folder_form
    int32_t type;      // its icon: IDB_FS_REMOVABLE, _FIXED, _NETWORK (also RAM disks), _CDROM
    int32_t bidx;      // its drive button, -1 for a connection without drive letter
};

// A connected network share.
struct NetConn {
    std::string remote;  // "\\server\share"
    std::string local;   // "N:", or empty
};

// The drive table with the drive list's texts (same order) and the network connections.
struct DriveTable {
    std::vector<DINFO> drives;
    std::vector<std::string> texts;
    std::vector<NetConn> conns;
};

// Kept by the selector from one use to the next.
struct Remembered {
    char pathname[kPath] = "";  // current folder: absolute, in folder_form
    char ext[kPath] = "*.*";    // the file pattern
    struct {
        int16_t sort = 0;
        int16_t sext = 0;  // 0 all files, 1 a typed pattern, 2..8 extension buttons 1..7
        int32_t nfiles = 0;
    } fs;
    char fs_ext[kMaxExt][4] = {};
    int16_t next = 0;
    char lastpath[kPath] = "";  // folder, first row and entry count of the last confirmed listing
    int topidx = 0;
    int nmatch = -1;
    struct {
        int fsize = 0, ssize = 0, fntsize = 0;  // widest name, size and font name in pixels
    } sz;
    bool advanced_font = false;  // the font column
};
Remembered& remembered();

// One run of the selector's dialog. Tests make one without a dialog to call the path functions.
struct Run {
    HWND dlg = nullptr;
    XFSPB* pp = nullptr;
    HFONT font = nullptr;
    std::vector<DIR> listing;
    DriveTable drv;
    int cidx = 0;    // the drive list's selected entry
    int dbsel = -1;  // the marked drive button
    int nbut = 0;
    vxk_dlgkit::OwnerTurn owner;
    int hover = 0;   // the tool button whose help text shows
    bool ended = false;
};

// ---- paths (fsel.cpp) ----
bool is_drive(const char* p);  // "x:" at the start
bool is_unc(const char* p);    // two separators at the start
bool has_wildcard(const char* s);
void to_lower(char* s);
void to_upper(char* s);
inline std::string lower_of(std::string s)
{
    to_lower(s.data());
    return s;
}
// A path as the selector keeps and shows it: a drive letter in lower case, every name with the
// case it has on disk (names differing in case only are different files).
std::string folder_form(std::string s);
// The name as it stands in folder dir: the file of exactly that name, else the one file whose name
// differs from it in case only; the name as given when there is none, or several to choose from.
std::string on_disk(const std::string& dir, const std::string& name);
// The path with each of its names as on_disk finds it.
std::string disk_path(const std::string& path);
// dst = s when it fits kPath; false and dst untouched otherwise.
bool put_path(char* dst, const std::string& s);
// dir and name joined with one separator.
std::string join_path(const std::string& dir, const std::string& name);
bool is_directory(const char* path);
// The selector's form of a folder: folder_form, no trailing separator except after "x:", an
// unreadable folder replaced by the root of its drive, made absolute. False when it does not fit.
bool path_to_dial(char* path);
// The process's current directory in folder_form.
std::string current_dir();
// The text of a dialog item, whatever its length.
std::string item_text(HWND dlg, int id);
// The edit field shows the current folder as the user reads it, its Linux path, followed by tail
// (the pattern or the names); edit_text reads it back in the program's form.
void show_edit(Run& r, const std::string& tail);
std::string edit_text(const Run& r);

// ---- listing, patterns and sorting (fsel.cpp) ----
bool check_ext(const char* name, const char* pattern);
// Negative when a comes first; never 0.
int compare_dirs(const DIR& a, const DIR& b, int16_t sort);
// Sets the selector's pattern: an extension button's own pattern selects it, another is typed.
void set_pattern(Run& r, const char* pattern);
// Relists the current folder into the list; the status when the listing cannot be made.
int32_t update_files(Run& r);
// The edit field shows the folder and the pattern.
void reset_edit(Run& r);
// Sets the current folder and makes it its drive's remembered folder.
void set_pathname(Run& r, const char* path);
// Lists the current folder anew, with the edit field and the drive following it.
void relist(Run& r);

// What the edit field names (the reading of OK): the status -21 for a folder that does not exist,
// else 0 with pattern set for a typed pattern, and the names in order (without quotes).
struct FList {
    bool pattern = false;
    std::vector<std::string> names;
    std::string whole;    // the names' text as typed, not split
    bool quoted = false;  // it held double quotes
};
int32_t get_flist(Run& r, const char* text, FList* out);
// name in double quotes when it holds a blank.
std::string quoted(const std::string& name);
// The names of the rows selected in the list: directories (without "..") or files.
std::vector<std::string> selected_rows(Run& r, bool directories);

// ---- drives and path resolution (fseldrv.cpp) ----
int32_t get_drivestrings(Run& r);
int32_t new_drivestrings(Run& r);
int32_t update_drives(Run& r);
void start_drive_worker(Run& r);
// Abandons a running enumeration: it delivers nothing.
void abandon_drive_worker();
int32_t get_drvidx(Run& r, char* ppath, int* pcidx, int* pbidx, bool alert);
// Selects the drive of the current folder in the drive list and marks its button.
void select_drive(Run& r);
void change_butdrive(Run& r, int id, bool root);
void change_comdrive(Run& r);
void network_dialog(Run& r, bool connect);
int is_path_valid(Run& r, char* ppath);
int32_t parse_path(Run& r, char* ppath);
int32_t is_path_root(const Run& r, char* ppath);
// Owner drawing of a drive button.
void draw_drive_button(Run& r, const DRAWITEMSTRUCT* dis);
// Draws bitmap id of the kernel with magenta left transparent, at (x, y); its size into psize.
void draw_kernel_bitmap(HDC hdc, int id, int x, int y, SIZE* psize = nullptr);
// The destination root of a drive-list text: the text up to its first blank.
std::string drive_of_text(const std::string& text);

// ---- file manager (fileman.cpp) ----
int32_t copy_file(Run& r, const char* phead);
int32_t rename_file(Run& r, const char* phead, int rename);
int32_t delete_file(Run& r);
int32_t create_directory(Run& r);
int32_t drive_info(Run& r);
// The name that source name psrc gets under target pattern pdst.
std::string build_fname(const std::string& psrc, const std::string& pdst);
int32_t add_fontname(DIR* pdir, int* pcnt, int ntotal, const char* lpszHlp);
// 1 and the name (kPath characters) of an outline font file, or 0.
int32_t vfn_getname(const char* pfname, char* pname);
// Free space in Kbytes of 1000 bytes, to the nearest unit.
uint64_t kbytes(uint64_t bytes);

// ---- test seams ----
// Called by the drive worker before it delivers; tests hold it there.
void set_worker_gate(void (*gate)());
// Waits until the last drive worker has ended.
void wait_drive_worker();
// Tables handed over so far.
int handovers();

}  // namespace vxk_fsel
