// The file selector: patterns and sort order, reading the edit field, absolute and relative paths,
// the file types of fim_ifsel, and selector runs on a folder tree of the test's own: folders
// entered, quoted names, the default extension, the overwrite question, several names, typed
// patterns, the remembered scroll position, type-ahead; the system's dialogs; a picture.

#include "fselkit.h"

#include <cstring>

#include "vxk/status.h"

namespace {

namespace fs = std::filesystem;
using fskit::SelectorTest;
using vxk_fsel::DIR;

// ---- patterns and sorting ----

TEST(FselPattern, MatchesAsTheSelectorMatches)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"letter.vdk", "*.*", true},
        {"README", "*.*", true},          // no dot: "*" then ".*"
        {"a.b.vdk", "*.vdk", true},       // the last extension counts
        {"a.vdk.bak", "*.vdk", false},
        {"LETTER.VDK", "*.vdk", true},    // without regard to case
        {"letter.vdk", "*.VDK", true},
        {"letter.vdk", "l?tter.vdk", true},
        {"letter.vdk", "letter.vd?", true},
        {"letter.vd", "letter.vd?", false},  // "?" needs a character
        {"driver.vxt", "*.v?t", true},
        {"abc", "a*", true},              // no dot: "*" ends the pattern
        {"abc.txt", "a*", false},         // "*" stops at the last dot
        {"abc.txt", "*", false},
        {"abc", "*.", false},
        {"name", "*x", false},
        {"notes.txt", "notes.txt", true},
        {"notes.txt", "notes.tx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxk_fsel::check_ext(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

DIR entry(const char* name, bool dir, uint32_t size, int year, int month, int day, int hour, int min,
          const char* font = "", int num = 0)
{
    DIR d{};
    std::snprintf(d.fname, sizeof d.fname, "%s", name);
    std::snprintf(d.fntnam, sizeof d.fntnam, "%s", font);
    d.attrib = dir ? vxk_fsel::kAttrDir : 0x20;
    d.size = size;
    d.date = {static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<int16_t>(year)};
    d.time = {30, static_cast<uint8_t>(min), static_cast<uint8_t>(hour), 0};
    d.num = num;
    return d;
}

TEST(FselSort, UpFirstThenFoldersInEveryMode)
{
    const DIR entries[] = {
        entry("zeta.ttf", false, 10, 1997, 5, 1, 8, 0, "Alpha Sans", 0),
        entry("alpha.txt", false, 300, 1996, 1, 1, 9, 0, "", 1),
        entry("mid", false, 20, 1997, 6, 1, 10, 0, "", 2),
        entry("beta.vfn", false, 20, 1997, 5, 1, 8, 1, "Zulu Serif", 3),
        entry("sub", true, 0, 1990, 1, 1, 0, 0, "", 4),
        entry("aaa", true, 0, 1999, 1, 1, 0, 0, "", 5),
        entry("..", true, 0, 1980, 1, 1, 0, 0, "", 6),
    };
    struct Case {
        int16_t mode;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {FSEL_SORT_NAME, {"..", "aaa", "sub", "alpha.txt", "beta.vfn", "mid", "zeta.ttf"}},
        // Newest first; minutes count, seconds do not.
        {FSEL_SORT_DATE, {"..", "aaa", "sub", "mid", "beta.vfn", "zeta.ttf", "alpha.txt"}},
        // Equal sizes keep the reading order.
        {FSEL_SORT_SIZE, {"..", "sub", "aaa", "zeta.ttf", "mid", "beta.vfn", "alpha.txt"}},
        // Names without a dot first.
        {FSEL_SORT_TYPE, {"..", "sub", "aaa", "mid", "zeta.ttf", "alpha.txt", "beta.vfn"}},
        // Font names first, then the others by name.
        {FSEL_SORT_FONT, {"..", "aaa", "sub", "zeta.ttf", "beta.vfn", "alpha.txt", "mid"}},
    };
    for (const Case& c : cases) {
        std::vector<const DIR*> v;
        for (const DIR& e : entries)
            v.push_back(&e);
        std::sort(v.begin(), v.end(),
                  [&](const DIR* a, const DIR* b) { return vxk_fsel::compare_dirs(*a, *b, c.mode) < 0; });
        std::vector<std::string> got;
        for (const DIR* e : v)
            got.push_back(e->fname);
        EXPECT_EQ(got, c.order) << "mode " << c.mode;
        for (const DIR& a : entries) {
            for (const DIR& b : entries) {
                if (&a != &b) {
                    EXPECT_EQ(vxk_fsel::compare_dirs(a, b, c.mode), -vxk_fsel::compare_dirs(b, a, c.mode));
                }
            }
        }
    }
}

// ---- paths against the current directory ----

class FselPaths : public SelectorTest {};

TEST_F(FselPaths, AbsoluteAndRelative)
{
    folder("work");
    ASSERT_TRUE(SetCurrentDirectoryA(at("work").c_str()));
    const std::string cwd = prog("work");  // "z:\...\work"
    const std::string rest = cwd.substr(2);
    struct Abs {
        const char* in;
        std::string out;
    };
    const Abs abs[] = {
        {"docs\\a.vdk", cwd.substr(0, 2) + prog("work").substr(2) + "\\docs\\a.vdk"},
        {"\\etc", "Z:\\etc"},
        {"c:\\x", "c:\\x"},
        {"\\\\srv\\share\\x", "\\\\srv\\share\\x"},
    };
    for (const Abs& c : abs) {
        char buf[FSEL_PATHLEN];
        std::strcpy(buf, c.in);
        ASSERT_EQ(fim_abspath(buf, nullptr), 0) << c.in;
        EXPECT_EQ(upper(buf), upper(c.out)) << c.in;
    }
    // The result never overruns its buffer.
    char big[FSEL_PATHLEN];
    std::memset(big, 'n', 250);
    big[250] = '\0';
    char dst[FSEL_PATHLEN] = "unchanged";
    EXPECT_EQ(fim_abspath(big, dst), -73);
    EXPECT_STREQ(dst, "unchanged");

    struct Rel {
        std::string in, out;
    };
    const Rel rel[] = {
        {prog("work") + "\\Docs", "Docs"},
        {upper(prog("work").substr(0, 2)) + rest + "\\Docs", "Docs"},  // the drive letter in either case
        {prog("work"), ""},
        {prog("work") + "x\\a", rest + "x\\a"},  // a prefix that ends inside a name
        {upper(prog("work")) + "\\a", upper(rest) + "\\a"},  // folders differing in case differ
        {"c:\\Letters", "c:\\Letters"},           // another drive
    };
    for (const Rel& c : rel) {
        char src[FSEL_PATHLEN], out[FSEL_PATHLEN];
        std::snprintf(src, sizeof src, "%s", c.in.c_str());
        fim_relpath(src, out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
        EXPECT_EQ(std::string(src), c.in) << "the source is kept";
    }
}

// ---- reading the edit field ----

TEST_F(FselPaths, EditFieldNames)
{
    folder("docs");
    vxk_fsel::Run r;
    vxk_fsel::get_drivestrings(r);
    std::snprintf(vxk_fsel::remembered().pathname, FSEL_PATHLEN, "%s", prog().c_str());
    vxk_fsel::select_drive(r);
    struct Case {
        std::string text;
        int32_t status;
        bool pattern;
        std::vector<std::string> names;
        std::string dir;  // the current folder afterwards, relative to the tree
    };
    const Case cases[] = {
        {prog() + "\\\"my letter.vdk\" b.vdk", 0, false, {"my letter.vdk", "b.vdk"}, ""},
        {"a.vdk  b.vdk ", 0, false, {"a.vdk", "b.vdk"}, ""},
        {"\"" + prog("docs") + "\\a b.vdk\"", 0, false, {"a b.vdk"}, "docs"},
        {"x\"y z\"w.vdk", 0, false, {"xy zw.vdk"}, ""},
        {prog("docs") + "\\*.txt", 0, true, {}, ""},
        {prog("docs") + "\\", 0, false, {}, "docs"},
        {prog("nowhere") + "\\a.vdk", -21, false, {}, ""},
    };
    for (const Case& c : cases) {
        std::snprintf(vxk_fsel::remembered().pathname, FSEL_PATHLEN, "%s", prog().c_str());
        vxk_fsel::FList fl;
        EXPECT_EQ(vxk_fsel::get_flist(r, c.text.c_str(), &fl), c.status) << c.text;
        EXPECT_EQ(fl.pattern, c.pattern) << c.text;
        EXPECT_EQ(fl.names, c.names) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(std::string(vxk_fsel::remembered().pathname), prog(c.dir)) << c.text;
        }
    }
}

// ---- selector runs ----

class Selector : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        folder("docs/sub");
        file("docs/a.vdk", "aaa");
        file("docs/b.vdk", "bbb");
        file("docs/my letter.vdk", "letter");
        file("docs/notes", "bare");
        file("docs/notes.vdk", "with extension");
        file("docs/readme.txt", "text");
        file("top.vdk");
    }
};

