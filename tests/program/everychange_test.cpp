// Every command by which a user changes a document marks it changed, with the program started as
// a user starts it (its staged folder and setup, fresh settings): the document is saved, one
// command is given by key, menu or module box, and File > Close Document then asks whether to
// save it. A command that changed the document without the mark would close it without a word.

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "../../kernel/resource.h"
#include "booklet.h"
#include "importuser.h"
#include "rasterui.h"
#include "textuser.h"
#include "user.h"
#include "vectoruser.h"
#include "vxk/chain.h"
#include "vxk/docman.h"
#include "vxk/text.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;
using program::click_box;
using program::click_slot;

constexpr int kNew = 18, kClose = 22, kSaveAs = 25;
constexpr int kAbandon = 2;  // of "Close Document"
constexpr uint32_t kClip = vx_fourcc("_CLP");
constexpr uint32_t kStyle = vx_fourcc("STYL");
constexpr uint32_t kTurn = vx_fourcc("TURN");
constexpr uint32_t kMask = vx_fourcc("MASK");
constexpr uint32_t kFilter = vx_fourcc("_FLT");
constexpr uint32_t kBrush = vx_fourcc("BRUS");
constexpr uint32_t kBlend = 0x13076801;

class EveryChange : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    }
};

// ---- steps on the way ----

// The first frame of the current page holding data of kind `kind`.
int32_t frame_of(uint8_t kind)
{
    for (int32_t f : program::page_frames()) {
        uint8_t k = 0;
        if (dom_frtype(f, &k, nullptr, nullptr) == 0 && k == kind)
            return f;
    }
    ADD_FAILURE() << "no frame of kind " << int(kind);
    return 0;
}

// The layout pages in order.
std::vector<int32_t> page_list()
{
    std::vector<int32_t> v;
    uint32_t n = 0;
    EXPECT_EQ(pgm_npgh(0, 0, &n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, int32_t(i), &h, nullptr), 0);
        v.push_back(h);
    }
    return v;
}

// The colours of the styles of frame f's text.
std::string colours(int32_t f)
{
    std::string s;
    for (const program::StyleRun& r : program::style_runs(f))
        s.append(reinterpret_cast<const char*>(r.colour), 3);
    return s;
}

uint32_t pages()
{
    uint32_t n = 0;
    EXPECT_EQ(pgm_npgh(0, 0, &n), 0);
    return n;
}

// A click at a point of frame f (fractions of its width and height), the mouse resting a while.
void click_in(Program& p, int32_t f, double fx = 0.5, double fy = 0.5)
{
    const RECT b = program::box(f);
    const POINT at{b.left + LONG((b.right - b.left) * fx), b.top + LONG((b.bottom - b.top) * fy)};
    vxwin_input_click(vxwin_client_point(program::doc_window(), at.x, at.y), VK_LBUTTON);
    p.run_for(300);
}

// The Frames box's Modify Frame, then a click on frame f, which selects it alone.
void select_by_click(Program& p, int32_t f)
{
    click_slot(p, program::kFrames);
    click_box(p, 37 + 18, 208 + 18);  // Modify Frame
    click_in(p, f);
}

// The Page box's "Insert empty pages": n pages after page `after`.
void insert_pages(Program& p, const char* n, const char* after)
{
    click_slot(p, program::kPage);
    Answers a;
    a.then([n, after](HWND d) {
        SetDlgItemTextA(d, 2, n);
        CheckRadioButton(d, 4, 5, 5);
        SetDlgItemTextA(d, 6, after);
        vxwin_dialog_press(d, 8);
    });
    p.run_for(300);
    click_box(p, 55, 226);
    EXPECT_EQ(a.seen(), std::vector<std::string>{"Insert Empty Pages"});
}

// The Page box's Move Pages or Copy Pages (its button at x, y of the box): page 2 put after page 3.
void second_after_third(Program& p, int x, int y, const char* caption)
{
    Answers a;
    a.then([](HWND d) {
        SetDlgItemTextA(d, 3, "2");
        SetDlgItemTextA(d, 5, "2");
        CheckRadioButton(d, 8, 9, 9);
        SetDlgItemTextA(d, 10, "3");
        vxwin_dialog_press(d, 11);
    });
    click_box(p, x, y);
    EXPECT_EQ(a.seen(), std::vector<std::string>{caption});
}

// The text module's cursor in the first frame of the sample's text chain.
void text_module(Program& p)
{
    const int32_t first = program::chain_start();
    ASSERT_NE(first, 0);
    program::select_frame(first);
    click_slot(p, program::kTextModule);
    program::settle(p);
}

