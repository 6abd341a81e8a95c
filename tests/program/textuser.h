#pragma once
// The text module as a user meets it on the sample document: the program's folder with the
// module and the program's font, the module chosen from its slot of the module bar with the
// first frame of the page's text chain selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "importuser.h"
#include "modbar.h"
#include "user.h"
#include "vxk/chain.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/window.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"

#ifndef VX_SANS_REGULAR
#define VX_SANS_REGULAR ""
#endif

namespace program {

constexpr uint32_t kTextModule = vx_fourcc("TEXT");

// The folder with the setup "sample.vsf" loading the text module, the font and SAMPLE.VDK; false
// when the program's font is not installed.
inline bool sample_with_text(const std::filesystem::path& dir)
{
    if (std::string(VX_SANS_REGULAR).empty())
        return false;
    std::filesystem::create_directories(dir / "FONTS");
    std::filesystem::copy_file(VX_SANS_REGULAR, dir / "FONTS" / "ARIAL.TTF");
    write_setup(dir / "sample.vsf", {"TEXT.VXM"}, {"ARIAL.TTF"});
    std::filesystem::create_directory_symlink(std::string(VX_STAGE_DIR) + "/MODULES", dir / "MODULES");
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    return true;
}

// The first frame of the current page's text chain.
inline int32_t chain_start()
{
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t f = 0, prev = 0;
        uint8_t type = 0;
        dsm_lstsub(sub, i, &f);
        dom_frtype(f, &type, nullptr, nullptr);
        if (type == RK_FTX && pip_prev(f, &prev, nullptr) < 0)
            return f;
    }
    return 0;
}

// The stream of text htxt.
inline std::string text_stream(int32_t htxt)
{
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(htxt, &size, &off), 0);
    std::string s(size, '\0');
    EXPECT_EQ(emm_get(htxt, off, size, s.data()), 0);
    return s;
}

// Selects frame hfrh, as a click with the frame module leaves it.
inline void select_frame(int32_t hfrh)
{
    FRH h{};
    ASSERT_EQ(emm_get(hfrh, 0, sizeof h, &h), 0);
    h.hd.gstat |= 0x20;
    ASSERT_EQ(emm_put(hfrh, 0, sizeof h, &h), 0);
}

// The stream of a text frame's text.
inline std::string frame_stream(int32_t hfrh)
{
    int32_t hftx = 0;
    FTX f{};
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    EXPECT_EQ(emm_get(hftx, 0, sizeof f, &f), 0);
    return text_stream(f.text);
}

// A frame's box in the document window's client pixels.
inline RECT box(int32_t hfrh)
{
    ORD o{};
    WID w{};
    EXPECT_EQ(pgm_ord(0, &o, &w), 0);
    int32_t x = 0, y = 0;
    uint32_t cw = 0, ch = 0;
    EXPECT_EQ(mca_frsize(&o, hfrh, &x, &y, &cw, &ch, 0), 0);
    x += w.cox + w.rxoff;
    y += w.coy + w.ryoff;
    return RECT{x, y, x + int(cw), y + int(ch)};
}

// The window's pixels inside r, as 0xRRGGBB.
inline std::vector<uint32_t> picture(HWND wh, const RECT& r)
{
    HDC dc = GetDC(wh);
    std::vector<uint32_t> v;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            v.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    ReleaseDC(wh, dc);
    return v;
}

// The window maximised at 75 %, scrolled so that both frames of the chain (at 20 and 110 mm
// from the left, 160 mm from the top, 80 by 70 mm) stand in it.
// The current document shown in the view slot at the magnification of the slot's size list
// entry `size`, redrawn.
inline void view_slot_at(uint8_t size)
{
    const int32_t hdoc = pgm_gchdoc();
    uint32_t slot = 0;
    ASSERT_EQ(pgm_hi(nullptr, nullptr, &slot), 0);
    set_mmpb()->sz_idx[std::min(slot, 7u)] = size;
    ASSERT_EQ(pgm_sview(hdoc, PGM_VSLOT), 0);
    ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
}

// Where a text frame's characters stand: the text's handle, their offset in it and their count.
struct FrameText {
    int32_t text = 0;
    uint32_t off = 0, size = 0;
};
inline FrameText frame_text(int32_t hfrh)
{
    FrameText t;
    int32_t hftx = 0;
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    FTX x{};
    EXPECT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
    t.text = x.text;
    EXPECT_EQ(txt_info(x.text, &t.size, &t.off), 0);
    return t;
}

