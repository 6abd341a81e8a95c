// The colour list module's values and list operations: conversions with its spot colours, new,
// delete with replacement, spot and palette colours, the palette modules, and colour table files.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../palette/palette.h"
#include "colors.h"
#include "colres.h"
#include "mstart.h"
#include "vxk/docman.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

// Keeps working copies of a document's colour and plane lists while a dialog edits them, and
// converts colour values between the RDEF and COLDEF forms. take_lists copies the lists in force
// and builds the translation tables that deletion and usage queries rely on; commit_lists applies
// those tables and hands the copies over, while drop_lists discards them. In between, edits act on
// the handles in the CEB, where col_system decides which list is meant. cur_hfst and cur_hpln
// carry the working handles for that time and are zero once the lists are committed or dropped.
int32_t cur_hfst = 0, cur_hpln = 0;

namespace {

constexpr int16_t kColours = 17, kPlanes = 19;
constexpr int16_t kAlertInUse = 24, kAlertReplacement = 73, kAlertNoSelection = 74, kAlertReplaceMerge = 97;
constexpr uint32_t kXcls = 0x78434C53;  // 'xCLS'
constexpr int kNameLen = 260;

bool planes(const CEB* p) { return p->col_system == CS_PLANE; }
// These return references into the CEB, so append and delete_color can assign through them. Any
// col_system other than CS_PLANE, a free colour included, selects the colour list.
int32_t& list_of(CEB* p) { return planes(p) ? p->hpln : p->hfst; }
int32_t& count_of(CEB* p) { return planes(p) ? p->npln : p->nfst; }
int32_t& index_of(CEB* p) { return planes(p) ? p->plnidx : p->fstidx; }

int32_t read_cds(int32_t h, CDS* c) { return emm_get(h, 0, sizeof *c, c); }
int32_t write_cds(int32_t h, const CDS& c) { return emm_put(h, 0, sizeof c, &c); }

// A new colour definition with a screen value in system `system`.
int32_t new_cds(int32_t* ph)
{
    return dsm_ocreate(RK_CDS, 0, ph);
}

// Drops what a definition owned: its plane link.
int32_t release_cds(int32_t hcds)
{
    // A definition without a plane link needs nothing, so the read's result is returned as it is.
    // The plane field in the record is not cleared here; col_coltofst zeroes it itself afterwards.
    CDS c{};
    int32_t r = read_cds(hcds, &c);
    if (r < 0 || !c.plane)
        return r;
    const int32_t plane = c.plane;
    r = dsm_unlink(plane, hcds);
    return r < 0 ? r : dsm_isodel(r, plane);
}

int32_t get_name(bool plane, int32_t hlst, uint32_t idx, char* name)
{
    return plane ? dom_plnname(hlst, idx, name) : dom_colname(hlst, idx, name);
}

// The name made unique in the list (no entry excepted).
int32_t unique(bool plane, int32_t hlst, char* name)
{
    int32_t n = 0;
    int32_t r = list_count(hlst, &n);
    return r < 0 ? r : mrg_uniq(hlst, uint32_t(n), -1, plane ? dom_plnname : dom_colname, name);
}

// Appends an entry to the working list and makes it current.
int32_t append(CEB* p, int32_t h)
{
    // Callers set col_system before this call, since list_of, count_of and index_of all follow it.
    // The new entry is taken to be the last: a list of 3 becomes n = 4 with current index 3.
    int32_t r = dsm_link(h, list_of(p));
    if (r < 0)
        return r;
    int32_t n = 0;
    if ((r = list_count(list_of(p), &n)) < 0)
        return r;
    count_of(p) = n;
    index_of(p) = n - 1;
    return 0;
}

std::string string_of(int id)
{
    char s[kNameLen] = "";
    LoadStringA(_hModule, UINT(id), s, sizeof s);
    return s;
}

}  // namespace

// ---- values ----

int32_t m_rdef_to_std(int32_t colsep, int32_t system, const RDEF* prdef, COLDEF* pcol, CEB*)
{
    // A spot value is handled as an inverted grey: it is converted as SYS_GREY and then inverted.
    // m_std_to_rdef does the reverse, so the two must stay mirror images.
    if (system == SYS_SPOT) {
        const int32_t r = rdef_to_std(colsep, SYS_GREY, prdef, pcol);
        invert_col(SYS_GREY, pcol);
        return r;
    }
    return rdef_to_std(colsep, system, prdef, pcol);
}

