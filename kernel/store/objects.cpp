// Store objects: the kind table, creation with per-kind defaults, owners and owner lists, the link
// and unlink primitives, counted links, list access and font-file-name lists.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "access.h"
#include "frames.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/text.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;
using vxk_store::stored;

namespace {

// Handle fields sit at even offsets, so the added 1 marks a single field and an even value marks
// the start of a list. A field at offset 40 is written 41, and open_slot turns it back into 40.
// COUNT stays a plain offset, with 0 meaning that there is no count field.
#define SLOT(rec, field) static_cast<uint32_t>(offsetof(rec, field) + 1)
#define COUNT(rec, field) static_cast<uint32_t>(offsetof(rec, field))
// The type -1 ends each table, and the walks below stop at the first negative type. A table
// without this entry would be read past its end.
constexpr SSOD kEnd{-1, 0, 0, 0, 0};

const SSOD sod_none[] = {kEnd};
// An entry holds the child kind, the group subtype, the slot, the count field and the use-count
// flag. A child kind of 0 accepts children of every kind.
const SSOD sod_sbl[] = {{0, 0, sizeof(SBL), 0, 0}, kEnd};
// link_offsets takes the first entry that fits, so the group entry with subtype 0, which accepts a
// group list of any subtype, has to stay behind the specific ones.
const SSOD sod_doc[] = {
    {RK_GSL, RK_FST, SLOT(DOC, fstlst), 0, 0}, {RK_GSL, RK_CDS, SLOT(DOC, plnlst), 0, 0},
    {RK_GSL, RK_BMH, SLOT(DOC, upatlst), 0, 0}, {RK_LDF, 0, SLOT(DOC, ulstylst), 0, 0},
    {RK_GSL, RK_MAC, SLOT(DOC, tmaclst), 0, 0}, {RK_FNA, 0, SLOT(DOC, fnamlst), 0, 0},
    {RK_FID, 0, SLOT(DOC, fillst), 0, 0},       {RK_RID, 0, SLOT(DOC, refdir), 0, 0},
    {RK_GSL, RK_PGH, SLOT(DOC, lpglst), 0, 0},  {RK_GSL, RK_FNT, SLOT(DOC, fntlst), 0, 0},
    {RK_GSL, RK_STY, SLOT(DOC, stylst), 0, 0},  {RK_GSL, RK_XMD, SLOT(DOC, dxmdlst), 0, 0},
    {RK_GSL, 0, SLOT(DOC, mpglst), 0, 0},       kEnd};
// Pages take page layouts and pages by subtype (link_offsets); the table keeps every field a walk
// must visit.
const SSOD sod_pgh[] = {{RK_PLO, 0, SLOT(PGH, loc), 0, 0},
                        {RK_GSL, RK_XMD, SLOT(PGH, pxmdlst), 0, 0},
                        {RK_PGH, 0, SLOT(PGH, hmpg), 0, 0},
                        {0, 0, sizeof(PGH), COUNT(PGH, nsub), 0},
                        kEnd};
// Both caches are of the same kind, so a search by kind would stop at scache for either.
// link_offsets therefore chooses between them by subtype before it looks at this table.
const SSOD sod_fnt[] = {{RK_BMH, 0, SLOT(FNT, hifn), 0, 0},
                        {RK_OCL, 0, SLOT(FNT, scache), 0, 0},
                        {RK_OCL, 0, SLOT(FNT, pcache), 0, 0},
                        {0, 0, sizeof(FNT), COUNT(FNT, hcnt), 0},
                        kEnd};
const SSOD sod_xmd[] = {{RK_BMH, 0, SLOT(XMD, hicn), 0, 0}, {0, 0, sizeof(XMD), COUNT(XMD, nhand), 0}, kEnd};
const SSOD sod_uif[] = {{0, 0, sizeof(UIF), COUNT(UIF, nsub), 0}, kEnd};
const SSOD sod_frh[] = {{RK_OCL, 0, SLOT(FRH, hcache), 0, 0}, {0, 0, sizeof(FRH), COUNT(FRH, nsub), 0}, kEnd};
const SSOD sod_ftx[] = {{RK_TXT, 0, SLOT(FTX, text), 0, 0},
                        {RK_LDS, 0, SLOT(FTX, lds), 0, 0},
                        {RK_OGR, 0, SLOT(FTX, flowpoly), 0, 0},
                        kEnd};
const SSOD sod_bmh[] = {{RK_GSL, RK_TLT, SLOT(BMH, hltlt), 0, 0},
                        {RK_TLT, 0, SLOT(BMH, hlut), 0, 0},
                        {RK_BMP, 0, sizeof(BMH), COUNT(BMH, nparts), 0},
                        kEnd};
const SSOD sod_cds[] = {{RK_CDS, 0, SLOT(CDS, plane), 0, 0}, {RK_XMD, 0, sizeof(CDS), COUNT(CDS, nsub), 0}, kEnd};
const SSOD sod_bmp[] = {{RK_TLT, 0, SLOT(BMP, htlt), 0, 0}, kEnd};
// The final 1 marks a list with use counts: behind the n handles stand n counts in the same order.
// Such lists are changed through dsm_alink and dsm_aunlink, while dsm_link refuses them.
const SSOD sod_ogr[] = {{0, 0, sizeof(OGR), COUNT(OGR, nsub), 1}, kEnd};
const SSOD sod_mac[] = {{RK_TXT, 0, SLOT(MAC, htxt), 0, 0}, kEnd};
const SSOD sod_txt[] = {{0, 0, sizeof(TXT), COUNT(TXT, nsty), 1}, kEnd};
const SSOD sod_fst[] = {{0, 0, sizeof(FST), COUNT(FST, nsub), 0}, kEnd};
const SSOD sod_gsl[] = {{0, 0, sizeof(GSL), COUNT(GSL, nobj), 0}, kEnd};
const SSOD sod_ocl[] = {{0, 0, sizeof(OCL), COUNT(OCL, nentry), 0}, kEnd};
const SSOD sod_fid[] = {{0, 0, sizeof(FID), COUNT(FID, nentry), 0}, kEnd};

// Bytes that creation adds behind the fixed record.
constexpr uint16_t kTail[RK_LAST + 1] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, FTX_CHAPTERS_SIZE, 0, 1, 0, 0,
                                         0, 2, 1, 0, 0, 1, 0, 1, 0, 0, 0, 256, 0, 0};

// Guards every index into ssd, rec_check and kTail that comes from a block's header. Kind 0 has a
// table entry but is not accepted.
bool valid_kind(uint8_t k) { return k >= 1 && k <= RK_LAST; }

// Where a child goes in its parent.
struct Slot {
    // Odd for a single field, even for a list, as SLOT and the record sizes give it. The value 0
    // means no slot at all, and dsm_xlink then changes the owner only.
    uint32_t lstoff = 0;
    uint32_t cntoff = 0;
    // Set when the list carries use counts behind its handles.
    bool counted = false;
    // Makes unlinking ask first whether a live owner remains besides the parent.
    bool frame_data = false;
};

