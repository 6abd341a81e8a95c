// The file manager of the selector's tool row: names built from wildcard targets, copy (folders
// with their trees, never into themselves, failures named), move and rename, delete with its
// questions and protected files, new folders, drive information, and outline-font names.

#include "fselkit.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using fskit::SelectorTest;
using Step = std::function<void(HWND)>;

TEST(FilemanNames, WildcardTargets)
{
    struct Case {
        const char* src;
        const char* pattern;
        const char* name;
    };
    const Case cases[] = {
        {"report.doc", "*.txt", "report.txt"},  // a new extension
        {"a.b.doc", "*.txt", "a.b.txt"},
        {"readme", "*.txt", "readme.txt"},
        {"report.doc", "*.*", "report.doc"},
        {"readme", "*.*", "readme"},            // no dot left at the end
        {"report.doc", "*", "report.doc"},
        {"report.doc", "new.txt", "new.txt"},   // taken literally
        {"report.doc", "??port.*", "report.doc"},
        {"report.doc", "x?????.*", "xeport.doc"},
        {"ab.doc", "????.*", "ab.doc"},         // "?" stops at the dot
        {"report.doc", "*.d?c", "report.doc"},
        {"report.doc", "old_*", "old_rt.doc"},  // a literal takes a character's place
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxk_fsel::build_fname(c.src, c.pattern), c.name) << c.src << " -> " << c.pattern;
}

TEST(FilemanNames, FreeSpaceInKbytes)
{
    struct Case {
        uint64_t bytes, kbytes;
    };
    const Case cases[] = {
        {0, 0},
        {499, 0},
        {500, 1},
        {1499, 1},
        {1500, 2},
        {5'000'000'000ull, 5'000'000},  // beyond 32 bits
        {UINT64_MAX, UINT64_MAX / 1000 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxk_fsel::kbytes(c.bytes), c.kbytes) << c.bytes;
}

class Fileman : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        file("docs/a.doc", "A");
        file("docs/b.doc", "B");
        file("docs/c.txt", "C");
        file("docs/tree/one.txt", "1");
        file("docs/tree/deep/two.txt", "2");
        folder("docs/tree/empty");
        folder("out");
    }
    // A selector run in docs that does the steps on the files.
    int32_t in_docs(std::vector<Step> steps)
    {
        std::vector<Step> all{enter("docs")};
        all.insert(all.end(), steps.begin(), steps.end());
        all.push_back([](HWND d) { press(d, IDCANCEL); });
        return select(0, all, {"DOC"}, FSEL_SEXT_ALL, "DOC");
    }
    // The target dialog answers with t, or with Cancel.
    void target(const std::string& t, bool ok = true)
    {
        nested["RenameFile"].push_back([t, ok](HWND d) {
            SetDlgItemTextA(d, IDC_FM_TO, t.c_str());
            vxwin_dialog_press(d, ok ? IDOK : IDCANCEL);
        });
    }
    void delete_answers(std::vector<int> buttons)
    {
        for (int b : buttons)
            nested["DelFile"].push_back([b](HWND d) { vxwin_dialog_press(d, b); });
    }
    static void make_read_only(const fs::path& p) { chmod(p.c_str(), 0444); }
};

