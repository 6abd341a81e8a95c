// "Load Font": fonts of the document (or the program defaults) loaded, replaced and deleted. A
// font in use is never simply dropped: the user names a replacement, and the kernel's reference
// translation moves every use to it when the dialog closes.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "style.h"
#include "styleres.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/styledlg.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace {

constexpr int16_t kFontKind = 5;
constexpr uint8_t kMarked = 0x20;  // FNT gstat: selected in the dialog
constexpr uint16_t kNameFlags = 0x600;
constexpr int32_t kEAlready = 144, kEShared = 145, kENoLoader = -112, kEWrongFile = -78;
constexpr int16_t kAlertNoLoader = 47, kAlertWrongFormat = 17;
constexpr int kList = 3, kDelete = 20, kDeleteAll = 23, kLoad = 24, kReplace = 25, kDone = 26;

// The state of one dialog run. hul and hchgtab are filled by the table build in mods_fntload and
// handed on to each later mrg_otrans call. hdoc holds the style list instead when no document is
// open. nsel counts the marked fonts, and index is where load_bind goes on looking for the next
// font to replace.
struct FNTP {
    int32_t hfna, hfntlst, hstylst, hchgtab, hul, hdoc, nsel, index;
};

// These carry a deletion over two user actions. del_flag waits for a click on the replacement,
// sim_flag marks the second run of delete_fonts, and rep_idx is the font clicked, or -1 if that
// click cannot serve.
int16_t del_flag = 0, sim_flag = 0;
int32_t rep_idx = -1;
HWND prev_owner = nullptr;

// The fonts of a font list, in order.
std::vector<int32_t> font_handles(int32_t hfntlst)
{
    uint32_t n = 0;
    std::vector<int32_t> v;
    if (dsm_lstnum(hfntlst, &n) >= 0)
        for (uint32_t i = 0; i < n; ++i) {
            int32_t h = 0;
            dsm_lstsub(hfntlst, i, &h);
            v.push_back(h);
        }
    return v;
}

// Read afresh on each call, which the loops that delete fonts depend on; a list that cannot be
// read counts as empty.
uint32_t count(const FNTP* p)
{
    uint32_t n = 0;
    dsm_lstnum(p->hfntlst, &n);
    return n;
}

int32_t font_at(const FNTP* p, uint32_t i, int32_t* ph) { return dsm_lstsub(p->hfntlst, i, ph); }

bool marked(const FNTP* p, uint32_t i)
{
    int32_t h = 0;
    GSH g{};
    return font_at(p, i, &h) >= 0 && emm_get(h, 0, sizeof g, &g) >= 0 && (g.gstat & kMarked);
}

// Asks the translation tables, so it has a meaning only between the build and the apply in
// mods_fntload.
bool in_use(FNTP* p, uint32_t i)
{
    return mrg_otrans(kFontKind, p->hfntlst, p->hdoc, MRG_TQUERY, &p->hul, &p->hchgtab, int32_t(i), 0) > 0;
}

// The font's name as the list shows it.
std::string shown_name(const FNTP* p, uint32_t i)
{
    // The third argument's name comes first; the fourth argument's is asked for only if that call
    // fails or leaves the buffer empty.
    char name[FSEL_PATHLEN] = "";
    if (dom_fntname(p->hdoc, i, name, nullptr) < 0 || !name[0])
        dom_fntname(p->hdoc, i, nullptr, name);
    return name;
}

void report(int32_t r)
{
    if (r < 0)
        fom_stat(r);
}

}  // namespace

// Gives the first marked font after start, which itself is not looked at, so -1 begins at font 0.
// With fonts 1 and 3 marked, -1 gives 1, 1 gives 3, and 3 gives -21. *pidx is written on success
// only.
int32_t find_sel_font(int32_t hfntlst, int32_t start, int32_t* pidx)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hfntlst, &n);
    if (r < 0)
        return r;
    for (uint32_t i = uint32_t(start + 1); i < n; ++i) {
        int32_t h = 0;
        GSH g{};
        if ((r = dsm_lstsub(hfntlst, i, &h)) < 0 || (r = emm_get(h, 0, sizeof g, &g)) < 0)
            return r;
        if (g.gstat & kMarked) {
            *pidx = int32_t(i);
            return 0;
        }
    }
    return -21;
}

