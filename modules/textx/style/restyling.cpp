// Restyling the text being edited with the working style, taking the style at the cursor back,
// and keeping the document's style list free of internal styles nothing uses.

#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "restyle.h"
#include "style.h"
#include "styleres.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/styledlg.h"
#include "vxk/tree.h"

namespace {

constexpr uint16_t kTextFrames = 0xF01;
constexpr int16_t kAlertNoDoc = 43;

// Reads just the fixed STY head; the name stored behind it is left to sty_name.
int32_t read_sty(int32_t h, STY* ps) { return emm_get(h, 0, sizeof(STY), ps); }

// The name behind a style's record.
std::string sty_name(int32_t h)
{
    uint32_t size = 0;
    // A record no longer than the fixed head carries no name and yields an empty string.
    if (emm_size(h, &size) < 0 || size <= sizeof(STY))
        return {};
    std::string s(size - sizeof(STY), '\0');
    emm_get(h, sizeof(STY), uint32_t(s.size()), s.data());
    // Going through c_str() cuts the result at the first NUL, so padding behind the name can't
    // upset the comparison in mods_find.
    return s.c_str();
}

// A nonzero hlist is passed straight through, while 0 stands for the current document's list. A
// document without a list gives DSM_EINDEX, so on success *ph is nonzero.
int32_t list_of(int32_t hlist, int32_t* ph)
{
    *ph = hlist;
    if (hlist)
        return 0;
    int32_t r = dom_stylh(ph);
    return r < 0 ? r : *ph ? 0 : DSM_EINDEX;
}

// The style table entry named by the style code at soff of the stream.
int32_t code_style(int32_t htxt, int32_t soff, int32_t* phsty)
{
    uint32_t size = 0, off = 0;
    int32_t r = txt_info(htxt, &size, &off);
    if (r < 0)
        return r;
    uint8_t code[sizeof(CCS_STYLE)];
    // The whole code has to fit into the stream, not just its first byte. If the bounds test stops
    // the chain, r is still not negative and DSM_EINDEX is returned; a failed read returns its own
    // status.
    if (soff < 0 || uint32_t(soff) + sizeof code > size || (r = emm_get(htxt, off + uint32_t(soff), sizeof code, code)) < 0)
        return r < 0 ? r : DSM_EINDEX;
    if (code[0] != CC_STYLE)
        return DSM_EINDEX;
    // The index is stored high byte first and assembled by hand, independent of the machine's byte
    // order: bytes 0, 0, 1, 2 give 258. The entry is then read 4 * 258 bytes behind the TXT head.
    const uint32_t idx = uint32_t(code[2]) << 24 | uint32_t(code[3]) << 16 | uint32_t(code[4]) << 8 | code[5];
    return emm_get(htxt, uint32_t(sizeof(TXT) + 4 * idx), 4, phsty);
}

}  // namespace

// A return of 0 doesn't mean there is a text: without a suitable frame, info->htxt stays 0.
// Callers have to test both the status and htxt.
int32_t editor_info(MXFP_LE_INFO* info)
{
    int32_t r = txt_einfo(info);
    const int32_t idtext = evn_mfind(vx_fourcc("xLTE"), nullptr);
    if (r < 0 || info->htxt || !idtext)
        return r;
    // One selected text frame on the page: the text module takes it up and answers with it.
    PINFO pi{};
    FRD frd{};
    if (pgm_pinfo(0, -1, &pi) < 0 || !pi.hspgh || fre_one(pi.hspgh, kTextFrames, FRS_SELECTED, &frd) != 0)
        return 0;
    wake_text(idtext);
    return txt_einfo(info);
}

// Loads the complete stream and scans it for the first style code. On success *pstart and *pend
// span the text from that code to the end of the stream; an empty stream or one without a style
// code gives DSM_EINDEX and leaves both untouched.
int32_t first_style(int32_t htxt, int32_t* pstart, uint32_t* pend)
{
    uint32_t size = 0, off = 0;
    int32_t r = txt_info(htxt, &size, &off);
    if (r < 0)
        return r;
    std::vector<uint8_t> s(size);
    if (size && (r = emm_get(htxt, off, size, s.data())) < 0)
        return r;
    const int32_t at = size ? txt_ctnext(s.data(), -1, int32_t(size), int8_t(CC_STYLE)) : -1;
    if (at < 0)
        return DSM_EINDEX;
    *pstart = at;
    *pend = size;
    return 0;
}

