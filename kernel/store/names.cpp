// Names of list entries: fonts, styles and colours of a document or of the program defaults.

#include <cstddef>
#include <cstring>

#include "access.h"
#include "docfield.h"
#include "vxk/document.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"

using vxk_store::Block;

namespace {

constexpr uint32_t kNameMax = 260;

// A list field of a document: hdoc 0 the current document; without one (or with hdoc < 0) the
// program defaults' list.
int32_t list_in_force(int32_t hdoc, size_t field, int32_t fallback, int32_t* ph)
{
    if (hdoc == 0)
        hdoc = pgm_gchdoc();
    if (hdoc <= 0) {
        *ph = fallback;
        return 0;
    }
    return doc_field(hdoc, field, ph);
}

// The zero-terminated name at byte off of an object, cut to the 259 characters a name may hold.
int32_t copy_name(int32_t h, uint32_t off, char* pname)
{
    Block b;
    int32_t r = b.open(h, false);
    if (r < 0)
        return r;
    uint32_t n = 0;
    while (off + n < b.size() && n < kNameMax - 1 && b.p()[off + n])
        ++n;
    if (n)
        std::memcpy(pname, b.p() + off, n);
    pname[n] = 0;
    return 0;
}

// The name of entry idx of a list whose elements keep it at a fixed place of their kind.
int32_t entry_name(int32_t hlst, uint32_t idx, uint8_t kind, char* pname)
{
    int32_t h;
    int32_t r = dsm_lstsub(hlst, idx, &h);
    if (r < 0)
        return r;
    Block b;
    if ((r = b.open(h, false)) < 0)
        return r;
    uint32_t off;
    switch (kind) {
    case RK_STY: off = sizeof(STY); break;
    case RK_FST: off = b.has(0, sizeof(FST)) ? static_cast<uint32_t>(sizeof(FST) + 4 * uint64_t{b.as<FST>()->nsub}) : 0; break;
    default: return DSM_EKIND;
    }
    if (b.gsh()->type != kind || !b.has(0, off))
        return DSM_EKIND;
    b.close();
    return copy_name(h, off, pname);
}

}  // namespace

int32_t doc_field(int32_t hdoc, size_t off, int32_t* pv)
{
    Block b;
    int32_t r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), false);
    if (r == 0)
        *pv = b.i32(static_cast<uint32_t>(off));
    return r;
}

int32_t dom_fntname(int32_t hdoc, uint32_t fntnum, char* pname, char* pfname)
{
    const MMPB* mm = set_mmpb();
    int32_t hfnt, hfna;
    int32_t r = list_in_force(hdoc, offsetof(DOC, fntlst), mm->hfntlst, &hfnt);
    if (r == 0)
        r = list_in_force(hdoc, offsetof(DOC, fnamlst), mm->hfnalst, &hfna);
    if (r < 0)
        return r;
    int32_t hfont;
    r = dsm_lstsub(hfnt, fntnum, &hfont);
    if (r == DSM_EINDEX)
        r = dsm_lstsub(hfna, fntnum, &hfont);
    if (r < 0)
        return r;
    if (pfname) {
        uint16_t type;
        uint32_t off;
        if ((r = dsm_fnafind(hfna, hfont, &type, &off)) < 0 || (r = copy_name(hfna, off, pfname)) < 0)
            return r;
    }
    if (pname) {
        FNT f;
        if ((r = emm_get(hfont, 0, sizeof(FNT), &f)) < 0)
            return r;
        if (f.hd.type != RK_FNT)
            return DSM_EKIND;
        return copy_name(hfont, f.anoff, pname);
    }
    return 0;
}

int32_t dom_styname(int32_t hstylst, uint32_t stynum, char* pname)
{
    int32_t r = hstylst ? 0 : list_in_force(0, offsetof(DOC, stylst), set_mmpb()->hstylst, &hstylst);
    return r < 0 ? r : entry_name(hstylst, stynum, RK_STY, pname);
}

int32_t dom_colname(int32_t hfstlst, uint32_t colnum, char* pname)
{
    int32_t r = hfstlst ? 0 : list_in_force(0, offsetof(DOC, fstlst), set_mmpb()->hfstlst, &hfstlst);
    return r < 0 ? r : entry_name(hfstlst, colnum, RK_FST, pname);
}
