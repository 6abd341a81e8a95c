// The selector's drives: typed paths resolved against a drive table with remembered folders and a
// network share on a drive letter, the drive of a path, roots, validation on disk, drive buttons,
// and the drive worker, which delivers once and nothing after an early close.

#include "fselkit.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "vxwin/network.h"

namespace {

using fskit::SelectorTest;
using vxk_fsel::DINFO;
using Sel = vxk_fsel::Run;

DINFO drive(const char* root, const char* path, int32_t type, int32_t bidx)
{
    DINFO d{};
    std::snprintf(d.root, sizeof d.root, "%s", root);
    std::snprintf(d.path, sizeof d.path, "%s", path);
    d.type = type;
    d.bidx = bidx;
    return d;
}

// A table as the worker makes it: a share without letter first, then C:, N: (a share) and Z:.
Sel table()
{
    Sel r;
    r.drv.drives = {
        drive("\\\\srv\\pub", "\\\\srv\\pub", IDB_FS_NETWORK, -1),
        drive("C:", "c:\\docs\\letters", IDB_FS_FIXED, 0),
        drive("N:", "n:\\", IDB_FS_NETWORK, 1),
        drive("Z:", "z:\\tmp", IDB_FS_FIXED, 2),
    };
    r.drv.conns = {{"\\\\srv\\pub", ""}, {"\\\\srv\\share", "N:"}};
    r.cidx = 1;  // C: selected
    return r;
}

class Drives : public SelectorTest {};

TEST_F(Drives, TypedPathsResolveAgainstTheTable)
{
    struct Case {
        const char* typed;
        int32_t status;
        const char* result;
        const char* c_remembered;  // drive C:'s folder afterwards
        const char* pattern;       // the selector's pattern afterwards
    };
    const Case cases[] = {
        {"..\\x", 0, "c:\\docs\\x", "c:\\docs", "*.*"},
        {"..\\..\\..\\x", 0, "c:\\x", "c:\\", "*.*"},  // up at the root stays there
        {"sub\\*.TXT", 0, "c:\\docs\\letters\\sub", "c:\\docs\\letters\\sub", "*.txt"},
        {"", 0, "c:\\docs\\letters", "c:\\docs\\letters", "*.*"},
        {"C:\\Work\\Plan.vdk", 0, "c:\\Work\\Plan.vdk", "c:\\Work", "*.*"},  // names keep their case
        {"c:\\work\\*.vdk", 0, "c:\\work", "c:\\work", "*.vdk"},
        {"c:a.vdk", 0, "c:\\docs\\letters\\a.vdk", "c:\\docs\\letters", "*.*"},
        {"z:\\", 0, "z:\\", "c:\\docs\\letters", "*.*"},
        {"\\\\srv\\share\\maps", 0, "n:\\maps", "c:\\docs\\letters", "*.*"},  // the share is N:
        {"\\\\srv\\pub", 0, "\\\\srv\\pub\\", "c:\\docs\\letters", "*.*"},
        {"\\\\srv", -21, "", "c:\\docs\\letters", "*.*"},  // a server without share
        {"\\\\other\\share\\x", -21, "", "c:\\docs\\letters", "*.*"},
        {"q:\\x", -21, "", "c:\\docs\\letters", "*.*"},
    };
    for (const Case& c : cases) {
        Sel r = table();
        vxk_fsel::remembered() = vxk_fsel::Remembered{};
        char p[FSEL_PATHLEN];
        std::snprintf(p, sizeof p, "%s", c.typed);
        EXPECT_EQ(vxk_fsel::parse_path(r, p), c.status) << c.typed;
        if (c.status == 0) {
            EXPECT_STREQ(p, c.result) << c.typed;
        }
        EXPECT_STREQ(r.drv.drives[1].path, c.c_remembered) << c.typed;
        EXPECT_STREQ(vxk_fsel::remembered().ext, c.pattern) << c.typed;
    }
    // A pattern that an extension button offers selects that button's index.
    Sel r = table();
    vxk_fsel::Remembered& g = vxk_fsel::remembered();
    g = vxk_fsel::Remembered{};
    g.next = 2;
    std::strcpy(g.fs_ext[0], "VDK");
    std::strcpy(g.fs_ext[1], "TXT");
    char p[FSEL_PATHLEN] = "*.Txt";
    ASSERT_EQ(vxk_fsel::parse_path(r, p), 0);
    EXPECT_EQ(g.fs.sext, 3);
    std::strcpy(p, "*.doc");
    ASSERT_EQ(vxk_fsel::parse_path(r, p), 0);
    EXPECT_EQ(g.fs.sext, 1);
}

TEST_F(Drives, DriveOfAPathAndRoots)
{
    Sel r = table();
    struct Case {
        const char* path;
        int32_t status;
        int cidx, bidx;
        const char* rewritten;
    };
    const Case cases[] = {
        {"c:\\docs", 0, 1, 0, "c:\\docs"},
        {"Z:\\tmp", 0, 3, 2, "Z:\\tmp"},
        {"\\\\srv\\share\\a", 0, 2, 1, "N:\\a"},     // a share on a drive letter is that drive
        {"\\\\srv\\pub\\b", 0, 0, -1, "\\\\srv\\pub\\b"},
        {"\\\\nobody\\x", -21, -9, -9, "\\\\nobody\\x"},
        {"q:\\", -21, -9, -9, "q:\\"},
    };
    for (const Case& c : cases) {
        alerts.clear();
        char p[FSEL_PATHLEN];
        std::snprintf(p, sizeof p, "%s", c.path);
        int cidx = -9, bidx = -9;
        EXPECT_EQ(vxk_fsel::get_drvidx(r, p, &cidx, &bidx, true), c.status) << c.path;
        EXPECT_EQ(cidx, c.cidx) << c.path;
        EXPECT_EQ(bidx, c.bidx) << c.path;
        EXPECT_STREQ(p, c.rewritten) << c.path;
        EXPECT_EQ(alert_numbers(), c.status ? std::vector<int>{15} : std::vector<int>{}) << c.path;
    }

    struct Root {
        const char* path;
        int32_t root;
        const char* rewritten;
    };
    const Root roots[] = {
        {"c:", 1, "c:"}, {"c:\\", 1, "c:\\"}, {"c:\\x", 0, "c:\\x"},
        {"\\\\srv\\share", 1, "n:\\"}, {"\\\\srv\\pub\\", 1, "\\\\srv\\pub\\"}, {"\\\\srv\\pub\\x", 0, "\\\\srv\\pub\\x"},
    };
    for (const Root& c : roots) {
        char p[FSEL_PATHLEN];
        std::snprintf(p, sizeof p, "%s", c.path);
        EXPECT_EQ(vxk_fsel::is_path_root(r, p), c.root) << c.path;
        EXPECT_STREQ(p, c.rewritten) << c.path;
    }
}

TEST_F(Drives, ValidationOnDiskKeepsTheCurrentDirectory)
{
    folder("Docs/Sub");
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.str().c_str()));
    Sel r;
    vxk_fsel::get_drivestrings(r);
    std::snprintf(vxk_fsel::remembered().pathname, FSEL_PATHLEN, "%s", prog().c_str());
    vxk_fsel::select_drive(r);
    vxk_fsel::set_pathname(r, prog().c_str());

    char p[FSEL_PATHLEN];
    std::snprintf(p, sizeof p, "%s", (prog() + "\\DOCS\\sub").c_str());  // found without regard to case
    EXPECT_EQ(vxk_fsel::is_path_valid(r, p), 1);
    EXPECT_STREQ(p, prog("Docs/Sub").c_str());
    vxk_fsel::set_pathname(r, prog().c_str());
    std::strcpy(p, "docs\\..\\docs\\sub");  // relative to the drive's remembered folder
    EXPECT_EQ(vxk_fsel::is_path_valid(r, p), 1);
    EXPECT_STREQ(p, prog("Docs/Sub").c_str());
    // An invalid path falls back to the selector's folder.
    std::snprintf(p, sizeof p, "%s", (prog() + "\\missing").c_str());
    EXPECT_EQ(vxk_fsel::is_path_valid(r, p), 0);
    EXPECT_STREQ(p, prog().c_str());

    char cwd[1024];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_EQ(vxwin::path_to_native(cwd), dir_.str());
}

