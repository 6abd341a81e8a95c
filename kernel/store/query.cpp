// Document queries: a frame's data record and kind, owners, whether a frame is empty, and the
// colours of a colour list, found or made.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "access.h"
#include "frames.h"
#include "recedit.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/merge.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::same_handle;

int32_t dom_frdata(int32_t hfrh, int32_t* phdata)
{
    // Cleared first, so every error return, and a frame without a data record, leaves 0 behind.
    if (phdata)
        *phdata = 0;
    Block b;
    int32_t r = b.open(hfrh, false);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(FRH)) || b.gsh()->type != RK_FRH)
        return DSM_EKIND;
    // Groups and master frames carry no data record.
    if (b.gsh()->stype != 1)
        return 0;
    uint32_t n = b.as<FRH>()->nsub;
    // The product is taken in 64 bits because nsub comes from the record: 0x40000000 entries would
    // wrap to 0 in 32 bits and pass the check.
    if (!b.has(sizeof(FRH), uint64_t{4} * n))
        return EMM_ERANGE;
    // A lone entry is returned without looking at its kind; the kinds are told apart only when
    // there are several.
    if (n == 1) {
        if (phdata)
            *phdata = b.i32(sizeof(FRH));
        return 0;
    }
    // The first entry of a data kind wins. RK_XMD entries are passed over, any other kind is an
    // error, and a list that is empty or holds only RK_XMD entries ends in DSM_ENOTFOUND.
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = b.i32(sizeof(FRH) + 4 * i);
        GSH g;
        r = read_gsh(h, &g);
        if (r < 0)
            return r;
        switch (g.type) {
        case RK_FTX:
        case RK_OGR:
        case RK_BMH:
        case RK_LIF:
        case RK_RAF:
        case RK_PPA:
        case RK_UIF:
            if (phdata)
                *phdata = h;
            return 0;
        case RK_XMD: continue;
        default: return DSM_EKIND;
        }
    }
    return DSM_ENOTFOUND;
}

int32_t dom_frtype(int32_t hfrh, uint8_t* ptype, uint8_t* pstype, int32_t* phdat)
{
    int32_t hdat = 0;
    int32_t r = dom_frdata(hfrh, &hdat);
    if (r < 0)
        return r;
    // Without a data record the frame's own type and subtype are reported, and *phdat is 0;
    // dom_echeck relies on this for groups and master frames.
    GSH g;
    if ((r = read_gsh(hdat ? hdat : hfrh, &g)) < 0)
        return r;
    if (ptype)
        *ptype = g.type;
    if (pstype)
        *pstype = g.stype;
    if (phdat)
        *phdat = hdat;
    return 0;
}

int32_t frame_ftx(int32_t hfrh, int32_t* phftx, FTX* pftx)
{
    int32_t hftx;
    int32_t r = dom_frdata(hfrh, &hftx);
    if (r < 0)
        return r;
    GSH g;
    // A frame without a data record gives DSM_EKIND here, although dom_frdata counts it as
    // success.
    if (hftx == 0 || read_gsh(hftx, &g) < 0 || g.type != RK_FTX)
        return DSM_EKIND;
    if (phftx)
        *phftx = hftx;
    return pftx ? emm_get(hftx, 0, sizeof(FTX), pftx) : 0;
}

namespace {

// One owner link of an object, as the owner walk reports it.
struct OwnerLink {
    int32_t hown;
    uint8_t type;
    uint8_t stype;
    bool shared;
    int32_t hsbl;
};

int32_t owner_links(int32_t h, std::vector<OwnerLink>& links)
{
    // Emptied first, so the vector holds the links of h alone. The callback captures nothing and
    // reaches the vector through d->par, which is the last argument of the call.
    links.clear();
    return dsm_ownfunc(
        h,
        [](DOWNER* d) {
            static_cast<std::vector<OwnerLink>*>(d->par)->push_back({d->hown, d->type, d->stype, d->shared != 0, d->hsbl});
            return int32_t{0};
        },
        0, &links);
}

}  // namespace

