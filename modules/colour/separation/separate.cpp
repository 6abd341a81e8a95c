// The value of a colour or of a window of 32-bit pixels on one output plate.

#include <algorithm>
#include <cstring>

#include "../common/colourlib.h"
#include "engine.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/records.h"

// Works out plate values, where 255 is bare paper, for single colours and for rows of 32-bit
// pixels. sepsingle loads a colour record, settles transparent colours and tints, and hands the
// rest to sepit, which answers from the colour's own bytes or passes its screen colour to seppic
// as a one-pixel picture. seppic turns mode, plate and colour system into an index of sepfu, and
// sep_col runs that function over a row. The functions read the shared tables in tlts, so these
// must be set before a separation and two separations must not overlap.
const uint8_t* tlts[kTables];
uint8_t lintt[256];
uint8_t white[256];
uint8_t lintabs[4][256];

namespace {

constexpr uint8_t kUnseparable = 0x40;  // CDS sstat
constexpr uint8_t kTransparent = 0x80;  // CDS sstat
constexpr uint8_t kOwnPlateOnly = 0x20; // plane sstat: the colour prints nowhere else
constexpr uint32_t kLinearise = 0x8;    // ORD flags
constexpr int kFunctions = 26;

inline uint8_t inv(uint8_t v) { return uint8_t(255 - v); }
inline uint8_t sub0(int a, int b) { return uint8_t(std::max(0, a - b)); }

using T = const uint8_t* const*;

// The grey part of an RGB pixel: the black that can replace the three inks.
inline uint8_t k0(const uint8_t* p, T t) { return std::min({inv(t[7][p[1]]), inv(t[8][p[2]]), inv(t[9][p[3]])}); }

// The bytes of an ink picture already are plate values, so the darkness of the black, 255 less its
// tone, is taken off the ink. A tone of 200 with a black of 155 gives 200 - 100 = 100; the result
// stops at 0.
inline uint8_t cR(const uint8_t* p, T t) { return sub0(t[7][p[1]], inv(t[10][p[0]])); }
// Ink pixels run cyan, yellow, magenta from byte 1, so the blue channel comes from byte 2 and the
// green one from byte 3, unlike in an RGB pixel.
inline uint8_t cB(const uint8_t* p, T t) { return sub0(t[8][p[2]], inv(t[10][p[0]])); }
inline uint8_t cG(const uint8_t* p, T t) { return sub0(t[9][p[3]], inv(t[10][p[0]])); }

template <uint8_t (*F)(const uint8_t*, T)>
int32_t row(uint32_t n, const uint8_t* s, uint8_t* d, T t)
{
    for (uint32_t i = 0; i < n; ++i, s += 4)
        d[i] = F(s, t);
    return 0;
}

uint8_t fR(const uint8_t* p, T t) { return t[7][p[1]]; }
uint8_t fG(const uint8_t* p, T t) { return t[8][p[2]]; }
uint8_t fB(const uint8_t* p, T t) { return t[9][p[3]]; }
uint8_t fMrg(const uint8_t* p, T t) { return uint8_t((80 * t[7][p[1]] + 144 * t[8][p[2]] + 32 * t[9][p[3]]) >> 8); }
uint8_t fComp(const uint8_t* p, T t)
{
    // Packs three bits of byte 1, three of byte 2 and two of byte 3 into one value: with identity
    // tables 200, 100, 50 gives 192 + 12 + 0 = 204.
    return uint8_t((t[7][p[1]] & 0xE0) | ((t[8][p[2]] >> 3) & 0x1C) | (t[9][p[3]] >> 6));
}
// The ink is the inverted channel less what the black curve takes out; it passes its linearity
// curve and is inverted to a plate value. With identity tables RGB 200, 100, 50 has a grey part of
// 55: cyan is 55 - 55 = 0 and gives 255, magenta is 155 - 55 = 100 and gives 155.
uint8_t fC(const uint8_t* p, T t) { return inv(t[4][sub0(inv(t[7][p[1]]), t[0][k0(p, t)])]); }
uint8_t fY(const uint8_t* p, T t) { return inv(t[5][sub0(inv(t[9][p[3]]), t[1][k0(p, t)])]); }
uint8_t fM(const uint8_t* p, T t) { return inv(t[6][sub0(inv(t[8][p[2]]), t[2][k0(p, t)])]); }
uint8_t fK(const uint8_t* p, T t) { return inv(t[3][k0(p, t)]); }
uint8_t fCO(const uint8_t* p, T t) { return t[4][t[7][p[1]]]; }
uint8_t fYO(const uint8_t* p, T t) { return t[5][t[9][p[3]]]; }
uint8_t fMO(const uint8_t* p, T t) { return t[6][t[8][p[2]]]; }
uint8_t fCK(const uint8_t* p, T t) { return t[10][p[0]]; }
uint8_t fCI(const uint8_t* p, T t) { return uint8_t((80 * cR(p, t) + 144 * cG(p, t) + 32 * cB(p, t)) >> 8); }
uint8_t fCComp(const uint8_t* p, T t)
{
    return uint8_t((cR(p, t) & 0xE0) | (((cG(p, t) >> 5) << 2) & 0x1C) | ((cB(p, t) >> 6) & 3));
}

// Pictures that already hold their plates need no work.
int32_t untouched(uint32_t, const uint8_t*, uint8_t*, T) { return 0; }

using SEPFU = int32_t (*)(uint32_t, const uint8_t*, uint8_t*, T);
// seppic relies on this order, adding the plate to the start of a block: 5 to 8 are the four inks
// of an RGB pixel, 11 to 13 its inks with no black taken out, 14 to 17 the bytes of an ink pixel.
const SEPFU sepfu[27] = {
    row<fR>,   row<fG>,  row<fB>,  row<fMrg>, row<fComp>, row<fC>,  row<fY>,  row<fM>,  row<fK>,
    untouched, untouched, row<fCO>, row<fYO>, row<fMO>,  row<fR>,  row<fG>,  row<fB>,  row<fCK>,
    row<cR>,   row<cB>,  row<cG>,  row<cR>,  row<cG>,   row<cB>,  row<fCI>, row<fCComp>, untouched,
};

uint32_t stride_of(uint32_t w) { return (w + 3) & ~3u; }

// A plate outside 0 to 3, such as -1 for the composite, shares the table of plate 3.
const uint8_t* lintab(int32_t plate) { return lintabs[plate < 0 || plate > 3 ? 3 : plate]; }

void fill_window(const MXFP_CS_SEP* pb, uint8_t value)
{
    const uint32_t stride = stride_of(pb->window.w);
    for (uint32_t y = 0; y < pb->window.h; ++y)
        std::memset(pb->dst + size_t(y) * stride, value, size_t(pb->window.w));
}

bool is_black(const CDS& c)
{
    const uint8_t* b = c.cd.bytes;
    switch (c.system) {
    case CS_RGB: return !tlts[7][b[1]] && !tlts[8][b[2]] && !tlts[9][b[3]];
    case CS_CYM: return tlts[7][b[1]] == 255 && tlts[8][b[2]] == 255 && tlts[9][b[3]] == 255;
    case CS_CYMK: return tlts[10][b[0]] == 255 && !tlts[7][b[1]] && !tlts[8][b[2]] && !tlts[9][b[3]];
    case CS_GREY: return tlts[10][b[3]] == 255;
    default: return false;
    }
}

int32_t sepit(MXFP_CS_SEP* pb, CDS& cds, uint8_t* intens)
{
    const ORD* o = pb->pord;
    int32_t plate = o->docplane;
    if (plate >= 0) {
        uint32_t name = 0;
        int32_t hpln = 0;
        if (const int32_t r = process_name(plate, pb->hdoc, &name, &hpln); r < 0)
            return r;
        if (!name) {
            *intens = 255;
            return 0;
        }
    }
    int32_t mode = o->mode;
    if (mode == 5) {
        mode = 3;
        int32_t stat = 0;
        plate = transcol(plate, pb->hdoc, uint32_t(o->mode), &stat);
        if (stat < 0)
            return stat;
    }
    // Mode numbers match the colour systems, so a colour defined in the output's own system is
    // read straight from its bytes. Linearisation comes first and the inversion of an ink amount
    // second.
    if (uint32_t(mode) == cds.system && plate >= 0) {
        const uint8_t* L = lintab(plate);
        const uint8_t* b = cds.cd.bytes;
        switch (mode) {
        case CS_RGB:
            if (plate <= 2) {
                *intens = L[b[1 + plate]];
                return 0;
            }
            break;
        case CS_GREY: *intens = inv(L[b[3]]); return 0;
        case CS_CYM:
            if (plate <= 2) {
                *intens = inv(L[b[1 + plate]]);
                return 0;
            }
            break;
        // Plates 0 to 2 take bytes 1 to 3, and plate 3 wraps round to byte 0, the black.
        default: *intens = inv(L[b[(plate + 1) % 4]]); return 0;
        }
    }
    // Anything else is separated from its screen colour, a picture of one RGB pixel.
    MXFP_CS_SEP one = *pb;
    one.src = reinterpret_cast<COLDEF*>(&cds.rd);
    one.swidth = 4;
    one.system = CS_RGB;
    one.window = CLR{0, 0, 1, 1};
    one.hcds = 0;
    one.dst = intens;
    return seppic(&one);
}

}  // namespace

