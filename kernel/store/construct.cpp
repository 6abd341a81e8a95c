// Document constructors: documents, pages, frames and frame data made from the program defaults
// of a parameter block, and the process-colour planes.

#include <algorithm>
#include <cstring>
#include <vector>

#include "access.h"
#include "pagerec.h"
#include "recedit.h"
#include "vxk/date.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::edit_record;
using vxk_store::guarded;
using vxk_store::new_record;
using vxk_store::open_record;
using vxk_store::read_gsh;

namespace {

// Builds whole documents, pages, frames and frame data out of the defaults in a parameter block,
// and fills a plane list with four process colours. Each constructor creates a record, fills it,
// then links it to an owner, so a failed build is mostly undone by deleting the topmost object.
// Defaults are copied and their lengths converted from the block's base measure to the one in
// force. Building a document calls the page constructor for its master pages and first layout
// page, and building a frame calls the data constructor. The parameter block is shared state:
// making text or line data can change it or the defaults it names.
constexpr uint8_t kGslPatterns = 12, kGslPages = 3, kGslMasters = 0, kGslModuleData = 7;
constexpr uint8_t kSubPage = 2, kSinglePage = 1, kSidePage = 3;
constexpr uint8_t kFrameNormal = 1, kFrameMaster = 2, kFrameGroup = 3;
constexpr uint8_t kPageMade = 0x40, kMasterPage = 0x80;
constexpr uint8_t kLandscape = 0x80;
constexpr uint8_t kFreeStyle = 2;
constexpr uint8_t kProcessPlane = 0x10;
constexpr uint32_t kNameMax = 260;
constexpr uint32_t kStyleCode = 6;

// The values are compared with the ftype of a parameter block, so their order is fixed: kText is 0
// and kModule is 8. New kinds can only go at the end.
enum FrameKind { kText, kRaster, kVector, kLine, kArea, kPagePart, kGroup, kMasterFrames, kModule };

// The base measure of a parameter block; one never set stands for the measure in force.
MEASURE source_measure(const MMPB* pp)
{
    MEASURE m = pp->basem;
    return m.mul > 0 && m.div > 0 ? m : mca_basem();
}

// A copy of a default object (a fresh one of kind/stype when there is none), its lengths
// converted from the parameter block's base measure to the one in force.
int32_t copy_default(int32_t hdef, int16_t cpspec, uint8_t kind, uint8_t stype, const MMPB* pp, int32_t* pcopy)
{
    *pcopy = 0;
    if (hdef == 0)
        return dsm_ocreate(kind, stype, pcopy);
    int32_t hpl = 0, h = 0;
    int32_t r = dsm_ocopy(hdef, &h, &hpl, cpspec);
    // A copy may succeed and still yield no object; a fresh one then takes its place, as if there
    // had been no default.
    if (r >= 0 && h == 0)
        r = dsm_ocreate(kind, stype, &h);
    if (r >= 0)
        r = mca_bmobj(h, source_measure(pp), mca_basem(), 0);
    // Runs even when the copy or conversion failed. Its result is kept apart in rp so that an
    // earlier error is the one returned.
    int32_t rp = dsm_pipe(hpl);
    if (r >= 0)
        r = rp;
    if (r < 0) {
        // *pcopy is still 0 here, so a caller that sees a handle after a failure knows it did not
        // come from this path.
        if (h)
            dsm_odelete(h);
        return r;
    }
    *pcopy = h;
    return 0;
}

// Deletes an object that nothing owns; owned objects went, or stay, with their owners.
int32_t delete_unowned(int32_t h)
{
    GSH g;
    // An object whose header can no longer be read counts as gone already, which is a success
    // here. make_page relies on this after deleting a page that may have taken its parts along.
    if (h == 0 || read_gsh(h, &g) < 0 || g.own != 0)
        return 0;
    return dsm_odelete(h);
}

// Takes over the child: afterwards it either belongs to the parent or has been deleted, so callers
// must not delete it again on failure.
int32_t link_or_delete(int32_t child, int32_t parent)
{
    int32_t r = dsm_link(child, parent);
    if (r < 0)
        dsm_odelete(child);
    return r;
}

// Stores a zero-terminated name of at most 259 characters at byte off, the block cut behind it.
int32_t put_name(int32_t h, uint32_t off, const char* name)
{
    // A name of 300 characters is cut to 259, and the block then ends at off + 260 with the
    // terminator. The name must not be null, since strnlen reads it unchecked.
    const size_t len = strnlen(name, kNameMax - 1);
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0 || (r = b.resize(static_cast<uint32_t>(off + len + 1))) < 0)
        return r;
    std::memcpy(b.p() + off, name, len);
    b.p()[off + len] = 0;
    return 0;
}