namespace {

void font_states(FNTP* p, int32_t* pfirst, int16_t* pused)
{
    *pfirst = -1;
    *pused = 0;
    // The index found goes back in as the next start, so the loop visits the marked fonts in
    // rising order until the search fails.
    for (int32_t i = -1; find_sel_font(p->hfntlst, i, &i) >= 0;) {
        if (*pfirst < 0)
            *pfirst = i;
        if (in_use(p, uint32_t(i)))
            *pused = 1;
    }
}

void fonts_used(FNTP* p, int16_t* pused)
{
    *pused = 0;
    for (uint32_t i = count(p); i-- > 0;)
        if (in_use(p, i)) {
            *pused = 1;
            return;
        }
}

// Rows are added in font list order, and the rest of the dialog uses a row number as a font index.
// The list box must therefore keep the order of insertion.
void fill_fontlist(HWND hwnd, const FNTP* p)
{
    HWND lb = GetDlgItem(hwnd, kList);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < count(p); ++i)
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown_name(p, i).c_str()));
}

// Carries the list box selection over to the fonts and recounts nsel from zero. The button actions
// work from the marks and nsel rather than from the list box, so this has to run before them.
void set_selection(HWND hwnd, FNTP* p)
{
    HWND lb = GetDlgItem(hwnd, kList);
    p->nsel = 0;
    for (uint32_t i = 0; i < count(p); ++i) {
        const bool sel = SendMessageA(lb, LB_GETSEL, WPARAM(i), 0) > 0;
        mods_selobj(p->hfntlst, i, sel ? 1 : 0);
        p->nsel += sel;
    }
}

int16_t alert_here(HWND hwnd, int n)
{
    const int16_t a = mst_alert(n);
    SetFocus(GetDlgItem(hwnd, kList));
    return a;
}

// Runs in one pass if no replacement has to be named. Otherwise the first pass only sets del_flag
// and returns, and the dialog calls again with sim_flag set once the user has clicked a font. r is
// the index of the font that stays and takes over the uses, or -1 for none.
void delete_fonts(HWND hwnd, FNTP* p, uint16_t button)
{
    const uint32_t n = count(p);
    // Nothing to delete: said once, nothing changes.
    if (n == 0 || (button == kDelete && p->nsel == 0)) {
        alert_here(hwnd, ALERT_NOFONTSEL);
        return;
    }
    int32_t r = -1;
    int16_t used = 0;
    if (sim_flag) {
        r = rep_idx;
        used = 1;
        // The click fell on a font that is itself to be deleted, so the attempt ends here and
        // Delete must be pressed again.
        if (r < 0) {
            sim_flag = 0;
            return;
        }
    } else {
        font_states(p, &r, &used);
    }
    int16_t any_used = used;
    if (!used)
        fonts_used(p, &any_used);
    if (!sim_flag) {
        if (button == kDelete) {
            // With every font marked none is left to serve as the replacement.
            if (used && uint32_t(p->nsel) == n) {
                alert_here(hwnd, ALERT_DELALL);
                return;
            }
            if (used) {
                if (alert_here(hwnd, ALERT_REPLACEMENT) == 1)
                    del_flag = 1;
                return;
            }
            // font_states left the first marked font in r; without this reset the loop below would
            // spare it.
            r = -1;
        } else {
            if (p->nsel == 0 && any_used) {
                alert_here(hwnd, ALERT_DELALL);
                return;
            }
            // Delete All keeps at most one font, the selected one, which then stands in for the
            // others.
            if (p->nsel > 1) {
                alert_here(hwnd, ALERT_TOOMANY);
                return;
            }
            if (alert_here(hwnd, p->nsel ? ALERT_ALLBUTSEL : ALERT_ALLFONTS) != 1)
                return;
        }
    }
    sim_flag = 0;
    HWND lb = GetDlgItem(hwnd, kList);
    int32_t err = 0;
    // After a deletion the next font slides into place i, so i moves on only past fonts that stay.
    // With four fonts and r = 2, Delete All removes font 0 twice while r falls to 0, steps over
    // the kept font, then removes the one at 1.
    for (uint32_t i = 0; i < count(p) && err >= 0;) {
        // Read before the font is unlinked, because afterwards place i belongs to its neighbour.
        const bool is_marked = marked(p, i);
        if (int32_t(i) == r || (!is_marked && button != kDeleteAll)) {
            ++i;
            continue;
        }
        int32_t h = 0;
        if ((err = font_at(p, i, &h)) < 0)
            break;
        const int32_t u = dsm_unlink(h, p->hfntlst);
        if ((err = u) < 0)
            break;
        dsm_fnaremove(p->hfna, h);
        dsm_isodel(u, h);
        // i and r are both still in the numbering before this removal. r may be lowered only after
        // the call, or the uses would go to the wrong font.
        err = mrg_otrans(kFontKind, p->hfntlst, p->hdoc, MRG_TDELETE, &p->hul, &p->hchgtab, int32_t(i), r);
        if (r > int32_t(i))
            --r;
        if (is_marked)
            --p->nsel;
        SendMessageA(lb, LB_DELETESTRING, WPARAM(i), 0);
    }
    report(err);
}

