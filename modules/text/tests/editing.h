#pragma once
// Editing the test chain as the user does: key, mouse and clipboard events handed to the module's
// event table, alerts answered from a list, window points of text offsets, and the text as it
// stands.

#include "tables.h"
#include "textdesk.h"
#include "vxk/docfile.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/screen.h"

namespace tt {

// Text with the formatter's soft line ends as the spaces they stand for, so that texts set anew
// compare.
inline string plain(string s)
{
    for (char& c : s)
        if (c == char(CC_SEOL))
            c = ' ';
    return s;
}


class Editing : public InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        answers.clear();
        vxk_seam::set_alert_hook(answer);
        h_key = 0;
        ed_mode = 0;
        search_flag = mod_blstart = 0;
        mm->key_delay = 0;
        mm->txtdrag = 0;
        ASSERT_EQ(enter(0, 1), 0);
        // As the formatter left it, with its line ends.
        text = now();
    }

    // Alerts answer the next button of the list, else their first.
    static int16_t answer(const vxk_seam::AlertView& v)
    {
        record(v);
        if (answers.empty())
            return 1;
        const int16_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static inline std::vector<int16_t> answers;

    static int32_t send(EVD& e) { return mod_event(nullptr, &e); }
    static int32_t key(int kcode)
    {
        EVD e{};
        e.t = EVT{EV_KEY, 0, 0, 0, 0};
        e.kcode = int16_t(kcode);
        return send(e);
    }
    static void type(const string& s)
    {
        for (char c : s)
            key(uint8_t(c));
    }
    // A position event with the buttons held.
    static int32_t mpos(POINT p, int16_t held = 0, uint16_t shift = 0)
    {
        EVD e{};
        e.t = EVT{EV_MPOS, 0, 0, 0, 0};
        e.mousex = int16_t(p.x);
        e.mousey = int16_t(p.y);
        e.mbut = held;
        e.shift = shift;
        return send(e);
    }
    // A button event: the button, the clicks counted and the buttons still held.
    static int32_t press(POINT p, int16_t but = 1, int16_t clicks = 1, int16_t held = 0, uint16_t shift = 0)
    {
        EVD e{};
        e.t = EVT{uint8_t(shift ? EV_MCLICK : EV_CLICK), 0, 0, 0, 0};
        e.mousex = int16_t(p.x);
        e.mousey = int16_t(p.y);
        e.mbut = but;
        e.nclicks = clicks;
        e.curbut = held;
        e.shift = shift;
        return send(e);
    }
    // A position event after the key delay, outside every frame: the typed keys are applied.
    static int32_t pause()
    {
        vxwin_run_for(DWORD(std::max<int32_t>(pmmpb->key_delay, 0) + 10));
        return mpos(POINT{2, 2});
    }

    // The window point of the cell at text offset toff, a third into the cell; where a character
    // is only a few pixels wide, that pixel can map into the cell's right half (meaning "after
    // it") or the next cell, so the pixel is moved until the program maps it into the left half.
    POINT at(int32_t toff)
    {
        D_POS p{};
        int32_t t = toff;
        EXPECT_EQ(llp_crpos(pdt->f.hfrh ? pdt->f.hfrh : f[0], &t, pdt, &p, 0), 0) << toff;
        int32_t x = 0, y = 0, w = 0, h = 0, fx = 0, fy = 0;
        llp_xywh(&p, &x, &y, &w, &h, 0);
        llf_xywh(nullptr, p.f.hfrh, &fx, &fy, nullptr, nullptr);
        const int32_t hfrh = p.f.hfrh;
        llp_delpos(&p);
        const POINT guess{fx + mca_m(x + w / 3, MEA_BASE, MEA_PIXEL, 0, o_doc.dpix),
                          fy + mca_m(y + h / 2, MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy)};
        FRH fr{};
        if (emm_get(hfrh, 0, sizeof fr, &fr) < 0)
            return guess;
        for (int32_t dx : {0, 1, -1, 2, -2}) {
            int32_t bx = 0, by = 0;
            int16_t onpage = 0;
            if (dem_mpos(wh_doc, &o_doc, int16_t(guess.x + dx), int16_t(guess.y), &bx, &by, &onpage) < 0)
                break;
            const int32_t rel = bx - fr.xpos;
            if (rel >= x && rel < x + w / 2)
                return POINT{guess.x + dx, guess.y};
        }
        return guess;
    }
    // Selects the ruler code at toff as ruler editing does: a position whose cell is the code.
    void select_ruler(int32_t toff)
    {
        const uint32_t size = uint32_t(txt_fskip(reinterpret_cast<const uint8_t*>(now().data()) + toff));
        E_CELL c{0, 0, 0, 0, toff, -1, 0, size};
        llp_initpos(&pdt->r.pos, &pdt->f);
        ASSERT_EQ(llg_table(1, sizeof c, &c, &pdt->r.pos.l.hcoff), 0);
        pdt->r.valid = 1;
    }
    string now() const
    {
        const ltx::TextLock t(htxt);
        return string(reinterpret_cast<const char*>(t.data()), t.size());
    }
    static int32_t toff_of(const D_POS& p)
    {
        int32_t t = -1;
        EXPECT_EQ(llp_toff(&p, &t), 0);
        return t;
    }
    std::pair<int32_t, int32_t> block() const
    {
        return {std::min(toff_of(pdt->b.start), toff_of(pdt->b.end)), std::max(toff_of(pdt->b.start), toff_of(pdt->b.end))};
    }
    static int client_width()
    {
        RECT rc;
        GetClientRect(wh_doc, &rc);
        return rc.right;
    }
};

}  // namespace tt
