// The style-list commands of the style list box: its parameters, loading, adding, editing and
// saving style lists.

#include <cstring>

#include "mstart.h"
#include "style.h"
#include "styleres.h"
#include "vxk/docman.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxk/styledlg.h"
#include "vxk/tree.h"
#include "vxwin/resources.h"

namespace {

// Answers of the question at kAlertReplaceMerge, as mods_load reads them: 1 replaces, 3 cancels,
// another value merges.
constexpr int16_t kAlertWrongFormat = 17;
constexpr int16_t kAlertReplaceMerge = 97;
constexpr int16_t kDialogOk = 90;
// What a style list file holds beside its styles: colours, patterns, font names, fonts, planes.
constexpr uint32_t kListParts = 0x1313;

// A missing list counts as zero entries and is no error. *pn is set before the early return, so a
// caller may use it after any result that is not negative.
int32_t list_count(uint32_t* pn)
{
    int32_t hlist = 0;
    int32_t r = dom_stylh(&hlist);
    *pn = 0;
    return r < 0 || !hlist ? r : dsm_lstnum(hlist, pn);
}

// The file selector for style lists; 1 when a file was chosen.
int32_t choose(uint16_t flags, char* path)
{
    char name[FSEL_PATHLEN] = "";
    IFSPB f{};
    f.flags = flags;
    f.pidx = FT_TEXTSTYLE;
    f.pfname = name;
    f.pfspec = path;
    const int32_t r = fim_ifsel(&f);
    // fim_ifsel answers 0 for a chosen file, so the result is turned round here: 0 becomes 1, a
    // positive answer becomes 0 and errors pass through. Callers leave on r <= 0 and report only r
    // < 0.
    return r < 0 ? r : r == 0 ? 1 : 0;
}

void remember(const char* path)
{
    // strncpy writes no terminator when the path fills the count, hence the explicit zero; a
    // longer path is cut.
    std::strncpy(pmmpb->vst_fname, path, sizeof pmmpb->vst_fname - 1);
    pmmpb->vst_fname[sizeof pmmpb->vst_fname - 1] = '\0';
}

}  // namespace

int16_t mods_setpar()
{
    // Each array names the buttons of one group, ended by -1. The choice is an index into it: 0
    // (button 4 or 8) stands for the flag set, 1 (5 or 9) for the flag clear.
    int16_t visible[] = {4, 5, -1}, change[] = {8, 9, -1};
    OVR_RBUT ov{OVT_RBUT, visible, int16_t(pmmpb->sflags & MMPB_STY_SHOWFREE ? 0 : 1)};
    OVR_RBUT oc{OVT_RBUT, change, int16_t(pmmpb->sflags & MMPB_STY_AUTOCREATE ? 0 : 1)};
    void* ovr[] = {&ov, &oc, nullptr};
    FHPB pb{};
    pb.tridx = -1;
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(IDD_LISTPAR), RT_DIALOG);
    HGLOBAL g = res ? LoadResource(_hModule, res) : nullptr;
    pb.tree = g ? LockResource(g) : nullptr;
    pb.defok = 10;
    pb.defcancel = 11;
    pb.ovrlst = ovr;
    // A resource that can't be loaded leaves the tree null and counts as a cancel; sflags is
    // written only after button 10.
    if (!pb.tree || fom_fhand(&pb) != 10)
        return 0;
    // Both bits are cleared first, since the next line can only add: buttons 4 and 9 give sel 0
    // and 1, so just MMPB_STY_SHOWFREE comes back.
    pmmpb->sflags &= ~(MMPB_STY_SHOWFREE | MMPB_STY_AUTOCREATE);
    pmmpb->sflags |= (ov.sel == 0 ? MMPB_STY_SHOWFREE : 0) | (oc.sel == 0 ? MMPB_STY_AUTOCREATE : 0);
    return 1;
}

int16_t mods_load()
{
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose(0, path);
    if (r <= 0) {
        if (r < 0)
            fom_stat(r);
        return 0;
    }
    uint32_t n = 0;
    if ((r = list_count(&n)) < 0)
        return (fom_stat(r), int16_t(1));
    if (n) {
        const int16_t a = fom_alert(kAlertReplaceMerge);
        if (a == 3)
            return 1;
        int32_t hlist = 0;
        // Replace clears out unused styles before the file is read; styles in use stay and meet
        // the file's in the merge. For Merge, r still holds the count's success and passes the
        // test below.
        if (a == 1 && (r = dom_stylh(&hlist)) >= 0)
            r = mrg_unused(FT_TEXTSTYLE, hlist, pgm_gchdoc());
        if (r < 0)
            return (fom_stat(r), int16_t(1));
    }
    int32_t loaded = 0;
    r = dem_load(path, FT_TEXTSTYLE, 1, &loaded, nullptr);
    // A failed merge leaves the loaded object to be deleted here; r keeps the merge's error for
    // the messages below.
    if (r >= 0 && (r = mrg_doc(FT_TEXTSTYLE, pgm_gchdoc(), loaded, 0, 0)) < 0)
        dsm_odelete(loaded);
    // This test must precede the general one, which would otherwise report -25 without the path
    // and type.
    if (r == -25) {
        char type[FIM_NAMELEN] = "";
        fim_ftname(FT_TEXTSTYLE, type);
        fom_alert(kAlertWrongFormat, path, type);
    } else if (r < 0 && r != DEM_EFONT) {
        fom_stat(r);
    } else if (r >= 0) {
        remember(path);
        dem_markchanged(0, true);
    }
    return 1;
}

int16_t mods_def()
{
    if (pmmpb->selfnt < 0)
        return (mst_alert(ALERT_NOFONT), int16_t(0));
    uint32_t n = 0;
    int32_t r = list_count(&n);
    if (r < 0)
        return (fom_stat(r), int16_t(0));
    // The index n lies one past the last entry and so asks for a new one: with three styles it is
    // 3, which is also the row selected after OK.
    const int16_t a = xmd_giant(h_cur_sty, n, free_col);
    if (a == kDialogOk) {
        pmmpb->selsty = int32_t(n);
        dem_markchanged(0, true);
    }
    return a;
}

int16_t mods_edit()
{
    if (pmmpb->selsty < 0)
        return (mst_alert(ALERT_NOSTYLE), int16_t(0));
    // Unlike mods_def, this passes 0 for the style and an existing index, so the row's own style
    // is edited.
    const int16_t a = xmd_giant(0, uint32_t(pmmpb->selsty), free_col);
    if (a == kDialogOk)
        dem_markchanged(0, true);  // the document's style changed
    return a;
}

int16_t mods_save()
{
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose(IFS_SAVE, path);
    if (r <= 0) {
        if (r < 0)
            fom_stat(r);
        return 0;
    }
    // The path is kept before anything is written, so it stays even when the save fails.
    remember(path);
    int32_t copy = 0;
    // The file is written from a temporary copy limited to kListParts; the copy is deleted whether
    // or not the save succeeds.
    if ((r = dsm_dcopy(0, &copy, CPT_ALL, kListParts)) >= 0) {
        r = dem_save(path, FT_TEXTSTYLE, copy, nullptr);
        dsm_odelete(copy);
    }
    if (r < 0)
        fom_stat(r);
    return 0;
}