int32_t m_std_to_rdef(int32_t colsep, int32_t system, const COLDEF* pcol, RDEF* prdef, CEB*)
{
    if (system == SYS_SPOT) {
        // The inversion works on a copy because pcol belongs to the caller and must keep its
        // value.
        COLDEF c = *pcol;
        invert_col(SYS_GREY, &c);
        return std_to_rdef(colsep, SYS_GREY, &c, prdef);
    }
    return std_to_rdef(colsep, system, pcol, prdef);
}

// The source value comes from pceb->col; pcol is only the output. Special systems are first
// reduced to RGB, and after that the conversion goes either through the separation module or, when
// colsep is zero, through an RDEF as the common form.
int32_t std_to_std(int32_t colsep, int32_t ssys, int32_t dsys, COLDEF* pcol, CEB* pceb)
{
    if (ssys == dsys) {
        *pcol = pceb->col;
        return 0;
    }
    COLDEF src = pceb->col;
    if (ssys == SYS_SPOT) {
        // A spot colour has no usable components of its own, so the current plane's RGB stands for
        // it. Byte 0 stays unused and red, green and blue go into bytes 1 to 3.
        RDEF rd{};
        uint8_t special = 0;
        const int32_t r = get_plane_color(pceb->hpln, pceb->plnidx, &rd, &special);
        if (r < 0)
            return r;
        src = COLDEF{.bytes = {0, rd.red, rd.green, rd.blue}};
        ssys = SYS_RGB;
    }
    if (ssys > SYS_GREY)
        ssys = SYS_RGB;
    if (dsys > SYS_GREY)
        dsys = SYS_RGB;
    // Tested again because the reductions above can make the two equal. A spot source with SYS_RGB
    // as destination, for example, ends here with the plane's colour and no conversion.
    if (ssys == dsys) {
        *pcol = src;
        return 0;
    }
    if (colsep) {
        MXFP_CS_CONV cv{};
        cv.sformat = ssys;
        cv.dformat = dsys;
        cv.src = src;
        // The module's function works on inverted values, so the source is inverted before the
        // call and the result after it, each in its own system. Dropping one of the two would give
        // a negative.
        invert_col(ssys, &cv.src);
        const int32_t r = xmd_xfunc(colsep, 2, &cv);
        if (r < 0)
            return r;
        invert_col(dsys, &cv.dst);
        *pcol = cv.dst;
        return 0;
    }
    RDEF rd{};
    int32_t r = m_std_to_rdef(0, ssys, &src, &rd, pceb);
    return r < 0 ? r : m_rdef_to_std(0, dsys, &rd, pcol, pceb);
}

void col_set_coldef(COLDEF* pcol, int32_t system, int idx, int32_t value)
{
    // Out-of-range input is clamped and not wrapped: 300 is stored as 255 and -5 as 0.
    const auto b = uint8_t(std::clamp(value, 0, 255));
    switch (system) {
    case SYS_RGB:
    case SYS_CYM:
    case SYS_CYMK:
    case SYS_GREY:
        if (idx >= 0 && idx < 4)
            pcol->bytes[idx] = b;
        break;
    // A spot colour has a single component, kept in byte 3, so idx is ignored.
    case SYS_SPOT: pcol->bytes[3] = b; break;
    case SYS_IHS:
        if (idx == 1)
            pcol->ihs.i = b;
        else if (idx == 2)
            pcol->ihs.h = uint16_t(std::clamp(value, 0, 36000));
        else if (idx == 3)
            pcol->ihs.s = b;
        break;
    default: break;
    }
}


// Clears every valid flag at once, so no cached entry counts as valid until it is marked again.
void inv_cache(CEB* pceb) { std::memset(pceb->cache_valid, 0, sizeof pceb->cache_valid); }

// ---- lists ----

int32_t list_count(int32_t hlst, int32_t* pn)
{
    uint32_t n = 0;
    // A zero handle counts as an empty list and is no error, so *pn is 0 in that case.
    const int32_t r = hlst ? dsm_lstnum(hlst, &n) : 0;
    *pn = int32_t(n);
    return r;
}

int32_t list_entry(int32_t hlst, int32_t idx, int32_t* ph)
{
    *ph = 0;
    // The negative test must come before the cast, since -1, the index for no selection, would
    // otherwise become 4294967295. *ph is zero whenever the lookup is refused here.
    return idx < 0 ? DSM_EINDEX : dsm_lstsub(hlst, uint32_t(idx), ph);
}

