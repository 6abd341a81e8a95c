// The file manager in the selector's tool row: copy (folders with their trees), move and rename
// with wildcard targets, delete with its questions, new folder and drive information; and the font
// names of the selector's font column.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interact/dlgkit.h"
#include "interact/fselint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/ttf.h"
#include "vxwin.h"

namespace vxk_fsel {

namespace {

constexpr int kMaxDepth = 64;  // folder levels a tree copy follows
constexpr int16_t kAlertNameLong = 225, kAlertNoFolder = 226, kAlertNotEmpty = 227;

// Why the system refused a file operation, for the user: the end of an alert's sentence.
std::string reason(DWORD error)
{
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return "a file or folder of that name already exists.";
    case ERROR_ACCESS_DENIED: return "you have no permission to change that folder.";
    case ERROR_INVALID_NAME: return "the name holds a character that file names cannot hold.";
    case ERROR_FILENAME_EXCED_RANGE: return "the name with its path is too long.";
    case ERROR_FILE_NOT_FOUND: return "it does not exist.";
    case ERROR_PATH_NOT_FOUND: return "the folder does not exist.";
    case ERROR_SHARING_VIOLATION: return "it is in use.";
    case ERROR_DIR_NOT_EMPTY: return "the folder is not empty.";
    case ERROR_DISK_FULL: return "the disk is full.";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "the system refused it (error %lu).", static_cast<unsigned long>(error));
        return text;
    }
    }
}

// A transfer that cannot be done, with the paths as the user reads them.
void transfer_alert(int16_t alert, const std::string& s, const std::string& d, const std::string& why)
{
    fom_alert(alert, vxwin::path_for_display(s).c_str(), vxwin::path_for_display(d).c_str(), why.c_str());
}

// A transfer that failed, with its reason; names too long for the system never reached it.
void transfer_failed(int16_t alert, const std::string& s, const std::string& d)
{
    const DWORD error = s.size() >= kPath || d.size() >= kPath ? ERROR_FILENAME_EXCED_RANGE : GetLastError();
    transfer_alert(alert, s, d, reason(error));
}

// ---- the small dialogs ----

// Each dialog places itself, owns nested alerts while it runs and gives the owner back.
struct Box {
    vxk_dlgkit::OwnerTurn owner;
};

template <typename T>
T* box_of(HWND dlg, UINT msg, LPARAM lp)
{
    T* b = vxk_dlgkit::block_of<T>(dlg, msg, lp);
    if (msg == WM_INITDIALOG && b) {
        fom_formadj(dlg, -1);
        b->owner.take(dlg);
    }
    return b;
}

void end_box(HWND dlg, Box* b, INT_PTR code)
{
    b->owner.give_back();
    EndDialog(dlg, code);
}

INT_PTR run_box(const char* name, DLGPROC proc, Box* b)
{
    return DialogBoxParamA(vxk_rt::kernel_instance(), name, usi_gthwnd(), proc, reinterpret_cast<LPARAM>(b));
}

// The dialogs that ask for one name: the target of "RenameFile" (with its title, the source names
// and the folder) and the name of "NewFolder". OK stores the name and ends with 1, Cancel with 0.
struct NameBox : Box {
    int edit = IDC_NEWDIR_NAME;
    char name[kPath] = "";
    const char* phead = nullptr;  // "RenameFile" only
    const char* psrc = nullptr;
};

