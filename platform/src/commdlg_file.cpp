// GetOpenFileName and GetSaveFileName: a dialog of our own with a name field, the files of the
// current folder that match the chosen type, the folder's subfolders (".." climbs), and the list
// of types from the filter. Names come back in the program's path form; several names (with
// OFN_ALLOWMULTISELECT) as "folder\0name\0name\0\0" in the Explorer style, else separated by blanks.
#include <algorithm>
#include <cstring>

#include "ctl_internal.h"
#include "dlg_internal.h"
#include "pathtext.h"
#include "vxwin/commdlg.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"

namespace vxwin::commdlg {
namespace {

// Shows a modal file picker and writes the outcome into the caller's OPENFILENAMEA. run checks
// that block, builds a FileDialog on its stack and a dialog template, and file_proc reaches the
// state through the pointer kept in DWL_USER. The folder, filter and typed pattern decide what
// fill lists, so a handler that changes one while the dialog stays open calls fill afterwards. OK
// goes through chosen_names, on_ok and hand_back, and finish turns the answer into the dialog's
// end. g_error is shared with the font dialog through set_error, and CommDlgExtendedError reports
// it.
DWORD g_error = 0;

// One line of the type list; parse_filters puts "*.*" into patterns when the list names none, so
// patterns is not left empty.
struct Filter {
    std::string label;
    std::vector<std::string> patterns;
};

// Lives on run's stack while the modal dialog is up. ofn points at the caller's block, which
// hand_back fills in.
struct FileDialog {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    std::string folder;
    std::vector<Filter> filters;
    // Counts from zero, whereas nFilterIndex counts from one; run clamps it to the list.
    int filter = 0;
    // Stays in force when the folder changes through go_to; choosing a type clears it.
    std::string typed_pattern;  // a pattern typed into the name field replaces the type's
};

bool multi(const FileDialog& d) { return (d.ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }

// Pairs of strings, each ending with a zero, the list with an empty one; bounded so that a
// list without its end is not read without limit.
std::vector<Filter> parse_filters(LPCSTR p) {
    // "Text\0*.txt;*.log\0\0" gives one Filter, labelled Text, with the patterns "*.txt" and
    // "*.log". A null or empty list gives no filters, and run then supplies one of its own.
    std::vector<Filter> out;
    for (int guard = 0; p && *p && guard < 256; ++guard) {
        Filter f;
        f.label = p;
        p += f.label.size() + 1;
        const std::string pats = p;
        p += pats.size() + 1;
        size_t start = 0;
        // A trailing ';' puts start at pats.size(), where substr still works and yields an empty
        // piece that is dropped.
        while (start <= pats.size()) {
            const size_t semi = pats.find(';', start);
            const std::string one = pats.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            if (!one.empty()) f.patterns.push_back(one);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        if (f.patterns.empty()) f.patterns.push_back("*.*");
        out.push_back(std::move(f));
        // An empty pattern string may be the zero that ends the whole list, as in "Text\0\0", so
        // nothing beyond it is read.
        if (pats.empty()) break;
    }
    return out;
}

// '*' and '?' without regard to case; "*.*" also takes names without a dot, as on Windows.
bool match(const std::string& pat, const char* name) { return pat == "*.*" || glob_match(pat, name); }

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool is_folder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An absolute name ignores the folder. GetFullPathNameA resolves a ".." from the folder list here;
// when it fails or needs more room than buf has, the joined path is returned as it is.
std::string absolute(const std::string& folder, const std::string& name) {
    const std::string joined = path_is_absolute(name) ? name : path_join(folder, name);
    char buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(joined.c_str(), sizeof buf, buf, nullptr);
    return n && n < sizeof buf ? std::string(buf) : joined;
}

void fill(HWND dlg, FileDialog& d) {
    const HWND files = GetDlgItem(dlg, VX_OFN_FILES), folders = GetDlgItem(dlg, VX_OFN_FOLDERS);
    // Redrawing is off while the lists are refilled, so that they do not repaint for each added
    // string; it must be turned on again below.
    SendMessageA(files, WM_SETREDRAW, FALSE, 0);
    SendMessageA(folders, WM_SETREDRAW, FALSE, 0);
    SendMessageA(files, LB_RESETCONTENT, 0, 0);
    SendMessageA(folders, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> patterns;
    // A typed pattern wins over the chosen type, which is why the type list has to clear it before
    // refilling.
    if (!d.typed_pattern.empty()) patterns.push_back(d.typed_pattern);
    else if (d.filter < static_cast<int>(d.filters.size())) patterns = d.filters[static_cast<size_t>(d.filter)].patterns;
    else patterns.push_back("*.*");
    // At the top, where the parent is empty or the folder itself, no ".." is offered.
    const std::string_view parent = path_dirname(d.folder);
    if (!parent.empty() && parent != d.folder) SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
    WIN32_FIND_DATAA fd;
    // Searches for "*" and not for the pattern, since subfolders must be listed whatever the file
    // type is. The patterns are tested per file below, so a file that matches two of them appears
    // once.
    const HANDLE f = FindFirstFileA(path_join(d.folder, "*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            const char* n = fd.cFileName;
            // The ".." entry was added above under its own condition, so the one from the search
            // is dropped.
            if (!std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
                continue;
            }
            if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return match(p, n); }))
                SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
        } while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    SendMessageA(files, WM_SETREDRAW, TRUE, 0);
    SendMessageA(folders, WM_SETREDRAW, TRUE, 0);
    SetDlgItemTextA(dlg, VX_OFN_FOLDER_TEXT, path_for_display(d.folder).c_str());
}

// Takes a name relative to the current folder, ".." or an absolute path. It does not test that the
// folder exists; on_ok does that before calling.
void go_to(HWND dlg, FileDialog& d, const std::string& folder) {
    d.folder = absolute(d.folder, folder);
    fill(dlg, d);
}

// The names chosen in the file list, or the one typed.
std::vector<std::string> chosen_names(HWND dlg, FileDialog& d) {
    // In multiple selection, the text "a.txt" "b.txt" with its quotes gives two names: the first
    // pair of quotes is at 0 and 6, the second at 8 and 14. A quote without a partner ends the
    // scan.
    char buf[MAX_PATH * 8];
    GetDlgItemTextA(dlg, VX_OFN_NAME, buf, sizeof buf);
    std::string typed = buf;
    std::vector<std::string> names;
    if (multi(d)) {
        // Several names typed in quotes, or one.
        size_t i = 0;
        while ((i = typed.find('"', i)) != std::string::npos) {
            const size_t e = typed.find('"', i + 1);
            if (e == std::string::npos) break;
            names.push_back(typed.substr(i + 1, e - i - 1));
            i = e + 1;
        }
    }
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    // Without quoted names the whole text is one name, so blanks inside it are kept and only those
    // at the end go.
    if (names.empty() && !typed.empty()) names.push_back(typed);
    return names;
}

// Borrows the dialog's own title for the message box. The answer matters for the Yes/No question;
// the callers that merely inform ignore it.
bool ask(HWND dlg, const std::string& text, UINT type) {
    char title[128];
    GetWindowTextA(dlg, title, sizeof title);
    const int r = MessageBoxA(dlg, text.c_str(), title, type);
    return r == IDYES || r == IDOK;
}

// Writes the result into the caller's block; false (FNERR_BUFFERTOOSMALL) when it does not fit.
bool hand_back(FileDialog& d, const std::vector<std::string>& paths) {
    OPENFILENAMEA& o = *d.ofn;
    std::string out;
    WORD offset = 0;
    if (paths.size() == 1) {
        out = paths[0];
        out.push_back('\0');
        // out already holds the closing zero, hence the - 1: a path of 13 characters with a name
        // of 5 gives 14 - 1 - 5 = 8, the index of the name's first character.
        offset = static_cast<WORD>(out.size() - 1 - path_filename(paths[0]).size());
    } else {
        const bool explorer = (o.Flags & OFN_EXPLORER) != 0;
        out = d.folder;
        // The first name starts just after the separator. A folder of 7 characters with the names
        // a.txt and b.txt gives offset 8, and 21 bytes in all with the two closing zeros.
        offset = static_cast<WORD>(out.size() + 1);
        for (const std::string& p : paths) {
            out.push_back(explorer ? '\0' : ' ');
            out += path_filename(p);
        }
        out.push_back('\0');
    }
    // With multiple selection the block ends in two zeros even for a single name, so a caller that
    // walks the list finds its end.
    if (multi(d)) out.push_back('\0');
    // out.size() counts the closing zeros, so a result of exactly nMaxFile bytes still fits.
    if (!o.lpstrFile || out.size() > o.nMaxFile) {
        // The size needed goes into the first two bytes, capped at 0xFFFF, so the caller can retry
        // with a larger block; that takes room for two bytes.
        if (o.lpstrFile && o.nMaxFile >= 2) {
            const WORD need = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
            std::memcpy(o.lpstrFile, &need, sizeof need);
        }
        g_error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(o.lpstrFile, out.data(), out.size());
    o.nFileOffset = offset;
    // Stays zero when several names come back or the one name has no extension.
    o.nFileExtension = 0;
    if (paths.size() == 1) {
        const std::string_view ext = path_extension(paths[0]);
        if (!ext.empty()) o.nFileExtension = static_cast<WORD>(paths[0].size() - ext.size());
        if (o.lpstrFileTitle && o.nMaxFileTitle > 0)
            lstrcpynA(o.lpstrFileTitle, std::string(path_filename(paths[0])).c_str(), static_cast<int>(o.nMaxFileTitle));
    }
    // Back to counting from one: the first type is returned as 1.
    o.nFilterIndex = static_cast<DWORD>(d.filter + 1);
    if (!(o.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(d.folder.c_str());
    return true;
}

// OK: a pattern filters, a folder opens, names are checked and handed back. Answers 1 when the
// dialog ends with names, 0 when it stays, -1 when it ends for a fault.
int on_ok(HWND dlg, FileDialog& d) {
    // Tries the cases in a fixed order: a pattern, then a folder, then file names. The caller's
    // block is not written until all names have passed, so a refusal halfway leaves it as it was.
    std::vector<std::string> names = chosen_names(dlg, d);
    if (names.empty()) return 0;
    if (names.size() == 1) {
        const std::string& n = names[0];
        if (has_wildcards(n)) {
            const std::string dir(path_dirname(n));
            if (!dir.empty()) d.folder = absolute(d.folder, dir);
            d.typed_pattern = std::string(path_filename(n));
            fill(dlg, d);
            return 0;
        }
        if (is_folder(absolute(d.folder, n))) {
            go_to(dlg, d, n);
            SetDlgItemTextA(dlg, VX_OFN_NAME, "");
            return 0;
        }
    }
    const OPENFILENAMEA& o = *d.ofn;
    std::vector<std::string> paths;
    // Taken by copy because the default extension may be appended to it.
    for (std::string n : names) {
        // With "txt" as default extension, "notes" becomes "notes.txt", unless a file called
        // "notes" is already there; then the name is taken as typed.
        if (o.lpstrDefExt && *o.lpstrDefExt && path_extension(n).empty() && !exists(absolute(d.folder, n)))
            n += std::string(".") + o.lpstrDefExt;
        const std::string p = absolute(d.folder, n);
        // OFN_FILEMUSTEXIST alone also checks the folder, so a wrong folder is reported as such
        // and not as a missing file.
        if ((o.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !is_folder(std::string(path_dirname(p)))) {
            ask(dlg, p + "\nPath not found.\nCheck the path and try again.", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        if ((o.Flags & OFN_FILEMUSTEXIST) && !exists(p)) {
            ask(dlg, p + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        if (d.save && (o.Flags & OFN_OVERWRITEPROMPT) && exists(p) &&
            !ask(dlg, p + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION))
            return 0;
        paths.push_back(p);
    }
    // Several names share the folder of the first.
    if (paths.size() > 1) d.folder = std::string(path_dirname(paths[0]));
    // A result that does not fit ends the dialog, since the user cannot enlarge the caller's
    // block.
    return hand_back(d, paths) ? 1 : -1;
}

// IDABORT differs both from IDOK and from the -1 of a failed dialog, so run returns FALSE and
// keeps the error that hand_back set. Zero leaves the dialog open.
void finish(HWND dlg, int ok) {
    if (ok) EndDialog(dlg, ok > 0 ? IDOK : IDABORT);
}

void selection_to_name(HWND dlg, FileDialog& d) {
    const HWND files = GetDlgItem(dlg, VX_OFN_FILES);
    std::string text;
    if (multi(d)) {
        const int n = static_cast<int>(SendMessageA(files, LB_GETSELCOUNT, 0, 0));
        // LB_GETSELCOUNT can answer LB_ERR, which is negative, so the count is held at zero or
        // above before it sizes the vector.
        std::vector<INT> items(static_cast<size_t>(std::max(n, 0)));
        if (n > 0) SendMessageA(files, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(items.data()));
        for (INT i : items) {
            char buf[MAX_PATH * 4];
            SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            // Quotes are added from two names on, in the form that chosen_names takes apart again.
            // A single name stays bare.
            text += n > 1 ? std::string("\"") + buf + "\" " : std::string(buf);
        }
    } else {
        const LRESULT i = SendMessageA(files, LB_GETCURSEL, 0, 0);
        // Without a selection the name field keeps what was typed.
        if (i < 0) return;
        char buf[MAX_PATH * 4];
        SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        text = buf;
    }
    SetDlgItemTextA(dlg, VX_OFN_NAME, text.c_str());
}

INT_PTR CALLBACK file_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongA(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            // Stored first, so that the messages that follow find run's FileDialog.
            SetWindowLongA(dlg, DWL_USER, lp);
            d = reinterpret_cast<FileDialog*>(lp);
            const HWND types = GetDlgItem(dlg, VX_OFN_TYPES);
            for (const Filter& f : d->filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
            SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(d->filter), 0);
            const OPENFILENAMEA& o = *d->ofn;
            if (o.lpstrFile && *o.lpstrFile) {
                // The caller's text is read no further than nMaxFile bytes, or MAX_PATH when that
                // is zero.
                const std::string initial(o.lpstrFile, strnlen(o.lpstrFile, o.nMaxFile ? o.nMaxFile : MAX_PATH));
                const std::string dir(path_dirname(initial));
                // A folder that does not exist is ignored and the one from run stays, but the name
                // part is still shown.
                if (!dir.empty() && is_folder(absolute(d->folder, dir))) d->folder = absolute(d->folder, dir);
                SetDlgItemTextA(dlg, VX_OFN_NAME, std::string(path_filename(initial)).c_str());
            }
            // EM_LIMITTEXT bounds typing and not text set by program, so the quoted list from
            // selection_to_name can be longer; chosen_names therefore reads into a larger buffer.
            SendDlgItemMessageA(dlg, VX_OFN_NAME, EM_LIMITTEXT, MAX_PATH * 4 - 1, 0);
            fill(dlg, *d);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            if (id == IDOK) {
                finish(dlg, on_ok(dlg, *d));
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            if (id == VX_OFN_FILES && code == LBN_SELCHANGE) selection_to_name(dlg, *d);
            if (id == VX_OFN_FILES && code == LBN_DBLCLK) {
                // The field may have been edited since the selection, so the name is copied again
                // before on_ok reads it.
                selection_to_name(dlg, *d);
                finish(dlg, on_ok(dlg, *d));
            }
            if (id == VX_OFN_FOLDERS && code == LBN_DBLCLK) {
                const HWND folders = GetDlgItem(dlg, VX_OFN_FOLDERS);
                const LRESULT i = SendMessageA(folders, LB_GETCURSEL, 0, 0);
                char buf[MAX_PATH * 4];
                if (i >= 0 && SendMessageA(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)) >= 0)
                    go_to(dlg, *d, buf);
            }
            if (id == VX_OFN_TYPES && code == CBN_SELCHANGE) {
                // CB_GETCURSEL gives a negative value when nothing is selected; the first type is
                // used then.
                d->filter = std::max(0, static_cast<int>(SendDlgItemMessageA(dlg, VX_OFN_TYPES, CB_GETCURSEL, 0, 0)));
                d->typed_pattern.clear();
                fill(dlg, *d);
            }
            return TRUE;
        }
    }
    return FALSE;
}

BOOL run(LPOPENFILENAMEA ofn, bool save) {
    // Cleared at the start so that a cancelled dialog, which returns FALSE too, can be told from a
    // fault by an error of zero.
    g_error = 0;
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA)) {
        g_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.filters = parse_filters(ofn->lpstrFilter);
    // The list must not be empty here, or the clamp below would get an upper bound of -1.
    if (d.filters.empty()) d.filters.push_back({"All Files (*.*)", {"*.*"}});
    // With three types, an nFilterIndex of 2 gives 1, 0 gives 0 and 9 gives 2.
    d.filter = std::clamp(static_cast<int>(ofn->nFilterIndex) - 1, 0, static_cast<int>(d.filters.size()) - 1);
    char cwd[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    d.folder = n && n < sizeof cwd ? cwd : "";
    // A relative initial folder counts from the current directory, and one that does not exist is
    // skipped. A folder in lpstrFile overrides it later, in WM_INITDIALOG.
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && is_folder(absolute(d.folder, ofn->lpstrInitialDir)))
        d.folder = absolute(d.folder, ofn->lpstrInitialDir);

    // Must agree with multi(), because selection_to_name then uses messages that need a
    // multiple-selection list.
    const bool many = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    dlg::TemplateBuilder t(DS_MODALFRAME | DS_CENTER | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 274, 156,
                           ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open");
    // The order of the items is the tab order, and a label's mnemonic goes to the next control
    // that takes the focus, so a label has to stay ahead of its field.
    t.item("STATIC", "File &name:", static_cast<DWORD>(-1), SS_LEFT, 7, 6, 120, 9);
    t.item("EDIT", "", VX_OFN_NAME, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 16, 120, 12);
    t.item("LISTBOX", "", VX_OFN_FILES,
           WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | (many ? LBS_EXTENDEDSEL : 0),
           7, 32, 120, 84);
    t.item("STATIC", "&Folders:", static_cast<DWORD>(-1), SS_LEFT, 135, 6, 76, 9);
    // SS_NOPREFIX shows an '&' in a folder name as it is and does not underline the next letter.
    t.item("STATIC", "", VX_OFN_FOLDER_TEXT, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 135, 16, 76, 12);
    t.item("LISTBOX", "", VX_OFN_FOLDERS,
           WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 135, 32, 76, 84);
    t.item("STATIC", "Files of &type:", static_cast<DWORD>(-1), SS_LEFT, 7, 122, 120, 9);
    // The height of 80 includes the list when dropped down.
    t.item("COMBOBOX", "", VX_OFN_TYPES, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 132, 120, 80);
    t.item("BUTTON", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 217, 16, 50, 14);
    t.item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 217, 33, 50, 14);
    // Returns after EndDialog, so the address of the local d stays good for as long as file_proc
    // uses it.
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, t.get(), ofn->hwndOwner, file_proc, reinterpret_cast<LPARAM>(&d));
    if (r == -1) g_error = CDERR_DIALOGFAILURE;
    return r == IDOK;
}

}  // namespace

DWORD last_error() { return g_error; }
// Lets the other common dialogs report through the same variable; ChooseFontA clears and sets it
// this way.
void set_error(DWORD e) { g_error = e; }

}  // namespace vxwin::commdlg

BOOL GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return vxwin::commdlg::run(lpofn, false); }
// Saving differs in the title, the button's caption and the question before an existing file is
// replaced.
BOOL GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return vxwin::commdlg::run(lpofn, true); }
DWORD CommDlgExtendedError() { return vxwin::commdlg::last_error(); }