// Bit 0 of mode compares the STYD bytes, bit 1 the names; with both set, bit 0 wins, and with
// neither the first entry matches. The lowest matching index is returned.
int32_t mods_find(int32_t hlist, int32_t hsty, uint16_t mode, uint32_t* pidx, int16_t* pfree)
{
    int32_t r = list_of(hlist, &hlist);
    uint32_t n = 0;
    if (r < 0 || (r = dsm_lstnum(hlist, &n)) < 0)
        return r;
    STY want{};
    std::string wname;
    if ((mode & 1) && (r = read_sty(hsty, &want)) < 0)
        return r;
    if (!(mode & 1) && (mode & 2))
        wname = sty_name(hsty);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        STY s{};
        if ((r = dsm_lstsub(hlist, i, &h)) < 0 || (r = read_sty(h, &s)) < 0)
            return r;
        // Written for each entry looked at, so it describes the match only when 0 is returned.
        // After STY_ENOTFOUND it holds the last entry's state, and an empty list leaves it unset.
        if (pfree)
            *pfree = s.hd.stype == STY_INTERNAL;
        const bool match = (mode & 1)   ? std::memcmp(&s.sd, &want.sd, sizeof(STYD)) == 0
                           : (mode & 2) ? sty_name(h) == wname
                                        : true;
        if (match) {
            *pidx = i;
            return 0;
        }
    }
    return STY_ENOTFOUND;
}

int32_t append_free(int32_t hlist, int32_t hsty)
{
    int32_t copy = 0;
    int32_t r = dsm_ocopy(hsty, &copy, nullptr, CPT_ALL);
    if (r < 0)
        return r;
    const uint8_t stype = STY_INTERNAL;
    // Linking comes last, so a copy that fails on the way isn't in the list yet and can simply be
    // deleted.
    if ((r = emm_put(copy, offsetof(GSH, stype), 1, &stype)) >= 0 && (r = txt_sname(copy, hlist, nullptr)) >= 0 &&
        (r = dsm_link(copy, hlist)) >= 0)
        return 0;
    dsm_odelete(copy);
    return r;
}

// Looks for a list entry with the same data as h_cur_sty, and depending on the settings and the
// user's answers uses it, appends an internal copy or has a new style defined. On success
// pmmpb->selsty and *phsty name the same entry.
int32_t get_style(int16_t* pcreated, int32_t* phsty)
{
    *pcreated = 0;
    int32_t hlist = 0;
    int32_t r = list_of(0, &hlist);
    if (r < 0)
        return r;
    const bool automatic = pmmpb->sflags & MMPB_STY_AUTOCREATE;
    uint32_t idx = 0;
    int16_t internal = 0;
    r = mods_find(hlist, h_cur_sty, 1, &idx, &internal);
    // The style dialog puts a new list in place of the document's: the old handle is gone.
    const auto new_list_style = [&]() -> int32_t {
        if (mods_def() != 90)
            return STY_EREFUSED;
        *pcreated = 1;
        // Both idx and hlist are captured by reference, so the lookup at the end of get_style
        // works on the new list and not on the old handle.
        idx = uint32_t(pmmpb->selsty);
        return list_of(0, &hlist);
    };
    if (r == STY_ENOTFOUND) {
        if (automatic) {
            uint32_t n = 0;
            if ((r = dsm_lstnum(hlist, &n)) < 0 || (r = append_free(hlist, h_cur_sty)) < 0)
                return r;
            // The count before appending is the index of the new last entry: with five styles, 0
            // to 4, the copy is 5.
            idx = n;
            *pcreated = 1;
        } else if (mst_alert(ALERT_NOTINLIST) != 1 || (r = new_list_style()) < 0) {
            return r < 0 ? r : STY_EREFUSED;
        }
    } else if (r < 0) {
        return r;
    } else if (internal && !automatic) {
        // Answer 1 defines a new style, answer 2 goes on with the internal one found, and anything
        // else refuses the restyle.
        const int16_t a = mst_alert(ALERT_INTERNAL);
        if (a == 1) {
            if ((r = new_list_style()) < 0)
                return r;
        } else if (a != 2) {
            return STY_EREFUSED;
        }
    }
    pmmpb->selsty = int32_t(idx);
    return dsm_lstsub(hlist, idx, phsty);
}

// *pchanged is only ever set, so the caller has to clear it first. It stays set if a later entry
// fails, because earlier removals remain.
int32_t rm_unused_free(int16_t* pchanged)
{
    int32_t hlist = 0;
    int32_t r = list_of(0, &hlist);
    uint32_t n = 0;
    if (r < 0 || (r = dsm_lstnum(hlist, &n)) < 0)
        return r;
    // i advances only past entries that are kept; after a removal the next entry has moved into
    // slot i.
    for (uint32_t i = 0; i < n;) {
        int32_t h = 0;
        STY s{};
        if ((r = dsm_lstsub(hlist, i, &h)) < 0 || (r = read_sty(h, &s)) < 0)
            return r;
        // Owned by the list alone: no text has a code of it.
        if (s.hd.stype != STY_INTERNAL || s.hd.own != hlist) {
            ++i;
            continue;
        }
        if ((r = dsm_isodel(dsm_unlink(h, hlist), h)) < 0)
            return r;
        const int32_t sel = pmmpb->selsty;
        // Keeps the selection on the same style when an entry before it goes. If the selected
        // entry itself goes, its successor takes over, or the predecessor if it was last: with n =
        // 4 and i = sel = 3, selsty becomes 2. This needs n from before the decrement.
        if (sel > int32_t(i) || (sel == int32_t(i) && i == n - 1))
            pmmpb->selsty = sel - 1;
        --n;
        *pchanged = 1;
    }
    return 0;
}

