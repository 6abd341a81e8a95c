// Dialogs opened from the buttons of the module boxes, as a user meets them in the program started
// with its staged setup: whatever the user answers, OK or Cancel, the program goes on running with
// its document open. A box button's handler once answered with the dialog's own result, and the
// dispatcher takes 1 from a handler as "end the program": OK in the Blend box closed the program
// and lost the document without a question.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogsteps.h"
#include "importuser.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "oleuser.h"
#include "rasterui.h"
#include "textuser.h"
#include "user.h"
#include "vxk/boxitems.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Answers;
using program::Program;

constexpr uint32_t kBlend = 0x13076801;
constexpr int kColour1 = 10, kColour2 = 11;  // the blend dialogs' colour boxes
constexpr int kClose = 22, kAbandon = 2;     // File > Close Document; its question's "No"

class StagedBlend : public program::UserTest {};

// The parts of the picture of the page's topmost frame.
uint32_t picture_parts()
{
    const std::vector<int32_t> frames = program::page_frames();
    if (frames.empty())
        return 0;
    int32_t pic = 0;
    EXPECT_EQ(dom_frdata(frames.back(), &pic), 0);
    BMH head{};
    EXPECT_EQ(emm_get(pic, 0, sizeof head, &head), 0);
    return head.nparts;
}

// The steps: a picture frame drawn with the Frames box, the Blend box reached by
// scrolling the module bar, each blend dialog cancelled and then confirmed with OK. The program
// runs on after each, its document open, changed by OK only; the blends are on the page, and
// Close Document asks before the changes go.
TEST_F(StagedBlend, OkAndCancelInEitherBlendDialogKeepTheProgramAndItsDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        const HWND doc = rasterui::new_picture_frame(p);
        program::click_slot(p, kBlend);
        ASSERT_EQ(picture_parts(), 0u);
        const struct {
            const char* caption;
            int x;  // the button's centre in the box; both stand in one row
            int answer;
            uint32_t parts;       // the picture's parts afterwards: OK makes the blend its only one
            const char* picture;  // after OK, the page as it shows the blend
        } steps[] = {
            {"Linear Blend", 18, IDCANCEL, 0, nullptr},
            {"Linear Blend", 18, IDOK, 1, "blend_linear"},
            {"Circular Blend", 37 + 18, IDCANCEL, 1, nullptr},
            {"Circular Blend", 37 + 18, IDOK, 1, "blend_circular"},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(s.caption) + (s.answer == IDOK ? ", OK" : ", Cancel"));
            dem_markchanged(0, false);
            Answers answers;
            answers.then(program::all({[](HWND d) {
                                           SetDlgItemTextA(d, kColour1, "r100");
                                           SetDlgItemTextA(d, kColour2, "b100");
                                       },
                                       program::click(s.answer), program::or_else(IDCANCEL)}));
            program::click_box(p, s.x, 208 + 18);
            p.run_for(300);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{s.caption});
            ASSERT_TRUE(p.running()) << "the program ended";
            ASSERT_NE(p.frame(), nullptr);
            ASSERT_NE(pgm_gchdoc(), 0) << "the document is open";
            EXPECT_EQ(dem_ischanged(0), s.answer == IDOK);
            EXPECT_EQ(picture_parts(), s.parts);
            if (s.picture) {
                program::shot(s.picture);
                kwin::expect_picture(doc, s.picture, {RECT{20, 3, 300, 20}});
            }
        }
        EXPECT_EQ(program::fallbacks(), 0) << "each answer ended its dialog";

        Answers answers;
        answers.then(program::press(kAbandon));
        program::command(p, kClose);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Document"});
        EXPECT_EQ(pgm_gchdoc(), 0);
        EXPECT_TRUE(p.running());
    });
}

// ---- every module box's buttons that open a dialog ----

// What a button wants selected when it is pressed, made anew for it on the current page: a
// frame of a kind (a picture with an imported picture, a text frame with the text module's
// cursor in it and maybe a marked word, an OLE frame with its object), or what the button
// before left.
enum class Frame { none, picture, photo, text, block, vector, module, ole, same };

