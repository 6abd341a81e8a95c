// The "Color Separation" dialog: the user edits working copies of the document's, the page's and
// the selected frames' settings and commits what was confirmed at Done.

#include <cstring>

#include "../common/colourlib.h"
#include "mstart.h"
#include "separation.h"
#include "sepres.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr int16_t kCopyAll = 4;
constexpr int kAskDocument = 0, kAskPage = 1, kAskDeletePage = 2, kAskDeleteFrames = 3;
constexpr int16_t kYes = 1;
constexpr uint16_t kFrameMask = 0x7F7F;

// One dialog's state. The xdoc, xpage and xframe segments belong to the document's data and are
// only referred to; the working copies and the frame list are the dialog's own and go in
// drop_copies.
struct Work {
    int32_t doc = 0, page = 0, frame = 0;     // module-data lists; frame: the selected frames
    uint32_t nframes = 0;
    int32_t xdoc = 0, xpage = 0, xframe = 0;  // their segments
    int32_t doci = 0, pagei = 0, framei = 0;  // working copies
    int32_t retcode = -1;
    bool edited = false;  // an edit was confirmed
    // Keeps done() from writing the frame copy back to frames whose settings were removed; a later
    // confirmed frame edit clears it.
    bool Framesdeleted = false;
    // Lets done() give settings to a page that has none of its own.
    bool pagechanged = false;
    bool frmchng = false;
};
Work w;

// Reports a failure itself and leaves *out at 0 beforehand, so start() can ignore the result and
// test the handles at its end.
int32_t copy_of(int32_t seg, int32_t* out)
{
    *out = 0;
    const int32_t r = dsm_ocopy(seg, out, nullptr, kCopyAll);
    sep_report(r);
    return r;
}

int32_t frame_at(uint32_t i)
{
    int32_t h = 0;
    return dsm_lstsub(w.frame, i, &h) >= 0 ? h : 0;
}

void drop_copies()
{
    for (int32_t* h : {&w.framei, &w.pagei, &w.doci})
        xl_delseg(h);
    if (w.frame)
        emm_rel(w.frame);
    // Cleared so that a second call does not release the list again.
    w.frame = 0;
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on); }

// A segment kept as an editor would find it: seven curves, identity where the document has none.
void complete(int32_t seg)
{
    // Counts the curves already there and appends only the missing ones, so existing curves keep
    // their places.
    uint32_t n = 0;
    if (dsm_lstnum(seg, &n) < 0)
        return;
    for (; n < uint32_t(kCurves); ++n) {
        int32_t t = 0;
        if (dsm_ocreate(RK_TLT, 0, &t) < 0 || xl_linkseg(seg, t) < 0) {
            // A curve that was created but not linked has no owner and is deleted here.
            if (t)
                dsm_odelete(t);
            return;
        }
    }
}

// Fills the working copies from the document down: a page without settings starts from the
// document's copy, frames from the page's. The order is therefore fixed. It fails when any of the
// three copies is missing.
bool start(HWND dlg)
{
    // The state is static and still holds the values of the previous dialog.
    w = Work{};
    xl_getdoc(&w.doc);
    xl_getpage(&w.page);
    const int32_t fr = xl_getall(&w.frame, kFrameMask);
    // An empty selection is no failure; the frame buttons are merely disabled below.
    if (fr < 0 && fr != XL_NOTHING)
        return false;
    if (w.frame)
        dsm_lstnum(w.frame, &w.nframes);
    enable(dlg, IDC_APPLY_DOC, w.doc != 0);
    enable(dlg, IDC_APPLY_PAGE, w.page != 0);
    enable(dlg, IDC_DELETE_PAGE, w.page != 0);
    enable(dlg, IDC_APPLY_FRAME, w.nframes != 0);
    enable(dlg, IDC_DELETE_FRAME, w.nframes != 0);
    // A document without settings gets an empty segment at once, before any edit, because done()
    // writes the document's copy only into an existing xdoc.
    if (w.doc && (xl_getxmd(w.doc, &w.xdoc, SEP_SUBTYPE) < 0 || !w.xdoc)) {
        if (newttls(&w.xdoc) >= 0 && xl_linkseg(w.doc, w.xdoc) < 0)
            xl_delseg(&w.xdoc);
    }
    if (w.xdoc)
        copy_of(w.xdoc, &w.doci);
    else
        newttls(&w.doci);
    if (w.page && xl_getxmd(w.page, &w.xpage, SEP_SUBTYPE) >= 0 && w.xpage) {
        copy_of(w.xpage, &w.pagei);
    } else {
        copy_of(w.doci, &w.pagei);
        enable(dlg, IDC_DELETE_PAGE, false);
    }
    // Only a single selected frame shows its own settings. With several, the page's copy is the
    // start, and deleting stays enabled since some of them may have settings.
    if (w.nframes == 1 && xl_getxmd(frame_at(0), &w.xframe, SEP_SUBTYPE) >= 0 && w.xframe) {
        copy_of(w.xframe, &w.framei);
    } else {
        copy_of(w.pagei, &w.framei);
        if (w.nframes == 1)
            enable(dlg, IDC_DELETE_FRAME, false);
    }
    for (int32_t seg : {w.doci, w.pagei, w.framei})
        complete(seg);
    return w.doci && w.pagei && w.framei;
}

