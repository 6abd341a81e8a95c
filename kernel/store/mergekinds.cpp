// The resource kinds that can be merged: how each names, copies, deletes and selects its entries,
// which objects reference them and how such a reference is rewritten.

#include <cstddef>
#include <cstring>

#include "access.h"
#include "mergeint.h"
#include "vxk/document.h"
#include "vxk/raster.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/vector.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

// Supplies the handlers a merge works through for each kind of resource, collected in one table
// that std_mfht searches by type number. Handlers address an entry by list handle and index. The
// check handlers report references to mrg_uentry as entry number, user handle and byte offset, and
// the trans handlers take a user handle and offset of that form to turn the reference to another
// entry. Results below zero are errors; the merge_ helpers at the end do the shared list work and
// serve the page handlers too.
constexpr uint32_t kNameMax = 260;

// Usage modes answered by a check handler called with list 0: bit 1 keyed by user, the low bits
// 0 once per entry, 1 or 3 once per object of the document, 2 once.
constexpr int32_t kPerEntry = 0;
constexpr int32_t kKeyedOnce = 2;
constexpr int32_t kKeyedPerObject = 3;

// Counted from the start of the STY record, because fntnum sits in the nested sd part. fnt_check
// uses it both to read the number and as the recorded place of the reference.
constexpr uint32_t kStyleFont = offsetof(STY, sd) + offsetof(STYD, fntnum);

int32_t entry(int32_t hlst, uint32_t idx, int32_t* ph)
{
    return dsm_lstsub(hlst, idx, ph);
}

// Stores a name behind the fixed part and handle list of entry idx; the block is cut to fit.
int32_t set_entry_name(int32_t hlst, uint32_t idx, uint8_t kind, const char* pname)
{
    int32_t h;
    int32_t r = entry(hlst, idx, &h);
    if (r < 0)
        return r;
    Block b;
    if ((r = b.open(h, true)) < 0)
        return r;
    uint64_t off;
    // FST and CDS keep nsub four-byte handles between the fixed part and the name, so nsub 3 puts
    // the name 12 bytes behind the fixed part. nsub is read only if the fixed part lies within the
    // block; 0 marks a block too short for that.
    switch (kind) {
    case RK_FST: off = b.has(0, sizeof(FST)) ? sizeof(FST) + 4 * uint64_t{b.as<FST>()->nsub} : 0; break;
    case RK_CDS: off = b.has(0, sizeof(CDS)) ? sizeof(CDS) + 4 * uint64_t{b.as<CDS>()->nsub} : 0; break;
    case RK_STY: off = sizeof(STY); break;
    // Of the four wrappers below, only mac_setname gets here.
    default: off = sizeof(MAC); break;
    }
    // An object of another kind, or one whose handle count runs past its block, is refused before
    // anything is resized or written.
    if (off == 0 || b.gsh()->type != kind || !b.has(0, off))
        return DSM_EKIND;
    // At most 259 characters are taken, so that name and terminating zero fit the 260 bytes
    // readers provide. A longer name is cut without an error.
    const size_t len = strnlen(pname, kNameMax - 1);
    if ((r = b.resize(static_cast<uint32_t>(off + len + 1))) < 0)
        return r;
    // The address is asked for again after the resize, so the write does not rely on the block
    // having kept its place.
    std::memcpy(b.p() + off, pname, len);
    b.p()[off + len] = 0;
    return 0;
}

int32_t fst_setname(int32_t hlst, uint32_t idx, char* pname) { return set_entry_name(hlst, idx, RK_FST, pname); }
int32_t pln_setname(int32_t hlst, uint32_t idx, char* pname) { return set_entry_name(hlst, idx, RK_CDS, pname); }
int32_t sty_setname(int32_t hlst, uint32_t idx, char* pname) { return set_entry_name(hlst, idx, RK_STY, pname); }
int32_t mac_setname(int32_t hlst, uint32_t idx, char* pname) { return set_entry_name(hlst, idx, RK_MAC, pname); }

// ---- copy, delete, select ----

int32_t copy_entry(int32_t hlsrc, uint32_t idx, int32_t hldst, int16_t cpspec)
{
    int32_t h, copy = 0;
    int32_t r = entry(hlsrc, idx, &h);
    if (r < 0 || (r = dsm_ocopy(h, &copy, nullptr, cpspec)) < 0)
        return r;
    // Until it is linked the copy belongs to no list, so a failed link must delete it here. The
    // link's error is what the caller sees, not the result of the deletion.
    if ((r = dsm_link(copy, hldst)) < 0)
        dsm_odelete(copy);
    return r < 0 ? r : 0;
}