int32_t fst_def(int32_t hfst, int which)
{
    int32_t h = 0;
    FST f{};
    // The cast makes a negative which very large, so one comparison rejects both ends of the
    // range. A result of 0 covers a failed read, a missing definition and a failed lookup alike.
    if (emm_get(hfst, 0, sizeof f, &f) < 0 || uint32_t(which) >= f.nsub || dsm_lstsub(hfst, uint32_t(which), &h) < 0)
        return 0;
    return h;
}

int32_t plane_index(int32_t hpln, int32_t hplane)
{
    uint32_t idx = 0;
    // A zero plane handle and a plane that is not in the list both give -1.
    return hplane && dsm_lstidx(hpln, hplane, &idx) >= 0 ? int32_t(idx) : -1;
}

void entry_name(uint16_t what, int32_t hlst, int32_t idx, char* name)
{
    name[0] = 0;
    // A negative index or a failed lookup leaves an empty name, so callers can use the buffer
    // without testing a result. It must hold kNameLen bytes.
    if (idx >= 0 && get_name(what == CS_PLANE, hlst, uint32_t(idx), name) < 0)
        name[0] = 0;
}

int32_t col_setname(int32_t system, int32_t hlst, uint32_t idx, const char* pname)
{
    BMFPB b{};
    // System 2 stands for the plane list and any other value for the colour list. The merge module
    // supplies the setname routine that fits the kind.
    int32_t r = mrg_std(system == 2 ? kPlanes : kColours, &b);
    if (r < 0)
        return r;
    // The name is passed on in a local buffer of full length, cut to 259 characters if it is
    // longer.
    char name[kNameLen];
    std::snprintf(name, sizeof name, "%s", pname);
    return b.setname(hlst, idx, name);
}

int32_t set_clear_select(int32_t hlst, int32_t sidx, int16_t flag)
{
    int32_t h = 0;
    int32_t r = list_entry(hlst, sidx, &h);
    GSH g{};
    if (r < 0 || (r = emm_get(h, 0, sizeof g, &g)) < 0)
        return r;
    // Only the CDS_DELETE bit changes; the rest of the header is written back as read. mrg_odelete
    // later works on the entries marked this way.
    g.gstat = uint8_t(flag ? g.gstat | CDS_DELETE : g.gstat & ~CDS_DELETE);
    return emm_put(h, 0, sizeof g, &g);
}

int32_t copy_fstpln(int32_t hfst, int32_t hpln, int32_t* phcpfst, int32_t* phcppln)
{
    *phcpfst = *phcppln = 0;
    int32_t pairs = 0;
    // The planes first, so that the colours' links to them find their copies.
    int32_t r = dsm_ocopy(hpln, phcppln, &pairs, CPT_ALL);
    if (r >= 0)
        r = dsm_ocopy(hfst, phcpfst, &pairs, CPT_ALL);
    // Called on failure too, because pairs may already have been set up by the first copy. An
    // earlier copy error takes precedence over the result of this call.
    const int32_t p = dsm_pipe(pairs);
    if (r >= 0)
        r = p;
    if (r < 0) {
        // On failure neither copy survives and both handles are zero, so the caller has nothing to
        // clean up.
        for (int32_t* h : {phcpfst, phcppln})
            if (*h) {
                dsm_odelete(*h);
                *h = 0;
            }
    }
    return r;
}