INT_PTR CALLBACK dlg_filemap(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    NameBox* f = box_of<NameBox>(dlg, msg, lp);
    if (!f)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        if (f->phead) {
            SetWindowTextA(dlg, f->phead);
            SetDlgItemTextA(dlg, IDC_FM_FROM, f->psrc);
            SetDlgItemTextA(dlg, IDC_FM_CURDIR, vxwin::path_for_display(remembered().pathname).c_str());
        }
        SendDlgItemMessageA(dlg, f->edit, EM_LIMITTEXT, kPath - 1, 0);
        SetFocus(GetDlgItem(dlg, f->edit));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            GetDlgItemTextA(dlg, f->edit, f->name, kPath);
            end_box(dlg, f, 1);
        } else if (LOWORD(wp) == IDCANCEL) {
            end_box(dlg, f, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// The target of a copy, move or rename; false when the user cancelled.
bool ask_target(const char* phead, const std::string& src_text, char* dst)
{
    NameBox f;
    f.edit = IDC_FM_TO;
    f.phead = phead;
    f.psrc = src_text.c_str();
    if (run_box("RenameFile", dlg_filemap, &f) != 1)
        return false;
    std::strcpy(dst, f.name);
    return true;
}

// The delete question "DelFile": 1 Yes, 3 Yes for All, 2 No, 0 Cancel.
struct DelBox : Box {
    const char* name;
};

INT_PTR CALLBACK dlg_deletefile(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    DelBox* b = box_of<DelBox>(dlg, msg, lp);
    if (!b)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dlg, IDC_DEL_NAME, b->name);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_DEL_YES: end_box(dlg, b, 1); break;
        case IDC_DEL_YESALL: end_box(dlg, b, 3); break;
        case IDC_DEL_NO: end_box(dlg, b, 2); break;
        case IDCANCEL: end_box(dlg, b, 0); break;
        default: break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

struct InfoBox : Box {
    std::string name;
    uint64_t capacity = 0, used = 0, free = 0;  // Kbytes
};

INT_PTR CALLBACK dlg_driveinfo(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    InfoBox* b = box_of<InfoBox>(dlg, msg, lp);
    if (!b)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dlg, IDC_DI_NAME, b->name.c_str());
        const std::pair<int, uint64_t> rows[] = {
            {IDC_DI_CAPACITY, b->capacity}, {IDC_DI_USED, b->used}, {IDC_DI_FREE, b->free}};
        for (const auto& [id, v] : rows)
            SetDlgItemTextA(dlg, id, std::to_string(v).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            end_box(dlg, b, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- names and targets ----

// The names an operation works on: the edit field's, read as OK reads it, and with dirs also the
// folders selected in the list (alone when the edit field names nothing). False after alert 15.
bool source_names(Run& r, bool dirs, std::vector<std::string>* names)
{
    const std::vector<std::string> folders = dirs ? selected_rows(r, true) : std::vector<std::string>{};
    const std::string before = remembered().pathname;
    FList fl;
    if (get_flist(r, edit_text(r).c_str(), &fl) == -21) {
        reset_edit(r);
        fom_alert(15);
        return false;
    }
    *names = fl.names;
    if (before == remembered().pathname)
        names->insert(names->end(), folders.begin(), folders.end());
    return true;
}

std::string names_text(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : " ") + quoted(n);
    return s;
}

// Where a copy, move or rename goes: a folder and the pattern that gives each new name.
struct Target {
    std::string dir, pattern;
};

int32_t resolve_target(const std::string& typed, bool copy, bool rename, size_t nnames, Target* t)
{
    const std::string here = remembered().pathname;
    std::string s = typed;
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    s = vxwin::path_from_display(s);
    // Absolute against the selector's folder, never through the process's current directory.
    std::string abs;
    if (is_drive(s.c_str()) || is_unc(s.c_str()))
        abs = s;
    else if (!s.empty() && vxwin::path_is_sep(s[0]))
        abs = here.substr(0, 2) + s;
    else
        abs = join_path(here, s);
    if (!abs.empty() && vxwin::path_is_sep(abs.back()))
        abs += "*.*";
    const bool wild = has_wildcard(std::string(vxwin::path_filename(abs)).c_str());
    if (rename && nnames > 1 && !wild) {
        fom_alert(209);
        return -21;
    }
    if (!wild && !rename && is_directory(abs.c_str())) {
        t->dir = abs;
        t->pattern = copy ? "*" : "*.*";
        return 0;
    }
    t->dir = std::string(vxwin::path_dirname(abs));
    t->pattern = std::string(vxwin::path_filename(abs));
    if (t->dir.size() == 2 && is_drive(t->dir.c_str()))
        t->dir += '\\';
    if (!is_directory(t->dir.c_str())) {
        fom_alert(15);
        return -21;
    }
    return 0;
}

// The same file, as the system names it.
bool same_path(const std::string& a, const std::string& b)
{
    return vxwin::path_to_native(a) == vxwin::path_to_native(b);
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// dst lies in the tree of folder src (or is src).
bool inside(const std::string& dst, const std::string& src)
{
    const std::string d = vxwin::path_to_native(dst), s = vxwin::path_to_native(src);
    return d == s || (d.size() > s.size() && d.compare(0, s.size(), s) == 0 && (d[s.size()] == '/' || s == "/"));
}

// The listing and the edit field after a change of the folder's content.
void refresh(Run& r)
{
    update_files(r);
    reset_edit(r);
}

// Copies folder src with everything in it into folder dstdir, keeping src's name. Stops at the
// first failure, naming the file and its target.
bool copy_dir(const std::string& src, const std::string& dstdir, int depth, std::string* fsrc, std::string* fdst)
{
    const std::string target = join_path(dstdir, std::string(vxwin::path_filename(src)));
    auto fail = [&](const std::string& s, const std::string& d) {
        *fsrc = s;
        *fdst = d;
        return false;
    };
    if (depth > kMaxDepth || target.size() >= kPath)
        return fail(src, target);
    if (!is_directory(target.c_str()) && fim_dcreate(target.c_str()) < 0)
        return fail(src, target);
    char spec[kPath];
    if (fim_fsmake(spec, src.c_str(), "*.*") < 0)
        return fail(src, target);
    DIRENT de{};
    bool ok = true;
    for (int32_t st = fim_dfirst(spec, kAttrDir, &de); st == 0 && ok; st = fim_dnext(&de)) {
        if (std::strcmp(de.fname, ".") == 0 || std::strcmp(de.fname, "..") == 0)
            continue;
        const std::string s = join_path(src, de.fname), d = join_path(target, de.fname);
        if (s.size() >= kPath || d.size() >= kPath)
            ok = fail(s, d);
        else if (de.attrib & kAttrDir)
            ok = copy_dir(s, target, depth + 1, fsrc, fdst);
        else if (!CopyFileA(s.c_str(), d.c_str(), FALSE))
            ok = fail(s, d);
    }
    fim_dflush(&de);
    return ok;
}

// Deletes a file whose protection refused it: its attributes cleared first.
bool force_delete(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return fim_fdelete(path.c_str()) >= 0;
}

bool folder_is_empty(const std::string& path)
{
    char spec[kPath];
    if (fim_fsmake(spec, path.c_str(), "*.*") < 0)
        return false;
    DIRENT de{};
    bool empty = true;
    for (int32_t st = fim_dfirst(spec, kAttrDir, &de); st == 0 && empty; st = fim_dnext(&de))
        empty = std::strcmp(de.fname, ".") == 0 || std::strcmp(de.fname, "..") == 0;
    fim_dflush(&de);
    return empty;
}

}  // namespace

// ---- wildcard names ----

std::string build_fname(const std::string& psrc, const std::string& pdst)
{
    const std::string& src = psrc;
    const std::string& pat = pdst;
    const size_t n = src.size();
    const size_t lastdot = src.rfind('.');
    const size_t patdot = pat.rfind('.');
    auto movable = [&](size_t i) { return i < n && i != lastdot; };
    std::string out;
    size_t i = 0;
    for (size_t j = 0; j < pat.size(); ++j) {
        const char c = pat[j];
        if (c == '*') {
            if (j + 1 < pat.size() && pat[j + 1] == '.' && lastdot != std::string::npos && lastdot >= i) {
                out += src.substr(i, lastdot - i);
                i = lastdot;
            } else {
                out += src.substr(std::min(i, n));
                i = n;
            }
        } else if (c == '?') {
            if (movable(i))
                out += src[i++];
        } else {
            out += c;
            if (j == patdot)
                i = lastdot != std::string::npos ? lastdot + 1 : n;
            else if (movable(i))
                ++i;
        }
    }
    // A name never ends with a dot (it would name another file here than on the disks the
    // patterns come from).
    while (out.size() > 1 && out.back() == '.' && out != "..")
        out.pop_back();
    return out;
}

// ---- the operations ----

namespace {

// A copy, move or rename: the source names, the target asked for and resolved, and for each name
// its source and target paths (a name that would stay where it is left out). 0, 1 when there is
// nothing to do, or the status that stopped it.
using Transfers = std::vector<std::pair<std::string, std::string>>;

int32_t plan(Run& r, const char* phead, bool copy, bool rename, Transfers* out)
{
    std::vector<std::string> names;
    if (!source_names(r, copy, &names))
        return -21;
    if (names.empty())
        return 1;
    char dst[kPath] = "";
    if (!ask_target(phead, names_text(names), dst))
        return 1;
    Target t;
    if (const int32_t st = resolve_target(dst, copy, rename, names.size(), &t); st < 0)
        return st;
    const std::string here = remembered().pathname;
    for (const std::string& name : names) {
        std::string s = join_path(here, name), d = join_path(t.dir, build_fname(name, t.pattern));
        if (!same_path(s, d))
            out->emplace_back(std::move(s), std::move(d));
    }
    return 0;
}

}  // namespace

int32_t copy_file(Run& r, const char* phead)
{
    Transfers todo;
    if (const int32_t st = plan(r, phead, true, false, &todo); st != 0)
        return st;
    usi_mset(23);
    for (const auto& [s, named] : todo) {
        // A folder keeps its own name in the target folder.
        const bool dir = is_directory(s.c_str());
        const std::string dstdir(vxwin::path_dirname(named));
        const std::string d = dir ? join_path(dstdir, std::string(vxwin::path_filename(s))) : named;
        if (!exists(s) || s.size() >= kPath || d.size() >= kPath || (dir && inside(d, s))) {
            SetLastError(!exists(s) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
            if (dir && inside(d, s))
                transfer_alert(211, s, d, "a folder cannot be copied into itself.");
            else
                transfer_failed(211, s, d);
            continue;
        }
        if (exists(d) && fom_alert(32) != 1)
            continue;
        if (dir) {
            std::string fs, fd;
            if (!copy_dir(s, dstdir, 0, &fs, &fd))
                transfer_failed(211, fs, fd);
        } else if (!CopyFileA(s.c_str(), d.c_str(), FALSE)) {
            transfer_failed(211, s, d);
        }
    }
    usi_mset(0);
    refresh(r);
    return 0;
}

int32_t rename_file(Run& r, const char* phead, int rename)
{
    Transfers todo;
    if (const int32_t st = plan(r, phead, false, rename != 0, &todo); st != 0)
        return st;
    usi_mset(23);
    for (const auto& [s, d] : todo)
        if (s.size() >= kPath || d.size() >= kPath || fim_frename(s.c_str(), d.c_str()) < 0)
            transfer_failed(rename ? 210 : 211, s, d);
    usi_mset(0);
    refresh(r);
    return 0;
}

int32_t delete_file(Run& r)
{
    std::vector<std::string> names;
    if (!source_names(r, true, &names))
        return -21;
    if (names.empty())
        return 1;
    const std::string here = remembered().pathname;
    bool yes_all = false;     // Yes for All in the delete question
    bool protect_all = false; // Yes to All in the protection question
    for (const std::string& name : names) {
        int answer = 1;
        bool at_once = false;  // this name's answer was Yes for All
        if (!yes_all) {
            DelBox b;
            b.name = name.c_str();
            answer = static_cast<int>(run_box("DelFile", dlg_deletefile, &b));
            if (answer <= 0)
                break;
            if (answer == 2)
                continue;
            if (answer == 3)
                yes_all = at_once = true;
        }
        const std::string path = join_path(here, name);
        const DWORD attr = path.size() < kPath ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attr == INVALID_FILE_ATTRIBUTES) {
            fom_alert(14);
            continue;
        }
        if (attr & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder is only removed empty: the user hears why it stays.
            if (!folder_is_empty(path))
                fom_alert(kAlertNotEmpty, name.c_str());
            else if (!RemoveDirectoryA(path.c_str()))
                fom_alert(9);
            continue;
        }
        const int32_t st = fim_fdelete(path.c_str());
        if (st != FIM_EACCESS || at_once)
            continue;
        int choice = protect_all ? 2 : fom_alert(220, vxwin::path_for_display(path).c_str());
        if (choice == 4)
            break;
        if (choice == 2)
            protect_all = true;
        if ((choice == 1 || choice == 2) && !force_delete(path))
            fom_alert(9);
    }
    refresh(r);
    return 0;
}

int32_t create_directory(Run& r)
{
    NameBox b;
    if (run_box("NewFolder", dlg_filemap, &b) != 1 || !b.name[0])
        return 1;
    const std::string path = join_path(remembered().pathname, b.name);
    if (path.size() >= kPath) {
        fom_alert(kAlertNameLong);
        return 0;
    }
    if (fim_dcreate(path.c_str()) < 0) {
        fom_alert(kAlertNoFolder, b.name, reason(GetLastError()).c_str());
        return 0;
    }
    refresh(r);
    return 0;
}

uint64_t kbytes(uint64_t bytes) { return bytes / 1000 + (bytes % 1000 >= 500 ? 1 : 0); }

int32_t drive_info(Run& r)
{
    HWND combo = GetDlgItem(r.dlg, IDC_FS_DRIVES);
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (i < 0)
        return 1;
    const LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string text(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    const std::string root = drive_of_text(text) + "\\";
    ULARGE_INTEGER avail{}, total{}, free{};
    if (!GetDiskFreeSpaceExA(root.c_str(), &avail, &total, &free))
        return fom_stat(fim_status(-1));
    InfoBox b;
    b.name = text;
    b.capacity = kbytes(total.QuadPart);
    b.free = kbytes(free.QuadPart);
    b.used = kbytes(total.QuadPart >= free.QuadPart ? total.QuadPart - free.QuadPart : 0);
    run_box("DiskInfo", dlg_driveinfo, &b);
    return 0;
}

// ---- font names ----

int32_t vfn_getname(const char* pfname, char* pname)
{
    pname[0] = '\0';
    char spec[kPath];
    std::snprintf(spec, sizeof spec, "%s", pfname);
    int fh = -1;
    if (fim_fopen(spec, FIM_READ, &fh) < 0)
        return 0;
    uint8_t len = 0;
    const bool ok = fim_fseek(fh, 31, FIM_SEEK_SET) >= 0 && fim_fread(fh, 1, &len) == 0 &&
                    fim_fread(fh, len, pname) == 0;
    fim_fclose(fh);
    pname[ok ? len : 0] = '\0';
    return ok && len > 0 ? 1 : 0;
}

int32_t add_fontname(DIR* pdir, int* pcnt, int ntotal, const char* lpszHlp)
{
    ++*pcnt;
    char msg[kPath + 32];
    std::snprintf(msg, sizeof msg, "%s : %d%%", lpszHlp, ntotal > 0 ? *pcnt * 100 / ntotal : 100);
    HT_show(msg);
    pdir->fntnam[0] = '\0';
    char path[kPath];
    if (fim_fsmake(path, remembered().pathname, pdir->fname) < 0)
        return -1;
    const std::string_view ext = vxwin::path_extension(pdir->fname);
    int32_t ok = 0;
    if (ext.size() == 3 && lstrcmpiA(std::string(ext).c_str(), "ttf") == 0)
        ok = ttf_getname(path, pdir->fntnam);
    else if (ext.size() == 3 && lstrcmpiA(std::string(ext).c_str(), "vfn") == 0)
        ok = vfn_getname(path, pdir->fntnam);
    if (!ok)
        pdir->fntnam[0] = '\0';
    return ok ? 0 : -1;
}

}  // namespace vxk_fsel