// Text frames drawn with the Frames box's Text Frame tool, side by side.
void two_text_frames(Program& p)
{
    program::command(p, kNew);
    RECT r{};
    GetClientRect(program::doc_window(), &r);
    program::draw_frame(p, 2 + 16, 25 + 16, r.right / 4, r.bottom / 3);
    program::draw_frame(p, 2 + 16, 25 + 16, r.right / 2, r.bottom / 3);
    ASSERT_EQ(program::page_kinds().size(), 3u) << "the page's own frame and two text frames";
}

// The Rotation box's angle set to 30 degrees, the mask toggle as asked, then Rotate Image.
void rotate(Program& p, bool masked)
{
    click_slot(p, kTurn);
    Answers a;
    a.then([](HWND d) {
        SetDlgItemTextA(d, 8, "30");
        vxwin_dialog_press(d, IDOK);
    });
    click_box(p, 37 + 20, 176 + 10);  // the angle
    EXPECT_EQ(a.seen().size(), 1u);
    if (masked)
        click_box(p, 39 + 17, 28 + 16);  // Mask Rotated Image
    click_box(p, 18, 208 + 18);          // Rotate Image
    p.run_for(300);
}

// The four filter plug-ins added to the Filter box from the module folder, Sharpen chosen.
void sharpen_chosen(Program& p)
{
    click_slot(p, kFilter);
    Answers a;
    a.then([](HWND d) {
        SetDlgItemTextA(d, 101, VX_STAGE_DIR "/MODULES");
        vxwin_dialog_press(d, IDOK);
        vxwin_run_until_idle();
        SetDlgItemTextA(d, 101, "effect.vpf emboss.vpf generic.vpf sharpen.vpf");
        vxwin_dialog_press(d, IDOK);
    });
    click_box(p, 18, 208 + 18);  // Add Filter
    EXPECT_EQ(a.seen(), std::vector<std::string>{"Load Filter"});
    click_box(p, 60, 25 + 18);  // sharpen, the last one added
}

// The first raster part of the picture of the page's topmost frame.
std::string picture_bytes()
{
    const std::vector<int32_t> frames = program::page_frames();
    int32_t pic = 0, part = 0;
    uint32_t size = 0;
    if (frames.empty() || emm_get(frames.back(), sizeof(FRH), 4, &pic) < 0 || !pic ||
        emm_get(pic, sizeof(BMH), 4, &part) < 0 || emm_size(part, &size) < 0)
        return {};
    std::string s(size, '\0');
    emm_get(part, 0, size, s.data());
    return s;
}

// The Vector box's Open Vector Editor.
void vector_editor(Program& p) { click_box(p, 16, 23 + 16); }

// The step of a row and what it can check of its result.
struct Road {
    const char* name;
    std::function<void(Program&)> open;    // the document made or opened, then saved
    std::function<void(Program&)> change;  // the command under test
    std::function<bool()> done;            // the change stands in the document
};

