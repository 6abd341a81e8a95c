// The gradation curves of a picture frame: the picture's channels handed to the curve editor, its
// tone tables made or kept, and the two-entry form the editor works on for 1-bit pictures.

#include <cstring>
#include <vector>

#include "curvedit.h"
#include "frames.h"
#include "framesres.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/resources.h"

namespace {

constexpr uint16_t kPictures = 0xF02;
constexpr int16_t kAlertEmpty = 64;
constexpr int32_t kWrongType = -25;
constexpr uint32_t kHead = sizeof(TLT);
constexpr uint32_t kWide = 256;   // entries of a tone table
constexpr uint32_t kNarrow = 2;   // entries a 1-bit picture's channel keeps while edited

// In table order, black first, in step with the colour codes that modf_ttabWin gives the four
// channels.
const char* const cymk_names[4] = {"BLACK", "CYAN", "YELLOW", "MAGENTA"};

// The entries a tone table holds in front of its curve extension, if any.
int32_t entries_of(int32_t htlt, uint32_t* pn)
{
    // This also holds for a narrowed table: 14 flagged bytes behind the header are 2 entries and
    // the extension.
    TLT t{};
    uint32_t size = 0;
    int32_t r = emm_get(htlt, 0, sizeof t, &t);
    if (r < 0 || (r = emm_size(htlt, &size)) < 0)
        return r;
    if (size < kHead)
        return kWrongType;
    // Without room for it an extension flag is stale: the bytes are all entries.
    const uint32_t ext = (t.hd.sstat & 0x80) && size >= kHead + 12 ? 12 : 0;
    *pn = size - kHead - ext;
    return 0;
}

// A new lookup table of black and white for a 1-bit picture.
int32_t black_and_white(int32_t* phlut)
{
    int32_t r = dsm_ocreate(RK_TLT, 0, phlut);
    if (r < 0)
        return r;
    TLT t{};
    // bit_tlt reads this as two four-byte entries and takes bytes 1 to 3 of each as channel
    // values: 0 for the first colour, 255 for the second.
    const uint8_t e[8] = {0, 0, 0, 0, 0, 255, 255, 255};
    if ((r = emm_resz(*phlut, kHead + 8, nullptr)) >= 0 && (r = emm_get(*phlut, 0, sizeof t, &t)) >= 0) {
        t.esize = 3;
        if ((r = emm_put(*phlut, 0, sizeof t, &t)) >= 0)
            r = emm_put(*phlut, kHead, sizeof e, e);
    }
    if (r < 0 && dsm_odelete(*phlut) < 0)
        r = DSM_ECLEANUP;
    if (r < 0)
        *phlut = 0;
    return r;
}

// A tone-table list of n identity tables.
int32_t identity_list(uint32_t n, int32_t* phlist)
{
    int32_t r = dsm_ocreate(RK_GSL, RK_TLT, phlist);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t t = 0;
        // A table that could not be linked is not in the list, so it is deleted singly before the
        // list goes.
        if ((r = dsm_ocreate(RK_TLT, 0, &t)) >= 0 && (r = dsm_link(t, *phlist)) < 0)
            dsm_odelete(t);
    }
    if (r < 0 && *phlist) {
        if (dsm_odelete(*phlist) < 0)
            r = DSM_ECLEANUP;
        *phlist = 0;
    }
    return r;
}

// Deletes an object that is still unlinked; a zero handle is skipped, which is how callers pass
// ownership on. A failed delete changes the result only if that is an error already.
void drop(int32_t* h, int32_t* r)
{
    if (*h && dsm_odelete(*h) < 0 && *r < 0)
        *r = DSM_ECLEANUP;
    *h = 0;
}

}  // namespace

// Converts the three channel tables between 256 entries (flag 0 narrows) and the two a 1-bit
// picture uses (any other flag widens). The lookup table names those two: with channel values 0
// and 255, entries 0 and 255 are kept as entries 0 and 1, and widening puts them back. Both calls
// need the same lookup table.
int32_t bit_tlt(int32_t hlut, TTD* pttd, int16_t flag)
{
    uint8_t lut[8];
    int32_t r = emm_get(hlut, kHead, sizeof lut, lut);
    if (r < 0)
        return r;
    for (int i = 0; i < 3; ++i) {
        const uint8_t a = lut[1 + i], b = lut[5 + i];
        const int32_t h = pttd[i].htlt;
        uint32_t n = 0;
        if ((r = entries_of(h, &n)) < 0)
            return r;
        // A table already in the target form, or of another size, is refused before it is touched.
        if (n != (flag == 0 ? kWide : kNarrow))
            return kWrongType;
        uint8_t keep[2];
        if (flag == 0) {
            // Both entries must be read before the 254 bytes are cut out. An extension behind the
            // entries moves up unchanged.
            if ((r = emm_get(h, kHead + a, 1, &keep[0])) < 0 || (r = emm_get(h, kHead + b, 1, &keep[1])) < 0 ||
                (r = emm_del(h, kHead, kWide - kNarrow)) < 0)
                return r;
            if ((r = emm_put(h, kHead, 2, keep)) < 0)
                return r;
        } else {
            if ((r = emm_get(h, kHead, 2, keep)) < 0 || (r = emm_ins(h, kHead, kWide - kNarrow, nullptr)) < 0)
                return r;
            // Entries other than a and b come back as 0. If both colours have the same value in
            // this channel, the second one's entry wins.
            std::vector<uint8_t> e(kWide, 0);
            e[a] = keep[0];
            e[b] = keep[1];
            if ((r = emm_put(h, kHead, kWide, e.data())) < 0)
                return r;
        }
    }
    return 0;
}

