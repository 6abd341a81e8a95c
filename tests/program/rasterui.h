#pragma once
// A picture brought into a picture frame as a user does it: a picture frame drawn with the Frames
// box, File > Import, a driver chosen from those listed for the frame, the file named in the file
// selector; and a picture of four coloured quarters and a diagonal to bring in.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "modbar.h"
#include "user.h"
#include "vxk/events.h"
#include "vxk/mbox.h"

namespace rasterui {

using program::shot;

constexpr uint32_t kFrames = vx_fourcc("FRAM");
constexpr int kModList = 3, kModExecute = 27;

// The colour of pixel x, y of the w x h quarters picture.
inline std::array<uint8_t, 3> quarters(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    static const uint8_t rgb[4][3] = {{220, 30, 30}, {30, 160, 40}, {40, 60, 210}, {240, 200, 20}};
    if (x * h / w == y)
        return {0, 0, 0};
    const uint8_t* c = rgb[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
    return {c[0], c[1], c[2]};
}

// A new document with a picture frame drawn in it; its window.
inline HWND new_picture_frame(program::Program& p)
{
    program::command(p, 18);  // New Document
    program::click_slot(p, kFrames);
    program::click_box(p, 39 + 16, 25 + 16);  // Picture Frame
    EXPECT_EQ(set_mmpb()->ftype, 1);
    HWND doc = program::doc_window();
    RECT r;
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 120, a.y + 80}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
    return doc;
}

// File > Import with the driver whose listed name holds driver and the file path, then the
// driver's further dialogs answered by more: the captions of the dialogs that opened, and the
// drivers listed.
struct Imported {
    std::vector<std::string> seen, listed;
};
inline Imported import_file(program::Program& p, const std::string& driver, const std::string& path,
                            const std::vector<program::Answers::Answer>& more = {})
{
    Imported out;
    program::Answers answers;
    answers
        .then([&](HWND dlg) {
            HWND list = GetDlgItem(dlg, kModList);
            SendMessageA(list, LB_SETSEL, FALSE, -1);  // the last choice comes selected again
            const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char s[128] = "";
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s));
                out.listed.push_back(s);
                if (out.listed.back().find(driver) != std::string::npos) {
                    SendMessageA(list, LB_SETSEL, TRUE, LPARAM(i));
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                }
            }
            vxwin_dialog_press(dlg, kModExecute);
        })
        .then(program::type_name(path));
    for (const auto& a : more)
        answers.then(a);
    program::command(p, 31);  // Import
    p.run_for(300);
    EXPECT_TRUE(answers.all_used());
    out.seen = answers.seen();
    return out;
}

}  // namespace rasterui