TEST_F(Selector, EntersAFolderAndChoosesAFile)
{
    std::vector<std::string> shown;
    std::string edit_at_open;
    const int32_t r = select(0, {
        [&](HWND d) {
            edit_at_open = text(d, IDC_FS_EDIT);
            shown = rows(d);
            pick(d, {"docs"});
            press(d, IDOK);  // one folder selected: OK enters it
        },
        [&](HWND d) {
            EXPECT_EQ(text(d, IDC_FS_EDIT), shown_path("docs") + "/*.vdk");
            EXPECT_EQ(rows(d), (std::vector<std::string>{"..", "sub", "a.vdk", "b.vdk", "my letter.vdk",
                                                          "notes.vdk"}));
            pick(d, {"b.vdk"});
            EXPECT_EQ(text(d, IDC_FS_EDIT), shown_path("docs") + "/b.vdk");
            press(d, IDOK);
        },
    });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(left_open);
    EXPECT_EQ(edit_at_open, shown_path() + "/*.vdk");
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "docs", "top.vdk"}));
    EXPECT_STREQ(fname, "b.vdk");
    EXPECT_EQ(spec, prog("docs/b.vdk"));
    EXPECT_EQ(std::string(pb.ppath[0]), prog("docs"));  // absolute system paths
    EXPECT_EQ(pb.sext, 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Selector, QuotedNameWithABlank)
{
    const int32_t r = select(0, {[&](HWND d) {
                                 type(d, prog("docs") + "\\\"my letter.vdk\"");
                                 press(d, IDOK);
                             }});
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(fname, "my letter.vdk");
    EXPECT_EQ(spec, prog("docs/my letter.vdk"));
}