TEST_F(Fileman, CopyFilesWithAPattern)
{
    std::string from, here;
    nested["RenameFile"].push_back([&](HWND d) {
        from = text(d, IDC_FM_FROM);
        here = text(d, IDC_FM_CURDIR);
        SetDlgItemTextA(d, IDC_FM_TO, (shown_path("out") + "/*.bak").c_str());  // typed as shown
        vxwin_dialog_press(d, IDOK);
    });
    std::string after;
    in_docs({[&](HWND d) {
                 pick(d, {"a.doc", "c.txt"});
                 press(d, IDC_FS_COPY);
             },
             [&](HWND d) { after = text(d, IDC_FS_EDIT); }});
    EXPECT_EQ(from, "a.doc c.txt");
    EXPECT_EQ(here, shown_path("docs"));
    EXPECT_EQ(content("out/a.bak"), "A");
    EXPECT_EQ(content("out/c.bak"), "C");
    EXPECT_EQ(content("docs/a.doc"), "A");
    EXPECT_EQ(after, shown_path("docs") + "/*.*");  // the edit field shows the folder again
    EXPECT_TRUE(alerts.empty());

    // An existing target asks alert 32: Cancel skips the name, Overwrite copies.
    file("out/a.doc", "old");
    file("out/b.doc", "old");
    target(prog("out"));
    answers[32] = {2, 1};
    in_docs({[&](HWND d) {
        pick(d, {"a.doc", "b.doc"});
        press(d, IDC_FS_COPY);
    }});
    EXPECT_EQ(alert_numbers(), (std::vector<int>{32, 32}));
    EXPECT_EQ(content("out/a.doc"), "old");
    EXPECT_EQ(content("out/b.doc"), "B");

    // A target folder that does not exist: alert 15, nothing copied.
    alerts.clear();
    target(prog("nowhere") + "\\*.*");
    in_docs({[&](HWND d) {
        pick(d, {"c.txt"});
        press(d, IDC_FS_COPY);
    }});
    EXPECT_EQ(alert_numbers(), std::vector<int>{15});
}

TEST_F(Fileman, CopyFolderTrees)
{
    std::string from;
    nested["RenameFile"].push_back([&](HWND d) {
        from = text(d, IDC_FM_FROM);
        SetDlgItemTextA(d, IDC_FM_TO, prog("out").c_str());
        vxwin_dialog_press(d, IDOK);
    });
    in_docs({[&](HWND d) {
        type(d, prog("docs") + "\\a.doc");  // a file named in the edit field and a selected folder
        HWND list = GetDlgItem(d, IDC_FS_LIST);
        const std::vector<std::string> all = rows(d);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == "tree")
                SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        press(d, IDC_FS_COPY);
    }});
    EXPECT_EQ(from, "a.doc tree");
    EXPECT_EQ(content("out/a.doc"), "A");
    EXPECT_EQ(content("out/tree/one.txt"), "1");
    EXPECT_EQ(content("out/tree/deep/two.txt"), "2");
    EXPECT_TRUE(fs::is_directory(at("out/tree/empty")));
    EXPECT_TRUE(alerts.empty());

    // Into its own tree: refused, nothing made.
    target(prog("docs/tree/deep"));
    in_docs({[&](HWND d) {
        pick(d, {"tree"});  // the edit field names no file: only the selected folder
        press(d, IDC_FS_COPY);
    }});
    ASSERT_EQ(alert_numbers(), std::vector<int>{211});
    EXPECT_NE(alerts[0].text.find("'" + shown_path("docs/tree") + "'"), std::string::npos) << alerts[0].text;
    EXPECT_FALSE(has("docs/tree/deep/tree"));

    // A failure inside the tree stops the copy and names the file.
    alerts.clear();
    file("out2/tree/deep/two.txt", "kept");
    make_read_only(at("out2/tree/deep/two.txt"));
    answers[32] = {1};
    target(prog("out2"));
    in_docs({[&](HWND d) {
        pick(d, {"tree"});
        press(d, IDC_FS_COPY);
    }});
    ASSERT_EQ(alert_numbers(), (std::vector<int>{32, 211}));
    EXPECT_NE(alerts[1].text.find("two.txt"), std::string::npos);
    EXPECT_EQ(content("out2/tree/deep/two.txt"), "kept");
}

