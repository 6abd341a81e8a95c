// Number fields of the module boxes, the module dialogs and Frame Coordinates as a user meets them
// in the program started with its staged setup: text and values outside a sane range are refused
// with the kernel's value alert naming the range, the field keeps the focus, and a value in the
// range is taken.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "booklet.h"
#include "dialogsteps.h"
#include "modbar.h"
#include "oleuser.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"

namespace {

using program::Answers;
using program::Program;
using program::Step;

using program::kFrames;
using program::kRaster;
using program::kLine;
using program::kPage;
using program::kToolbox;
constexpr int kPopupField = 8;  // the field of the popup that edits a box's field
constexpr int kToolWidth = 13, kToolHeight = 14;  // the toolbar's size fields
constexpr int kCoordinatesWidth = 6;             // Frame Coordinates: dX, then dY

class Fields : public program::UserTest {};

// A field, how its dialog opens (the dialogs on the way answered by `way`), the texts typed into
// it in turn with the value alerts they bring (none: taken), and how the dialog ends.
struct Row {
    const char* name;
    std::function<void(Program&)> open;
    std::vector<Answers::Answer> way;
    int field, ok, cancel;
    std::vector<std::pair<std::string, std::string>> typed;  // text, alert (empty: taken)
};

// A frame of the Tools kind at (kx, ky) of the Frames box, drawn with two clicks; left selected.
void draw_frame(Program& p, int kx, int ky)
{
    program::click_slot(p, kFrames);
    program::click_box(p, kx, ky);
    RECT r;
    HWND doc = program::doc_window();
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 120, a.y + 60}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

// Information of the OLE box over a frame holding an object.
void ole_information(Program& p)
{
    const vxtest::TempDir dir;
    const int32_t f = oleuser::ole_frame(dir.path(), 15 * oleuser::kMm, 15 * oleuser::kMm, 30 * oleuser::kMm,
                                         30 * oleuser::kMm, oleuser::metafile_object(), "Sketch Pad");
    oleuser::show_page(p);
    program::click_slot(p, oleuser::kOle);
    oleuser::select_only(f);
    program::click_box(p, 74 + 18, 208 + 18);
}

std::string refused(const std::string& text, const std::string& range)
{
    return "'" + text + "' cannot be taken here. Enter a number from " + range + ".";
}

std::vector<Row> rows()
{
    return {
        {"Raster Area shadow offset",
         [](Program& p) {
             program::click_slot(p, kRaster);
             program::click_box(p, 2 + 27 + 12, 2 + 10);  // the shadow tab
             program::click_box(p, 40, 181);              // the x offset
         },
         {}, kPopupField, IDOK, IDCANCEL,
         {{"abc", refused("abc", "0 to 100 mm")}, {"9999", refused("9999", "0 to 100 mm")}, {"7", ""}}},
        {"Line weight",
         [](Program& p) {
             program::click_slot(p, kLine);
             program::click_box(p, 74 + 17, 2 + 10);  // the Line Style tab
             program::click_box(p, 2 + 10, 140 + 10);
         },
         {}, kPopupField, IDOK, IDCANCEL,
         {{"abc", refused("abc", "0 to 100 mm")}, {"101", refused("101", "0 to 100 mm")}, {"2.5", ""}}},
        {"Page Format width",
         [](Program& p) {
             program::click_slot(p, kPage);
             p.run_for(1000);
             program::click_box(p, 18, 189);
         },
         {program::click(16)},  // "Format:", the user's size, opens the form again
         14, 27, 26,
         {{"0", refused("0", "0.1 to 500 cm")}, {"abc", refused("abc", "0.1 to 500 cm")}}},
        {"Convert to Bitmap Frame resolution",
         [](Program& p) {
             draw_frame(p, 2 + 16, 25 + 16);  // a text frame
             program::click_slot(p, kToolbox);
             program::click_box(p, 56 + 26, 2 + 10);  // the Convert Frame tab
             program::click_box(p, 2 + 16, 136 + 16);
         },
         {}, 100, IDOK, IDCANCEL,
         {{"abc", refused("abc", "1 to 10000")}, {"0", refused("0", "1 to 10000")}}},
        {"Frame Coordinates width",
         [](Program& p) {
             draw_frame(p, 39 + 16, 25 + 16);  // a picture frame
             program::click_tool(p, kToolWidth);
         },
         {}, kCoordinatesWidth, IDOK, IDCANCEL,
         {{"0", refused("0", "0.00001 to 500 cm")}, {"501", refused("501", "0.00001 to 500 cm")}, {"4", ""}}},
        {"Frame Coordinates height",
         [](Program& p) {
             draw_frame(p, 39 + 16, 25 + 16);
             program::click_tool(p, kToolHeight);
         },
         {}, kCoordinatesWidth + 1, IDOK, IDCANCEL,
         {{"0", refused("0", "0.00001 to 500 cm")}, {"abc", refused("abc", "0.00001 to 500 cm")}}},
        {"OLE Information resolution", ole_information, {}, 103, IDOK, IDCANCEL,
         {{"100001", refused("100001", "0 to 100000")}, {"abc", refused("abc", "0 to 100000")}, {"300", ""}}},
        {"OLE Information buffer", ole_information, {}, 104, IDOK, IDCANCEL,
         {{"4000", refused("4000", "0 to 3999")}, {"8", ""}}},
        {"Page Layout Settings margin",
         [](Program& p) {
             program::click_slot(p, kPage);
             p.run_for(1000);
             program::click_box(p, 55, 189);
         },
         {}, 12, IDOK, IDCANCEL,
         {{"abc", refused("abc", "0 to 50 cm")}, {"60", refused("60", "0 to 50 cm")}}},
    };
}

TEST_F(Fields, TextAndValuesOutsideTheRangeAreRefused)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            program::command(p, 18);
            std::vector<std::string> alerts;
            std::deque<Step> s;
            std::vector<Answers::Answer> answers_of_alerts;
            bool taken = false;
            for (const auto& [text, alert] : row.typed) {
                s.push_back([&row, text = text](HWND d) {
                    program::retype(d, row.field, text);
                    vxwin_input_click(program::centre(GetDlgItem(d, row.ok)), VK_LBUTTON);
                });
                if (alert.empty()) {
                    taken = true;
                    break;
                }
                s.push_back([&row, text = text](HWND d) {
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, row.field)) << "the field has the focus back";
                    EXPECT_EQ(program::text_of(d, row.field), text);
                });
                answers_of_alerts.push_back(program::steps({[&alerts](HWND a) {
                    alerts.push_back(program::text_of(a, 100));
                    program::tap(VK_RETURN);
                }}));
            }
            if (!taken)
                s.push_back([&row](HWND d) { vxwin_dialog_press(d, row.cancel); });
            Answers answers;
            for (const auto& w : row.way)
                answers.then(w);
            answers.then(program::steps(s));
            for (const auto& a : answers_of_alerts)
                answers.then(a);
            row.open(p);
            p.run_for(500);
            std::vector<std::string> want;
            for (const auto& [text, alert] : row.typed)
                if (!alert.empty())
                    want.push_back(alert);
            EXPECT_EQ(alerts, want);
            EXPECT_TRUE(answers.all_used());
        });
    }
}