// ---- pages ----

int32_t page_defaults(int32_t hpgh, int32_t mode, int32_t multi, const MMPB* pp)
{
    // Slot MEA_BASE2 is borrowed to hold the block's base measure, so that mca_mu can convert
    // minlwidth from it into MEA_BASE. The guard must outlive the edit below, which does the
    // conversion.
    MeasureSlotGuard second(MEA_BASE2);
    const MEASURE src = source_measure(pp);
    mca_mset(MEA_BASE2, src.mul, src.div);
    return edit_record<PGH>(hpgh, RK_PGH, [&](PGH& p) {
        // The side index is stored as given: -1 for a single page, 0 or 1 for the sides of a
        // facing pair in make_document.
        p.mpidx = multi;
        p.ntype = static_cast<uint16_t>(pp->pgntype);
        p.number = -1;
        p.minlwidth = mca_mu(pp->minlwidth, MEA_BASE2, MEA_BASE, 0, 0);
        p.hd.sstat = kPageMade | (mode == 1 ? kMasterPage : 0);
    });
}

// The rulers-and-grid layout of a new master page.
int32_t grid_layout(const MMPB* pp, int32_t* ph)
{
    int32_t r = copy_default(pp->hplo, CPT_ALL, RK_PLO, 2, pp, ph);
    if (r < 0)
        return r;
    // If this edit fails, *ph still holds the copy; make_page records it and deletes it. Subtype 2
    // is set by hand because format_layout copies the same default and marks its copy 1.
    return edit_record<PLO>(*ph, RK_PLO, [](PLO& p) {
        p.hd.stype = 2;
        p.format = -1;
        p.uwidth = p.uheight = 0;
    });
}

// The page format layout of a new master page: the paper with the print window's settings.
int32_t format_layout(const MMPB* pp, int32_t* ph)
{
    // copy_default is not used because it would convert too early. The print window's values are
    // in the block's measure too, so they are filled in first and the whole record is converted
    // once at the end.
    int32_t r = pp->hplo ? dsm_ocopy(pp->hplo, ph, nullptr, CPT_ALL) : dsm_ocreate(RK_PLO, 1, ph);
    if (r < 0)
        return r;
    {
        Block b;
        // Cutting the record to its fixed part drops whatever followed it in the default, which is
        // why both line counts are set to 0 below.
        if ((r = open_record(b, *ph, RK_PLO, sizeof(PLO), true)) < 0 || (r = b.resize(sizeof(PLO))) < 0)
            return r;
        PLO* p = b.as<PLO>();
        p->hd.stype = 1;
        p->nxlines = p->nylines = 0;
        p->lmarg = pp->pw_lmarg;
        p->rmarg = pp->pw_rmarg;
        p->tmarg = pp->pw_tmarg;
        p->bmarg = pp->pw_bmarg;
        // The spacing and offset fields carry other values in this subtype: overlap, line width
        // and the print window's maximum. Code reading a layout has to check the subtype before
        // using them.
        p->xspace = pp->pw_overlap;
        p->yspace = pp->pw_lwidth;
        p->frsxoff = pp->pw_max;
        p->frsyoff = p->pinx = p->piny = 0;
        // The top bit stays as the copied layout had it and the other seven come from pw_flags.
        // With sstat 0x83 and pw_flags 0x04 the result is 0x84.
        p->hd.sstat = static_cast<uint8_t>((p->hd.sstat & kLandscape) | (pp->pw_flags & 0xFF & ~kLandscape));
    }
    return mca_bmobj(*ph, source_measure(pp), mca_basem(), 0);
}

