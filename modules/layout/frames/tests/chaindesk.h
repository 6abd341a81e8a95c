#pragma once
// Text frames on the page of the frame module's tests, and the mouse in the document window as
// the window sends it: clicks on frames, the chains they make.

#include <vector>

#include "framedesk.h"
#include "vxk/chain.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"

namespace frtest {

class TextFrames : public FrameModule {
protected:
    void SetUp() override
    {
        FrameModule::SetUp();
        ASSERT_EQ(pgm_wi(0, &wh, nullptr), 0);
        ASSERT_EQ(pgm_ord(0, &ord, &wid), 0);
        mm->basem = mca_basem();
    }
    void TearDown() override
    {
        click(8, 9);  // no mode left behind
        FrameModule::TearDown();
    }
    // A text frame of 30 x 20 mm with its corner at (x, y) mm.
    int32_t text_at(int x, int y, bool sel = false) { return text_frame(x * 10000, y * 10000, 300000, 200000, sel); }
    static void deselect_all()
    {
        for (int32_t f : frames_of(page_sub()))
            vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }
    static void only(int32_t f)
    {
        deselect_all();
        select(f);
    }
    static uint8_t stype_of(int32_t f) { return vxt::read_rec<GSH>(vxt::data_of(f)).stype; }
    static void set_stype(int32_t f, uint8_t st)
    {
        vxt::edit<GSH>(vxt::data_of(f), [&](GSH& g) { g.stype = st; });
    }
    // The frames of f's chain from its first.
    static std::vector<int32_t> chain(int32_t f)
    {
        int32_t first = 0;
        EXPECT_EQ(pip_start(f, &first, nullptr), 0);
        std::vector<int32_t> v{first};
        for (int32_t n = 0; pip_next(v.back(), &n, nullptr) == 0 && n && v.size() < 20;)
            v.push_back(n);
        for (int32_t& h : v)
            h |= 2;
        return v;
    }
    static std::vector<int32_t> frames(std::initializer_list<int32_t> l)
    {
        std::vector<int32_t> v;
        for (int32_t h : l)
            v.push_back(h | 2);
        return v;
    }

    int16_t wx(int32_t x) const { return int16_t(wid.cox + wid.rxoff + mca_m(x, MEA_BASE, MEA_PIXEL, 0, ord.dpix)); }
    int16_t wy(int32_t y) const { return int16_t(wid.coy + wid.ryoff + mca_m(y, MEA_BASE, MEA_PIXEL, 0, ord.dpiy)); }
    // A mouse event at window pixel (x, y) as the document window sends it, through the redirect
    // lists.
    void mouse(uint8_t type, int16_t x, int16_t y, int16_t but = 1)
    {
        EVD e{};
        e.t.type = type;
        e.hwnd = wh;
        e.mousex = x;
        e.mousey = y;
        e.mbut = but;
        e.nclicks = 1;
        e.source = 3;
        evn_disp(-1, &e);
    }
    // A click in the middle of frame f, then the mouse moved a little.
    void click_frame(int32_t f, int16_t but = 1)
    {
        const FRH r = vxt::frame(f);
        const int16_t x = wx(r.xpos + int32_t(r.width / 2)), y = wy(r.ypos + int32_t(r.height / 2));
        mouse(EV_CLICK, x, y, but);
        mouse(EV_MPOS, int16_t(x + 1), y, 0);
    }

    HWND wh = nullptr;
    ORD ord{};
    WID wid{};
};

}  // namespace frtest
