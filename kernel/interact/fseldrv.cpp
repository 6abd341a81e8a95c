// The file selector's drives: the drive table with each drive's remembered folder, the drive list
// and drive buttons, the quick table made at once and the worker thread that completes it with
// labels and network connections, the choice of drives, and the resolution and validation of
// typed paths against the table. Nothing here changes the process's current directory.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "interact/fselint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxwin.h"
#include "vxwin/network.h"

namespace vxk_fsel {

namespace {

// Button i has its left edge at 15 + 45 * i, so the third one starts at 105; the step equals the
// width, so neighbours touch.
constexpr int kDriveW = 45, kDriveH = 20, kDriveX = 15, kDriveY = 40;
// The enumeration buffer starts at this size and grows by it whenever the system reports that it
// is too small.
constexpr DWORD kNetStep = 16000;

// a begins with b, without regard to case and with either separator.
bool starts_with_ci(const std::string& a, const std::string& b)
{
    // This keeps a[i] in range below. An empty b matches every a.
    if (a.size() < b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i) {
        char x[2] = {a[i], 0}, y[2] = {b[i], 0};
        to_lower(x);
        to_lower(y);
        if (x[0] != y[0] && !(vxwin::path_is_sep(x[0]) && vxwin::path_is_sep(y[0])))
            return false;
    }
    return true;
}

// Trailing separators do not count, so "C:\" equals "c:". Trimming stops at two characters, which
// leaves the leading pair of a network name alone. With equal lengths the prefix test becomes a
// test for equality.
bool equal_ci(std::string a, std::string b)
{
    while (a.size() > 2 && vxwin::path_is_sep(a.back()))
        a.pop_back();
    while (b.size() > 2 && vxwin::path_is_sep(b.back()))
        b.pop_back();
    return a.size() == b.size() && starts_with_ci(a, b);
}

// The drive-list icon of a drive type; 0 for a type the selector does not show.
int32_t icon_of(UINT type)
{
    // RAM disks share the network icon, so whatever is decided by the icon, such as accessed() and
    // the text in add_drives, treats them as network drives.
    switch (type) {
    case DRIVE_REMOVABLE: return IDB_FS_REMOVABLE;
    case DRIVE_FIXED: return IDB_FS_FIXED;
    case DRIVE_REMOTE:
    case DRIVE_RAMDISK: return IDB_FS_NETWORK;
    case DRIVE_CDROM: return IDB_FS_CDROM;
    default: return 0;
    }
}

// For these drives add_drives looks up the current folder; removable and CD-ROM drives start at
// their root.
bool accessed(int32_t icon) { return icon == IDB_FS_FIXED || icon == IDB_FS_NETWORK; }

// The logical drives in the system's order, as "C:".
std::vector<std::string> logical_drives()
{
    std::vector<std::string> roots;
    // The first call only asks for the length needed. The buffer is zeroed and one character
    // longer, so the list always ends with an empty string.
    const DWORD n = GetLogicalDriveStringsA(0, nullptr);
    std::vector<char> buf(n + 1, '\0');
    if (n == 0 || GetLogicalDriveStringsA(n, buf.data()) == 0)
        return roots;
    // The system gives "C:\", "D:\" and so on, each zero-terminated. Two characters of each are
    // kept, and the empty string at the end stops the loop.
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
        roots.emplace_back(p, 2);
    return roots;
}

// A drive's current folder, read without changing the process's: the given folder when it lies on
// that drive, else what the system gives for the bare drive.
std::string drive_dir(const std::string& root, const std::string& here)
{
    if (starts_with_ci(here, root))
        return folder_form(here);
    // A bare "D:" is a relative path to the system and resolves to the current folder of D.
    char full[kPath * 2] = "";
    const DWORD n = GetFullPathNameA(root.c_str(), sizeof full, full, nullptr);
    // A result of kPath or more, be it a length or the size the system would need, would not fit
    // DINFO::path, so the root stands in, as it does on failure.
    if (n == 0 || n >= kPath)
        return folder_form(root + "\\");
    return folder_form(full);
}

// Text longer than its field is cut to fit, and the terminator is always written.
DINFO make_dinfo(const std::string& root, const std::string& path, int32_t type, int32_t bidx)
{
    DINFO d{};
    std::snprintf(d.root, sizeof d.root, "%s", root.c_str());
    std::snprintf(d.path, sizeof d.path, "%s", path.c_str());
    d.type = type;
    d.bidx = bidx;
    return d;
}

// The drives of the system: the quick form without labels, or the worker's with them.
void add_drives(DriveTable& t, const std::string& here, bool labels)
{
    // Only drives that are shown take a number, so button numbers have no gaps: if D is skipped
    // between C and E, C gets 0 and E gets 1.
    int32_t bidx = 0;
    for (const std::string& root : logical_drives()) {
        const int32_t icon = icon_of(GetDriveTypeA((root + "\\").c_str()));
        if (!icon)
            continue;
        const std::string path = accessed(icon) ? drive_dir(root, here) : folder_form(root + "\\");
        t.drives.push_back(make_dinfo(root, path, icon, bidx++));
        std::string text = root;
        // The label follows a blank, as in "C: SYSTEM"; drive_of_text relies on that blank to get
        // "C:" back.
        if (labels && icon == IDB_FS_FIXED) {
            char label[kPath] = "";
            if (GetVolumeInformationA((root + "\\").c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                                      0) &&
                label[0])
                text += std::string(" ") + label;
        } else if (labels && icon == IDB_FS_NETWORK) {
            char remote[kPath] = "";
            DWORD len = sizeof remote;
            if (WNetGetConnectionA(root.c_str(), remote, &len) == NO_ERROR && remote[0])
                text += std::string(" ") + remote;
        }
        // Texts and drives are pushed in pairs. The index of a row in the drive list is therefore
        // its index in the table, which change_comdrive depends on.
        t.texts.push_back(text);
    }
}

// The connected network disk resources; those without a drive letter become entries.
void add_connections(DriveTable& t)
{
    HANDLE h = nullptr;
    // Failure here only leaves the connections out; thread_drives still goes on to the lettered
    // drives.
    if (WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &h) != NO_ERROR)
        return;
    std::vector<char> buf(kNetStep);
    for (;;) {
        // Both values are overwritten by the call and must be set again each round. The count of
        // 0xFFFFFFFF asks for as many entries as fit.
        DWORD count = 0xFFFFFFFF, size = static_cast<DWORD>(buf.size());
        const DWORD r = WNetEnumResourceA(h, &count, buf.data(), &size);
        if (r == ERROR_MORE_DATA) {
            buf.resize(buf.size() + kNetStep);
            continue;
        }
        // The normal end of the enumeration also arrives here as a code other than NO_ERROR.
        // Entries collected so far are kept.
        if (r != NO_ERROR)
            break;
        // The names point into buf, which the next round overwrites, so they are copied into
        // strings within this round.
        const auto* nr = reinterpret_cast<const NETRESOURCEA*>(buf.data());
        for (DWORD i = 0; i < count; ++i) {
            if (!nr[i].lpRemoteName)
                continue;
            const std::string local = nr[i].lpLocalName ? nr[i].lpLocalName : "";
            // Lettered connections are recorded too: get_drvidx and is_path_root use them to turn
            // a network name into its drive letter. Entries added below have button number -1 and
            // stand before the lettered drives in the worker's table, so list index and button
            // number can differ.
            t.conns.push_back({nr[i].lpRemoteName, local});
            if (local.empty()) {
                t.drives.push_back(make_dinfo(nr[i].lpRemoteName, folder_form(nr[i].lpRemoteName), IDB_FS_NETWORK, -1));
                t.texts.emplace_back(nr[i].lpRemoteName);
            }
        }
    }
    WNetCloseEnum(h);
}

// ---- the worker and its hand-over ----

// Only one enumeration is current; a result waits here until the dialog takes it.
struct Mailbox {
    // Guards all the other fields, which the dialog's side and the workers share.
    std::mutex m;
    // Raised by each start and each abandon; a worker may deliver only while its own copy still
    // equals this.
    uint32_t gen = 0;
    std::unique_ptr<DriveTable> result;
    // The last thread started. The handle stays open until the next start so that
    // wait_drive_worker can wait on it.
    HANDLE thread = nullptr;
    int handovers = 0;
    void (*gate)() = nullptr;
};

Mailbox& mailbox()
{
    static Mailbox mb;
    return mb;
}

// The worker owns this block and works from these copies, never touching Run or remembered(),
// which the dialog may change meanwhile.
struct WorkerArgs {
    uint32_t gen;
    HWND dlg;
    std::string here;  // the selector's folder
};

DWORD thread_drives(LPVOID p)
{
    // Taking ownership first frees the arguments on every way out.
    std::unique_ptr<WorkerArgs> a(static_cast<WorkerArgs*>(p));
    Mailbox& mb = mailbox();
    std::unique_ptr<DriveTable> t;
    try {
        t = std::make_unique<DriveTable>();
        add_connections(*t);
        add_drives(*t, a->here, true);
    } catch (const std::bad_alloc&) {
        return 0;  // the quick table stays
    }
    void (*gate)() = nullptr;
    {
        // The gate is copied under the lock but called outside it: a gate that holds the worker
        // back must not keep abandon_drive_worker or start_drive_worker from the mailbox.
        std::lock_guard<std::mutex> lock(mb.m);
        gate = mb.gate;
    }
    if (gate)
        gate();
    std::lock_guard<std::mutex> lock(mb.m);
    // Check and delivery happen under one lock, so no abandon can slip in between them.
    if (a->gen != mb.gen)
        return 0;  // abandoned: the table goes with this thread
    mb.result = std::move(t);
    // The message is posted, not sent: a send would wait for the dialog's thread while this thread
    // still holds the lock that new_drivestrings takes.
    PostMessageA(a->dlg, WM_COMMAND, MAKEWPARAM(IDC_FS_HANDOVER, 1), 0);
    return 0;
}

// ---- drive buttons ----

void remove_buttons(Run& r)
{
    for (int i = 0; i < r.nbut; ++i)
        if (HWND b = GetDlgItem(r.dlg, IDC_FS_DRIVEBTN + i))
            DestroyWindow(b);
    r.nbut = 0;
}

void make_buttons(Run& r)
{
    remove_buttons(r);
    // Connections without a drive letter have bidx -1 and get no button. Without a dialog nbut
    // stays 0, as remove_buttons left it.
    int n = 0;
    for (const DINFO& d : r.drv.drives)
        n += d.bidx >= 0 ? 1 : 0;
    if (!r.dlg)
        return;
    for (int i = 0; i < n; ++i) {
        HWND b = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kDriveX + kDriveW * i, kDriveY,
                                 kDriveW, kDriveH, r.dlg, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_FS_DRIVEBTN + i)),
                                 vxk_rt::kernel_instance(), nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(r.font), FALSE);
    }
    r.nbut = n;
}