// The curve editor over the seven curves of a working copy; 0 when the user confirmed.
int32_t edit(int32_t seg)
{
    // Local copies of the mytlts entries, each given the matching curve of seg. The editor sees
    // them through ttdial, which must point back to mytlts before this array goes out of scope.
    TTD t[kCurves];
    for (int i = 0; i < kCurves; ++i) {
        t[i] = mytlts[i];
        if (dsm_lstsub(seg, uint32_t(i), &t[i].htlt) < 0)
            return -1;
    }
    ttdial.pttd = t;
    const int32_t r = pic_ttformWin(&ttdial);
    ttdial.pttd = mytlts;
    return r == 1 ? 0 : r;
}

int32_t current_page()
{
    int32_t hmpgh = 0;
    return pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, nullptr) >= 0 ? hmpgh : 0;
}

// Edits one working copy and notes what done() has to write. The copies wait until then, but the
// removals offered here for lower levels take effect immediately.
void apply(HWND dlg, int id)
{
    CheckDlgButton(dlg, id, BST_CHECKED);
    const int32_t seg = id == IDC_APPLY_FRAME ? w.framei : id == IDC_APPLY_PAGE ? w.pagei : w.doci;
    w.retcode = edit(seg);
    if (w.retcode == 0) {
        w.edited = true;
        if (id == IDC_APPLY_FRAME) {
            enable(dlg, IDC_DELETE_FRAME, true);
            w.frmchng = true;
            // A frame edit after a deletion counts again, so done() writes it.
            w.Framesdeleted = false;
        } else if (id == IDC_APPLY_PAGE) {
            enable(dlg, IDC_DELETE_PAGE, true);
            if (mst_alert(kAskPage) == kYes) {
                sep_report(xl_delpxmd(current_page(), SEP_SUBTYPE));
                // Drops frame edits made earlier in this dialog as well: done() skips the frames
                // while this is set.
                w.Framesdeleted = true;
                w.xframe = 0;
                enable(dlg, IDC_DELETE_FRAME, false);
            }
            w.pagechanged = true;
        } else {
            if (mst_alert(kAskDocument) == kYes) {
                sep_report(xl_deldxmd(pgm_gchdoc(), SEP_SUBTYPE));
                enable(dlg, IDC_DELETE_FRAME, false);
                enable(dlg, IDC_DELETE_PAGE, false);
                w.Framesdeleted = true;
                // These segments went with the document-wide removal; a kept handle would let
                // delete_page act on a deleted segment.
                w.xpage = w.xframe = 0;
            }
            // A document edit cancels a pending page edit: done() then writes the page's copy only
            // if the page still has settings.
            w.pagechanged = false;
        }
    }
    CheckDlgButton(dlg, id, BST_UNCHECKED);
}