// Makes a page with its subpage, module data and either its layouts (mode 1) or its master page
// (mode 0). The handles are passed back only on success, and the page is not yet in a page list:
// linking it there is the caller's task. Every object is noted in made or borrowed along the way,
// which is what the rollback at the end works from.
int32_t make_page(int32_t mode, int32_t multi, int32_t* phpgh, int32_t* hsub, int32_t href, int32_t hfplo,
                  const char* mpgname, const MMPB* pp)
{
    // A null hsub and one pointing at 0 both ask for a new subpage. With the second form the
    // caller gets the handle back and can pass it in again for the facing side, so that both sides
    // share one subpage.
    const bool newsub = !hsub || *hsub == 0;
    int32_t sub = newsub ? 0 : *hsub, page = 0;
    std::vector<int32_t> made;       // made here: deleted on failure unless something owns them
    std::vector<int32_t> borrowed;   // given or found: unlinked from the page on failure
    int32_t r = [&]() -> int32_t {
        int32_t rr, h;
        if (newsub) {
            if ((rr = dsm_ocreate(RK_PGH, kSubPage, &sub)) < 0)
                return rr;
            made.push_back(sub);
            // Only a new subpage is filled; a shared one was filled when its first side was made.
            // In master mode the name is stored right behind the PGH record.
            if (mode == 0) {
                // A layout page shows its master page through its master frame.
                if ((rr = dsm_ocreate(RK_FRH, kFrameMaster, &h)) < 0 || (rr = link_or_delete(h, sub)) < 0)
                    return rr;
            } else if ((rr = put_name(sub, sizeof(PGH), mpgname)) < 0) {
                return rr;
            }
        } else {
            borrowed.push_back(sub);
        }
        if ((rr = dsm_ocreate(RK_PGH, multi < 0 ? kSinglePage : kSidePage, &page)) < 0)
            return rr;
        if ((rr = page_defaults(page, mode, multi, pp)) < 0 || (rr = dsm_link(sub, page)) < 0)
            return rr;
        if ((rr = copy_default(pp->pxmdlst, CPT_ALL, RK_GSL, kGslModuleData, pp, &h)) < 0)
            return rr;
        // Noted before linking, so that a failing link still gets the object deleted.
        made.push_back(h);
        if ((rr = dsm_link(h, page)) < 0)
            return rr;
        if (mode == 1) {
            // A layout given is the caller's; one made here goes again on failure.
            auto layout = [&](int32_t& hplo, int32_t (*maker)(const MMPB*, int32_t*)) {
                if (hplo) {
                    borrowed.push_back(hplo);
                    return 0;
                }
                int32_t rl = maker(pp, &hplo);
                // A maker can fail after it has created its layout, so the handle is noted
                // whatever the result was.
                if (hplo)
                    made.push_back(hplo);
                return rl;
            };
            if ((rr = layout(href, grid_layout)) < 0 || (rr = layout(hfplo, format_layout)) < 0 ||
                (rr = dsm_link(href, page)) < 0 || (rr = dsm_link(hfplo, page)) < 0)
                return rr;
        } else {
            // In this mode href is the master page, not a grid layout, and hfplo is not used. A
            // href of 0 is replaced by the page that pgm_ghpgh finds.
            if (href == 0 && (rr = pgm_ghpgh(1, 0, -1, &href, nullptr)) < 0)
                return rr;
            borrowed.push_back(href);
            if ((rr = dsm_link(href, page)) < 0)
                return rr;
        }
        return 0;
    }();
    if (r >= 0) {
        *phpgh = page;
        if (hsub)
            *hsub = sub;
        return 0;
    }
    bool clean = true;
    if (page) {
        // Borrowed objects are unlinked before the page is deleted, so that they do not go with
        // it. A failure may have come before an object was linked, so DSM_ENOTLINKED is fine here.
        for (int32_t h : borrowed) {
            int32_t u = dsm_unlink(h, page);
            clean &= u >= 0 || u == DSM_ENOTLINKED;
        }
        clean &= dsm_odelete(page) >= 0;
    }
    // Has to follow the deletion of the page: until then the parts linked to it have an owner and
    // would be skipped.
    for (int32_t h : made)
        clean &= delete_unowned(h) >= 0;
    // The original error is returned only if the rollback worked; otherwise DSM_ECLEANUP tells the
    // caller that objects may be left behind.
    return clean ? r : DSM_ECLEANUP;
}

// ---- frame data ----