void fill_list(Run& r)
{
    if (!r.dlg)
        return;
    HWND combo = GetDlgItem(r.dlg, IDC_FS_DRIVES);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& t : r.drv.texts)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

void redraw_buttons(Run& r)
{
    // No background erase is asked for, since draw_drive_button fills the whole rectangle itself.
    for (int i = 0; i < r.nbut; ++i)
        if (HWND b = GetDlgItem(r.dlg, IDC_FS_DRIVEBTN + i))
            InvalidateRect(b, nullptr, FALSE);
}

// Moves the selector to the remembered folder of drive-table entry i.
void goto_drive(Run& r, int i)
{
    if (i < 0 || i >= static_cast<int>(r.drv.drives.size()))
        return;
    // path_to_dial rewrites its argument, so it works on a copy and the table entry is untouched
    // if the folder is refused.
    char buf[kPath];
    std::strcpy(buf, r.drv.drives[static_cast<size_t>(i)].path);
    if (!path_to_dial(buf))
        return;
    set_pathname(r, buf);
    relist(r);
}

// The folder of a path one level up; false at a root or for a path without separator.
bool go_up(const Run& r, std::string& cur)
{
    // is_path_root may rewrite its argument, hence the copy. At a root the step counts as done and
    // cur is unchanged: ".." from "c:\" stays at "c:\".
    char probe[kPath];
    if (put_path(probe, cur) && is_path_root(r, probe) == 1)
        return true;
    const size_t sep = vxwin::path_last_sep(cur);
    if (sep == std::string::npos)
        return false;
    cur = std::string(vxwin::path_dirname(cur));
    // A bare "c:" would mean the current folder of that drive, not its root, so the separator is
    // put back.
    if (cur.size() == 2 && is_drive(cur.c_str()))
        cur += '\\';
    return true;
}

}  // namespace