TEST_F(Selector, DefaultExtensionOnlyWhenTheBareNameIsMissing)
{
    struct Case {
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        {"a", "a.vdk"},                // "a" is missing, "a.vdk" is there
        {"notes", "notes"},            // the bare name exists
        {"readme.txt", "readme.txt"},
        {"README.TXT", "readme.txt"},  // the one file of that name, as it stands on disk
    };
    for (const Case& c : cases) {
        alerts.clear();
        const int32_t r = select(0, {[&](HWND d) {
                                     type(d, prog("docs") + "\\" + c.typed);
                                     press(d, IDOK);
                                 }});
        EXPECT_EQ(r, 0) << c.typed;
        EXPECT_STREQ(fname, c.chosen);
        EXPECT_TRUE(alerts.empty()) << c.typed;
    }
    // A name that is missing with and without the extension: alert 14, and the dialog stays.
    const int32_t r = select(0, {[&](HWND d) {
                                 type(d, prog("docs") + "\\missing");
                                 press(d, IDOK);
                             }});
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(left_open);
    EXPECT_EQ(alert_numbers(), std::vector<int>{14});
}

TEST_F(Selector, OverwriteQuestionOnlyForAnExistingFile)
{
    // Saving a new name asks nothing and gets the default extension.
    EXPECT_EQ(select(IFS_SAVE, {[&](HWND d) {
                         type(d, prog("docs") + "\\new");
                         press(d, IDOK);
                     }}),
              0);
    EXPECT_STREQ(fname, "new.VDK");  // the default extension as given
    EXPECT_TRUE(alerts.empty());

    // An existing name asks alert 32: Cancel keeps the dialog, Overwrite chooses.
    answers[32] = {2, 1};
    int tries = 0;
    EXPECT_EQ(select(IFS_SAVE, {[&](HWND d) {
                                    type(d, prog("docs") + "\\a.vdk");
                                    press(d, IDOK);
                                },
                                [&](HWND d) {
                                    ++tries;
                                    press(d, IDOK);
                                }}),
              0);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(alert_numbers(), (std::vector<int>{32, 32}));
    EXPECT_STREQ(fname, "a.vdk");

    // Without the save flag nothing is asked.
    alerts.clear();
    EXPECT_EQ(select(0, {[&](HWND d) {
                         type(d, prog("docs") + "\\a.vdk");
                         press(d, IDOK);
                     }}),
              0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Selector, SeveralNames)
{
    // Without the multiple flag: alert 115, and the dialog stays.
    EXPECT_EQ(select(0, {[&](HWND d) {
                         type(d, prog("docs") + "\\a.vdk b.vdk");
                         press(d, IDOK);
                     }}),
              1);
    EXPECT_EQ(alert_numbers(), std::vector<int>{115});
    EXPECT_TRUE(left_open);

    // With it, the selected rows make the list, in quotes where they hold blanks.
    alerts.clear();
    std::string shown;
    EXPECT_EQ(select(IFS_MULTI, {enter("docs"),
                                 [&](HWND d) {
                                     pick(d, {"a.vdk", "my letter.vdk", "sub"});
                                     shown = text(d, IDC_FS_EDIT);
                                     type(d, shown + " c");  // a typed name gets the default extension
                                     press(d, IDOK);
                                 }}),
              0);
    EXPECT_EQ(shown, shown_path("docs") + "/a.vdk \"my letter.vdk\"");
    ASSERT_NE(hlist, 0);
    void* p = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(emm_read(hlist, &p, &size), 0);
    auto* l = static_cast<FNLST*>(p);
    ASSERT_EQ(l->nfiles, 3u);
    EXPECT_EQ(std::string(l->path), prog("docs"));
    EXPECT_STREQ(fnlst_name(l, 0), "a.vdk");
    EXPECT_STREQ(fnlst_name(l, 1), "my letter.vdk");
    EXPECT_STREQ(fnlst_name(l, 2), "c.VDK");
    emm_eread(hlist);

    // fim_func visits each file with its full path; a 0 answer stores a changed name back, a
    // negative one stops.
    struct Visit {
        std::vector<std::string> seen;
    } visit;
    auto cb = [](FIFPB* fi) -> int32_t {
        auto* v = static_cast<Visit*>(fi->par);
        v->seen.push_back(fi->pfspec);
        if (v->seen.size() == 1) {
            std::strcpy(std::strrchr(fi->pfspec, '\\') + 1, "RENAMED.VDK");
            return 0;
        }
        return v->seen.size() == 2 ? 5 : -99;
    };
    EXPECT_EQ(fim_func(hlist, cb, &visit), -99);
    ASSERT_EQ(visit.seen.size(), 3u);
    EXPECT_EQ(visit.seen[0], prog("docs") + "\\a.vdk");
    ASSERT_EQ(emm_read(hlist, &p, &size), 0);
    EXPECT_STREQ(fnlst_name(static_cast<FNLST*>(p), 0), "RENAMED.VDK");
    EXPECT_STREQ(fnlst_name(static_cast<FNLST*>(p), 1), "my letter.vdk");
    emm_eread(hlist);
    emm_rel(hlist);
}

// A name with blanks typed without quotes: one name where one file is chosen, unless every part
// names a file; where several may be, one name when it names a file whole.
TEST_F(Selector, TypedNamesWithBlanks)
{
    struct Case {
        uint16_t flags;
        const char* typed;
        std::vector<std::string> chosen;  // empty: alert 115, the dialog stays
    };
    const Case cases[] = {
        {IFS_SAVE, "Chain story.vdk", {"Chain story.vdk"}},
        {IFS_SAVE, "Chain story", {"Chain story.VDK"}},  // new: the default extension
        {0, "my letter.vdk", {"my letter.vdk"}},
        {0, "my letter", {"my letter.vdk"}},
        {0, "a.vdk b.vdk", {}},                             // the list's two rows
        {IFS_MULTI, "my letter.vdk", {"my letter.vdk"}},
        {IFS_MULTI, "a.vdk b.vdk", {"a.vdk", "b.vdk"}},
    };
    for (const Case& c : cases) {
        alerts.clear();
        const int32_t r = select(c.flags, {[&](HWND d) {
                                     type(d, prog("docs") + "\\" + c.typed);
                                     press(d, IDOK);
                                 }});
        std::vector<std::string> got;
        if (r == 0 && (c.flags & IFS_MULTI)) {
            void* p = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(emm_read(hlist, &p, &size), 0);
            for (uint32_t i = 0; i < static_cast<FNLST*>(p)->nfiles; ++i)
                got.push_back(fnlst_name(static_cast<FNLST*>(p), i));
            emm_eread(hlist);
            emm_rel(hlist);
        } else if (r == 0) {
            got.push_back(fname);
        }
        EXPECT_EQ(got, c.chosen) << c.typed;
        EXPECT_EQ(alert_numbers(), c.chosen.empty() ? std::vector<int>{115} : std::vector<int>{}) << c.typed;
    }
}

TEST_F(Selector, TypedPatternsAndFilterButtons)
{
    std::vector<std::string> with_txt, all;
    bool txt_pressed = true, vdk_pressed = false, all_pressed = false;
    const int32_t r = select(0, {
        [&](HWND d) {
            type(d, prog("docs") + "\\*.txt");  // no button offers it
            press(d, IDOK);
        },
        [&](HWND d) {
            with_txt = rows(d);
            txt_pressed = IsDlgButtonChecked(d, IDC_FS_EXT1) || IsDlgButtonChecked(d, IDC_FS_ALLFILES);
            type(d, "*.VDK");  // an offered one, relative to the folder
            press(d, IDOK);
        },
        [&](HWND d) {
            vdk_pressed = IsDlgButtonChecked(d, IDC_FS_EXT1) == BST_CHECKED;
            press(d, IDC_FS_ALLFILES);
        },
        [&](HWND d) {
            all = rows(d);
            all_pressed = IsDlgButtonChecked(d, IDC_FS_ALLFILES) == BST_CHECKED;
            EXPECT_EQ(text(d, IDC_FS_EDIT), shown_path("docs") + "/*.*");
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_FS_EXT1 + 1)));  // one extension offered
            EXPECT_EQ(text(d, IDC_FS_EXT1), "*.vdk");
            press(d, IDCANCEL);
        },
    });
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(left_open);
    EXPECT_EQ(with_txt, (std::vector<std::string>{"..", "sub", "readme.txt"}));
    EXPECT_FALSE(txt_pressed);
    EXPECT_TRUE(vdk_pressed);
    EXPECT_TRUE(all_pressed);
    EXPECT_EQ(all.size(), 8u);
    EXPECT_TRUE(alerts.empty());
    // A folder that does not exist: alert 15, the edit field shows the folder again.
    std::string after;
    select(0, {[&](HWND d) {
                   type(d, prog("nowhere") + "\\a.vdk");
                   press(d, IDOK);
               },
               [&](HWND d) { after = text(d, IDC_FS_EDIT); }});
    EXPECT_EQ(alert_numbers(), std::vector<int>{15});
    EXPECT_EQ(after, shown_path() + "/*.vdk");
}