// Finds the place for a child from the kinds and subtypes in the two headers. Pairs whose slot
// depends on the child's subtype are settled first, then the parent's table is searched. Neither
// block is changed, and a pair without a slot gives DSM_EKIND.
int32_t link_offsets(int32_t slave, int32_t master, Slot* s)
{
    GSH gs, gm;
    int32_t r = read_gsh(slave, &gs);
    if (r == 0)
        r = read_gsh(master, &gm);
    if (r < 0)
        return r;
    if (!valid_kind(gs.type) || !valid_kind(gm.type))
        return DSM_EKIND;
    s->frame_data = rec_check[gs.type] != 0;
    if (gm.type == RK_FNT && gs.type == RK_OCL) {
        if (gs.stype != 1 && gs.stype != 2)
            return DSM_EKIND;
        s->lstoff = gs.stype == 1 ? SLOT(FNT, scache) : SLOT(FNT, pcache);
        return 0;
    }
    // Pages of subtype 2 go into the counted list behind the record; pages of other subtypes go
    // into the single field hmpg.
    if (gm.type == RK_PGH && gs.type == RK_PGH) {
        if (gs.stype == 2) {
            s->lstoff = sizeof(PGH);
            s->cntoff = COUNT(PGH, nsub);
        } else {
            s->lstoff = SLOT(PGH, hmpg);
        }
        return 0;
    }
    if (gm.type == RK_PGH && gs.type == RK_PLO) {
        if (gs.stype != 1 && gs.stype != 2)
            return DSM_EKIND;
        // A page layout of subtype 1 uses the same field hmpg as a linked page, so a page holds
        // one or the other there, not both.
        s->lstoff = gs.stype == 1 ? SLOT(PGH, hmpg) : SLOT(PGH, loc);
        return 0;
    }
    for (const SSOD* d = ssd[gm.type].sod; d->type >= 0; ++d) {
        if (d->type != 0 && d->type != gs.type)
            continue;
        // The subtype matters for group lists only. For other child kinds the entry's group
        // subtype is not looked at.
        if (gs.type == RK_GSL && d->gtype != 0 && d->gtype != gs.stype)
            continue;
        s->lstoff = d->lstoff;
        s->cntoff = d->cntoff;
        s->counted = d->aflag == 1;
        return 0;
    }
    return DSM_EKIND;
}

// The owners of an object in order: the first owner, then the further owners of its SBL.
int32_t owners_of(int32_t h, std::vector<int32_t>& owners, int32_t* phsbl)
{
    // The outputs are reset first, so an object without an owner returns 0 with an empty list and
    // no SBL handle.
    owners.clear();
    if (phsbl)
        *phsbl = 0;
    GSH g;
    int32_t r = read_gsh(h, &g);
    if (r < 0 || g.own == 0)
        return r;
    GSH og;
    r = read_gsh(g.own, &og);
    if (r < 0)
        return r;
    if (og.type != RK_SBL) {
        owners.push_back(g.own);
        return 0;
    }
    Block b;
    r = b.open(g.own, false);
    if (r < 0)
        return r;
    if (phsbl)
        *phsbl = g.own;
    // The SBL's own owner field holds the first owner of the object, not an owner of the SBL. With
    // A in that field and B, C behind the record, the result is A, B, C.
    owners.push_back(og.own);
    for (uint32_t off = sizeof(SBL); off + 4 <= b.size(); off += 4)
        owners.push_back(b.i32(off));
    return 0;
}

// What adding an owner did, so that it can be taken back exactly.
struct OwnerReceipt {
    int32_t result = 0;  // 16 first owner, 0 became shared, 17 one more owner
    // Together with hsbl this is filled only when the object became shared; in the other cases
    // undo_add_owner does not need it.
    int32_t old_own = 0;
    int32_t hsbl = 0;
};

// Records master as an owner of slave without touching master's lists. The first owner goes
// straight into the header, the second one creates an SBL, and each later one is appended to that
// SBL. The same master can be entered more than once, and each entry has to be removed separately.
int32_t add_owner(int32_t slave, int32_t master, OwnerReceipt* rc)
{
    Block s;
    int32_t r = s.open(slave, true);
    if (r < 0)
        return r;
    int32_t own = s.gsh()->own;
    if (own == 0) {
        s.gsh()->own = stored(master);
        rc->result = DSM_FIRST;
        return rc->result;
    }
    GSH og;
    r = read_gsh(own, &og);
    if (r < 0)
        return r;
    if (og.type == RK_SBL) {
        Block b;
        r = b.open(own, true, true);
        if (r == 0)
            r = b.insert(b.size(), 4);
        if (r < 0)
            return r;
        b.set_i32(b.size() - 4, stored(master));
        rc->result = DSM_MORE;
        return rc->result;
    }
    // The second owner: the SBL is built completely before the object's header points to it, so a
    // failure up to there leaves the object with its single owner.
    int32_t hsbl;
    r = dsm_ocreate(RK_SBL, 0, &hsbl);
    if (r < 0)
        return r;
    Block b;
    r = b.open(hsbl, true);
    if (r == 0)
        r = b.insert(sizeof(SBL), 4);  // within the reserve: no second allocation
    if (r < 0) {
        // The block is closed before its handle is released. The object has not been changed yet,
        // so nothing else has to be undone.
        b.close();
        emm_rel(hsbl);
        return r;
    }
    SBL* sb = b.as<SBL>();
    // The former single owner becomes the first owner, and master follows behind the record. An
    // object owned by A that gains B ends with A in the SBL's header and B as its only further
    // entry.
    sb->hd.own = own;
    sb->tmp = 0;
    sb->obj = stored(slave);
    b.set_i32(sizeof(SBL), stored(master));
    s.gsh()->own = stored(hsbl);
    rc->result = DSM_SHAREDNOW;
    rc->old_own = own;
    rc->hsbl = hsbl;
    return rc->result;
}

// Reverses add_owner by its receipt. No other owner change may come between the two, because the
// last case simply cuts off the final entry of the SBL.
int32_t undo_add_owner(int32_t slave, const OwnerReceipt& rc)
{
    Block s;
    int32_t r = s.open(slave, true);
    if (r < 0)
        return r;
    if (rc.result == DSM_FIRST) {
        s.gsh()->own = 0;
        return 0;
    }
    if (rc.result == DSM_SHAREDNOW) {
        s.gsh()->own = rc.old_own;
        return emm_rel(rc.hsbl);
    }
    Block b;
    r = b.open(s.gsh()->own, true, true);
    if (r < 0)
        return r;
    return b.remove(b.size() - 4, 4);
}

// Removes master from the owners of slave: 18 no owner left, 16 the first owner was removed, 17
// a further owner; an owner list left with one owner is dissolved.
int32_t remove_owner(int32_t slave, int32_t master)
{
    // The object stays open for writing throughout, since its owner field may have to change after
    // the SBL has been edited.
    Block s;
    int32_t r = s.open(slave, true);
    if (r < 0)
        return r;
    int32_t own = s.gsh()->own;
    if (own == 0)
        return DSM_ENOTLINKED;
    if (same_handle(own, master)) {
        s.gsh()->own = 0;
        return DSM_NOOWNER;
    }
    GSH og;
    r = read_gsh(own, &og);
    if (r < 0)
        return r;
    if (og.type != RK_SBL)
        return DSM_ENOTLINKED;
    Block b;
    r = b.open(own, true, true);
    if (r < 0)
        return r;
    // Number of further owners; the first owner in the SBL's header is not included.
    uint32_t n = (b.size() - sizeof(SBL)) / 4;
    int32_t result;
    if (same_handle(b.gsh()->own, master)) {
        if (n == 0) {
            b.close();
            s.gsh()->own = 0;
            emm_rel(own);
            return DSM_NOOWNER;
        }
        // The next owner moves up to first place, which keeps the order of the rest. Removing A
        // from A, B, C leaves B in the header and C behind the record, with 16 returned.
        b.gsh()->own = b.i32(sizeof(SBL));
        r = b.remove(sizeof(SBL), 4);
        result = DSM_FIRST;
    } else {
        uint32_t i = 0;
        // Only the first matching entry goes, so a master entered twice remains an owner after one
        // removal.
        while (i < n && !same_handle(b.i32(sizeof(SBL) + 4 * i), master))
            ++i;
        if (i == n)
            return DSM_ENOTLINKED;
        r = b.remove(sizeof(SBL) + 4 * i, 4);
        result = DSM_MORE;
    }
    if (r < 0)
        return r;
    // One owner is left, and it goes back into the object's header. Removing B from A, B writes A
    // there and frees the SBL. The owner has to be read before the block is closed.
    if (b.size() == sizeof(SBL)) {
        s.gsh()->own = b.gsh()->own;
        b.close();
        emm_rel(own);
    }
    return result;
}