// A button of a module's box (the box window's event for a click on it), what it wants selected,
// the caption of the dialog it opens, the answers OK takes there when it is more than the button
// OK or Yes (each dialog that opens takes the next one), and what has to happen first.
struct Button {
    const char* name;
    uint32_t module;
    uint8_t box, item;
    Frame frame;
    const char* caption;
    std::vector<program::Step> ok = {};
    std::function<void(Program&)> before = nullptr;
    uint8_t kind = uint8_t(MIT_ICON);
};

// The buttons of one module, pressed in one run of the program.
struct Module {
    const char* name;
    std::vector<Button> buttons;
};

constexpr int32_t kMm = 10000;
constexpr uint32_t kPage = vx_fourcc("LAYO"), kFrames = vx_fourcc("FRAM"), kToolbox = vx_fourcc("UTIL"),
                   kText = vx_fourcc("TEXT"), kStyle = vx_fourcc("STYL"), kVector = 0x17047000,
                   kFilter = vx_fourcc("_FLT"), kOle = vx_fourcc("_OLE"), kEps = 0x13076807;

// The text of a button or label without its mnemonic.
std::string shown_text(HWND c)
{
    char t[128] = "";
    GetWindowTextA(c, t, sizeof t);
    std::string s = t;
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
}

// The answer that clicks the first button of the dialog that shows one of the texts, in the
// order given.
program::Step button(std::vector<std::string> texts)
{
    return [texts](HWND d) {
        std::string all;
        for (const std::string& want : texts)
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "BUTTON") != 0 || !IsWindowVisible(c) || !IsWindowEnabled(c))
                    continue;
                if (&want == &texts.front())
                    all += " [" + shown_text(c) + "]";
                if (shown_text(c) == want) {
                    vxwin_dialog_press(d, GetDlgCtrlID(c));
                    return;
                }
            }
        ADD_FAILURE() << "no button to answer with among" << all;
    };
}
const program::Step kOk = button({"OK", "Yes", "Done"});
const program::Step kCancel = button({"Cancel", "No", "Done", "OK"});

// Texts put into fields of the dialog by their ids, then OK.
program::Step filled(std::vector<std::pair<int, std::string>> fields)
{
    return [fields](HWND d) {
        for (const auto& [id, text] : fields)
            SetDlgItemTextA(d, id, text.c_str());
        kOk(d);
    };
}

// A file selector given the file's whole name, then OK.
program::Step file(std::filesystem::path name)
{
    return [name](HWND d) {
        SetWindowTextA(program::child_of_class(d, "EDIT"), name.string().c_str());
        kOk(d);
    };
}

