#pragma once
// The text module's tests: a document open in its window with Liberation Sans, two layout pages
// and a chain of three text frames (frames 1 and 2 on page 1, frame 3 on page 2) holding about
// 2 KB of text that overflows the chain: a style change, a ruler in frame 2 and a right-to-left
// run. The module's code runs in the test itself (its library, with the module's resources) or
// loaded through the kernel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/events.h"
// After the kernel headers it relies on.
#include "moduledesk.h"
#include "mstart.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "text.h"
#include "text/tests/linefix.h"
#include "vxk/chain.h"
#include "vxk/clipboard.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/tree.h"
#include "vxk/ttf.h"
#include "vxk/window.h"
#include "vxwin/testing.h"

namespace tt {

using std::string;
constexpr int32_t kMm = 10000;

inline string module_path() { return string(VX_MODULE_DIR) + "/text.vxm"; }

class TextDesk : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        vxt::load_builtin_defaults(false);
        ttf_init(nullptr);
        fnt_init();
        char path[260] = {};
        fx::kLiberationSans.copy(path, sizeof path - 1);
        int32_t sans = 0;
        ASSERT_EQ(fnt_load(path, 0, &sans, nullptr), 0);
        fonts = vxt::make(RK_GSL, RK_FNT);
        ASSERT_EQ(dsm_link(sans, fonts), 0);
        mm = set_mmpb();
        mm->hfntlst = fonts;
        mm->visible |= 0x20FF;
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(mod_c_init(), 0);
        alerts_text.clear();
        vxk_seam::set_alert_hook(record);
        doc = open_doc();
        build();
    }
    void TearDown() override
    {
        xmd_exit();
        screen_.stop();
        ttf_close();
        DocWindowTest::TearDown();
    }

    static int16_t record(const vxk_seam::AlertView& v)
    {
        alerts_text.push_back(v.n >= 0 ? "#" + std::to_string(v.n) : v.caption);
        return 1;
    }

    static int32_t style(uint32_t size, uint32_t flags = lx::kKerned)
    {
        STYD sd{};
        sd.flags = flags;
        sd.fheight = size;
        sd.confac = 100000;
        const int32_t h = vxt::make(RK_STY, 1);
        EXPECT_EQ(emm_put(h, sizeof(GSH), sizeof sd, &sd), 0);
        return h;
    }
    static string words(int n, const string& w)
    {
        string s;
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + w + std::to_string(i % 10);
        return s;
    }
    // A text frame of page `sub` holding htxt.
    static int32_t frame(int32_t sub, int32_t x, int32_t y, uint32_t w, uint32_t h, int32_t htxt)
    {
        const int32_t f = vxt::make_frame(sub, x, y, w, h, RK_FTX);
        vxt::link(htxt, vxt::data_of(f));
        const int32_t l = vxt::make(RK_LDS);
        vxt::edit<LDS>(l, [](LDS& d) { d.txtstart = 0; });
        vxt::link(l, vxt::data_of(f));
        return f;
    }
    static void join(int32_t a, int32_t b)
    {
        const int32_t fa = vxt::data_of(a), fb = vxt::data_of(b);
        EXPECT_EQ(emm_put(fa, offsetof(FTX, pipe_fto), 4, &b), 0);
        EXPECT_EQ(emm_put(fb, offsetof(FTX, pipe_ffrom), 4, &a), 0);
    }

    void build()
    {
        const DOC d = vxt::read_rec<DOC>(doc);
        const int32_t master = vxt::Doc::list(d.mpglst)[0];
        pages = vxt::Doc::list(d.lpglst);
        while (pages.size() < 2) {
            int32_t h = 0;
            ASSERT_EQ(dom_crpgh(0, -1, &h, nullptr, master, 0, nullptr, nullptr), 0);
            vxt::link(h, d.lpglst);
            pages.push_back(h);
        }
        // The page that shows the text's page number: its field holds that number.
        vxt::edit<PGH>(pages[0], [](PGH& p) { p.number = 12; });
        const int32_t s0 = style(4 * kMm), s1 = style(6 * kMm), s2 = style(4 * kMm, lx::kKerned | STF_RTL);
        lx::RulerSpec r1;
        r1.lmg = 0;
        lx::RulerSpec r2;
        r2.lmg = 5 * kMm;
        ruler2 = r2.bytes();
        const string head = r1.bytes() + tx::style(0);
        text = head + words(30, "alpha") + tx::code(CC_PARA) + tx::style(1) + words(6, "Big") + tx::style(0) + " " +
               words(50, "beta") + tx::code(CC_PARA) + ruler2 + tx::style(0) + words(10, "gamma") + " " + tx::style(2) +
               "rtl run" + tx::style(0) + " page " + tx::field(CC_PGNUM, "12") + tx::code(CC_PARA) + tx::code(CC_PARA) +
               words(160, "delta") + tx::code(CC_PARA);
        first_char = int32_t(head.size());
        htxt = tx::make_text(text, {s0, s1, s2});
        const int32_t sub1 = vxt::first_sub(pages[0]), sub2 = vxt::first_sub(pages[1]);
        f = {frame(sub1, 20 * kMm, 20 * kMm, 80 * kMm, 50 * kMm, htxt),
             frame(sub1, 20 * kMm, 100 * kMm, 80 * kMm, 50 * kMm, htxt),
             frame(sub2, 20 * kMm, 20 * kMm, 80 * kMm, 50 * kMm, htxt)};
        join(f[0], f[1]);
        join(f[1], f[2]);
        ASSERT_GE(tfm_format(nullptr, f[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        ruler_at = int32_t(text.find(ruler2));
    }

    // The text range [start, end) of frame i as the formatter set it.
    std::pair<int32_t, int32_t> range(size_t i) const
    {
        const LDS l = vxt::read_rec<LDS>(vxt::read_rec<FTX>(vxt::data_of(f[i])).lds);
        return {l.txtstart, l.txtstart + l.txtsize};
    }
    static void select(int32_t hfrh, bool on = true)
    {
        vxt::edit<FRH>(hfrh, [on](FRH& r) {
            r.hd.gstat = on ? uint8_t(r.hd.gstat | FRH_SELECTED) : uint8_t(r.hd.gstat & ~FRH_SELECTED);
        });
    }
    static uint8_t gstat(int32_t hfrh) { return vxt::read_rec<FRH>(hfrh).hd.gstat; }

    static inline std::vector<string> alerts_text;
    MMPB* mm = nullptr;
    int32_t fonts = 0, doc = 0, htxt = 0, first_char = 0, ruler_at = 0;
    std::vector<int32_t> pages, f;
    string text, ruler2;

private:
    ScreenScratch screen_;
};

// The module's code in the test itself, with the module's resources for its alerts.
class InProcess : public TextDesk {
protected:
    void SetUp() override
    {
        TextDesk::SetUp();
        inst_ = LoadLibraryA(module_path().c_str());
        ASSERT_NE(inst_, nullptr);
        _hModule = inst_;
        pmmpb = set_mmpb();
        lg_boxes();
        pdt = lg_d();
        *pdt = D_TED{};
        pdt->dstate = TS_TEXT;
        ASSERT_EQ(update_par(), 0);
    }
    void TearDown() override
    {
        if (pdt->state)
            llf_delted(nullptr, nullptr, pdt, 0);
        _hModule = nullptr;
        FreeLibrary(inst_);
        TextDesk::TearDown();
    }
    // Enters frame i of the chain as a click or a module change does.
    int32_t enter(size_t i, int16_t dflag = 0) { return llf_fnframe(pages[i < 2 ? 0 : 1], f[i], pdt, dflag); }
    // The document window's client pixels.
    static std::vector<COLORREF> pixels()
    {
        vxwin_run_until_idle();
        RECT rc;
        GetClientRect(wh_doc, &rc);
        HDC dc = GetDC(wh_doc);
        std::vector<COLORREF> v;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                v.push_back(GetPixel(dc, x, y));
        ReleaseDC(wh_doc, dc);
        return v;
    }
    // The cursor's text offset and frame.
    int32_t cursor_toff() const
    {
        E_CELL c{};
        EXPECT_EQ(llp_cell(pdt->c.pos.l.hcoff, pdt->c.pos.c.num, &c), 0);
        return c.toff;
    }
    D_TED* pdt = nullptr;

private:
    HINSTANCE inst_ = nullptr;
};

}  // namespace tt