// A slot of a parent: the byte offset of handle `i` and how many there are.
struct SlotRange {
    uint32_t first = 0;  // offset of the first handle
    uint32_t count = 0;
};

// Single fields (odd lstoff): cntoff counts the handle fields, one without it. Lists: the count
// field, or the block's end.
int32_t open_slot(Block& m, int32_t master, uint32_t lstoff, uint32_t cntoff, SlotRange* sr)
{
    int32_t r = m.open(master, true);
    if (r < 0)
        return r;
    bool single = lstoff & 1;
    // The offset 41 stands for the field at 40, while an even offset is already the start of the
    // list.
    sr->first = single ? lstoff - 1 : lstoff;
    if (cntoff) {
        if (!m.has(cntoff, 4))
            return EMM_ERANGE;
        // This applies to odd offsets too, so a counted list can be addressed as a row of fixed
        // slots. dsm_overlink depends on it.
        sr->count = m.u32(cntoff);
    } else if (single) {
        sr->count = 1;
    } else {
        sr->count = m.size() >= sr->first ? (m.size() - sr->first) / 4 : 0;
    }
    // The product is formed in 64 bits: a damaged count of 0x40000000 would wrap to 0 in 32 bits
    // and pass the check. After success, callers can read all handles of the range without further
    // checks.
    return m.has(sr->first, uint64_t{4} * sr->count) ? 0 : EMM_ERANGE;
}

// Position of the last handle of the slot that names h, or -1.
int64_t find_last(const Block& m, const SlotRange& sr, int32_t h)
{
    // Searches from the back. With h equal to 0 it looks for an empty slot, which is how dsm_xlink
    // finds room. The 64-bit result keeps -1 apart from every possible index.
    for (uint32_t i = sr.count; i-- > 0;) {
        int32_t v = m.i32(sr.first + 4 * i);
        if (h == 0 ? v == 0 : same_handle(v, h))
            return i;
    }
    return -1;
}

// Searches from the front and returns -1 when there is no match. It checks no bounds, so the
// caller must have made sure that the whole range lies in the block.
int64_t find_first(const Block& m, uint32_t first, uint32_t count, int32_t h)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (same_handle(m.i32(first + 4 * i), h))
            return i;
    }
    return -1;
}

// Renumbers the linked sub-object references (object type 31) in a packed vector object list,
// nested group lists included. A damaged object ends the walk of its list.
void renumber_objects(uint8_t* p, uint32_t begin, uint32_t end, uint32_t oidx, uint32_t nidx, int depth)
{
    uint32_t off = begin;
    while (off + 2 <= end) {
        int16_t tw;
        std::memcpy(&tw, p + off, 2);
        uint8_t type = static_cast<uint8_t>(tw & 0xFF);
        // Type 255 closes the list. Fewer than eight bytes before the end cannot hold the length
        // that is read next.
        if (type == 255 || off + 8 > end)
            return;
        uint32_t nxt;
        std::memcpy(&nxt, p + off + 4, 4);
        // Types from 31 on carry two more 32-bit values at offsets 24 and 28, so their smallest
        // length is 32 instead of 28.
        uint32_t head = type >= 31 ? 32 : 28;
        // A length below the head could be 0 and keep the loop in place forever; one beyond the
        // remaining bytes would lead out of the list.
        if (nxt < head || nxt > end - off)
            return;
        if (type >= 31) {
            uint32_t visoff, invoff;
            std::memcpy(&visoff, p + off + 24, 4);
            std::memcpy(&invoff, p + off + 28, 4);
            if (type == 31) {
                // A reference to the moved entry goes with it; those above the removed one close up.
                uint32_t v = visoff == oidx ? nidx : visoff;
                // With entry 2 removed and 5 taking its place, a reference to 2 becomes 5 and then
                // 4, a reference to 3 becomes 2, and 1 stays. With nidx equal to oidx, a reference
                // to 2 stays 2.
                if (v > oidx)
                    --v;
                std::memcpy(p + off + 24, &v, 4);
            } else if (depth < 64) {
                // A group can hold two nested lists, the one at invoff lying before the one at
                // visoff. Each is walked only up to where it ends, so no reference is renumbered
                // twice. The depth limit bounds the recursion on damaged data.
                uint32_t visend = nxt;
                if (visoff >= head && visoff <= nxt) {
                    renumber_objects(p, off + visoff, off + nxt, oidx, nidx, depth + 1);
                    visend = visoff;
                }
                if (invoff >= head && invoff <= visend)
                    renumber_objects(p, off + invoff, off + visend, oidx, nidx, depth + 1);
            }
        }
        off += nxt;
    }
}

// After the counted entry `oidx` of a text or vector group went: references to it move to `nidx`
// (itself when none takes its place), and the later ones close up (in a text those at or above
// the removed index, in a vector group those above it).
void renumber_refs(Block& m, uint8_t kind, uint32_t n, uint32_t oidx, uint32_t nidx)
{
    // The body starts behind n handles and n counts of four bytes each, so n must be the number of
    // entries after the removal. With three entries left it begins 24 bytes behind the record.
    uint64_t body = kind == RK_TXT ? sizeof(TXT) + uint64_t{8} * n : sizeof(OGR) + uint64_t{8} * n;
    if (body > m.size())
        return;
    int32_t size = static_cast<int32_t>(m.size() - body);
    if (kind == RK_TXT) {
        // Moving comes before closing up, because nidx is still counted in the numbering from
        // before the removal and has to be lowered along with the rest.
        if (nidx != oidx)
            txt_sichg(m.p(), static_cast<int32_t>(body), size, 0, static_cast<int32_t>(oidx),
                      static_cast<int32_t>(nidx), nullptr);
        txt_sichg(m.p(), static_cast<int32_t>(body), size, 4, static_cast<int32_t>(oidx), -1, nullptr);
    } else if (kind == RK_OGR) {
        renumber_objects(m.p(), static_cast<uint32_t>(body), m.size(), oidx, nidx, 0);
    }
}

// The counted list of a parent: its handles and, behind them, the counts.
struct CountedList {
    uint32_t n = 0;
    uint32_t handles = 0;
    int64_t index = -1;  // of the child asked for, -1 when it is not in the list
    // With handles at 64 and three entries, the counts begin at 76. The value follows n, so it is
    // out of date as soon as a handle or count is inserted or removed.
    uint32_t counts() const { return handles + 4 * n; }
};

