// Frames anchored in text: the selected page frames (or copies of them) become anchor codes at the
// cursor, anchored frames go back to the page (or copies of them do), and one anchor's position,
// width and height, with the default position of new anchors, are set in a dialog.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/dialogs.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

using ltx::get_be32;
using ltx::put_be32;

// Turns frames into fixed-size CC_FRAME codes in the edited text's stream and back, where a code
// names its frame by an index into the text's own table. create_anchor walks the selected frames
// with make_anchor, which advances the offset and collects the change record in AnchorWalk.
// transfer_frame works the other way, from the list that anchor_list gathers under the block or
// cursor. Changes of the stream are finally handed to lf_update as a TMD (offset, bytes taken,
// bytes put). The settings dialog keeps its state in file variables between WM_INITDIALOG and OK,
// where rewrite_anchor overwrites one code in place.
constexpr uint16_t kAnchorable = 0xFF7F;  // every kind of frame but master frames, unprotected
constexpr uint16_t kEveryFrame = FRM_ALL | FRM_MASTER;
constexpr uint32_t kCodeSize = sizeof(CCS_FRAME);

// What the anchoring walk carries from frame to frame.
struct AnchorWalk {
    // fom_coptyp writes its answer here, so one answer given for the first frame serves the
    // following ones too.
    int16_t cptype;
    D_TED* pdt;
    TMD tmd;  // every insertion so far
    int16_t cut;
    int32_t toff;  // where the next code goes
};

// Places len bytes at text offset toff of htxt's stream, or takes len bytes away there.
int32_t put_code(int32_t htxt, int32_t toff, const uint8_t* bytes, uint32_t len)
{
    // Offsets in the text count from the start of the stream, which lies behind a table of
    // variable length, so soff is looked up on each call and not kept.
    uint32_t soff = 0;
    int32_t r = txt_info(htxt, nullptr, &soff);
    if (r < 0 || (r = emm_ins(htxt, soff + uint32_t(toff), len, nullptr)) < 0)
        return r;
    return emm_put(htxt, soff + uint32_t(toff), len, bytes);
}
int32_t drop_code(int32_t htxt, int32_t toff, uint32_t len)
{
    uint32_t soff = 0;
    const int32_t r = txt_info(htxt, nullptr, &soff);
    return r < 0 ? r : emm_del(htxt, soff + uint32_t(toff), len);
}

// A frame inside text never shows the selection it had on the page.
int32_t unselect(int32_t hfrh)
{
    GSH g{};
    int32_t r = emm_get(hfrh, 0, sizeof g, &g);
    // An unselected frame is left unwritten, and the result of the read is returned as it is.
    if (r < 0 || !(g.gstat & FRH_SELECTED))
        return r;
    g.gstat = uint8_t(g.gstat & ~FRH_SELECTED);
    return emm_put(hfrh, 0, sizeof g, &g);
}

