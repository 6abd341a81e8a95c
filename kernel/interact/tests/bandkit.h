#pragma once
// Shared by the rubber-band and frame-editor tests: the event system and the window manager with
// one document window on the desk, and a memory canvas of the window's client size that bands
// are drawn on. Band coordinates are window pixels; bx, by is the raster origin in the window.

#include <gtest/gtest.h>

#include "../../runtime/tests/desk.h"
#include "canvas.h"
#include "vxk/frmed.h"
#include "vxk/measure.h"

namespace bandkit {

class Window : public vxt::SizedCanvas<500, 400> {
protected:
    void SetUp() override
    {
        desk::start_kernel();
        mca_mset(MEA_BASE, 1, 10000);  // 0.1 micrometre
        desk::open_frame();
        ASSERT_NE(wim_init(), nullptr);
        ASSERT_EQ(wim_alloc(int32_t(vx_fourcc("_DEM")), 0, WIM_DOCKIND, &wh), 0);
        const SIZE s = desk::outer_for(wh, W, H);
        ASSERT_EQ(wim_open(wh, 0, 0, s.cx, s.cy), 0);
        vxwin_run_until_idle();
        WID wid{};
        ASSERT_EQ(wim_get(wh, &wid), 0);
        work = wid.wsize;
        bx = wid.cox + wid.rxoff;
        by = wid.coy + wid.ryoff;

        SizedCanvas::SetUp();
        ord.dpix = ord.dpiy = 254000;  // 1 pixel = 0.1 mm
    }

    void TearDown() override
    {
        if (fre_stat()) {
            FDED f{};
            f.hwind = wh;
            fre_draw(FED_ABORT, 0, 0, &f);
        }
        fre_edit(nullptr, nullptr);
        SizedCanvas::TearDown();
        wim_exit();
        desk::close_frame();
    }

    // A band on the canvas in pixel units.
    FDED band(int16_t type, uint16_t dir, CLR fr)
    {
        FDED f{};
        f.pord = &ord;
        f.dir = dir;
        f.smidx = f.dmidx = -1;
        f.hwind = wh;
        f.type = type;
        f.fr = fr;
        return f;
    }

    // The pixels the band left on the canvas.
    int inked() { return W * H - count(RGB(255, 255, 255)); }

    HWND wh = nullptr;
    CLR work{};
    int32_t bx = 0, by = 0;
};

}  // namespace bandkit