// Opens the counted list of master that takes slave: its slot, the block and the list.
int32_t open_counted(int32_t slave, int32_t master, Slot* ps, Block& m, CountedList* cl)
{
    // Leaves the parent open for writing in m on success, so callers must close it before calling
    // a function that opens the same parent.
    int32_t r = link_offsets(slave, master, ps);
    if (r < 0)
        return r;
    if (!ps->counted)
        return DSM_EKIND;
    const Slot& s = *ps;
    r = m.open(master, true);
    if (r < 0)
        return r;
    if (!m.has(s.cntoff, 4))
        return EMM_ERANGE;
    cl->n = m.u32(s.cntoff);
    cl->handles = s.lstoff;
    // Eight bytes per entry cover the handle and its count.
    if (!m.has(s.lstoff, uint64_t{8} * cl->n))
        return EMM_ERANGE;
    // A child that is not listed is no error here; index is then -1 and each caller decides what
    // that means.
    cl->index = find_first(m, cl->handles, cl->n, slave);
    return 0;
}

// Searches the owner chains above `start` for master or a root. The path of the current walk
// stops cycles.
int32_t reaches_live(int32_t start, int32_t master, bool* live)
{
    // One object on the current path, its owners, and the number of them already tried. An
    // explicit stack replaces recursion, so deep nesting does not use up the call stack.
    struct Step {
        int32_t h;
        std::vector<int32_t> owners;
        size_t next;
    };
    std::vector<Step> path;
    // Settles the question when h is master or has no owner, which makes it a root; otherwise h
    // goes onto the path so that its owners are tried.
    auto enter = [&](int32_t h) -> int32_t {
        if (same_handle(h, master)) {
            *live = true;
            return 0;
        }
        Step st{h, {}, 0};
        int32_t r = owners_of(h, st.owners, nullptr);
        if (r < 0)
            return r;
        if (st.owners.empty()) {
            *live = true;
            return 0;
        }
        path.push_back(std::move(st));
        return 0;
    };
    *live = false;
    int32_t r = enter(start);
    // When the path runs empty without a hit, every chain above start has led back into itself. If
    // A is owned only by B and B only by A, neither counts as live.
    while (r == 0 && !*live && !path.empty()) {
        Step& top = path.back();
        if (top.next == top.owners.size()) {
            path.pop_back();
            continue;
        }
        // Copied by value and taken before enter is called, since pushing a step can move the
        // vector's elements and leave top dangling.
        int32_t o = top.owners[top.next++];
        // Only the current path is compared, not everything visited before. An object reached by
        // two routes is walked twice, but no route can repeat itself.
        bool on_path = std::any_of(path.begin(), path.end(), [&](const Step& st) { return same_handle(st.h, o); });
        if (!on_path)
            r = enter(o);
    }
    return r;
}

// Where a list object keeps its elements.
struct ListInfo {
    bool sbl = false;
    uint32_t first = 0;
    uint32_t count = 0;  // for an SBL the further owners; its first owner comes before them
};

// Finds the elements of a list object. SBL and font-file-name lists have their own layouts; for
// the other kinds the first table entry with a count field is the list. A bitmap header therefore
// skips its two single fields and uses its parts, and a kind without a counted entry gives
// DSM_EKIND.
int32_t list_info(const Block& b, ListInfo* li)
{
    uint8_t kind = b.gsh()->type;
    if (kind == RK_SBL) {
        li->sbl = true;
        li->first = sizeof(SBL);
        li->count = b.size() >= sizeof(SBL) ? (b.size() - sizeof(SBL)) / 4 : 0;
        return 0;
    }
    if (kind == RK_FNA) {
        li->first = sizeof(FNA);
        li->count = b.u32(offsetof(FNA, nfiles));
    } else {
        if (!valid_kind(kind))
            return DSM_EKIND;
        const SSOD* d = ssd[kind].sod;
        while (d->type >= 0 && d->cntoff == 0)
            ++d;
        if (d->type < 0)
            return DSM_EKIND;
        li->first = d->lstoff;
        li->count = b.u32(d->cntoff);
    }
    return b.has(li->first, uint64_t{4} * li->count) ? 0 : EMM_ERANGE;
}

int32_t open_list(Block& b, int32_t hlst, ListInfo* li)
{
    int32_t r = b.open(hlst, false);
    if (r < 0)
        return r;
    // Makes sure that the header and the first eight bytes behind it can be read before list_info
    // looks at the kind and the count.
    if (!b.has(0, sizeof(GSH) + 8))
        return EMM_ERANGE;
    return list_info(b, li);
}

// Element i of a list object.
int32_t list_elem(const Block& b, const ListInfo& li, uint32_t i)
{
    // Index 0 of an SBL is the first owner in its header, so entry i behind the record has index i
    // + 1. The caller checks the index against list_len.
    if (li.sbl)
        return i == 0 ? b.gsh()->own : b.i32(li.first + 4 * (i - 1));
    return b.i32(li.first + 4 * i);
}

// An SBL counts its first owner as an element when there is one: A in the header and B, C behind
// the record make three.
uint32_t list_len(const Block& b, const ListInfo& li) { return li.count + (li.sbl && b.gsh()->own ? 1 : 0); }

// The font-file-name list's areas: handles, flag words, names.
struct FnaAreas {
    // Each entry has a 4-byte handle, a 2-byte flag word and a terminated name, all in the same
    // order. With three entries the flags start 12 bytes and the names 18 bytes behind the record.
    uint32_t n = 0;
    uint32_t flags = 0;
    uint32_t names = 0;
};

int32_t fna_areas(const Block& b, FnaAreas* a)
{
    if (!b.has(0, sizeof(FNA)) || b.gsh()->type != RK_FNA)
        return DSM_EKIND;
    a->n = b.as<FNA>()->nfiles;
    a->flags = sizeof(FNA) + 4 * a->n;
    a->names = sizeof(FNA) + 6 * a->n;
    // The offsets above are 32-bit and may wrap with a damaged count. This 64-bit check then
    // fails, so callers must not use the areas after an error.
    return b.has(0, uint64_t{sizeof(FNA)} + uint64_t{6} * a->n) ? 0 : EMM_ERANGE;
}

// Offset of name i; EMM_ERANGE when a name before it is not terminated inside the block.
int32_t fna_name(const Block& b, const FnaAreas& a, uint32_t i, uint32_t* poff)
{
    // Names have no offset table, so reaching name i means stepping over the i names before it,
    // one terminator at a time.
    uint32_t off = a.names;
    for (uint32_t k = 0;; ++k) {
        if (off >= b.size())
            return EMM_ERANGE;
        const void* nul = std::memchr(b.p() + off, 0, b.size() - off);
        if (!nul)
            return EMM_ERANGE;
        if (k == i) {
            *poff = off;
            return 0;
        }
        off = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - b.p()) + 1;
    }
}

// Returns the first entry with this object; later entries for the same object are not reached.
int32_t fna_index(const Block& b, const FnaAreas& a, int32_t hobj, uint32_t* pi)
{
    int64_t i = find_first(b, sizeof(FNA), a.n, hobj);
    if (i < 0)
        return DSM_ENOTFOUND;
    *pi = static_cast<uint32_t>(i);
    return 0;
}

// Opens a font-file-name list at the entry of hobj: its index and the offset of its name.
int32_t fna_entry(Block& b, int32_t hfna, bool write, int32_t hobj, FnaAreas* a, uint32_t* pi, uint32_t* poff)
{
    // Each step runs only if the one before succeeded. After an error the index and offset may not
    // have been set, and callers return without using them.
    int32_t r = b.open(hfna, write);
    if (r == 0)
        r = fna_areas(b, a);
    if (r == 0)
        r = fna_index(b, *a, hobj, pi);
    if (r == 0)
        r = fna_name(b, *a, *pi, poff);
    return r;
}

}  // namespace