// Serves text macros, and gsl_v_copy when source and target are the same list.
int32_t gsl_d_copy(int32_t hlsrc, uint32_t idx, int32_t hldst) { return copy_entry(hlsrc, idx, hldst, CPT_PHYSICAL); }
int32_t gsl_a_copy(int32_t hlsrc, uint32_t idx, int32_t hldst) { return copy_entry(hlsrc, idx, hldst, CPT_ALL); }

// The entry itself joins the target list; a list cannot hold one object twice over.
int32_t gsl_v_copy(int32_t hlsrc, uint32_t idx, int32_t hldst)
{
    return same_handle(hlsrc, hldst) ? gsl_d_copy(hlsrc, idx, hldst) : merge_link_entry(hlsrc, idx, hldst);
}

int32_t gsl_delete(int32_t hlst, uint32_t idx)
{
    return merge_unlink_entry(hlst, idx);
}

int32_t gsl_select(int32_t hlst, uint32_t idx, int16_t* psel)
{
    int32_t h;
    int32_t r = entry(hlst, idx, &h);
    return r < 0 ? r : merge_selected(h, psel);
}

// ---- usage ----

// Records a colour-list reference of the RDEF at byte off of block b.
int32_t rdef_check(const uint8_t* p, uint32_t size, uint32_t off, int32_t user, int32_t hul)
{
    // The sum is formed in 64 bits so that a large offset cannot wrap round. A record too short to
    // hold the field counts as having no reference, not as an error.
    if (uint64_t{off} + sizeof(RDEF) > size)
        return 0;
    RDEF rd;
    std::memcpy(&rd, p + off, sizeof rd);
    // Only an RDEF with spec 1 is recorded as pointing into the colour list. Its offset goes along
    // so that fst_trans can find the same RDEF again.
    return rd.spec == 1 ? mrg_uentry(hul, ras_idxget(&rd), user, static_cast<int32_t>(off)) : 0;
}

// Colour references by record kind.
struct ColourField {
    uint8_t kind;
    uint32_t off;
};
// One row for each RDEF field, so a kind appears as often as it has such fields: a style can yield
// up to four records. A new colour field needs a row here, or fst_check passes over it.
constexpr ColourField rld[] = {
    {RK_LIF, offsetof(LIF, lrast)},
    {RK_LIF, offsetof(LIF, srast)},
    {RK_RAF, offsetof(RAF, lrast)},
    {RK_RAF, offsetof(RAF, arast)},
    {RK_RAF, offsetof(RAF, srast)},
    {RK_STY, offsetof(STY, sd) + offsetof(STYD, trdef)},
    {RK_STY, offsetof(STY, sd) + offsetof(STYD, srdef)},
    {RK_STY, offsetof(STY, sd) + offsetof(STYD, ordef)},
    {RK_STY, offsetof(STY, sd) + offsetof(STYD, urdef)},
};

// Handed to the callback through par, since the lambda captures nothing.
struct VectorCheck {
    int32_t hul;
    int32_t r;
};

// One scan of an object records whichever colours it uses, so the entry index is ignored. The type
// decides how hseg is read: RK_OGR element by element through ogr_func, the other kinds through
// the rld table.
int32_t fst_check(int32_t hlst, uint32_t, uint8_t type, int32_t hseg, int32_t hul)
{
    if (hlst == 0)
        return kKeyedPerObject;
    if (type == RK_OGR) {
        VectorCheck vc{hul, 0};
        int32_t r = ogr_func(
            hseg, OGRF_DRAWN | OGRF_INVISIBLE, 2, 0,
            [](OGRFPB* p) {
                auto* c = static_cast<VectorCheck*>(p->par);
                // The field offset is relative to the element, so p->off is added: an element at
                // byte 200 with a field at 16 is recorded at 216. fst_trans counts from the start
                // of the object in the same way.
                for (uint32_t f : {uint32_t{offsetof(VOH, ardef)}, uint32_t{offsetof(VOH, lrdef)}}) {
                    if ((c->r = rdef_check(p->pogr, p->size, p->off + f, p->hogr, c->hul)) < 0)
                        return c->r;
                }
                return int32_t{0};
            },
            &vc);
        return r;
    }
    Block b;
    bool any = false;
    for (const ColourField& f : rld)
        any = any || f.kind == type;
    // Types without a row in the table leave before the object is opened.
    if (!any)
        return 0;
    int32_t r = b.open(hseg, false);
    if (r < 0)
        return r;
    // The usage list is another block: the object stays locked while its fields are recorded.
    for (const ColourField& f : rld) {
        if (f.kind == type && (r = rdef_check(b.p(), b.size(), f.off, hseg, hul)) < 0)
            return r;
    }
    return 0;
}