// Colour references beyond the list in force are taken back to its last colour, or to the direct
// colour 0 when it has none.
void check_cidx(RDEF* c, uint32_t ncol)
{
    // With spec 1 the three colour bytes are one 24-bit index, red being the highest byte. Red 0,
    // green 1, blue 4 is index 260; in a list of 200 colours it becomes 199, stored as 0, 0, 199.
    if (c->spec != 1)
        return;
    const uint32_t idx = uint32_t{c->red} << 16 | uint32_t{c->green} << 8 | c->blue;
    if (idx < ncol)
        return;
    // Must come before the code below, where ncol - 1 would wrap round to the largest unsigned
    // value.
    if (ncol == 0) {
        c->spec = 0;
        c->red = c->green = c->blue = 0;
        return;
    }
    c->red = static_cast<uint8_t>((ncol - 1) >> 16);
    c->green = static_cast<uint8_t>((ncol - 1) >> 8);
    c->blue = static_cast<uint8_t>(ncol - 1);
}

// The automatic style of a new text: a free copy of the default style, named, at the list's end.
int32_t copy_style(int32_t hstylst, MMPB* pp)
{
    uint32_t ncol = 0;
    int32_t hsty;
    int32_t r = dom_ncolor(0, &ncol);
    if (r < 0 || (r = copy_default(pp->hsty, CPT_ALL, RK_STY, 1, pp, &hsty)) < 0)
        return r;
    // The default style may have been made for a longer colour list, so its four colour references
    // are checked against the present one.
    r = edit_record<STY>(hsty, RK_STY, [&](STY& s) {
        s.hd.stype = kFreeStyle;
        for (RDEF* c : {&s.sd.trdef, &s.sd.srdef, &s.sd.ordef, &s.sd.urdef})
            check_cidx(c, ncol);
    });
    // The style is named and linked last; until the link succeeds no list owns it, so it is
    // deleted here on any failure.
    if (r < 0 || (r = txt_sname(hsty, hstylst, nullptr)) < 0 || (r = dsm_link(hsty, hstylst)) < 0) {
        dsm_odelete(hsty);
        return r;
    }
    evn_update(0);
    pp->selsty = 0;
    return 0;
}

// A new text: the default ruler and a style code for the first entry of its link table.
int32_t fill_text(int32_t htxt, MMPB* pp)
{
    // The ruler is converted in a private copy, so the setup's own ruler keeps its measure and can
    // be used for the next text.
    std::vector<uint8_t> ruler;
    {
        Block rb;
        int32_t r = rb.open(pp->htr, false);
        if (r < 0)
            return r;
        ruler.assign(rb.p(), rb.p() + rb.size());
    }
    mca_bmtxt(ruler.data(), static_cast<int32_t>(ruler.size()), source_measure(pp), mca_basem());
    const uint8_t style[kStyleCode] = {CC_STYLE, 0, 0, 0, 0, 0};
    // The style code goes in after the conversion but before the check, so txt_validate sees the
    // exact stream that is stored.
    ruler.insert(ruler.end(), style, style + kStyleCode);
    // The ruler comes from the setup: the stream must be sound before anything reads it.
    if (ruler.size() > 0x7FFF0000 || txt_validate(ruler.data(), static_cast<uint32_t>(ruler.size()), 1) < 0)
        return TXT_EBADSTREAM;
    Block b;
    int32_t r = open_record(b, htxt, RK_TXT, sizeof(TXT), true);
    if (r < 0 || (r = b.resize(static_cast<uint32_t>(sizeof(TXT) + ruler.size()))) < 0)
        return r;
    TXT* t = b.as<TXT>();
    t->fsnum = static_cast<uint32_t>(pp->rc_fnsnum);
    t->fntype = static_cast<uint16_t>(pp->rc_fntype);
    std::memcpy(b.p() + sizeof(TXT), ruler.data(), ruler.size());
    return 0;
}