TEST_F(Drives, QuickTableAndDriveButtons)
{
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.str().c_str()));
    Sel r;
    ASSERT_EQ(vxk_fsel::get_drivestrings(r), 0);
    // The layer's drives: C: (the home folder) and Z: (the root), fixed, without labels.
    ASSERT_EQ(r.drv.drives.size(), 2u);
    EXPECT_STREQ(r.drv.drives[0].root, "C:");
    EXPECT_STREQ(r.drv.drives[0].path, "c:\\");
    EXPECT_EQ(r.drv.drives[0].bidx, 0);
    EXPECT_STREQ(r.drv.drives[1].root, "Z:");
    EXPECT_EQ(std::string(r.drv.drives[1].path), prog());  // the current directory's drive
    EXPECT_EQ(r.drv.texts, (std::vector<std::string>{"C:", "Z:"}));

    // A double click on a drive button makes the root that drive's folder.
    std::snprintf(vxk_fsel::remembered().pathname, FSEL_PATHLEN, "%s", prog().c_str());
    vxk_fsel::change_butdrive(r, 1, true);
    EXPECT_STREQ(r.drv.drives[1].path, "z:\\");
    EXPECT_STREQ(vxk_fsel::remembered().pathname, "z:\\");
    EXPECT_EQ(r.dbsel, 1);
    // A single click on C: goes to its remembered folder, and back on Z: to the root.
    vxk_fsel::change_butdrive(r, 0, false);
    EXPECT_STREQ(vxk_fsel::remembered().pathname, "c:\\");
    EXPECT_EQ(r.dbsel, 0);
    vxk_fsel::change_butdrive(r, 1, false);
    EXPECT_STREQ(vxk_fsel::remembered().pathname, "z:\\");
}