// Indexed by kind, so the order must match the kind numbers, as in rec_check and kTail. The first
// member is the size of the fixed record that dsm_ocreate allocates, the second the table of slots
// for children.
const SSD ssd[RK_LAST + 1] = {
    {0, sod_none},           {sizeof(SBL), sod_sbl}, {sizeof(DOC), sod_doc}, {sizeof(PGH), sod_pgh},
    {sizeof(RID), sod_none}, {sizeof(LDF), sod_none}, {sizeof(FNT), sod_fnt}, {sizeof(XMD), sod_xmd},
    {sizeof(UIF), sod_uif},  {sizeof(FRH), sod_frh}, {sizeof(PLO), sod_none}, {sizeof(FTX), sod_ftx},
    {sizeof(BMH), sod_bmh},  {sizeof(CDS), sod_cds}, {sizeof(BMP), sod_bmp}, {sizeof(LIF), sod_none},
    {sizeof(RAF), sod_none}, {sizeof(OGR), sod_ogr}, {sizeof(MAC), sod_mac}, {sizeof(FNA), sod_none},
    {sizeof(TXT), sod_txt},  {sizeof(STY), sod_none}, {sizeof(PPA), sod_none}, {sizeof(FST), sod_fst},
    {sizeof(GSL), sod_gsl},  {sizeof(LDS), sod_none}, {sizeof(OCL), sod_ocl}, {sizeof(TLT), sod_none},
    {sizeof(FID), sod_fid},  {sizeof(OCA), sod_none},
};