// Builds the new entry completely before linking it into the list. A plane is always copied from
// the current one; a colour is copied from the current list entry or, if there is none in use,
// made from the free colour. The name from the dialog is made unique before the entry joins the
// list.
int32_t new_color(CEB* p)
{
    char name[kNameLen] = "";
    GetDlgItemTextA(p->hDlg, IDC_NAME, name, sizeof name);
    int32_t r = 0, h = 0;
    if (planes(p)) {
        int32_t cur = 0;
        if ((r = list_entry(p->hpln, p->plnidx, &cur)) < 0)
            return r;
        CDS c{};
        if ((r = read_cds(cur, &c)) < 0)
            return r;
        const bool process = c.hd.gstat & CDS_PROCESS;
        // The first four process planes take their names from string resources, counted from
        // IDS_CYAN: index 2 uses IDS_CYAN + 2.
        if (process && p->plnidx < 4)
            std::snprintf(name, sizeof name, "%s", string_of(IDS_CYAN + p->plnidx).c_str());
        if ((r = unique(true, p->hpln, name)) < 0 || (r = dsm_ocopy(cur, &h, nullptr, CPT_ALL)) < 0)
            return r;
        CDS n{};
        read_cds(h, &n);
        // The copy is an ordinary plane, so it must not inherit the marks of a process or palette
        // colour.
        n.hd.gstat &= uint8_t(~(CDS_PROCESS | CDS_PALETTE));
        if (process) {
            // A copy of a process plane keeps that plane's colour.
            const int32_t sys = p->colsep ? SYS_CYMK : SYS_RGB;
            COLDEF cd{};
            m_rdef_to_std(p->colsep, sys, &n.rd, &cd, p);
            n.system = uint32_t(sys);
            n.cd = cd;
            n.rd.view = uint8_t(sys);
        }
        write_cds(h, n);
    } else {
        if ((r = unique(false, p->hfst, name)) < 0)
            return r;
        int32_t cur = 0;
        if (p->col_system == CS_LIST && list_entry(p->hfst, p->fstidx, &cur) >= 0) {
            if ((r = dsm_ocopy(cur, &h, nullptr, CPT_ALL)) < 0)
                return r;
        } else {
            int32_t d = 0;
            if ((r = dsm_ocreate(RK_FST, 0, &h)) < 0)
                return r;
            CDS c{};
            if ((r = new_cds(&d)) >= 0 && (r = read_cds(d, &c)) >= 0) {
                c.rd = p->free;
                c.rd.view = SYS_RGB;
                c.rd.spec = 0;
                c.system = SYS_RGB;
                c.cd = COLDEF{.bytes = {0, p->free.red, p->free.green, p->free.blue}};
                if ((r = write_cds(d, c)) >= 0)
                    r = dsm_link(d, h);
            }
            if (r < 0) {
                if (d)
                    dsm_odelete(d);
                dsm_odelete(h);
                return r;
            }
        }
    }
    const uint32_t idx = 0;
    (void)idx;
    // Until append succeeds nothing else holds the new object, so it has to be deleted here on
    // failure.
    if ((r = append(p, h)) < 0) {
        dsm_odelete(h);
        return r;
    }
    // A free colour has now become a list entry, so editing continues on the list.
    if (!planes(p))
        p->col_system = CS_LIST;
    return col_setname(planes(p) ? 2 : 1, list_of(p), uint32_t(index_of(p)), name);
}

// Marks the current entry and lets mrg_odelete remove it, asking for a replacement if one is
// needed. The mark must not outlive a failed or cancelled attempt, or the next deletion would take
// this entry along.
int32_t delete_color(CEB* p)
{
    const int32_t idx = index_of(p);
    if (idx < 0 || (!planes(p) && p->col_system == CS_FREE)) {
        fom_alert(kAlertNoSelection);
        return 0;
    }
    const bool pl = planes(p);
    int32_t& hul = pl ? p->hul2 : p->hul1;
    int32_t& httab = pl ? p->httab2 : p->httab1;
    const int16_t kind = pl ? kPlanes : kColours;
    int32_t r = set_clear_select(list_of(p), idx, 1);
    if (r < 0)
        return r;
    r = mrg_odelete(kind, list_of(p), p->hdoc, &hul, &httab, -1, nullptr);
    if (r == MRG_NOREPLACEMENT) {
        // Set first so that refusing the alert, leaving the list without a choice and choosing the
        // entry being deleted all end as a cancel.
        r = MRG_CANCEL;
        if (fom_alert(kAlertReplacement) == 1) {
            std::vector<std::string> names;
            int32_t n = 0;
            list_count(list_of(p), &n);
            for (int32_t i = 0; i < n; ++i) {
                char name[kNameLen] = "";
                // The names are gathered in list order, so the chosen line number is also the
                // index of the replacement entry.
                if (pl && i < 4)
                    std::snprintf(name, sizeof name, "%s", string_of(IDS_CYAN + i).c_str());
                else
                    entry_name(p->col_system, list_of(p), i, name);
                names.push_back(name);
            }
            std::vector<const char*> lines;
            for (const std::string& s : names)
                lines.push_back(s.c_str());
            const int32_t rep = choose_line("ReplaceCol", lines.data(), n);
            if (rep >= 0 && rep != idx)
                r = mrg_odelete(kind, list_of(p), p->hdoc, &hul, &httab, rep, nullptr);
        }
    }
    if (r == MRG_NOSELECTION || r == MRG_EMPTY)
        fom_alert(kAlertNoSelection);
    else if (r == MRG_EINUSE)
        fom_alert(kAlertInUse);
    else if (r < 0)
        fom_stat(r);
    if (r != 0) {
        set_clear_select(list_of(p), idx, 0);
        // In use and the positive results count as dealt with and return 0; other negative codes
        // go to the caller.
        return r < 0 && r != MRG_EINUSE ? r : 0;
    }
    int32_t n = 0;
    list_count(list_of(p), &n);
    count_of(p) = n;
    // Removing the last entry moves the selection back by one: with index 4 of 5 deleted, n is 4
    // and the index becomes 3. An emptied list gives -1.
    if (idx >= n)
        index_of(p) = n - 1;
    if (n == 0 && !pl) {
        // Nothing left to edit but a free colour.
        p->col_system = CS_FREE;
        p->fstidx = -1;
        p->system = SYS_RGB;
    }
    return 0;
}