// The dialogs a button brings up, each given the next answer once it takes input, Cancel when
// none is left. One still open a while after its answer is closed with Escape and counted; one
// that stays ends the process with its caption.
class Answering {
public:
    explicit Answering(std::vector<program::Step> answers) : answers_(std::move(answers))
    {
        vxwin_set_dialog_hook(hook, this);
    }
    ~Answering() { vxwin_set_dialog_hook(nullptr, nullptr); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;
    std::vector<std::string> seen;
    static inline int missed = 0;

private:
    static void hook(void* ctx, const VxDialogInfo* info)
    {
        auto* self = static_cast<Answering*>(ctx);
        self->seen.push_back(info->caption ? info->caption : "");
        const size_t n = self->seen.size();
        program::steps_in(info->hwnd, {n <= self->answers_.size() ? self->answers_[n - 1] : kCancel});
        SetTimer(info->hwnd, kFallback, 5000, fallback);
    }
    static void CALLBACK fallback(HWND h, UINT, UINT_PTR, DWORD)
    {
        static HWND last = nullptr;
        static int tries = 0;
        tries = h == last ? tries + 1 : 1;
        last = h;
        ++missed;
        if (tries < 3) {
            program::tap(VK_ESCAPE);
            kCancel(h);
            return;
        }
        char caption[64] = "";
        GetWindowTextA(h, caption, sizeof caption);
        std::fprintf(stderr, "the dialog \"%s\" does not close\n", caption);
        std::_Exit(1);
    }
    static constexpr UINT_PTR kFallback = 0xB0C5;
    std::vector<program::Step> answers_;
};

// A click on the button as the box window reports it to the program.
void press(Program& p, uint32_t module, uint8_t box, uint8_t kind, uint8_t item)
{
    EVD ev{};
    ev.t = EVT{EV_MBOX, box, uint32_t(program::modnum(module)), kind, item};
    evm_dispatch(-1, &ev);
    p.pump();
    p.run_for(200);
}

// A new frame of the kind at x, y mm, the only one selected.
int32_t selected_frame(int16_t ftype, int32_t x, int32_t y)
{
    MMPB* m = set_mmpb();
    const int16_t kept = m->ftype;
    m->ftype = ftype;
    int32_t f = 0, sub = 0;
    EXPECT_EQ(dom_crframe(&f, x * kMm, y * kMm, 60 * kMm, 40 * kMm, m), 0);
    m->ftype = kept;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    EXPECT_GE(dsm_link(f, sub), 0);
    oleuser::select_only(f);
    dom_mark(f);
    return f;
}

// What the button wants selected, at x, y mm.
void select(Program& p, Frame kind, const std::filesystem::path& dir, int32_t x, int32_t y)
{
    switch (kind) {
    case Frame::none:
    case Frame::same: break;
    case Frame::picture: selected_frame(1, x, y); break;
    case Frame::photo:
        selected_frame(1, x, y);
        rasterui::import_file(p, "TIFF 6.0", (dir / "quarters.tif").string());
        break;
    case Frame::text:
    case Frame::block:
        program::cursor_into(p, selected_frame(0, x, y));
        if (kind == Frame::block) {
            vxwin_input_text("Spring fair");
            p.key(VK_SHIFT, true);
            for (int i = 0; i < 4; ++i)
                p.press(VK_LEFT);
            p.key(VK_SHIFT, false);
            program::settle(p);
        }
        break;
    case Frame::vector: selected_frame(2, x, y); break;
    case Frame::module: selected_frame(8, x, y); break;
    case Frame::ole:
        oleuser::select_only(oleuser::ole_frame(dir, x * kMm, y * kMm, 40 * kMm, 30 * kMm,
                                                oleuser::metafile_object(), "Sketch Pad"));
        break;
    }
}

// The vector editor opened on the selected vector frame.
void vector_editor(Program& p)
{
    Answering answering({kOk});
    press(p, kVector, 0, 0, 0);
    EXPECT_NE(FindWindowA("Vector", nullptr), nullptr);
}

// The modules and their buttons, files written and read in `dir`.
std::vector<Module> modules(const std::filesystem::path& dir)
{
    const Frame none = Frame::none, picture = Frame::picture, text = Frame::text, same = Frame::same;
    // The first page moved behind the second.
    const program::Step first_behind_second = [](HWND d) {
        CheckRadioButton(d, 8, 9, 9);
        filled({{3, "1"}, {5, "1"}, {10, "2"}})(d);
    };
    return {
        {"Page",
         {{"Raster Generator", kPage, 0, 6, none, "Velmora\xAE Raster Generator"},
          {"Color Separation", kPage, 0, 9, none, "Color Separation"},
          {"Mount", kPage, 0, 10, none, "Mount"},
          {"Page Numbering", kPage, 0, 11, none, "Set Page Numbering"},
          {"Page Format", kPage, 0, 12, none, "Set Page Format"},
          {"Page Layout", kPage, 0, 13, none, "Page Layout Settings"},
          {"Units of Measure", kPage, 0, 14, none, "Set Units of Measure"},
          {"Insert Pages", kPage, 0, 16, none, "Insert Empty Pages"},
          {"Copy Pages", kPage, 0, 17, none, "Copy Pages"},
          {"Save Pages", kPage, 0, 18, none, "Save Pages", {kOk, file(dir / "pages.vse")}},
          {"Load Pages", kPage, 0, 15, none, "Load Pages", {file(dir / "pages.vse")}},
          {"Move Pages", kPage, 0, 19, none, "Move Pages", {first_behind_second}},
          {"Delete Pages", kPage, 0, 20, none, "Delete Pages"},
          {"Load/Save Master Pages", kPage, 2, 15, none, "Load/Save Master Pages"},
          {"Create Master Page", kPage, 2, 16, none, "Master Page Handling"},
          {"Copy Master Page", kPage, 2, 17, none, "Master Page Handling", {filled({{2, "Copied"}})}},
          {"Assign Master Page", kPage, 2, 18, none, "Assign Master Page"},
          {"Delete Master Page", kPage, 2, 20, none, "Delete Master Page"}}},
        {"Frames",
         {{"Delete Frame", kFrames, 0, 20, picture, "Delete Frame"},
          {"Frame Name", kFrames, 4, 0, picture, "Frame Name", {}, nullptr, uint8_t(MIT_BMPNAME)},
          {"Rirorozo Information", kFrames, 4, 20, Frame::module, "Rirorozo Information", {button({"Use"})}},
          {"Columns and Rows", kFrames, 6, 18, none, "Set Columns and Rows"},
          {"Grid, Layout and Magnetic Frames", kFrames, 6, 19, none, "Set Grid, Layout and Magnetic Frames"},
          {"Chapter Numbering", kFrames, 8, 3, text, "Chapter Numbering"},
          {"Footnote Numbering", kFrames, 8, 4, text, "Footnote Numbering"},
          {"Text Flow Offset", kFrames, 8, 7, text, "Text Flow Offset"},
          {"Gradation Curves", kFrames, 9, 12, Frame::photo, "Set Control Line"},
          {"Automatic Tiling", kFrames, 13, 18, none, "Automatic Tiling", {button({"Create"})}}}},
        {"Toolbox", {{"Convert to Picture", kToolbox, 2, 9, picture, "Convert to Bitmap Frame"}}},
        {"Text",
         {{"Chapter Number", kText, 0, 2, text, "Insert Chapter Number"},
          {"Comment", kText, 0, 14, text, "Insert Comment"},
          {"Manual Kerning", kText, 0, 12, text, "Manual Kerning"},
          {"Drop Cap", kText, 1, 11, Frame::block, "Drop Cap Parameters"},
          {"Key Bindings", kText, 1, 12, text, "Key Bindings Editor"},
          {"Find Comment", kText, 1, 14, text, "Find Comment", {button({"Search"})}},
          {"Frame Anchor", kText, 1, 17, text, "Frame Anchor Settings"},
          {"Spelling", kText, 2, 9, text, "No Text Block Marked"},
          {"Spellchecking Dictionary", kText, 2, 12, text, "Spellchecking dictionary"},
          {"Save Spellcheck Dictionary", kText, 2, 13, text, "Save Spellcheck Dictionary",
           {file(dir / "words.vwb")}},
          {"Load Spellcheck Dictionary", kText, 2, 14, text, "Load Spellcheck Dictionary",
           {file(dir / "words.vwb")}},
          {"Hyphenation Settings", kText, 2, 16, text, "Hyphenation Settings"},
          {"Hyphenation Table", kText, 2, 18, text, "Hyphenation Table"},
          {"Save Hyphenation Table", kText, 2, 19, text, "Save Dictionary", {file(dir / "hyphens.vwb")}},
          {"Load Hyphenation Table", kText, 2, 20, text, "Load Dictionary", {file(dir / "hyphens.vwb")}},
          {"Word Spacing", kText, 4, 15, text, "Set Word Spacing in Justified Text"},
          {"Leader Tab", kText, 4, 16, text, "Set Leader Tab Character"},
          {"Hyphenation", kText, 4, 17, text, "Set Hyphenation"},
          {"Vertical Alignment", kText, 4, 18, text, "Vertical Text Alignment"},
          {"Define Macro", kText, 6, 18, Frame::block, "Define Macro", {filled({{36, "Fair"}})}},
          {"Save Macro List", kText, 6, 20, same, "Save Macro List", {file(dir / "macros.vma")}},
          {"Load Macro List", kText, 6, 17, same, "Load Macro List", {file(dir / "macros.vma")}}}},
        {"Style",
         {{"Load Font", kStyle, 0, 20, text, "Load Font"},
          {"Style List Parameters", kStyle, 7, 15, text, "Text Style List Parameters"},
          {"Edit Text Style", kStyle, 7, 18, text, "Edit Text Style"},
          {"Save Text Style List", kStyle, 7, 20, text, "Save Text Style List", {file(dir / "styles.vsl")}},
          {"Load Text Style List", kStyle, 7, 17, text, "Load Text Style List", {file(dir / "styles.vsl")}}}},
        {"Vector",
         {{"Miscellaneous Settings", kVector, 0, 11, Frame::vector, "Miscellaneous Settings", {},
           vector_editor},
          {"Show Tangents", kVector, 4, 15, same, "Show Tangents"}}},
        {"Blend",
         {{"Linear Blend", kBlend, 0, 15, picture, "Linear Blend"},
          {"Circular Blend", kBlend, 0, 16, picture, "Circular Blend"},
          {"About", kBlend, 0, 20, none, "Blend Module"}}},
        {"Filter",
         {{"Load Filter", kFilter, 0, 15, none, "Load Filter",
           {file(std::string(VX_STAGE_DIR) + "/MODULES/sharpen.vpf")}},
          {"Load/Save Filter List", kFilter, 0, 18, none, "Load/Save",
           {button({"Save"}), file(dir / "filters.sav")}},
          {"Bitmap Information", kFilter, 0, 19, Frame::photo, "Bitmap Information"}}},
        {"OLE",
         {{"Information", kOle, 0, 17, Frame::ole, "OLE Object Information"},
          {"Convert", kOle, 0, 18, Frame::ole, "Convert to Bitmap"}}},
        {"EPS",
         {{"Import EPS Object", kEps, 1, 15, Frame::module, "Import EPS Object", {file(dir / "mark.eps")}},
          {"EPS Information", kEps, 1, 17, same, "EPS Object Information"}}},
    };
}

class BoxDialogs : public program::UserTest {};

// Each button pressed with what it wants selected, its dialog answered with Cancel and then with
// OK: the program runs on with its document open. The modules each run in a program of their own.
TEST_F(BoxDialogs, NoAnswerToADialogOfABoxButtonEndsTheProgram)
{
    std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/quarters_im.tif", dir / "quarters.tif");
    vxtest::write_file(dir / "mark.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n"
                                         "newpath 0 0 moveto 72 72 lineto stroke\n%%EOF\n");
    for (const Module& m : modules(dir.path())) {
        SCOPED_TRACE(m.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            program::new_document(p);
            program::show_page(p);
            int32_t y = 10;
            for (const Button& b : m.buttons) {
                SCOPED_TRACE(b.name);
                select(p, b.frame, dir.path(), 10, y);
                y = y % 150 + 10;
                program::click_slot(p, b.module);
                if (b.before)
                    b.before(p);
                for (const bool ok : {false, true}) {
                    SCOPED_TRACE(ok ? "OK" : "Cancel");
                    using Steps = std::vector<program::Step>;
                    Answering answering(!ok ? Steps{kCancel} : b.ok.empty() ? Steps{kOk} : b.ok);
                    press(p, b.module, b.box, b.kind, b.item);
                    ASSERT_TRUE(p.running()) << "the program ended";
                    ASSERT_NE(p.frame(), nullptr);
                    ASSERT_NE(pgm_gchdoc(), 0) << "the document is open";
                    ASSERT_FALSE(answering.seen.empty()) << "no dialog opened";
                    EXPECT_EQ(answering.seen.front(), b.caption);
                }
            }
            EXPECT_EQ(Answering::missed, 0) << "each answer ended its dialog";
        });
    }
}

}  // namespace