void engine_reset()
{
    for (int i = 0; i < 256; ++i) {
        lintt[i] = uint8_t(i);
        white[i] = 255;
        for (auto& l : lintabs)
            l[i] = uint8_t(i);
    }
    tables_identity();
}

void tables_identity()
{
    for (const uint8_t*& t : tlts)
        t = lintt;
}

int32_t sep_col(uint16_t mode, uint32_t npix, const uint8_t* source, uint8_t* dest, const uint8_t* const* luts)
{
    if (mode >= kFunctions)
        return SEP_BADINDEX;
    return sepfu[mode](npix, source, dest, luts);
}

int32_t seppic(MXFP_CS_SEP* pb)
{
    const ORD* o = pb->pord;
    const CLR& w = pb->window;
    // The right edge is computed in 64 bits so that a large x or width cannot wrap. swidth counts
    // bytes: 10 pixels from x = 5 need at least 60.
    if (!o || !pb->src || !pb->dst || w.x < 0 || w.y < 0 ||
        4 * (int64_t(w.x) + w.w) > int64_t(pb->swidth))
        return SEP_BADINDEX;
    int32_t plate = o->docplane;
    if (o->mode == 5 && plate >= 0) {
        int32_t stat = 0;
        plate = transcol(plate, pb->hdoc, uint32_t(o->mode), &stat);
        if (stat < 0)
            return stat;
        if (plate < 0) {
            fill_window(pb, 255);
            return 0;
        }
    }
    // A negative docplane asks for the composite, which is packed colour in mode 1 and a weighted
    // grey otherwise.
    const int32_t mode = plate < 0 ? (o->mode == 1 ? 1 : 4) : o->mode == 5 ? 3 : o->mode;
    const int32_t sys = pb->system == CS_SPOT ? CS_CYMK : pb->system;
    const bool cmy = sys == CS_CYM || sys == CS_CYMK;
    int32_t index;
    switch (mode) {
    case 0: index = cmy ? plate + 21 : plate; break;
    case 1: index = cmy ? 25 : 4; break;
    case 2: index = cmy ? plate + 18 : plate + 11; break;
    case 3: index = cmy ? plate + 14 : plate + 5; break;
    case 4: index = cmy ? 24 : 3; break;
    default: return SEP_BADMODE;
    }
    if (index >= kFunctions)
        return SEP_BADINDEX;
    // Both entries stay changed after the return; separate() sets them again before its next run.
    if (sys == CS_CYM)
        tlts[3] = tlts[10] = white;  // a CYM pixel has no black
    const uint32_t sstride = pb->swidth & ~3u;
    const uint32_t dstride = stride_of(w.w);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(pb->src) + size_t(sstride) * size_t(w.y) + 4 * size_t(w.x);
    for (uint32_t y = 0; y < w.h; ++y) {
        const int32_t r = sep_col(uint16_t(index), uint32_t(w.w), s + size_t(y) * sstride,
                                  pb->dst + size_t(y) * dstride, tlts);
        if (r < 0)
            return r;
    }
    if (o->flags & kLinearise) {
        const uint8_t* L = lintab(plate);
        for (uint32_t y = 0; y < w.h; ++y) {
            uint8_t* d = pb->dst + size_t(y) * dstride;
            for (uint32_t x = 0; x < w.w; ++x)
                d[x] = L[d[x]];
        }
    }
    return 0;
}

