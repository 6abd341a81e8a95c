// The master-page group's commands: create a blank master page, copy the current one, rename one,
// assign one to a range of layout pages, show the master page of the current page (or with Alt
// the next page that uses the current master page) and delete the current master page.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "page.h"
#include "pagedlg.h"
#include "pageres.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

// Fills doc with the handle and a copy of the document record. Bit 0x80 of sstat sets db, which
// the commands here take to mean that a master page is a pair of list entries. Without a document
// it gives alert 43 and returns DSM_ENOTFOUND.
int32_t current_doc(Doc* doc)
{
    doc->h = pgm_gchdoc();
    if (!doc->h) {
        fom_alert(43);
        return DSM_ENOTFOUND;
    }
    const int32_t r = emm_get(doc->h, 0, sizeof doc->d, &doc->d);
    doc->db = (doc->d.hd.sstat & 0x80) ? 1 : 0;
    return r;
}

// Common ending of the commands. DSM_ENOTFOUND with no current document comes from current_doc,
// which has already shown its alert, so it is not reported twice. Results above 0 are returned as
// 0.
int32_t done(int32_t r)
{
    if (r != DSM_ENOTFOUND || pgm_gchdoc())
        page_report(r);
    return r < 0 ? r : 0;
}

// The current master page as the position of its (left or single) entry.
int32_t current_master(const Doc& doc, uint32_t* idx)
{
    const int32_t r = pgm_gipgh(1, 0, 0, idx);
    // In a pair the left entry has the even position, so 7 becomes 6 and 6 stays.
    if (doc.db)
        *idx &= ~1u;
    return r;
}

namespace {

constexpr uint8_t kAssigned = 0x40;  // PGH sstat of a layout page whose master page was assigned

// ---- the name form ----

int16_t titles[] = {IDC_MPN_CREATE, IDC_MPN_COPY, IDC_MPN_RENAME};

// The name form with one of its three titles; until Cancel or a name no other master page has
// (self: a master page whose own name counts as free). 1 with the name in name (kNameLen).
bool name_form(int16_t title, char* name, int32_t self)
{
    char text[256] = "";
    std::strncpy(text, name, sizeof text - 1);
    OVR_TEXT field{OVT_TEXT, IDC_MPN_NAME, text};
    void* overlays[] = {&field, nullptr};
    // Room for the two titles to hide and the end record.
    FHOMR opening[3];
    int n = 0;
    for (int16_t t : titles)
        if (t != title)
            opening[n++] = FHOMR{FHC_SETFLAG, t, FHF_HIDDEN, 0, 0, 0};
    opening[n] = FHOMR{FHOMR_END, 0, 0, 0, 0, 0};
    FHPB pb = page_fhpb(IDC_MPN_NAME, IDC_MPN_OK, IDC_MPN_CANCEL, overlays);
    pb.omropen = opening;
    // Checks the typed name. Returning true follows the duplicate alert and keeps the form up for
    // another try; a failed lookup is not treated as a duplicate and lets the form close.
    const int16_t exit = page_form(pb, IDD_MPNAME, [&](int16_t) {
        int16_t unique = 0;
        int32_t r = unique_mpgname(0, text, &unique);
        // Renaming a page to the name it already has is allowed: the name is in use, but by self.
        // With self at 0, as for create and copy, this exception does not apply.
        if (r >= 0 && !unique && self) {
            int32_t left = 0, right = 0, sub = 0;
            r = mpg_findh(text, &left, &right, &sub);
            unique = r >= 0 && left == self;
        }
        if (r < 0 || unique)
            return false;
        mst_alert(ALERT_DUPNAME);
        return true;
    });
    if (exit != IDC_MPN_OK)
        return false;
    // The form's buffer may hold more than a master page name can, so the text is cut to kNameLen
    // - 1 characters and terminated.
    std::strncpy(name, text, kNameLen - 1);
    name[kNameLen - 1] = '\0';
    return true;
}

// The name of entry idx of a master list (both entries of a pair have it).
int32_t entry_name(int32_t hlst, uint32_t idx, char* pname)
{
    // Has the form mrg_uniq expects of its name callback, which modp_mpins uses to find a free
    // name.
    int32_t mpg = 0;
    const int32_t r = dsm_lstsub(hlst, idx, &mpg);
    return r < 0 ? r : mpg_cpyname(mpg, pname, int32_t(kNameLen), 0);
}

// The name kept here is what modp_mpins proposes next time, numbered on if it is taken by then.
void remember_name(const char* name)
{
    std::strncpy(pmmpb->mpgname, name, sizeof pmmpb->mpgname - 1);
    pmmpb->mpgname[sizeof pmmpb->mpgname - 1] = '\0';
}

// New entries appended to the master list, the first of them made current.
int32_t append(const Doc& doc, std::initializer_list<int32_t> made)
{
    // Counted before anything is linked, so n is the position of the first new entry: with 4
    // entries a new pair lands at 4 and 5, and 4 becomes current.
    uint32_t n = 0;
    int32_t r = dsm_lstnum(doc.d.mpglst, &n);
    for (int32_t h : made) {
        if (r >= 0 && (r = dsm_link(h, doc.d.mpglst)) < 0)
            dsm_odelete(h);
    }
    return r < 0 ? r : pgm_sipgh(1, 0, int32_t(n), nullptr, nullptr);
}

// ---- layout pages and their master pages ----

}  // namespace