TEST_F(Selector, RemembersFolderAndScrollPosition)
{
    for (int i = 0; i < 40; ++i)
        file("many/f" + std::to_string(100 + i) + ".vdk");
    int top = -1;
    select(0, {enter("many"),
               [&](HWND d) {
                   SendDlgItemMessageA(d, IDC_FS_LIST, LB_SETTOPINDEX, 20, 0);
                   pick(d, {"f130.vdk"});
                   press(d, IDOK);
               }});
    // The next use starts there again: same folder and entry count, the same first row.
    select(0, {[&](HWND d) {
                   top = static_cast<int>(SendDlgItemMessageA(d, IDC_FS_LIST, LB_GETTOPINDEX, 0, 0));
                   EXPECT_EQ(text(d, IDC_FS_EDIT), shown_path("many") + "/*.vdk");
                   press(d, IDCANCEL);
               }},
           {"VDK"}, 0, "VDK", prog("many"));
    EXPECT_EQ(top, 20);
    // One more file: the list starts at the top.
    file("many/extra.vdk");
    select(0, {[&](HWND d) {
                   top = static_cast<int>(SendDlgItemMessageA(d, IDC_FS_LIST, LB_GETTOPINDEX, 0, 0));
                   press(d, IDCANCEL);
               }},
           {"VDK"}, 0, "VDK", prog("many"));
    EXPECT_EQ(top, 0);
}

