// "Master Page Handling": the list of a document's master pages from which the assign, delete and
// insert commands choose one, and the master-page group's "Load/Save/Replace", which merges master
// pages from a file, saves the selected ones as a file of their own and switches the layout pages
// of some master pages to another.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "page.h"
#include "pagedlg.h"
#include "pageres.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

// Runs two modal dialogs over one template, each with a list box of master-page names. One ends as
// soon as a single name is selected; the other stays open for loading, saving and replacing. Both
// use mp_select to turn selected rows into the MPG_SELECTED flag in the master pages' records, and
// find_sel_mpg then walks those flags. An MPGPB on the caller's stack carries the document, its
// lists and the replace stage from one button press to the next. In a facing document a master
// page is two neighbouring list entries, and the left one carries the flag and the shown name.
constexpr int16_t kBusy = 7, kArrow = 0;

// ---- the list ----

int32_t entries(int32_t list, std::vector<int32_t>* out)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(list, &n);
    // The status is part of the loop condition, so the first failing read ends the walk. Entries
    // read before it stay in out, so callers test the status before they use the vector.
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t h = 0;
        if ((r = dsm_lstsub(list, i, &h)) >= 0)
            out->push_back(h);
    }
    return r;
}

// List box 3 filled with the names of all master pages, in list order.
int32_t fill_mpbox(HWND dlg, const MPGPB* pb)
{
    HWND list = GetDlgItem(dlg, IDC_MPH_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::vector<int32_t> all;
    int32_t r = entries(pb->mpglst, &all);
    // Row k of the box stands for list position k, or 2k in a facing document, where the right
    // entries are skipped. mp_select maps rows back by the same rule, so rows must be neither
    // sorted nor left out.
    for (size_t i = 0; r >= 0 && i < all.size(); i += pb->db_mode ? 2 : 1) {
        char name[kNameLen];
        if ((r = mpg_cpyname(all[i], name, kNameLen, 0)) >= 0)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    return r;
}

// The selection flags set on the master pages selected in the list; their number in nsel.
int32_t mp_select(HWND dlg, MPGPB* pb)
{
    pb->nsel = 0;
    // Flags left from an earlier press are cleared first; otherwise a page no longer selected
    // would still be found by find_sel_mpg.
    int32_t r = mpg_desall(pb->mpglst, pb->db_mode);
    const LRESULT n = SendDlgItemMessageA(dlg, IDC_MPH_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; r >= 0 && i < n; ++i) {
        // LB_GETSEL answers a positive value for a selected row, 0 for an unselected one and
        // LB_ERR (-1) on failure, so the last two are skipped alike.
        if (SendDlgItemMessageA(dlg, IDC_MPH_LIST, LB_GETSEL, WPARAM(i), 0) <= 0)
            continue;
        int32_t h = 0;
        GSH g;
        // Undoes the stepping of fill_mpbox: in a facing document row 3 is list position 6, in a
        // single-sided one position 3.
        if ((r = dsm_lstsub(pb->mpglst, uint32_t(i) * (pb->db_mode ? 2 : 1), &h)) < 0 || (r = emm_get(h, 0, sizeof g, &g)) < 0)
            break;
        g.gstat |= MPG_SELECTED;
        // Counted only once the flag is stored, so nsel matches the number of flagged records. A
        // pair counts as one.
        if ((r = emm_put(h, 0, sizeof g, &g)) >= 0)
            ++pb->nsel;
    }
    return r;
}

// With -1 as its last argument LB_SETSEL acts on every row. The flags in the records stay as they
// are; those are cleared by mpg_desall.
void clear_selection(HWND dlg) { SendDlgItemMessageA(dlg, IDC_MPH_LIST, LB_SETSEL, FALSE, -1); }

void show(HWND dlg, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE);
}

// The right entry of the pair at list position idx of a facing document, else 0.
int32_t partner(int32_t list, int16_t db_mode, int32_t idx)
{
    // The pair's right entry directly follows the left one, so for idx 4 it is position 5. A
    // failed lookup also answers 0, which callers take as no right entry.
    int32_t h = 0;
    return db_mode && dsm_lstsub(list, uint32_t(idx + 1), &h) >= 0 ? h : 0;
}

// ---- choosing ----

struct Choose {
    // Belongs to the caller of mpg_choose and is filled by mpg_describe when a choice is made; pb
    // is the dialog's own working block.
    SELMPGPB* res;
    MPGPB pb;
    DialogOwner owner;
};

// A click in the list is itself the choice, so the OK button is hidden along with those for
// loading, saving and replacing. The dialog ends with 1 only after res has been filled and the
// flags are cleared again; cancelling or a failure during setup ends it with 0. An error during a
// choice is reported and leaves the dialog open.
INT_PTR CALLBACK dlg_selmpg(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* c = dialog_state<Choose>(dlg, msg, lp);
    if (msg == WM_INITDIALOG) {
        SetWindowTextA(dlg, "Choose Master Page");
        show(dlg, {IDC_MPH_LOAD, IDC_MPH_SAVE, IDC_MPH_REPLACE, IDC_MPH_OK}, false);
        int32_t r = mpg_desall(c->pb.mpglst, c->pb.db_mode);
        if (r >= 0)
            r = fill_mpbox(dlg, &c->pb);
        if (r < 0) {
            fom_stat(r);
            c->owner.end(dlg, 0);
        }
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG, when there may be no state yet, so c is tested
    // before it is used.
    if (!c || msg != WM_COMMAND)
        return FALSE;
    if (page_dismissed(msg, wp) || LOWORD(wp) == IDC_MPH_CANCEL) {
        c->owner.end(dlg, 0);
        return TRUE;
    }
    if (LOWORD(wp) != IDC_MPH_LIST || HIWORD(wp) != LBN_SELCHANGE)
        return FALSE;
    int32_t r = mp_select(dlg, &c->pb);
    // The box lets several rows be selected, but just one page can be handed back. With more than
    // one, both the rows and the flags are cleared so that the next click starts afresh.
    if (r >= 0 && c->pb.nsel > 1) {
        mst_alert(ALERT_MULTISEL);
        clear_selection(dlg);
        r = mpg_desall(c->pb.mpglst, c->pb.db_mode);
    } else if (r >= 0 && c->pb.nsel == 1) {
        int32_t idx = 0, h = 0;
        // A start of -1 searches from the first list position. The chain stops at its first
        // failure, so the dialog closes only if finding, describing and clearing the flags all
        // succeeded.
        if ((r = find_sel_mpg(c->pb.mpglst, c->pb.db_mode, -1, &idx, &h)) >= 0 &&
            (r = mpg_describe(idx, c->res)) >= 0 && (r = mpg_desall(c->pb.mpglst, c->pb.db_mode)) >= 0) {
            c->owner.end(dlg, 1);
            return TRUE;
        }
    }
    if (r < 0)
        fom_stat(r);
    return TRUE;
}

// ---- loading, saving, replacing ----

// The file selector for master-page files; 1 when a file was chosen into path.
int32_t choose_file(uint16_t flags, char* path)
{
    char name[FSEL_PATHLEN] = "";
    // The proposed name starts empty and is dropped on return; callers here need just the path.
    return choose_typed(FT_LAYOUT, flags, name, path);
}

}  // namespace

int32_t choose_typed(int16_t type, uint16_t flags, char* name, char* path)
{
    IFSPB f{};
    f.flags = flags;
    f.pidx = type;
    f.pfname = name;
    f.pfspec = path;
    const int32_t r = fim_ifsel(&f);
    // Turns round the selector's answer: its 0 becomes 1 for a chosen file, another non-negative
    // value becomes 0, and errors pass through. Callers can therefore stop on r <= 0 for both
    // cancel and failure.
    return r < 0 ? r : r == 0 ? 1 : 0;
}

namespace {

}  // namespace

// Exchanges the lists in the live document, saves it, then undoes the exchange. The two _out flags
// record which exchanges succeeded, so just those are undone. DSM_ECLEANUP replaces the save's own
// status when the document could not be restored, as that matters more to the caller than whether
// the file was written.
int32_t save_swapped(int32_t hdoc, int32_t pages, int32_t masters, char* path, int16_t type)
{
    DOC before;
    int32_t r = emm_get(hdoc, 0, sizeof before, &before);
    if (r < 0)
        return r;
    bool pages_out = false, masters_out = false;
    // With pages 0 the layout list is unlinked without a substitute, so the restore below has to
    // link it again rather than exchange it. A document without a layout list skips this step.
    if (before.lpglst && (r = pages ? dsm_overlink(before.lpglst, pages, hdoc) : dsm_unlink(before.lpglst, hdoc)) >= 0)
        pages_out = true;
    if (r >= 0 && (r = dsm_overlink(before.mpglst, masters, hdoc)) >= 0)
        masters_out = true;
    if (r >= 0)
        r = dem_save(path, type, hdoc, nullptr);
    // Put back whatever was taken out, whatever happened.
    bool back = true;
    if (masters_out)
        back = dsm_overlink(masters, before.mpglst, hdoc) >= 0;
    // The call stands before "&& back", so the layout list is put back even if restoring the
    // master list failed, while that failure is still remembered.
    if (pages_out)
        back = (pages ? dsm_overlink(pages, before.lpglst, hdoc) : dsm_link(before.lpglst, hdoc)) >= 0 && back;
    // Saving stamps the record (date, file mark); the document keeps its own.
    if (back)
        back = emm_put(hdoc, 0, sizeof before, &before) >= 0;
    return back ? r : DSM_ECLEANUP;
}

namespace {

int32_t mp_load(HWND dlg, MPGPB* pb)
{
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose_file(0, path);
    if (r <= 0)
        return r;
    usi_mset(kBusy);
    dem_chgdoc(0);
    int32_t loaded = 0;
    // Both the status and the handle are tested, as the merge needs a loaded document to work on.
    if ((r = dem_load(path, FT_LAYOUT, 1, &loaded, nullptr)) >= 0 && loaded) {
        // The merge takes the loaded document over, unless it fails.
        if ((r = mrg_doc(FT_LAYOUT, pb->hdoc, loaded, 0, 0)) < 0)
            dsm_odelete(loaded);
    }
    dem_chgdoc(1);
    usi_mset(kArrow);
    // Runs after a failed load too, so the box shows the list as it now stands. The earliest error
    // is the one returned.
    const int32_t f = mpg_desall(pb->mpglst, pb->db_mode);
    const int32_t g = fill_mpbox(dlg, pb);
    return r < 0 ? r : f < 0 ? f : g;
}

// The document saved with only the selected master pages (both entries of a pair) and no layout
// pages; afterwards it is put back as it was.
int32_t save_reduced(MPGPB* pb, char* path)
{
    GSH lg;
    int32_t r = emm_get(pb->mpglst, 0, sizeof lg, &lg);
    if (r < 0)
        return r;
    int32_t chosen = 0;
    // The temporary list takes the subtype of the real master list, since it stands in for it in
    // the saved document.
    if ((r = dsm_ocreate(RK_GSL, lg.stype, &chosen)) < 0)
        return r;
    // idx is both the position to search after and the place of the next hit, so the walk moves on
    // by itself. With pairs at positions 2 and 6 selected, it visits 2, then 6, and ends when
    // nothing more is found.
    for (int32_t idx = -1, h = 0; r >= 0 && find_sel_mpg(pb->mpglst, pb->db_mode, idx, &idx, &h) >= 0;) {
        r = dsm_link(h, chosen);
        if (const int32_t right = partner(pb->mpglst, pb->db_mode, idx); r >= 0 && right)
            r = dsm_link(right, chosen);
    }
    // The flags must be cleared before saving, or they would go into the file with the pages. This
    // can only happen after the loop, which finds its pages by them.
    if (r >= 0)
        r = mpg_desall(pb->mpglst, pb->db_mode);
    if (r >= 0)
        r = save_swapped(pb->hdoc, 0, chosen, path, FT_LAYOUT);
    const int32_t d = dsm_odelete(chosen);
    // Failing to delete the temporary list outranks the save's result and is returned as
    // DSM_ECLEANUP.
    return r == DSM_ECLEANUP || d >= 0 ? r : DSM_ECLEANUP;
}

int32_t mp_save(HWND dlg, MPGPB* pb)
{
    int32_t r = mp_select(dlg, pb);
    if (r < 0)
        return r;
    if (pb->nsel == 0) {
        mst_alert(ALERT_NOSAVESEL);
        return 0;
    }
    char path[FSEL_PATHLEN] = "";
    // Both a cancelled selector (0) and an error leave here, before the document is touched.
    if ((r = choose_file(IFS_SAVE, path)) <= 0)
        return r;
    usi_mset(kBusy);
    r = save_reduced(pb, path);
    usi_mset(kArrow);
    return r;
}

// Forgets the master pages collected for replacing.
void drop_replst(MPGPB* pb)
{
    // Does nothing when no list exists, so it can be called after any failure and once more when
    // the dialog has closed.
    if (!pb->replst)
        return;
    if (dsm_odelete(pb->replst) == DSM_ECLEANUP)
        mst_alert(ALERT_FATAL);
    pb->replst = 0;
    pb->nrep = 0;
}

// The first press collects the master pages to replace, the second names their replacement; 1
// when the replacement is done.
int32_t mp_replace(HWND dlg, MPGPB* pb)
{
    int32_t r = mp_select(dlg, pb);
    if (r < 0)
        return r;
    // Stage 0 collects. repselect becomes 1 only after every step has worked, so a press that
    // fails midway leaves the stage unchanged, and the dialog procedure drops the partly filled
    // list.
    if (pb->repselect == 0) {
        if (pb->nsel == 0) {
            mst_alert(ALERT_NOREPSEL);
            clear_selection(dlg);
            return 0;
        }
        if ((r = dsm_ocreate(RK_GSL, 0, &pb->replst)) < 0)
            return r;
        for (int32_t idx = -1, h = 0; r >= 0 && find_sel_mpg(pb->mpglst, pb->db_mode, idx, &idx, &h) >= 0;) {
            // nrep counts entries, not master pages: three pairs selected in a facing document
            // give 6.
            if ((r = dsm_link(h, pb->replst)) >= 0)
                ++pb->nrep;
            if (const int32_t right = partner(pb->mpglst, pb->db_mode, idx); r >= 0 && right && (r = dsm_link(right, pb->replst)) >= 0)
                ++pb->nrep;
        }
        if (r >= 0)
            r = mpg_desall(pb->mpglst, pb->db_mode);
        if (r < 0)
            return r;
        pb->repselect = 1;
        SetWindowTextA(dlg, "Choose Replacement Master Page");
        show(dlg, {IDC_MPH_LOAD, IDC_MPH_SAVE, IDC_MPH_OK}, false);
        show(dlg, {IDC_MPH_CANCEL}, true);
        clear_selection(dlg);
        return 0;
    }
    // Pressing the button without a selection changes nothing; the dialog keeps waiting for the
    // replacement.
    if (pb->nsel == 0)
        return 0;
    int32_t idx = 0, nw[2] = {0, 0};
    // If several rows are selected, the first in list order becomes the replacement.
    if ((r = find_sel_mpg(pb->mpglst, pb->db_mode, -1, &idx, &nw[0])) < 0)
        return r;
    nw[1] = partner(pb->mpglst, pb->db_mode, idx);
    std::vector<int32_t> old;
    if ((r = entries(pb->replst, &old)) < 0)
        return r;
    dem_chgdoc(0);
    const size_t step = pb->db_mode ? 2 : 1;
    // The bound i + step <= size guarantees that old[i + 1] exists when pairs are read. Four
    // entries in a facing document give two passes, at 0 and 2.
    for (size_t i = 0; r >= 0 && i + step <= old.size(); i += step) {
        const int32_t pair[2] = {old[i], pb->db_mode ? old[i + 1] : 0};
        r = mpg_replace(pb->db_mode, pair, nw);
    }
    // Reached after a failure as well: the change begun by dem_chgdoc(0) has to be closed, and the
    // display must show pages already switched.
    dem_chgdoc(1);
    pgm_display(0, 1, -1);
    if (r < 0)
        return r;
    pb->repselect = 2;
    mpg_desall(pb->mpglst, pb->db_mode);
    return 1;
}

// Lives on the stack of modp_mplsr, which is sound because the modal dialog ends before that
// function returns.
struct Handling {
    MPGPB* pb;
    DialogOwner owner;
};

// Load and save leave the dialog open, and so does the first press of replace; the second ends it
// with 1. Handlers return a status instead of reporting it, so errors are shown in one place,
// after the switch. The cancel button is hidden until mp_replace enters its second stage.
INT_PTR CALLBACK dlg_mplsr(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* h = dialog_state<Handling>(dlg, msg, lp);
    if (msg == WM_INITDIALOG) {
        SetWindowTextA(dlg, "Load/Save Master Pages");
        show(dlg, {IDC_MPH_CANCEL}, false);
        if (const int32_t r = fill_mpbox(dlg, h->pb); r < 0) {
            fom_stat(r);
            h->owner.end(dlg, 0);
        }
        return TRUE;
    }
    if (!h || msg != WM_COMMAND)
        return FALSE;
    if (page_dismissed(msg, wp)) {
        h->owner.end(dlg, 0);
        return TRUE;
    }
    MPGPB* pb = h->pb;
    int32_t r = 0;
    switch (LOWORD(wp)) {
    case IDC_MPH_LOAD:
        if ((r = mp_load(dlg, pb)) < 0)
            drop_replst(pb);
        break;
    case IDC_MPH_SAVE: r = mp_save(dlg, pb); break;
    case IDC_MPH_REPLACE:
        r = mp_replace(dlg, pb);
        if (r < 0) {
            drop_replst(pb);
            clear_selection(dlg);
        } else if (r == 1) {
            h->owner.end(dlg, 1);
            return TRUE;
        }
        break;
    case IDC_MPH_OK:
    case IDC_MPH_CANCEL: h->owner.end(dlg, LOWORD(wp) == IDC_MPH_OK); return TRUE;
    default: return FALSE;
    }
    if (r < 0)
        fom_stat(r);
    return TRUE;
}

}  // namespace

const void* page_template(int id)
{
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL g = res ? LoadResource(_hModule, res) : nullptr;
    // Null when the template is not found or cannot be loaded. The memory belongs to the module,
    // so callers neither free nor change it.
    return g ? LockResource(g) : nullptr;
}

void DialogOwner::take(HWND dlg)
{
    fom_formadj(dlg, 1);
    prev = usi_sthwnd(dlg);
}

// Reinstates the window that take stored in prev, so take must have run for this dialog before.
void DialogOwner::end(HWND dlg, INT_PTR r)
{
    usi_sthwnd(prev);
    EndDialog(dlg, r);
}

bool page_dismissed(UINT msg, WPARAM wp)
{
    // IDCANCEL counts only while Escape is down (the high bit of GetKeyState), so a control that
    // sends the same id is not taken for a dismissal.
    return msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && (GetKeyState(VK_ESCAPE) & 0x8000));
}