// Adds the page handles in list order, so page number p is at index p - 1. The vector is not
// cleared first, and after an error it holds the pages read so far.
int32_t layout_pages(const Doc& doc, std::vector<int32_t>* pages)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(doc.d.lpglst, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t h = 0;
        if ((r = dsm_lstsub(doc.d.lpglst, i, &h)) >= 0)
            pages->push_back(h);
    }
    return r;
}

namespace {

// Gives 0 when the page has no master page and also when the read fails, so the return value has
// to be checked first.
int32_t master_of(int32_t page, int32_t* hmpg)
{
    PGH pg;
    const int32_t r = emm_get(page, 0, sizeof pg, &pg);
    *hmpg = r < 0 ? 0 : pg.hmpg;
    return r;
}

// Whether the layout pages from..to (counted from 1) need drawing anew: not while the document
// shows master pages; else when the current page or its spread partner lies among them.
int32_t redraw_needed(int32_t hdoc, int32_t from, int32_t to, int16_t* redraw, int16_t* pmode)
{
    *redraw = 0;
    int32_t r = pgm_gpmode(hdoc, pmode);
    // In mode 1 the answer stays 0; assign then decides on its own whether a redraw is due.
    if (r < 0 || *pmode == 1)
        return r;
    uint32_t cur = 0;
    int32_t side = -1;
    if ((r = pgm_gipgh(0, hdoc, 0, &cur)) < 0 || (r = pgdb_pos(0, int32_t(cur), &side, nullptr)) < 0)
        return r;
    // The two extra cases catch a spread of which just the partner changes. If the current page is
    // 4 on the left (side 0) and the range is 5 to 8, page 4 is outside but its partner 5 is the
    // first of the range.
    const int32_t page = int32_t(cur) + 1;
    *redraw = (page >= from && page <= to) || (side == 0 && page + 1 == from) || (side == 1 && page - 1 == to);
    return 0;
}

// The master page of the current document at position idx becomes the current one; when the
// document shows master pages that is a change it sees.
int32_t make_current(uint32_t idx)
{
    uint32_t cur = 0;
    int16_t pmode = 0;
    int32_t r = pgm_gipgh(1, 0, 0, &cur);
    // Choosing the master page that is already current changes nothing and is not counted as a
    // change.
    if (r < 0 || cur == idx || (r = pgm_gpmode(0, &pmode)) < 0)
        return r;
    if (pmode != 1)
        return pgm_sipgh(1, 0, int32_t(idx), nullptr, nullptr);
    // Lives until the function returns, so the switch below happens within it.
    Change change;
    return pgm_sipgh(1, 0, int32_t(idx), nullptr, nullptr);
}

// ---- the assign and delete dialogs ----

struct Assign {
    // sel.pname is pointed at name by modp_pg2mp, so a copy of this struct would still refer to
    // the original's buffer.
    SELMPGPB sel{};
    char name[kNameLen] = "";
    int32_t from = 1, to = 1, pages = 1;
    DialogOwner owner;
};

}  // namespace