// Makes the FTX record with its text and ties a style to that text. The subtype and style are
// checked before anything is created; from then on hftx is the single object to delete, as the
// text is linked to it before it is filled.
int32_t text_data(int32_t* phdata, MMPB* pp)
{
    static const uint8_t subtypes[] = {1, 2, 0x80};
    if (pp->tstype < 0 || pp->tstype > 2)
        return DSM_EKIND;
    int32_t hstylst, hsty;
    int32_t r = dom_stylh(&hstylst);
    if (r < 0)
        return r;
    uint32_t nsty = 0;
    if (hstylst && (r = dsm_lstnum(hstylst, &nsty)) < 0)
        return r;
    // A style that cannot be had makes nothing at all.
    const bool automatic = pp->selsty < 0 && pp->selfnt >= 0 && (pp->sflags & MMPB_STY_AUTOCREATE);
    // Without an automatic style, selsty must be a valid index: 0 to 2 for a list of three. With
    // no style list nsty stays 0 and every index is refused. The test for negative values has to
    // precede the unsigned cast.
    if (!automatic && (pp->selsty < 0 || static_cast<uint32_t>(pp->selsty) >= nsty))
        return DSM_EINDEX;
    int32_t hftx, htxt;
    if ((r = dsm_ocreate(RK_FTX, subtypes[pp->tstype], &hftx)) < 0)
        return r;
    r = [&]() -> int32_t {
        int32_t rr;
        {
            Block b;
            if ((rr = open_record(b, hftx, RK_FTX, sizeof(FTX) + FTX_CHAPTERS_SIZE, true)) < 0)
                return rr;
            FTX* f = b.as<FTX>();
            f->widows = pp->widows;
            f->orphans = pp->orphans;
            f->vjust = pp->vjust;
            f->flowoff = pp->flowoff;
            // Behind the FTX lie seven 32-bit chapter numbers in bytes 0 to 27, then seven 16-bit
            // types in bytes 28 to 41. memcpy is used for the types, which avoids any demand on
            // alignment.
            for (int i = 0; i < 7; ++i) {
                b.set_i32(sizeof(FTX) + 4 * i, pp->chsnum[i]);
                const int16_t t = pp->chntype[i];
                std::memcpy(b.p() + sizeof(FTX) + 28 + 2 * i, &t, 2);
            }
        }
        if ((rr = dsm_ocreate(RK_TXT, 0, &htxt)) < 0 || (rr = link_or_delete(htxt, hftx)) < 0 ||
            (rr = fill_text(htxt, pp)) < 0)
            return rr;
        if (automatic && (rr = copy_style(hstylst, pp)) < 0)
            return rr;
        uint32_t idx;
        if (pp->selsty < 0)
            return DSM_EINDEX;
        // This is the first alink made on the new text, matching the style code in its stream that
        // refers to the first entry.
        if ((rr = dsm_lstsub(hstylst, static_cast<uint32_t>(pp->selsty), &hsty)) < 0 ||
            (rr = dsm_alink(hsty, htxt, &idx)) < 0)
            return rr;
        return 0;
    }();
    if (r < 0) {
        dsm_odelete(hftx);
        return r;
    }
    *phdata = hftx;
    return 0;
}

// The line direction of a frame drawn in the direction the mirror bits tell.
uint16_t line_direction(uint16_t t, int16_t mirror)
{
    if (t >= 12)
        return t;
    const bool mx = mirror & 0x2, my = mirror & 0x4;
    // Types 0 to 11 are four groups of three: the remainder by 3 is kept and the group is chosen
    // by direction. Type 7 drawn with only the 0x2 bit set becomes 1 + 9 = 10; with no bits it
    // stays 1 + 6 = 7.
    return static_cast<uint16_t>(t % 3 + (mx ? (my ? 0 : 9) : (my ? 3 : 6)));
}

// With a default line, the default itself is turned to the drawn direction first and then copied,
// so pp->hlif keeps the direction of the last line drawn.
int32_t line_data(int32_t* phdata, int16_t mirror, MMPB* pp)
{
    int32_t r;
    if (pp->hlif) {
        bool changed = false;
        if ((r = edit_record<LIF>(pp->hlif, RK_LIF, [&](LIF& l) {
                 // Compared before the assignment below overwrites the old type; evn_update is
                 // called only for a real change.
                 changed = line_direction(l.lntype, mirror) != l.lntype;
                 l.lntype = line_direction(l.lntype, mirror);
             })) < 0)
            return r;
        if (changed)
            evn_update(0);
    }
    if ((r = copy_default(pp->hlif, CPT_PHYSICAL, RK_LIF, 1, pp, phdata)) < 0 || pp->hlif)
        return r;
    // Without a default line the new one still runs the way it was drawn.
    return edit_record<LIF>(*phdata, RK_LIF, [&](LIF& l) { l.lntype = line_direction(0, mirror); });
}

