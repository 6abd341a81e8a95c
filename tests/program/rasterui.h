#pragma once
// A picture brought into a picture frame as a user does it: a picture frame drawn with the Frames
// box, File > Import, a driver chosen from those listed for the frame, the file named in the file
// selector; and a picture of four coloured quarters and a diagonal to bring in.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modbar.h"
#include "user.h"
#include "vxk/events.h"
#include "vxk/mbox.h"

namespace rasterui {

using program::shot;

using program::kFrames;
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

// An Image Pac up to its Base/16 image, laid out as the format says: the information block named
// in the second sector, Base/16 from sector 4, each pair of rows two luma rows and the two chroma
// rows at half width. A luma ramp across, chroma by quarter.
inline std::string image_pac()
{
    constexpr size_t w = 192, h = 128;
    std::vector<uint8_t> f(4 * 2048 + w * h * 3 / 2);
    std::memcpy(&f[2048], "PCD_IPI", 7);
    const uint8_t chroma[4][2] = {{110, 200}, {100, 100}, {210, 120}, {156, 137}};
    for (size_t j = 0; j < h / 2; ++j) {
        uint8_t* pair = &f[4 * 2048 + j * 3 * w];
        for (size_t x = 0; x < w; ++x)
            pair[x] = pair[w + x] = uint8_t(60 + x / 2);
        for (size_t x = 0; x < w / 2; ++x) {
            const uint8_t* c = chroma[(j < h / 4 ? 0 : 2) + (x < w / 4 ? 0 : 1)];
            pair[2 * w + x] = c[0];
            pair[2 * w + w / 2 + x] = c[1];
        }
    }
    return std::string(f.begin(), f.end());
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
                            const std::vector<program::Answers::Answer>& more = {}, bool every_answer = true)
{
    Imported out;
    program::Answers answers;
    answers
        .then([&](HWND dlg) {
            HWND list = GetDlgItem(dlg, kModList);
            SendMessageA(list, LB_SETSEL, FALSE, -1);  // the last choice comes selected again
            const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            SendMessageA(list, LB_SETSEL, FALSE, -1);  // the last choice is selected again
            bool found = false;
            for (int i = 0; i < n; ++i) {
                char s[128] = "";
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s));
                out.listed.push_back(s);
                if (out.listed.back().find(driver) != std::string::npos) {
                    SendMessageA(list, LB_SETSEL, TRUE, LPARAM(i));
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                    found = true;
                }
            }
            if (!found) {
                std::string all;
                for (const std::string& l : out.listed)
                    all += " \"" + l + "\"";
                ADD_FAILURE() << driver << " is not listed:" << all;
            }
            vxwin_dialog_press(dlg, found ? kModExecute : IDCANCEL);
        })
        .then(program::type_name(path));
    for (const auto& a : more)
        answers.then(a);
    program::command(p, 31);  // Import
    p.run_for(300);
    EXPECT_TRUE(answers.all_used() || !every_answer);
    out.seen = answers.seen();
    return out;
}

// With the Brush box's painting mode on: one dab at `at` (screen), pressed and let go in the
// painting loop's polling.
inline void dab(program::Program& p, POINT at)
{
    std::vector<VxPolledInput> script(50, VxPolledInput{at.x, at.y, 0, FALSE});
    script.push_back({0, 0, VK_LBUTTON, FALSE});
    vxwin_input_mouse_move(at.x, at.y);
    vxwin_script_polled_input(script.data(), int(script.size()));
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    p.run_for(300);
}

// The quarters TIFF (made by ImageMagick) imported into a new picture frame of a new document;
// the document's window.
inline HWND quarters_picture(program::Program& p, const std::filesystem::path& dir)
{
    std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/quarters_im.tif", dir / "quarters.tif");
    HWND doc = rasterui::new_picture_frame(p);
    rasterui::import_file(p, "TIFF 6.0", (dir / "quarters.tif").string());
    return doc;
}

}  // namespace rasterui