struct OwnerCheck {
    uint8_t kind;
    uint32_t idx;
    int32_t hul;
};

// Every owner of entry idx of kind `kind` is recorded as a user of the whole entry.
int32_t owners_check(int32_t hlst, uint32_t idx, uint8_t kind, int32_t hul)
{
    int32_t h;
    int32_t r = entry(hlst, idx, &h);
    if (r < 0)
        return r;
    OwnerCheck oc{kind, idx, hul};
    return dsm_ownfunc(
        h,
        [](DOWNER* d) {
            auto* c = static_cast<OwnerCheck*>(d->par);
            // Owners of another type are passed over with 0. The offset -1 names no byte;
            // gsl_trans and gsl_atrans ignore it and move the owner's link instead.
            return d->type == c->kind ? mrg_uentry(c->hul, c->idx, d->hown, -1) : int32_t{0};
        },
        0, &oc);
}

int32_t pln_check(int32_t hlst, uint32_t idx, uint8_t, int32_t, int32_t hul)
{
    return hlst == 0 ? kPerEntry : owners_check(hlst, idx, RK_CDS, hul);
}

int32_t sty_check(int32_t hlst, uint32_t idx, uint8_t, int32_t, int32_t hul)
{
    return hlst == 0 ? kPerEntry : owners_check(hlst, idx, RK_TXT, hul);
}

// The font numbers of the styles of a document, or of the style list given.
int32_t fnt_check(int32_t hlst, uint32_t, uint8_t, int32_t hseg, int32_t hul)
{
    if (hlst == 0)
        return kKeyedOnce;
    GSH g;
    int32_t r = read_gsh(hseg, &g);
    if (r < 0)
        return r;
    int32_t hstylst = hseg;
    // A document is replaced by its style list, while any other object is taken to be the list
    // itself. A document without a style list has nothing to record.
    if (g.type == RK_DOC && (r = emm_get(hseg, offsetof(DOC, stylst), 4, &hstylst)) < 0)
        return r;
    if (hstylst == 0)
        return 0;
    std::vector<int32_t> styles;
    // Filling the vector can throw for lack of memory, hence the call through guarded.
    if ((r = guarded([&] { return merge_entries(hstylst, &styles); })) < 0)
        return r;
    for (int32_t s : styles) {
        uint16_t fnt;
        GSH sg;
        if ((r = read_gsh(s, &sg)) < 0)
            return r;
        if (sg.type != RK_STY)
            continue;
        // The entry number recorded is the font number itself, and the style is its user.
        if ((r = emm_get(s, kStyleFont, 2, &fnt)) < 0 || (r = mrg_uentry(hul, fnt, s, kStyleFont)) < 0)
            return r;
    }
    return 0;
}

// Text macros are referenced by nothing.
int32_t mac_check(int32_t hlst, uint32_t, uint8_t, int32_t, int32_t)
{
    return hlst == 0 ? kKeyedOnce : 0;
}

// ---- rewriting ----

int32_t fst_trans(int32_t, int32_t, uint32_t, uint32_t nw, int32_t href, int32_t offset)
{
    Block b;
    int32_t r = b.open(href, true);
    if (r < 0)
        return r;
    // The sign is tested before the cast, which would turn -1 into a huge offset. An entry
    // recorded with -1 is therefore an error here.
    if (offset < 0 || !b.has(static_cast<uint32_t>(offset), sizeof(RDEF)))
        return EMM_ERANGE;
    RDEF rd;
    // The RDEF is copied out and back because an arbitrary byte offset need not be aligned for
    // direct access.
    std::memcpy(&rd, b.p() + offset, sizeof rd);
    ras_idxset(&rd, nw);
    std::memcpy(b.p() + offset, &rd, sizeof rd);
    return 0;
}

int32_t fnt_trans(int32_t, int32_t, uint32_t, uint32_t nw, int32_t href, int32_t)
{
    Block b;
    // The offset is not needed: a style has one font number at a fixed place, and open_record is
    // asked for an RK_STY record.
    int32_t r = open_record(b, href, RK_STY, sizeof(STY), true);
    if (r == 0)
        b.as<STY>()->sd.fntnum = static_cast<uint16_t>(nw);
    return r;
}

// The user's link to entry old of hlst moves to entry nw of hrlst.
int32_t relink(int32_t hlst, int32_t hrlst, uint32_t old, uint32_t nw, int32_t href, bool counted)
{
    if (same_handle(hlst, hrlst))
        return 0;
    int32_t ho, hn;
    int32_t r = entry(hlst, old, &ho);
    if (r == 0)
        r = entry(hrlst, nw, &hn);
    if (r < 0)
        return r;
    // Both positions can hold one object, for instance after gsl_v_copy has linked the entry
    // itself into the target list. The user's link is then already right.
    if (same_handle(ho, hn))
        return 0;
    r = counted ? dsm_aoverlink(ho, hn, href) : dsm_overlink(ho, hn, href);
    // The old entry goes to dsm_isodel after its user has been moved away, together with the
    // result of the move.
    r = dsm_isodel(r, ho);
    return r < 0 ? r : 0;
}

