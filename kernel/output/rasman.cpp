// The raster manager: the screen colour index of a colour for a target, the standard tone tables
// and the paper value of a raster.

#include "output/rasterint.h"
#include "vxk/raster.h"

namespace {

uint32_t luminance(const RDEF& c) { return (30000u * c.red + 59000u * c.green + 11000u * c.blue + 50000u) / 100000u; }

// Red's top three bits, green's top three, blue's top two.
uint32_t index332(const RDEF& c) { return (c.red & 0xE0u) | ((c.green & 0xE0u) >> 3) | (c.blue >> 6); }

}  // namespace

int32_t ras_color(RDEF rdef, const ORD* pord, int16_t, int32_t* pindex)
{
    *pindex = 0;
    if (rdef.spec != 0 || !pord)
        return 0;
    const bool white = rdef.red == 255 && rdef.green == 255 && rdef.blue == 255;
    if (pord->esize == 0) {
        *pindex = (pord->flags & 0x40) ? static_cast<int32_t>(luminance(rdef)) : white ? 0 : 1;
        return 0;
    }
    if (pord->esize == 1 && (pord->flags & ORD_PALETTE) == ORD_PALETTE) {
        *pindex = 16 + rdef.red / 51 * 36 + rdef.green / 51 * 6 + rdef.blue / 51;
        return 0;
    }
    uint32_t v = (pord->esize == 1 && !(pord->flags & 0x40)) ? luminance(rdef) : index332(rdef);
    // Paper and ink change places at the two ends of the scale.
    if (v == 0)
        v = 1;
    else if (v == 255)
        v = 0;
    else if (v == 1)
        v = 255;
    *pindex = static_cast<int32_t>(v);
    return 0;
}

// ---- tone tables ----

namespace {

constexpr uint32_t kWhite = 0xFFFFFF00u;

struct Tables {
    uint8_t b_y[2] = {0x00, 0xFF};
    uint8_t b_y_r[2] = {0xFF, 0x00};
    uint32_t b_l[2] = {0, kWhite};
    uint32_t b_l_r[2] = {kWhite, 0};
    uint8_t y_y[256]{}, y_y_r[256]{};
    uint32_t y_l[256]{}, y_l_r[256]{};
    constexpr Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            y_y[i] = static_cast<uint8_t>(i);
            y_y_r[i] = static_cast<uint8_t>(255 - i);
            y_l[i] = i << 24 | i << 16 | i << 8;
            y_l_r[i] = (255 - i) << 24 | (255 - i) << 16 | (255 - i) << 8;
        }
    }
};

// Never written: RTTB holds a plain pointer because callers build tables of their own as well.
Tables g_tab;

}  // namespace

const RTTB tt_b_y{g_tab.b_y, 0, 0, 1, 2};
const RTTB tt_b_y_r{g_tab.b_y_r, 0, 0, 1, 2};
const RTTB tt_b_l{g_tab.b_l, 0, 0, 3, 2};
const RTTB tt_b_l_r{g_tab.b_l_r, 0, 0, 3, 2};
const RTTB tt_y_y{g_tab.y_y, 0, 1, 1, 256};
const RTTB tt_y_y_r{g_tab.y_y_r, 0, 1, 1, 256};
const RTTB tt_y_l{g_tab.y_l, 0, 1, 3, 256};
const RTTB tt_y_l_r{g_tab.y_l_r, 0, 1, 3, 256};

const RTTB* ras_tt(int16_t sesize, int16_t desize, int16_t rev, int32_t)
{
    const int s = sesize & 3, d = desize & 3;
    if (s == 0 && d == 1)
        return rev ? &tt_b_y_r : &tt_b_y;
    if (s == 0 && d == 3)
        return rev ? &tt_b_l_r : &tt_b_l;
    if (s == 1 && d == 1)
        return rev ? &tt_y_y_r : &tt_y_y;
    if (s == 1 && d == 3)
        return rev ? &tt_y_l_r : &tt_y_l;
    return nullptr;
}

const RTTB* ras_lintt() { return &tt_y_y; }

int32_t ras_back(const ORD* pord)
{
    if ((pord->flags & ORD_INVERTED) || pord->htlt)
        return 0;
    return (pord->esize & 3) == 3 ? static_cast<int32_t>(kWhite) : -1;
}