int32_t dom_owner(int32_t hseg, uint16_t tst, int32_t* phown, int16_t* pshflg)
{
    int16_t scratch = 0;
    int16_t& shared = pshflg ? *pshflg : scratch;
    shared = 0;
    if (phown)
        *phown = 0;
    // The high byte of tst is the wanted owner kind and the low byte its subtype: 0x0502 asks for
    // kind 5, subtype 2. Kind 0 accepts any owner and kind 1 asks for a shared link; for both the
    // subtype is ignored. A subtype of 0 matches every subtype.
    uint8_t kind = static_cast<uint8_t>(tst >> 8);
    uint8_t sub = kind <= 1 ? 0 : static_cast<uint8_t>(tst);
    return guarded([&]() -> int32_t {
        // Depth first up the owner chains; the owners on the current path stop cycles.
        struct Step {
            int32_t h;
            std::vector<OwnerLink> links;
            size_t next;
        };
        // An explicit stack replaces recursion: each step keeps an object, its owner links and the
        // next link to try. The walk resumes there when a branch above it is exhausted.
        std::vector<Step> path(1, Step{hseg, {}, 0});
        int32_t r = owner_links(hseg, path.back().links);
        if (r < 0)
            return r;
        while (!path.empty()) {
            Step& st = path.back();
            if (st.next == st.links.size()) {
                path.pop_back();
                continue;
            }
            OwnerLink l = st.links[st.next++];
            // The first link settles a request of kind 1: if it is shared, its hsbl is returned
            // below; if not, kind drops to 0 and this same link's owner is the answer.
            if (!l.shared && kind == 1)
                kind = 0;
            if (l.shared) {
                // Once set, the flag stays set, even when the shared link was on a branch that led
                // nowhere.
                shared = 1;
                if (kind == 1) {
                    if (phown)
                        *phown = l.hsbl;
                    return 0;
                }
            }
            if ((kind == 0 || kind == l.type) && (sub == 0 || sub == l.stype)) {
                if (phown)
                    *phown = l.hown;
                return 0;
            }
            // Only the current path is searched, so an object reached by two separate routes may
            // be walked twice, but a loop ends here.
            if (std::any_of(path.begin(), path.end(), [&](const Step& s) { return same_handle(s.h, l.hown); }))
                continue;
            Step next{l.hown, {}, 0};
            r = owner_links(l.hown, next.links);
            if (r < 0)
                return r;
            // Growing the vector may move the steps, so st must not be used after this; the loop
            // fetches it afresh.
            path.push_back(std::move(next));
        }
        return DSM_ENOTFOUND;
    });
}

namespace {

// Bytes of the stream element at p, never more than avail.
uint32_t element(const uint8_t* p, uint32_t avail)
{
    if (avail == 0)
        return 0;
    // Bytes from 32 up are one-byte elements. Lower ones start a longer element measured by
    // txt_cfskip, unless fewer than four bytes remain.
    if (p[0] >= 32 || avail < 4)
        return 1;
    int32_t n = txt_cfskip(p);
    // A length that is not positive or runs past the end counts as all that is left, so the result
    // never exceeds avail.
    return n > 0 && static_cast<uint32_t>(n) <= avail ? static_cast<uint32_t>(n) : avail;
}

// A text holds nothing beyond the ruler and the style every new text starts with.
int32_t text_empty(int32_t hftx)
{
    FTX ftx;
    int32_t r = emm_get(hftx, 0, sizeof(FTX), &ftx);
    if (r < 0)
        return r;
    Block b;
    if ((r = open_record(b, ftx.text, RK_TXT, sizeof(TXT), false)) < 0)
        return r;
    // The stream follows the style table, which takes 8 bytes an entry: with nsty 3 it starts 24
    // bytes after the TXT header.
    uint64_t soff = sizeof(TXT) + 8 * uint64_t{b.as<TXT>()->nsty};
    if (!b.has(0, soff))
        return TXT_EBADSTREAM;
    const uint8_t* p = b.p() + soff;
    uint32_t size = b.size() - static_cast<uint32_t>(soff);
    uint32_t first = element(p, size);
    // first is at most size, so the subtraction cannot wrap; with nothing left the second element
    // has length 0.
    uint32_t second = element(p + first, size - first);
    // A stream of no, one or two elements counts as empty; a single byte beyond the second makes
    // the text non-empty.
    return size <= first + second ? 1 : 0;
}

}  // namespace

int32_t dom_echeck(int32_t hfrh)
{
    // The result is 1 for an empty frame, 0 for one with content, and negative on error. Which
    // test applies depends on the data record's kind.
    uint8_t type, stype;
    int32_t hdat;
    int32_t r = dom_frtype(hfrh, &type, &stype, &hdat);
    if (r < 0)
        return r;
    switch (type) {
    case RK_FTX: return text_empty(hdat);
    case RK_BMH: {
        BMH b;
        return (r = emm_get(hdat, 0, sizeof(BMH), &b)) < 0 ? r : b.nparts == 0;
    }
    case RK_OGR: {
        uint32_t size;
        // An object counts as empty when its whole block is at most two bytes longer than the OGR
        // header.
        return (r = emm_size(hdat, &size)) < 0 ? r : size <= sizeof(OGR) + 2;
    }
    case RK_UIF: {
        UIF u;
        return (r = emm_get(hdat, 0, sizeof(UIF), &u)) < 0 ? r : u.handler != 0;
    }
    default: return 0;  // groups, master frames, lines, raster areas, page parts
    }
}