// Called by fre_func for one selected frame at a time. It enters the frame or its copy in the
// text's table, inserts the code, and for a cut takes the frame off its page last, so that the
// frame has an owner throughout. The result goes back in pp->d.hfrh: -1 for a frame that stays on
// the page, 0 for one that left it.
int32_t make_anchor(FFPB* pp)
{
    auto* a = static_cast<AnchorWalk*>(pp->par);
    const int32_t htxt = a->pdt->f.htxt;
    // The frame being edited may be selected as well; it is passed over, since it can't be
    // anchored in the text it shows itself.
    if (same(pp->d.hfrh, a->pdt->f.hfrh)) {
        pp->d.hfrh = -1;
        return 0;
    }
    FRH frh{};
    int32_t r = emm_get(pp->d.hfrh, 0, sizeof frh, &frh);
    if (r < 0)
        return r;
    int32_t hfrh = pp->d.hfrh, copy = 0;
    if (!a->cut) {
        // A declined question gives 1, which is no error: create_anchor still updates the text for
        // the anchors placed before it.
        if (a->cptype == CPT_ASK && fom_coptyp(&a->cptype) != 1)
            return 1;
        if ((r = dsm_ocopy(hfrh, &copy, nullptr, a->cptype)) < 0)
            return r;
        hfrh = copy;
        pp->d.hfrh = -1;
    }
    uint32_t idx = 0;
    // The index is needed before the code can be built. If the entry fails, a copy has no owner
    // yet and must be deleted here.
    if ((r = dsm_alink(hfrh, htxt, &idx)) < 0) {
        if (copy && dsm_odelete(copy) < 0)
            return LT_ECLEANUP;
        return r;
    }
    // The remaining bytes start at zero; the numbers are stored with the high byte first, as
    // anchor_list reads them back. The flag byte comes from the default set in the dialog.
    uint8_t code[kCodeSize] = {CC_FRAME, uint8_t(pmmpb->anchor_flags & 0xFF)};
    put_be32(code + offsetof(CCS_FRAME, idx), int32_t(idx));
    put_be32(code + offsetof(CCS_FRAME, width), int32_t(frh.width));
    put_be32(code + offsetof(CCS_FRAME, height), int32_t(frh.height));
    bool placed = false;
    if ((r = put_code(htxt, a->toff, code, kCodeSize)) >= 0) {
        placed = true;
        r = unselect(hfrh);
    }
    if (r >= 0 && a->cut && (r = dsm_unlink(hfrh, pp->hpgh)) >= 0)
        pp->d.hfrh = 0;
    // The undoing stops at its first failure, and LT_ECLEANUP then replaces the original error, to
    // tell the caller that the document may hold remains of the attempt.
    if (r < 0) {
        // The frame stays where it was, whole.
        const bool clean = (!placed || drop_code(htxt, a->toff, kCodeSize) >= 0) && dsm_aunlink(hfrh, htxt) >= 0 &&
                           (!copy || dsm_odelete(copy) >= 0);
        return clean ? r : LT_ECLEANUP;
    }
    // Nothing taken and kCodeSize bytes put at this offset, merged with the earlier insertions so
    // that one update covers the whole walk.
    const TMD m{a->toff, 0, kCodeSize, 0};
    lt_merge(&a->tmd, &m);
    // The next code goes behind this one, which keeps the anchors in the order of the walk: with
    // the cursor at 40, the codes start at 40, 40 + kCodeSize and so on.
    a->toff += int32_t(kCodeSize);
    return 0;
}

// How many codes of htxt name frame hfrh.
int32_t use_count(int32_t htxt, int32_t hfrh, uint32_t* pn)
{
    *pn = 0;
    uint32_t idx = 0;
    int32_t r = dsm_lstidx(htxt, hfrh, &idx);
    TXT t{};
    if (r < 0 || (r = emm_get(htxt, 0, sizeof t, &t)) < 0)
        return r;
    // The table holds nsty handles of 4 bytes, then nsty counts of 4 bytes. With nsty 3 and idx 1
    // the handle is at sizeof(TXT) + 4, the count at sizeof(TXT) + 16 and the stream at
    // sizeof(TXT) + 24.
    return emm_get(htxt, uint32_t(sizeof(TXT) + 4 * (uint64_t(t.nsty) + idx)), 4, pn);
}

// ---- the "Frame Anchor Settings" dialog ----

constexpr int kBottom = 4, kTop = 5, kNote = 6, kWidth = 7, kWidthUnit = 8, kHeight = 9, kHeightUnit = 10,
              kOk = 12, kCancel = 13, kWidthLabel = 14, kHeightLabel = 15;
constexpr int16_t kDigits = 3;

// Filled by WM_INITDIALOG with no anchor (the dialog then sets the default) or exactly one, and
// emptied again whenever the dialog ends.
std::vector<ALIST> dlg_anchors;
int16_t dlg_position = 0;
int32_t dlg_status = 0;
// The width and height as the fields showed them, so that an untouched field keeps its exact value.
int32_t shown_width = 0, shown_height = 0;

int32_t read_field(HWND dlg, int id) { return get_mesval(dlg, int16_t(id), 1, MEA_PAGE, kDigits); }
int32_t show_field(HWND dlg, int id, int32_t value)
{
    // The value is read back because the field rounds to kDigits decimals; comparing a later
    // reading with the exact value would take the rounding for an edit.
    set_mesval(dlg, int16_t(id), 1, MEA_PAGE, value, kDigits);
    return read_field(dlg, id);
}

// Rounds to the nearest unit: 100 * 2 / 3 gives (200 + 1) / 3 = 67. The product needs 64 bits, and
// a zero divisor returns v unchanged.
int64_t scaled(int64_t v, int64_t num, int64_t den) { return den ? (v * num + den / 2) / den : v; }