TEST_F(Selector, TypeAheadAndDoubleClick)
{
    std::string first, second, wrapped;
    const int32_t r = select(0, {
        enter("docs"),
        [&](HWND d) {
            HWND list = GetDlgItem(d, IDC_FS_LIST);
            SendMessageA(list, WM_CHAR, 'N', 0);  // the first file with "n"
            first = text(d, IDC_FS_EDIT);
            SendMessageA(list, WM_CHAR, 's', 0);  // no file begins with "s" ("sub" is a folder)
            second = text(d, IDC_FS_EDIT);
            SendMessageA(list, WM_CHAR, 'a', 0);
            SendMessageA(list, WM_CHAR, 'a', 0);  // wraps around to the same file
            wrapped = text(d, IDC_FS_EDIT);
            // A double click on a file acts as OK.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FS_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
        },
    });
    EXPECT_EQ(first, shown_path("docs") + "/notes.vdk");
    EXPECT_EQ(second, first);
    EXPECT_EQ(wrapped, shown_path("docs") + "/a.vdk");
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(fname, "a.vdk");
}

TEST_F(Selector, FolderChoice)
{
    // Without a name and with "need not exist", the folder itself is the choice.
    const int32_t r = select(IFS_NOEXIST | IFS_NOEXT,
                             {enter("docs"),
                              [&](HWND d) { press(d, IDOK); }},
                             {}, FSEL_SEXT_ALL, nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(fname, "");
    EXPECT_EQ(std::string(pb.ppath[0]), prog("docs"));
    EXPECT_EQ(spec, prog("docs"));
    EXPECT_EQ(pb.sext, FSEL_SEXT_ALL);
}

TEST_F(Selector, ToolRowHelpTextsAndSortButtons)
{
    auto over = [](HWND d, int id) {
        RECT rc;
        GetWindowRect(id ? GetDlgItem(d, id) : d, &rc);
        vxwin_input_mouse_move(id ? (rc.left + rc.right) / 2 : rc.left + 5, id ? (rc.top + rc.bottom) / 2 : rc.bottom - 5);
        vxwin_run_until_idle();  // input comes after posted messages
    };
    std::vector<std::string> help;
    auto bubble = [&](HWND) {
        char s[HT_TEXTLEN] = "";
        help.push_back(BHT_getstring(s));
    };
    std::vector<std::string> by_size;
    select(0, {enter("docs"),
               [&](HWND d) { over(d, IDC_FS_COPY); }, bubble,
               [&](HWND d) { over(d, IDC_FS_DRIVEINFO); }, bubble,
               [&](HWND d) { over(d, 0); }, bubble,  // off the tool row: the text goes
               [&](HWND d) { press(d, IDC_FS_BYSIZE); },
               [&](HWND d) {
                   by_size = rows(d);
                   press(d, IDCANCEL);
               }});
    EXPECT_EQ(help, (std::vector<std::string>{"Copy", "Drive Information", ""}));
    EXPECT_EQ(by_size, (std::vector<std::string>{"..", "sub", "a.vdk", "b.vdk", "my letter.vdk", "notes.vdk"}));
    EXPECT_EQ(pb.sort, FSEL_SORT_SIZE);  // the mode in force at the end, also after Cancel
    EXPECT_EQ(vxk_fsel::remembered().fs.sort, FSEL_SORT_SIZE);
}

// ---- fim_ifsel ----

TEST_F(Selector, FileTypes)
{
    SPB* spb = set_spb();
    std::snprintf(spb->paths[FT_DOCUMENT], FSEL_PATHLEN, "%s", prog("docs").c_str());
    spb->sort[FT_DOCUMENT] = 0;
    std::string caption;
    steps = {[&](HWND d) {
        char s[128];
        GetWindowTextA(d, s, sizeof s);
        caption = s;
        press(d, IDC_FS_BYDATE);
        press(d, IDCANCEL);
    }};
    char name[FSEL_PATHLEN] = "";
    char full[FSEL_PATHLEN] = "";
    auto block = [&](int16_t type, uint16_t flags, int16_t xidx, int16_t sext) {
        IFSPB b{};
        b.pidx = type;
        b.flags = flags;
        b.xidx = xidx;
        b.sext = sext;
        b.pfname = name;
        b.pfspec = full;
        return b;
    };
    IFSPB ifs = block(FT_DOCUMENT, 0, 5, 0);  // beyond the variants: the last one
    EXPECT_EQ(fim_ifsel(&ifs), 1);
    EXPECT_EQ(ifs.xidx, 1);
    EXPECT_EQ(caption, "Merge Document");
    EXPECT_EQ(spb->sort[FT_DOCUMENT], FSEL_SORT_DATE);  // the sort mode goes back to the type

    // The merge variant has no save title: -2, bit 15 cleared, nothing shown.
    const size_t shown = opened.size();
    ifs.flags = IFS_SAVE | 0x8000;
    EXPECT_EQ(fim_ifsel(&ifs), -2);
    EXPECT_EQ(ifs.flags, IFS_SAVE);
    EXPECT_EQ(opened.size(), shown);

    // Saving the setup offers only "VSF"; loading it lists folders and every file, and a folder
    // may be chosen with "need not exist".
    std::string ext_button;
    bool second_visible = true;
    steps = {[&](HWND d) {
        char s[128];
        GetWindowTextA(d, s, sizeof s);
        caption = s;
        ext_button = text(d, IDC_FS_EXT1);
        second_visible = IsWindowVisible(GetDlgItem(d, IDC_FS_EXT1 + 1));
        press(d, IDCANCEL);
    }};
    ifs = block(FT_SETUP, IFS_SAVE, 0, 0);
    EXPECT_EQ(fim_ifsel(&ifs), 1);
    EXPECT_EQ(caption, "Save Setup");
    EXPECT_EQ(ext_button, "*.vsf");
    EXPECT_FALSE(second_visible);

    std::snprintf(spb->paths[FT_SETUP], FSEL_PATHLEN, "%s", prog().c_str());
    steps = {[&](HWND d) {
        ext_button = IsWindowVisible(GetDlgItem(d, IDC_FS_EXT1)) ? "shown" : "hidden";
        type(d, prog("docs") + "\\");
        press(d, IDOK);
    }};
    ifs = block(FT_SETUP, IFS_NOEXIST, 0, FSEL_SEXT_ALL);
    EXPECT_EQ(fim_ifsel(&ifs), 0);
    EXPECT_EQ(ext_button, "hidden");
    EXPECT_EQ(ifs.flags, IFS_NOEXIST | IFS_NOEXT);
    EXPECT_EQ(std::string(spb->paths[FT_SETUP]), prog("docs"));  // the type's new folder
}

// ---- the system's dialogs ----

TEST_F(Selector, SystemDialogs)
{
    set_mmpb()->xflags |= MMPB_X_ALTFILESEL;
    std::string filter;
    // The test hook sees the common dialog by its caption.
    auto fill = [&](const std::string& name) {
        return [&, name](HWND d) {
            char s[256] = "";
            HWND types = GetDlgItem(d, VX_OFN_TYPES);
            const int n = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
            filter.clear();
            for (int i = 0; i < n; ++i) {
                SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(s));
                filter += std::string(s) + ";";
            }
            SetDlgItemTextA(d, VX_OFN_NAME, name.c_str());
            vxwin_dialog_press(d, IDOK);
        };
    };
    nested["Test Selector"] = {fill(prog("docs") + "\\b.vdk")};
    EXPECT_EQ(select(0, {}, {"VDK", "XYZ"}), 0);
    EXPECT_EQ(filter, "Document (*.VDK);XYZ (*.XYZ);All Files (*.*);");
    EXPECT_STREQ(fname, "b.vdk");
    EXPECT_EQ(spec, upper(prog("docs/b.vdk").substr(0, 1)) + prog("docs/b.vdk").substr(1));
    EXPECT_EQ(std::string(pb.ppath[0]), upper(prog("docs").substr(0, 1)) + prog("docs").substr(1));

    // Saving over an existing file asks alert 32; Cancel there opens the dialog again.
    answers[32] = {2, 1};
    nested["Test Selector"] = {fill(prog("docs") + "\\a.vdk"), fill(prog("docs") + "\\a.vdk")};
    EXPECT_EQ(select(IFS_SAVE, {}), 0);
    EXPECT_EQ(alert_numbers(), (std::vector<int>{32, 32}));
    EXPECT_TRUE(nested["Test Selector"].empty());

    // Several names make a list.
    nested["Test Selector"] = {fill("\"a.vdk\" \"b.vdk\"")};
    const std::string start = prog("docs");
    EXPECT_EQ(select(IFS_MULTI, {}, {"VDK"}, 0, "VDK", start), 0);
    ASSERT_NE(hlist, 0);
    void* p = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(emm_read(hlist, &p, &size), 0);
    auto* l = static_cast<FNLST*>(p);
    EXPECT_EQ(l->nfiles, 2u);
    EXPECT_EQ(std::string(l->path), upper(prog("docs").substr(0, 1)) + prog("docs").substr(1));
    emm_eread(hlist);
    emm_rel(hlist);

    // Cancel answers 1.
    nested["Test Selector"] = {};
    EXPECT_EQ(select(0, {}), 1);
}