struct LoadPar {
    HWND hwnd;
    FNTP* p;
    uint16_t button;
};

// Takes one chosen file into the font list and the name list. A failure is shown to the user here
// and answered with 1 instead of a negative code.
int32_t load_bind(FIFPB* pfi)
{
    auto* lp = static_cast<LoadPar*>(pfi->par);
    FNTP* p = lp->p;
    const char* slash = std::strrchr(pfi->pfspec, '\\');
    const char* name = slash ? slash + 1 : pfi->pfspec;
    int32_t old = -1;
    int32_t oldidx = -1;
    // Each file takes the next marked font after the previous one. With fonts 1 and 3 marked and
    // three files chosen, the first two replace 1 and 3; the third finds no mark, keeps oldidx at
    // -1 and is added as a new font.
    if (lp->button == kReplace && find_sel_font(p->hfntlst, p->index, &oldidx) >= 0) {
        p->index = oldidx;
        font_at(p, uint32_t(oldidx), &old);
    }
    char path[FSEL_PATHLEN];
    std::snprintf(path, sizeof path, "%s", pfi->pfspec);
    int32_t hfnt = 0;
    int32_t r = fnt_load(path, 0, &hfnt, nullptr);
    if (r == kEAlready) {
        char oldname[FSEL_PATHLEN] = "";
        if (old && oldidx >= 0)
            dom_fntname(p->hdoc, uint32_t(oldidx), nullptr, oldname);
        // A font already in memory is loaded again only if it is the very one being replaced,
        // compared by file name without regard to case, and the user agrees.
        if (oldidx >= 0 && lstrcmpiA(oldname, name) == 0) {
            if (mst_alert(ALERT_INMEMORY2, name) != 1)
                return 1;
            std::snprintf(path, sizeof path, "%s", pfi->pfspec);
            r = fnt_load(path, 1, &hfnt, nullptr);
        } else {
            mst_alert(ALERT_INMEMORY, name);
            return 1;
        }
    }
    if (r == kEShared)
        r = 0;
    if (r < 0) {
        if (r == kENoLoader) {
            fom_alert(kAlertNoLoader, name);
        } else if (r == kEWrongFile) {
            char type[FIM_NAMELEN] = "";
            fim_ftname(FT_FONT, type);
            fom_alert(kAlertWrongFormat, name, type);
        } else {
            fom_stat(r);
        }
        return 1;
    }
    // A replacement goes into the old font's place, so the indexes of the other fonts stay as they
    // are.
    r = oldidx >= 0 ? dsm_overlink(old, hfnt, p->hfntlst) : dsm_link(hfnt, p->hfntlst);
    // If the name cannot be entered the link is taken back, so that the font list and the name
    // list keep matching, and the new font is deleted below.
    if (r >= 0 && (r = dsm_fnains(p->hfna, hfnt, kNameFlags, name)) < 0) {
        if (oldidx >= 0)
            dsm_overlink(hfnt, old, p->hfntlst);
        else
            dsm_unlink(hfnt, p->hfntlst);
    }
    if (r < 0) {
        dsm_odelete(hfnt);
        fom_stat(r);
        return 1;
    }
    // The old font goes only now that the new one stands in both lists; up to here it could still
    // be put back.
    if (oldidx >= 0) {
        --p->nsel;
        dsm_fnaremove(p->hfna, old);
        dsm_odelete(old);
        report(mrg_otrans(kFontKind, p->hfntlst, p->hdoc, 4, &p->hul, &p->hchgtab, oldidx, oldidx));
    }
    return 0;
}