// OK with one anchor: its code takes the position and the entered size.
int32_t rewrite_anchor(HWND dlg)
{
    D_TED* pdt = lg_d();
    const ALIST& a = dlg_anchors[0];
    const int32_t rw = read_field(dlg, kWidth), rh = read_field(dlg, kHeight);
    const uint32_t new_w = rw == shown_width ? a.width : uint32_t(std::max(rw, 0));
    const uint32_t new_h = rh == shown_height ? a.height : uint32_t(std::max(rh, 0));
    uint32_t w = new_w, h = new_h;
    GSH g{};
    int32_t r = emm_get(a.hfrh, 0, sizeof g, &g);
    if (r < 0)
        return r;
    // For a frame that keeps its proportions, a change of one size alone carries the other along:
    // 400 by 300 with the width set to 200 becomes 200 by 150. If both were changed, both are
    // taken as entered. A zero width, old or new, leaves the sizes as entered.
    if ((g.sstat & FRH_KEEPPROP) && a.width && new_w) {
        if (new_w != a.width && new_h == a.height)
            h = uint32_t(scaled(a.height, new_w, a.width));
        else if (new_h != a.height && new_w == a.width)
            w = uint32_t(scaled(a.width, new_h, a.height));
    }
    uint8_t code[kCodeSize];
    uint32_t soff = 0;
    if ((r = txt_info(pdt->f.htxt, nullptr, &soff)) < 0 ||
        (r = emm_get(pdt->f.htxt, soff + uint32_t(a.toff), kCodeSize, code)) < 0)
        return r;
    // Bit 0 is the position; the other flag bits of the code are kept.
    code[1] = uint8_t((code[1] & ~1u) | uint8_t(dlg_position));
    put_be32(code + offsetof(CCS_FRAME, width), int32_t(w));
    put_be32(code + offsetof(CCS_FRAME, height), int32_t(h));
    if ((r = emm_put(pdt->f.htxt, soff + uint32_t(a.toff), kCodeSize, code)) < 0)
        return r;
    // As many bytes are put as taken, so text offsets behind the code stay valid.
    const TMD m{a.toff, kCodeSize, kCodeSize, 0};
    return lf_update(pdt, &m, 0);
}

}  // namespace

// Lists the anchors of the marked block or, without a block, of the cell at the cursor, in rising
// order of offset. Returns 1 when there are some and 0 otherwise, also after a failed read; msg
// asks for an alert when there is neither block nor cursor, or no anchor.
int32_t anchor_list(D_TED* pdt, std::vector<ALIST>* plist, int16_t msg)
{
    plist->clear();
    int32_t from = 0, to = 0;
    if (pdt->b.valid > 0) {
        int32_t s = 0, e = 0;
        if (llp_toff(&pdt->b.start, &s) < 0 || llp_toff(&pdt->b.end, &e) < 0)
            return 0;
        // While a block is being dragged its end may lie before its start.
        from = std::min(s, e);
        to = std::max(s, e);
    } else if (pdt->c.valid > 0) {
        uint32_t size = 0;
        if (lp_cinfo(pdt->c.pos.l.hcoff, int32_t(pdt->c.pos.c.num), &from, &size) < 0)
            return 0;
        to = from + int32_t(size);
    } else {
        if (msg)
            mst_alert(IDD_NOBLKCUR - 32000);
        return 0;
    }
    const ltx::Locked t(pdt->f.htxt);
    if (!t.has(0, sizeof(TXT)))
        return 0;
    const uint32_t nsty = t.at<TXT>(0).nsty;
    // The handles and the counts, 4 bytes each per entry, precede the stream.
    const uint64_t soff = sizeof(TXT) + 8 * uint64_t(nsty);
    if (!t.has(0, soff))
        return 0;
    const uint8_t* stream = t.data() + soff;
    const int64_t size = int64_t(t.size() - soff);
    for (int64_t at = std::max(from, 0); at < std::min<int64_t>(to, size);) {
        const uint8_t* p = stream + at;
        // Bytes below 32 begin a code whose length txt_fskip gives. The walk must step over whole
        // codes, since their data bytes could look like CC_FRAME. A length of zero or one past the
        // end stops it.
        const int32_t n = *p < 32 ? txt_fskip(p) : 1;
        if (n <= 0 || at + n > size)
            break;
        if (*p == CC_FRAME && n >= int32_t(kCodeSize)) {
            const uint32_t idx = uint32_t(get_be32(p + offsetof(CCS_FRAME, idx)));
            // The index comes from the stream, so it is checked against the table before a handle
            // is read with it.
            if (idx < nsty)
                plist->push_back(ALIST{int32_t(at), p[1], uint32_t(get_be32(p + offsetof(CCS_FRAME, width))),
                                       uint32_t(get_be32(p + offsetof(CCS_FRAME, height))),
                                       t.at<int32_t>(uint32_t(sizeof(TXT) + 4 * idx))});
        }
        at += n;
    }
    if (plist->empty()) {
        if (msg)
            mst_alert(IDD_NOANCHOR - 32000);
        return 0;
    }
    return 1;
}