// ---- the drive table ----

void abandon_drive_worker()
{
    Mailbox& mb = mailbox();
    std::lock_guard<std::mutex> lock(mb.m);
    // The thread itself is not stopped. It runs to its end, finds the number changed and drops its
    // table.
    ++mb.gen;
    mb.result.reset();
}

void start_drive_worker(Run& r)
{
    Mailbox& mb = mailbox();
    auto* args = new WorkerArgs{0, r.dlg, remembered().pathname};
    std::lock_guard<std::mutex> lock(mb.m);
    // Raising the number also supersedes any earlier worker. The new thread cannot pass its own
    // check before this lock is released.
    args->gen = ++mb.gen;
    mb.result.reset();
    // Closing the handle does not end the thread it belongs to.
    if (mb.thread)
        CloseHandle(mb.thread);
    mb.thread = CreateThread(nullptr, 0, thread_drives, args, 0, nullptr);
    if (!mb.thread)
        delete args;  // the quick table stays
}

int32_t get_drivestrings(Run& r)
{
    // Must come first, or an older worker's table could later replace the one built here.
    abandon_drive_worker();
    remove_buttons(r);
    DriveTable t;
    try {
        // The quick form does not enumerate the network, so known connections are carried over and
        // network paths still resolve to their letters. After update_drives, which empties the
        // table, there are none to carry.
        t.conns = r.drv.conns;
        add_drives(t, current_dir(), false);
    } catch (const std::bad_alloc&) {
        return fom_stat(FIM_ENOMEM);
    }
    r.drv = std::move(t);
    fill_list(r);
    make_buttons(r);
    return 0;
}