int32_t gsl_trans(int32_t hlst, int32_t hrlst, uint32_t old, uint32_t nw, int32_t href, int32_t)
{
    return relink(hlst, hrlst, old, nw, href, false);
}

int32_t gsl_atrans(int32_t hlst, int32_t hrlst, uint32_t old, uint32_t nw, int32_t href, int32_t)
{
    return relink(hlst, hrlst, old, nw, href, true);
}

int32_t list_count(int32_t hlst, uint32_t* pn)
{
    return dsm_lstnum(hlst, pn);
}

struct Kind {
    int16_t type;
    MFHT table;
};

// A null place means the kind lacks that operation: fonts have no name or copy handlers, and
// macros have no trans handler. Callers must test a pointer before calling through it.
const Kind kinds[] = {
    {17, {0x1817, dom_colname, fst_setname, gsl_v_copy, dom_ncolor, nullptr, fst_check, fst_trans, gsl_delete, gsl_select}},
    {19, {0x180D, dom_plnname, pln_setname, gsl_v_copy, dom_nplane, nullptr, pln_check, gsl_trans, gsl_delete, gsl_select}},
    {13, {0x1815, dom_styname, sty_setname, gsl_a_copy, dom_nstyles, nullptr, sty_check, gsl_atrans, gsl_delete, gsl_select}},
    {5, {0x1806, nullptr, nullptr, nullptr, list_count, nullptr, fnt_check, fnt_trans, gsl_delete, gsl_select}},
    {10, {0x1812, dom_macname, mac_setname, gsl_d_copy, list_count, nullptr, mac_check, nullptr, gsl_delete, gsl_select}},
    {3, {0x1800, mpg_getname, mpg_setname, mpg_copy, mpg_npages, nullptr, mpg_check, mpg_trans, mpg_delete, mpg_select}},
};

}  // namespace

// The result points into the static table, so it stays valid and is not to be freed. An unknown
// type gives null.
const MFHT* std_mfht(int16_t type)
{
    for (const Kind& k : kinds)
        if (k.type == type)
            return &k.table;
    return nullptr;
}

int32_t merge_entries(int32_t hlst, std::vector<int32_t>* out)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    if (r < 0)
        return r;
    // Former contents are replaced. After an error the places not yet read hold 0, so the vector
    // counts only if the result is not negative. Being a copy, it can be walked while the list
    // itself is changed, as move_pages does.
    out->assign(n, 0);
    for (uint32_t i = 0; i < n && r >= 0; ++i)
        r = dsm_lstsub(hlst, i, &(*out)[i]);
    return r;
}

int32_t merge_selected(int32_t h, int16_t* psel)
{
    GSH g;
    int32_t r = read_gsh(h, &g);
    // On an error *psel keeps its former value.
    if (r == 0)
        *psel = (g.gstat & MRG_SELECTED) ? 1 : 0;
    return r;
}

int32_t merge_link_entry(int32_t hlst, uint32_t pos, int32_t hdst)
{
    int32_t h;
    int32_t r = entry(hlst, pos, &h);
    if (r == 0)
        r = dsm_link(h, hdst);
    return r < 0 ? r : 0;
}

int32_t merge_unlink_entry(int32_t hlst, uint32_t pos)
{
    int32_t h;
    int32_t r = entry(hlst, pos, &h);
    // The handle is fetched before the unlinking, because afterwards the position belongs to the
    // next entry.
    if (r == 0)
        r = dsm_isodel(dsm_unlink(h, hlst), h);
    return r < 0 ? r : 0;
}

int32_t get_plane_color(int32_t hpln, int32_t pidx, RDEF* prdef, uint8_t* special)
{
    // Refused before the cast to unsigned would make a large index of it.
    if (pidx < 0)
        return DSM_EINDEX;
    int32_t h;
    int32_t r = entry(hpln, static_cast<uint32_t>(pidx), &h);
    Block b;
    if (r < 0 || (r = open_record(b, h, RK_CDS, sizeof(CDS), false)) < 0)
        return r;
    // Either output may be null; special receives the whole gstat byte, not a single flag.
    if (prdef)
        *prdef = b.as<CDS>()->rd;
    if (special)
        *special = b.gsh()->gstat;
    return 0;
}