int32_t mpg_describe(int32_t idx, SELMPGPB* p)
{
    p->hdoc = pgm_gchdoc();
    DOC d;
    // Having no current document is answered as DSM_ENOTFOUND, the same status as a failed search.
    int32_t r = p->hdoc ? emm_get(p->hdoc, 0, sizeof d, &d) : DSM_ENOTFOUND;
    if (r < 0)
        return r;
    p->mpglst = d.mpglst;
    p->lpglst = d.lpglst;
    p->db_mode = (d.hd.sstat & 0x80) ? 1 : 0;
    p->idx = idx;
    if ((r = dsm_lstsub(d.mpglst, uint32_t(idx), &p->mpage[0])) < 0)
        return r;
    p->mpage[1] = partner(d.mpglst, p->db_mode, idx);
    // pname is optional; if given, it must have room for kNameLen characters.
    return p->pname ? mpg_cpyname(p->mpage[0], p->pname, int32_t(kNameLen), 0) : 0;
}

int32_t mpg_choose(FHSEL* sel)
{
    auto* res = static_cast<SELMPGPB*>(sel->par);
    // The caller must have set the lists, hdoc and db_mode in its block already, as the working
    // block is built from them.
    Choose c{res, MPGPB{res->mpglst, res->lpglst, res->hdoc, 0, res->db_mode, 0, 0, 0}, {}};
    // Comparing with 1 also turns -1, the answer when the dialog could not be created, into 0 for
    // not chosen.
    return DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_MPHANDLING), usi_gthwnd(), dlg_selmpg,
                           reinterpret_cast<LPARAM>(&c)) == 1
               ? 1
               : 0;
}

int32_t modp_mplsr(uint16_t)
{
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 0;
    }
    DOC d;
    int32_t r = emm_get(hdoc, 0, sizeof d, &d);
    if (r < 0) {
        page_report(r);
        return r;
    }
    MPGPB pb{d.mpglst, d.lpglst, hdoc, 0, int16_t((d.hd.sstat & 0x80) ? 1 : 0), 0, 0, 0};
    // Flags may still be set from earlier use, so they are cleared before the dialog opens.
    if ((r = mpg_desall(pb.mpglst, pb.db_mode)) < 0) {
        page_report(r);
        return r;
    }
    Handling h{&pb, {}};
    DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_MPHANDLING), usi_gthwnd(), dlg_mplsr, reinterpret_cast<LPARAM>(&h));
    // Closing the dialog between the two replace presses leaves the collected list behind, and a
    // finished replace keeps it too; both are cleaned up here.
    drop_replst(&pb);
    return 0;
}