// Lets the user choose a master page and shows its name in control id. sel->pname must already
// point to a buffer. When mpg_choose returns false the shown text is left alone.
void choose_into(SELMPGPB* sel, HWND dlg, int id)
{
    FHSEL fs{};
    fs.par = sel;
    if (mpg_choose(&fs))
        SetDlgItemTextA(dlg, id, sel->pname);
}

namespace {

// Ends with 1 after a valid OK, with the choice in sel and the range in from and to, or with 0 on
// cancel. Until an OK passes both checks the dialog stays open.
INT_PTR CALLBACK dlg_pg2mp(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* a = dialog_state<Assign>(dlg, msg, lp);
    if (msg == WM_INITDIALOG) {
        SetDlgItemTextA(dlg, IDC_ASG_MASTER, a->name);
        SetDlgItemInt(dlg, IDC_ASG_FROM, UINT(a->from), TRUE);
        SetDlgItemInt(dlg, IDC_ASG_TO, UINT(a->to), TRUE);
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG has supplied the state, hence the null test.
    if (!a || msg != WM_COMMAND)
        return FALSE;
    if (page_dismissed(msg, wp) || LOWORD(wp) == IDC_ASG_CANCEL) {
        a->owner.end(dlg, 0);
    } else if (LOWORD(wp) == IDC_ASG_MASTER && HIWORD(wp) == STN_CLICKED) {
        choose_into(&a->sel, dlg, IDC_ASG_MASTER);
    } else if (LOWORD(wp) == IDC_ASG_OK) {
        // A page that is no number is refused with the value alert; numbers out of the document
        // are corrected below.
        for (int id : {IDC_ASG_FROM, IDC_ASG_TO}) {
            const OVR_NUMBER o{OVT_NUMBER, int16_t(id), 0, 0, 0};
            if (!fom_chkvalue(dlg, &o, nullptr))
                return TRUE;
        }
        a->from = int32_t(GetDlgItemInt(dlg, IDC_ASG_FROM, nullptr, TRUE));
        a->to = int32_t(GetDlgItemInt(dlg, IDC_ASG_TO, nullptr, TRUE));
        // test_range also corrects the two numbers in place, which is why they are written back to
        // the fields when it fails.
        if (test_range(1, a->pages, &a->from, &a->to)) {
            a->owner.end(dlg, 1);
        } else {
            // The corrected range is shown; a further OK takes it.
            mst_alert(ALERT_WRONGPARAM);
            SetDlgItemInt(dlg, IDC_ASG_FROM, UINT(a->from), TRUE);
            SetDlgItemInt(dlg, IDC_ASG_TO, UINT(a->to), TRUE);
        }
    } else {
        return FALSE;
    }
    return TRUE;
}

// rep starts out describing the master page to be deleted and is overwritten when the user picks a
// replacement. Its pname points to name, so the struct must stay where it is.
struct Delete {
    bool in_use = false;
    SELMPGPB rep{};
    char name[kNameLen] = "";
    DialogOwner owner;
};

// Shows one of two sets of controls: a plain notice when no layout page uses the master page, or
// the choice of a replacement when some do. The result is 1 for OK and 0 for cancel.
INT_PTR CALLBACK dlg_mpdel(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = dialog_state<Delete>(dlg, msg, lp);
    if (msg == WM_INITDIALOG) {
        ShowWindow(GetDlgItem(dlg, IDC_DEL_UNUSED), d->in_use ? SW_HIDE : SW_SHOW);
        for (int id : {IDC_DEL_INUSE, IDC_DEL_REPLABEL, IDC_DEL_MASTER})
            ShowWindow(GetDlgItem(dlg, id), d->in_use ? SW_SHOW : SW_HIDE);
        SetDlgItemTextA(dlg, IDC_DEL_MASTER, d->name);
        return TRUE;
    }
    if (!d || msg != WM_COMMAND)
        return FALSE;
    // OK carries IDCANCEL's number: Escape is told apart by the key.
    if (page_dismissed(msg, wp) || LOWORD(wp) == IDC_DEL_CANCEL)
        d->owner.end(dlg, 0);
    else if (LOWORD(wp) == IDC_DEL_MASTER && HIWORD(wp) == STN_CLICKED && d->in_use)
        choose_into(&d->rep, dlg, IDC_DEL_MASTER);
    else if (LOWORD(wp) == IDC_DEL_OK)
        d->owner.end(dlg, 1);
    else
        return FALSE;
    return TRUE;
}

}  // namespace

// Returns true when the range was wrong: the alert has been shown, and from and to now hold the
// corrected numbers.
bool range_corrected(int32_t n, int32_t* from, int32_t* to)
{
    if (test_range(1, n, from, to))
        return false;
    mst_alert(ALERT_WRONGPARAM);
    return true;
}

// par reaches the dialog procedure with WM_INITDIALOG. The call is modal, so a local of the caller
// lives long enough. DialogBoxParamA gives -1 when the dialog cannot be created, so callers test
// for 1 and not for nonzero.
INT_PTR run_dialog(int id, DLGPROC proc, void* par)
{
    return DialogBoxParamA(_hModule, MAKEINTRESOURCEA(id), usi_gthwnd(), proc, reinterpret_cast<LPARAM>(par));
}

namespace {

// Gives the pages from..to the chosen master page and then makes that one current. Everything that
// can fail beforehand is read first, so the early returns come before dem_chgdoc(0).
int32_t assign(const Doc& doc, Assign& a)
{
    std::vector<int32_t> pages;
    int32_t r = layout_pages(doc, &pages);
    int32_t side = -1;
    // Just the side of the first page is looked up; the loop alternates it from there.
    if (r < 0 || (r = pgdb_pos(doc.d.lpglst, a.from - 1, &side, nullptr)) < 0)
        return r;
    int16_t redraw = 0, pmode = 0;
    if ((r = redraw_needed(doc.h, a.from, a.to, &redraw, &pmode)) < 0)
        return r;
    uint32_t cur = 0;
    if ((r = current_master(doc, &cur)) < 0)
        return r;
    dem_chgdoc(0);
    for (int32_t i = a.from; r >= 0 && i <= a.to; ++i) {
        // The range was checked against the page count in the dialog, so i - 1 is a valid index.
        const int32_t page = pages[size_t(i - 1)];
        // Right pages (side 1) take the right entry of the pair. If page 3 is a right page, the
        // range 3 to 5 uses mpage[1], mpage[0], mpage[1].
        const int32_t want = doc.db && side == 1 ? a.sel.mpage[1] : a.sel.mpage[0];
        int32_t old = 0;
        PGH pg;
        if ((r = master_of(page, &old)) < 0)
            break;
        // A page that already has the wanted master page keeps its link; one with another has it
        // exchanged, and one with none gets a new link.
        if (old != want)
            r = old ? dsm_overlink(old, want, page) : dsm_link(want, page);
        // The record is read only after the link step, so that writing it back does not restore
        // the old hmpg. The flag is set even if the master page was the same.
        if (r >= 0 && (r = emm_get(page, 0, sizeof pg, &pg)) >= 0) {
            pg.hd.sstat |= kAssigned;
            r = emm_put(page, 0, sizeof pg, &pg);
        }
        if (doc.db)
            side = side == 1 ? 0 : 1;
    }
    // When the document shows master pages, redraw_needed gave 0, but a new current master page
    // changes the view and calls for a redraw.
    if (r >= 0 && uint32_t(a.sel.idx) != cur) {
        r = pgm_sipgh(1, 0, a.sel.idx, nullptr, nullptr);
        redraw = redraw || pmode == 1;
    }
    // Also reached after an error in the loop, which leaves by break so that the opening call is
    // matched.
    dem_chgdoc(1);
    if (redraw)
        pgm_display(0, 1, -1);
    return r;
}

}  // namespace

int32_t modp_mpins(uint16_t)
{
    Doc doc;
    int32_t r = current_doc(&doc);
    if (r < 0)
        return done(r);
    char name[kNameLen];
    std::strncpy(name, pmmpb->mpgname, kNameLen - 1);
    name[kNameLen - 1] = '\0';
    // The name proposed is free: the last one given, numbered on when a master page has it.
    uint32_t n = 0;
    if ((r = dsm_lstnum(doc.d.mpglst, &n)) < 0 || (r = mrg_uniq(doc.d.mpglst, n, -1, entry_name, name)) < 0)
        return done(r);
    if (!name_form(IDC_MPN_CREATE, name, 0))
        return 0;
    int32_t first = 0;
    PINFO pi{};
    // The new master page takes its hlplo and hfplo from the first one in the document, and dflag
    // there decides between a single page and a pair.
    if ((r = pgm_ghpgh(1, 0, 0, &first, nullptr)) < 0 || (r = pgm_pinfo(first, -1, &pi)) < 0)
        return done(r);
    // Created after the form is confirmed, so cancelling does not open a change.
    Change change;
    int32_t sub = 0, left = 0, right = 0;
    if (!pi.dflag) {
        if ((r = dom_crpgh(1, -1, &left, nullptr, pi.hlplo, pi.hfplo, name, nullptr)) >= 0)
            r = append(doc, {left});
    } else if ((r = dom_crpgh(1, 0, &left, &sub, pi.hlplo, pi.hfplo, name, nullptr)) >= 0) {
        // sub from the left page is passed on to the right one. If the right page fails, the left
        // is not linked yet and has to be deleted here, or half a pair would remain.
        if ((r = dom_crpgh(1, 1, &right, &sub, pi.hlplo, pi.hfplo, name, nullptr)) < 0)
            dsm_odelete(left);
        else
            r = append(doc, {left, right});
    }
    if (r >= 0)
        remember_name(name);
    return done(r);
}

// The form opens with the name of the source. That name is taken and self is 0, so the user has to
// alter it before OK is accepted.
int32_t modp_mpcopy(uint16_t)
{
    Doc doc;
    uint32_t cur = 0;
    int32_t r = current_doc(&doc);
    int32_t src = 0;
    char name[kNameLen] = "";
    if (r < 0 || (r = current_master(doc, &cur)) < 0 || (r = dsm_lstsub(doc.d.mpglst, cur, &src)) < 0 ||
        (r = mpg_cpyname(src, name, kNameLen, 0)) < 0)
        return done(r);
    if (!name_form(IDC_MPN_COPY, name, 0))
        return 0;
    Change change;
    // The low 16 bits are the copy options from pmmpb and bit 16 marks a pair: options 3 become
    // 0x10003 in a facing document.
    const int32_t spec = (pmmpb->cpspec & 0xFFFF) | (doc.db ? 0x10000 : 0);
    int32_t sub = 0, pipes = 0, lplo = 0, left = 0, right = 0;
    // sub, pipes and lplo are filled by the left copy and handed on to the right one, so the left
    // has to come first.
    r = new_copypage(src, &left, spec, &sub, &pipes, 0, &lplo, name);
    if (r >= 0 && doc.db) {
        int32_t rsrc = 0;
        if ((r = dsm_lstsub(doc.d.mpglst, cur + 1, &rsrc)) >= 0)
            r = new_copypage(rsrc, &right, spec, &sub, &pipes, 1, &lplo, name);
    }
    // Runs even if a copy failed, but its result counts only when the copies succeeded.
    const int32_t piped = dsm_pipe(pipes);
    if (r >= 0 && (r = piped) >= 0)
        r = doc.db ? append(doc, {left, right}) : append(doc, {left});
    else {
        // Neither copy is in the master list yet, so those that were made are deleted one by one;
        // a handle of 0 means that none was made.
        for (int32_t h : {left, right})
            if (h)
                dsm_odelete(h);
    }
    if (r >= 0)
        remember_name(name);
    return done(r);
}

// impage is a position in the master list, not a list row; list_row has already doubled it for
// facing pages.
int32_t modp_mpren(int32_t impage)
{
    Doc doc;
    int32_t r = current_doc(&doc);
    int32_t h = 0;
    char name[kNameLen] = "";
    if (r < 0 || (r = dsm_lstsub(doc.d.mpglst, uint32_t(impage), &h)) < 0 || (r = mpg_cpyname(h, name, kNameLen, 0)) < 0)
        return done(r);
    // h is passed as self, so confirming the unchanged name is accepted.
    if (!name_form(IDC_MPN_RENAME, name, h))
        return 0;
    dem_chgdoc(0);
    r = mpg_chgname(h, name);
    dem_chgdoc(1);
    if (r >= 0)
        remember_name(name);
    return done(r);
}

int32_t modp_pg2mp(uint16_t)
{
    Doc doc;
    uint32_t cur = 0, n = 0;
    Assign a;
    // Has to be set before mpg_describe, which is given sel and so fills the name shown in the
    // dialog.
    a.sel.pname = a.name;
    int32_t r = current_doc(&doc);
    if (r < 0 || (r = current_master(doc, &cur)) < 0 || (r = mpg_describe(int32_t(cur), &a.sel)) < 0 ||
        (r = get_doubpgs(&a.from, &a.to)) < 0 || (r = pgm_npgh(0, 0, &n)) < 0)
        return done(r);
    // The highest page number the dialog accepts in either field.
    a.pages = int32_t(n);
    if (run_dialog(IDD_PG2MP, dlg_pg2mp, &a) != 1)
        return 0;
    return done(assign(doc, a));
}

int32_t modp_mp2pg(uint16_t shift)
{
    Doc doc;
    uint32_t lp = 0, cur = 0;
    int32_t page = 0, hmpg = 0;
    int32_t r = current_doc(&doc);
    if (r < 0 || (r = pgm_gipgh(0, 0, 0, &lp)) < 0 || (r = current_master(doc, &cur)) < 0)
        return done(r);
    // Without Alt the way is from the current layout page to its master page's handle and then to
    // that handle's position in the master list.
    if (!(shift & PAGE_ALT)) {
        uint32_t idx = 0;
        if ((r = pgm_ghpgh(0, 0, int32_t(lp), &page, nullptr)) < 0 || (r = master_of(page, &hmpg)) < 0 ||
            (r = pgm_gipgh(1, 0, hmpg, &idx)) < 0)
            return done(r);
        // A right page refers to the right entry of its pair; the pair is named by its left one.
        int32_t side = -1;
        if ((r = pgdb_pos(0, int32_t(lp), &side, nullptr)) < 0)
            return done(r);
        if (doc.db && side == 1 && idx > 0)
            --idx;
        return done(make_current(idx));
    }
    // Both entries of the pair count as a use, since left pages refer to one and right pages to
    // the other.
    int32_t mine[2] = {0, 0};
    std::vector<int32_t> pages;
    if ((r = dsm_lstsub(doc.d.mpglst, cur, &mine[0])) < 0 || (r = layout_pages(doc, &pages)) < 0)
        return done(r);
    if (doc.db && dsm_lstsub(doc.d.mpglst, cur + 1, &mine[1]) < 0)
        mine[1] = 0;
    int32_t after = -1, before = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        if ((r = master_of(pages[i], &hmpg)) < 0)
            return done(r);
        // The test for 0 comes first because mine[1] is 0 for a single master page, and a page
        // without a master page would otherwise match it.
        if (hmpg == 0 || (hmpg != mine[0] && hmpg != mine[1]))
            continue;
        // The search goes on from the current page and wraps round. With the current page at index
        // 4 and uses at 2, 7 and 9, after is 7; with uses at 2 and 4 alone, before is 2.
        if (i > lp && after < 0)
            after = int32_t(i);
        if (i <= lp && before < 0)
            before = int32_t(i);
    }
    const int32_t found = after >= 0 ? after : before;
    if (found < 0) {
        mst_alert(ALERT_NOPAGE);
        return 0;
    }
    int16_t pmode = 0;
    if ((r = pgm_gpmode(0, &pmode)) < 0)
        return done(r);
    // Only in mode 0 is the move to another layout page made within a Change.
    if (pmode != 0)
        return done(pgm_sipgh(0, 0, found, nullptr, nullptr));
    Change change;
    return done(pgm_sipgh(0, 0, found, nullptr, nullptr));
}