void load_rep_fonts(HWND hwnd, FNTP* p, uint16_t button)
{
    p->index = button == kLoad ? int32_t(count(p)) : -1;
    char name[FSEL_PATHLEN] = "";
    IFSPB f{};
    f.flags = IFS_MULTI | IFS_FONTS;
    f.pidx = FT_FONT;
    f.pfname = name;
    int32_t hfnlst = 0;
    f.pfspec = &hfnlst;
    const int32_t r = fim_ifsel(&f);
    // report shows negative results only, so a zero or positive answer without files to load ends
    // quietly.
    if (r != 0 || !hfnlst) {
        report(r);
        return;
    }
    LoadPar lp{hwnd, p, button};
    fim_ftf(1, 0, nullptr, 0);
    report(fim_func(hfnlst, load_bind, &lp));
    fim_ftf(0, 0, nullptr, 0);
    emm_rel(hfnlst);
    fill_fontlist(hwnd, p);
}

// Set only while the dialog runs, because it points to a local variable of mods_fntload.
FNTP* g_par = nullptr;

INT_PTR CALLBACK dlg_fntload(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    FNTP* p = g_par;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(hwnd, -1);
        prev_owner = usi_sthwnd(hwnd);
        fill_fontlist(hwnd, p);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // This is the click that names the replacement. set_selection is left out on purpose: the
        // click has already altered the list box, while the marks from the Delete press still tell
        // which fonts go.
        if (id == kList && HIWORD(wp) == LBN_SELCHANGE && del_flag) {
            const int32_t caret = int32_t(SendMessageA(GetDlgItem(hwnd, kList), LB_GETCARETINDEX, 0, 0));
            rep_idx = caret >= 0 && !marked(p, uint32_t(caret)) ? caret : -1;
            del_flag = 0;
            sim_flag = 1;
            delete_fonts(hwnd, p, kDelete);
            return TRUE;
        }
        switch (id) {
        case kDelete:
        case kDeleteAll:
            set_selection(hwnd, p);
            delete_fonts(hwnd, p, uint16_t(id));
            return TRUE;
        case kLoad:
        case kReplace:
            set_selection(hwnd, p);
            load_rep_fonts(hwnd, p, uint16_t(id));
            return TRUE;
        // The buttons act at once on the font list, so Cancel closes the dialog just as Done does
        // and takes nothing back.
        case kDone:
        case IDCANCEL:
            usi_sthwnd(prev_owner);
            EndDialog(hwnd, id);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    (void)lp;
    return FALSE;
}

}  // namespace

int32_t mods_fntload()
{
    FNTP par{};
    par.hdoc = pgm_gchdoc();
    int32_t r = 0;
    if (par.hdoc) {
        DOC d{};
        if ((r = emm_get(par.hdoc, 0, sizeof d, &d)) < 0)
            return fom_stat(r);
        par.hfna = d.fnamlst;
        par.hfntlst = d.fntlst;
        par.hstylst = d.stylst;
    } else {
        par.hfna = pmmpb->hfnalst;
        par.hfntlst = pmmpb->hfntlst;
        par.hstylst = pmmpb->hstylst;
    }
    if (!par.hfntlst || !par.hfna)
        return 0;
    mods_desobj(par.hfntlst);
    if ((r = mrg_otrans(kFontKind, par.hfntlst, par.hdoc ? par.hdoc : par.hstylst, MRG_TBUILD, &par.hul,
                        &par.hchgtab, 0, 0)) < 0)
        return fom_stat(r);
    // From here on hdoc may be the style list, so whether a document is open is asked of
    // pgm_gchdoc again below.
    if (!par.hdoc)
        par.hdoc = par.hstylst;
    // These outlive the dialog. Closing it while a replacement was awaited would otherwise turn
    // the first click of the next run into a deletion.
    del_flag = sim_flag = 0;
    rep_idx = -1;
    g_par = &par;
    // Handles are compared rather than the count, since a replacement leaves the number of fonts
    // unchanged.
    const std::vector<int32_t> before = font_handles(par.hfntlst);
    DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_FNTLOAD), usi_gthwnd(), dlg_fntload, 0);
    g_par = nullptr;
    // Fonts loaded, replaced or deleted change the document that keeps them.
    if (pgm_gchdoc() && font_handles(par.hfntlst) != before)
        dem_markchanged(0, true);
    r = mrg_otrans(kFontKind, par.hfntlst, par.hdoc, MRG_TAPPLY, &par.hul, &par.hchgtab, 0, 0);
    mods_desobj(par.hfntlst);
    if (pgm_gchdoc())
        pgo_rdmark(nullptr);
    return r < 0 ? fom_stat(r) : 0;
}