// Gives a colour entry the current plane (system 2) or the current palette colour (any other
// value). With isnew set it makes a new entry and appends it; otherwise it overwrites the current
// entry's definition. A new entry relies on col_system not being CS_PLANE, because append follows
// that field.
int32_t col_coltofst(CEB* p, int32_t system, int16_t isnew)
{
    int32_t r = 0, hfst = 0, hcds = 0;
    char name[kNameLen] = "";
    if (isnew) {
        if ((r = dsm_ocreate(RK_FST, 0, &hfst)) < 0)
            return r;
        if ((r = new_cds(&hcds)) < 0 || (r = dsm_link(hcds, hfst)) < 0) {
            if (hcds)
                dsm_odelete(hcds);
            dsm_odelete(hfst);
            return r;
        }
    } else {
        if ((r = list_entry(p->hfst, p->fstidx, &hfst)) < 0)
            return r;
        // Definition 0 is edited normally and definition 1 when bkflag is set. The old plane link
        // is released before the definition takes its new source.
        if (!(hcds = fst_def(hfst, p->bkflag ? 1 : 0)))
            return DSM_ENOTFOUND;
        if ((r = release_cds(hcds)) < 0)
            return r;
    }
    CDS c{};
    read_cds(hcds, &c);
    c.hd.sstat &= uint8_t(~CDS_TRANSP);
    // The old plane and palette source are both cleared, so that only the branch taken below sets
    // a new one.
    c.plane = 0;
    c.source = 0;
    c.srcidx = 0;
    if (system == 2) {
        int32_t hplane = 0;
        if ((r = list_entry(p->hpln, p->plnidx, &hplane)) < 0)
            return r;
        uint8_t special = 0;
        get_plane_color(p->hpln, p->plnidx, &c.rd, &special);
        c.hd.gstat &= uint8_t(~(CDS_PROCESS | CDS_PALETTE));
        c.cd = COLDEF{};
        c.system = SYS_GREY;
        c.rd.view = SYS_SPOT;
        // Written before the link is made: c holds a zero plane field, and storing it afterwards
        // would overwrite whatever the link had entered there.
        write_cds(hcds, c);
        r = dsm_link(hplane, hcds);
        entry_name(CS_PLANE, p->hpln, p->plnidx, name);
        p->system = SYS_SPOT;
    } else {
        if ((r = get_palette_color(p->palid, uint32_t(p->palidx), &c.rd, &c.cd)) < 0)
            return r;
        c.hd.gstat = uint8_t((c.hd.gstat & ~CDS_PROCESS) | CDS_PALETTE);
        c.system = SYS_CYMK;
        c.source = p->palid;
        c.srcidx = uint32_t(p->palidx);
        r = write_cds(hcds, c);
        col_palname(p->palid, uint32_t(p->palidx), name);
        p->system = SYS_PALETTE;
    }
    if (r < 0) {
        if (isnew)
            dsm_odelete(hfst);
        return r;
    }
    if (!isnew)
        return 0;
    if ((r = unique(false, p->hfst, name)) < 0 || (r = append(p, hfst)) < 0) {
        dsm_odelete(hfst);
        return r;
    }
    p->col_system = CS_LIST;
    return col_setname(1, p->hfst, uint32_t(p->fstidx), name);
}