// Missing tables are made as loose objects, edited in place by the dialog and linked to the
// picture after OK; otherwise they are deleted at the end. From the choice of channels on, a
// failure skips the remaining work but still reaches that cleanup.
void modf_ttabWin()
{
    FRD d{};
    if (!modf_selchk(&d, kPictures))
        return;
    int32_t r = dom_echeck(d.hfrh);
    if (r > 0) {
        fom_alert(kAlertEmpty);
        return;
    }
    if (r >= 0 && (r = fre_change(&d)) == FRE_CANCEL)
        return;
    int16_t esize = 0;
    BMH bmh{};
    if (r >= 0 && (r = pic_maxsize(d.hdat, &esize)) >= 0)
        r = emm_get(d.hdat, 0, sizeof bmh, &bmh);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    int32_t newlut = 0, newlist = 0;
    const bool onebit = esize == 0;
    if (onebit && !bmh.hlut && (r = black_and_white(&newlut)) < 0) {
        fom_stat(r);
        return;
    }
    const int32_t hlut = bmh.hlut ? bmh.hlut : newlut;

    char title[80] = "";
    LoadStringA(_hModule, IDS_CURVETITLE, title, sizeof title);
    TTD ttd[4]{};
    TTFPB pp{};
    pp.phd = title;
    pp.flags = TTF_PICTURE;
    pp.pttd = ttd;
    pp.gridw = pp.gridh = 32;
    pp.par = &d.hdat;
    bool cmyk = false;
    // The handle of the first part lies right behind the picture header, and the low two bits of
    // that part's status tell CMYK from RGB.
    if (esize == 3 && bmh.nparts) {
        int32_t first = 0;
        BMP part{};
        if ((r = emm_get(d.hdat, sizeof bmh, 4, &first)) >= 0 && (r = emm_get(first, 0, sizeof part, &part)) >= 0)
            cmyk = (part.hd.sstat & 0x03) != 0;
    }
    // A lookup table leads to three channels even at low depth. A 1-bit picture has one by now,
    // its own or the new one, so it takes the last branch.
    if ((esize == 0 || esize == 1) && !hlut) {
        pp.ntt = 1;
        ttd[0].color = 1;
        pp.pext = "VK1";
        pp.type = vx_fourcc("VKL1");
    } else if (esize == 3 && cmyk) {
        pp.ntt = 4;
        const int32_t colours[4] = {1, 5, 6, 7};
        for (int i = 0; i < 4; ++i) {
            ttd[i].color = colours[i];
            ttd[i].pname = cymk_names[i];
        }
        pp.pext = "VK4";
        pp.type = vx_fourcc("VKL4");
    } else {
        pp.ntt = 3;
        for (int i = 0; i < 3; ++i)
            ttd[i].color = 2 + i;
        pp.flags |= 8;
        pp.pext = "VK3";
        pp.type = vx_fourcc("VKL3");
    }
    if (r >= 0 && !bmh.hltlt)
        r = identity_list(pp.ntt, &newlist);
    const int32_t tables = bmh.hltlt ? bmh.hltlt : newlist;
    for (uint32_t i = 0; r >= 0 && i < pp.ntt; ++i)
        r = dsm_lstsub(tables, i, &ttd[i].htlt);
    // A 1-bit picture's channels are edited at its two colours alone.
    const bool narrow = onebit && pp.ntt == 3;
    if (r >= 0 && narrow) {
        uint32_t size = 0;
        // bit_tlt reads eight bytes behind the header, the two colours, so a shorter lookup table
        // is refused first.
        if ((r = emm_size(hlut, &size)) >= 0 && size < kHead + 8)
            r = kWrongType;
        if (r >= 0)
            r = bit_tlt(hlut, ttd, 0);
    }
    int32_t answer = 0;
    if (r >= 0) {
        answer = pic_ttformWin(&pp);
        if (narrow) {
            // Runs after Cancel or a failed start too, since the picture's tables would otherwise
            // stay at two entries. Its status is reported separately and does not stop the steps
            // after OK.
            const int32_t e = bit_tlt(hlut, ttd, 1);
            fom_stat(e);
        }
    }
    if (r >= 0 && answer == 1) {
        // Once linked, the object belongs to the picture; zeroing the handle keeps drop from
        // deleting it.
        if (newlist && (r = dsm_link(newlist, d.hdat)) >= 0)
            newlist = 0;
        if (r >= 0 && newlut && (r = dsm_link(newlut, d.hdat)) >= 0)
            newlut = 0;
        if (r >= 0 && (r = dom_mark(d.hfrh)) >= 0)
            r = pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
    }
    drop(&newlist, &r);
    drop(&newlut, &r);
    if (r < 0)
        fom_stat(r);
}