int32_t new_drivestrings(Run& r)
{
    Mailbox& mb = mailbox();
    std::unique_ptr<DriveTable> t;
    {
        // The result is taken under the lock and used without it. It is null when the worker was
        // abandoned or superseded after posting its message; the current table then stays.
        std::lock_guard<std::mutex> lock(mb.m);
        t = std::move(mb.result);
        if (t)
            ++mb.handovers;
    }
    if (!t)
        return 0;
    // The selection in the edit field is saved here and put back at the end, so the hand-over does
    // not disturb someone typing.
    DWORD from = 0, to = 0;
    SendDlgItemMessageA(r.dlg, IDC_FS_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    int lettered = 0;
    for (const DINFO& d : t->drives)
        lettered += d.bidx >= 0 ? 1 : 0;
    // The folders used on the drives since the worker started stay remembered.
    for (DINFO& d : t->drives)
        for (const DINFO& old : r.drv.drives)
            if (equal_ci(d.root, old.root))
                std::memcpy(d.path, old.path, sizeof d.path);
    r.drv = std::move(*t);
    fill_list(r);
    // With the same count the existing buttons serve on, because each looks up its drive in the
    // table by number when drawn.
    if (lettered != r.nbut)
        make_buttons(r);
    select_drive(r);
    SendDlgItemMessageA(r.dlg, IDC_FS_EDIT, EM_SETSEL, from, static_cast<LPARAM>(to));
    return 0;
}

int32_t update_drives(Run& r)
{
    // Emptying the table also drops the folders remembered per drive. With no drives parse_path
    // fails, so is_path_valid below tests the remembered folder itself.
    r.drv = DriveTable{};
    char buf[kPath];
    std::strcpy(buf, remembered().pathname);
    const bool changed = !is_path_valid(r, buf) && path_to_dial(buf);
    const int32_t st = get_drivestrings(r);
    // This has to follow get_drivestrings, because set_pathname also records the folder in its
    // drive's table entry.
    if (changed)
        set_pathname(r, buf);
    select_drive(r);
    redraw_buttons(r);
    // Started after get_drivestrings, which would abandon it, and after set_pathname, so that it
    // copies the new folder.
    start_drive_worker(r);
    if (changed)
        relist(r);
    return st;
}

void network_dialog(Run& r, bool connect)
{
    const DWORD res = connect ? WNetConnectionDialog(r.dlg, RESOURCETYPE_DISK)
                              : WNetDisconnectDialog(r.dlg, RESOURCETYPE_DISK);
    // A cancelled or failed dialog leaves table, list and buttons as they are.
    if (res == NO_ERROR)
        update_drives(r);
}

// Finds the list index and button number for a path. It may rewrite ppath: with "\\srv\share"
// connected as "N:", "\\srv\share\docs" becomes "N:\docs". On -21 both indexes are left untouched.
int32_t get_drvidx(Run& r, char* ppath, int* pcidx, int* pbidx, bool alert)
{
    const std::vector<DINFO>& dr = r.drv.drives;
    if (is_unc(ppath)) {
        bool matched = false;
        for (const NetConn& c : r.drv.conns) {
            const size_t n = c.remote.size();
            // The match must end at a separator or at the end of the path, so "\\srv\share2" is
            // not taken for "\\srv\share".
            if (!starts_with_ci(ppath, c.remote) || (ppath[n] && !vxwin::path_is_sep(ppath[n])))
                continue;
            matched = true;
            if (!c.local.empty()) {
                const std::string p = c.local + (ppath + n);
                put_path(ppath, p);
            }
            break;
        }
        if (!matched) {
            if (alert)
                fom_alert(15);
            return -21;
        }
    }
    // Tested anew, since the path may have received a drive letter above. What is still a network
    // name belongs to a connection without one.
    if (is_unc(ppath)) {
        for (size_t i = 0; i < dr.size(); ++i) {
            if (is_unc(dr[i].root) && starts_with_ci(ppath, dr[i].root)) {
                *pcidx = static_cast<int>(i);
                *pbidx = -1;
                return 0;
            }
        }
    } else if (ppath[0] && ppath[1]) {
        // Counts the lettered entries passed, which gives the button number. With the table
        // "\\srv\a", "C:", "D:", a path on D yields list index 2 and button 1.
        int before = 0;
        for (size_t i = 0; i < dr.size(); ++i) {
            if (starts_with_ci(dr[i].root, std::string(ppath, 2)) && !is_unc(dr[i].root)) {
                *pcidx = static_cast<int>(i);
                *pbidx = before;
                return 0;
            }
            before += is_unc(dr[i].root) ? 0 : 1;
        }
    }
    if (alert)
        fom_alert(15);
    return -21;
}

void select_drive(Run& r)
{
    // A copy, because get_drvidx may rewrite it and the remembered folder must not change here. If
    // the drive is not in the table, the previous selection stays.
    char probe[kPath];
    std::strcpy(probe, remembered().pathname);
    int cidx = -1, bidx = -1;
    if (get_drvidx(r, probe, &cidx, &bidx, false) < 0)
        return;
    r.cidx = cidx;
    r.dbsel = bidx;
    if (!r.dlg)
        return;
    SendDlgItemMessageA(r.dlg, IDC_FS_DRIVES, CB_SETCURSEL, static_cast<WPARAM>(cidx), 0);
    redraw_buttons(r);
}

void change_comdrive(Run& r)
{
    const LRESULT i = SendDlgItemMessageA(r.dlg, IDC_FS_DRIVES, CB_GETCURSEL, 0, 0);
    if (i >= 0)
        goto_drive(r, static_cast<int>(i));
}

// id is a button number, not a table index. With root set, the drive's remembered folder is
// replaced by its root before going there.
void change_butdrive(Run& r, int id, bool root)
{
    for (size_t i = 0; i < r.drv.drives.size(); ++i) {
        DINFO& d = r.drv.drives[i];
        if (d.bidx != id)
            continue;
        if (root)
            put_path(d.path, folder_form(std::string(d.root) + "\\"));
        goto_drive(r, static_cast<int>(i));
        return;
    }
}

// ---- paths ----

int32_t is_path_root(const Run& r, char* ppath)
{
    const size_t n = std::strlen(ppath);
    if (n >= 2 && n <= 3 && ppath[1] == ':')
        return 1;
    if (!is_unc(ppath))
        return 0;
    for (const NetConn& c : r.drv.conns) {
        // The whole name has to match, so a folder below the share is no root. When the share has
        // a letter, ppath is rewritten, for instance to "n:\", and callers must expect that.
        if (!equal_ci(ppath, c.remote))
            continue;
        if (!c.local.empty())
            put_path(ppath, folder_form(c.local + "\\"));
        return 1;
    }
    return 0;
}

// Resolves a typed path into a full one. On the way it sets the pattern from a wildcard in the
// last component and updates the remembered folder of the drive concerned. ppath is written only
// at the very end; -21 means no drive matched, a share was missing or something did not fit.
int32_t parse_path(Run& r, char* ppath)
{
    std::vector<DINFO>& dr = r.drv.drives;
    const std::string p = ppath;
    DINFO* d = nullptr;
    std::string rest;
    auto find_root = [&](const std::string& root) -> DINFO* {
        for (DINFO& e : dr)
            if (is_unc(root.c_str()) ? equal_ci(e.root, root)
                                     : !is_unc(e.root) && starts_with_ci(e.root, root.substr(0, 2)))
                return &e;
        return nullptr;
    };
    if (is_unc(p.c_str())) {
        // For "\\srv\share\docs" the search skips the two leading separators and stops after
        // "srv"; the next one stops after "share". That gives the root "\\srv\share" and the rest
        // "\docs".
        const size_t server_end = p.find_first_of("\\/", 2);
        if (server_end == std::string::npos || server_end + 1 >= p.size())
            return -21;  // a server without share
        const size_t share_end = p.find_first_of("\\/", server_end + 1);
        char root[kPath];
        if (!put_path(root, p.substr(0, share_end)))
            return -21;
        rest = share_end == std::string::npos ? std::string("\\") : p.substr(share_end);
        // Called for its rewriting: a share with a drive letter becomes that drive, which
        // find_root then looks up by letter.
        is_path_root(r, root);
        d = find_root(root);
    } else if (is_drive(p.c_str())) {
        d = find_root(p.substr(0, 2));
        rest = p.substr(2);
    } else {
        // Without drive or share the path refers to the drive selected in the list, provided that
        // index still lies in the table.
        d = r.cidx >= 0 && r.cidx < static_cast<int>(dr.size()) ? &dr[static_cast<size_t>(r.cidx)] : nullptr;
        rest = p;
    }
    if (!d)
        return -21;
    const std::string root = d->root;

    std::string result;
    if (!rest.empty() && vxwin::path_is_sep(rest[0])) {
        // Absolute on its drive.
        result = root + rest;
        const std::string last(vxwin::path_filename(result));
        // "c:\work\*.txt" sets the pattern "*.txt" and leaves "c:\work" as both the result and the
        // drive's folder.
        if (has_wildcard(last.c_str())) {
            set_pattern(r, last.c_str());
            result = std::string(vxwin::path_dirname(result));
            if (!put_path(d->path, folder_form(result)))
                return -21;
        } else {
            // Without a wildcard the last name may be a file, so only its parent is remembered:
            // "c:\work\docs" records "c:\work", while the result keeps the full path.
            std::string parent(vxwin::path_dirname(result));
            if (parent.size() == 2 && is_drive(parent.c_str()))
                parent += '\\';
            if (!parent.empty() && !put_path(d->path, folder_form(parent)))
                return -21;
        }
        if (result.size() == 2 && is_drive(result.c_str()))
            result += '\\';
    } else {
        // Component by component from the drive's remembered folder.
        std::string cur = d->path;
        // Stops at three characters, so that "c:\" keeps its separator.
        while (cur.size() > 3 && vxwin::path_is_sep(cur.back()))
            cur.pop_back();
        std::vector<std::string> parts;
        size_t from = 0;
        // Running one past the end pushes the last component as well. Even an empty rest gives one
        // empty part, so parts.back() below is always valid.
        for (size_t i = 0; i <= rest.size(); ++i) {
            if (i == rest.size() || vxwin::path_is_sep(rest[i])) {
                parts.push_back(rest.substr(from, i - from));
                from = i + 1;
            }
        }
        // Components before the last must be folders. Empty ones from doubled separators and "."
        // change nothing.
        for (size_t k = 0; k + 1 < parts.size(); ++k) {
            const std::string& c = parts[k];
            if (c == "..") {
                if (!go_up(r, cur))
                    return -21;
            } else if (!c.empty() && c != ".") {
                cur = join_path(cur, c);
            }
        }
        // The folder in front of the last component is what the drive remembers. From "c:\work",
        // typing "sub\*.c" remembers "c:\work\sub" and sets "*.c"; typing "sub" remembers
        // "c:\work" and returns "c:\work\sub".
        const std::string before = cur;
        const std::string& last = parts.back();
        if (has_wildcard(last.c_str()))
            set_pattern(r, last.c_str());
        else if (last == "..")
            go_up(r, cur);
        else if (!last.empty() && last != ".")
            cur = join_path(cur, last);
        if (!put_path(d->path, folder_form(before)))
            return -21;
        result = cur;
    }
    return put_path(ppath, folder_form(result)) ? 0 : -21;
}

// Replaces ppath by a folder to use: the resolved path if it is a directory, else the remembered
// folder, else the current directory. A path that cannot be parsed is replaced by the remembered
// folder before the test, so the result can then still be 1.
int is_path_valid(Run& r, char* ppath)
{
    Remembered& g = remembered();
    char buf[kPath];
    std::snprintf(buf, sizeof buf, "%s", ppath);
    if (parse_path(r, buf) < 0)
        std::strcpy(buf, g.pathname);
    if (fim_abspath(buf, nullptr) < 0)
        buf[0] = '\0';
    // The folder must exist; the layer finds its components without regard to case, and the
    // selector keeps them as they stand on disk.
    const int valid = is_directory(buf) ? 1 : 0;
    if (!valid)
        std::snprintf(buf, sizeof buf, "%s", is_directory(g.pathname) ? g.pathname : current_dir().c_str());
    else
        put_path(buf, disk_path(buf));
    // The caller's buffer must hold kPath characters, since the replacement may be longer than
    // what was passed in.
    std::strcpy(ppath, buf);
    return valid;
}

// Without a blank, find gives npos and the whole text is returned.
std::string drive_of_text(const std::string& text) { return text.substr(0, text.find(' ')); }

// ---- drawing ----

void draw_kernel_bitmap(HDC hdc, int id, int x, int y, SIZE* psize)
{
    // Each bitmap is loaded on first use and kept. A failed load is kept too, with a null image
    // and size 0 by 0, and is not tried again. The cache has no lock, so calls must come from one
    // thread.
    struct Cached {
        int id;
        HBITMAP image, mask;
        SIZE size;
    };
    static std::vector<Cached> cache;
    auto it = std::find_if(cache.begin(), cache.end(), [id](const Cached& c) { return c.id == id; });
    if (it == cache.end()) {
        Cached c{id, LoadBitmapA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(id)), nullptr, {0, 0}};
        if (c.image) {
            BITMAP bm{};
            GetObjectA(c.image, sizeof bm, &bm);
            c.size = {bm.bmWidth, bm.bmHeight};
            // The mask: 1 where the image is magenta.
            c.mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
            HDC src = CreateCompatibleDC(hdc);
            HDC msk = CreateCompatibleDC(hdc);
            HGDIOBJ os = SelectObject(src, c.image);
            HGDIOBJ om = SelectObject(msk, c.mask);
            // Copying colour to monochrome turns pixels of the source's background colour into 1
            // and all others into 0, so this must be set before the copy.
            SetBkColor(src, RGB(255, 0, 255));
            BitBlt(msk, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
            // A bitmap can be selected into only one memory context at a time, and the image is
            // selected again below.
            SelectObject(msk, om);
            SelectObject(src, os);
            DeleteDC(msk);
            DeleteDC(src);
        }
        cache.push_back(c);
        // push_back may move the elements, so the iterator is taken afresh.
        it = cache.end() - 1;
    }
    if (psize)
        *psize = it->size;
    if (!it->image)
        return;
    HDC src = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(src, it->image);
    const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF bk = SetBkColor(hdc, RGB(255, 255, 255));
    // The first operation applies where the mask is 1, at the magenta pixels, and SRCCOPY where it
    // is 0, so only the other pixels come from the image.
    MaskBlt(hdc, x, y, it->size.cx, it->size.cy, src, 0, 0, it->mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY));
    SetTextColor(hdc, text);
    SetBkColor(hdc, bk);
    SelectObject(src, old);
    DeleteDC(src);
}