// The plane counterpart of col_coltofst, with a palette colour as the only source, so the system
// argument is ignored. A new plane needs col_system at CS_PLANE, because append chooses its list
// by that field.
int32_t col_coltopln(CEB* p, int32_t, int16_t isnew)
{
    int32_t r = 0, h = 0;
    if (isnew) {
        if ((r = new_cds(&h)) < 0)
            return r;
    } else if ((r = list_entry(p->hpln, p->plnidx, &h)) < 0 || (r = release_cds(h)) < 0) {
        return r;
    }
    CDS c{};
    read_cds(h, &c);
    c.hd.gstat = uint8_t((c.hd.gstat & ~CDS_PROCESS) | CDS_PALETTE);
    c.hd.sstat &= uint8_t(~CDS_TRANSP);
    if ((r = get_palette_color(p->palid, uint32_t(p->palidx), &c.rd, &c.cd)) >= 0) {
        c.system = SYS_CYMK;
        c.source = p->palid;
        c.srcidx = uint32_t(p->palidx);
        r = write_cds(h, c);
    }
    char name[kNameLen] = "";
    if (r >= 0)
        r = col_palname(p->palid, uint32_t(p->palidx), name);
    if (r >= 0 && isnew && (r = unique(true, p->hpln, name)) >= 0 && (r = append(p, h)) >= 0)
        p->system = SYS_PALETTE;
    if (r < 0) {
        if (isnew)
            dsm_odelete(h);
        return r;
    }
    return col_setname(2, p->hpln, uint32_t(p->plnidx), name);
}

// Queries each colour and marks those for which the query gives 0, then removes all marked ones in
// one call. Deleting inside the loop would shift the indices still to be queried.
int32_t del_unused(CEB* p)
{
    int32_t n = 0;
    int32_t r = list_count(p->hfst, &n);
    bool any = false;
    for (int32_t i = 0; r >= 0 && i < n; ++i) {
        r = mrg_otrans(kColours, p->hfst, p->hdoc, MRG_TQUERY, &p->hul1, &p->httab1, i, 0);
        if (r == 0) {
            set_clear_select(p->hfst, i, 1);
            any = true;
        }
    }
    if (r < 0)
        return r;
    if (any && (r = mrg_odelete(kColours, p->hfst, p->hdoc, &p->hul1, &p->httab1, -1, nullptr)) != 0)
        return r < 0 ? r : 0;
    list_count(p->hfst, &p->nfst);
    return 0;
}

// ---- palette modules ----

int32_t col_palname(int32_t mid, uint32_t cidx, char* pn)
{
    MXFP_CL_CNAME q{};
    q.index = cidx;
    const int32_t r = xmd_xfunc(mid, 1, &q);
    // pn must hold kNameLen bytes; it is left untouched when the module reports an error.
    if (r >= 0)
        std::snprintf(pn, kNameLen, "%s", q.name);
    return r;
}

// Asks the module twice for the same colour. The first call, with mode 0, supplies the RGB screen
// value for prdef, and the second, with mode 3, the value stored in col. If the second call fails,
// prdef has already been filled.
int32_t get_palette_color(int32_t mid, uint32_t cidx, RDEF* prdef, COLDEF* col)
{
    MXFP_CL_SEP q{};
    q.index = cidx;
    int32_t r = xmd_xfunc(mid, 2, &q);
    if (r < 0)
        return r;
    *prdef = RDEF{};
    prdef->view = SYS_CYMK;
    prdef->red = q.col.rgb.r;
    prdef->green = q.col.rgb.g;
    prdef->blue = q.col.rgb.b;
    q.mode = 3;
    if ((r = xmd_xfunc(mid, 2, &q)) < 0)
        return r;
    *col = q.col;
    return 0;
}

int32_t select_module(CEB* p)
{
    // Without any palette module the result is the same as a cancelled choice, which
    // insert_palette turns into 0.
    int32_t n = p->nmd;
    if (n <= 0 || !p->hcmlst)
        return CL_ECANCEL;
    std::vector<int32_t> ids(size_t(n), 0);
    // The module list holds 4-byte ids, so three modules mean a read of 12 bytes. The dialog
    // appears only when there is more than one.
    emm_get(p->hcmlst, 0, uint32_t(4 * n), ids.data());
    int32_t chosen = 0;
    if (n > 1) {
        std::vector<std::string> names;
        for (int32_t id : ids) {
            MXFP_CL_INFO info{};
            xmd_xfunc(id, 0, &info);
            names.push_back(info.name);
        }
        std::vector<const char*> lines;
        for (const std::string& s : names)
            lines.push_back(s.c_str());
        chosen = choose_line("LSTSEL", lines.data(), n);
        if (chosen < 0)
            return CL_ECANCEL;
    }
    p->midx = chosen;
    p->palid = ids[size_t(chosen)];
    MXFP_CL_INFO info{};
    const int32_t r = xmd_xfunc(p->palid, 0, &info);
    p->npal = int32_t(info.ncol);
    return r;
}