int32_t modp_mpdel(uint16_t)
{
    Doc doc;
    uint32_t cur = 0;
    Delete del;
    del.rep.pname = del.name;
    std::vector<int32_t> pages;
    int32_t r = current_doc(&doc);
    if (r < 0 || (r = current_master(doc, &cur)) < 0 || (r = mpg_describe(int32_t(cur), &del.rep)) < 0 ||
        (r = layout_pages(doc, &pages)) < 0)
        return done(r);
    // Copied now because choosing a replacement in the dialog overwrites del.rep.
    const int32_t self[2] = {del.rep.mpage[0], del.rep.mpage[1]};
    for (int32_t page : pages) {
        int32_t hmpg = 0;
        if ((r = master_of(page, &hmpg)) < 0)
            return done(r);
        // A page without a master page has hmpg 0 and must not match the empty second entry of a
        // single master page.
        del.in_use = del.in_use || (hmpg && (hmpg == self[0] || hmpg == self[1]));
    }
    if (run_dialog(IDD_MPDEL, dlg_mpdel, &del) != 1)
        return 0;
    if (del.in_use && uint32_t(del.rep.idx) == cur)
        return 0;  // the master page itself is no replacement
    Change change;
    // The layout pages are moved to the replacement before the entries are deleted, so that none
    // is left referring to a deleted master page.
    if (del.in_use && (r = mpg_replace(doc.db, self, del.rep.mpage)) < 0)
        return done(r);
    for (int32_t h : self) {
        if (!h)
            continue;
        // The entry leaves the master list before the object is deleted, and the result of the
        // unlinking is passed on to dsm_isodel.
        if ((r = dsm_isodel(dsm_unlink(h, doc.d.mpglst), h)) < 0)
            return done(r);
    }
    uint32_t next = 0;
    // Positions behind the deleted entries have moved down. With a step of 2 and cur 4, a
    // replacement at 8 is now at 6, while one at 2 stays. Without a replacement the master page
    // before becomes current, here 2, or position 0 when the first was deleted.
    if (del.in_use)
        next = uint32_t(del.rep.idx) > cur ? del.rep.idx - doc.step() : del.rep.idx;
    else
        next = cur >= doc.step() ? cur - doc.step() : 0;
    return done(pgm_sipgh(1, 0, int32_t(next), nullptr, nullptr));
}