int32_t sepsingle(MXFP_CS_SEP* pb)
{
    CDS c{};
    int32_t r = emm_get(pb->hcds, 0, sizeof c, &c);
    if (r < 0)
        return r;
    if ((c.hd.sstat & kUnseparable) || (c.plane && c.system != CS_GREY))
        return SEP_NOTSEP;
    if (c.hd.sstat & kTransparent)
        return RAS_NOTONPLANE;
    const ORD* o = pb->pord;
    if (!o)
        return SEP_BADINDEX;
    if (!c.plane) {
        // With nobop set, pure black is reported as absent from every plate but 3 instead of
        // coming out as paper there.
        if (o->docplane >= 0 && o->docplane != 3 && set_mmpb()->nobop && is_black(c))
            return RAS_NOTONPLANE;
        return sepit(pb, c, &pb->intens);
    }
    CDS plane{};
    if ((r = emm_get(c.plane, 0, sizeof plane, &plane)) < 0)
        return r;
    const uint8_t t = c.cd.bytes[3];
    if (o->mode == 5 && !(plane.hd.sstat & kUnseparable)) {
        uint32_t idx = 0;
        if ((r = dest_plane(pb->hdoc, c.plane, &idx)) < 0)
            return r;
        if (o->docplane >= 0 && idx == uint32_t(o->docplane)) {
            pb->intens = inv(t);
            return 0;
        }
        if (plane.hd.sstat & kOwnPlateOnly)
            return RAS_NOTONPLANE;
        pb->intens = 255;
        return 0;
    }
    // Starts as paper and receives the full plane colour. With v = 55 and a tint of 128 the sum
    // below is 55 + (127 * 200 + 127) / 255 = 155, halfway to paper; a tint of 255 keeps v and a
    // tint of 0 gives 255.
    uint8_t v = 255;
    if ((r = sepit(pb, plane, &v)) < 0 || r == RAS_NOTONPLANE)
        return r;
    // A tint is the plane's colour mixed with paper.
    pb->intens = uint8_t(v + (inv(t) * inv(v) + 127) / 255);
    return 0;
}
