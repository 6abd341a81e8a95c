// Work a user makes is never lost without a question, with the program started as a user starts
// it (its staged folder and setup, the sample document): every change to a saved document makes
// Close Document ask first, however it was made (typed, deleted, pasted, text or a picture brought
// in through each driver); a cancelled or refused import keeps the frame's text; Abandon Changes
// keeps a document whose file has gone; a read-only or full medium says why; a file open already
// comes to the front; "Choose Font" takes a font; a damaged setup file starts the program with its
// built-in settings and modules and says so; a cut document is called damaged, and a thirteenth
// document is refused with the limit.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../import/text/amipro/tests/amifix.h"
#include "../../import/text/vtx/tests/vtxfix.h"
#include "../../import/text/word/tests/wordfix.h"
#include "../../import/text/wordperfect/tests/wpfix.h"
#include "../../import/text/write/tests/writefix.h"
#include "../../kernel/resource.h"
#include "importuser.h"
#include "rasterui.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/clipboard.h"
#include "vxk/docman.h"
#include "vxk/macro.h"
#include "vxk/text.h"
#include "vxwin/testing.h"

namespace {

using program::Answers;
using program::Program;

constexpr int kClose = 22, kSave = 23, kSaveAs = 25, kAbandon = 26, kOpen = 19, kNew = 18;
constexpr int kAbandonButton = 2;  // of "Close Document"

class KeepWork : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    }
    std::string sample() const { return (dir / "SAMPLE.VDK").string(); }
};

// Close Document asks about the changed document, and is told to abandon it.
void expect_close_asks(Program& p)
{
    Answers a;
    a.then(program::press(kAbandonButton));
    program::command(p, kClose);
    EXPECT_EQ(a.seen(), std::vector<std::string>{"Close Document"});
    EXPECT_EQ(pgm_gchdoc(), 0);
}

// A frame of kind `kind` on the current page, the only one selected.
int32_t select_only(uint8_t kind)
{
    int32_t found = 0;
    for (int32_t f : program::page_frames()) {
        uint8_t type = 0;
        dom_frtype(f, &type, nullptr, nullptr);
        FRH h{};
        EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        h.hd.gstat &= uint8_t(~FRH_SELECTED);
        if (type == kind && !found) {
            h.hd.gstat |= FRH_SELECTED;
            found = f;
        }
        EXPECT_EQ(emm_put(f, 0, sizeof h, &h), 0);
    }
    EXPECT_NE(found, 0) << "a frame of kind " << int(kind);
    return found;
}

std::string text_of(int32_t hfrh)
{
    int32_t hftx = 0;
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    FTX x{};
    EXPECT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
    return program::text_stream(x.text);
}

// A command of the clipboard box, which goes to the module editing the top document window.
void clipboard(Program& p, uint8_t command)
{
    EVD e{};
    e.t = EVT{EV_MBOX, 0, MN_CLIP, uint8_t(MIT_ICON), command};
    evm_dispatch(-1, &e);
    p.pump();
}

// Typing, deleting and pasting in the text module each ask before the document closes; entering
// a frame, moving the cursor, copying and a view change do not.
TEST_F(KeepWork, TextTypedDeletedOrPastedAsksBeforeClosing)
{
    const struct {
        const char* what;
        std::function<void(Program&)> edit;
        bool changes;
    } edits[] = {
        {"nothing but the cursor moved, a word copied and the view changed",
         [](Program& p) {
             p.press(VK_RIGHT);
             p.key(VK_LSHIFT, true);
             p.press(VK_RIGHT);
             p.key(VK_LSHIFT, false);
             program::settle(p);
             clipboard(p, CLP_COPY);
             pgm_sview(0, PGM_VACTUAL);
             pgm_display(0, 1, -2);
             program::settle(p);
         },
         false},
        {"a letter typed", [](Program& p) { vxwin_input_text("x"); program::settle(p); }, true},
        {"a letter deleted", [](Program& p) { p.press(VK_DELETE); program::settle(p); }, true},
        {"a letter pasted",
         [](Program& p) {
             p.key(VK_LSHIFT, true);
             p.press(VK_RIGHT);
             p.key(VK_LSHIFT, false);
             program::settle(p);
             clipboard(p, CLP_COPY);
             p.press(VK_RIGHT);
             program::settle(p);
             clipboard(p, CLP_MOVE);
             program::settle(p);
         },
         true},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        vxtest::in_own_process([&] {
            Program p;
            const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
            ASSERT_NE(first, 0);
            const std::string before = text_of(first);
            e.edit(p);
            EXPECT_EQ(text_of(first) != before, e.changes);
            EXPECT_EQ(dem_ischanged(0), e.changes);
            if (e.changes) {
                expect_close_asks(p);
            } else {
                Answers a;
                program::command(p, kClose);
                EXPECT_TRUE(a.seen().empty()) << "nothing to ask about";
                EXPECT_EQ(pgm_gchdoc(), 0);
            }
        });
    }
}