// Chooses the record by ftype. Groups and master frames, and any unknown type, succeed with
// *phdata left as it was, which dom_crdata has set to 0.
int32_t make_data(int32_t* phdata, int16_t mirror, MMPB* pp)
{
    static const uint8_t parts[] = {1, 2, 3};
    switch (pp->ftype) {
    case kText: return text_data(phdata, pp);
    case kRaster: return dsm_ocreate(RK_BMH, 0, phdata);
    case kVector: return dsm_ocreate(RK_OGR, 0, phdata);
    case kLine: return line_data(phdata, mirror, pp);
    case kArea: return copy_default(pp->hraf, CPT_PHYSICAL, RK_RAF, 1, pp, phdata);
    case kPagePart:
        // pstype picks an entry of parts, so 0, 1 and 2 give the subtypes 1, 2 and 3.
        if (pp->pstype < 0 || pp->pstype > 2)
            return DSM_EKIND;
        return dsm_ocreate(RK_PPA, parts[pp->pstype], phdata);
    case kModule: return dsm_ocreate(RK_UIF, 0, phdata);
    default: return 0;  // groups and master frames have no data record
    }
}

// ---- documents ----

// A copy of a default list linked into the document; an absent default gives an empty list.
int32_t copy_list(int32_t hdoc, int32_t hdef, uint8_t kind, uint8_t stype, int32_t* hpl)
{
    // hpl may be null only when hdef is 0, since it is passed on just for real copies.
    int32_t h = 0;
    int32_t r = hdef ? dsm_ocopy(hdef, &h, hpl, CPT_NOFONTS) : dsm_ocreate(kind, stype, &h);
    if (r >= 0 && h == 0)
        r = dsm_ocreate(kind, stype, &h);
    if (r < 0)
        return r;
    return link_or_delete(h, hdoc);
}

// Fills the document in a fixed order: its fields, the lists, the master pages, then the first
// layout page, which needs a master to link to. What is already linked is left in place on
// failure, because dom_crdoc deletes the whole document.
int32_t make_document(int32_t hdoc, MMPB* pp)
{
    const bool facing = pp->flags & MMPB_DOUBLEPAGES;
    int32_t r = edit_record<DOC>(hdoc, RK_DOC, [&](DOC& d) {
        d.basem = pp->basem;
        d.pagem = pp->pagem;
        d.fontm = pp->fontm;
        d.linem = pp->linem;
        d.chdepth = 7;
        dat_sdate(&d.cdate);
        dat_stime(&d.ctime);
        d.mdate = d.cdate;
        d.mtime = d.ctime;
        d.xflags = pp->docflags;
        if (facing)
            d.hd.sstat |= 0x80;
    });
    if (r < 0)
        return r;
    struct List {
        int32_t def;
        uint8_t kind, stype;
    };
    const List copies[] = {{pp->hfstlst, RK_GSL, RK_FST}, {pp->hplnlst, RK_GSL, RK_CDS}, {pp->hfnalst, RK_FNA, 0},
                           {pp->hfntlst, RK_GSL, RK_FNT}, {pp->hmaclst, RK_GSL, RK_MAC}, {pp->hstylst, RK_GSL, RK_STY},
                           {pp->dxmdlst, RK_GSL, RK_XMD}};
    // One pipe list collects entries from all the copies, so references are settled only after the
    // last list is copied. dsm_pipe runs after a failed copy too, and the copy's error takes
    // precedence.
    int32_t hpl = 0;
    for (const List& l : copies)
        if ((r = copy_list(hdoc, l.def, l.kind, l.stype, &hpl)) < 0)
            break;
    // The text chains inside the copies point at the copies.
    const int32_t rp = dsm_pipe(hpl);
    if (r < 0 || (r = rp) < 0)
        return r;
    const List empties[] = {{0, RK_GSL, kGslPatterns}, {0, RK_LDF, 0},       {0, RK_FID, 0},
                            {0, RK_RID, 0},            {0, RK_GSL, kGslPages}, {0, RK_GSL, kGslMasters}};
    for (const List& l : empties)
        if ((r = copy_list(hdoc, 0, l.kind, l.stype, nullptr)) < 0)
            return r;
    // Read only now, after the lists have been linked, because the page list handles are needed
    // below.
    DOC d;
    if ((r = emm_get(hdoc, 0, sizeof(DOC), &d)) < 0)
        return r;

    int32_t left = 0, master = 0, page = 0;
    if (facing) {
        int32_t sub = 0;
        PGH lp;
        if ((r = dom_crpgh(1, 0, &left, &sub, 0, 0, nullptr, pp)) < 0)
            return r;
        // The right master reuses what the left one has: its subpage through sub, and its two
        // layouts, read from the left page's loc and hmpg fields.
        if ((r = read_page(left, &lp)) < 0 || (r = dom_crpgh(1, 1, &master, &sub, lp.loc, lp.hmpg, nullptr, pp)) < 0) {
            dsm_odelete(left);
            return r;
        }
    } else if ((r = dom_crpgh(1, -1, &master, nullptr, 0, 0, nullptr, pp)) < 0) {
        return r;
    }
    // link_or_delete has already dealt with left when it fails, but master is not in any list yet
    // and must be deleted here.
    if (left && (r = link_or_delete(left, d.mpglst)) < 0) {
        dsm_odelete(master);
        return r;
    }
    if ((r = link_or_delete(master, d.mpglst)) < 0)
        return r;
    // With facing pages the first layout page gets side index 1, the same as the right master it
    // is linked to.
    if ((r = dom_crpgh(0, facing ? 1 : -1, &page, nullptr, master, 0, nullptr, pp)) < 0)
        return r;
    return link_or_delete(page, d.lpglst);
}

}  // namespace

