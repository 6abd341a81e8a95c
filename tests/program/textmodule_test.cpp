// The text module as a user meets it: the sample document open, its first text frame selected and
// the module's icon clicked; the frame is entered and the cursor stands at its first character.
// The cursor's picture (what it changes in the window) is compared with a checked-in PNG.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "../../modules/text/tests/picture.h"
#include "textuser.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/window.h"

namespace {

using program::chain_start;
using program::click_slot;
using program::modnum;
using program::Program;

std::vector<COLORREF> client_pixels(HWND wh, int w, int h)
{
    HDC dc = GetDC(wh);
    std::vector<COLORREF> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(GetPixel(dc, x, y));
    ReleaseDC(wh, dc);
    return v;
}

class TextModule : public program::UserTest {};

TEST_F(TextModule, ChosenOnATextFrameOfTheSampleDocumentItShowsTheCursor)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int num = modnum(program::kTextModule);
        ASSERT_GT(num, 0) << "text.vxm loaded";
        const int32_t first = chain_start();
        ASSERT_NE(first, 0);
        program::select_frame(first);
        HWND wh = program::doc_window();
        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        RECT rc;
        GetClientRect(wh, &rc);
        const std::vector<COLORREF> before = client_pixels(wh, rc.right, rc.bottom);

        click_slot(p, program::kTextModule);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.htxt, 0);
        EXPECT_EQ(info.cursor.hfrh, first);
        std::vector<COLORREF> after = client_pixels(wh, rc.right, rc.bottom);
        // A repaint of the window keeps it. The cursor blinks on the program's clock, which a slow
        // run can see between two pictures: a blink in between takes another try.
        bool kept = false;
        for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
            for (int wait = 0; wait < 20 && after == before; ++wait) {
                p.run_for(50);
                after = client_pixels(wh, rc.right, rc.bottom);
            }
            InvalidateRect(wh, nullptr, TRUE);
            p.pump();
            kept = after != before && client_pixels(wh, rc.right, rc.bottom) == after;
            if (!kept)
                after = client_pixels(wh, rc.right, rc.bottom);
        }
        EXPECT_TRUE(kept) << "the cursor is drawn again with the window";

        // What the module drew: the cursor and nothing else, inside the frame near its top left.
        int x0 = rc.right, y0 = rc.bottom, x1 = -1, y1 = -1;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                if (before[size_t(y) * size_t(rc.right) + size_t(x)] != after[size_t(y) * size_t(rc.right) + size_t(x)]) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "the cursor is drawn";
        EXPECT_LT(x1 - x0, 8);
        EXPECT_LT(y1 - y0, 40);
        const int w = x1 - x0 + 5, hgt = y1 - y0 + 5;
        std::vector<uint32_t> mask(size_t(w) * size_t(hgt), 0xFFFFFF);
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = x0 - 2 + x, sy = y0 - 2 + y;
                if (sx >= 0 && sy >= 0 && sx < rc.right && sy < rc.bottom &&
                    before[size_t(sy) * size_t(rc.right) + size_t(sx)] != after[size_t(sy) * size_t(rc.right) + size_t(sx)])
                    mask[size_t(y) * size_t(w) + size_t(x)] = 0;
            }
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_cursor.png", w, hgt, mask);
    });
}

}  // namespace
