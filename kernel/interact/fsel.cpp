// The file selector: fim_xfsel with the kernel's dialog "FileSelector2" or the system's dialogs,
// fim_ifsel over the table of the program's file types, fim_func over a multiple selection,
// fim_abspath and fim_relpath. The dialog lists a folder in an owner-drawn list with icons and
// columns, filters by extension buttons or a typed pattern, sorts in five modes, types ahead and
// carries the file manager's tool row (fileman.cpp); its drives are in fseldrv.cpp.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interact/dlgkit.h"
#include "interact/fselint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/alert.h"
#include "vxk/fal.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxwin.h"

namespace vxk_fsel {

namespace {

// Sent by list_proc to the dialog with the typed character in wParam; the dialog procedure hands
// it on to type_ahead.
constexpr UINT WM_TYPEAHEAD = WM_USER + 42;
constexpr uint16_t kListGroup = 0x40;
constexpr int kTitleLen = 55;  // titles of at most 54 characters
constexpr int kToolW = 24, kToolH = 22, kToolY = 10;
constexpr int32_t kNotFound = FIM_ENOFILE, kNoPath = FIM_ENOPATH, kNameLong = FIM_ENAMELONG;

const char* const kUp = "..";

bool is_up(const char* name) { return std::strcmp(name, kUp) == 0; }
bool is_dir(const DIR& d) { return (d.attrib & kAttrDir) != 0; }

// The extension of a name: the text after its last dot, "" without one.
const char* ext_of(const char* name)
{
    // "a.b.vtx" gives "vtx" and "readme" gives "". The result points into name, so it lives no
    // longer than that string.
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : "";
}

// Whether a file exists, by opening it for reading: 0, or the file status.
int32_t file_status(const char* path)
{
    // The path goes through a local buffer, and one of kPath characters or more is cut, so its
    // status would be that of the shortened name.
    char spec[kPath];
    std::snprintf(spec, sizeof spec, "%s", path);
    int fh = -1;
    const int32_t st = fim_fopen(spec, FIM_READ, &fh);
    if (st >= 0)
        fim_fclose(fh);
    return st;
}

// Other failures, such as a file that may not be read, do not count as missing, so
// with_default_ext then leaves the typed name alone.
bool not_found(int32_t st) { return st == kNotFound || st == kNoPath; }

// The name with ".ext" when it has no dot, does not exist in the current folder and a default
// extension applies (one with wildcards never does).
std::string with_default_ext(const XFSPB* pp, const std::string& dir, const std::string& name)
{
    // With the default extension "VTX", "report" can become "report.VTX", while "report.txt" has a
    // dot and stays. The extension is added with the case the caller gave it.
    if ((pp->flags & IFS_NOEXT) || !pp->pdefext || !*pp->pdefext || has_wildcard(pp->pdefext) ||
        name.empty() || name.find('.') != std::string::npos)
        return name;
    // An existing file without an extension wins over the same name with the default extension.
    if (!not_found(file_status(join_path(dir, name).c_str())))
        return name;
    return name + "." + pp->pdefext;
}

// The folder as XFSPB.ppath gives it back: a bare drive gets its backslash, and it is relative to
// the current directory unless system paths are absolute.
bool out_path(const std::string& dir, char* dst)
{
    // On false nothing has been written to dst. On true dst holds less than kPath characters, so
    // the caller's buffer must have room for kPath.
    std::string p = dir;
    if (p.size() == 2 && is_drive(p.c_str()))
        p += '\\';
    char buf[kPath];
    if (!put_path(buf, p))
        return false;
    if (!(set_mmpb()->xflags & MMPB_X_SYSTEMPATHS))
        fim_relpath(buf, nullptr);
    std::strcpy(dst, buf);
    return true;
}

}  // namespace

// ---- paths ----

Remembered& remembered()
{
    // One object for the whole process: the folder, pattern, sort mode and last scroll position
    // outlive the dialog, while Run holds what ends with it.
    static Remembered r;
    return r;
}

bool is_drive(const char* p)
{
    // Tests the start of the string alone, so "c:\docs" passes too; callers that mean a bare drive
    // also check for a length of 2. An empty string stops at p[0], before p[1] is read.
    return p && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':';
}

bool is_unc(const char* p) { return p && vxwin::path_is_sep(p[0]) && vxwin::path_is_sep(p[1]); }

bool has_wildcard(const char* s) { return s && std::strpbrk(s, "*?") != nullptr; }

void to_lower(char* s) { CharLowerA(s); }

void to_upper(char* s) { CharUpperA(s); }

// Returns the name in the spelling the disk has for it, or unchanged when nothing is found or the
// answer is not unique.
std::string on_disk(const std::string& dir, const std::string& name)
{
    // A wildcard would find unrelated files, and a typed pattern must not turn into one of their
    // names.
    if (name.empty() || has_wildcard(name.c_str()))
        return name;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(join_path(dir, name).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return name;
    std::string found;
    int matches = 0;
    do {
        // An exact match ends the search. Setting the count to 0 makes the return below give back
        // name, even if other spellings were counted before it.
        if (name == fd.cFileName) {
            matches = 0;
            break;
        }
        if (++matches == 1)
            found = fd.cFileName;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Asked for "README" where "Readme" and "readme" both exist, the count is 2 and the typed
    // spelling stays, since neither file is the better answer.
    return matches == 1 ? found : name;
}

std::string disk_path(const std::string& path)
{
    // The root (a drive, or a network server and share) has no case of its own to find.
    size_t from = 0;
    // After this, from is the end of the root. For "\\srv\share\dir" the first round finds the
    // separator at 5 and the second the one at 11, so "\\srv\share" is copied as typed. A relative
    // path starts at 0.
    if (is_drive(path.c_str()))
        from = 2;
    else if (is_unc(path.c_str()))
        for (int k = 0; k < 2 && from != std::string::npos; ++k)
            from = path.find_first_of("\\/", from == 0 ? 2 : from + 1);
    // A network path with nothing after the share has no part to look up.
    if (from == std::string::npos)
        return path;
    std::string out = path.substr(0, from);
    while (from < path.size()) {
        const size_t sep = path.find_first_of("\\/", from);
        // Separators are copied one by one, so doubled or mixed ones keep their form.
        if (sep == from) {
            out += path[from++];
            continue;
        }
        const std::string name = path.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
        // The lookup uses out, whose folders already have their disk spelling, so the parts must
        // be handled from left to right. "." and ".." are copied, because a lookup could replace
        // them by a real folder name.
        out += name == "." || name == ".." ? name : on_disk(out, name);
        from = sep == std::string::npos ? path.size() : sep;
    }
    return out;
}

// Gives drive letters one case, "C:\Docs" becoming "c:\Docs", so that folders can be compared as
// plain strings, as init_dialog does with the last folder.
std::string folder_form(std::string s)
{
    if (is_drive(s.c_str()) && s[0] >= 'A' && s[0] <= 'Z')
        s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// Copies s into a buffer of kPath characters. The terminator has to fit as well, so the longest
// string taken has kPath - 1 characters; on false dst is left as it was.
bool put_path(char* dst, const std::string& s)
{
    if (s.size() >= kPath)
        return false;
    std::memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

// An empty folder yields the bare name, which the system then looks up in the current directory.
std::string join_path(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    return vxwin::path_join(dir, name);
}

bool is_directory(const char* path)
{
    if (!path || !*path)
        return false;
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string current_dir()
{
    char s[kPath * 2] = "";
    const DWORD n = GetCurrentDirectoryA(sizeof s, s);
    // When the buffer is too small the call returns the size it needs, so a result of sizeof s or
    // more is a failure just as 0 is.
    if (n == 0 || n >= sizeof s)
        return "z:\\";
    return folder_form(s);
}

std::string item_text(HWND dlg, int id)
{
    HWND h = GetDlgItem(dlg, id);
    const int n = h ? GetWindowTextLengthA(h) : 0;
    // One character more than the text, for the terminator that GetWindowTextA writes. A missing
    // control or an empty field ends as an empty string.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    if (n > 0)
        GetWindowTextA(h, s.data(), n + 1);
    // The reported length can be larger than the text really copied, so the string is cut at its
    // terminator.
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Writes the remembered folder joined with tail, which is a pattern or a list of names, in display
// form; edit_text turns it back. Without a dialog window it does nothing.
void show_edit(Run& r, const std::string& tail)
{
    if (r.dlg)
        SetDlgItemTextA(r.dlg, IDC_FS_EDIT, join_path(vxwin::path_for_display(remembered().pathname), tail).c_str());
}

std::string edit_text(const Run& r) { return vxwin::path_from_display(item_text(r.dlg, IDC_FS_EDIT)); }

// Turns path, in place, into the form the dialog works with: absolute, in disk spelling, with a
// small drive letter and no closing separator except at a drive's root. The buffer must hold kPath
// characters. On false it is unchanged, as the work is done on copies.
bool path_to_dial(char* path)
{
    char buf[kPath];
    // An empty path stands for the current directory.
    std::snprintf(buf, sizeof buf, "%s", *path ? path : current_dir().c_str());
    if (!is_drive(buf) && !is_unc(buf) && fim_abspath(buf, nullptr) < 0)
        return false;
    std::string p = folder_form(disk_path(buf));
    // "c:\docs\" loses its last separator, but "c:\" is three characters long and keeps it,
    // because "c:" alone would mean the current folder of that drive.
    while (p.size() > 1 && vxwin::path_is_sep(p.back()) && !(p.size() == 3 && is_drive(p.c_str())))
        p.pop_back();
    if (p.size() == 2 && is_drive(p.c_str()))
        p += '\\';
    // A folder that cannot be listed gives way to the root of its drive.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(join_path(p, "*.*").c_str(), &fd);
    // A drive's root without any entries also fails here, as it has no "." to find, and falls back
    // to itself. A path without a drive letter, such as a lost network share, gives way to the
    // current directory.
    if (h == INVALID_HANDLE_VALUE)
        p = is_drive(p.c_str()) ? p.substr(0, 2) + "\\" : current_dir();
    else
        FindClose(h);
    return put_path(path, p);
}

// ---- patterns and sorting ----

bool check_ext(const char* name, const char* pattern)
{
    // Matches without regard to case, with i walking the name and j the pattern. A star does not
    // try several lengths: it jumps to the last dot of the name. "a.b.vtx" fits "*.vtx" because i
    // moves to 3, where ".vtx" follows.
    const std::string n = lower_of(name), pat = lower_of(pattern);
    size_t i = 0, j = 0;
    while (j < pat.size()) {
        const char c = pat[j];
        if (c == '?') {
            // A question mark needs a character to stand for; it does not match the end of the
            // name.
            if (i >= n.size())
                return false;
            ++i, ++j;
        } else if (c == '*') {
            ++j;
            // A dot that i has already passed is no target. For "a.txt" and "*.*" the first star
            // goes to the dot at 1, and the second finds no dot from 2 on, is the last of the
            // pattern, and takes the rest.
            const size_t dot = n.rfind('.');
            if (dot != std::string::npos && dot >= i) {
                i = dot;
            } else if (j == pat.size() || (pat[j] == '.' && j + 1 < pat.size() && pat[j + 1] == '*')) {
                return true;
            }
        } else {
            if (i >= n.size() || n[i] != c)
                return false;
            ++i, ++j;
        }
    }
    // Name text left over after the pattern is a mismatch. A star alone therefore fits "readme"
    // but not "a.txt", where i stands on the dot.
    return i == n.size();
}

int compare_dirs(const DIR& a, const DIR& b, int16_t sort)
{
    // Orders two rows for the list box: the parent folder first, then folders before files, and
    // after that by the sort mode, which applies among folders as well as among files.
    const bool aup = is_up(a.fname), bup = is_up(b.fname);
    if (aup != bup)
        return aup ? -1 : 1;
    if (is_dir(a) != is_dir(b))
        return is_dir(a) ? -1 : 1;
    int r = 0;
    switch (sort) {
    case FSEL_SORT_DATE: {
        // Newest first, to the minute.
        const int ka[] = {a.date.year, a.date.month, a.date.day, a.time.hour, a.time.min};
        const int kb[] = {b.date.year, b.date.month, b.date.day, b.time.hour, b.time.min};
        // The first field that differs decides. For times 10:10 and 10:40 on one day r is 40 - 10
        // = 30, so a, the older entry, goes after b.
        for (int k = 0; k < 5 && r == 0; ++k)
            r = kb[k] - ka[k];
        break;
    }
    case FSEL_SORT_SIZE:
        // Smallest first. Comparing instead of subtracting keeps large sizes from overflowing the
        // result.
        r = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        break;
    case FSEL_SORT_TYPE: {
        // Names without a dot come first. Among the others the text after the last dot decides, so
        // "b.vtx" stands before "a.vxm".
        const bool adot = std::strchr(a.fname, '.') != nullptr, bdot = std::strchr(b.fname, '.') != nullptr;
        if (adot != bdot)
            r = adot ? 1 : -1;
        else
            r = lower_of(ext_of(a.fname)).compare(lower_of(ext_of(b.fname)));
        break;
    }
    case FSEL_SORT_FONT:
        // Files with a font name come before those without one; the latter are ordered by file
        // name among themselves.
        if ((a.fntnam[0] != 0) != (b.fntnam[0] != 0))
            r = a.fntnam[0] ? -1 : 1;
        else if (a.fntnam[0])
            r = lstrcmpiA(a.fntnam, b.fntnam);
        else
            r = lstrcmpiA(a.fname, b.fname);
        break;
    default:
        r = lower_of(a.fname).compare(lower_of(b.fname));
        break;
    }
    // num is the position at which read_dir met the entry, so equal entries keep their reading
    // order.
    if (r == 0)
        r = a.num - b.num;
    // The result is -1 or 1 and not 0; the addresses decide if even num is equal.
    return r < 0 ? -1 : r > 0 ? 1 : (&a < &b ? -1 : 1);
}

namespace {

// The filter buttons show the selector's choice: all files, one extension, or none for a pattern.
void show_filter(Run& r)
{
    if (!r.dlg)
        return;
    const Remembered& g = remembered();
    CheckDlgButton(r.dlg, IDC_FS_ALLFILES, g.fs.sext == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Button k belongs to index k + 2. Index 1, a typed pattern, matches no button and leaves them
    // clear.
    for (int k = 0; k < kMaxExt; ++k)
        CheckDlgButton(r.dlg, IDC_FS_EXT1 + k, g.fs.sext == k + 2 ? BST_CHECKED : BST_UNCHECKED);
}

std::string ext_pattern(int k) { return lower_of(std::string("*.") + remembered().fs_ext[k]); }

// The pattern of the selector's index: 0 all files, 2..8 an extension; 1 keeps the typed one.
void set_ext(Run& r)
{
    Remembered& g = remembered();
    // An index beyond the caller's extensions changes nothing in the pattern; init_dialog sets
    // such an index to 0 before it calls this.
    if (g.fs.sext == 0)
        std::strcpy(g.ext, "*.*");
    else if (g.fs.sext >= 2 && g.fs.sext - 2 < g.next)
        std::snprintf(g.ext, sizeof g.ext, "%s", ext_pattern(g.fs.sext - 2).c_str());
    show_filter(r);
}

}  // namespace

void set_pattern(Run& r, const char* pattern)
{
    Remembered& g = remembered();
    const std::string p = lower_of(pattern);
    // Starts as a typed pattern and is corrected if the text is that of a button. With the
    // extensions TTF and VFN, "*.VFN" gives k = 1 and so index 3.
    g.fs.sext = 1;
    if (p == "*.*")
        g.fs.sext = 0;
    for (int k = 0; k < g.next; ++k)
        if (p == ext_pattern(k))
            g.fs.sext = static_cast<int16_t>(k + 2);
    put_path(g.ext, p);
    show_filter(r);
}

std::string quoted(const std::string& name)
{
    // The quotes are what get_flist needs to read a name with blanks back as one name.
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

void reset_edit(Run& r)
{
    show_edit(r, remembered().ext);
}

// ---- the listing ----

namespace {

HWND list_of(const Run& r) { return r.dlg ? GetDlgItem(r.dlg, IDC_FS_LIST) : nullptr; }

// The owner-drawn list stores the pointer given to LB_ADDSTRING as the row's data. It points into
// r.listing, so a row is valid only as long as that vector is neither changed nor cleared.
DIR* row(HWND list, int i)
{
    return reinterpret_cast<DIR*>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

std::vector<int> selection(HWND list)
{
    std::vector<int> sel;
    // The count comes first because the caller supplies the array. A missing list and an error
    // result both end as an empty selection.
    const LRESULT n = list ? SendMessageA(list, LB_GETSELCOUNT, 0, 0) : 0;
    if (n > 0) {
        sel.resize(static_cast<size_t>(n));
        SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(sel.data()));
    }
    return sel;
}

// Every entry of the current folder that the listing shows, in reading order.
int32_t read_dir(Run& r, std::vector<DIR>& out)
{
    Remembered& g = remembered();
    char spec[kPath];
    // The folder is read with "*.*" and filtered below, so that folders show up whatever the
    // pattern is.
    if (fim_fsmake(spec, g.pathname, "*.*") < 0)
        return kNoPath;
    char root[kPath];
    // is_path_root gets a copy, which keeps the remembered folder out of its reach.
    std::strcpy(root, g.pathname);
    const bool at_root = is_path_root(r, root) == 1;
    DIRENT de{};
    int num = 0;
    // A status other than 0 ends the loop and counts as the end of the folder. A folder whose
    // first read fails is thus an empty listing and not an error.
    for (int32_t st = fim_dfirst(spec, kAttrDir, &de); st == 0; st = fim_dnext(&de)) {
        if (std::strcmp(de.fname, ".") == 0 || (at_root && is_up(de.fname)))
            continue;
        const bool dir = (de.attrib & kAttrDir) != 0;
        // Folders skip the pattern; otherwise "*.vtx" would hide the ways to other folders.
        if (!dir && !check_ext(de.fname, g.ext))
            continue;
        DIR d{};
        std::snprintf(d.fname, sizeof d.fname, "%s", de.fname);
        d.attrib = de.attrib;
        d.size = de.size;
        d.date = de.mdate;
        d.time = de.mtime;
        // Numbers the accepted entries from 0; compare_dirs uses this as its tie-break.
        d.num = num++;
        out.push_back(d);
    }
    fim_dflush(&de);
    return 0;
}

std::string size_text(const DIR& d)
{
    // An empty file shows a blank column instead of 0.
    return d.size ? std::to_string(d.size) : std::string();
}

std::string date_text(const DIR& d)
{
    char s[32];
    std::snprintf(s, sizeof s, "%02d.%02d.%d", d.date.day, d.date.month, d.date.year);
    return s;
}

std::string time_text(const DIR& d)
{
    char s[16];
    std::snprintf(s, sizeof s, "%02d.%02d", d.time.hour, d.time.min);
    return s;
}

int text_width(HDC hdc, const std::string& s)
{
    SIZE sz{};
    if (!s.empty())
        GetTextExtentPoint32A(hdc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// The font names of the listed files, with the progress shown as they are read.
void read_font_names(std::vector<DIR>& entries)
{
    // Folders have no font name, so they are left out of the total that the progress is measured
    // against.
    int total = 0;
    for (const DIR& d : entries)
        total += is_dir(d) ? 0 : 1;
    if (total == 0)
        return;
    usi_mset(23);
    const std::string hlp = vxk_rt::kernel_string(IDS_FS_FONTNAMES);
    int cnt = 0;
    // add_fontname gets the address of cnt, so the count carries on from one file to the next.
    for (DIR& d : entries)
        if (!is_dir(d))
            add_fontname(&d, &cnt, total, hlp.c_str());
    HT_show("");
    usi_mset(0);
}

}  // namespace

// Reads the remembered folder into r.listing and fills the list from it, measuring the columns on
// the way. On failure the list, the listing and the file count are all empty and a status comes
// back.
int32_t update_files(Run& r)
{
    Remembered& g = remembered();
    HWND list = list_of(r);
    // The old rows point into r.listing, which is replaced or cleared below, so they must be gone
    // first.
    if (list)
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::vector<DIR> entries;
    try {
        const int32_t st = read_dir(r, entries);
        if (st < 0) {
            r.listing.clear();
            g.fs.nfiles = 0;
            return st;
        }
        if (g.advanced_font)
            read_font_names(entries);
    } catch (const std::bad_alloc&) {
        r.listing.clear();
        g.fs.nfiles = 0;
        return fom_stat(FIM_ENOMEM);
    }
    // From here on the list will hold addresses of these elements, so the vector must not grow or
    // be reordered while the rows exist.
    r.listing = std::move(entries);
    g.fs.nfiles = static_cast<int32_t>(r.listing.size());
    if (!list)
        return 0;

    // The widest name, size and font name of this folder set the columns that draw_row uses.
    g.sz = {};
    HDC hdc = GetDC(list);
    // The same font as in draw_row; measured with another one the columns would not fit the text.
    HGDIOBJ old = SelectObject(hdc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
    for (const DIR& d : r.listing) {
        g.sz.fsize = std::max(g.sz.fsize, text_width(hdc, d.fname));
        if (!is_dir(d))
            g.sz.ssize = std::max(g.sz.ssize, text_width(hdc, size_text(d)));
        if (g.advanced_font)
            g.sz.fntsize = std::max(g.sz.fntsize, text_width(hdc, d.fntnam));
    }
    SelectObject(hdc, old);
    ReleaseDC(list, hdc);

    // Redrawing is off while the rows go in, so a large folder is painted once instead of after
    // each insertion.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // The list puts each row in its place by asking the dialog through WM_COMPAREITEM, which ends
    // in compare_dirs.
    for (DIR& d : r.listing)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&d));
    // 170 is the fixed part of a row in draw_row: 25 before the name, 15 and 15 around the size's
    // right edge, 70 for the date and 45 for the time. Change the two together.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(g.sz.fsize + g.sz.ssize + g.sz.fntsize + 170), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return 0;
}

// Returns copies of the names, so they survive a relist. The flag picks either folders or files,
// and the parent entry is left out of both.
std::vector<std::string> selected_rows(Run& r, bool directories)
{
    std::vector<std::string> names;
    HWND list = list_of(r);
    for (int i : selection(list)) {
        const DIR* d = row(list, i);
        if (d && is_dir(*d) == directories && !is_up(d->fname))
            names.push_back(d->fname);
    }
    return names;
}

namespace {

// The edit field after a change of the list's selection: the folder and the selected files, or
// the folder and the pattern.
void show_selection(Run& r)
{
    // Selected folders do not appear in the field; with nothing but folders selected it goes back
    // to the pattern.
    const std::vector<std::string> names = selected_rows(r, false);
    if (names.empty()) {
        reset_edit(r);
        return;
    }
    // "a.txt" and "my file.txt" are shown as a.txt "my file.txt", which get_flist splits into the
    // same two names.
    std::string text = quoted(names[0]);
    for (size_t i = 1; i < names.size(); ++i)
        text += " " + quoted(names[i]);
    show_edit(r, text);
}

// Typing a character selects the next file after the last selected row that begins with it.
void type_ahead(Run& r, char ch)
{
    HWND list = list_of(r);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    const std::vector<int> sel = selection(list);
    // With no selection this is -1, so the search starts at row 0.
    const int last = sel.empty() ? -1 : *std::max_element(sel.begin(), sel.end());
    char want[2] = {ch, 0};
    to_lower(want);
    // Goes round the list once. With 5 rows and row 3 selected it tries 4, 0, 1, 2 and last 3
    // itself. An empty list does not enter the loop, so there is no division by zero.
    for (int k = 1; k <= n; ++k) {
        const int i = (last + k) % n;
        const DIR* d = row(list, i);
        if (!d || is_dir(*d))
            continue;
        char first[2] = {d->fname[0], 0};
        to_lower(first);
        if (first[0] != want[0])
            continue;
        // An index of -1 clears the whole selection, which a multiple-selection list would
        // otherwise keep beside the new row.
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        SendMessageA(list, LB_SETSEL, TRUE, i);
        SendMessageA(list, LB_SETCARETINDEX, static_cast<WPARAM>(i), 0);
        // A selection made by message sends no LBN_SELCHANGE, so the edit field has to be updated
        // here.
        show_selection(r);
        return;
    }
}

// Enters a folder of the listing: ".." goes up (never above a root), another name goes down.
void change_dir(Run& r, const char* name)
{
    // Changes the remembered folder alone; the caller follows with relist to show it. If the new
    // path is too long the old folder stays.
    Remembered& g = remembered();
    std::string p = g.pathname;
    if (is_up(name)) {
        char root[kPath];
        std::strcpy(root, g.pathname);
        if (is_path_root(r, root) != 1)
            p = std::string(vxwin::path_dirname(p));
    } else {
        p = join_path(p, name);
    }
    char buf[kPath];
    if (!put_path(buf, p)) {
        fom_stat(kNoPath);
        return;
    }
    is_path_valid(r, buf);
    if (path_to_dial(buf))
        set_pathname(r, buf);
}

}  // namespace

// Sets the current folder and makes it its drive's remembered folder.
void set_pathname(Run& r, const char* path)
{
    Remembered& g = remembered();
    std::snprintf(g.pathname, sizeof g.pathname, "%s", path);
    char probe[kPath];
    // The drive lookup works on a copy of the path. If it finds no entry in the drive table, only
    // the current folder changes.
    std::strcpy(probe, g.pathname);
    int cidx = -1, bidx = -1;
    // get_flist reads this back when a name is typed with another drive's letter.
    if (get_drvidx(r, probe, &cidx, &bidx, false) >= 0 && cidx < static_cast<int>(r.drv.drives.size()))
        std::strcpy(r.drv.drives[static_cast<size_t>(cidx)].path, g.pathname);
}

// Lists the current folder anew, with the edit field and the drive following it.
void relist(Run& r)
{
    // Reads the folder from remembered(), so set_pathname has to come before this call.
    update_files(r);
    reset_edit(r);
    select_drive(r);
}

// ---- reading the edit field ----

int32_t get_flist(Run& r, const char* text, FList* out)
{
    // Splits the text of the edit field into a folder and names. A folder in it becomes the
    // current folder at once, before the names are looked at, so the caller must read pathname
    // after this call. Returns 0, or -21 for a folder that cannot be used.
    Remembered& g = remembered();
    *out = FList{};
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));

    // A bare drive or network share means its root with the pattern.
    bool share_only = false;
    if (is_unc(t.c_str())) {
        // "\\srv\share" has one separator after the server and text behind it; a server alone, or
        // a path below the share, does not count.
        const size_t server_end = t.find_first_of("\\/", 2);
        share_only = server_end != std::string::npos && server_end + 1 < t.size() &&
                     t.find_first_of("\\/", server_end + 1) == std::string::npos;
    }
    // "c:" becomes "c:\*.vtx" with that pattern in force, and so takes the pattern branch below.
    if ((t.size() == 2 && is_drive(t.c_str())) || share_only)
        t = join_path(t + "\\", g.ext);
    // The names stay empty and the folder is not changed here; get_files goes on with the whole
    // text.
    if (has_wildcard(t.c_str())) {
        out->pattern = true;
        return 0;
    }

    // The folder part: up to the last separator that is not inside a quoted name.
    size_t cut = std::string::npos;
    // In c:\docs\"my file.txt" b.txt the cut falls on the separator before the quote, which leaves
    // c:\docs and the two names.
    bool inq = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"')
            inq = !inq;
        else if (!inq && vxwin::path_is_sep(t[i]))
            cut = i;
    }
    // Within quotes that span a whole path the loop above found no cut, so the last separator is
    // taken.
    if (cut == std::string::npos && t.find('"') == 0 && vxwin::path_last_sep(t) != std::string::npos)
        cut = vxwin::path_last_sep(t);  // a whole path in quotes
    std::string rest;
    if (cut != std::string::npos) {
        std::string dir = t.substr(0, cut);
        rest = t.substr(cut + 1);
        // For "c:\my docs\a.txt" in quotes the folder part holds the opening quote and the rest
        // the closing one. The odd count shows this, and the quote is put back before the rest so
        // that its quotes pair up again.
        const size_t quotes = static_cast<size_t>(std::count(dir.begin(), dir.end(), '"'));
        dir.erase(std::remove(dir.begin(), dir.end(), '"'), dir.end());
        if (quotes % 2)
            rest.insert(rest.begin(), '"');
        if (dir.empty() || (dir.size() == 2 && is_drive(dir.c_str())))
            dir += '\\';  // a root keeps its backslash
        char buf[kPath];
        // path_to_dial runs after the check, since it would quietly replace a folder that cannot
        // be listed by the drive's root.
        if (!put_path(buf, dir) || !is_path_valid(r, buf) || !path_to_dial(buf))
            return -21;
        set_pathname(r, buf);
    } else if (is_drive(t.c_str())) {
        // "x:name": the name in the remembered folder of drive x.
        char probe[kPath];
        // The drive's root is enough to find its entry in the table.
        std::snprintf(probe, sizeof probe, "%c:\\", t[0]);
        int cidx = -1, bidx = -1;
        if (get_drvidx(r, probe, &cidx, &bidx, false) < 0)
            return -21;
        // On the current drive the folder stays as it is. With c:\docs open and d:\work
        // remembered, "d:x.txt" moves to d:\work and leaves "x.txt" as the name.
        if (std::tolower(static_cast<unsigned char>(g.pathname[0])) != std::tolower(static_cast<unsigned char>(t[0]))) {
            char buf[kPath];
            std::strcpy(buf, r.drv.drives[static_cast<size_t>(cidx)].path);
            if (path_to_dial(buf))
                set_pathname(r, buf);
        }
        rest = t.substr(2);
    } else {
        rest = t;
    }

    // Names at blanks; a name in double quotes holds blanks, and quotes inside a name are dropped.
    out->whole = rest;
    // one_name_with_blanks leaves the names alone if quotes were typed, since the user has then
    // marked their limits.
    out->quoted = rest.find('"') != std::string::npos;
    std::string cur;
    inq = false;
    for (char c : rest) {
        if (c == '"') {
            inq = !inq;
        } else if (c == ' ' && !inq) {
            // Several blanks in a row give no empty names.
            if (!cur.empty())
                out->names.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last name has no blank after it. An unclosed quote runs to the end of the text and its
    // name is taken here.
    if (!cur.empty())
        out->names.push_back(cur);
    return 0;
}

// ---- the choice ----

namespace {

// What OK leads to: the dialog stays open, or it ends with 0 for a choice or 1 for a cancel.
enum class Ok { Stay, Chosen, Cancelled };

// The FNLST of the names in folder dir; its handle or a status.
int32_t build_fnlst(const XFSPB* pp, const std::string& dir, const std::vector<std::string>& names, int32_t* ph)
{
    const uint32_t n = static_cast<uint32_t>(names.size());
    int32_t h = 0;
    void* p = nullptr;
    // The list is a header followed by n slots of kPath characters each, so a name is found by its
    // index and can later be replaced in place.
    int32_t st = emm_alloc(static_cast<uint32_t>(sizeof(FNLST) + n * kPath), kListGroup, &h, &p);
    if (st < 0)
        return st;
    auto* l = static_cast<FNLST*>(p);
    // Cleared so that the slots hold empty strings until they are filled.
    std::memset(l, 0, sizeof(FNLST) + n * kPath);
    l->nfiles = n;
    st = put_path(l->path, dir) ? 0 : kNoPath;
    // Stops at the first name that does not fit; the whole list then fails rather than losing an
    // entry.
    for (uint32_t i = 0; i < n && st == 0; ++i)
        if (!put_path(fnlst_name(l, i), on_disk(dir, with_default_ext(pp, dir, names[i]))))
            st = kNoPath;
    // The block is open since its allocation, so access ends on both ways, before it is released
    // or handed over.
    emm_ewrite(h);
    if (st < 0) {
        // On failure the block is freed here; on success the handle goes to the caller.
        emm_rel(h);
        return st;
    }
    *ph = h;
    return 0;
}

// A name with blanks typed without quotes stays whole where it names a file, and where only one
// file may be chosen unless every part names a file (the rows of the list written out).
void one_name_with_blanks(const XFSPB* pp, const std::string& dir, FList* fl)
{
    // Typed text such as my file.txt arrives as "my" and "file.txt". If that file exists, or a
    // single new name is being typed, both parts become one name again.
    if (fl->names.size() < 2 || fl->quoted)
        return;
    std::string whole = fl->whole;
    while (!whole.empty() && whole.back() == ' ')
        whole.pop_back();
    // Each test allows for the default extension, so "my file" also finds "my file.VTX" when that
    // extension applies.
    const auto exists = [&](const std::string& name) {
        return file_status(join_path(dir, with_default_ext(pp, dir, name)).c_str()) == 0;
    };
    if (!exists(whole)) {
        // In a multiple selection the parts stay separate, and build_fnlst takes them as they are.
        if (pp->flags & IFS_MULTI)
            return;
        // If the parts are all real files, the text is taken as several names, which get_files
        // then refuses for a single choice.
        if (std::all_of(fl->names.begin(), fl->names.end(), exists))
            return;
    }
    fl->names.assign(1, whole);
}

// OK, or a double click that is not on one folder.
Ok get_files(Run& r)
{
    // Handles OK in steps: a selected folder is entered, the edit field is read, a typed folder is
    // entered, and what is left is checked and written to the caller's block. Those fields are
    // filled after the last question, so a return of Stay leaves them as they were.
    Remembered& g = remembered();
    XFSPB* pp = r.pp;
    HWND list = list_of(r);

    const std::vector<int> sel = selection(list);
    // One selected folder comes before whatever the edit field says. With several rows selected
    // the field decides.
    if (sel.size() == 1) {
        const DIR* d = row(list, sel[0]);
        if (d && is_dir(*d)) {
            change_dir(r, d->fname);
            relist(r);
            return Ok::Stay;
        }
    }
    // Kept for init_dialog, which restores the scroll position if the next dialog opens on the
    // same folder with as many rows.
    std::strcpy(g.lastpath, g.pathname);
    g.topidx = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    g.nmatch = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));

    const std::string text = edit_text(r);
    FList fl;
    if (get_flist(r, text.c_str(), &fl) == -21) {
        reset_edit(r);
        fom_alert(15);
        return Ok::Stay;
    }
    one_name_with_blanks(pp, g.pathname, &fl);
    const size_t n = fl.names.size();
    // A single name that is a folder means going there, not choosing it.
    if (n == 1) {
        char dir[kPath];
        if (put_path(dir, join_path(g.pathname, fl.names[0])) && is_directory(dir) && path_to_dial(dir)) {
            set_pathname(r, dir);
            relist(r);
            return Ok::Stay;
        }
    }
    if (n == 0) {
        char dir[kPath];
        if (!put_path(dir, text))
            fom_stat(kNameLong);
        else if (!is_path_valid(r, dir))
            fom_alert(15);
        if (!path_to_dial(dir))
            std::strcpy(dir, g.pathname);
        set_pathname(r, dir);
        // Without a name, OK just lists the folder, unless the caller accepts a choice that need
        // not exist.
        if (!(pp->flags & IFS_NOEXIST)) {
            relist(r);
            return Ok::Stay;
        }
    }
    if (n > 1 && !(pp->flags & IFS_MULTI)) {
        fom_alert(115);
        return Ok::Stay;
    }

    char ppath[kPath];
    if (!out_path(g.pathname, ppath)) {
        fom_stat(kNameLong);
        return Ok::Stay;
    }
    if (pp->flags & IFS_MULTI) {
        int32_t h = 0;
        // In a multiple selection pfspec receives the list's handle, not a path, so the caller has
        // to pass a pointer to an int32_t. The caller then owns the list.
        const int32_t st = build_fnlst(pp, g.pathname, fl.names, &h);
        if (st < 0) {
            fom_stat(st);
            return Ok::Cancelled;
        }
        *static_cast<int32_t*>(pp->pfspec) = h;
    } else {
        std::string name = n ? fl.names[0] : std::string();
        char full[kPath];
        // Without a name, which gets this far only under IFS_NOEXIST, the full path is the folder
        // itself.
        if (!put_path(full, n ? join_path(g.pathname, name) : std::string(g.pathname))) {
            fom_stat(kNameLong);
            return Ok::Stay;
        }
        // Starts as not found, so a choice without a name skips the question about overwriting.
        int32_t st = kNotFound;
        if (n) {
            st = file_status(full);
            // The name as typed is tried first. If "report" is missing, "report.VTX" is tested and
            // kept as the name even if it is missing too, so that saving gets the extension.
            if (not_found(st)) {
                const std::string named = with_default_ext(pp, g.pathname, name);
                if (named != name && put_path(full, join_path(g.pathname, named))) {
                    name = named;
                    st = file_status(full);
                }
            }
            // A file to be opened must exist and be readable; saving and IFS_NOEXIST allow a new
            // name.
            if (st < 0 && !(pp->flags & (IFS_SAVE | IFS_NOEXIST))) {
                fom_stat(st);
                reset_edit(r);
                return Ok::Stay;
            }
        }
        if (st == 0) {
            // Saving takes the name as typed: a file whose name differs in case is another file.
            const std::string found = on_disk(g.pathname, name);
            // For opening, the name takes its disk spelling, in the name and in the full path
            // alike.
            if (!(pp->flags & IFS_SAVE)) {
                name = found;
                put_path(full, join_path(g.pathname, name));
            } else if (found != name) {
                st = kNotFound;
            }
        }
        // Answer 1 goes on and overwrites; another answer returns to the dialog with the field
        // unchanged.
        if (st == 0 && (pp->flags & IFS_SAVE) && !(pp->flags & IFS_NOEXIST) && fom_alert(32) != 1)
            return Ok::Stay;
        // The name is optional for the caller. It fits, being part of the full path that put_path
        // accepted.
        if (pp->pfname)
            std::strcpy(pp->pfname, name.c_str());
        std::strcpy(static_cast<char*>(pp->pfspec), full);
    }
    std::strcpy(pp->ppath[0], ppath);
    // Back to the caller's numbering, two below the one used here: all files is -2, a typed
    // pattern -1 and the first extension 0.
    pp->sext = static_cast<int16_t>(g.fs.sext - 2);
    return Ok::Chosen;
}

// ---- the dialog ----

struct Tool {
    int id;
    int dx;    // from the right edge of the drive list, or from the file tools' start
    int help;  // its help text
};
constexpr Tool kViewTools[] = {
    {IDC_FS_CONNECT, 20, IDS_FS_HELP_CONNECT},      {IDC_FS_DISCONNECT, 44, IDS_FS_HELP_CONNECT + 1},
    {IDC_FS_BYNAME, 76, IDS_FS_HELP_CONNECT + 2},   {IDC_FS_BYTYPE, 100, IDS_FS_HELP_CONNECT + 5},
    {IDC_FS_BYSIZE, 124, IDS_FS_HELP_CONNECT + 4},  {IDC_FS_BYDATE, 148, IDS_FS_HELP_CONNECT + 3},
};
// Stands apart because build_tools creates it only when font names are shown.
constexpr Tool kFontTool = {IDC_FS_BYFONT, 172, IDS_FS_HELP_BYFONT};
constexpr Tool kFileTools[] = {
    {IDC_FS_COPY, 0, IDS_FS_HELP_CONNECT + 6},   {IDC_FS_MOVE, 24, IDS_FS_HELP_CONNECT + 7},
    {IDC_FS_DELETE, 48, IDS_FS_HELP_CONNECT + 8}, {IDC_FS_RENAME, 72, IDS_FS_HELP_CONNECT + 9},
    {IDC_FS_NEWDIR, 96, IDS_FS_HELP_NEWDIR},     {IDC_FS_DRIVEINFO, 126, IDS_FS_HELP_DRIVEINFO},
};

// Gives 0 for a control that is not a tool, which hover reads as having no help.
int help_of(int id)
{
    for (const Tool& t : kViewTools)
        if (t.id == id)
            return t.help;
    for (const Tool& t : kFileTools)
        if (t.id == id)
            return t.help;
    return id == kFontTool.id ? kFontTool.help : 0;
}

int16_t sort_of_button(int id)
{
    switch (id) {
    case IDC_FS_BYDATE: return FSEL_SORT_DATE;
    case IDC_FS_BYSIZE: return FSEL_SORT_SIZE;
    case IDC_FS_BYTYPE: return FSEL_SORT_TYPE;
    case IDC_FS_BYFONT: return FSEL_SORT_FONT;
    // Unknown ids also land here, so draw_tool and command ask is_sort_button first.
    default: return FSEL_SORT_NAME;
    }
}

// Relies on the ids from IDC_FS_BYNAME to IDC_FS_BYTYPE being a run of sort buttons; the font
// button's id is tested separately.
bool is_sort_button(int id) { return (id >= IDC_FS_BYNAME && id <= IDC_FS_BYTYPE) || id == IDC_FS_BYFONT; }

void add_tool(HWND dlg, const Tool& t, int x)
{
    // The control id is also the id of the bitmap that draw_tool paints on the button.
    CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x + t.dx, kToolY, kToolW, kToolH, dlg,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(t.id)), vxk_rt::kernel_instance(), nullptr);
}

void build_tools(Run& r)
{
    RECT rc;
    GetWindowRect(GetDlgItem(r.dlg, IDC_FS_DRIVES), &rc);
    // Turns both corners of the drive list from screen into dialog coordinates, so the tools
    // follow wherever the dialog's layout puts that list.
    MapWindowPoints(nullptr, r.dlg, reinterpret_cast<POINT*>(&rc), 2);
    const bool font = remembered().advanced_font;
    for (const Tool& t : kViewTools)
        add_tool(r.dlg, t, rc.right);
    if (font)
        add_tool(r.dlg, kFontTool, rc.right);
    // The font button takes 24 more pixels, its own width, so the file tools start at 202 instead
    // of 178.
    for (const Tool& t : kFileTools)
        add_tool(r.dlg, t, rc.right + (font ? 202 : 178));
}

// A latched tool button's face: the Windows 95 dither of face and highlight.
HBRUSH latched_brush()
{
    // Made at first use and kept for the life of the process, as the dialogs share it; callers
    // must not delete it.
    static HBRUSH brush = [] {
        static const WORD bits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
        HBRUSH b = CreatePatternBrush(bm);
        // The pattern brush has its own copy of the bitmap, so this one can go.
        DeleteObject(bm);
        return b;
    }();
    return brush;
}

void draw_tool(const DRAWITEMSTRUCT* dis)
{
    HDC hdc = dis->hDC;
    RECT rc = dis->rcItem;
    const bool down = (dis->itemState & ODS_SELECTED) != 0;
    // The button of the sort mode in force looks pressed. set_sort repaints the sort buttons so
    // that this moves with the mode.
    const bool latched = is_sort_button(static_cast<int>(dis->CtlID)) &&
                         sort_of_button(static_cast<int>(dis->CtlID)) == remembered().fs.sort;
    if (latched && !down) {
        // A brush from a monochrome bitmap takes its two colours from the device context, so they
        // are set before the fill and put back after it.
        const COLORREF t = SetTextColor(hdc, GetSysColor(COLOR_BTNFACE));
        const COLORREF b = SetBkColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillRect(hdc, &rc, latched_brush());
        SetTextColor(hdc, t);
        SetBkColor(hdc, b);
    } else {
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawEdge(hdc, &rc, down || latched ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    const int shift = down || latched ? 1 : 0;
    // Centres a 16 by 16 picture: on a button 24 wide and 22 high that leaves 4 and 3 pixels, plus
    // 1 each way when pressed.
    draw_kernel_bitmap(hdc, static_cast<int>(dis->CtlID), rc.left + (rc.right - rc.left - 16) / 2 + shift,
                       rc.top + (rc.bottom - rc.top - 16) / 2 + shift);
}

void draw_row(Run& r, const DRAWITEMSTRUCT* dis)
{
    HDC hdc = dis->hDC;
    RECT rc = dis->rcItem;
    // An empty list asks for its focus frame with this id; there is no entry to read.
    if (dis->itemID == static_cast<UINT>(-1)) {
        if (dis->itemState & ODS_FOCUS)
            DrawFocusRect(hdc, &rc);
        return;
    }
    const DIR* d = reinterpret_cast<const DIR*>(dis->itemData);
    const bool sel = (dis->itemState & ODS_SELECTED) != 0;
    FillRect(hdc, &rc, GetSysColorBrush(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (!d)
        return;
    const Remembered& g = remembered();
    const int h = rc.bottom - rc.top;
    int icon = IDB_FS_FILE;
    // Must come before the folder test, as the parent entry is a folder as well.
    if (is_up(d->fname))
        icon = IDB_FS_UP;
    else if (is_dir(*d))
        icon = IDB_FS_DIR;
    else if (g.advanced_font && lstrcmpiA(ext_of(d->fname), "ttf") == 0)
        icon = IDB_FS_TTF;
    else if (g.advanced_font && lstrcmpiA(ext_of(d->fname), "vfn") == 0)
        icon = IDB_FS_VFN;
    draw_kernel_bitmap(hdc, icon, rc.left + 4, rc.top + (h - 12) / 2);
    // The parent entry shows its icon and no text.
    if (!is_up(d->fname)) {
        HGDIOBJ old = SelectObject(hdc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(hdc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const int mode = SetBkMode(hdc, TRANSPARENT);
        auto out = [&](int x, const std::string& s) {
            TextOutA(hdc, x, rc.top, s.c_str(), static_cast<int>(s.size()));
        };
        const int x = rc.left + 25;
        out(x, d->fname);
        // With the row starting at 0, names 100 wide and sizes 40 wide, the name starts at 25,
        // sizes end at 180, the date starts at 195, the time at 265 and the font name at 310.
        const int size_right = x + g.sz.fsize + g.sz.ssize + 15;
        if (!is_dir(*d)) {
            const std::string s = size_text(*d);
            // Sizes are aligned at their right edge so that their digits line up.
            out(size_right - text_width(hdc, s), s);
        }
        const int date_x = size_right + 15, time_x = date_x + 70;
        out(date_x, date_text(*d));
        out(time_x, time_text(*d));
        if (g.advanced_font)
            out(time_x + 45, d->fntnam);
        SetBkMode(hdc, mode);
        SelectObject(hdc, old);
    }
    // Drawn last, since the fill above would cover the frame.
    if (dis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
}

// Typed characters of the list go to the dialog, for the type-ahead.
LRESULT CALLBACK list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    const auto prev = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_USERDATA));
    // A blank and the control characters still go to the list, which uses them itself; the others
    // are consumed here, so the list does not search for them too.
    if (msg == WM_CHAR && static_cast<unsigned char>(wp) > ' ') {
        SendMessageA(GetParent(h), WM_TYPEAHEAD, wp, 0);
        return 0;
    }
    return CallWindowProcA(prev, h, msg, wp, lp);
}

// Fills the extension buttons from the caller's list; buttons beyond it are hidden.
void set_extensions(Run& r)
{
    Remembered& g = remembered();
    const XFSPB* pp = r.pp;
    // A missing extension array counts as none, and a count outside 0 to kMaxExt is brought into
    // that range.
    g.next = static_cast<int16_t>(std::clamp<int>(pp->pext ? pp->next : 0, 0, kMaxExt));
    for (int k = 0; k < kMaxExt; ++k) {
        HWND b = GetDlgItem(r.dlg, IDC_FS_EXT1 + k);
        if (k < g.next) {
            // Takes at most three characters of the caller's extension; ext_pattern turns "VTX"
            // into "*.vtx" for the button.
            std::snprintf(g.fs_ext[k], sizeof g.fs_ext[k], "%.3s", pp->pext[k]);
            SetWindowTextA(b, ext_pattern(k).c_str());
        }
        ShowWindow(b, k < g.next ? SW_SHOW : SW_HIDE);
    }
}

void init_dialog(Run& r)
{
    Remembered& g = remembered();
    XFSPB* pp = r.pp;
    fom_formadj(r.dlg, -1);
    r.owner.take(r.dlg);

    set_extensions(r);
    HWND list = GetDlgItem(r.dlg, IDC_FS_LIST);
    // The old procedure must be stored before the new one is set, because list_proc reads it with
    // its first message.
    SetWindowLongPtr(list, GWLP_USERDATA, GetWindowLongPtr(list, GWLP_WNDPROC));
    SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc));
    // Needs the caller's flag and the user's setting, since update_files then reads a font name
    // for each listed file.
    g.advanced_font = (pp->flags & IFS_FONTS) && (set_mmpb()->xflags & MMPB_X_FONTNAMES);
    // The sort mode is remembered from the last dialog, but sorting by font has neither a button
    // nor names here.
    if (!g.advanced_font && g.fs.sort == FSEL_SORT_FONT)
        g.fs.sort = FSEL_SORT_NAME;

    HDC screen = GetDC(nullptr);
    // The negative height asks for 8 points of character height: at 96 dots per inch, 8 * 96 / 72
    // rounds to 11 pixels.
    r.font = CreateFontA(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
    ReleaseDC(nullptr, screen);
    for (int id : {IDC_FS_EDIT, IDC_FS_DRIVES, IDC_FS_LIST})
        SendDlgItemMessageA(r.dlg, id, WM_SETFONT, reinterpret_cast<WPARAM>(r.font), FALSE);
    TEXTMETRICA tm{};
    HDC hdc = GetDC(list);
    HGDIOBJ old = SelectObject(hdc, r.font);
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(list, hdc);
    // A row is at least 12 pixels high, the height draw_row allows for its icon.
    SendMessageA(list, LB_SETITEMHEIGHT, 0, std::max<LONG>(tm.tmHeight, 12));
    SendDlgItemMessageA(r.dlg, IDC_FS_EDIT, EM_LIMITTEXT, 0x7FFE, 0);

    build_tools(r);
    get_drivestrings(r);

    g.fs.sext = static_cast<int16_t>(pp->sext + 2);
    // The caller's typed pattern, index 1 here, is kept only if the remembered one holds a
    // wildcard; an index without an extension means all files.
    if (g.fs.sext < 0 || g.fs.sext - 2 >= g.next || (g.fs.sext == 1 && !has_wildcard(g.ext)))
        g.fs.sext = 0;
    set_ext(r);

    // The start folder: made absolute and checked; a bare drive is its root.
    char start[kPath] = "";
    if (pp->ppath && pp->npaths > 0)
        std::snprintf(start, sizeof start, "%s", pp->ppath[0]);
    // A path that cannot be made absolute gives way to the current directory.
    if (fim_abspath(start, nullptr) < 0)
        std::strcpy(start, current_dir().c_str());
    is_path_valid(r, start);
    if (std::strlen(start) == 2 && is_drive(start))
        std::strcat(start, "\\");
    if (!(set_mmpb()->xflags & MMPB_X_SYSTEMPATHS))
        fim_relpath(start, nullptr);
    // Also finds the disk spelling and makes a path relative to the current directory absolute
    // again.
    if (!path_to_dial(start))
        std::strcpy(start, current_dir().c_str());
    set_pathname(r, start);

    if (pp->phd)
        SetWindowTextA(r.dlg, pp->phd);
    const std::string name = pp->pfname ? pp->pfname : "";
    show_edit(r, name.empty() ? std::string(g.ext) : quoted(name));
    // Selects the whole text, so that typing replaces it.
    SendDlgItemMessageA(r.dlg, IDC_FS_EDIT, EM_SETSEL, 0, -1);

    update_files(r);
    select_drive(r);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // The old scroll position makes sense only for the same folder with an unchanged number of
    // rows; otherwise the list starts at the top.
    const bool same = std::strcmp(g.pathname, g.lastpath) == 0 && count == g.nmatch;
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(same ? g.topidx : 0), 0);

    // Comes last, when the drive table, the list and the current folder are in place.
    start_drive_worker(r);
}

// Ends the dialog: the listing, the font and the drive table go, the owner returns.
void end_dialog(Run& r, INT_PTR code)
{
    // Runs its body once; the flag also tells WM_DESTROY that the owner has already been given
    // back.
    if (r.ended)
        return;
    r.ended = true;
    // The sort mode goes back to the caller after a cancel as well.
    r.pp->sort = remembered().fs.sort;
    abandon_drive_worker();
    // The rows point into r.listing, so the list is emptied before the vector.
    if (HWND list = list_of(r))
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    r.listing.clear();
    r.drv = DriveTable{};
    if (r.hover)
        HT_show("");
    r.owner.give_back();
    EndDialog(r.dlg, code);
}

void set_sort(Run& r, int id)
{
    Remembered& g = remembered();
    const int16_t mode = sort_of_button(id);
    if (mode == g.fs.sort)
        return;
    g.fs.sort = mode;
    // The list sorts when rows are inserted, so a new order means reading and filling it again.
    update_files(r);
    for (int b : {IDC_FS_BYNAME, IDC_FS_BYDATE, IDC_FS_BYSIZE, IDC_FS_BYTYPE, IDC_FS_BYFONT})
        if (HWND h = GetDlgItem(r.dlg, b))
            InvalidateRect(h, nullptr, FALSE);
}

void choose_filter(Run& r, int id)
{
    Remembered& g = remembered();
    // The second extension button gives 1 + 2 = 3, the same index that show_filter checks.
    g.fs.sext = static_cast<int16_t>(id == IDC_FS_ALLFILES ? 0 : id - IDC_FS_EXT1 + 2);
    set_ext(r);
    reset_edit(r);
    update_files(r);
}

// Shows the help text of the tool button under the pointer, and an empty text once it leaves.
void hover(Run& r, HWND over)
{
    // Only direct children of the dialog have ids that help_of can judge; other windows count as
    // no tool.
    const int id = over && GetParent(over) == r.dlg ? GetDlgCtrlID(over) : 0;
    const int help = help_of(id);
    if (help == 0) {
        if (r.hover) {
            HT_show("");
            r.hover = 0;
        }
        return;
    }
    // The message comes with each movement of the mouse, so the text is set only when the button
    // changes.
    if (r.hover != id) {
        r.hover = id;
        HT_show(vxk_rt::kernel_string(help).c_str());
    }
}

void command(Run& r, int id, int code)
{
    switch (id) {
    case IDOK: {
        const Ok ok = get_files(r);
        if (ok != Ok::Stay)
            end_dialog(r, ok == Ok::Chosen ? 0 : 1);
        return;
    }
    case IDCANCEL:
        end_dialog(r, 1);
        return;
    case IDC_FS_DRIVES:
        if (code == CBN_SELCHANGE)
            change_comdrive(r);
        return;
    case IDC_FS_LIST:
        // A double click on a row acts as OK, which enters a single selected folder or chooses the
        // files in the edit field.
        if (code == LBN_SELCHANGE)
            show_selection(r);
        else if (code == LBN_DBLCLK)
            command(r, IDOK, BN_CLICKED);
        return;
    case IDC_FS_HANDOVER:
        if (code == 1)
            new_drivestrings(r);
        return;
    case IDC_FS_CONNECT:
    case IDC_FS_DISCONNECT:
        network_dialog(r, id == IDC_FS_CONNECT);
        return;
    case IDC_FS_COPY:
        copy_file(r, vxk_rt::kernel_string(IDS_FM_COPY).c_str());
        return;
    case IDC_FS_MOVE:
        rename_file(r, vxk_rt::kernel_string(IDS_FM_MOVE).c_str(), 0);
        return;
    case IDC_FS_RENAME:
        rename_file(r, vxk_rt::kernel_string(IDS_FM_RENAME).c_str(), 1);
        return;
    case IDC_FS_DELETE:
        delete_file(r);
        return;
    case IDC_FS_NEWDIR:
        create_directory(r);
        return;
    case IDC_FS_DRIVEINFO:
        drive_info(r);
        return;
    default:
        break;
    }
    // These buttons come in runs of ids, so they are told apart by range. The extension buttons
    // have to follow the button for all files, and the drive range ends at the number of buttons
    // in use.
    if (is_sort_button(id))
        set_sort(r, id);
    else if (id >= IDC_FS_ALLFILES && id < IDC_FS_EXT1 + kMaxExt && code == BN_CLICKED)
        choose_filter(r, id);
    else if (id >= IDC_FS_DRIVEBTN && id < IDC_FS_DRIVEBTN + r.nbut)
        change_butdrive(r, id - IDC_FS_DRIVEBTN, code == BN_DOUBLECLICKED);
}

INT_PTR CALLBACK dlg_fileselector(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    Run* r = vxk_dlgkit::block_of<Run>(dlg, msg, lp);
    if (!r)
        return FALSE;
    // An exception must not leave a window procedure through the system's code, so running out of
    // memory is reported here.
    try {
        switch (msg) {
        case WM_INITDIALOG:
            // Set before init_dialog, since the helpers find the controls through r.dlg.
            r->dlg = dlg;
            init_dialog(*r);
            return TRUE;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlID != IDC_FS_LIST)
                return FALSE;
            // init_dialog replaces this height with one measured from the font.
            mis->itemHeight = 13;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // The list is tested first; of the other controls, ids from IDC_FS_DRIVEBTN up are
            // drive buttons and lower ones tools, so a new tool needs a lower id.
            if (dis->CtlID == IDC_FS_LIST)
                draw_row(*r, dis);
            else if (dis->CtlID >= IDC_FS_DRIVEBTN)
                draw_drive_button(*r, dis);
            else
                draw_tool(dis);
            return TRUE;
        }
        case WM_COMPAREITEM: {
            const auto* cis = reinterpret_cast<const COMPAREITEMSTRUCT*>(lp);
            const auto* a = reinterpret_cast<const DIR*>(cis->itemData1);
            const auto* b = reinterpret_cast<const DIR*>(cis->itemData2);
            // For this message a dialog procedure returns the answer itself, so -1 and 1 reach the
            // list directly.
            return a && b ? compare_dirs(*a, *b, remembered().fs.sort) : 0;
        }
        case WM_COMMAND:
            command(*r, LOWORD(wp), HIWORD(wp));
            return TRUE;
        case WM_TYPEAHEAD:
            type_ahead(*r, static_cast<char>(wp));
            return TRUE;
        case WM_SETCURSOR:
            // The high word tells which mouse message is the cause. The FALSE below lets the
            // system go on to set the pointer.
            if (HIWORD(lp) == WM_MOUSEMOVE)
                hover(*r, reinterpret_cast<HWND>(wp));
            return FALSE;
        case WM_DESTROY:
            // The window can go without end_dialog, for example along with its owner; the drive
            // worker and the owner are then seen to here.
            if (!r->ended) {
                abandon_drive_worker();
                r->owner.give_back();
                r->ended = true;
            }
            // The controls can still paint between end_dialog and this message, so the font lasts
            // until now.
            if (r->font) {
                DeleteObject(r->font);
                r->font = nullptr;
            }
            return FALSE;
        default:
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        fom_stat(FIM_ENOMEM);
        return TRUE;
    }
}

// ---- the system's dialogs ----

// The description of an extension in the filter list: its file type's name, or the extension.
int ret_resid(const std::string& ext)
{
    struct Entry {
        const char* ext;
        int id;
    };
    static const Entry table[] = {
        {"VDK", IDS_DOCUMENT},      {"VSE", IDS_FT_PAGE},        {"VSS", IDS_FT_LAYOUT},
        {"VTX", IDS_FT_TEXT},       {"VFN", IDS_FT_FONT},        {"TTF", IDS_FT_FONT},
        {"VRG", IDS_FT_PICTURE},    {"VVG", IDS_FT_VECTOR},      {"VPD", IDS_FT_PRINTER},
        {"VXM", IDS_FT_MODULE},     {"VMA", IDS_FT_TEXTMACRO},   {"VWB", IDS_FT_DICTIONARY},
        {"VST", IDS_FT_TEXTSTYLE},  {"V?R", IDS_FT_IMEXDRIVER},  {"V?T", IDS_FT_IMEXDRIVER},
        {"V?V", IDS_FT_IMEXDRIVER}, {"VKT", IDS_FT_COMMANDKEY},  {"LUT", IDS_FT_COLORTABLE},
        {"VRI", IDS_FT_RASTER},     {"PLN", IDS_FT_PLANE},
    };
    std::string e = ext;
    // The table is in capitals, so the extension is raised first. Its entries with a question mark
    // are compared as plain text: "V?R" fits the extension written that way, not "VXR".
    to_upper(e.data());
    for (const Entry& t : table)
        if (e == t.ext)
            return t.id;
    // Covers VK0 to VK9. For other unknown extensions the 0 makes alt_fsel show the extension
    // itself.
    if (e.size() == 3 && e[0] == 'V' && e[1] == 'K' && e[2] >= '0' && e[2] <= '9')
        return IDS_FT_GRADCURVE;
    return 0;
}

// What the system dialog answered: its folder and names.
struct AltChoice {
    std::string dir;
    std::vector<std::string> names;
};

AltChoice parse_alt(const std::vector<char>& buf, const OPENFILENAMEA& ofn)
{
    AltChoice c;
    const size_t off = ofn.nFileOffset;
    const bool explorer = (ofn.Flags & OFN_EXPLORER) != 0;
    // The character before the first name tells the two answers apart: a separator of the list
    // means several names, while in a single full path it is a path separator.
    if (off > 0 && off < buf.size() && buf[off - 1] == (explorer ? '\0' : ' ')) {
        // Several names after the folder.
        c.dir.assign(buf.data(), std::strlen(buf.data()));
        // The older dialog writes the folder and the names into one string with blanks, so the
        // folder ends at the first blank.
        if (!explorer)
            c.dir.resize(c.dir.find(' '));
        // For "c:\d", "a.txt" and "b.txt", each ended by a zero, off is 5. The first name ends at
        // 10 and the next starts at 11; after it i is 17, where a second zero ends the loop.
        size_t i = off;
        while (i < buf.size() && buf[i]) {
            size_t end = i;
            while (end < buf.size() && buf[end] && (explorer || buf[end] != ' '))
                ++end;
            c.names.emplace_back(buf.data() + i, end - i);
            i = end + (end < buf.size() && buf[end] == ' ' ? 1 : 0);
            if (explorer)
                ++i;
        }
    } else {
        const std::string full(buf.data(), std::strlen(buf.data()));
        c.dir = std::string(vxwin::path_dirname(full));
        c.names.emplace_back(vxwin::path_filename(full));
    }
    return c;
}

int32_t alt_fsel(XFSPB* pp)
{
    const int next = std::clamp<int>(pp->pext ? pp->next : 0, 0, kMaxExt);
    std::string filter;
    // The filter is made of pairs, a description and a pattern, each ended by a zero.
    for (int k = 0; k < next; ++k) {
        const std::string ext = std::string(pp->pext[k]).substr(0, 3);
        const int id = ret_resid(ext);
        const std::string desc = id ? vxk_rt::kernel_string(id) : ext;
        filter += desc + " (*." + ext + ")";
        filter += '\0';
        filter += lower_of("*." + ext);
        filter += '\0';
    }
    filter += vxk_rt::kernel_string(IDS_FS_ALLFILES) + " (*.*)";
    filter += '\0';
    filter += "*.*";
    // With the terminator that c_str adds, this gives the two zeros that end the list.
    filter += '\0';

    char initial[kPath] = "";
    if (pp->ppath && pp->npaths > 0)
        std::snprintf(initial, sizeof initial, "%s", pp->ppath[0]);
    fim_abspath(initial, nullptr);
    std::string defext;
    if (pp->sext >= 0 && pp->sext < next && !(pp->flags & IFS_NOEXT))
        defext = std::string(pp->pext[pp->sext]).substr(0, 3);

    // Large because a multiple selection returns its folder and names in this one buffer.
    std::vector<char> buf(10000, '\0');
    if (pp->pfname)
        std::snprintf(buf.data(), buf.size(), "%s", pp->pfname);
    // Goes round again only when the user declines to overwrite a file; buf then still holds that
    // choice as the proposal.
    for (;;) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = usi_gthwnd();
        ofn.lpstrFilter = filter.c_str();
        // The system counts filters from 1, and all files comes last. With two extensions all
        // files is 3, the caller's 0 is 1, and an index out of range falls back to 1.
        ofn.nFilterIndex = pp->sext == FSEL_SEXT_ALL ? static_cast<DWORD>(next + 1)
                           : pp->sext < 0 || pp->sext >= next ? 1
                                                              : static_cast<DWORD>(pp->sext + 1);
        ofn.lpstrFile = buf.data();
        ofn.nMaxFile = static_cast<DWORD>(buf.size());
        ofn.lpstrInitialDir = initial;
        ofn.lpstrTitle = pp->phd;
        ofn.lpstrDefExt = defext.empty() ? nullptr : defext.c_str();
        // The dialog must not leave another current directory behind, because out_path and
        // fim_abspath work relative to it.
        ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        if (!(pp->flags & IFS_NOEXIST))
            ofn.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        // Fonts get the older style of dialog, which is why parse_alt reads both forms of the
        // answer.
        if (!(pp->flags & IFS_FONTS))
            ofn.Flags |= OFN_EXPLORER;
        if (pp->flags & IFS_MULTI)
            ofn.Flags |= OFN_ALLOWMULTISELECT;
        const BOOL ok = (pp->flags & IFS_SAVE) ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        // A cancel and a failure of the dialog both count as a cancel.
        if (!ok)
            return 1;

        AltChoice c = parse_alt(buf, ofn);
        char ppath[kPath];
        if (!out_path(c.dir, ppath)) {
            fom_stat(kNoPath);
            return 1;
        }
        // The reverse of the index above: 1 becomes 0, and the entry after the extensions becomes
        // all files.
        const int16_t sext = ofn.nFilterIndex >= 1 && static_cast<int>(ofn.nFilterIndex) <= next
                                 ? static_cast<int16_t>(ofn.nFilterIndex - 1)
                                 : FSEL_SEXT_ALL;
        char dir[kPath];
        // ppath may be given back relative, so the full name is built from a separate absolute
        // copy.
        if (!put_path(dir, c.dir) || fim_abspath(dir, nullptr) < 0) {
            fom_stat(kNoPath);
            return 1;
        }
        if (pp->flags & IFS_MULTI) {
            // The names as the dialog gave them (it appended the default extension already).
            XFSPB plain = *pp;
            plain.flags |= IFS_NOEXT;
            int32_t h = 0;
            const int32_t st = build_fnlst(&plain, dir, c.names, &h);
            if (st < 0) {
                fom_stat(st);
                return 1;
            }
            *static_cast<int32_t*>(pp->pfspec) = h;
        } else {
            const std::string name = c.names.empty() ? std::string() : on_disk(dir, c.names[0]);
            char full[kPath];
            if (!put_path(full, join_path(dir, name)) || name.size() >= kPath) {
                fom_stat(kNameLong);
                return 1;
            }
            if ((pp->flags & IFS_SAVE) && !(pp->flags & IFS_NOEXIST) && file_status(full) == 0 && fom_alert(32) != 1)
                continue;
            if (pp->pfname)
                std::strcpy(pp->pfname, name.c_str());
            std::strcpy(static_cast<char*>(pp->pfspec), full);
        }
        std::strcpy(pp->ppath[0], ppath);
        pp->sext = sext;
        return 0;
    }
}

// ---- file types of fim_ifsel ----

struct Variant {
    const char* ext;  // null: no extension
    int load, save;   // title strings, 0 for none
};
// nvar tells how many of the three variants are filled; fim_ifsel clamps the caller's variant to
// it.
struct FileType {
    int nvar;
    Variant v[3];
};

constexpr int T = IDS_FS_TITLES;
// Indexed by the caller's pidx, so the order is fixed and the count must agree with the range
// check in fim_ifsel.
const FileType kTypes[18] = {
    {1, {{nullptr, T + 0, T + 1}}},
    {2, {{"VDK", T + 2, T + 3}, {"VDK", T + 4, 0}}},
    {1, {{"VSE", T + 5, T + 6}}},
    {1, {{"VSS", T + 7, T + 8}}},
    {2, {{"VTX", IDS_OP_ITEXT, IDS_OP_ETEXT}, {"VTD", T + 9, T + 10}}},
    {2, {{"TTF", T + 11, 0}, {"TTF", T + 12, 0}}},
    {2, {{"VRG", IDS_OP_IRASTER, IDS_OP_ERASTER}, {"VRD", T + 13, T + 14}}},
    {2, {{"VVG", IDS_OP_IVECTOR, IDS_OP_EVECTOR}, {"VVD", T + 15, T + 16}}},
    {1, {{"VPD", T + 17, 0}}},
    {1, {{"VXM", T + 18, 0}}},
    {1, {{"VMA", T + 19, T + 20}}},
    {2, {{"VWB", T + 21, T + 22}, {"VWB", T + 23, T + 24}}},
    {1, {{nullptr, T + 0, 0}}},
    {1, {{"VSL", T + 25, T + 26}}},
    {3, {{"V?T", T + 27, 0}, {"V?R", T + 28, 0}, {"V?V", T + 29, 0}}},
    {1, {{"VKL", T + 30, T + 31}}},
    {1, {{"VKT", T + 32, T + 33}}},
    {1, {{"VFT", T + 34, T + 35}}},
};

}  // namespace

}  // namespace vxk_fsel

using namespace vxk_fsel;

int32_t fim_xfsel(XFSPB* pp)
{
    if (!pp || !pp->pfspec || !pp->ppath)
        return -20;
    try {
        if (set_mmpb()->xflags & MMPB_X_ALTFILESEL)
            return alt_fsel(pp);
        Run r;
        r.pp = pp;
        // Run lives on this stack frame, which works because the call returns only after the
        // dialog has closed.
        const INT_PTR res = DialogBoxParamA(vxk_rt::kernel_instance(), "FileSelector2", usi_gthwnd(), dlg_fileselector,
                                            reinterpret_cast<LPARAM>(&r));
        // -1 means that the dialog could not be created, and is reported as a lack of memory.
        if (res == -1)
            return FIM_ENOMEM;
        return res == 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return FIM_ENOMEM;
    }
}

int32_t fim_ifsel(IFSPB* pp)
{
    if (!pp || pp->pidx < 0 || pp->pidx >= 18)
        return -20;
    const FileType& t = kTypes[pp->pidx];
    // The corrected variant is written back, so the caller sees which one was used.
    pp->xidx = static_cast<int16_t>(std::clamp<int>(pp->xidx, 0, t.nvar - 1));
    const Variant& v = t.v[pp->xidx];
    const bool save = (pp->flags & IFS_SAVE) != 0;
    const int title_id = save ? v.save : v.load;
    // A title of 0 marks a direction the variant does not have, such as saving a TTF font; no
    // dialog opens, and the top bit of the flags is cleared.
    if (!title_id) {
        pp->flags &= 0x7FFF;
        return -2;
    }
    char title[kTitleLen] = "";
    LoadStringA(vxk_rt::kernel_instance(), static_cast<UINT>(title_id), title, sizeof title);

    SPB* spb = set_spb();
    char exts[2][kPath] = {};
    XFSPB x{};
    x.flags = pp->flags;
    x.pfname = pp->pfname;
    x.pfspec = pp->pfspec;
    x.sext = pp->sext;
    x.resvd = pp->resvd;
    x.npaths = 1;
    // Points straight into the stored paths, so the folder of a successful choice is remembered
    // for this file type without a copy.
    x.ppath = &spb->paths[pp->pidx];
    x.sort = spb->sort[pp->pidx];
    x.phd = title;
    x.pext = exts;
    // Saving a setup takes its own extension in place of the table's entry.
    if (pp->pidx == FT_SETUP && save) {
        std::strcpy(exts[0], "VSF");
        x.next = 1;
    } else if (!v.ext) {
        x.flags |= IFS_NOEXT;
        x.next = 0;
    } else if (pp->pidx == FT_FONT) {
        std::strcpy(exts[0], "TTF");
        std::strcpy(exts[1], "VFN");
        x.next = 2;
    } else {
        std::snprintf(exts[0], sizeof exts[0], "%.3s", v.ext);
        x.next = 1;
    }
    // The last extension is the default, so for fonts a bare name gets "VFN" and not "TTF".
    x.pdefext = x.next ? exts[x.next - 1] : nullptr;
    const int32_t r = fim_xfsel(&x);
    // Filter, flags and sort mode are copied back whatever the result, so a new sort order
    // survives a cancel.
    pp->sext = x.sext;
    pp->flags = x.flags;
    spb->sort[pp->pidx] = x.sort;
    return r;
}

int32_t fsel_choose(uint16_t flags, int slot, char* title, char (*exts)[FSEL_PATHLEN], int16_t next, char* name,
                    void* pfspec, bool keep_folder)
{
    SPB* spb = set_spb();
    char dir[1][FSEL_PATHLEN];
    // A copy, unlike in fim_ifsel: the stored folder changes only if the caller asks for it.
    std::snprintf(dir[0], sizeof dir[0], "%s", spb->paths[slot]);
    char defext[4] = "";
    // The first extension is the default one, cut to three characters; without extensions it stays
    // empty and with_default_ext adds nothing.
    if (next > 0)
        std::snprintf(defext, sizeof defext, "%s", exts[0]);
    XFSPB x{};
    x.flags = flags;
    x.pfname = name;
    x.npaths = 1;
    x.ppath = dir;
    x.sort = spb->sort[slot];
    x.pdefext = defext;
    x.phd = title;
    x.pfspec = pfspec;
    x.next = next;
    x.sext = 0;
    x.pext = exts;
    const int32_t r = fim_xfsel(&x);
    // The sort mode is kept after a cancel too, but not after an error.
    if (r >= 0)
        spb->sort[slot] = x.sort;
    // name must not be null when keep_folder is set. An empty one means that no file was named,
    // and the stored folder stays.
    if (r == 0 && keep_folder && name[0])
        std::snprintf(spb->paths[slot], sizeof spb->paths[slot], "%s", dir[0]);
    return r;
}

// Calls pf for each name of the list. A negative result stops and is returned, a positive one
// leaves the entry alone, and 0 stores the file name that pf left in its path.
int32_t fim_func(int32_t hfnlst, FIM_FUNC pf, void* par)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t st = emm_read(hfnlst, &p, &size);
    if (st < 0)
        return st;
    const auto* l = static_cast<const FNLST*>(p);
    // The count in the header is limited to the slots that the block really has room for, so a
    // wrong count cannot lead past its end.
    const uint32_t n = size >= sizeof(FNLST) ? std::min<uint32_t>(l->nfiles, (size - sizeof(FNLST)) / kPath) : 0;
    char dir[kPath];
    // The folder is copied so that the block need not stay open while pf runs.
    std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(kPath - 1), n ? l->path : "");
    emm_eread(hfnlst);

    for (uint32_t i = 0; i < n; ++i) {
        char name[kPath];
        // Opened anew for each entry, because no pointer into the block is kept across the call of
        // pf.
        if ((st = emm_read(hfnlst, &p, &size)) < 0)
            return st;
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(kPath - 1),
                      fnlst_name(static_cast<FNLST*>(p), i));
        emm_eread(hfnlst);
        char spec[kPath];
        if (fim_fsmake(spec, dir, name) < 0)
            return FIM_ENOPATH;
        // pf gets the local buffer and may change the path in it; the name is read from there
        // afterwards.
        FIFPB fi{spec, par};
        const int32_t r = pf(&fi);
        if (r < 0)
            return r;
        if (r > 0)
            continue;
        const std::string_view part = vxwin::path_filename(spec);
        if ((st = emm_write(hfnlst, &p, &size)) < 0)
            return st;
        // A name that does not fit its slot leaves the old entry in place.
        if (part.size() < kPath) {
            char* slot = fnlst_name(static_cast<FNLST*>(p), i);
            std::memcpy(slot, part.data(), part.size());
            slot[part.size()] = '\0';
        }
        emm_ewrite(hfnlst);
    }
    return 0;
}

// Works in place when pdst is null; the target needs room for kPath characters and is not touched
// on failure. A path with a drive or a network server is copied as it is, so "c:x" stays relative
// to that drive's folder.
int32_t fim_abspath(char* psrc, char* pdst)
{
    std::string out;
    if (is_drive(psrc) || is_unc(psrc)) {
        out = psrc;
    } else {
        out = std::string(1, static_cast<char>('A' + Dgetdrv())) + ":";
        // With C: as the current drive and "\docs" as its folder, "\a.txt" becomes "C:\a.txt" and
        // "a.txt" becomes "C:\docs\a.txt".
        if (!vxwin::path_is_sep(psrc[0])) {
            char cur[kPath] = "";
            Dgetpath(cur, 0);
            out += cur;
            if (out.empty() || !vxwin::path_is_sep(out.back()))
                out += '\\';
        }
        out += psrc;
    }
    char* dst = pdst ? pdst : psrc;
    if (out.size() >= kPath)
        return FIM_ENOPATH;
    std::memmove(dst, out.c_str(), out.size() + 1);
    return 0;
}

// Shortens a path on the current drive, in place when pdst is null. With "\docs" current on C:,
// "c:\docs\a.txt" becomes "a.txt", "c:\other\b" becomes "\other\b", and "c:\docs" itself becomes
// an empty string, which path_to_dial reads as the current directory.
void fim_relpath(char* psrc, char* pdst)
{
    const char* res = psrc;
    const char drv = static_cast<char>('A' + Dgetdrv());
    // Drive letters have no case; the folders after them are compared exactly, since folders that
    // differ in case are different folders.
    if ((psrc[0] == drv || psrc[0] == drv - 'A' + 'a') && psrc[1] == ':') {
        res = psrc + 2;
        char cur[kPath] = "";
        Dgetpath(cur, 0);
        const size_t n = std::strlen(cur);
        bool prefix = n > 0;
        // A path shorter than the current folder differs at its terminator, which ends the loop
        // before anything behind it is read.
        for (size_t i = 0; i < n && prefix; ++i)
            prefix = res[i] == cur[i] || (vxwin::path_is_sep(res[i]) && vxwin::path_is_sep(cur[i]));
        // The match has to end at a whole folder name: "\docs2\x" also begins with "\docs" but is
        // left alone. At the root the folder "\" ends in a separator itself, so "\a" still becomes
        // "a".
        if (prefix && (res[n] == '\0' || vxwin::path_is_sep(res[n]) || vxwin::path_is_sep(cur[n - 1]))) {
            res += n;
            if (vxwin::path_is_sep(*res))
                ++res;
        }
    }
    char* dst = pdst ? pdst : psrc;
    // Source and target overlap when the path is shortened in place, so this has to be a memmove.
    std::memmove(dst, res, std::strlen(res) + 1);
}