void draw_drive_button(Run& r, const DRAWITEMSTRUCT* dis)
{
    const int id = static_cast<int>(dis->CtlID) - IDC_FS_DRIVEBTN;
    const DINFO* d = nullptr;
    for (const DINFO& e : r.drv.drives)
        if (e.bidx == id)
            d = &e;
    HDC hdc = dis->hDC;
    RECT rc = dis->rcItem;
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &rc, (dis->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // The mark of the current drive lies two pixels inside the edge, so it does not cover the
    // raised or sunken border.
    if (id == r.dbsel) {
        RECT f = {rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
        FrameRect(hdc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (!d)
        return;
    // The starting size is replaced by the bitmap's real one, and the letter is placed after it:
    // an icon 16 wide puts the text at left + 23. In a button 20 high the icon starts 3 below the
    // top.
    SIZE icon{16, 14};
    draw_kernel_bitmap(hdc, d->type, rc.left + 5, rc.top + (rc.bottom - rc.top - 14) / 2, &icon);
    char letter[3] = {d->root[0], ':', 0};
    to_lower(letter);
    // The context belongs to the caller, so the font selected before is put back at the end.
    HGDIOBJ old = SelectObject(hdc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
    const int mode = SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    RECT t = {rc.left + 7 + icon.cx, rc.top, rc.right - 2, rc.bottom};
    DrawTextA(hdc, letter, 2, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(hdc, mode);
    SelectObject(hdc, old);
}

// ---- test seams ----

void set_worker_gate(void (*gate)())
{
    Mailbox& mb = mailbox();
    std::lock_guard<std::mutex> lock(mb.m);
    mb.gate = gate;
}

void wait_drive_worker()
{
    HANDLE h = nullptr;
    {
        Mailbox& mb = mailbox();
        std::lock_guard<std::mutex> lock(mb.m);
        // The handle is copied under the lock and waited on outside it. The worker needs the same
        // lock to deliver, so waiting while holding it would never end.
        h = mb.thread;
    }
    if (h)
        WaitForSingleObject(h, INFINITE);
}

int handovers()
{
    Mailbox& mb = mailbox();
    std::lock_guard<std::mutex> lock(mb.m);
    // Counts tables taken by new_drivestrings, not those merely posted by a worker.
    return mb.handovers;
}

}  // namespace vxk_fsel
