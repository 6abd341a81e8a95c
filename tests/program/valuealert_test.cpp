// Number fields that are checked as they are left, as a user meets them in the program started
// with its staged setup: "abc" typed into each and Tab pressed gives one value alert, drawn whole
// over the dialog, and the field has the focus back with its text; nothing checks again while the
// alert is up, however the focus moves.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogsteps.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"

namespace {

using program::Answers;
using program::Program;
using program::Step;

using program::kFrames;
using program::kRaster;

class ValueAlert : public program::UserTest {};

// A dialog with number fields checked as they are left: how it is opened (the answers of the
// dialogs on the way, then `target` queues the dialog's own and those of the alerts over it), the
// steps that make its fields show, and the button that cancels it.
struct Row {
    const char* caption;
    std::vector<int> fields;
    std::function<void(Program&, Answers&, const std::function<void(Answers&)>& target)> open;
    std::deque<Step> prepare;
    int cancel;
};

void swatch_of_raster_area(Program& p)
{
    program::click_slot(p, kRaster);
    program::click_box(p, 2 + 27 + 12, 2 + 10);  // the shadow tab
    program::click_box(p, 22, 31);               // the swatch of the user's colour
}

// A picture frame drawn with the mouse and left selected.
void picture_frame(Program& p)
{
    program::click_slot(p, kFrames);
    program::click_box(p, 39 + 16, 25 + 16);
    RECT r;
    HWND doc = program::doc_window();
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 120, a.y + 60}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

const Step kNone = [](HWND) {};

std::vector<Row> rows()
{
    return {
        {"Color Settings", {120, 121, 122},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             target(a);
             swatch_of_raster_area(p);
         },
         {program::click(160)},  // RGB
         IDCANCEL},
        // Run from File > Modules: the same dialog, on the document's colour list.
        {"Color Settings", {120, 121, 122},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             a.then(program::execute_module("Color Settings"));
             target(a);
             program::command(p, 30);
         },
         {program::click(160)},  // RGB
         IDCANCEL},
        {"Edit Color Plane", {120, 121, 122, 123},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             a.then(program::steps({program::click(156), [](HWND d) { vxwin_dialog_press(d, IDCANCEL); }}));
             target(a);
             swatch_of_raster_area(p);
         },
         {program::click(150)},  // New: a plane of its own, whose values show
         IDCANCEL},
        {"Tint Palette A", {75, 76, 77},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             a.then(program::execute_module("Tint Palette A"));
             target(a);
             program::command(p, 30);
         },
         {kNone}, IDCANCEL},
        {"Raster Settings", {12, 19, 30, 38},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             a.then(program::execute_module("Raster Generator Module"))
                 .then(program::steps({program::click(4), [](HWND d) { vxwin_dialog_press(d, 10); }}));  // Document, Done
             target(a);
             program::command(p, 30);
         },
         {kNone}, 33},
        {"Linear Blend", {16, 15},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             picture_frame(p);
             a.then(program::execute_module("Blend"));
             program::command(p, 30);
             target(a);
             program::click_box(p, 18, 226);
         },
         {kNone}, IDCANCEL},
        {"Circular Blend", {15},
         [](Program& p, Answers& a, const std::function<void(Answers&)>& target) {
             picture_frame(p);
             a.then(program::execute_module("Blend"));
             program::command(p, 30);
             target(a);
             program::click_box(p, 37 + 18, 226);
         },
         {kNone}, IDCANCEL},
    };
}

TEST_F(ValueAlert, AbcAndTabInEachCheckedFieldGivesOneAlertAndTheFocusBack)
{
    const std::vector<Row> table = rows();
    for (const Row& row : table) {
        SCOPED_TRACE(row.caption);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            program::command(p, 18);
            Answers answers;
            std::vector<std::string> captions;
            std::deque<Step> s = row.prepare;
            std::vector<Answers::Answer> alerts;
            for (const int id : row.fields) {
                s.push_back([id](HWND d) {
                    ASSERT_TRUE(program::usable(d, id)) << "field " << id;
                    program::retype(d, id, "abc");
                    program::tap(VK_TAB);
                });
                s.push_back([id](HWND d) {
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, id)) << "field " << id << " has the focus back";
                    EXPECT_EQ(program::text_of(d, id), "abc");
                    program::retype(d, id, "5");
                    program::tap(VK_TAB);
                });
                // The alert over the dialog, answered with Enter once it has been drawn.
                alerts.push_back(program::steps({[&captions, picture = &row == &table.front() && id == row.fields.front()](HWND alert) {
                    char c[64] = "";
                    GetWindowTextA(alert, c, sizeof c);
                    captions.push_back(c);
                    program::shot(std::string("value_alert_") + c);
                    if (picture)
                        kwin::expect_picture(alert, "value_alert", {RECT{40, 25, 330, 45}});
                    program::tap(VK_RETURN);
                }}));
            }
            s.push_back([cancel = row.cancel](HWND d) { vxwin_dialog_press(d, cancel); });
            row.open(p, answers, [&](Answers& a) {
                a.then(program::steps(s));
                for (const auto& alert : alerts)
                    a.then(alert);
            });
            p.run_for(500);
            EXPECT_EQ(captions, std::vector<std::string>(row.fields.size(), "Value Not Accepted"));
            EXPECT_TRUE(answers.all_used());
            std::vector<std::string> seen = answers.seen();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "Value Not Accepted"), int(row.fields.size()));
            EXPECT_EQ(std::count(seen.begin(), seen.end(), row.caption), 1) << testing::PrintToString(seen);
        });
    }
}

}  // namespace
