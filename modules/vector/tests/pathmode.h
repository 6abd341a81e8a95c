#pragma once
// Path mode on an open editor, driven with the layer's mouse and keys: the fixture of the path
// tests, with the rules every step keeps (the path's invariants, and a repaint that changes no
// pixel, so that no inverted mark is left behind).

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "mstart.h"
#include "objrec.h"
#include "vecdesk.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxwin/testing.h"

namespace pathtest {

using namespace vecrec;


// A path object of the box, not padded (the last record of its list).
inline std::string path_obj(const Words& w, int16_t x = 2000, int16_t y = 2000, uint16_t bw = 8000, uint16_t bh = 8000,
                     uint32_t ftype = 2)
{
    return drawn(w, x, y, bw, bh, RDEF{0, 2, 0, 0, 0}, RDEF{}, ftype, 50);
}

// An open subpath of three lines; a closed square; a start, a line and a curve.
inline const Words kOpen{0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 8000, 12000, 15};
inline const Words kCurve{0, 0, 0, 1, 8000, 4000, 2, 10000, 4000, 14000, 8000, 16384, 16384, 15};

class PathMode : public vectest::Opened {
protected:
    void SetUp() override
    {
        Opened::SetUp();
        vec::attach_boxes();
        vec::showTangent = 3;
    }
    void TearDown() override
    {
        vxwin_input_key(VK_SHIFT, FALSE);
        vxwin_input_key(VK_CONTROL, FALSE);
        vxwin_input_key(VK_RMENU, FALSE);
        vec::mod_mbh.actsub = 0;
        Opened::TearDown();
    }
    // The editor opened on the objects, the first selected and path mode entered.
    void edit(const std::string& objects, bool select_first = true)
    {
        open(objects);
        if (select_first)
            select({0});
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, 0, 0, 4};
        mod_event(nullptr, &e);
        ASSERT_EQ(vec::ob.man, vec::MAN_PATH);
        step("entering");
    }
    static void box_click(int item)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, 4, 0, MIT_ICON, uint32_t(item)};
        mod_event(nullptr, &e);
        vxwin_run_until_idle();
    }
    static VOH* v() { return vec::edited_obj(); }
    static std::vector<int16_t> words()
    {
        std::vector<int16_t> w;
        for (int16_t* p = vec::path_first(v());; ++p) {
            w.push_back(*p);
            if (*p == 15)
                break;
        }
        return w;
    }
    // The window pixel of the point (x, y) of the edited object.
    static POINT at(int16_t x, int16_t y)
    {
        int32_t px, py;
        vec::VelToPix(vec::obj_box(vec::frRect, v()), x, y, &px, &py);
        return POINT{px, py};
    }
    // The window pixel of the point whose x is word k of the path.
    static POINT pix(int k)
    {
        const int16_t* p = vec::path_first(v());
        int32_t x, y;
        vec::VelToPix(vec::obj_box(vec::frRect, v()), p[k], p[k + 1], &x, &y);
        return POINT{x, y};
    }
    static POINT off(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }
    static void click(POINT p, UINT b = VK_LBUTTON)
    {
        vxwin_input_click(vxwin_client_point(editor(), p.x, p.y), b);
        vxwin_run_until_idle();
    }
    static void move(POINT p)
    {
        const POINT s = vxwin_client_point(editor(), p.x, p.y);
        vxwin_input_mouse_move(s.x, s.y);
        vxwin_run_until_idle();
    }
    static void drag(POINT from, POINT to)
    {
        move(from);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        vxwin_run_until_idle();
        move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        move(to);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        vxwin_run_until_idle();
    }
    static void key(UINT vk, bool down)
    {
        vxwin_input_key(vk, down ? TRUE : FALSE);
        vxwin_run_until_idle();
    }
    // The selection as (command index, bits).
    static std::vector<std::pair<int, int>> selection()
    {
        std::vector<uint32_t> cmds;
        for (int16_t* p = vec::path_first(v()); *p >= 0 && *p <= 2; p = vec::cmd_next(p))
            cmds.push_back(vec::cmd_off(p));
        std::vector<std::pair<int, int>> out;
        for (int32_t i = 0; i < vec::maxpoint; ++i)
            out.emplace_back(int(std::find(cmds.begin(), cmds.end(), vec::pselectpt[i].pdat) - cmds.begin()),
                             vec::pselectpt[i].idx);
        return out;
    }

    // The rules every path-mode step keeps.
    static void invariants(const std::string& what)
    {
        uint32_t at = 0;
        while (at < vec::size_path && vec::obj_kind(vec::obj_at(at)) != VO_END) {
            uint32_t n;
            std::memcpy(&n, vec::obj_at(at) + offsetof(VOH, nxtoff), 4);
            ASSERT_GE(n, sizeof(VOH)) << what;
            at += n;
        }
        EXPECT_EQ(at + 2, vec::size_path) << what << ": the records end at the end mark";
        EXPECT_EQ(vec::selsize, 8 * vec::maxpoint) << what;
        EXPECT_EQ(vec::selectPoint != 0, vec::maxpoint > 0) << what;
        VOH* o = v();
        if (!o) {
            EXPECT_EQ(vec::maxpoint, 0) << what;
            return;
        }
        std::set<uint32_t> cmds;
        int16_t* p = vec::path_first(o);
        if (*p != 15) {
            EXPECT_EQ(*p, 0) << what << ": a path begins with a start";
        }
        for (; *p != 15; p = vec::cmd_next(p)) {
            ASSERT_TRUE(*p >= 0 && *p <= 2) << what << ": code " << *p;
            cmds.insert(vec::cmd_off(p));
            for (int k = 1; k <= (*p == 2 ? 6 : 2); ++k)
                EXPECT_TRUE(p[k] >= 0 && p[k] <= 16384) << what << ": coordinate " << p[k];
        }
        const uint32_t used = uint32_t(reinterpret_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(o)) + 2;
        EXPECT_TRUE(o->nxtoff == used || (o->nxtoff == used + 2 && p[1] == 0)) << what << ": size " << o->nxtoff;
        std::set<uint32_t> seen;
        for (int32_t i = 0; i < vec::maxpoint; ++i) {
            const vec::PSEL e = vec::pselectpt[i];
            EXPECT_TRUE(cmds.count(e.pdat)) << what << ": entry " << i << " names no command";
            EXPECT_TRUE(seen.insert(e.pdat).second) << what << ": two entries of one command";
            if (cmds.count(e.pdat)) {
                const int16_t code = *vec::cmd_at(e.pdat);
                EXPECT_TRUE(code == 2 ? e.idx >= 1 && e.idx <= 7 : e.idx == 1) << what << ": bits " << e.idx;
            }
        }
    }
    static void step(const std::string& what)
    {
        vxwin_run_until_idle();
        invariants(what);
        EXPECT_EQ(vxwin_repaint_differences(editor(), nullptr), 0) << what << ": marks left behind";
    }
};

}  // namespace pathtest
