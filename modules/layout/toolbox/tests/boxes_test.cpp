// Each box of the line-frame, raster-area and toolbox modules as the user sees it, and the box
// following the program's default after an update notice.

#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "toolboxdesk.h"
#include "vxk/measure.h"

namespace {

using tbtest::kLine;
using tbtest::kMm;
using tbtest::kRaster;
using tbtest::kToolbox;
using tbtest::ModuleDesk;

class Boxes : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        mm->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
        mm->basem = mca_basem();
        vxt::edit<LIF>(mm->hlif, [](LIF& l) {
            l.lntype = 4;
            l.shdir = 8;
            l.shadx = l.shady = 2 * kMm;
            l.lwidth = 2000;
            l.ldef.lstyle = 2;
            l.ldef.lend = 1;
        });
        vxt::edit<RAF>(mm->hraf, [](RAF& a) {
            a.ratype = 7;
            a.shdir = 4;
            a.xrad = a.yrad = 3 * kMm;
            a.lwidth = 3000;
        });
    }
    // Whether the item at (x, y) of the shown box looks pressed (its light face).
    bool looks_pressed(HWND h, int x, int y)
    {
        vxwin_run_until_idle();
        HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, x + 3, y + 3 + GetSystemMetrics(SM_CYCAPTION));
        ReleaseDC(h, dc);
        return c == RGB(224, 224, 224);
    }
    // The window's caption and the given box areas (box coordinates) hold text.
    static std::vector<RECT> texts(HWND h, std::vector<RECT> areas)
    {
        RECT w;
        GetWindowRect(h, &w);
        const int top = GetSystemMetrics(SM_CYCAPTION) + 1;
        std::vector<RECT> out{RECT{0, 0, w.right - w.left, top + 2}};
        for (RECT r : areas)
            out.push_back(RECT{r.left + 1, r.top + top, r.right + 1, r.bottom + top});
        return out;
    }
};

// The colour list's names and the fields' numbers come from the font renderer.
const RECT kShadowTexts[] = {{29, 27, 110, 163}, {16, 170, 106, 216}};

TEST_F(Boxes, LineBoxes)
{
    HWND h = box_window(kLine);
    EXPECT_TRUE(looks_pressed(h, 37, 62)) << "line type 4";
    struct Shot {
        int sub;
        const char* name;
        std::vector<RECT> areas;
    };
    const Shot shots[] = {
        {0, "line_types", {}},
        {2, "line_shadow", {kShadowTexts[0], kShadowTexts[1]}},
        {4, "line_style", {{29, 27, 110, 131}, {2, 140, 106, 161}}},
    };
    for (const Shot& s : shots) {
        tab(kLine, s.sub);
        vxwin_run_until_idle();
        kwin::expect_picture(h, s.name, texts(h, s.areas));
    }
}

TEST_F(Boxes, RasterAreaBoxes)
{
    HWND h = box_window(kRaster);
    EXPECT_TRUE(looks_pressed(h, 37, 25 + 2 * 37)) << "octagon";
    struct Shot {
        int sub;
        const char* name;
        std::vector<RECT> areas;
    };
    const Shot shots[] = {
        {0, "area_shapes", {}},
        {2, "area_shadow", {kShadowTexts[0], kShadowTexts[1]}},
        {4, "area_fill", {{2, 34, 108, 55}, {29, 62, 110, 206}}},
        {6, "area_border", {{29, 27, 110, 155}, {2, 167, 106, 188}}},
    };
    for (const Shot& s : shots) {
        tab(kRaster, s.sub);
        vxwin_run_until_idle();
        kwin::expect_picture(h, s.name, texts(h, s.areas));
    }
}

TEST_F(Boxes, ToolboxBoxes)
{
    HWND h = box_window(kToolbox);
    for (const auto& [sub, name] : {std::pair{0, "toolbox_move"}, {2, "toolbox_convert"}}) {
        tab(kToolbox, sub);
        vxwin_run_until_idle();
        kwin::expect_picture(h, name, texts(h, {}));
    }
}

// The box shows the default anew after the update notice.
TEST_F(Boxes, LineBoxFollowsTheDefault)
{
    HWND h = box_window(kLine);
    vxt::edit<LIF>(mm->hlif, [](LIF& l) { l.lntype = 15; });
    notice(kLine);
    EXPECT_TRUE(looks_pressed(h, 0, 25 + 5 * 37));
    EXPECT_FALSE(looks_pressed(h, 37, 62));
}

}  // namespace