int32_t dom_crdoc(int32_t* phdoc, MMPB* pp)
{
    if (!phdoc)
        return DSM_EKIND;
    *phdoc = 0;
    if (!pp)
        pp = set_mmpb();
    int32_t hdoc;
    int32_t r = dsm_ocreate(RK_DOC, 1, &hdoc);
    if (r < 0)
        return r;
    r = guarded([&] { return make_document(hdoc, pp); });
    if (r < 0) {
        // The lists and pages linked so far go with the document. If even that fails, DSM_ECLEANUP
        // replaces the first error.
        return dsm_odelete(hdoc) < 0 ? DSM_ECLEANUP : r;
    }
    *phdoc = hdoc;
    return 0;
}

int32_t dom_crpgh(int32_t mode, int32_t multi, int32_t* phpgh, int32_t* hsub, int32_t href, int32_t hfplo,
                  const char* mpgname, MMPB* pp)
{
    if (!phpgh)
        return DSM_EKIND;
    *phpgh = 0;
    if (!pp)
        pp = set_mmpb();
    // The name matters only when a new master subpage is made; otherwise make_page does not read
    // it.
    const char* name = mpgname ? mpgname : pp->mpgname;
    return guarded([&] { return make_page(mode, multi, phpgh, hsub, href, hfplo, name, pp); });
}

int32_t dom_crdata(int32_t* phdata, int16_t mirror, MMPB* pp)
{
    // Unlike the other constructors this one does not fall back on set_mmpb, so a null block is an
    // error. Success with *phdata 0 is possible and means the frame kind has no data.
    if (!phdata || !pp)
        return DSM_EKIND;
    *phdata = 0;
    return guarded([&] { return make_data(phdata, mirror, pp); });
}