// Anchors the selected frames at the cursor: the frames themselves with delflag, else copies of
// them.
int32_t create_anchor(int16_t delflag)
{
    D_TED* pdt = lg_d();
    AnchorWalk a{pmmpb->cpspec, pdt, TMD{-1, 0, 0, 0}, delflag, 0};
    uint32_t size = 0;
    int32_t r = lp_cinfo(pdt->c.pos.l.hcoff, int32_t(pdt->c.pos.c.num), &a.toff, &size);
    pdt->sleep = 0;
    if (r < 0)
        return r;
    CLR area{};
    r = fre_func(0, FFC_REPORT, kAnchorable, FRS_SELECTED, nullptr, make_anchor, &a, &area);
    // Runs even after a failed walk, since codes placed before the failure are already in the
    // stream and the lines must follow them.
    const int32_t u = lf_update(pdt, &a.tmd, 0);
    if (r == 0) {
        fre_frsel(nullptr, 0, 0, kEveryFrame, 1, nullptr);
        fre_frsel(nullptr, 0, pdt->f.hfrh, TEXT_FRAMES, 0, nullptr);
        if (area.w && area.h)
            dem_redraw(wh_doc, &area);
    }
    // The walk's error goes before that of the update, and a positive result, as from a declined
    // question, becomes 0.
    return r < 0 ? r : u < 0 ? u : 0;
}

// Puts the listed frames on the current page. With delflag their codes leave the text, otherwise
// the text stays as it is and needs no update.
int32_t transfer_frame(int16_t delflag)
{
    D_TED* pdt = lg_d();
    std::vector<ALIST> list;
    if (!anchor_list(pdt, &list, 0))
        return 0;
    int32_t sub = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub);
    if (r < 0)
        return r;
    // Asked once for the whole list and before anything is changed, so that cancelling has nothing
    // to undo.
    int16_t cptype = pmmpb->cpspec;
    if (!delflag && cptype == CPT_ASK && fom_coptyp(&cptype) != 1)
        return LT_ECANCEL;
    const int32_t htxt = pdt->f.htxt;
    TMD rec{-1, 0, 0, 0};
    int32_t removed = 0;
    for (const ALIST& a : list) {
        int32_t placed = a.hfrh, copy = 0;
        if (delflag) {
            uint32_t uses = 0;
            // A frame named by several codes must stay in the text for the others, so the page
            // gets a virtual copy of it; with a single use the frame itself moves.
            if ((r = use_count(htxt, a.hfrh, &uses)) >= 0 && uses > 1)
                r = dsm_ocopy(a.hfrh, &copy, nullptr, CPT_VIRTUAL);
        } else {
            r = dsm_ocopy(a.hfrh, &copy, nullptr, cptype);
        }
        if (copy)
            placed = copy;
        bool linked = false;
        // Linked to the page before it is taken out of the text, so that the frame isn't left
        // without an owner between the two steps.
        if (r >= 0 && (r = dsm_link(placed, sub)) >= 0)
            linked = true;
        if (r >= 0 && delflag && (r = dsm_aunlink(a.hfrh, htxt)) >= 0) {
            // The list holds offsets from before the first removal. For anchors at 100 and 200 the
            // second code is by now at 200 - kCodeSize.
            const int32_t toff = a.toff - removed;
            if ((r = drop_code(htxt, toff, kCodeSize)) >= 0) {
                const TMD m{toff, kCodeSize, 0, 0};
                lt_merge(&rec, &m);
                removed += int32_t(kCodeSize);
            }
        }
        if (r >= 0) {
            pgo_rdfr(wh_doc, nullptr, placed);
            continue;
        }
        // Undoes the page link and the copy of the failing anchor. Anchors handled before it stay
        // moved, and the update below covers them.
        const bool clean = (!linked || dsm_unlink(placed, sub) >= 0) && (!copy || dsm_odelete(copy) >= 0);
        if (!clean)
            r = LT_ECLEANUP;
        break;
    }
    if (delflag) {
        const int32_t u = lf_update(pdt, &rec, 0);
        if (r >= 0)
            r = u;
    }
    return r < 0 ? r : 0;
}