int32_t dom_findcds(int32_t hfst, int32_t* hcds1, int32_t* hcds2)
{
    int32_t found[2] = {0, 0};
    Block b;
    int32_t r = open_record(b, hfst, RK_FST, sizeof(FST), false);
    if (r < 0)
        return r;
    const FST* f = b.as<FST>();
    // A patterned entry needs two definitions, foreground first and background second; a plain one
    // needs only the first, and *hcds2 is then 0.
    uint32_t need = f->pattern ? 2 : 1, got = 0;
    if (!b.has(sizeof(FST), 4 * uint64_t{f->nsub}))
        return EMM_ERANGE;
    for (uint32_t i = 0; i < f->nsub && got < need; ++i) {
        int32_t h = b.i32(sizeof(FST) + 4 * i);
        GSH g;
        // Null handles, unreadable objects and other kinds are skipped. If too few definitions
        // remain, the outputs are left untouched.
        if (h && read_gsh(h, &g) == 0 && g.type == RK_CDS)
            found[got++] = h;
    }
    if (got < need)
        return DSM_ENOTFOUND;
    if (hcds1)
        *hcds1 = found[0];
    if (hcds2)
        *hcds2 = found[1];
    return 0;
}

namespace {

// Size of a name buffer with its terminator; colour_text may fill all of it, so its callers must
// pass one this large.
constexpr uint32_t kNameMax = 260;
// Bit in a CDS's sstat meaning no colour. make_cds sets it for spec 2, and same_colour reads it
// back.
constexpr uint8_t kNoColour = 0x80;

uint32_t rdef_bits(RDEF r)
{
    // Copying the four bytes lets two definitions be compared in one step, view and spec included.
    uint32_t v;
    std::memcpy(&v, &r, 4);
    return v;
}

// What a colour list can hold: view 0, a direct colour or none, the RGB definition rebuilt from
// the colour bytes.
void normalise(NEWCOLDEF* d)
{
    d->rd.view = 0;
    // Any spec but 0 becomes 2, no colour, and this includes a list reference of spec 1. Its bytes
    // are cleared so that no leftover value survives.
    if (d->rd.spec != 0) {
        d->rd.spec = 2;
        d->rd.red = d->rd.green = d->rd.blue = 0;
        d->system = 0;
    }
    // same_colour compares these four bytes, so they must follow from the colour; a definition of
    // another system keeps its own.
    if (d->system == 0)
        d->cd.rgb = {0, d->rd.red, d->rd.green, d->rd.blue};
}

int32_t same_colour(int32_t hcds, const NEWCOLDEF& d, bool* same)
{
    CDS c;
    int32_t r = emm_get(hcds, 0, sizeof(CDS), &c);
    if (r < 0)
        return r;
    // Two entries without colour match whatever their other fields hold; one with and one without
    // never do.
    bool none = c.hd.sstat & kNoColour, want_none = d.rd.spec == 2;
    *same = none == want_none &&
            (none || (rdef_bits(c.rd) == rdef_bits(d.rd) && c.system == d.system &&
                      std::memcmp(c.cd.bytes, d.cd.bytes, 4) == 0));
    return 0;
}

// Index of the entry holding the colour, or -1.
int32_t find_colour(int32_t hlst, const NEWCOL& col, int64_t* pidx)
{
    *pidx = -1;
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t hfst, c1, c2;
        FST f;
        if ((r = dsm_lstsub(hlst, i, &hfst)) < 0 || (r = emm_get(hfst, 0, sizeof(FST), &f)) < 0)
            break;
        // The pattern number is compared first, which spares opening the definitions of entries
        // that cannot match.
        if (f.pattern != col.pattern)
            continue;
        if (dom_findcds(hfst, &c1, &c2) < 0)
            continue;  // an entry without its definitions matches nothing
        bool same = false;
        // After an error the continue still leaves the loop, because its condition tests r; the
        // error is returned at the end.
        if ((r = same_colour(c1, col.fg, &same)) < 0 || !same)
            continue;
        // c2 is 0 for an entry without a pattern, so the background is compared only where there
        // is one.
        if (c2 && ((r = same_colour(c2, col.bk, &same)) < 0 || !same))
            continue;
        *pidx = i;
        return 0;
    }
    return r < 0 ? r : 0;
}