// Text through every text driver and a picture through every picture driver, each into the
// sample's frame of its kind, make Close Document ask.
TEST_F(KeepWork, TextAndPicturesImportedAskBeforeClosing)
{
    vxtest::write_file(dir / "NOTE.TXT", "Plain text\r\n");
    vxtest::write_file(dir / "LETTER.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard RTF text\\par}");
    vxtest::write_file(dir / "NOTE.WRI", wrifix::sample().bytes());
    vxtest::write_file(dir / "OLD.VTX", vtxfix::vtx_file(vtxfix::chunk(0, "VTX text")));
    vxtest::write_file(dir / "LETTER.WP", wpfix::file("WordPerfect text", {"Arial 12pt"}));
    vxtest::write_file(dir / "NOTE.SAM", amifix::file({{"Body", "Arial"}}, "@Body@Ami Pro text\r\n"));
    wordfix::Doc w;
    w.text = "Word text\x0A";
    w.chars = {{0, wordfix::chpx(0, 0, 24)}};
    w.paras = {{0, wordfix::papx(0)}};
    vxtest::write_file(dir / "REPORT.DOC", wordfix::build(w));
    // Pictures as another program writes them.
    for (const char* f : {"ramp.tif", "ramp.bmp", "ramp.tga", "ramp.psd"}) {
        const std::string cmd = "convert -size 24x16 gradient:red-blue -depth 8 -type TrueColor '" +
                                (dir / f).string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "ImageMagick writes " << f;
    }
    vxtest::write_file(dir / "image.pcd", rasterui::image_pac());

    // Whatever each driver asks after its file, in its own order: the kernel's question is
    // answered Add, Photo CD's resolution Base/16, every settings dialog and font question OK.
    const Answers::Answer respond = [](HWND dlg) {
        char c[128] = "";
        GetWindowTextA(dlg, c, sizeof c);
        const std::string caption = c;
        if (caption == "Send Editor Text into Text Frame") {
            vxwin_dialog_press(dlg, IDC_TIMPORT_ADD);
        } else {
            if (caption.find("Photo CD") != std::string::npos)
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), LPARAM(GetDlgItem(dlg, 100)));
            vxwin_dialog_press(dlg, IDOK);
        }
    };
    const struct {
        const char* driver;
        const char* file;
        uint8_t kind;
    } imports[] = {
        {"ASCII", "NOTE.TXT", RK_FTX},
        {"RTF (Rich Text Format)", "LETTER.RTF", RK_FTX},
        {"Write for Windows", "NOTE.WRI", RK_FTX},
        {"VTX Text 1.0", "OLD.VTX", RK_FTX},
        {"WordPerfect 5.0, 5.1", "LETTER.WP", RK_FTX},
        {"Lotus AmiPro 3.0", "NOTE.SAM", RK_FTX},
        {"Word for Windows 2.0", "REPORT.DOC", RK_FTX},
        {"TIFF 6.0", "ramp.tif", RK_BMH},
        {"Windows Bitmap (BMP)", "ramp.bmp", RK_BMH},
        {"Targa", "ramp.tga", RK_BMH},
        {"Adobe Photoshop (PSD) 2.5", "ramp.psd", RK_BMH},
        {"Kodak Photo CD", "image.pcd", RK_BMH},
    };
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        for (const auto& i : imports) {
            SCOPED_TRACE(i.driver);
            ASSERT_NE(pgm_gchdoc(), 0);
            ASSERT_FALSE(dem_ischanged(0));
            const int32_t f = select_only(i.kind);
            const std::string text = i.kind == RK_FTX ? text_of(f) : "";
            const auto got =
                rasterui::import_file(p, i.driver, (dir / i.file).string(), {respond, respond, respond, respond}, false);
            std::string seen;
            for (const std::string& c : got.seen)
                seen += " \"" + c + "\"";
            SCOPED_TRACE("dialogs:" + seen);
            ASSERT_FALSE(got.seen.empty());
            if (i.kind == RK_FTX) {
                EXPECT_GT(text_of(f).size(), text.size()) << "the text came in";
            }
            EXPECT_TRUE(dem_ischanged(0)) << "imported";
            expect_close_asks(p);
            ASSERT_EQ(dem_loaddoc(sample().c_str()), 0);
        }
    });
}


using program::click_button;

// A change as a user makes one without any module.
void change(Program& p)
{
    Answers a;
    program::change_title(p, a, "Plans");
    ASSERT_TRUE(dem_ischanged(0));
}

// Replacing a frame's text with a file the reader refuses, or with Cancel in the reader's
// settings or in "Choose Font", leaves the frame's text as it was.
TEST_F(KeepWork, AReplaceThatDoesNotHappenKeepsTheFrameText)
{
    vxtest::write_file(dir / "V9.RTF", "{\\rtf9\\ansi Text of another version}");
    vxtest::write_file(dir / "FONT.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Zzz Antiqua;}}\\f0 In a font the document lacks}");
    vxtest::write_file(dir / "NOTE.TXT", "Plain text\r\n");
    const auto replace = program::press(IDC_TIMPORT_REPLACE);
    const auto ok = program::press(IDOK);
    // The driver's last dialog, after which the list of drivers, left open for another choice
    // after a refusal, is closed too.
    const auto last = [](int id) -> Answers::Answer {
        return [id](HWND dlg) {
            vxwin_dialog_press(dlg, id);
            PostMessageA(FindWindowA(nullptr, "Import Text"), WM_COMMAND, IDC_MOD_EXIT, 0);
        };
    };
    const struct {
        const char* what;
        const char* driver;
        const char* file;
        std::vector<Answers::Answer> after;
        const char* last;  // the caption of the last dialog
    } cases[] = {
        {"a file the reader refuses", "RTF (Rich Text Format)", "V9.RTF", {replace, ok, last(IDOK)},
         "Invalid File Version"},
        {"Cancel in the settings", "RTF (Rich Text Format)", "V9.RTF", {replace, last(IDCANCEL)},
         "Rich Text Format Settings"},
    };
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        const int32_t f = select_only(RK_FTX);
        const std::string before = text_of(f);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const auto got = rasterui::import_file(p, c.driver, (dir / c.file).string(), c.after);
            ASSERT_GE(got.seen.size(), 3u);
            EXPECT_EQ(got.seen[2], "Send Editor Text into Text Frame");
            EXPECT_EQ(got.seen.back(), c.last);
            EXPECT_EQ(text_of(f), before);
            EXPECT_FALSE(dem_ischanged(0));
        }
        // Undo has nothing to bring back, and Close asks nothing.
        Answers a;
        program::command(p, kClose);
        EXPECT_TRUE(a.seen().empty());

        // Cancel in "Choose Font", which a document of more than one font asks: a new document
        // whose frame holds text.
        program::command(p, kNew);
        const int32_t g = program::selected_text_frame(20, 20);
        rasterui::import_file(p, "ASCII", (dir / "NOTE.TXT").string(), {ok, ok});
        const std::string held = text_of(g);
        ASSERT_NE(held.find("Plain text"), std::string::npos);
        const auto got = rasterui::import_file(p, "RTF (Rich Text Format)", (dir / "FONT.RTF").string(),
                                               {replace, ok, last(IDCANCEL)});
        EXPECT_EQ(got.seen.back(), "Choose Font");
        EXPECT_EQ(text_of(g), held);
    });
}

// Abandon Changes on a document whose file was deleted since it was opened says "File Not Found"
// and keeps the document open with its change, to be saved elsewhere.
TEST_F(KeepWork, AbandonChangesOnADeletedFileKeepsTheDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        const int32_t doc = pgm_gchdoc();
        change(p);
        std::filesystem::remove(dir / "SAMPLE.VDK");
        Answers a;
        a.then(click_button("Revert")).then(program::press(IDOK));
        program::command(p, kAbandon);
        EXPECT_EQ(a.seen(), (std::vector<std::string>{"Abandon Changes", "File Not Found"}));
        EXPECT_EQ(pgm_gchdoc(), doc);
        EXPECT_TRUE(dem_ischanged(doc));
        a.then(program::type_name((dir / "elsewhere.vdk").string()));
        program::command(p, kSaveAs);
        EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere.vdk"));
        EXPECT_FALSE(dem_ischanged(doc));
    });
}

// Mounts a medium over `at` holding the file `file`: the folder itself read-only, or a file system
// of a few hundred kilobytes filled to the last byte. False where the test may not mount (then the
// layer's seam stands in).
bool mount_medium(const std::filesystem::path& at, bool read_only, const std::filesystem::path& file)
{
    const std::string q = "'" + at.string() + "'", f = "'" + file.string() + "'";
    const std::string cmd =
        read_only ? "cp " + f + " " + q + " && mount --bind " + q + " " + q + " && mount -o remount,bind,ro " + q
                  : "mount -t tmpfs -o size=512k tmpfs " + q + " && cp " + f + " " + q + " && (dd if=/dev/zero of=" +
                        q + "/fill bs=1k 2>/dev/null; true)";
    if (std::system((cmd + " 2>/dev/null").c_str()) == 0)
        return true;
    std::system(("umount '" + at.string() + "' 2>/dev/null; rm -f '" + at.string() + "'/*").c_str());
    return false;
}
void unmount(const std::filesystem::path& at) { std::system(("umount '" + at.string() + "' 2>/dev/null").c_str()); }

// Saving on a read-only medium says "File Access Denied", on a full one "Disk Full", every time:
// Save, Save As and Close > Save; the document stays open and changed, the file as it was.
TEST_F(KeepWork, SavingOnAReadOnlyOrFullMediumSaysWhy)
{
    const struct {
        const char* what;
        bool read_only;
        int seam_create, seam_write;
        const char* alert;
    } media[] = {
        {"read-only", true, EROFS, 0, "File Access Denied"},
        {"full", false, 0, ENOSPC, "Disk Full"},
    };
    for (const auto& m : media) {
        SCOPED_TRACE(m.what);
        const std::filesystem::path medium = dir / m.what;
        std::filesystem::create_directory(medium);
        const bool mounted = mount_medium(medium, m.read_only, dir / "SAMPLE.VDK");
        if (!mounted)
            std::filesystem::copy_file(dir / "SAMPLE.VDK", medium / "SAMPLE.VDK");
        const std::string saved = vxtest::read_file(medium / "SAMPLE.VDK");
        ASSERT_FALSE(saved.empty());
        // The child runs this test again up to here, with a medium of its own: it checks that one.
        vxtest::in_own_process([&] {
            {
                if (!mounted)
                    vxwin_set_file_faults(m.seam_create, m.seam_write);
                Program p;
                ASSERT_EQ(p.open((medium / "SAMPLE.VDK").string()), 0);
                const int32_t doc = pgm_gchdoc();
                ASSERT_NE(doc, 0);
                change(p);
                Answers a;
                a.then(program::press(IDOK));
                program::command(p, kSave);
                a.then(program::type_name((medium / "OTHER.VDK").string())).then(program::press(IDOK));
                program::command(p, kSaveAs);
                a.then(click_button("Save")).then(program::press(IDOK));
                program::command(p, kClose);
                EXPECT_EQ(a.seen(), (std::vector<std::string>{m.alert, "Save Document As...", m.alert,
                                                              "Close Document", m.alert}));
                EXPECT_EQ(pgm_gchdoc(), doc) << "still open";
                EXPECT_TRUE(dem_ischanged(doc));
                vxwin_set_file_faults(0, 0);
                a.then(click_button("Abandon"));
                program::command(p, kClose);
            }
            EXPECT_EQ(vxtest::read_file(medium / "SAMPLE.VDK"), saved);
            EXPECT_FALSE(std::filesystem::exists(medium / "OTHER.VDK"));
            if (mounted)
                unmount(medium);
        });
        if (mounted)
            unmount(medium);
    }
}

// A file open already comes to the front, however its name is typed or dropped.
TEST_F(KeepWork, OpeningAnOpenDocumentAgainBringsItToTheFront)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        const int32_t doc = pgm_gchdoc();
        change(p);
        program::command(p, kNew);
        ASSERT_NE(pgm_gchdoc(), doc);
        Answers a;
        a.then(program::type_name((dir / "sample.vdk").string()));
        program::command(p, kOpen);
        EXPECT_EQ(a.seen(), std::vector<std::string>{"Open Document"});
        uint32_t n = 0;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 2u) << "not opened twice";
        EXPECT_EQ(pgm_gchdoc(), doc);
        EXPECT_TRUE(dem_ischanged(doc)) << "with its change";
        program::command(p, kNew);
        EXPECT_EQ(dem_loaddoc((dir / "." / "SAMPLE.VDK").string().c_str()), 0);  // dropped on the window
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(pgm_gchdoc(), doc);
    });
}