int32_t dom_crframe(int32_t* phfrh, int32_t x, int32_t y, int32_t w, int32_t h, MMPB* pp)
{
    if (!phfrh)
        return DSM_EKIND;
    *phfrh = 0;
    if (!pp)
        pp = set_mmpb();
    // A frame drawn right to left or bottom to top keeps the box it covers and notes the direction.
    int16_t mirror = 0;
    // Worked out in 64 bits so that negating the smallest 32-bit width cannot overflow.
    int64_t x0 = x, y0 = y, w0 = w, h0 = h;
    if (w0 == 0)
        w0 = 1;
    if (w0 < 0) {
        // The start point stays inside the box: x 100 with width -20 gives x 81 and width 20,
        // covering 81 to 100. The + 1 is needed because the start itself counts as covered.
        x0 += w0 + 1;
        w0 = -w0;
        mirror |= 0x2;
    }
    if (h0 == 0)
        h0 = 1;
    if (h0 < 0) {
        y0 += h0 + 1;
        h0 = -h0;
        mirror |= 0x4;
    }
    const uint8_t stype = pp->ftype == kGroup ? kFrameGroup : pp->ftype == kMasterFrames ? kFrameMaster : kFrameNormal;
    int32_t hfrh;
    int32_t r = new_record<FRH>(RK_FRH, stype, &hfrh, [&](FRH& f) {
        f.hd.gstat = static_cast<uint8_t>(0x04 | ((pp->flags & MMPB_FIXEDFRAME) ? 0x40 : 0));
        if (pp->flags & MMPB_PROPORTIONAL)
            f.hd.sstat |= 0x08;
        f.xpos = static_cast<int32_t>(x0);
        f.ypos = static_cast<int32_t>(y0);
        f.width = static_cast<uint32_t>(w0);
        f.height = static_cast<uint32_t>(h0);
        f.angle = 0;
        f.wrmode = static_cast<uint16_t>(pp->wrmode);
    });
    if (r < 0)
        return r;
    int32_t hdata = 0;
    // The data gets the mirror bits because the box alone no longer tells which way the frame was
    // drawn; only line data makes use of them.
    r = dom_crdata(&hdata, mirror, pp);
    if (r >= 0 && hdata)
        r = link_or_delete(hdata, hfrh);
    if (r < 0) {
        return dsm_odelete(hfrh) < 0 ? DSM_ECLEANUP : r;
    }
    *phfrh = hfrh;
    return 0;
}

namespace {

struct Plane {
    const char* name;
    uint8_t r, g, b;
    uint8_t c, y, m, k;  // stored inverted: 0 full ink
};

// Adds a process plane at position index unless the list holds it already.
int32_t make_plane(int32_t hlst, const Plane& p, uint32_t index)
{
    // The count also serves below to limit the insert position.
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t h;
        CDS c;
        if ((r = dsm_lstsub(hlst, i, &h)) < 0 || (r = emm_get(h, 0, sizeof(CDS), &c)) < 0)
            break;
        // A plane is recognised by its flag and colour values, not its name, so a renamed one
        // still counts as present.
        if ((c.hd.gstat & kProcessPlane) && c.rd.red == p.r && c.rd.green == p.g && c.rd.blue == p.b &&
            c.system == 3 && c.cd.cymk.k == p.k && c.cd.cymk.c == p.c && c.cd.cymk.y == p.y && c.cd.cymk.m == p.m)
            return 0;
    }
    if (r < 0)
        return r;
    int32_t h;
    if ((r = dsm_ocreate(RK_CDS, 0, &h)) < 0)
        return r;
    if ((r = put_name(h, sizeof(CDS), p.name)) >= 0) {
        r = edit_record<CDS>(h, RK_CDS, [&](CDS& c) {
            c.hd.gstat |= kProcessPlane;
            c.rd = RDEF{};
            c.rd.red = p.r;
            c.rd.green = p.g;
            c.rd.blue = p.b;
            c.system = 3;
            // The values are given in the order k, c, y, m, which differs from the c, y, m, k
            // order of Plane.
            c.cd.cymk = {p.k, p.c, p.y, p.m};
        });
    }
    if (r >= 0)
        r = dsm_glink(std::min(index, n), h, hlst);
    if (r < 0)
        dsm_odelete(h);
    return r < 0 ? r : 0;
}

}  // namespace

// Calling it again on the same list adds nothing, and planes already there keep their places. It
// stops at the first error, leaving the planes added before it in the list.
int32_t dom_crdefpln(int32_t hplnlst)
{
    static const Plane planes[] = {
        {"Cyan", 0, 255, 255, 0, 255, 255, 255},
        {"Yellow", 255, 255, 0, 255, 0, 255, 255},
        {"Magenta", 255, 0, 255, 255, 255, 0, 255},
        {"Black", 0, 0, 0, 255, 255, 255, 0},
    };
    return guarded([&]() -> int32_t {
        for (uint32_t i = 0; i < 4; ++i) {
            int32_t r = make_plane(hplnlst, planes[i], i);
            if (r < 0)
                return r;
        }
        return 0;
    });
}