TEST_F(Fileman, MoveAndRename)
{
    // Into an existing folder every name stays.
    target(prog("out"));
    in_docs({[&](HWND d) {
        pick(d, {"a.doc", "b.doc"});
        press(d, IDC_FS_MOVE);
    }});
    EXPECT_TRUE(has("out/a.doc") && has("out/b.doc"));
    EXPECT_FALSE(has("docs/a.doc") || has("docs/b.doc"));

    // To a name in an existing folder: renamed while moved.
    target(prog("out") + "\\moved.txt");
    in_docs({[&](HWND d) {
        pick(d, {"c.txt"});
        press(d, IDC_FS_MOVE);
    }});
    EXPECT_EQ(content("out/moved.txt"), "C");

    // Renaming two names to one name without a wildcard: alert 209, nothing changes.
    file("docs/x.doc", "X");
    file("docs/y.doc", "Y");
    target("z.doc");
    in_docs({[&](HWND d) {
        pick(d, {"x.doc", "y.doc"});
        press(d, IDC_FS_RENAME);
    }});
    EXPECT_EQ(alert_numbers(), std::vector<int>{209});
    EXPECT_TRUE(has("docs/x.doc") && has("docs/y.doc") && !has("docs/z.doc"));

    // With a wildcard both are renamed; a name that is already there is reported (alert 210).
    alerts.clear();
    file("docs/y.txt", "taken");
    target("*.txt");
    in_docs({[&](HWND d) {
        pick(d, {"x.doc", "y.doc"});
        press(d, IDC_FS_RENAME);
    }});
    EXPECT_EQ(content("docs/x.txt"), "X");
    EXPECT_EQ(content("docs/y.txt"), "taken");
    EXPECT_TRUE(has("docs/y.doc"));
    ASSERT_EQ(alert_numbers(), std::vector<int>{210});
    EXPECT_NE(alerts[0].text.find("y.doc"), std::string::npos);
    EXPECT_NE(alerts[0].text.find("a file or folder of that name already exists."), std::string::npos)
        << "the alert says why";

    // The same path on both sides is passed over silently; Cancel in the target dialog does nothing.
    alerts.clear();
    target("x.txt");
    target("y.doc", false);
    in_docs({[&](HWND d) {
                 pick(d, {"x.txt"});
                 press(d, IDC_FS_RENAME);
             },
             [&](HWND d) {
                 pick(d, {"x.txt"});
                 press(d, IDC_FS_RENAME);
             }});
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(has("docs/x.txt"));
}

TEST_F(Fileman, DeleteWithItsQuestions)
{
    file("docs/p1.doc", "protected");
    file("docs/p2.doc", "protected");
    file("docs/p3.doc", "protected");
    for (const char* p : {"docs/p1.doc", "docs/p2.doc", "docs/p3.doc"})
        make_read_only(at(p));
    // Yes for a protected file asks alert 220; No there keeps it. No keeps b.doc. Yes for All
    // then deletes p2 at once (a protected file stays without question) and the rest without the
    // delete question; p3 asks alert 220 again, and Yes to All deletes it.
    delete_answers({IDC_DEL_YES, IDC_DEL_NO, IDC_DEL_YES, IDC_DEL_YESALL});
    answers[220] = {3, 2};
    in_docs({[&](HWND d) {
        pick(d, {"a.doc", "b.doc", "c.txt", "p1.doc", "p2.doc", "p3.doc", "tree"});
        type(d, prog("docs") + "\\a.doc b.doc p1.doc p2.doc c.txt p3.doc");
        press(d, IDC_FS_DELETE);
    }});
    EXPECT_FALSE(has("docs/a.doc"));
    EXPECT_TRUE(has("docs/b.doc"));
    EXPECT_TRUE(has("docs/p1.doc"));
    EXPECT_FALSE(has("docs/c.txt"));
    EXPECT_TRUE(has("docs/p2.doc"));
    EXPECT_FALSE(has("docs/p3.doc"));
    EXPECT_TRUE(has("docs/tree"));  // not empty: stays, and the user hears why (folders come last)
    EXPECT_EQ(alert_numbers(), (std::vector<int>{220, 220, 227}));
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_NE(alerts[1].text.find("p3.doc"), std::string::npos);
    EXPECT_NE(alerts[2].text.find("'tree' is not empty"), std::string::npos);
    EXPECT_TRUE(nested["DelFile"].empty());

    // After Yes to All, later protected files go without a question; an empty folder goes, a
    // missing name gives alert 14, Cancel ends the run.
    alerts.clear();
    file("docs/q1.doc", "protected");
    file("docs/q2.doc", "protected");
    make_read_only(at("docs/q1.doc"));
    make_read_only(at("docs/q2.doc"));
    folder("docs/hollow");
    delete_answers({IDC_DEL_YES, IDC_DEL_YES, IDC_DEL_YES, IDC_DEL_YES, IDCANCEL});
    answers[220] = {2};
    in_docs({[&](HWND d) {
        type(d, prog("docs") + "\\q1.doc q2.doc hollow gone.doc b.doc");
        press(d, IDC_FS_DELETE);
    }});
    EXPECT_FALSE(has("docs/q1.doc"));
    EXPECT_FALSE(has("docs/q2.doc"));
    EXPECT_FALSE(has("docs/hollow"));
    EXPECT_TRUE(has("docs/b.doc"));
    EXPECT_EQ(alert_numbers(), (std::vector<int>{220, 14}));
}