// ---- the picture ----

TEST_F(Selector, LaysOutItsRowsInsideTheDialog)
{
    set_mmpb()->xflags |= MMPB_X_FONTNAMES;
    // Outline fonts: the name's length at byte 31, the name after it.
    auto vfn = [&](const std::string& rel, const std::string& name) {
        file(rel, std::string(31, '\0') + static_cast<char>(name.size()) + name + std::string(40, '\0'));
    };
    folder("fonts/old");
    vfn("fonts/chancery.vfn", "Zapf Chancery");
    vfn("fonts/book.vfn", "Garamond Book");
    vfn("fonts/display.vfn", "Bodoni Bold Italic");
    file("fonts/readme.vfn", "short");  // no name
    select(IFS_FONTS,
           {enter("fonts"),
            [&](HWND d) {
                EXPECT_EQ(rows(d), (std::vector<std::string>{"..", "old", "book.vfn", "chancery.vfn", "display.vfn",
                                                              "readme.vfn"}));
                press(d, IDC_FS_BYFONT);
            },
            [&](HWND d) {
                // By font name; a file without one comes last.
                EXPECT_EQ(rows(d), (std::vector<std::string>{"..", "old", "display.vfn", "book.vfn", "chancery.vfn",
                                                              "readme.vfn"}));
                           pick(d, {"book.vfn"});
                           RECT client;
                           GetClientRect(d, &client);
                           RECT list;
                           GetWindowRect(GetDlgItem(d, IDC_FS_LIST), &list);
                           MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&list), 2);
                           std::vector<RECT> tools;
                           for (int id : {IDC_FS_CONNECT, IDC_FS_DISCONNECT, IDC_FS_BYNAME, IDC_FS_BYTYPE,
                                          IDC_FS_BYSIZE, IDC_FS_BYDATE, IDC_FS_BYFONT, IDC_FS_COPY, IDC_FS_MOVE,
                                          IDC_FS_DELETE, IDC_FS_RENAME, IDC_FS_NEWDIR, IDC_FS_DRIVEINFO,
                                          IDC_FS_DRIVEBTN, IDC_FS_DRIVEBTN + 1}) {
                               HWND h = GetDlgItem(d, id);
                               ASSERT_TRUE(h) << id;
                               RECT rc;
                               GetWindowRect(h, &rc);
                               MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&rc), 2);
                               // Inside the dialog and above the list.
                               EXPECT_GE(rc.left, 0) << id;
                               EXPECT_LE(rc.right, client.right) << id;
                               EXPECT_LE(rc.bottom, list.top) << id;
                               for (const RECT& o : tools) {
                                   RECT x;
                                   EXPECT_FALSE(IntersectRect(&x, &rc, &o)) << id;
                               }
                               tools.push_back(rc);
                           }
                           // A picture to look at when asked for.
                           if (const char* where = std::getenv("VELMORA_SHOTS")) {
                               vxwin_run_until_idle();
                               vxwin_screenshot(d, (fs::path(where) / "fsel.png").c_str());
                           }
                           press(d, IDCANCEL);
                       }},
           {"TTF", "VFN"}, 1, "VFN");
    EXPECT_FALSE(left_open);
}

}  // namespace
