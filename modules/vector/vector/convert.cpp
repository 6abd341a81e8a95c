// Raster-area and line frames taken up as vector frames in place: the frame's data object is
// replaced by an object group drawing the same shape (its shadow first), its rotation moved into
// deg for the objects, and the old data kept until the editor closes.
//
// The frame header changes only once the group is built and linked in its place, so a failure
// leaves the frame as it was.

#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/window.h"

namespace vec {

namespace {

constexpr uint16_t kNoShadow = 4;

// What the two kinds of frame give the conversion.
struct Source {
    LDEF ldef;
    uint32_t lwidth;
    RDEF area, line, shadow;
    uint32_t shadx, shady;
    uint16_t shdir;
    uint8_t ftype;
    uint32_t xrad = 0, yrad = 0;
};

void put(std::vector<uint8_t>& b, const void* p, size_t n)
{
    const uint8_t* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
}

// The group's bytes behind its GSH: its size, the objects and the end word.
std::vector<uint8_t> build_group(const Source& s, const int16_t* path, uint32_t W, uint32_t H)
{
    const uint32_t n = path_size(path);
    const bool shadow = s.shdir != kNoShadow;
    std::vector<uint8_t> b;
    const uint32_t head[4] = {W, H, 0, 0};
    put(b, head, sizeof head);
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof(VOH) + n);
    v.width = v.height = uint16_t(kFull);
    // The shape keeps the frame's size before the shadow enlarged it, as the frame drew it.
    if (shadow) {
        v.width = uint16_t(mca_qmul(kFull, int32_t(W - s.shadx), int32_t(W)));
        v.height = uint16_t(mca_qmul(kFull, int32_t(H - s.shady), int32_t(H)));
    }
    const bool left = s.shdir == 0 || s.shdir == 3 || s.shdir == 6, top = s.shdir < 3;
    v.ldef = s.ldef;
    v.ldef.ftype = s.ftype;
    v.ldef.width = uint16_t(get_lwidthvnr(int32_t(s.lwidth), int32_t(W), int32_t(H)));
    auto object = [&](bool at_left, bool at_top, RDEF ar, RDEF lr) {
        v.xpos = int16_t(at_left ? 0 : kFull - v.width);
        v.ypos = int16_t(at_top ? 0 : kFull - v.height);
        v.ardef = ar;
        v.lrdef = lr;
        put(b, &v, sizeof v);
        put(b, path, n);
    };
    if (shadow) {
        object(left, top, s.shadow, s.shadow);
        object(!left, !top, s.area, s.line);
    } else {
        object(true, true, s.area, s.line);
    }
    const int16_t end = 255;
    put(b, &end, 2);
    return b;
}

// The conversion of fr into a group in its data's place; *pkept the data taken out.
int32_t convert(const Source& s, int16_t shape, bool line, int32_t* pkept)
{
    FRH h;
    int32_t r = emm_get(fr.hfrh, 0, sizeof h, &h);
    if (r < 0)
        return stat = r;
    uint32_t W = h.width, H = h.height;
    if (s.shdir != kNoShadow) {
        W += s.shadx;
        H += s.shady;
    }
    // The shape's path, in the shape's own box, is the kernel's static table: copied at once.
    const int16_t* p = line ? pgo_lpath(shape, h.width, h.height, 0, 0, s.lwidth, s.lwidth)
                            : pgo_rpath(shape, h.width, h.height, s.xrad, s.yrad);
    std::vector<int16_t> path(p, p + path_size(p) / 2);
    std::vector<uint8_t> body;
    try {
        body = build_group(s, path.data(), W, H);
    } catch (const std::bad_alloc&) {
        return stat = EMM_ENOMEM;
    }
    int32_t hgr = 0;
    if ((r = dsm_ocreate(RK_OGR, 0, &hgr)) < 0)
        return stat = r;
    const uint32_t at = sizeof(GSH);
    if ((r = emm_resz(hgr, uint32_t(at + body.size()), nullptr)) < 0 ||
        (r = emm_put(hgr, at, uint32_t(body.size()), body.data())) < 0 || (r = dsm_overlink(fr.hdat, hgr, fr.hfrh)) < 0) {
        dsm_odelete(hgr);
        return stat = r;
    }
    convFrh = h;
    deg = h.angle / 100.0;
    h.angle = 0;
    h.width = W;
    h.height = H;
    if (s.shdir != kNoShadow) {
        h.owidth += s.shadx;
        h.oheight += s.shady;
    }
    emm_put(fr.hfrh, 0, sizeof h, &h);
    *pkept = fr.hdat;
    fr.hdat = hgr;
    fr.type = RK_OGR;
    return 0;
}

template <class T>
int32_t read_data(T* d)
{
    uint32_t size = 0;
    int32_t r = emm_size(fr.hdat, &size);
    if (r < 0)
        return r;
    if (size < sizeof *d)
        return OGR_EDAMAGED;
    return emm_get(fr.hdat, 0, sizeof *d, d);
}

// Puts back the data kept and the frame's place, size and turn; the group goes.
int32_t unconvert(int32_t kept)
{
    FRH h;
    const int32_t hgr = fr.hdat;
    if ((stat = emm_get(fr.hfrh, 0, sizeof h, &h)) < 0)
        return -1;
    // The header's other fields (its cache above all) stay what they are now.
    std::memcpy(&h.xpos, &convFrh.xpos, offsetof(FRH, wrmode) - offsetof(FRH, xpos));
    if ((stat = emm_put(fr.hfrh, 0, sizeof h, &h)) < 0 || (stat = dsm_overlink(hgr, kept, fr.hfrh)) < 0)
        return -1;
    fr.hdat = kept;
    const int32_t r = dsm_odelete(hgr);
    dom_mark(fr.hfrh);
    return r < 0 ? (stat = r, -1) : r;
}

}  // namespace

uint32_t path_size(const int16_t* p)
{
    uint32_t n = 0;
    for (;; ) {
        const int16_t code = p[n / 2];
        if (code < 0 || code > 4)
            return n + 2;
        n += code <= 1 ? 6 : 14;
    }
}

int32_t conv_rasterframe()
{
    RAF d;
    int32_t r = read_data(&d);
    if (r < 0)
        return stat = r;
    const Source s{d.ldef, d.lwidth, d.arast, d.lrast, d.srast, d.shadx, d.shady, d.shdir, 1, d.xrad, d.yrad};
    return convert(s, int16_t(d.ratype), false, &hRasSeg);
}

int32_t conv_lineframe()
{
    LIF d;
    int32_t r = read_data(&d);
    if (r < 0)
        return stat = r;
    const Source s{d.ldef, d.lwidth, d.lrast, d.lrast, d.srast, d.shadx, d.shady, d.shdir, 2};
    return convert(s, int16_t(d.lntype), true, &hLifSeg);
}

int32_t ConvertVvgToRaster() { return unconvert(hRasSeg); }

int32_t ConvertVvgToLine() { return unconvert(hLifSeg); }

}  // namespace vec