int32_t make_cds(const NEWCOLDEF& d, int32_t hfst)
{
    int32_t h;
    int32_t r = vxk_store::new_record<CDS>(RK_CDS, 0, &h, [&](CDS& c) {
        if (d.rd.spec == 2) {
            c.hd.sstat |= kNoColour;
        } else {
            c.rd = d.rd;
            c.system = d.system;
            c.cd = d.cd;
        }
    });
    if (r < 0)
        return r;
    // A definition that cannot be linked to its entry is deleted, so it is not left without an
    // owner.
    if ((r = dsm_link(h, hfst)) < 0)
        dsm_odelete(h);
    return r;
}

// The colour's display text: its foreground, and for a pattern the pattern number and background.
int32_t colour_text(const NEWCOL& col, int32_t hlst, char* name)
{
    int32_t r = pmo_coltxt(col.fg.rd, hlst, name);
    if (r < 0 || !col.pattern)
        return r;
    char bk[kNameMax] = "";
    if ((r = pmo_coltxt(col.bk.rd, hlst, bk)) < 0)
        return r;
    // Kernel string 148, the word before the pattern number, is empty.
    std::string s = std::string(name) + " " + std::to_string(col.pattern) + ", " + bk;
    // Foreground "Red", pattern 3 and background "Blue" give "Red 3, Blue"; a longer text is cut
    // to 259 characters.
    std::snprintf(name, kNameMax, "%s", s.c_str());
    return 0;
}

}  // namespace

int32_t dom_colfind(NEWCOL* pcol, const char* pname, int32_t hfstlst, RDEF* prdef)
{
    if (!pcol || !prdef)
        return DSM_EKIND;
    *prdef = RDEF{};
    // The result is a list reference from the start, so after a later failure it holds index 0,
    // and the return value must be checked.
    prdef->spec = 1;
    return guarded([&]() -> int32_t {
        int32_t r = hfstlst ? 0 : dom_collh(&hfstlst);
        if (r < 0)
            return r;
        // Work on a copy, so the caller's colour is not normalised. The background is treated only
        // with a pattern, since otherwise it is neither compared nor stored.
        NEWCOL col = *pcol;
        normalise(&col.fg);
        if (col.pattern)
            normalise(&col.bk);
        int64_t idx;
        if ((r = find_colour(hfstlst, col, &idx)) < 0)
            return r;
        uint32_t n = 0;
        if (idx < 0) {
            char name[kNameMax] = "";
            if (pname)
                std::snprintf(name, sizeof name, "%s", pname);
            else if ((r = colour_text(col, hfstlst, name)) < 0)
                return r;
            // n, the count before the new entry is added, serves below as that entry's index.
            if ((r = dsm_lstnum(hfstlst, &n)) < 0 || (r = mrg_uniq(hfstlst, n, -1, dom_colname, name)) < 0)
                return r;
            int32_t hfst;
            if ((r = dsm_ocreate(RK_FST, 0, &hfst)) < 0)
                return r;
            const uint32_t len = static_cast<uint32_t>(std::strlen(name));
            Block b;
            // The name lies directly behind the FST with its terminator, hence the extra byte.
            if ((r = b.open(hfst, true)) == 0 && (r = b.resize(sizeof(FST) + len + 1)) >= 0) {
                b.as<FST>()->pattern = col.pattern;
                std::memcpy(b.p() + sizeof(FST), name, len + 1);
                // The entry's block is released before definitions are linked to it. The
                // foreground goes first because dom_findcds tells the two apart by order alone.
                b.close();
                r = make_cds(col.fg, hfst);
                if (r >= 0 && col.pattern)
                    r = make_cds(col.bk, hfst);
                // The entry joins the list last, so a failure before this never leaves a
                // half-built colour in it.
                if (r >= 0)
                    r = dsm_link(hfst, hfstlst);
            }
            // Covers a failed resize, where the block is still open, before the entry is deleted.
            b.close();
            if (r < 0) {
                dsm_odelete(hfst);
                return r;
            }
            idx = n;
        }
        // The index is split with red highest, so 260 is stored as 0, 1, 4.
        prdef->red = static_cast<uint8_t>(idx >> 16);
        prdef->green = static_cast<uint8_t>(idx >> 8);
        prdef->blue = static_cast<uint8_t>(idx);
        return 0;
    });
}