TEST_F(EveryChange, CloseDocumentAsksAfterEachCommandThatChangedTheDocument)
{
    const std::string sample = vxwin::path_from_native((dir / "SAMPLE.VDK").string());
    const auto open_sample = [&](Program& p) { ASSERT_EQ(dem_loaddoc(sample.c_str()), 0); p.pump(); };
    std::vector<uint8_t> before;
    std::vector<int32_t> moved;
    uint32_t pages_before = 0;
    int32_t frame = 0, other = 0;
    std::string bytes;
    const auto quarters = [&](Program& p) {
        rasterui::quarters_picture(p, dir.path());
        frame = program::page_frames().back();
        bytes = picture_bytes();
        ASSERT_FALSE(bytes.empty());
    };
    const auto text = [&](Program& p) {
        open_sample(p);
        text_module(p);
        frame = program::chain_start();
        bytes = program::frame_stream(frame);
    };
    const auto three_pages = [&](Program& p) {
        open_sample(p);
        insert_pages(p, "2", "1");
        pages_before = pages();
        moved = page_list();
    };
    const auto area_selected = [&](Program& p) {
        open_sample(p);
        before = program::page_kinds();
        select_by_click(p, frame_of(RK_RAF));
    };
    // The frame deleted by `how`, "Delete Frame" answered Yes.
    const auto delete_frame = [](const std::function<void()>& how) {
        Answers a;
        a.then(program::press(1));
        how();
        EXPECT_EQ(a.seen(), std::vector<std::string>{"Delete Frame"});
    };
    const auto text_changed = [&] { return program::frame_stream(frame) != bytes; };
    const auto one_frame_less = [&] { return program::page_kinds().size() + 1 == before.size(); };

    const std::vector<Road> roads = {
        {"the Delete key", area_selected, [&](Program& p) { delete_frame([&] { p.press(VK_DELETE); }); },
         one_frame_less},
        {"the Frames box's Delete", area_selected,
         [&](Program& p) { delete_frame([&] { click_box(p, 74 + 18, 245 + 18); }); }, one_frame_less},
        // The current page stays the first: the pages changed lie elsewhere.
        {"the Page box's Insert Pages",
         three_pages,
         [&](Program& p) { insert_pages(p, "1", "3"); }, [&] { return pages() == pages_before + 1; }},
        {"the Page box's Delete Pages",
         three_pages,
         [&](Program& p) {
             Answers a;
             a.then([](HWND d) {
                 SetDlgItemTextA(d, 3, "2");
                 SetDlgItemTextA(d, 4, "3");
                 vxwin_dialog_press(d, 5);
             });
             click_box(p, 74 + 18, 245 + 18);  // Delete Pages
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Delete Pages"});
         },
         [&] { return pages() + 2 == pages_before; }},
        {"the Page box's Move Pages",
         three_pages,
         [&](Program& p) { second_after_third(p, 37 + 18, 245 + 18, "Move Pages"); },
         [&] { return page_list() == std::vector<int32_t>{moved[0], moved[2], moved[1]}; }},
        {"the Page box's Copy Pages",
         three_pages,
         [&](Program& p) { second_after_third(p, 74 + 18, 208 + 18, "Copy Pages"); },
         [&] { return pages() == pages_before + 1; }},
        {"piping with the Frames box",
         [&](Program& p) {
             two_text_frames(p);
             frame = program::page_frames()[1];
             other = program::page_frames()[2];
         },
         [&](Program& p) {
             select_by_click(p, frame);
             click_box(p, 29 + 12, 2 + 10);    // Special Functions: the text frames' box
             click_box(p, 74 + 18, 134 + 18);  // Text Piping
             click_in(p, other);
             click_box(p, 74 + 18, 134 + 18);  // the mode off again
         },
         [&] {
             int32_t next = 0;
             return pip_next(frame, &next, nullptr) == 0 && (next | 2) == (other | 2);
         }},
        {"File > Import of a picture",
         [&](Program& p) {
             std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/quarters_im.tif", dir / "quarters.tif");
             rasterui::new_picture_frame(p);
             frame = program::page_frames().back();
         },
         [&](Program& p) { rasterui::import_file(p, "TIFF 6.0", (dir / "quarters.tif").string()); },
         [&] { return !picture_bytes().empty(); }},
        {"the Clipboard box's Copy frame from clipboard",
         [&](Program& p) {
             open_sample(p);
             select_by_click(p, frame_of(RK_RAF));
             click_slot(p, kClip);
             click_box(p, 37 + 18, 208 + 18);  // Copy frame from page
             before = program::page_kinds();
         },
         [&](Program& p) { click_box(p, 37 + 18, 245 + 18); },
         [&] { return program::page_kinds().size() == before.size() + 1; }},
        {"Edit > Paste of text",
         [&](Program& p) {
             open_sample(p);
             frame = program::chain_start();
             bytes = program::frame_stream(frame);
             select_by_click(p, frame);
         },
         [&](Program& p) {
             ASSERT_TRUE(OpenClipboard(nullptr));
             EmptyClipboard();
             const char text[] = "Pasted words";
             const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
             std::memcpy(GlobalLock(h), text, sizeof text);
             GlobalUnlock(h);
             SetClipboardData(CF_TEXT, h);
             CloseClipboard();
             Answers a;
             a.then(program::press(IDC_TIMPORT_ADD));
             program::command(p, CM_PASTE);
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Send Editor Text into Text Frame"});
         },
         text_changed},
        // A new document, whose colour list is the program's.
        {"the Text Style box's Change text style",
         [&](Program& p) {
             frame = program::typing_frame(p);
             vxwin_input_text("Club News");
             program::settle(p);
             bytes = colours(frame);
         },
         [&](Program& p) {
             click_slot(p, kStyle);
             click_box(p, 48, 12);                 // the attributes
             click_box(p, 2 + 40, 25 + 8 * 7 + 4);  // Red
             Answers a;
             a.then(program::press(1));  // "No Text Block Marked": Yes, the whole text
             click_box(p, 18, 263);      // Change text style
             p.run_for(200);
             EXPECT_EQ(a.seen(), std::vector<std::string>{"No Text Block Marked"});
         },
         [&] { return colours(frame) != bytes; }},
        {"the text box's Insert Text Ruler", text,
         [&](Program& p) {
             click_box(p, 56 + 12, 12);        // the rulers
             click_box(p, 37 + 18, 245 + 18);  // Insert Text Ruler
             program::settle(p);
         },
         text_changed},
        {"the text box's Drop Cap Settings", text,
         [&](Program& p) {
             p.key(VK_LSHIFT, true);
             p.press(VK_RIGHT);
             p.key(VK_LSHIFT, false);
             program::settle(p);
             click_box(p, 21, 12);  // the tools
             Answers a;
             a.then([](HWND d) {
                 SendMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);
                 SetDlgItemTextA(d, 6, "3");
                 vxwin_dialog_press(d, IDOK);
             });
             click_box(p, 2 + 2 * 37 + 16, 25 + 3 * 37 + 16);  // Drop Cap Settings
             program::settle(p);
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Drop Cap Parameters"});
         },
         text_changed},
        {"the vector editor's drawing written back",
         [&](Program& p) {
             program::command(p, kNew);
             vectoruser::draw_area(p);
             frame = program::page_frames().back();
             Answers a;
             ASSERT_NE(vectoruser::open_editor(p, a), nullptr);
             click_box(p, 16, 60 + 16);  // Close Vector Editor: a vector frame on the page
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Convert Raster Area Frame"});
             other = int32_t(vectoruser::frame_objects(frame).size());
         },
         [&](Program& p) {
             vector_editor(p);
             const HWND editor = FindWindowA("Vector", nullptr);
             ASSERT_NE(editor, nullptr);
             RECT c;
             GetClientRect(editor, &c);
             click_box(p, 29 + 12, 12);  // the shapes
             click_box(p, 18, 23 + 18);  // the rectangle
             for (const double f : {0.3, 0.6}) {
                 vxwin_input_click(vxwin_client_point(editor, int(c.right * f), int(c.bottom * f)), VK_LBUTTON);
                 p.run_for(150);
             }
             Answers a;
             a.then(program::press(1));  // Yes: written into the frame
             vxwin_input_click(program::close_box(editor), VK_LBUTTON);
             p.pump();
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Close Vector Editor"});
         },
         [&] { return int32_t(vectoruser::frame_objects(frame).size()) == other + 1; }},
        {"the Rotation box's Rotate Image", quarters, [&](Program& p) { rotate(p, false); },
         [&] { return program::page_frames().back() != frame; }},
        {"the Mask box's Invert Mask",
         [&](Program& p) {
             quarters(p);
             rotate(p, true);
             frame = program::page_frames().back();
         },
         [&](Program& p) {
             click_slot(p, kMask);
             click_box(p, 18, 208 + 18);  // Invert Mask
             p.run_for(300);
         },
         [&] {
             uint32_t n = 0;
             return dsm_lstnum(frame, &n) == 0 && n == 3;
         }},
        {"the Filter box's Apply Filter",
         [&](Program& p) {
             quarters(p);
             sharpen_chosen(p);
         },
         [&](Program& p) {
             Answers a;
             a.then([](HWND d) {
                 SetDlgItemTextA(d, 15, "40");  // the percentage
                 vxwin_dialog_press(d, 11);     // OK
             });
             click_box(p, 74 + 18, 208 + 18);  // Apply Filter
             p.run_for(300);
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Sharpen/Unsharpen Filter"});
         },
         [&] { return picture_bytes() != bytes; }},
        {"the Blend box's linear blend",
         [&](Program& p) {
             rasterui::new_picture_frame(p);
             frame = program::page_frames().back();
         },
         [&](Program& p) {
             click_slot(p, kBlend);
             Answers a;
             a.then(program::press(IDOK));
             click_box(p, 18, 208 + 18);  // Create a linear blend
             p.run_for(300);
             EXPECT_EQ(a.seen(), std::vector<std::string>{"Linear Blend"});
         },
         [&] { return !picture_bytes().empty(); }},
        {"the brush",
         [&](Program& p) {
             quarters(p);
             click_slot(p, kBrush);
             click_box(p, 18, 134 + 18);  // Block brush 10, 6 x 6
         },
         [&](Program& p) {
             const RECT b = program::box(frame);
             const POINT a = vxwin_client_point(program::doc_window(), b.left, b.top);
             vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);  // painting mode
             p.run_for(300);
             rasterui::dab(p, POINT{a.x + 30, a.y + 30});
             vxwin_input_click(POINT{a.x + 110, a.y + 70}, VK_RBUTTON);  // written back
             p.run_for(300);
         },
         [&] { return picture_bytes() != bytes; }},
    };

    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);  // the staged setup, as a fresh installation starts
            ASSERT_NO_FATAL_FAILURE(road.open(p));
            ASSERT_NE(pgm_gchdoc(), 0);
            {
                Answers a;
                a.then(program::type_name((dir / "saved.vdk").string()));
                program::command(p, kSaveAs);
                ASSERT_TRUE(a.all_used());
            }
            ASSERT_FALSE(dem_ischanged(0)) << "saved";
            road.change(p);
            ASSERT_TRUE(p.running());
            EXPECT_TRUE(road.done()) << "the command changed the document";
            Answers a;
            a.then(program::press(kAbandon));
            program::command(p, kClose);
            EXPECT_EQ(a.seen(), std::vector<std::string>{"Close Document"}) << "Close Document asks first";
            EXPECT_EQ(pgm_gchdoc(), 0);
        });
    }
}

}  // namespace