void delete_frames(HWND dlg)
{
    if (mst_alert(kAskDeleteFrames) != kYes)
        return;
    // Removes the settings straight from the document, without waiting for Done. Frames that have
    // none are passed over and not marked.
    for (uint32_t i = 0; i < w.nframes; ++i) {
        const int32_t f = frame_at(i);
        int32_t seg = 0;
        if (xl_getxmd(f, &seg, SEP_SUBTYPE) >= 0 && seg) {
            sep_report(xl_unlkdel(f, &seg));
            dom_mark(f);
        }
    }
    w.xframe = 0;
    enable(dlg, IDC_DELETE_FRAME, false);
    w.Framesdeleted = true;
    dem_markchanged(0, true);
}

void delete_page(HWND dlg)
{
    if (mst_alert(kAskDeletePage) != kYes)
        return;
    if (w.xpage)
        sep_report(xl_xdel(&w.xpage));
    dem_markchanged(0, true);
    enable(dlg, IDC_DELETE_PAGE, false);
    // Otherwise done() would link the page's copy again and undo the deletion.
    w.pagechanged = false;
}

// Gives segment old the contents of a copy of from, or links that copy to owner when there is
// none.
void put(int32_t owner, int32_t old, int32_t from)
{
    // A fresh copy for each call, since one working copy may go to several frames and each needs a
    // segment of its own.
    int32_t copy = 0;
    if (copy_of(from, &copy) < 0)
        return;
    const int32_t r = old ? dsm_clrswap(old, copy, 0) : xl_linkseg(owner, copy);
    sep_report(r);
    // After a failure the copy belongs to no one and is deleted here.
    if (r < 0)
        xl_delseg(&copy);
}

void done()
{
    // Without a confirmed edit nothing is written; deletions were carried out when their buttons
    // were pressed.
    if (!w.edited) {
        drop_copies();
        return;
    }
    dem_markchanged(0, true);  // the settings are kept with the document
    if (w.frmchng && !w.Framesdeleted)
        for (uint32_t i = 0; i < w.nframes; ++i) {
            const int32_t f = frame_at(i);
            // Stays 0 for a frame without settings, which makes put() link a new segment instead
            // of replacing one.
            int32_t seg = 0;
            xl_getxmd(f, &seg, SEP_SUBTYPE);
            put(f, seg, w.framei);
            dom_mark(f);
        }
    if (w.page) {
        int32_t seg = 0;
        // Looked up anew, because the page's settings may have been deleted since start() found
        // them.
        xl_getxmd(w.page, &seg, SEP_SUBTYPE);
        if (seg || w.pagechanged)
            put(w.page, seg, w.pagei);
    }
    if (w.xdoc)
        put(w.doc, w.xdoc, w.doci);
    // Only now, as put() copies from the working copies.
    drop_copies();
}

INT_PTR CALLBACK proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        // A failed start may have made some copies already; they are released, and the dialog ends
        // with 0.
        if (!start(dlg)) {
            drop_copies();
            EndDialog(dlg, 0);
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // Escape and the close box come as IDCANCEL without a control; only the buttons act.
        HWND ctl = reinterpret_cast<HWND>(lp);
        if (!ctl || !IsWindowEnabled(ctl) || HIWORD(wp) != BN_CLICKED) {
            // Closing this way commits the confirmed edits exactly as Done does; there is no way
            // out that discards them.
            if (id == IDCANCEL && !ctl) {
                done();
                EndDialog(dlg, 1);
            }
            return TRUE;
        }
        switch (id) {
        case IDC_APPLY_FRAME:
        case IDC_APPLY_PAGE:
        case IDC_APPLY_DOC: apply(dlg, id); break;
        case IDC_DELETE_FRAME: delete_frames(dlg); break;
        case IDC_DELETE_PAGE: delete_page(dlg); break;
        case IDC_DONE:
            done();
            EndDialog(dlg, 1);
            break;
        default: break;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

int32_t user_dialog()
{
    const INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(_hModule), MAKEINTRESOURCEA(IDD_SEPARATION),
                                      usi_gthwnd(), proc, 0);
    // A dialog that could not be created gives a negative result, returned as 0 like a failed
    // start; a normal close gives 1.
    return r < 0 ? 0 : int32_t(r);
}