// A nonzero entry makes the kind frame data: FTX, BMH, LIF, RAF, OGR and PPA. Unlinking or
// replacing such an object includes the search for a live owner.
const uint8_t rec_check[RK_LAST + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1,
                                        1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

// Creates an object without an owner and fills in the defaults of its kind. The new block stays
// locked while it is set up and is unlocked at the end. On failure *phandle is 0.
int32_t dsm_ocreate(uint8_t type, uint8_t stype, int32_t* phandle)
{
    if (phandle)
        *phandle = 0;
    if (!valid_kind(type))
        return DSM_EKIND;
    uint16_t group = type == RK_OCA ? 0x42 : type == RK_OCL ? 0x43 : 3;
    int32_t h;
    void* a;
    // The tail makes room for what each kind needs from the start, such as 256 table bytes for a
    // TLT or the end mark of an OGR.
    int32_t r = emm_alloc(ssd[type].size + kTail[type], group, &h, &a);
    if (r < 0)
        return r;
    auto* p = static_cast<uint8_t*>(a);
    auto* g = reinterpret_cast<GSH*>(p);
    // Subtype 0 becomes 1, except for the three kinds named here, which keep it. A page or page
    // layout created with 0 is therefore linked as subtype 1.
    if (stype == 0 && type != RK_GSL && type != RK_OCL && type != RK_OCA)
        stype = 1;
    g->type = type;
    g->stype = stype;
    switch (type) {
    case RK_PGH:
        if (stype == 2)
            reinterpret_cast<PGH*>(p)->mpidx = -1;
        break;
    case RK_FNT:
        // The (empty) name follows the record.
        reinterpret_cast<FNT*>(p)->anoff = sizeof(FNT);
        break;
    case RK_XMD:
    case RK_UIF: g->sstat = 0x40; break;
    case RK_FRH:
        g->gstat = 0x04;
        reinterpret_cast<FRH*>(p)->wrmode = 3;
        break;
    case RK_FTX: {
        auto* f = reinterpret_cast<FTX*>(p);
        std::fill(std::begin(f->nil), std::end(f->nil), -1);
        // Seven start numbers and number types are copied into the chapter block behind the
        // record, so later changes to the source do not affect this object.
        const MMPB* mm = set_mmpb();
        FTX_CHAPTERS ch{};
        for (int i = 0; i < 7; ++i) {
            ch.chsnum[i] = mm->chsnum[i];
            ch.chntype[i] = mm->chntype[i];
        }
        std::memcpy(p + sizeof(FTX), &ch, FTX_CHAPTERS_SIZE);
        break;
    }
    case RK_BMH: {
        auto* b = reinterpret_cast<BMH*>(p);
        b->ratiom = 1;
        b->ratiod = 1;
        break;
    }
    case RK_OGR: {
        // This is the type at which renumber_objects stops, so a new vector group reads as an
        // empty object list.
        uint16_t end = 255;
        std::memcpy(p + sizeof(OGR), &end, 2);
        break;
    }
    case RK_LDS: {
        auto* l = reinterpret_cast<LDS*>(p);
        l->txtstart = l->txtsize = l->roffset = l->soffset = -1;
        break;
    }
    case RK_OCL:
        reinterpret_cast<OCL*>(p)->size = (stype == 1 || stype == 2 || stype == 5) ? 32 : stype == 3 ? 12 : stype == 4 ? 20 : 0;
        break;
    case RK_TLT:
        reinterpret_cast<TLT*>(p)->esize = 1;
        // The table starts as the identity: each value from 0 to 255 maps to itself.
        for (int i = 0; i < 256; ++i)
            p[sizeof(TLT) + i] = static_cast<uint8_t>(i);
        break;
    case RK_FID: reinterpret_cast<FID*>(p)->size = 32; break;
    case RK_OCA:
        reinterpret_cast<OCA*>(p)->count = 1;
        g->gstat = 0x10;
        break;
    default: break;
    }
    // If the write cannot be finished, the block is released and no handle is handed out.
    r = emm_ewrite(h);
    if (r < 0) {
        emm_rel(h);
        return r;
    }
    if (phandle)
        *phandle = h;
    return 0;
}

// Links by explicit offsets and does not check whether the kinds fit. An odd lstoff fills an empty
// slot, an even one inserts into a list, and 0 records the owner only. Success returns 0 with a
// slot, but the owner result 16, 0 or 17 without one.
int32_t dsm_xlink(int32_t slave, int32_t master, uint32_t lstoff, uint32_t cntoff)
{
    OwnerReceipt rc;
    if (lstoff == 0)
        return add_owner(slave, master, &rc);
    // The parent is checked first, so that only a lack of memory can make the owner change below
    // be taken back.
    Block m;
    SlotRange sr;
    int32_t r = open_slot(m, master, lstoff, cntoff, &sr);
    if (r < 0)
        return r;
    // For a list the 0 is only a placeholder that passes the next test. A single field that is
    // already taken gives DSM_ENOTLINKED before anything has changed.
    int64_t free_slot = (lstoff & 1) ? find_last(m, sr, 0) : 0;
    if (free_slot < 0)
        return DSM_ENOTLINKED;
    r = add_owner(slave, master, &rc);
    if (r < 0)
        return r;
    uint32_t pos;
    if (lstoff & 1) {
        pos = sr.first + 4 * static_cast<uint32_t>(free_slot);
    } else {
        // A list with a count field grows at its end: three handles from 64 put the new one at 76.
        // A list without one takes the new handle at the front, moving the others back.
        pos = cntoff ? sr.first + 4 * sr.count : sr.first;
        r = m.insert(pos, 4);
        // The parent is unchanged here, so taking back the owner restores both sides. DSM_ECLEANUP
        // tells the caller that this failed as well.
        if (r < 0)
            return undo_add_owner(slave, rc) < 0 ? DSM_ECLEANUP : r;
        if (cntoff)
            m.set_u32(cntoff, sr.count + 1);
    }
    m.set_i32(pos, stored(slave));
    return 0;
}

// The counterpart of dsm_xlink for the same offsets. On success it passes on the result of
// remove_owner, from which the caller learns whether an owner is left.
int32_t dsm_xunlink(int32_t slave, int32_t master, uint32_t lstoff, uint32_t cntoff)
{
    if (lstoff == 0)
        return remove_owner(slave, master);
    // The child's place is found before anything changes.
    Block m;
    SlotRange sr;
    int32_t r = open_slot(m, master, lstoff, cntoff, &sr);
    if (r < 0)
        return r;
    int64_t i = find_last(m, sr, slave);
    if (i < 0)
        return DSM_ENOTLINKED;
    int32_t result = remove_owner(slave, master);
    if (result < 0)
        return result;
    uint32_t pos = sr.first + 4 * static_cast<uint32_t>(i);
    if (lstoff & 1) {
        // The slot is emptied but kept and the count field stays as it is, so dsm_xlink can fill
        // the same place again.
        m.set_i32(pos, 0);
        return result;
    }
    r = m.remove(pos, 4);
    if (r < 0) {
        OwnerReceipt rc;
        // The handle is still in the parent, so the owner is entered again to keep both sides in
        // agreement.
        return add_owner(slave, master, &rc) < 0 ? DSM_ECLEANUP : r;
    }
    if (cntoff)
        m.set_u32(cntoff, sr.count - 1);
    return result;
}

namespace {

// The slot of a plain link: a plain link into a counted list would leave the use counts out of
// step.
int32_t plain_slot(int32_t slave, int32_t master, Slot* s)
{
    int32_t r = link_offsets(slave, master, s);
    return r < 0 ? r : s->counted ? DSM_EKIND : 0;
}

// For frame data: whether master is its only live owner (sep 1), asked before it is unlinked.
int32_t live_check(const Slot& s, int32_t slave, int32_t master, int16_t* sep)
{
    *sep = 0;
    // Other kinds skip the search through the owner chains and report sep 0.
    return s.frame_data ? dsm_findrec(slave, master, sep) : 0;
}

}  // namespace

// Chooses the slot from the kinds and subtypes of both objects. Children of lists with use counts
// are refused with DSM_EKIND and belong to dsm_alink.
int32_t dsm_link(int32_t slave, int32_t master)
{
    Slot s;
    int32_t r = plain_slot(slave, master, &s);
    return r < 0 ? r : dsm_xlink(slave, master, s.lstoff, s.cntoff);
}

int32_t dsm_unlink(int32_t slave, int32_t master)
{
    Slot s;
    int16_t sep;
    int32_t r = plain_slot(slave, master, &s);
    // This has to come before the unlinking, because the search skips master's own entry among the
    // owners and needs to find it there.
    if (r == 0)
        r = live_check(s, slave, master, &sep);
    if (r < 0)
        return r;
    r = dsm_xunlink(slave, master, s.lstoff, s.cntoff);
    // DSM_NOLIVE means that owners remain but all of their chains only run in circles. Having no
    // owner at all is reported as DSM_NOOWNER by dsm_xunlink, and errors pass through unchanged.
    return r >= 0 && sep == 1 ? DSM_NOLIVE : r;
}

// Takes the result of an unlink and deletes the object when nothing live holds it any more. Any
// other result, errors included, is handed back unchanged.
int32_t dsm_isodel(int32_t ulkstat, int32_t handle)
{
    if (ulkstat == DSM_NOOWNER || ulkstat == DSM_NOLIVE)
        return dsm_odelete(handle);
    return ulkstat;
}

// Links a child into a list with use counts, where it appears once however often it is used. A
// further use only raises its count and returns DSM_MORE; the first use adds the handle, the owner
// and a count of 1 and returns DSM_FIRST. *pn receives the child's index.
int32_t dsm_alink(int32_t slave, int32_t master, uint32_t* pn)
{
    Slot s;
    Block m;
    CountedList cl;
    int32_t r = open_counted(slave, master, &s, m, &cl);
    if (r < 0)
        return r;
    int64_t i = cl.index;
    if (i >= 0) {
        uint32_t at = cl.counts() + 4 * static_cast<uint32_t>(i);
        m.set_u32(at, m.u32(at) + 1);
        if (pn)
            *pn = static_cast<uint32_t>(i);
        return DSM_MORE;
    }
    // The parent is closed because dsm_xlink opens it itself.
    m.close();
    r = dsm_xlink(slave, master, s.lstoff, s.cntoff);
    if (r < 0)
        return r;
    // The new handle moved the counts one place on; the new count goes behind the last one.
    r = m.open(master, true);
    // With the list at 64 and two old entries, the handles now fill 64 to 75 and the old counts 76
    // to 83, so the new count goes to 84.
    uint32_t at = s.lstoff + 4 * (cl.n + 1) + 4 * cl.n;
    if (r == 0)
        r = m.insert(at, 4);
    if (r < 0) {
        m.close();
        // Without its count the new handle would shift the position of all counts, so it is taken
        // out again.
        return dsm_xunlink(slave, master, s.lstoff, s.cntoff) < 0 ? DSM_ECLEANUP : r;
    }
    m.set_u32(at, 1);
    if (pn)
        *pn = cl.n;
    return DSM_FIRST;
}

// Takes back one use. While others remain, only the count drops and DSM_MORE is returned. The last
// use removes the count, the handle and the owner, and then renumbers the references in the
// parent's body.
int32_t dsm_aunlink(int32_t slave, int32_t master)
{
    Slot s;
    Block m;
    CountedList cl;
    int32_t r = open_counted(slave, master, &s, m, &cl);
    if (r < 0)
        return r;
    if (cl.index < 0)
        return DSM_ENOTLINKED;
    uint32_t idx = static_cast<uint32_t>(cl.index);
    uint32_t at = cl.counts() + 4 * idx;
    uint32_t count = m.u32(at);
    if (count > 1) {
        m.set_u32(at, count - 1);
        return DSM_MORE;
    }
    // The count goes first, while its offset still fits the list. With three handles from 64, the
    // count of entry 1 is at 80; removing the handle first would move it to 76.
    r = m.remove(at, 4);
    m.close();
    if (r < 0)
        return DSM_ECLEANUP;
    r = dsm_xunlink(slave, master, s.lstoff, s.cntoff);
    if (r < 0) {
        // The handle is still in its place, so the old offset is right for putting the count back.
        if (m.open(master, true) == 0 && m.insert(at, 4) == 0)
            m.set_u32(at, count);
        return DSM_ECLEANUP;
    }
    // Passing idx twice says that no other entry takes over the references; only the later indexes
    // close up.
    if (m.open(master, true) == 0)
        renumber_refs(m, m.gsh()->type, cl.n - 1, idx, idx);
    // The owner results 16 and 17 both become DSM_FIRST, meaning that the entry is gone but the
    // child still has owners.
    return r == DSM_NOOWNER ? DSM_NOOWNER : DSM_FIRST;
}

// Puts newslave exactly where oldslave was. The slot is chosen by the old child alone, so the
// caller must pass a new one that belongs in the same place. Lists with use counts are accepted,
// as the count stays with the slot.
int32_t dsm_overlink(int32_t oldslave, int32_t newslave, int32_t master)
{
    Slot s;
    int16_t sep;
    int32_t r = link_offsets(oldslave, master, &s);
    if (r == 0)
        r = live_check(s, oldslave, master, &sep);
    if (r < 0)
        return r;
    // A list is taken as a row of slots, so that the new child takes the old one's place.
    uint32_t lst = s.lstoff | 1;
    // The list at 64 is addressed as 65: unlinking writes 0 into the slot without closing the gap
    // or changing the count, and dsm_xlink then finds that empty slot.
    int32_t result = dsm_xunlink(oldslave, master, lst, s.cntoff);
    if (result < 0)
        return result;
    r = dsm_xlink(newslave, master, lst, s.cntoff);
    // If the new child cannot be linked, the old one goes back into the slot that was emptied for
    // it.
    if (r < 0)
        return dsm_xlink(oldslave, master, lst, s.cntoff) < 0 ? DSM_ECLEANUP : r;
    return sep == 1 ? DSM_NOLIVE : result;
}

// Replaces a child in a list with use counts. If the new child is not listed yet, it takes over
// the slot and the count; if it is, the two entries are merged and references to the old index go
// to the new one.
int32_t dsm_aoverlink(int32_t oldslave, int32_t newslave, int32_t master)
{
    Slot s;
    Block m;
    CountedList cl;
    int32_t r = open_counted(oldslave, master, &s, m, &cl);
    if (r < 0)
        return r;
    int64_t io = cl.index;
    if (io < 0)
        return DSM_ENOTLINKED;
    int64_t in = find_first(m, cl.handles, cl.n, newslave);
    if (in < 0) {
        m.close();
        return dsm_overlink(oldslave, newslave, master);
    }
    uint32_t iold = static_cast<uint32_t>(io), inew = static_cast<uint32_t>(in);
    uint32_t at_old = cl.counts() + 4 * iold, at_new = cl.counts() + 4 * inew;
    uint32_t cold = m.u32(at_old);
    // The new entry takes over all uses of the old one: counts of 2 and 3 make 5.
    m.set_u32(at_new, m.u32(at_new) + cold);
    r = m.remove(at_old, 4);
    m.close();
    if (r == 0)
        r = dsm_xunlink(oldslave, master, s.lstoff, s.cntoff);
    if (r < 0) {
        // Counts back as they were: the old entry's count in its place, the new one's lowered.
        if (m.open(master, true) < 0 || m.insert(at_old, 4) < 0)
            return DSM_ECLEANUP;
        // Putting the old count back first matters: if the new entry stands behind the old one,
        // its count had moved down, and only now does at_new point to it again.
        m.set_u32(at_old, cold);
        m.set_u32(at_new, m.u32(at_new) - cold);
        return r;
    }
    // Both indexes are those from before the removal. With old entry 1 and new entry 3, references
    // to 1 end as 2.
    if (m.open(master, true) == 0)
        renumber_refs(m, m.gsh()->type, cl.n - 1, iold, inew);
    return r;
}

// Inserts a child into a group list at a chosen position. An index equal to the number of entries
// appends; a larger one gives DSM_EINDEX.
int32_t dsm_glink(uint32_t index, int32_t slave, int32_t master)
{
    Block m;
    int32_t r = m.open(master, true);
    if (r < 0)
        return r;
    if (m.gsh()->type != RK_GSL)
        return DSM_EKIND;
    uint32_t n = m.as<GSL>()->nobj;
    if (index > n)
        return DSM_EINDEX;
    uint32_t pos = sizeof(GSL) + 4 * index;
    r = m.insert(pos, 4);
    if (r < 0)
        return r;
    m.as<GSL>()->nobj = n + 1;
    m.close();
    // The new gap is addressed as a single field by its odd offset, so the handle lands exactly
    // there. dsm_xlink accepts the slot only while it holds 0.
    r = dsm_xlink(slave, master, pos + 1, 0);
    if (r < 0) {
        // The gap is closed and the old number restored, so that no empty entry stays in the list.
        if (m.open(master, true) < 0 || m.remove(pos, 4) < 0)
            return DSM_ECLEANUP;
        m.as<GSL>()->nobj = n;
    }
    return r;
}

namespace {

// The text of a text or text frame, the first frame of slave's chain and the text field that
// refers to the chain (fnote for footnote chains, else index).
int32_t text_ref(int32_t slave, int32_t master, int32_t* phtxt, int32_t* phfirst, uint32_t* pfield)
{
    GSH g;
    int32_t r = read_gsh(master, &g);
    if (r < 0)
        return r;
    if (g.type == RK_FRH) {
        // A text frame stands for the text it shows, so the rest of the function deals with the
        // text object itself.
        FTX ftx;
        r = frame_ftx(master, nullptr, &ftx);
        if (r < 0)
            return r;
        master = ftx.text;
        if (read_gsh(master, &g) < 0)
            return DSM_EKIND;
    }
    if (g.type != RK_TXT)
        return DSM_EKIND;
    *phtxt = master;
    r = pip_start(slave, phfirst, nullptr);
    if (r < 0)
        return r;
    int32_t hdata;
    GSH gd;
    // The data of the first frame tells the kind of chain: subtype 2 means footnotes, any other
    // the index field.
    r = dom_frdata(*phfirst, &hdata);
    if (r < 0)
        return r;
    if (hdata == 0 || read_gsh(hdata, &gd) < 0)
        return DSM_EKIND;
    *pfield = gd.stype == 2 ? offsetof(TXT, fnote) : offsetof(TXT, index);
    return 0;
}

// Sets or clears the pair of references between a text and the first frame of a chain. The owners
// of both objects stay as they are.
int32_t text_tie(int32_t slave, int32_t master, bool link)
{
    int32_t htxt, hfirst;
    uint32_t field;
    int32_t r = text_ref(slave, master, &htxt, &hfirst, &field);
    if (r < 0)
        return r;
    Block t, f;
    r = t.open(htxt, true);
    if (r == 0)
        r = f.open(hfirst, true);
    if (r < 0)
        return r;
    if (!t.has(0, sizeof(TXT)) || !f.has(0, sizeof(FRH)) || f.gsh()->type != RK_FRH)
        return DSM_EKIND;
    // Both references point into the open blocks and are valid only while t and f stay open.
    int32_t& tref = *reinterpret_cast<int32_t*>(t.p() + field);
    int32_t& back = f.as<FRH>()->back;
    if (link) {
        // Both sides are checked before either is written, so the pair is never left half set.
        // Here both must be empty; for the removal below, each must name the other.
        if (tref != 0 || back != 0)
            return DSM_ENOTLINKED;
        tref = stored(hfirst);
        back = stored(htxt);
    } else {
        if (!same_handle(tref, hfirst) || !same_handle(back, htxt))
            return DSM_ENOTLINKED;
        tref = 0;
        back = 0;
    }
    return 0;
}

}  // namespace

int32_t dsm_tlink(int32_t slave, int32_t master) { return text_tie(slave, master, true); }

int32_t dsm_tunlink(int32_t slave, int32_t master) { return text_tie(slave, master, false); }

// Counts the elements of a list object, an SBL's first owner included. *pnum is 0 on an error.
int32_t dsm_lstnum(int32_t hlst, uint32_t* pnum)
{
    Block b;
    ListInfo li;
    int32_t r = open_list(b, hlst, &li);
    if (pnum)
        *pnum = r < 0 ? 0 : list_len(b, li);
    return r;
}

// Uses the same numbering as dsm_lstnum and dsm_lstidx, so in an SBL index 0 is the first owner.
// *psub is 0 on any error.
int32_t dsm_lstsub(int32_t hlst, uint32_t idx, int32_t* psub)
{
    if (psub)
        *psub = 0;
    Block b;
    ListInfo li;
    int32_t r = open_list(b, hlst, &li);
    if (r < 0)
        return r;
    if (idx >= list_len(b, li))
        return DSM_EINDEX;
    if (psub)
        *psub = list_elem(b, li, idx);
    return 0;
}

// Gives the index of the first match. If the object is not in the list, the result is
// DSM_ENOTFOUND and *pidx keeps its value.
int32_t dsm_lstidx(int32_t hlst, int32_t hobj, uint32_t* pidx)
{
    Block b;
    ListInfo li;
    int32_t r = open_list(b, hlst, &li);
    if (r < 0)
        return r;
    uint32_t n = list_len(b, li);
    for (uint32_t i = 0; i < n; ++i) {
        if (same_handle(list_elem(b, li, i), hobj)) {
            if (pidx)
                *pidx = i;
            return 0;
        }
    }
    return DSM_ENOTFOUND;
}

// Gives direct access to the handles without copying them. After success the caller must call
// dsm_lsteread, and the pointers may be used only until then.
int32_t dsm_lstread(int32_t hlst, void** pplst, int32_t** pph, uint32_t* pnum)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_read(hlst, &p, &size);
    if (r < 0)
        return r;
    // A view of the locked block; the lock stays until dsm_lsteread.
    Block b;
    ListInfo li;
    r = open_list(b, hlst, &li);
    if (r < 0) {
        b.close();
        emm_eread(hlst);
        return r;
    }
    if (pplst)
        *pplst = p;
    if (pph)
        *pph = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(p) + li.first);
    // For an SBL this counts the further owners only, unlike dsm_lstnum: with A in the header and
    // B, C behind the record it is 2, not 3. The first owner has to be read from the header
    // through *pplst.
    if (pnum)
        *pnum = li.count;
    return 0;
}