int32_t mods_xrs(MXFP_TS_RESTYLE* par)
{
    int32_t hsty = par->hsty;
    int16_t created = 0, removed = 0;
    int32_t r = 0;
    if (!hsty && (r = get_style(&created, &hsty)) < 0)
        return r;
    if ((r = restyle(par->htxt, par->start, par->end, -1, hsty, &par->mod)) < 0)
        return r;
    // The cleanup must follow restyle: an internal copy just appended by get_style belongs to the
    // list alone until the text has a code of it, and would be removed again.
    r = rm_unused_free(&removed);
    if (created || removed)
        evn_update(0);
    return r;
}

// Returns 1 when the style list changed, even if a later step failed, and not as a sign that the
// text was restyled. ask only silences the alerts for a missing document or text; error statuses
// are reported either way.
int16_t mods_restyle(int16_t ask)
{
    if (!pgm_gchdoc()) {
        if (ask)
            fom_alert(kAlertNoDoc);
        return 0;
    }
    MXFP_LE_INFO info{};
    int32_t r = editor_info(&info);
    if (r < 0 || !info.htxt) {
        if (r < 0)
            fom_stat(r);
        else if (ask)
            mst_alert(ALERT_NOTEXT);
        return 0;
    }
    int32_t start = 0, end = 0, soff = 0;
    if (info.blstart.hfrh && info.blend.hfrh) {
        start = info.blstart.toff;
        end = info.blend.toff;
        soff = info.blstart.soff;
    } else {
        // Without a complete block, answer 1 extends the restyle to everything from the first
        // style code to the end of the stream.
        if (mst_alert(ALERT_NOBLOCK) != 1)
            return 0;
        uint32_t size = 0;
        if ((r = first_style(info.htxt, &start, &size)) < 0)
            return (fom_stat(r), int16_t(0));
        soff = start;
        end = int32_t(size);
    }
    int16_t created = 0, removed = 0;
    int32_t hsty = 0;
    MXFP_LE_CHANGE chg{};
    if ((r = get_style(&created, &hsty)) >= 0 && (r = restyle(info.htxt, start, end, soff, hsty, &chg)) >= 0 &&
        (r = rm_unused_free(&removed)) >= 0)
        r = txt_echange(&chg);
    if (r < 0)
        fom_stat(r);
    return created || removed ? 1 : 0;
}

// Selects in the list the style in force at the editing position, going from style code to style
// handle to list index. Returns 1 only once pmmpb->selsty has been set.
int16_t mods_getstyle()
{
    if (!pgm_gchdoc())
        return (fom_alert(kAlertNoDoc), int16_t(0));
    MXFP_LE_INFO info{};
    int32_t r = editor_info(&info);
    if (r < 0 || !info.htxt) {
        if (r < 0)
            fom_stat(r);
        else
            mst_alert(ALERT_NOTEXT);
        return 0;
    }
    // A block start takes precedence over the ruler, and the ruler over the cursor; -1 falls back
    // to the text's first style code.
    int32_t soff = info.blstart.hfrh ? info.blstart.soff
                   : info.ruler.hfrh ? info.ruler.soff
                   : info.cursor.hfrh ? info.cursor.soff
                                      : -1;
    uint32_t size = 0;
    if (soff < 0 && (r = first_style(info.htxt, &soff, &size)) < 0)
        return (fom_stat(r), int16_t(0));
    int32_t hsty = 0, hlist = 0;
    uint32_t idx = 0;
    if ((r = code_style(info.htxt, soff, &hsty)) < 0 || (r = list_of(0, &hlist)) < 0 ||
        (r = dsm_lstidx(hlist, hsty, &idx)) < 0)
        return (fom_stat(r), int16_t(0));
    pmmpb->selsty = int32_t(idx);
    return 1;
}

// Turns a list index into the row showing it. If free styles are shown the two are equal;
// otherwise the row is the position of idx in the table: with 0, 2, 5 in it, index 5 is row 2 and
// index 1 gives -21.
int32_t mods_vsi(int32_t hsitt, uint32_t idx, uint32_t* ppos)
{
    if (pmmpb->sflags & MMPB_STY_SHOWFREE) {
        *ppos = idx;
        return 0;
    }
    uint32_t size = 0;
    int32_t r = emm_size(hsitt, &size);
    if (r < 0)
        return r;
    std::vector<uint32_t> t(size / 4);
    if (!t.empty() && (r = emm_get(hsitt, 0, uint32_t(4 * t.size()), t.data())) < 0)
        return r;
    for (uint32_t i = 0; i < t.size(); ++i) {
        if (t[i] == idx) {
            *ppos = i;
            return 0;
        }
    }
    return -21;
}
