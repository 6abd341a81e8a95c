// The editor window as it paints: fills, a line, a group mapped into its box and an embedded
// frame over the other selected frame of the page, in the full view and zoomed; and the view's
// zoom and scroll limits.

#include <cstring>
#include <string>

#include "interact/tests/appwin.h"
#include "objrec.h"
#include "vecdesk.h"

namespace {

using namespace vecrec;

std::string painted(const Words& path, RDEF area, RDEF line, uint32_t ftype, uint16_t width, int16_t x, int16_t y,
                    uint16_t w, uint16_t h)
{
    return drawn(path, x, y, w, h, area, line, ftype, width);
}

std::string placed_group(const std::string& members, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    return placed(group("", members), x, y, w, h);
}

std::string placed_subframe(int16_t x, int16_t y, uint16_t w, uint16_t h) { return placed(subframe(0), x, y, w, h); }

constexpr RDEF kRed{0, 0, 220, 40, 40}, kBlue{0, 0, 30, 60, 200}, kBlack{0, 0, 0, 0, 0}, kNone{0, 2, 0, 0, 0};
const Words kBox{0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
const Words kDisc{0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15};

class Draw : public vectest::Editor {
protected:
    void open_sample()
    {
        // The other selected frame: a green raster area left of the vector frame.
        const int32_t back = frame(100000, 300000, 400000, 600000, RK_RAF);
        vxt::edit<RAF>(vxt::data_of(back), [](RAF& a) {
            a.arast = RDEF{0, 0, 40, 180, 60};
            a.lrast = a.srast = kNone;
            a.shdir = 4;
        });
        const int32_t emb = vxt::make_frame(0, 0, 0, 100000, 100000, RK_RAF);
        vxt::edit<RAF>(vxt::data_of(emb), [](RAF& a) {
            a.arast = RDEF{0, 0, 250, 200, 0};
            a.lrast = a.srast = kNone;
            a.shdir = 4;
            a.ratype = 8;
        });
        const std::string objects =
            painted(kBox, kRed, kBlack, 1, 200, 1000, 1000, 6000, 5000) +
            painted({0, 0, 16384, 1, 16384, 0, 15}, kNone, kBlue, 2, 600, 8000, 1000, 7000, 5000) +
            placed_group(painted(kDisc, kBlue, kBlack, 1, 100, 0, 0, 16384, 16384) +
                             painted(kBox, kRed, kNone, 1, 0, 8192, 8192, 8192, 8192),
                         1000, 8000, 6000, 7000) +
            placed_subframe(9000, 8000, 6000, 7000) + kEnd;
        vector_frame(600000, 200000, 1000000, 800000, objects, {emb});
        ASSERT_EQ(vec::CreateVectWindow(), 1);
        vxwin_run_until_idle();
    }
    static std::vector<RECT> caption() { return {RECT{0, 0, 400, GetSystemMetrics(SM_CYCAPTION) + 4}}; }
};

TEST_F(Draw, FullAndZoomed)
{
    open_sample();
    kwin::expect_picture(editor(), "editor_full", caption());
    // A rectangle round the group and the embedded frame.
    RECT fr = vec::frRect;
    const int32_t w = fr.right - fr.left, h = fr.bottom - fr.top;
    vec::FindZoomFactor(RECT{fr.left, fr.top + h / 2, fr.left + w, fr.bottom});
    InvalidateRect(editor(), nullptr, TRUE);
    vxwin_run_until_idle();
    EXPECT_NE(std::memcmp(&vec::cur_size, &vec::total_size, sizeof(CLR)), 0);
    kwin::expect_picture(editor(), "editor_zoomed", caption());
}

TEST_F(Draw, ZoomAndScrollLimits)
{
    open_sample();
    // In the full view no scroll code changes anything.
    const CLR full = vec::cur_size;
    for (int code : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION}) {
        SendMessageA(editor(), WM_HSCROLL, MAKEWPARAM(code, 16384), 0);
        EXPECT_EQ(std::memcmp(&vec::cur_size, &full, sizeof full), 0) << code;
    }
    // A few pixels on the frame: refused, the view as it was.
    vec::FindZoomFactor(RECT{vec::frRect.left + 5, vec::frRect.top + 5, vec::frRect.left + 7, vec::frRect.top + 7});
    EXPECT_EQ(std::memcmp(&vec::cur_size, &full, sizeof full), 0);
    // Zoomed, the thumb at the end puts the left edge at the last 16384/16385 of the way.
    // A third of the frame's width in the window's proportions, about the frame's middle.
    RECT fr = vec::frRect, c{};
    GetClientRect(editor(), &c);
    const int32_t zw = (fr.right - fr.left) / 3, zh = zw * c.bottom / c.right;
    const int32_t mx = (fr.left + fr.right) / 2, my = (fr.top + fr.bottom) / 2;
    vec::FindZoomFactor(RECT{mx - zw / 2, my - zh / 2, mx + zw / 2, my + zh / 2});
    ASSERT_LT(vec::cur_size.w, vec::total_size.w);
    SendMessageA(editor(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 16384), 0);
    const int64_t want = vec::total_size.x + (int64_t{vec::total_size.w} - vec::cur_size.w) * 16384 / 16385;
    EXPECT_NEAR(vec::cur_size.x, want, 1);
    EXPECT_EQ(vec::curHPos, 16384);
}

}  // namespace