int32_t insert_palette(CEB* p, COLDEF* pbuf)
{
    *pbuf = p->col;
    int32_t r = select_module(p);
    if (r < 0)
        return r == CL_ECANCEL ? 0 : r;
    MXFP_CL_SELECT s{};
    r = xmd_xfunc(p->palid, 3, &s);
    if (r == CL_ECANCEL)
        return 0;
    if (r < 0)
        return r;
    p->palidx = int32_t(s.index);
    // select_module has set palid and the selection palidx, which both routines read. Choosing by
    // planes(p) also meets what append expects of col_system.
    return planes(p) ? col_coltopln(p, 3, 1) : col_coltofst(p, 3, 1);
}

// ---- the working lists ----

namespace {

int32_t lists_in_force(int32_t* hfst, int32_t* hpln)
{
    int32_t r = dom_collh(hfst);
    return r < 0 ? r : dom_plnlh(hpln);
}

void release(int32_t* h)
{
    if (*h)
        emm_rel(*h);
    *h = 0;
}

// The document's (or the defaults') list field of a kind.
int32_t replace_list(int32_t hdoc, size_t docfield, int32_t* mmpbfield, int32_t copy)
{
    if (hdoc) {
        int32_t old = 0;
        int32_t r = emm_get(hdoc, uint32_t(docfield), 4, &old);
        if (r < 0)
            return r;
        if (old == copy)
            return 0;
        if ((r = dsm_overlink(old, copy, hdoc)) < 0)
            return r;
        return old ? dsm_isodel(r, old) : 0;
    }
    const int32_t old = *mmpbfield;
    *mmpbfield = copy;
    return old && old != copy ? dsm_odelete(old) : 0;
}

}  // namespace

// Starts an editing session. The global handles stay zero until both the copies and their
// translation tables exist, so a failure leaves no handle to a half-built list behind.
int32_t take_lists(CEB* p)
{
    cur_hfst = cur_hpln = 0;
    int32_t hfst = 0, hpln = 0;
    int32_t r = lists_in_force(&hfst, &hpln);
    if (r >= 0)
        r = copy_fstpln(hfst, hpln, &p->hfst, &p->hpln);
    if (r < 0)
        return r;
    list_count(p->hfst, &p->nfst);
    list_count(p->hpln, &p->npln);
    // Built against the document's references, which number the entries as the copies do.
    if ((r = mrg_otrans(kColours, p->hfst, p->hdoc, MRG_TBUILD, &p->hul1, &p->httab1, 0, 0)) >= 0)
        r = mrg_otrans(kPlanes, p->hpln, p->hdoc, MRG_TBUILD, &p->hul2, &p->httab2, 0, 0);
    if (r < 0) {
        drop_lists(p);
        return r;
    }
    cur_hfst = p->hfst;
    cur_hpln = p->hpln;
    ras_update();
    return 0;
}

void drop_lists(CEB* p)
{
    // Each handle is zeroed after its release, so a second call finds nothing left to free.
    for (int32_t* h : {&p->hfst, &p->hpln})
        if (*h) {
            dsm_odelete(*h);
            *h = 0;
        }
    for (int32_t* h : {&p->hul1, &p->httab1, &p->hul2, &p->httab2})
        release(h);
    cur_hfst = cur_hpln = 0;
    ras_update();
}

// Ends an editing session by making the working lists the ones in force. On success the document
// or the defaults own them and the CEB's handles are zero, so take_lists is needed before editing
// can go on.
int32_t commit_lists(CEB* p)
{
    int32_t r = mrg_otrans(kPlanes, p->hpln, p->hdoc, MRG_TAPPLY, &p->hul2, &p->httab2, 0, 0);
    if (r >= 0)
        r = mrg_plntrans(p->hfst, p->hul1, p->httab1);
    if (r >= 0)
        r = mrg_otrans(kColours, p->hfst, p->hdoc, MRG_TAPPLY, &p->hul1, &p->httab1, 0, 0);
    for (int32_t* h : {&p->hul1, &p->httab1, &p->hul2, &p->httab2})
        *h = 0;  // used up by the translation
    MMPB* mm = set_mmpb();
    if (r >= 0)
        r = replace_list(p->hdoc, offsetof(DOC, plnlst), &mm->hplnlst, p->hpln);
    if (r >= 0)
        r = replace_list(p->hdoc, offsetof(DOC, fstlst), &mm->hfstlst, p->hfst);
    if (r >= 0)
        p->hfst = p->hpln = 0;
    if (r >= 0 && p->hdoc)
        dem_markchanged(p->hdoc, true);
    cur_hfst = cur_hpln = 0;
    ras_update();
    return r;
}