TEST_F(Drives, DriveListLeadsToTheRememberedFolder)
{
    folder("sub");
    std::string after_list;
    select(0, {enter("sub"),
               [&](HWND d) {
                   // To C: by the list, and back to Z: where "sub" was left.
                   SendDlgItemMessageA(d, IDC_FS_DRIVES, CB_SETCURSEL, 0, 0);
                   SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FS_DRIVES, CBN_SELCHANGE), 0);
                   EXPECT_EQ(text(d, IDC_FS_EDIT), vxwin::path_join(vxwin::drive_root('C'), "*.vdk"));
                   SendDlgItemMessageA(d, IDC_FS_DRIVES, CB_SETCURSEL, 1, 0);
                   SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FS_DRIVES, CBN_SELCHANGE), 0);
                   after_list = text(d, IDC_FS_EDIT);
                   press(d, IDCANCEL);
               }});
    EXPECT_EQ(after_list, shown_path("sub") + "/*.vdk");
}

// The edit field shows a folder of another drive as its Linux path, and what the user chooses from
// it stays on that drive.
TEST_F(Drives, AFolderOfAnotherDriveShowsItsLinuxPathAndKeepsItsDrive)
{
    file("docs/a.vdk");
    vxwin::drive_set('Q', dir_.str());
    std::string edit;
    const int32_t r = select(0,
                             {[&](HWND d) {
                                 edit = text(d, IDC_FS_EDIT);
                                 pick(d, {"a.vdk"});
                                 press(d, IDOK);
                             }},
                             {"VDK"}, 0, "VDK", "q:\\docs");
    vxwin::drive_set('Q', "");
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(left_open);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(edit, shown_path("docs") + "/*.vdk");
    EXPECT_EQ(std::string(pb.ppath[0]), "q:\\docs");
    EXPECT_STREQ(spec, "q:\\docs\\a.vdk");
}

// ---- the worker ----

std::atomic<bool> gate_open{true};

void hold()
{
    while (!gate_open.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(Drives, WorkerDeliversOnceAndNothingAfterAnEarlyClose)
{
    const int before = vxk_fsel::handovers();
    int during = -1;
    LRESULT entries = 0;
    select(0, {[&](HWND) { vxk_fsel::wait_drive_worker(); },  // its hand-over is queued now
               [&](HWND d) {
                   during = vxk_fsel::handovers();
                   entries = SendDlgItemMessageA(d, IDC_FS_DRIVES, CB_GETCOUNT, 0, 0);
                   press(d, IDCANCEL);
               }});
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(entries, 2);

    // The worker is held until the selector has closed: it delivers nothing.
    gate_open = false;
    vxk_fsel::set_worker_gate(hold);
    select(0, {[&](HWND d) { press(d, IDCANCEL); }});
    gate_open = true;
    vxk_fsel::wait_drive_worker();
    vxwin_run_until_idle();
    EXPECT_EQ(vxk_fsel::handovers(), before + 1);
    vxk_fsel::set_worker_gate(nullptr);

    // The next run has its own table, delivered once.
    select(0, {[&](HWND) { vxk_fsel::wait_drive_worker(); }, [&](HWND d) { press(d, IDCANCEL); }});
    EXPECT_EQ(vxk_fsel::handovers(), before + 2);
}

TEST_F(Drives, NoNetwork)
{
    // The connection dialogs answer that there is no network; nothing changes.
    LRESULT entries = 0;
    select(0, {[&](HWND d) {
        press(d, IDC_FS_CONNECT);
        press(d, IDC_FS_DISCONNECT);
    },
               [&](HWND d) {
                   entries = SendDlgItemMessageA(d, IDC_FS_DRIVES, CB_GETCOUNT, 0, 0);
                   press(d, IDCANCEL);
               }});
    EXPECT_EQ(entries, 2);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(WNetConnectionDialog(nullptr, RESOURCETYPE_DISK), static_cast<DWORD>(ERROR_NO_NETWORK));
}

}  // namespace