TEST_F(Fileman, NewFolderAndDriveInformation)
{
    nested["NewFolder"].push_back([](HWND d) {
        SetDlgItemTextA(d, IDC_NEWDIR_NAME, "fresh");
        vxwin_dialog_press(d, IDOK);
    });
    std::vector<std::string> listed;
    std::string name, capacity, used, free_;
    nested["DiskInfo"].push_back([&](HWND d) {
        name = text(d, IDC_DI_NAME);
        capacity = text(d, IDC_DI_CAPACITY);
        used = text(d, IDC_DI_USED);
        free_ = text(d, IDC_DI_FREE);
        vxwin_dialog_press(d, IDOK);
    });
    // A name the system refuses, and one that is taken: each says why, and nothing is made.
    for (const char* refused : {"what?", "fresh"})
        nested["NewFolder"].push_back([refused](HWND d) {
            SetDlgItemTextA(d, IDC_NEWDIR_NAME, refused);
            vxwin_dialog_press(d, IDOK);
        });
    in_docs({[&](HWND d) { press(d, IDC_FS_NEWDIR); },
             [&](HWND d) {
                 listed = rows(d);
                 press(d, IDC_FS_NEWDIR);
             },
             [&](HWND d) { press(d, IDC_FS_NEWDIR); },
             [&](HWND d) { press(d, IDC_FS_DRIVEINFO); }});
    ASSERT_EQ(alert_numbers(), (std::vector<int>{226, 226}));
    EXPECT_EQ(alerts[0].text, "The folder 'what?' cannot be created: the name holds a character that file names cannot hold.");
    EXPECT_EQ(alerts[1].text, "The folder 'fresh' cannot be created: a file or folder of that name already exists.");
    EXPECT_FALSE(fs::exists(at("docs/what?")));
    EXPECT_TRUE(fs::is_directory(at("docs/fresh")));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "fresh"), listed.end());
    EXPECT_EQ(name, "Z:");
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("Z:\\", &avail, &total, &free));
    EXPECT_EQ(capacity, std::to_string(vxk_fsel::kbytes(total.QuadPart)));
    // Used is capacity less free space, each rounded on its own.
    const uint64_t c = std::stoull(capacity), u = std::stoull(used), f = std::stoull(free_);
    EXPECT_LE(u, c);
    EXPECT_LE(c > u + f ? c - u - f : u + f - c, 1u);
}

TEST_F(Fileman, OutlineFontNames)
{
    struct Case {
        std::string bytes;
        int32_t found;
        const char* name;
    };
    const Case cases[] = {
        {std::string(31, '\0') + '\x0D' + "Velmora Serif" + "tail", 1, "Velmora Serif"},
        {std::string(31, '\0') + '\x20' + "short", 0, ""},  // the name runs past the end
        {std::string(20, '\0'), 0, ""},                      // shorter than 32 bytes
        {std::string(31, '\0') + '\0', 0, ""},
    };
    for (const Case& c : cases) {
        file("f.vfn", c.bytes);
        char name[FSEL_PATHLEN] = "junk";
        EXPECT_EQ(vxk_fsel::vfn_getname(prog("f.vfn").c_str(), name), c.found);
        EXPECT_STREQ(name, c.name);
    }
    char name[FSEL_PATHLEN] = "junk";
    EXPECT_EQ(vxk_fsel::vfn_getname(prog("missing.vfn").c_str(), name), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace
