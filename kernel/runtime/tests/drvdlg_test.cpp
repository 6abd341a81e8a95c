// The import, export and module dialogs' lists of modules by the selected frame, and the services
// drivers call: their frame with its alerts, the insertion point of imported text in each mode of
// the kernel's question, the range of exported text with the codes in force, and hyphenation.
// The text-editing module's cursor, block and ruler are what this program's txt_einfo reports.

#include <filesystem>
#include <string>
#include <vector>

#include "../../../kernel/resource.h"
#include "../../text/tests/textfix.h"
#include "../modload.h"
#include "deskdoc.h"
#include "vxk/drvdlg.h"
#include "vxk/modules.h"
#include "vxk/text.h"
#include "vxtest/support.h"

namespace {
MXFP_LE_INFO editing{};  // what the text-editing module reports
}

int32_t txt_einfo(MXFP_LE_INFO* pp)
{
    *pp = editing;
    return 0;
}

namespace {

using tx::ruler;
using tx::stream_of;
using tx::style;
using std::string;

class Drivers : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        editing = MXFP_LE_INFO{};
        dialogs.clear();
    }

    // A selected text frame on the current page holding stream s (its style 0 a new style).
    int32_t text_frame(const string& s)
    {
        const int32_t f = vxt::make_frame(page_sub(), 100000, 100000, 500000, 300000, RK_FTX);
        const int32_t t = tx::make_text(s, {vxt::make(RK_STY)});
        EXPECT_EQ(dsm_link(t, vxt::data_of(f)), 0);
        select(f);
        return f;
    }
    // The editing module works in frame f: cursor, block and ruler code offsets (-1 none).
    static void edit_in(int32_t f, int32_t cursor, int32_t bs, int32_t be, int32_t roff)
    {
        auto at = [f](int32_t off) { return LE_POS{off >= 0 ? f : 0, off, -1, off}; };
        editing.htxt = 1;
        editing.cursor = at(cursor);
        editing.blstart = at(bs);
        editing.blend = at(be);
        editing.ruler = at(roff);
    }

    // Answers the kernel's question with button, noting which choices it showed, its default and
    // the button with the focus (the one Enter presses).
    void answer_with(int button, std::vector<int> ids)
    {
        on_dialog = [this, button, ids](HWND dlg) {
            string seen;
            for (int id : ids)
                seen += shown(dlg, id) && shown(dlg, id + 1) ? 'S' : '-';
            const int def = LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0));
            seen += " default " + std::to_string(def);
            if (GetFocus() != GetDlgItem(dlg, def))
                seen += " focus " + std::to_string(GetDlgCtrlID(GetFocus()));
            dialogs.push_back(seen);
            vxwin_dialog_press(dlg, button);
        };
    }
    std::vector<string> dialogs;
};

const std::vector<int> kImportChoices = {IDC_TIMPORT_ADD, IDC_TIMPORT_REPLACE, IDC_TIMPORT_MERGE, IDC_TIMPORT_BLOCK,
                                         IDC_TIMPORT_RULER};
const std::vector<int> kExportChoices = {IDC_TEXPORT_ENTIRE, IDC_TEXPORT_BLOCK, IDC_TEXPORT_RULER};

TEST_F(Drivers, FrameForADriver)
{
    FRD d{};
    EXPECT_EQ(xmd_fframe(FRM_PICTURE, 0, &d), 1);
    EXPECT_EQ(alerts, std::vector<int>{43});

    open_doc();
    alerts.clear();
    EXPECT_EQ(xmd_fframe(FRM_PICTURE, 0, &d), 1);
    EXPECT_EQ(alerts, std::vector<int>{19});

    const int32_t f = vxt::make_frame(page_sub(), 0, 0, 100000, 100000, RK_BMH);
    select(f);
    alerts.clear();
    EXPECT_EQ(xmd_fframe(FRM_PICTURE, 1, &d), 1);  // empty, and data was asked for
    EXPECT_EQ(alerts, std::vector<int>{64});
    alerts.clear();
    d = FRD{};
    EXPECT_EQ(xmd_fframe(FRM_PICTURE, 0, &d), 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(d.hfrh | 2, f | 2);
    EXPECT_EQ(d.hdat | 2, vxt::data_of(f) | 2);
}

TEST_F(Drivers, ImportIntoAnEmptyFrameAsksNothing)
{
    open_doc();
    const string codes = ruler() + style(0);
    const int32_t f = text_frame(codes);
    bool asked = false;
    on_dialog = [&](HWND) { asked = true; };
    int32_t htxt = 0, off = -1;
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 0);
    EXPECT_FALSE(asked);
    EXPECT_EQ(off, int32_t(codes.size()));  // behind the initial ruler and style
    EXPECT_EQ(stream_of(htxt), codes);
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 1), 0);
    EXPECT_EQ(off, 0);
}

TEST_F(Drivers, ImportModes)
{
    open_doc();
    const string head = ruler() + style(0);
    const string second = ruler(200);
    const int32_t n = int32_t(head.size());
    const string text = head + "Hello " + second + "world";
    const int32_t at_ruler = n + 6;
    const struct {
        const char* name;
        bool editor;
        int button;
        int16_t result;
        int32_t off;
        string after;
        string shown;  // Add, Replace, Merge, Block, Ruler
    } cases[] = {
        {"add", false, IDC_TIMPORT_ADD, 0, int32_t(text.size()), text, "SS---"},
        {"replace", false, IDC_TIMPORT_REPLACE, 0, n, head, "SS---"},
        {"cancel", true, IDC_TIMPORT_CANCEL, 1, -1, text, "SSSSS"},
        {"merge", true, IDC_TIMPORT_MERGE, 0, n + 2, text, "SSSSS"},
        {"block", true, IDC_TIMPORT_BLOCK, 0, n + 1, head + "Ho " + second + "world", "SSSSS"},
        {"ruler", true, IDC_TIMPORT_RULER, 0, at_ruler, head + "Hello world", "SSSSS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t f = text_frame(text);
        editing = MXFP_LE_INFO{};
        if (c.editor)
            edit_in(f, n + 2, n + 1, n + 4, at_ruler);
        dialogs.clear();
        answer_with(c.button, kImportChoices);
        int32_t htxt = 0, off = -1;
        EXPECT_EQ(xmd_timport(f, &htxt, &off, 0), c.result);
        EXPECT_EQ(off, c.off);
        EXPECT_EQ(stream_of(htxt), text) << "nothing goes before the imported text comes";
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].substr(0, 5), c.shown);
        if (c.result != 0)
            continue;
        const int32_t imported = tx::make_text("NEW", {});
        ASSERT_EQ(xmd_tpaste(f, htxt, imported, off), 0);
        string want = c.after;
        want.insert(size_t(c.off), "NEW");
        EXPECT_EQ(stream_of(htxt), want);
        EXPECT_EQ(dsm_odelete(imported), 0);
    }
}

// What the question chose to replace stays when no text follows (the driver was cancelled or
// refused the file) and comes back when the new text cannot be put in.
TEST_F(Drivers, ReplacedTextStaysUntilTheImportedTextIsIn)
{
    open_doc();
    const string text = ruler() + style(0) + "Keep me";
    const int32_t f = text_frame(text);
    answer_with(IDC_TIMPORT_REPLACE, kImportChoices);
    int32_t htxt = 0, off = -1;
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 0);
    xmd_tforget();  // the driver ended without text
    EXPECT_EQ(stream_of(htxt), text);

    // A paste that fails leaves the text to be replaced as it was.
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 0);
    EXPECT_LT(xmd_tpaste(f, htxt, vxt::make(RK_STY), off), 0) << "no text to put in";
    EXPECT_EQ(stream_of(htxt), text);

    // A later import that adds leaves it too.
    answer_with(IDC_TIMPORT_ADD, kImportChoices);
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 0);
    const int32_t imported = tx::make_text("!", {});
    ASSERT_EQ(xmd_tpaste(f, htxt, imported, off), 0);
    EXPECT_EQ(stream_of(htxt), text + "!");
    EXPECT_EQ(dsm_odelete(imported), 0);
}

