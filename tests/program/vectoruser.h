#pragma once
// The vector editor as a user reaches it: a raster area drawn on the page with the Frames box's
// tool, the editor opened on it with the conversion accepted, and the objects a vector frame holds.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "modbar.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/vector.h"

namespace vectoruser {

using program::Program;

constexpr uint32_t kVector = 0x17047000;

// A raster area drawn with the mouse in the document window: two clicks a corner each.
inline void draw_area(Program& p)
{
    program::click_slot(p, program::kFrames);
    program::click_box(p, 39 + 16, 62 + 16);
    HWND doc = program::doc_window();
    RECT r;
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 160, a.y + 90}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

// The editor opened on the raster area just drawn, its conversion accepted.
inline HWND open_editor(Program& p, program::Answers& answers)
{
    program::click_slot(p, kVector);
    answers.then(program::press(1));  // convert: Yes
    program::click_box(p, 16, 23 + 16);  // Open Vector Editor
    p.pump();
    return FindWindowA("Vector", nullptr);
}

// The objects a vector frame holds: each one's width and height.
inline std::vector<std::pair<int, int>> frame_objects(int32_t f)
{
    int32_t hdat = 0;
    EXPECT_EQ(dom_frtype(f, nullptr, nullptr, &hdat), 0);
    uint32_t size = 0;
    OGR g{};
    if (!hdat || emm_size(hdat, &size) < 0 || emm_get(hdat, 0, sizeof g, &g) < 0)
        return {};
    std::vector<uint8_t> b(size);
    emm_get(hdat, 0, size, b.data());
    std::vector<std::pair<int, int>> out;
    for (size_t at = sizeof g + 8 * size_t(g.nsub); at + sizeof(VOH) <= b.size();) {
        VOH v;
        std::memcpy(&v, &b[at], sizeof v);
        out.emplace_back(v.width, v.height);
        if (v.nxtoff < sizeof(VOH))
            break;
        at += v.nxtoff;
    }
    return out;
}

}  // namespace vectoruser