// Writes val as hundred-thousandths with five decimals: 123456 gives 1.23456, and 50, padded to
// 000050, gives 0.00050. The padding to six digits guarantees one before the point. pstr needs up
// to 12 bytes, for ten digits, the point and the final zero.
void val_str(uint32_t val, char* pstr)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", val);
    const size_t n = std::strlen(digits);
    std::memcpy(pstr, digits, n - 5);
    pstr[n - 5] = '.';
    // Six bytes: the five decimals and the terminating zero.
    std::memcpy(pstr + n - 4, digits + n - 5, 6);
}

INT_PTR CALLBACK dlg_ancset(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM)
{
    switch (uMsg) {
    case WM_INITDIALOG: {
        fom_formadj(hDlg, -1);
        dlg_status = 0;
        D_TED* pdt = lg_d();
        if (pdt->state == TS_IDLE || !anchor_list(pdt, &dlg_anchors, 0))
            dlg_anchors.clear();
        // One position and size can't stand for several anchors, so the dialog closes at once.
        if (dlg_anchors.size() > 1) {
            mst_alert(IDD_MANYANCHORS - 32000);
            dlg_anchors.clear();
            EndDialog(hDlg, 0);
            return TRUE;
        }
        // Without an anchor the dialog edits the default position, and the size fields have no
        // meaning.
        if (dlg_anchors.empty()) {
            dlg_position = int16_t(pmmpb->anchor_flags & 1);
            for (int id : {kNote, kWidth, kWidthUnit, kHeight, kHeightUnit, kWidthLabel, kHeightLabel})
                ShowWindow(GetDlgItem(hDlg, id), SW_HIDE);
        } else {
            const ALIST& a = dlg_anchors[0];
            dlg_position = int16_t(a.flags & 1);
            shown_width = show_field(hDlg, kWidth, int32_t(a.width));
            shown_height = show_field(hDlg, kHeight, int32_t(a.height));
            SetDlgItemTextA(hDlg, kWidthUnit, mca_mname(MEA_PAGE));
            SetDlgItemTextA(hDlg, kHeightUnit, mca_mname(MEA_PAGE));
        }
        CheckRadioButton(hDlg, kBottom, kTop, dlg_position ? kBottom : kTop);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kBottom: dlg_position = 1; return TRUE;
        case kTop: dlg_position = 0; return TRUE;
        case kOk:
            // A size of up to the largest page, else the value alert.
            for (int id : {kWidth, kHeight}) {
                const OVR_MNUM o{OVT_MNUM, int16_t(id), 0, MEA_BASE, MEA_PAGE, kDigits, 1};
                const FHRANGE range{int16_t(id), 0, mst_mm(5000)};
                // A rejected value keeps the dialog open, and nothing has been changed yet.
                if (!fom_chkvalue(hDlg, &o, &range))
                    return TRUE;
            }
            // EndDialog only reports OK or Cancel here, so the result of the rewriting reaches
            // fnc_aset through dlg_status.
            if (!dlg_anchors.empty())
                dlg_status = rewrite_anchor(hDlg);
            // The chosen position also becomes the default for new anchors when an existing one
            // was edited.
            pmmpb->anchor_flags = (pmmpb->anchor_flags & ~1u) | uint32_t(dlg_position);
            evn_update(0);
            dlg_anchors.clear();
            EndDialog(hDlg, 1);
            return TRUE;
        case kCancel:
        case IDCANCEL:
            dlg_anchors.clear();
            EndDialog(hDlg, 0);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int32_t fnc_acut() { return create_anchor(1); }
int32_t fnc_acopy() { return create_anchor(0); }
int32_t fnc_apaste() { return transfer_frame(1); }
int32_t fnc_acopypaste() { return transfer_frame(0); }

int32_t fnc_aset()
{
    dlg_status = 0;
    const INT_PTR a = DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_ANCHOR), wh_doc, dlg_ancset, 0);
    // DialogBoxParamA gives a negative value when the dialog could not be created; cancelling
    // leaves dlg_status at 0.
    return a < 0 ? -4 : dlg_status;
}
