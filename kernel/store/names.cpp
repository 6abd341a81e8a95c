// The lists in force and the names of their entries: fonts, colours, planes, styles and text
// macros of the current document, the colour module or the program defaults; document names.

#include <cstddef>
#include <cstring>

#include "access.h"
#include "docfield.h"
#include "pagerec.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"

using vxk_store::Block;

namespace {

// Finds the list of fonts, colours, planes, styles or macros that applies at the moment and reads
// names from its entries. A list handle of 0 sends count_in and name_in to the matching getter,
// which tries the current document and then the program defaults; colours and planes ask the
// colour module before both. A name is then read in steps: entry_name finds the object,
// record_name its name's offset, and copy_name the text. Name buffers must hold 260 bytes.
constexpr uint32_t kNameMax = 260;
constexpr uint8_t kFreeStyle = 2;

// A list field of a document: hdoc 0 the current document; without one (or with hdoc < 0) the
// program defaults' list.
int32_t list_in_force(int32_t hdoc, size_t field, int32_t fallback, int32_t* ph)
{
    if (hdoc == 0)
        hdoc = pgm_gchdoc();
    // A handle still 0 here means there is no current document. A negative hdoc skips the current
    // document and asks for the defaults directly.
    if (hdoc <= 0) {
        *ph = fallback;
        return 0;
    }
    return doc_field(hdoc, field, ph);
}

// Colours and planes: the colour module's current list comes first.
int32_t colour_list(int16_t which, size_t field, int32_t fallback, int32_t* ph)
{
    *ph = pmo_flut(which);
    // A list of the colour module wins even if a document is open; only handle 0 leads on to the
    // document or the defaults.
    return *ph ? 0 : list_in_force(0, field, fallback, ph);
}

// The zero-terminated name at byte off of an object, cut to the 259 characters a name may hold.
int32_t copy_name(int32_t h, uint32_t off, char* pname)
{
    Block b;
    int32_t r = b.open(h, false);
    if (r < 0)
        return r;
    uint32_t n = 0;
    // An offset at or past the end of the block gives an empty name, not an error. The sum is 64
    // bits wide so that it cannot wrap round.
    while (uint64_t{off} + n < b.size() && n < kNameMax - 1 && b.p()[off + n])
        ++n;
    if (n)
        std::memcpy(pname, b.p() + off, n);
    pname[n] = 0;
    return 0;
}

// Where a record of kind `kind` keeps its name: behind its fixed part and inline list.
int32_t name_offset(const Block& b, uint8_t kind, uint32_t* poff)
{
    uint64_t off;
    switch (kind) {
    case RK_STY: off = sizeof(STY); break;
    case RK_MAC: off = sizeof(MAC); break;
    case RK_DOC: off = sizeof(DOC); break;
    // For these three kinds the name follows nsub four-byte handles: nsub 2 moves it 8 bytes on.
    // The count is read only if the fixed part is complete.
    case RK_PGH: off = b.has(0, sizeof(PGH)) ? sizeof(PGH) + 4 * uint64_t{b.as<PGH>()->nsub} : 0; break;
    case RK_FST: off = b.has(0, sizeof(FST)) ? sizeof(FST) + 4 * uint64_t{b.as<FST>()->nsub} : 0; break;
    case RK_CDS: off = b.has(0, sizeof(CDS)) ? sizeof(CDS) + 4 * uint64_t{b.as<CDS>()->nsub} : 0; break;
    default: return DSM_EKIND;
    }
    // The kind comes from the caller, so it is compared with the record's own type before the
    // offset is handed out.
    if (off == 0 || b.gsh()->type != kind || !b.has(0, off))
        return DSM_EKIND;
    *poff = static_cast<uint32_t>(off);
    return 0;
}

int32_t record_name(int32_t h, uint8_t kind, char* pname, uint8_t* pstype = nullptr)
{
    uint32_t off;
    {
        // The scope ends this access before copy_name opens the same object again.
        Block b;
        int32_t r = b.open(h, false);
        if (r < 0 || (r = name_offset(b, kind, &off)) < 0)
            return r;
        if (pstype)
            *pstype = b.gsh()->stype;
    }
    return copy_name(h, off, pname);
}

// The name of entry idx of a list.
int32_t entry_name(int32_t hlst, uint32_t idx, uint8_t kind, char* pname, uint8_t* pstype = nullptr)
{
    int32_t h;
    int32_t r = dsm_lstsub(hlst, idx, &h);
    return r < 0 ? r : record_name(h, kind, pname, pstype);
}

int32_t count(int32_t hlst, uint32_t* pnum)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    // pnum may be null. After an error it receives 0, so a caller that overlooks the result sees
    // an empty list.
    if (pnum)
        *pnum = r < 0 ? 0 : n;
    return r;
}

}  // namespace

int32_t page_name(int32_t hspgh, char* pname)
{
    return record_name(hspgh, RK_PGH, pname);
}

int32_t doc_field(int32_t hdoc, size_t off, int32_t* pv)
{
    Block b;
    int32_t r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), false);
    // off is a byte offset within DOC and must name a four-byte field. *pv is left alone if hdoc
    // is not a readable document.
    if (r == 0)
        *pv = b.i32(static_cast<uint32_t>(off));
    return r;
}

int32_t dom_docname(int32_t hdoc, char* pname)
{
    // Unlike the lists, a document name has no default to fall back on, so having no current
    // document is an error.
    if (hdoc == 0 && (hdoc = pgm_gchdoc()) == 0)
        return DSM_ENOTFOUND;
    return record_name(hdoc, RK_DOC, pname);
}