int32_t dsm_lsteread(int32_t hlst) { return emm_eread(hlst); }

// Sets *sep to 1 when slave has owners besides this link to master, but none of them leads to a
// root or to master. Nothing is changed, and the return value only reports errors.
int32_t dsm_findrec(int32_t slave, int32_t master, int16_t* sep)
{
    return guarded([&]() -> int32_t {
        if (sep)
            *sep = 0;
        std::vector<int32_t> owners;
        int32_t r = owners_of(slave, owners, nullptr);
        if (r < 0)
            return r;
        // With no owner, or master as the only one, sep stays 0, since unlinking will itself
        // report that no owner is left.
        if (owners.empty() || (owners.size() == 1 && same_handle(owners[0], master)))
            return 0;
        bool skipped = false;
        for (int32_t o : owners) {
            if (same_handle(o, master)) {
                // One entry of master stands for the link about to go. A second one means that
                // master still holds the object afterwards, so it counts as live.
                if (skipped)
                    return 0;
                skipped = true;
                continue;
            }
            bool live;
            r = reaches_live(o, master, &live);
            if (r < 0)
                return r;
            if (live)
                return 0;
        }
        if (sep)
            *sep = 1;
        return 0;
    });
}

// Calls pf once for each owner, in owner order. A nonzero result from pf ends the walk and is
// returned. The handles were copied out beforehand, so link changes made by pf do not alter which
// owners are visited.
int32_t dsm_ownfunc(int32_t hseg, DOWNFUNC pf, uint16_t flags, void* par)
{
    return guarded([&]() -> int32_t {
        std::vector<int32_t> owners;
        int32_t hsbl;
        int32_t r = owners_of(hseg, owners, &hsbl);
        if (r < 0)
            return r;
        DOWNER d{};
        d.hseg = hseg;
        d.shared = hsbl ? 1 : 0;
        d.hsbl = hsbl;
        d.nown = static_cast<uint32_t>(owners.size());
        d.par = par;
        // Bit 0 of flags asks for one call even without an owner; hown and nown are then 0.
        if (owners.empty())
            return (flags & 1) ? pf(&d) : 0;
        for (uint32_t i = 0; i < owners.size(); ++i) {
            GSH g;
            r = read_gsh(owners[i], &g);
            if (r < 0)
                return r;
            d.hown = owners[i];
            d.type = g.type;
            d.stype = g.stype;
            d.owner = i == 0 ? 1 : 0;
            d.index = i;
            r = pf(&d);
            if (r != 0)
                return r;
        }
        return 0;
    });
}