// The user types 0 as the width of the selected frame in Frame Coordinates and presses OK: the
// alert names what the width takes, the dialog stays with the 0 in the field, and once cancelled
// the frame has the width it had.
TEST_F(Fields, FrameOfNoWidthIsRefused)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        const size_t were = program::page_frames().size();
        draw_frame(p, 39 + 16, 25 + 16);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_EQ(frames.size(), were + 1);
        const int32_t drawn = frames.back();
        FRH before{};
        ASSERT_EQ(emm_get(drawn, 0, sizeof before, &before), 0);
        ASSERT_GT(before.width, 0u);
        std::string alert;
        bool open_under_alert = false;
        Answers answers;
        HWND coordinates = nullptr;
        answers
            .then(program::steps({[&](HWND d) {
                                      coordinates = d;
                                      program::retype(d, kCoordinatesWidth, "0");
                                      program::tap(VK_RETURN);
                                  },
                                  [&](HWND d) {
                                      EXPECT_EQ(GetFocus(), GetDlgItem(d, kCoordinatesWidth));
                                      EXPECT_EQ(program::text_of(d, kCoordinatesWidth), "0");
                                      program::shot("coordinates_refused_field");
                                      vxwin_input_click(program::centre(GetDlgItem(d, IDCANCEL)), VK_LBUTTON);
                                  }}))
            .then(program::steps({[&](HWND a) {
                alert = program::text_of(a, 100);
                open_under_alert = IsWindowVisible(coordinates) != FALSE;
                program::shot("coordinates_refused");
                program::tap(VK_RETURN);
            }}));
        program::click_tool(p, kToolWidth);
        p.run_for(500);
        EXPECT_TRUE(answers.all_used());
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Frame Coordinates", "Value Not Accepted"}));
        EXPECT_EQ(alert, refused("0", "0.00001 to 500 cm"));
        EXPECT_TRUE(open_under_alert);
        FRH after{};
        ASSERT_EQ(emm_get(drawn, 0, sizeof after, &after), 0);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_EQ(program::page_frames(), frames);
    });
}

}  // namespace