TEST_F(Drivers, TheLastImportAnswerIsTheNextDefault)
{
    open_doc();
    const string text = ruler() + style(0) + "abc";
    const int32_t n = int32_t(text.size()) - 3;
    const int32_t f = text_frame(text);
    int32_t htxt = 0, off = 0;
    edit_in(f, n + 1, -1, -1, -1);
    answer_with(IDC_TIMPORT_MERGE, kImportChoices);
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 0);
    answer_with(IDC_TIMPORT_CANCEL, kImportChoices);
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 1);  // Cancel is not remembered
    editing = MXFP_LE_INFO{};
    ASSERT_EQ(xmd_timport(f, &htxt, &off, 0), 1);  // without a cursor Merge is no default
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0], "SSS-- default " + std::to_string(IDC_TIMPORT_ADD));
    EXPECT_EQ(dialogs[1], "SSS-- default " + std::to_string(IDC_TIMPORT_MERGE));
    EXPECT_EQ(dialogs[2], "SS--- default " + std::to_string(IDC_TIMPORT_ADD));
}

TEST_F(Drivers, ExportRangeWithTheCodesInForce)
{
    open_doc();
    const string r1 = ruler(), s0 = style(0), r2 = ruler(300);
    const string text = r1 + s0 + "first " + r2 + "second";
    const int32_t at_r2 = int32_t((r1 + s0 + "first ").size());
    const int32_t f = text_frame(text);
    int32_t htxt = 0, bs = 0, be = 0, sty = 0, rul = 0;

    // Without block or ruler: the whole text, no question.
    bool asked = false;
    on_dialog = [&](HWND) { asked = true; };
    ASSERT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 0);
    EXPECT_FALSE(asked);
    EXPECT_EQ(bs, 0);
    EXPECT_EQ(be, int32_t(text.size()));
    EXPECT_EQ(sty, int32_t(r1.size()));  // the first style code before the range's end
    EXPECT_EQ(rul, 0);

    // A block in the second paragraph: the codes in force are the style and the second ruler.
    edit_in(f, -1, at_r2 + int32_t(r2.size()) + 1, at_r2 + int32_t(r2.size()) + 4, -1);
    answer_with(IDC_TEXPORT_BLOCK, kExportChoices);
    ASSERT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 0);
    EXPECT_EQ(bs, at_r2 + int32_t(r2.size()) + 1);
    EXPECT_EQ(be, at_r2 + int32_t(r2.size()) + 4);
    EXPECT_EQ(sty, int32_t(r1.size()));
    EXPECT_EQ(rul, at_r2);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "SS- default " + std::to_string(IDC_TEXPORT_ENTIRE));

    answer_with(IDC_TEXPORT_CANCEL, kExportChoices);
    EXPECT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 1);
    EXPECT_EQ(dialogs[1], "SS- default " + std::to_string(IDC_TEXPORT_BLOCK));
}

TEST_F(Drivers, ExportOfATextWithoutStyleCode)
{
    open_doc();
    const int32_t f = vxt::make_frame(page_sub(), 0, 0, 500000, 300000, RK_FTX);
    ASSERT_EQ(dsm_link(tx::make_text(ruler() + "plain"), vxt::data_of(f)), 0);
    int32_t htxt = 0, bs = 0, be = 0, sty = 0, rul = 0;
    EXPECT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 1);
    EXPECT_EQ(bs, 0);
    EXPECT_EQ(rul, 0);
    EXPECT_EQ(sty, -1);
}

// A stream ending inside a footnote that announces 65535 bytes: the codes in force are found
// without a read beyond the text.
TEST_F(Drivers, ExportStopsAtABrokenElement)
{
    open_doc();
    const string r1 = ruler(), s0 = style(0);
    const int32_t f = text_frame(r1 + s0 + "text");
    int32_t htxt = 0, bs = 0, be = 0, sty = 0, rul = 0;
    ASSERT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 0);
    const string broken = tx::code(CC_FNOTE) + '\0' + tx::be16(0xFFFF) + "ab";
    uint32_t size = 0;
    ASSERT_EQ(emm_size(htxt, &size), 0);
    ASSERT_GE(emm_resz(htxt, size + uint32_t(broken.size()), nullptr), 0);
    ASSERT_EQ(emm_put(htxt, size, uint32_t(broken.size()), broken.data()), 0);
    ASSERT_EQ(xmd_texport(f, &htxt, &bs, &be, &sty, &rul), 0);
    EXPECT_EQ(sty, int32_t(r1.size()));
    EXPECT_EQ(rul, 0);
}