// Looks up an object's flag word and name. The name is given as an offset into the block, which no
// longer holds once entries are inserted or removed.
int32_t dsm_fnafind(int32_t hfna, int32_t hobj, uint16_t* ptype, uint32_t* poff)
{
    Block b;
    FnaAreas a;
    uint32_t i, off;
    int32_t r = fna_entry(b, hfna, false, hobj, &a, &i, &off);
    if (r < 0)
        return r;
    if (ptype) {
        uint16_t t;
        std::memcpy(&t, b.p() + a.flags + 2 * i, 2);
        *ptype = t;
    }
    if (poff)
        *poff = off;
    return 0;
}

int32_t dsm_fnains(int32_t hfna, int32_t hobj, uint16_t type, const char* pstr)
{
    if (!pstr)
        pstr = "";
    // The terminator is counted, so a null or empty name still takes one byte and the names stay
    // in step with the handles.
    uint32_t len = static_cast<uint32_t>(std::strlen(pstr)) + 1;
    Block b;
    FnaAreas a;
    int32_t r = b.open(hfna, true);
    if (r == 0)
        r = fna_areas(b, &a);
    if (r < 0)
        return r;
    uint32_t old = b.size();
    // One resize, then the areas move apart: the names by six bytes, the flags by four.
    r = b.resize(old + 6 + len);
    if (r < 0)
        return r;
    // Fetched only after the resize, which may have moved the block.
    uint8_t* p = b.p();
    // The names must move first, since the shifted flags and the new flag word take up the six
    // bytes where the names began.
    std::memmove(p + a.names + 6, p + a.names, old - a.names);
    std::memmove(p + a.flags + 4, p + a.flags, 2 * a.n);
    // The new handle goes where the flags used to start, directly behind the old handles.
    b.set_i32(a.flags, stored(hobj));
    std::memcpy(p + a.flags + 4 + 2 * a.n, &type, 2);
    // With an old size of 100, the name "abc" makes the block 110 bytes long and is written at
    // 106.
    std::memcpy(p + old + 6, pstr, len);
    b.as<FNA>()->nfiles = a.n + 1;
    return 0;
}

int32_t dsm_fnaremove(int32_t hfna, int32_t hobj)
{
    Block b;
    FnaAreas a;
    uint32_t i, off;
    int32_t r = fna_entry(b, hfna, true, hobj, &a, &i, &off);
    if (r < 0)
        return r;
    uint8_t* p = b.p();
    uint32_t size = b.size();
    // fna_name has already found the terminator inside the block, so the length cannot run past
    // its end.
    uint32_t len = static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(p) + off)) + 1;
    // The entry's handle, flag word and name leave; what lies between them moves down, from the
    // front, and the block is cut once.
    uint32_t hpos = sizeof(FNA) + 4 * i, fpos = a.flags + 2 * i;
    // With three entries and entry 1 leaving, counted from the end of the record, the handle at 8
    // moves to 4, the flag at 12 to 8, the flag at 16 to 10 and the names from 18 to 12. Each move
    // writes only over bytes that have left or moved already, so the order must stay.
    std::memmove(p + hpos, p + hpos + 4, a.flags - hpos - 4);          // later handles
    std::memmove(p + a.flags - 4, p + a.flags, fpos - a.flags);        // earlier flags
    std::memmove(p + fpos - 4, p + fpos + 2, a.names - fpos - 2);      // later flags
    std::memmove(p + a.names - 6, p + a.names, off - a.names);         // earlier names
    std::memmove(p + off - 6, p + off + len, size - off - len);        // later names
    b.as<FNA>()->nfiles = a.n - 1;
    // Cutting comes last, because the moves above still read up to the old end of the block.
    return b.resize(size - 6 - len);
}