// ---- colour table files ----

namespace {

int32_t select_table(uint16_t flags, char* fspec)
{
    char fname[FSEL_PATHLEN] = "";
    IFSPB b{};
    b.flags = flags;
    b.pidx = FT_COLORTABLE;
    b.pfname = fname;
    b.pfspec = fspec;
    b.sext = 0;
    // Zero means that a file was chosen and its full path is in fspec; the callers treat any other
    // result as a cancel. The bare file name is not kept.
    return fim_ifsel(&b);
}

}  // namespace

int32_t load_list(CEB* p)
{
    char fspec[FSEL_PATHLEN] = "";
    if (select_table(0, fspec) != 0)
        return 0;
    int32_t r = 0;
    if (p->nfst > 0) {
        const int16_t a = fom_alert(kAlertReplaceMerge);
        if (a != 1 && a != 2)
            return 0;
        // Replacing removes only colours that are not in use; the others stay and the file's list
        // is merged with them.
        if (a == 1 && (r = del_unused(p)) < 0) {
            fom_stat(r);
            return r;
        }
    }
    int32_t root = 0;
    if ((r = dem_load(fspec, FT_COLORTABLE, 0, &root, nullptr)) < 0) {
        fom_stat(r);
        return r;
    }
    // Planes first, so that the colours merged after them find their planes.
    DOC d{};
    r = emm_get(root, 0, sizeof d, &d);
    const struct {
        int16_t kind;
        int32_t into, from;
    } merges[] = {{kPlanes, p->hpln, d.plnlst}, {kColours, p->hfst, d.fstlst}};
    for (const auto& m : merges) {
        if (r < 0 || !m.from)
            continue;
        BMFPB b{};
        b.hlold = m.into;
        b.hlnew = m.from;
        b.hdocold = p->hdoc;
        b.hdocnew = root;
        r = mrg_objlst(m.kind, &b, nullptr);
    }
    // The loaded document is only a source for the merge and is deleted whether or not that
    // succeeded.
    dsm_odelete(root);
    list_count(p->hfst, &p->nfst);
    list_count(p->hpln, &p->npln);
    // A cancelled merge is not reported as an error. The counts are refreshed beforehand because
    // part of the file may already have been merged.
    if (r < 0 && r != MRG_CANCEL) {
        fom_stat(r);
        return r;
    }
    std::snprintf(set_mmpb()->lut_fname, sizeof set_mmpb()->lut_fname, "%s", fspec);
    if (p->nfst > 0) {
        p->fstidx = p->nfst - 1;
        p->col_system = CS_LIST;
    }
    return 0;
}

int32_t save_list(CEB* p)
{
    char fspec[FSEL_PATHLEN] = "";
    if (select_table(IFS_SAVE, fspec) != 0)
        return 0;
    const bool plane_list = planes(p);
    // Committing first means that the file is written from the lists in force, unsaved edits
    // included.
    int32_t r = commit_lists(p);
    int32_t copy = 0;
    if (r >= 0) {
        if (p->hdoc) {
            // The file is written from a temporary copy, which is deleted afterwards whatever the
            // outcome.
            r = dsm_dcopy(p->hdoc, &copy, CPT_ALL, 0x1001);
        } else if ((r = dom_crdoc(&copy, nullptr)) >= 0) {
            // The defaults have no document: one is made around copies of their lists.
            int32_t cf = 0, cp = 0;
            MMPB* mm = set_mmpb();
            if ((r = copy_fstpln(mm->hfstlst, mm->hplnlst, &cf, &cp)) >= 0) {
                // replace_list uses the document's fields here because copy is not zero; dummy
                // only fills the parameter for the defaults.
                int32_t dummy = 0;
                r = replace_list(copy, offsetof(DOC, plnlst), &dummy, cp);
                if (r >= 0)
                    r = replace_list(copy, offsetof(DOC, fstlst), &dummy, cf);
            }
        }
    }
    if (r >= 0)
        r = dem_save(fspec, FT_COLORTABLE, copy, nullptr);
    if (copy)
        dsm_odelete(copy);
    MMPB* mm = set_mmpb();
    if (r >= 0)
        std::snprintf(plane_list ? mm->pln_fname : mm->lut_fname, sizeof mm->lut_fname, "%s", fspec);
    else
        fom_stat(r);
    // The dialog goes on with fresh copies of what is now committed.
    const int32_t t = take_lists(p);
    // A failure while saving takes precedence over one from taking the lists again.
    return r < 0 ? r : t;
}
