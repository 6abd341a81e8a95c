// What the text-frame editing module is doing: its cursor, block and ruler in a chain, and the
// changes it must hear of.

#include "store/frames.h"
#include "vxk/chain.h"
#include "vxk/memory.h"
#include "vxk/events.h"
#include "vxk/module.h"
#include "vxk/store.h"
#include "walk.h"

using namespace vxk_text;

namespace {

// The module that edits text in frames.
int32_t editor() { return evn_mfind(vx_fourcc("xLTE"), nullptr); }

// Whether two frames belong to the same chain: they share its first frame.
bool same_chain(int32_t a, int32_t b)
{
    int32_t fa = 0, fb = 0;
    if (a <= 0 || b <= 0)
        return false;
    if (pip_start(a, &fa, nullptr) < 0 && (fa = a) == 0)
        return false;
    if (pip_start(b, &fb, nullptr) < 0 && (fb = b) == 0)
        return false;
    return (fa >> 2) == (fb >> 2);
}

}  // namespace

int32_t txt_einfo(MXFP_LE_INFO* pp)
{
    if (int32_t id = editor())
        return xmd_xfunc(id, 0, pp);
    pp->htxt = 0;
    pp->cursor.hfrh = pp->blstart.hfrh = pp->blend.hfrh = pp->ruler.hfrh = 0;
    return 0;
}

int32_t txt_echange(MXFP_LE_CHANGE* pp)
{
    int32_t id = editor();
    return id ? xmd_xfunc(id, 1, pp) : XMD_ENOTLOADED;
}

int32_t txt_edcheck(int32_t hfrh, int32_t* phtxt, int32_t* pbs, int32_t* pbe, int32_t* pcp, int32_t* prs,
                    int32_t* pre)
{
    for (int32_t* p : {pbs, pbe, pcp, prs, pre}) {
        if (p)
            *p = -1;
    }
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    if (phtxt)
        *phtxt = ftx.text;
    MXFP_LE_INFO info{};
    if ((r = txt_einfo(&info)) < 0)
        return r;
    int32_t mine = info.cursor.hfrh ? info.cursor.hfrh : info.blstart.hfrh ? info.blstart.hfrh : info.ruler.hfrh;
    if (!same_chain(hfrh, mine))
        return 0;
    auto pos = [](const LE_POS& lp, int32_t v, int32_t* p) {
        if (p && lp.hfrh)
            *p = v;
    };
    pos(info.blstart, info.blstart.toff, pbs);
    pos(info.blend, info.blend.toff, pbe);
    pos(info.cursor, info.cursor.toff, pcp);
    if (info.ruler.hfrh && info.ruler.roff >= 0) {
        pos(info.ruler, info.ruler.roff, prs);
        // The ruler's end: its offset and the size of its code in the text.
        uint8_t* pt;
        uint32_t size;
        if (pre && x_txtinfo(ftx.text, &pt, &size, nullptr, 0) == 0) {
            uint32_t at = static_cast<uint32_t>(info.ruler.roff);
            uint32_t n = at < size ? elem_size(pt + at, size - at) : 0;
            if (n)
                *pre = info.ruler.roff + static_cast<int32_t>(n);
            emm_eread(ftx.text);
        }
    }
    return 0;
}