int32_t dom_fntlh(int32_t* phfntlst, int32_t* phfna)
{
    const MMPB* mm = set_mmpb();
    int32_t r = 0;
    // Either output may be null, and its list is then not looked up. The second lookup is made
    // only if the first succeeded.
    if (phfntlst)
        r = list_in_force(0, offsetof(DOC, fntlst), mm->hfntlst, phfntlst);
    if (r == 0 && phfna)
        r = list_in_force(0, offsetof(DOC, fnamlst), mm->hfnalst, phfna);
    return r;
}

int32_t dom_nfonts(int32_t hdoc, uint32_t* pnum)
{
    int32_t h;
    int32_t r = list_in_force(hdoc, offsetof(DOC, fntlst), set_mmpb()->hfntlst, &h);
    return r < 0 ? r : count(h, pnum);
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
    // Only an index past the end of the font list leads on to the second list; other errors are
    // returned as they are.
    if (r == DSM_EINDEX)
        r = dsm_lstsub(hfna, fntnum, &hfont);
    if (r < 0)
        return r;
    if (pfname) {
        uint16_t type;
        uint32_t off;
        // This name lies inside the hfna object itself, at the offset dsm_fnafind reports for the
        // font, whereas pname below is read from the font's own record.
        if ((r = dsm_fnafind(hfna, hfont, &type, &off)) < 0 || (r = copy_name(hfna, off, pfname)) < 0)
            return r;
    }
    if (pname) {
        FNT f;
        if ((r = emm_get(hfont, 0, sizeof(FNT), &f)) < 0)
            return r;
        // The type is checked before anoff is used as the place of the name.
        if (f.hd.type != RK_FNT)
            return DSM_EKIND;
        return copy_name(hfont, f.anoff, pname);
    }
    return 0;
}

int32_t dom_collh(int32_t* phfstlst)
{
    // Colours ask the colour module with 0, planes with 1.
    return colour_list(0, offsetof(DOC, fstlst), set_mmpb()->hfstlst, phfstlst);
}

int32_t dom_plnlh(int32_t* phplnlst)
{
    return colour_list(1, offsetof(DOC, plnlst), set_mmpb()->hplnlst, phplnlst);
}

int32_t dom_stylh(int32_t* phstylst)
{
    return list_in_force(0, offsetof(DOC, stylst), set_mmpb()->hstylst, phstylst);
}

int32_t dom_maclh(int32_t* phmaclst)
{
    return list_in_force(0, offsetof(DOC, tmaclst), set_mmpb()->hmaclst, phmaclst);
}

namespace {

using InForce = int32_t (*)(int32_t*);

// A list given as 0 is the one in force.
int32_t count_in(int32_t hlst, InForce in_force, uint32_t* pnum)
{
    // The getter writes to the local copy of hlst, so the caller's handle stays 0 and is looked up
    // anew at each call.
    int32_t r = hlst ? 0 : in_force(&hlst);
    return r < 0 ? r : count(hlst, pnum);
}

int32_t name_in(int32_t hlst, InForce in_force, uint32_t idx, uint8_t kind, char* pname, uint8_t* pstype = nullptr)
{
    int32_t r = hlst ? 0 : in_force(&hlst);
    return r < 0 ? r : entry_name(hlst, idx, kind, pname, pstype);
}

}  // namespace

int32_t dom_ncolor(int32_t hfstlst, uint32_t* pnum) { return count_in(hfstlst, dom_collh, pnum); }

int32_t dom_colname(int32_t hfstlst, uint32_t colnum, char* pname)
{
    return name_in(hfstlst, dom_collh, colnum, RK_FST, pname);
}

int32_t dom_nplane(int32_t hplnlst, uint32_t* pnum) { return count_in(hplnlst, dom_plnlh, pnum); }

int32_t dom_plnname(int32_t hplnlst, uint32_t plnnum, char* pname)
{
    return name_in(hplnlst, dom_plnlh, plnnum, RK_CDS, pname);
}

int32_t dom_nstyles(int32_t hstylst, uint32_t* pnum) { return count_in(hstylst, dom_stylh, pnum); }

int32_t dom_styname(int32_t hstylst, uint32_t stynum, char* pname)
{
    return name_in(hstylst, dom_stylh, stynum, RK_STY, pname);
}

int32_t dom_xstyname(int32_t hstylst, uint32_t stynum, char* pname)
{
    // The name is read into a local buffer first, since the prefix has to go in front of it.
    char name[kNameMax];
    uint8_t stype = 0;
    int32_t r = name_in(hstylst, dom_stylh, stynum, RK_STY, name, &stype);
    if (r < 0)
        return r;
    // A free style is told apart by its guillemet; the name is cut to fit behind it.
    const char* prefix = stype == kFreeStyle ? "\xBB " : "";
    size_t p = std::strlen(prefix), n = std::strlen(name);
    // The prefix takes 2 characters, so a free style's name of 259 is cut to 257 and the whole
    // still fits the 260 bytes with its zero.
    if (p + n > kNameMax - 1)
        n = kNameMax - 1 - p;
    std::memcpy(pname, prefix, p);
    std::memcpy(pname + p, name, n);
    pname[p + n] = 0;
    return 0;
}

int32_t dom_macname(int32_t hmaclst, uint32_t macnum, char* pname)
{
    return name_in(hmaclst, dom_maclh, macnum, RK_MAC, pname);
}