// The style codes of a frame's text in order: each style's font name, size (base units) and text
// colour's three components, and the characters behind it up to the next style code.
struct StyleRun {
    std::string font;
    int32_t height = 0;
    uint8_t colour[3] = {};
    std::string text;
};
inline std::vector<StyleRun> style_runs(int32_t hfrh)
{
    const FrameText t = frame_text(hfrh);
    std::vector<uint8_t> all(t.off + t.size);
    EXPECT_EQ(emm_get(t.text, 0, uint32_t(all.size()), all.data()), 0);
    const int32_t hdoc = pgm_gchdoc();
    std::vector<StyleRun> v;
    for (uint32_t at = t.off; at < all.size();) {
        const uint8_t c = all[at];
        if (c >= 32 && !v.empty())
            v.back().text += char(c);
        if (c == CC_STYLE && at + 6 <= all.size()) {
            const uint32_t idx = uint32_t(all[at + 2]) << 24 | uint32_t(all[at + 3]) << 16 | uint32_t(all[at + 4]) << 8 | all[at + 5];
            int32_t hsty = 0;
            // The link table: the handles, then their use counts.
            EXPECT_LT(28 + 8 * idx, t.off);
            std::memcpy(&hsty, all.data() + 28 + 4 * idx, 4);
            STY s{};
            EXPECT_EQ(emm_get(hsty, 0, sizeof s, &s), 0);
            char name[300] = "", file[300] = "";
            dom_fntname(hdoc, s.sd.fntnum, name, file);
            StyleRun r;
            r.font = name;
            r.height = s.sd.fheight;
            uint8_t cb[4];
            std::memcpy(cb, &s.sd.trdef, 4);
            std::copy(cb + 1, cb + 4, r.colour);
            v.push_back(r);
        }
        at += c < 32 ? uint32_t(std::max(1, txt_cfskip(all.data() + at))) : 1;
    }
    return v;
}

inline void show_chain(Program& p, HWND wh)
{
    ShowWindow(wh, SW_MAXIMIZE);
    p.pump();
    view_slot_at(1);
    p.pump();
    const int32_t hdoc = pgm_gchdoc();
    ORD o{};
    WID w{};
    ASSERT_EQ(pgm_ord(hdoc, &o, &w), 0);
    constexpr int32_t kMm = 10000;
    w.pname = w.pinfo = nullptr;
    w.page.x = 10 - (w.cox + mca_m(15 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix));
    w.page.y = 10 - (w.coy + mca_m(155 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    ASSERT_EQ(wim_set(wh, &w), 0);
    ASSERT_EQ(pgm_display(hdoc, 1, -1), 0);
    p.pump();
}

// Lets the program's timers run past the double-click time: the click is sent to the module as a
// button event, and the next click counts anew.
inline void settle(Program& p)
{
    p.pump();
    vxwin_run_for(600);
    p.pump();
}

// The sample document opened and the text module chosen on the first frame of its text chain,
// the chain in view: that frame, 0 (reported) when the program did not come so far.
// With "SAMPLE.VDK" alone the program starts with its staged setup, as a user's does.
inline int32_t text_module_on_sample(Program& p, const std::string& cmdline = "sample.vsf SAMPLE.VDK")
{
    EXPECT_EQ(p.open(cmdline), 0);
    EXPECT_GT(modnum(kTextModule), 0) << "text.vxm loaded";
    const int32_t first = chain_start();
    EXPECT_NE(first, 0);
    if (!first || ::testing::Test::HasFailure())
        return 0;
    select_frame(first);
    click_slot(p, kTextModule);
    show_chain(p, doc_window());
    return ::testing::Test::HasFailure() ? 0 : first;
}

// The text frames of the current page, bottom first.
inline std::vector<int32_t> text_frames()
{
    std::vector<int32_t> texts;
    for (int32_t f : page_frames()) {
        uint8_t type = 0;
        dom_frtype(f, &type, nullptr, nullptr);
        if (type == RK_FTX)
            texts.push_back(f);
    }
    return texts;
}

// The text module chosen and its cursor put into text frame f, as a click near the frame's top
// left corner puts it.
inline void cursor_into(Program& p, int32_t f)
{
    click_slot(p, kTextModule);
    const RECT b = box(f);
    vxwin_input_click(vxwin_client_point(doc_window(), b.left + 4, b.top + 6), VK_LBUTTON);
    settle(p);
}

// A new document shown at its actual size with a new text frame of width x height mm at 20, 20 mm,
// the text module's cursor put into it: the frame, 0 (reported) when it did not come so far.
inline int32_t typing_frame(Program& p, int32_t width = 80, int32_t height = 40)
{
    new_document(p);
    const int32_t f = selected_text_frame(20, 20, width, height);
    show_page(p);
    cursor_into(p, f);
    return ::testing::Test::HasFailure() ? 0 : f;
}

// The line records of text frame f, in order, and its line header in *head.
inline std::vector<LDSD> line_records(int32_t f, LDS* head = nullptr)
{
    int32_t hftx = 0;
    FTX x{};
    uint32_t size = 0;
    EXPECT_EQ(dom_frdata(f, &hftx), 0);
    EXPECT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
    EXPECT_EQ(emm_size(x.lds, &size), 0);
    if (head) {
        EXPECT_EQ(emm_get(x.lds, 0, sizeof *head, head), 0);
    }
    std::vector<LDSD> v;
    for (uint32_t off = sizeof(LDS); off + sizeof(LDSD) <= size;) {
        LDSD d{};
        EXPECT_EQ(emm_get(x.lds, off, sizeof d, &d), 0);
        if (d.offset < sizeof d)
            break;
        off += d.offset;
        v.push_back(d);
    }
    return v;
}

// Only the readable characters of a stream: the formatter's line ends as spaces, other codes left
// out.
inline std::string words(const std::string& s)
{
    std::string w;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size();) {
        if (p[at] >= 32) {
            w += char(p[at++]);
            continue;
        }
        if (p[at] == CC_SEOL)
            w += ' ';
        at += size_t(std::max(txt_fskip(p + at), 1));
    }
    return w;
}

}  // namespace program
