// The raster manager's context: which screening, curve and separation modules are loaded, the colour
// list in force, the halftone cache list, and the stack of page and frame contexts through which the
// modules see what is being drawn.

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "output/rasterint.h"
#include "vxk/cache.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

// Keeps the ids of the loaded modules and a chain of context blocks owned by the callers, with
// riblk pointing at the one in force. ras_update looks up modules and lists, and a page begun with
// no context in force runs it first. ras_control then links blocks in and out: a page start
// remembers the context before it, a push copies the current one. ras_parblk hands the current
// handles to module calls, and ras_fndfil uses them to ask for a halftone before falling back on a
// built-in tile.
int32_t id_fgen = 0;
int32_t id_tlt = 0;
int32_t id_colsep = 0;
int32_t h_fstlst = 0;
int32_t h_rcl = 0;
RASINFO* riblk = nullptr;

namespace {

constexpr int32_t kNoContext = -21;
constexpr int32_t kNotPushed = -19;
constexpr int32_t kBadMode = -112;
constexpr int32_t kBadReply = -25;
constexpr uint8_t kHalftoneKeys = 4;  // cache list subtype of 20-byte keys
constexpr uint32_t kCurveHead = 16;   // a curve's entries behind its tone-table header

// Rows of thresholds, each ended by a 0 byte.
uint8_t g_scr[7 * 8] = {
    6,   31,  174, 235, 250, 189, 46,  0,  //
    36,  51,  138, 210, 215, 169, 67,  0,  //
    179, 153, 128, 97,  87,  118, 143, 0,  //
    245, 230, 108, 26,  16,  72,  194, 0,  //
    240, 225, 102, 21,  11,  77,  199, 0,  //
    184, 159, 123, 92,  82,  113, 148, 0,  //
    41,  57,  133, 204, 220, 164, 62,  0,
};
uint8_t g_prn[8 * 9] = {
    8,   20,  91,  224, 248, 244, 181, 40,  0,  //
    28,  51,  114, 197, 228, 204, 173, 67,  0,  //
    161, 146, 130, 118, 95,  102, 126, 138, 0,  //
    232, 208, 153, 63,  24,  48,  83,  185, 0,  //
    252, 236, 165, 32,  4,   12,  75,  216, 0,  //
    240, 212, 150, 55,  16,  44,  79,  189, 0,  //
    169, 157, 134, 106, 87,  99,  122, 142, 0,  //
    36,  59,  110, 193, 220, 201, 177, 71,  0,
};

// Yields 0 without a context, so ras_parblk can fill a block at any time.
int32_t handle_at(int i) { return riblk ? riblk->h[i] : 0; }

// Hands the curve module's four curves to the separation module.
int32_t hand_curves()
{
    // The curve module answers with a list handle; no list counts as success, and the separation
    // module is then not called.
    MXFP_TLTLIST q{3, 0, 0};
    int32_t r = xmd_xfunc(id_tlt, 1, &q);
    if (r < 0 || !q.hlist)
        return r < 0 ? r : 0;
    int32_t h[4] = {};
    MXFP_CS_SETLIN s{3, {}};
    int locked = 0;
    for (; locked < 4; ++locked) {
        if ((r = dsm_lstsub(q.hlist, static_cast<uint32_t>(locked), &h[locked])) < 0)
            break;
        void* a = nullptr;
        uint32_t size = 0;
        if ((r = emm_read(h[locked], &a, &size)) < 0)
            break;
        // The table starts 16 bytes in and needs 256 bytes, so a record shorter than 272 is
        // refused.
        if (size < kCurveHead + 256) {
            // This record is not yet counted in locked, so it is ended here; the loop below covers
            // only the earlier ones.
            emm_eread(h[locked]);
            r = kBadReply;
            break;
        }
        s.ptab[locked] = static_cast<uint8_t*>(a) + kCurveHead;
    }
    if (r >= 0)
        r = xmd_xfunc(id_colsep, 3, &s);
    // The reads end only after the separation module has returned, because ptab points straight
    // into these records. A failure here on top of an earlier one becomes EMM_ECLEANUP.
    while (locked-- > 0) {
        const int32_t u = emm_eread(h[locked]);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r < 0 ? r : 0;
}

// Asks a module for its data of the page (xfunc 0): the answer's hdxmd or hfxmd.
template <class Block>
int32_t module_data(int32_t id, Block* b, bool frame, int32_t* pout)
{
    *pout = 0;
    // A module that is not loaded gives handle 0 and success, so pages work without it.
    if (!id)
        return 0;
    const int32_t r = xmd_xfunc(id, 0, b);
    if (r < 0)
        return r;
    *pout = frame ? b->hfxmd : b->hdxmd;
    return 0;
}

int32_t begin_page(RASINFO* blk, int32_t hdoc, int32_t hpgh, ORD* pord)
{
    int32_t r;
    if (!riblk && (r = ras_update()) < 0)
        return r;
    *blk = RASINFO{};
    // Slots of h: 0 and 1 hold the screening module's page and frame data, 2 and 3 the separation
    // module's, 4 to 6 document, page and frame, 7 the document's colour list.
    blk->h[4] = hdoc;
    blk->h[5] = hpgh;
    blk->p[0] = pord;
    blk->p[1] = riblk;
    if (hdoc && (r = emm_get(hdoc, offsetof(DOC, fstlst), sizeof(int32_t), &blk->h[7])) < 0)
        return r;
    MXFP_FGEN f{};
    f.hdoc = hdoc;
    f.hmpgh = hpgh;
    if ((r = module_data(id_fgen, &f, false, &blk->h[0])) < 0)
        return r;
    MXFP_CS_SEP s{};
    s.hdoc = hdoc;
    s.hmpgh = hpgh;
    if ((r = module_data(id_colsep, &s, false, &blk->h[2])) < 0)
        return r;
    // Linked in last, so a failure above leaves the previous context in force. The block is the
    // caller's and must outlive its time in the chain.
    riblk = blk;
    return 0;
}

int32_t begin_frame(int32_t hfrh)
{
    if (!riblk)
        return kNoContext;
    // Set before the modules are asked, since ras_parblk reads the frame handle from here; a
    // failure resets it to 0.
    riblk->h[6] = hfrh;
    MXFP_FGEN f{};
    ras_parblk(0, &f);
    int32_t r = module_data(id_fgen, &f, true, &riblk->h[1]);
    if (r >= 0) {
        MXFP_CS_SEP s{};
        ras_parblk(1, &s);
        r = module_data(id_colsep, &s, true, &riblk->h[3]);
    }
    if (r < 0)
        riblk->h[6] = 0;
    return r;
}

}  // namespace

bool ras_cachelive()
{
    // A readable handle is not enough: the type and subtype must also match, in case the number
    // now names another record.
    GSH g{};
    return h_rcl && emm_get(h_rcl, 0, sizeof g, &g) >= 0 && g.type == RK_OCL && g.stype == kHalftoneKeys;
}

// The final 8, and 9 for the printer tile, equal a row's thresholds plus its ending 0 byte.
const RFID SCRFIL{g_scr, 1, 7, 7, 0, 0, 0, 1, 8};
const RFID PRNFIL{g_prn, 1, 8, 8, 0, 0, 0, 1, 9};

int16_t prn_fil(const ORD* pord)
{
    if (!pord || !(pord->flags & ORD_DEVICE))
        return 0;
    const uint32_t limit = set_mmpb()->dither_limit;
    return pord->dpix > limit || pord->dpiy > limit ? 1 : 0;
}

int32_t ras_update()
{
    id_fgen = evn_mfind(vx_fourcc("xFGE"), nullptr);
    id_tlt = evn_mfind(vx_fourcc("xTLT"), nullptr);
    id_colsep = evn_mfind(vx_fourcc("xCOL"), nullptr);
    int32_t r = dom_collh(&h_fstlst);
    if (r < 0)
        return r;
    // A live cache list is kept, so repeated updates do not drop its halftones.
    if (!ras_cachelive() && (r = dsm_ocreate(RK_OCL, kHalftoneKeys, &h_rcl)) < 0)
        return r;
    return id_tlt && id_colsep ? hand_curves() : 0;
}

int32_t ras_control(int16_t mode, ...)
{
    va_list ap;
    va_start(ap, mode);
    int32_t r = 0;
    switch (mode) {
    case RAS_BEGINPAGE: {
        auto* blk = va_arg(ap, RASINFO*);
        const int32_t hdoc = va_arg(ap, int32_t);
        const int32_t hpgh = va_arg(ap, int32_t);
        auto* pord = va_arg(ap, ORD*);
        r = begin_page(blk, hdoc, hpgh, pord);
        break;
    }
    case RAS_BEGINFRAME: r = begin_frame(va_arg(ap, int32_t)); break;
    case RAS_PUSH: {
        auto* blk = va_arg(ap, RASINFO*);
        if (!riblk) {
            r = kNoContext;
            break;
        }
        *blk = *riblk;
        // Set after the copy, so that a pop finds the block copied from. A frame begun on the copy
        // leaves the outer block's handles alone.
        blk->p[2] = riblk;
        riblk = blk;
        break;
    }
    // A page start clears p[2], so pops cannot go back past the beginning of the page.
    case RAS_POP:
        if (!riblk)
            r = kNoContext;
        else if (!riblk->p[2])
            r = kNotPushed;
        else
            riblk = static_cast<RASINFO*>(riblk->p[2]);
        break;
    // Pushed copies carry the page's p[1], so ending the page also drops pushes still open.
    case RAS_ENDPAGE:
        if (!riblk)
            r = kNotPushed;
        else
            riblk = static_cast<RASINFO*>(riblk->p[1]);
        break;
    default: r = kBadMode; break;
    }
    va_end(ap);
    return r;
}

void ras_parblk(int16_t which, void* pp)
{
    // Order matters: the five handles are copied over the start of the module's block, which must
    // therefore begin with document, page, frame, page data and frame data.
    const int32_t head[5] = {handle_at(4), handle_at(5), handle_at(6), handle_at(which == 0 ? 0 : 2),
                             handle_at(which == 0 ? 1 : 3)};
    std::memcpy(pp, head, sizeof head);
}

int32_t ras_fndfil(int32_t* phfil, const RFID** ppfil, const ORD* pord)
{
    *phfil = 0;
    *ppfil = nullptr;
    if (id_fgen && riblk) {
        const auto* target = static_cast<const ORD*>(riblk->p[0]);
        const bool device = target && (target->flags & ORD_DEVICE);
        // The module is always asked for a device target; for others, or with no target, only
        // while flag 0x04 is clear.
        if (device || !(set_mmpb()->xflags & 0x04)) {
            MXFP_FGEN f{};
            ras_parblk(0, &f);
            f.pord = const_cast<ORD*>(pord);
            f.esize = 1;
            const int32_t r = xmd_xfunc(id_fgen, 1, &f);
            if (r < 0)
                return r;
            // No handle from the module means the built-in tile is used, so success sets exactly
            // one of the two results.
            if (f.hfilter) {
                *phfil = f.hfilter;
                return 0;
            }
        }
    }
    *ppfil = prn_fil(pord) ? &PRNFIL : &SCRFIL;
    return 0;
}

int32_t ras_delcache()
{
    if (!ras_cachelive())
        return 0;
    // The count is taken once beforehand, and the first failing release ends the loop with the
    // later entries left in place.
    uint32_t n = 0;
    int32_t r = emm_get(h_rcl, offsetof(OCL, noc), sizeof n, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i)
        r = cma_rel(h_rcl, CMA_BYINDEX, nullptr, 0, 0);
    return r < 0 ? r : 0;
}