// A font the document lacks whose name comes after every font's initial: "Choose Font" offers
// the last font, and OK takes it.
TEST_F(KeepWork, ChooseFontAlwaysOffersAFont)
{
    vxtest::write_file(dir / "ZZZ.WP", wpfix::file("Written in Zzz", {"Zzz Script 12pt"}));
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        const int32_t f = select_only(RK_FTX);
        const size_t before = text_of(f).size();
        std::string offered, missing;
        const auto got = rasterui::import_file(
            p, "WordPerfect 5.0, 5.1", (dir / "ZZZ.WP").string(),
            {program::press(IDC_TIMPORT_ADD), [&](HWND d) {
                 char s[100] = "";
                 const LRESULT sel = SendDlgItemMessageA(d, 100, LB_GETCURSEL, 0, 0);
                 const LRESULT n = SendDlgItemMessageA(d, 100, LB_GETCOUNT, 0, 0);
                 if (sel >= 0)
                     SendDlgItemMessageA(d, 100, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(s));
                 offered = sel == n - 1 ? s : "";
                 GetDlgItemTextA(d, 102, s, sizeof s);
                 missing = s;
                 vxwin_dialog_press(d, IDOK);
             }});
        EXPECT_EQ(got.seen.back(), "Choose Font");
        EXPECT_FALSE(offered.empty()) << "the last font is offered";
        EXPECT_EQ(missing, "Zzz Script");
        EXPECT_GT(text_of(f).size(), before) << "imported";
    });
}

// A setup file cut short (inside its module list or before it), empty or of other bytes: the
// program starts with the built-in modules and says once that the file could not be read.
TEST_F(KeepWork, ADamagedSetupFileStartsWithTheBuiltInModules)
{
    for (const char* d : {"MODULES", "DRIVERS", "FONTS", "DICTS"})
        std::filesystem::create_directory_symlink(std::string(VX_STAGE_DIR) + "/" + d, dir / d);
    const std::string whole = vxtest::read_file(std::string(VX_STAGE_DIR) + "/VELMORA.VSF");
    const size_t list = whole.find("\"FRAMES.VXM\"");
    ASSERT_NE(list, std::string::npos);
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"cut short", whole.substr(0, list + 5)},
        {"first 6000 bytes", whole.substr(0, 6000)},
        {"empty", ""},
        {"other bytes", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, '\x7F')},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        vxtest::write_file(dir / "damaged.vsf", f.bytes);
        vxtest::in_own_process([&] {
            Answers a;
            a.then(program::press(IDOK));
            Program p;
            ASSERT_EQ(p.open("damaged.vsf SAMPLE.VDK"), 0);
            EXPECT_EQ(a.seen(), std::vector<std::string>{"Setup File Not Read"});
            EXPECT_GT(program::modnum(program::kTextModule), 0) << "the built-in module list";
            EXPECT_NE(pgm_gchdoc(), 0) << "the document opens";
        });
    }
}

// A document cut short is called damaged, not of another format; the thirteenth document is
// refused with the number that may be open.
TEST_F(KeepWork, ACutDocumentAndAThirteenthDocumentAreSaidAsTheyAre)
{
    const std::string bytes = vxtest::read_file(dir / "SAMPLE.VDK");
    vxtest::write_file(dir / "CUT.VDK", bytes.substr(0, bytes.size() * 2 / 3));
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        Answers a;
        a.then(program::type_name((dir / "CUT.VDK").string())).then(program::press(IDOK));
        program::command(p, kOpen);
        EXPECT_EQ(a.seen(), (std::vector<std::string>{"Open Document", "Unexpected End of File"}));
        for (int i = 1; i < 12; ++i)
            program::command(p, kNew);
        uint32_t n = 0;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        ASSERT_EQ(n, 12u);
        std::string text;
        a.then([&](HWND d) {
            char s[300] = "";
            GetDlgItemTextA(d, IDC_ALERT_TEXT, s, sizeof s);
            text = s;
            vxwin_dialog_press(d, IDOK);
        });
        program::command(p, kNew);
        EXPECT_EQ(a.seen(), std::vector<std::string>{"Too Many Documents"});
        EXPECT_NE(text.find("12 documents"), std::string::npos) << text;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 12u);
    });
}

}  // namespace