TEST_F(Drivers, HyphenationOnlyWhenTheSetupAsks)
{
    open_doc();
    const string text = ruler() + style(0) + "hyphenation";
    const int32_t f = text_frame(text);
    const int32_t htxt = vxt::read_rec<FTX>(vxt::data_of(f)).text;
    mm()->flags &= ~MMPB_AUTOHYPHIMPORT;
    EXPECT_EQ(xmd_thyphen(htxt, 0, int32_t(text.size())), 0);
    EXPECT_EQ(stream_of(htxt), text);
    mm()->flags |= MMPB_AUTOHYPHIMPORT;
    EXPECT_EQ(xmd_thyphen(htxt, 0, int32_t(text.size())), 0);
}

// Modules loaded as at start-up (kind bits -1) and while the program runs.
class ModuleLists : public Drivers {
protected:
    void SetUp() override
    {
        Drivers::SetUp();
        SPB* spb = set_spb();
        saved = *spb;
        ASSERT_EQ(xmd_init(), 0);
        for (const char* name : {"rasin.vir", "rasboth.vxr", "txtout.vet", "vecin.viv", "txtin.vit"})
            ASSERT_EQ(load(name, VX_TESTB, -1), 1) << name;
        ASSERT_EQ(load("extra.vxm", VX_TESTA, -1), 1);
        ASSERT_EQ(load("rasout.ver", VX_TESTB, MK_ERASTER), 1);
    }
    void TearDown() override
    {
        xmd_exit();
        *set_spb() = saved;
        Drivers::TearDown();
    }
    int16_t load(const char* name, const char* from, int32_t kinds)
    {
        const std::filesystem::path to = dir / name;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        return load_mod(to.string().c_str(), 0, kinds, 1, 0);
    }
    // The modules the dialog lists, by file name.
    static std::vector<string> listed()
    {
        int32_t hlist = 0, huse = 0;
        int32_t* pcount = nullptr;
        xmd_lists(&hlist, &huse, &pcount);
        std::vector<string> names;
        for (int32_t pos = 0; pos < xmd_usecount(); ++pos) {
            int32_t idx = -1;
            EXPECT_EQ(xmd_useidx(pos, &idx), 0);
            MLE e{};
            EXPECT_EQ(emm_get(hlist, uint32_t(idx) * sizeof(MLE), sizeof(MLE), &e), 0);
            names.push_back(e.fname);
        }
        return names;
    }
    vxtest::TempDir dir;
    SPB saved{};
};

TEST_F(ModuleLists, OnlyTheDriversThatFitTheFrame)
{
    using V = std::vector<string>;
    open_doc();
    select(vxt::make_frame(page_sub(), 0, 0, 100000, 100000, RK_BMH));
    xmd_dimport();
    EXPECT_EQ(listed(), (V{"rasin.vir", "rasboth.vxr"}));
    xmd_dexport();
    EXPECT_EQ(listed(), (V{"rasboth.vxr", "rasout.ver"}));
    xmd_dmodule();
    EXPECT_EQ(listed(), V{"extra.vxm"});

    // A text frame above it is the topmost selected frame.
    text_frame(ruler() + style(0));
    xmd_dimport();
    EXPECT_EQ(listed(), V{"txtin.vit"});
    xmd_dexport();
    EXPECT_EQ(listed(), V{"txtout.vet"});
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ModuleLists, NoDialogWithoutDocumentOrFrame)
{
    xmd_dmodule();
    const auto all = listed();
    xmd_dimport();
    EXPECT_EQ(alerts, std::vector<int>{43});
    open_doc();
    alerts.clear();
    xmd_dexport();
    EXPECT_EQ(alerts, std::vector<int>{19});
    EXPECT_EQ(listed(), all);  // the list stays as the last dialog left it
}

}  // namespace
