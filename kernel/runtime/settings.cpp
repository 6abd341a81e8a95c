// The settings dialogs of the Options menu: statistics, reformatting the document, the system
// paths, miscellaneous settings, and saving the system settings.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "resource.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "vxk/alert.h"
#include "vxk/date.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/format.h"
#include "vxk/fsel.h"
#include "vxk/mdiwin.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/pdm.h"
#include "vxk/regset.h"
#include "vxk/screen.h"
#include "vxk/setup.h"
#include "vxk/startup.h"
#include "vxk/store.h"
#include "vxk/window.h"
#include "vxwin.h"

namespace {

// Each menu entry runs a modal dialog over the kernel's settings blocks and the current document.
// Most fill local overlays from those blocks, hand them to the form through the shared form block,
// and store the results only after the OK button. The system paths work differently: a selection
// callback changes a path while the form is still open. Saving the setup uses a plain Windows
// dialog procedure, which passes its choice on through a file-level mask. Page range, reformatting
// tasks and section choice are kept in file-level variables, so they last from one call to the
// next.
constexpr size_t kText = 255;  // a text overlay's buffer

// Taking the array by reference lets sizeof see the whole buffer; text beyond 254 characters is
// cut and the result is still terminated.
void set_text(char (&buf)[kText], const std::string& s) { std::snprintf(buf, sizeof buf, "%s", s.c_str()); }

// The form block of a kernel dialog with its exit buttons and field overlays.
FHPB form(int16_t tridx, int16_t defok, int16_t defcancel, void** overlays)
{
    // Fields not set here stay zero, and callers add what they need before fom_fhand. Only the
    // pointer to the overlay list is kept, so the list and its overlays must outlive the form.
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = tridx;
    pb.defok = defok;
    pb.defcancel = defcancel;
    pb.ovrlst = overlays;
    return pb;
}

// ---- statistics ----

constexpr int16_t kStatOk = 14;

// The time since the kernel started, at least 10 characters.
std::string elapsed_time()
{
    VEL_TIME now{}, diff{};
    dat_stime(&now);
    dat_tcmp(dat_start(), &now, &diff);
    char t[DAT_MAXLEN] = "";
    dat_ttoa(t, nullptr, &diff);
    std::string s = t;
    // Shorter text is padded on the right: 8 characters get 2 spaces.
    if (s.size() < 10)
        s.append(10 - s.size(), ' ');
    return s;
}

// The current document's page count, and the number of the last page that holds more than its
// sub-page's first entry (0 for none). False when there is no document or reading failed.
bool page_counts(uint32_t* pages, uint32_t* last)
{
    *pages = *last = 0;
    if (!pgm_gchdoc())
        return false;
    int32_t r = pgm_npgh(0, 0, pages);
    if (r < 0) {
        fom_stat(r);
        return false;
    }
    // Walks backwards so that the first hit is the last filled page. The test comes before the
    // decrement, so 3 pages visit 2, 1, 0 and an empty document visits none without wrapping.
    for (uint32_t i = *pages; i-- > 0;) {
        int32_t hsub = 0;
        uint32_t n = 0;
        if ((r = pgm_ghpgh(0, 0, int32_t(i), nullptr, &hsub)) < 0 || (r = dsm_lstnum(hsub, &n)) < 0) {
            fom_stat(r);
            // The page count is already valid here, so the answer stays true; last stays 0 and
            // mn_statis hides that field alone.
            break;
        }
        if (n > 1) {
            *last = i + 1;
            break;
        }
    }
    return true;
}

// ---- reformatting ----

constexpr int16_t kReformatOk = 32, kReformatCancel = 33;

uint8_t rmask = 0x0F;  // footnotes, index, references, time and date
// One-based and remembered between calls; mn_recalc fits them to the current document.
uint32_t first_page = 1, last_page = 1;

// Each list of form objects ends with -1. For radio buttons the position in the list is the stored
// value, so reordering a list changes what a saved setting means.
int16_t rc_tasks[] = {13, 24, 26, 28, -1};
int16_t rc_fdel[] = {8, 7, -1};    // add new, delete old
int16_t rc_fnum[] = {12, 11, -1};  // unlimited, single
int16_t rc_isort[] = {19, 18, -1}; // alphabetical, chronological
int16_t rc_idel[] = {23, 22, -1};  // add new, delete old

// Any stored value other than 1 selects the first button of its pair.
int16_t choice(int16_t v) { return v == 1 ? 1 : 0; }

// ---- system paths ----

constexpr int16_t kPathsDone = 63;
constexpr int kRows = 21;

// Per row: the label, the path's text field and the heading string; row i is system path i + 1.
struct PathRow {
    int16_t label;
    int16_t field;
    int16_t heading;
};
// The order is tied to the system path numbers: row 0, with label 5 and field 6, edits paths[1].
// Path 0 has no row.
constexpr std::array<PathRow, kRows> os_paths{{
    {5, 6, 102},   {8, 9, 106},   {11, 12, 110}, {14, 15, 113}, {26, 27, 128}, {20, 21, 121}, {17, 18, 117},
    {41, 42, 107}, {35, 36, 132}, {23, 24, 125}, {29, 30, 134}, {2, 3, 184},   {32, 33, 130}, {38, 39, 114},
    {44, 45, 118}, {47, 48, 122}, {50, 51, 126}, {56, 57, 165}, {53, 54, 167}, {59, 60, 177}, {61, 62, 191},
}};

// What the path fields show; the form copies the fields back here before each selection.
char shown_paths[kRows][kText];

void show_paths()
{
    for (int i = 0; i < kRows; ++i)
        set_text(shown_paths[i], vxwin::path_for_display(set_spb()->paths[i + 1]));
}

// ---- miscellaneous ----

constexpr int16_t kMiscOk = 23, kMiscCancel = 24;
constexpr uint32_t kBackup = MMPB_AUTOBACKUP;
constexpr uint32_t kDisplay = MMPB_WARNINGS | MMPB_MESSAGES;
// Runs parallel to misc_savetime: 900 is entry 2 and belongs to button 10. The closing 0 is also
// the fallback in mn_misc.
constexpr std::array<int16_t, 6> kSaveTimes = {3600, 1800, 900, 300, 60, 0};

int16_t misc_backup[] = {5, 4, -1};  // no, yes
int16_t misc_display[] = {16, 17, -1};
int16_t misc_position[] = {21, 22, 20, -1};  // centred, at the mouse, above left
int16_t misc_savetime[] = {8, 9, 10, 11, 12, 13, -1};

// ---- save setup ----

constexpr int kSave = 17, kAll = 18, kNone = 19, kSaveCancel = 20;

// The last selection confirmed with Save; it carries the choice from the dialog procedure to
// mn_setsav.
uint32_t save_selection = SET_S_ALL;

struct SectionBox {
    int id;
    uint32_t bit;
};
constexpr std::array<SectionBox, 14> section_boxes{{
    {3, SET_S_PRINTER},
    {4, SET_S_PAGEFORMAT},
    {5, SET_S_MODULES},
    {6, SET_S_COLORS},
    {7, SET_S_PATHS},
    {8, SET_S_MACROS},
    {9, SET_S_FONTS},
    {10, SET_S_HYPHENATION},
    {11, SET_S_KEYS},
    {12, SET_S_RULER},
    {13, SET_S_FRAMEEDIT},
    {14, SET_S_STYLES},
    {15, SET_S_MISC},
    {16, SET_S_FRAMES},
}};

void check_sections(HWND dlg, uint32_t selection)
{
    for (const SectionBox& b : section_boxes)
        CheckDlgButton(dlg, b.id, (selection & b.bit) ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

int32_t mn_statis()
{
    char elapsed[kText], pages[kText] = "", last[kText] = "", phys[kText], swap[kText], load[kText];
    set_text(elapsed, elapsed_time());
    usi_mset(7);
    uint32_t npages = 0, nlast = 0;
    const bool counted = page_counts(&npages, &nlast);
    usi_mset(0);
    if (counted)
        set_text(pages, std::to_string(npages));
    if (nlast)
        set_text(last, std::to_string(nlast));
    // The wide figures: the narrow ones stop at 4 GB, and the page file counts the memory in too,
    // where the label promises the swap space alone.
    MEMORYSTATUSEX ms{};
    // Windows requires the structure's size to be set before the call.
    ms.dwLength = sizeof ms;
    GlobalMemoryStatusEx(&ms);
    // The values are unsigned, so the comparison prevents a wrap: 10 GB and 6 GB give 4 GB, while
    // 4 GB and 6 GB give 0.
    const uint64_t swap_free = ms.ullAvailPageFile > ms.ullAvailPhys ? ms.ullAvailPageFile - ms.ullAvailPhys : 0;
    set_text(phys, std::to_string(ms.ullAvailPhys / 1024));
    set_text(swap, std::to_string(swap_free / 1024));
    set_text(load, std::to_string(ms.dwMemoryLoad));

    OVR_TEXT texts[] = {{OVT_TEXT, 2, elapsed}, {OVT_TEXT, 5, pages}, {OVT_TEXT, 6, last},
                        {OVT_TEXT, 9, phys},    {OVT_TEXT, 10, swap}, {OVT_TEXT, 11, load}};
    void* overlays[] = {&texts[0], &texts[1], &texts[2], &texts[3], &texts[4], &texts[5], nullptr};
    // The page values show only when they were read.
    FHOMR opening[] = {{counted ? FHC_CLRFLAG : FHC_SETFLAG, 5, FHF_HIDDEN, 0, 0, 0},
                       {nlast ? FHC_CLRFLAG : FHC_SETFLAG, 6, FHF_HIDDEN, 0, 0, 0},
                       {FHOMR_END, 0, 0, 0, 0, 0}};
    // The single button serves as both default and cancel, and the form only displays, so its
    // answer is not needed.
    FHPB pb = form(IDD_STATISTICS, kStatOk, kStatOk, overlays);
    pb.omropen = opening;
    fom_fhand(&pb);
    return 0;
}

int32_t mn_recalc()
{
    uint32_t n = 0;
    int32_t r = pgm_npgh(PGM_OWNMODE, 0, &n);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    if (n == 0)
        return 0;
    // The remembered page may come from a longer document: 12 becomes 8 when only 8 pages exist.
    last_page = std::min(last_page, n);

    MMPB* mm = set_mmpb();
    char footnote[kText] = {char(mm->rc_nchar), 0};
    OVR_FLAGS tasks{OVT_FLAGS, rc_tasks, 0x0F, rmask};
    OVR_TEXT nchar{OVT_TEXT, 4, footnote};
    OVR_RBUT fdel{OVT_RBUT, rc_fdel, choice(mm->rc_fdel)};
    OVR_RBUT fnum{OVT_RBUT, rc_fnum, choice(mm->rc_fnum)};
    OVR_RBUT isort{OVT_RBUT, rc_isort, choice(mm->rc_isort)};
    OVR_RBUT idel{OVT_RBUT, rc_idel, choice(mm->rc_idel)};
    OVR_NUMBER from{OVT_NUMBER, 30, int32_t(first_page), 0, 1};
    OVR_NUMBER to{OVT_NUMBER, 31, int32_t(last_page), 0, 1};
    void* overlays[] = {&tasks, &nchar, &fdel, &fnum, &isort, &idel, &from, &to, nullptr};
    FHPB pb = form(IDD_REFORMAT, kReformatOk, kReformatCancel, overlays);
    pb.defedobj = 4;
    if (fom_fhand(&pb) != kReformatOk)
        return 0;

    // Negative entries are raised before the cast, since as unsigned numbers they would be huge
    // and end up at n. The first page is settled first because it is the lower bound for the last:
    // with 8 pages, entries 5 and 3 give 5 and 5.
    first_page = std::clamp<uint32_t>(uint32_t(std::max(from.num, 1)), 1, n);
    last_page = std::clamp<uint32_t>(uint32_t(std::max(to.num, 0)), first_page, n);
    // An emptied field falls back to '#', so the footnote character is never zero.
    mm->rc_nchar = uint8_t(footnote[0] ? footnote[0] : '#');
    mm->rc_fdel = fdel.sel;
    mm->rc_fnum = fnum.sel;
    mm->rc_isort = isort.sel;
    mm->rc_idel = idel.sel;
    rmask = uint8_t(tasks.flags);

    evn_update(0);
    // The form counts pages from 1, the recalculation block from 0, hence the subtraction; both
    // values are at least 1 by now.
    TRPB tr{rmask, mm->rc_nchar, mm->rc_fdel, mm->rc_fnum, mm->rc_isort, mm->rc_idel, pgm_gchdoc(), first_page - 1,
            last_page - 1};
    r = dom_recalc(&tr);
    dem_markchanged(0, true);
    // The window is redrawn whatever the recalculation did.
    HWND wh = nullptr;
    int32_t rd = pgm_wi(0, &wh, nullptr);
    if (rd >= 0)
        rd = dem_redraw(wh, nullptr);
    // A single code is reported: the recalculation's own if the redraw worked, the redraw's if
    // only that failed, and -16 if both did.
    if (rd < 0)
        r = r < 0 ? -16 : rd;
    fom_stat(r);
    return 0;
}

// Runs while the paths form is open, with obidx naming the label selected. It maps the label to
// its row, lets the user pick a folder and refreshes the row's text. The answer is the path's
// field, 0 when the selector sets flag 0x8000, or -1 when no path was chosen.
int16_t osh_paths(FHSEL* psel)
{
    if (psel->state & 0x8)
        return -1;
    psel->state &= ~1u;
    int row = -1;
    for (int i = 0; i < kRows; ++i)
        if (os_paths[size_t(i)].label == psel->obidx)
            row = i;
    if (row < 0)
        return -1;
    SPB* spb = set_spb();
    char name[FSEL_PATHLEN] = "";
    char spec[FSEL_PATHLEN] = "";
    std::string title = fom_frstr(IDS_SETPATHFOR);
    title += " ";
    title += fom_frstr(os_paths[size_t(row)].heading);
    XFSPB xp{};
    xp.flags = IFS_NOEXIST;
    xp.pfname = name;
    xp.npaths = 1;
    // Points at the system path itself, so a choice takes effect without a later copy. The sort
    // order is passed by value and must be written back after success.
    xp.ppath = &spb->paths[row + 1];
    xp.sort = spb->sort[row + 1];
    xp.pdefext = nullptr;
    // The selector receives a pointer into title, which must therefore live until the call
    // returns.
    xp.phd = title.data();
    xp.pfspec = spec;
    xp.sext = FSEL_SEXT_ALL;
    const int32_t r = fim_xfsel(&xp);
    // Only negative results are errors to report; a positive one ends the selection silently.
    if (r != 0) {
        if (r < 0)
            fom_stat(r);
        return -1;
    }
    spb->sort[row + 1] = xp.sort;
    set_text(shown_paths[row], vxwin::path_for_display(spb->paths[row + 1]));
    if (xp.flags & 0x8000)
        return 0;
    return os_paths[size_t(row)].field;
}

// Builds one text overlay per row and lists the labels as the selectable objects, with osh_paths
// as their handler. Paths are already stored when the form ends, so there is nothing to commit
// afterwards.
int32_t mn_paths()
{
    show_paths();
    OVR_TEXT texts[kRows];
    void* overlays[kRows + 1];
    int16_t labels[kRows + 1];
    for (int i = 0; i < kRows; ++i) {
        texts[i] = OVR_TEXT{OVT_TEXT, os_paths[size_t(i)].field, shown_paths[i]};
        overlays[i] = &texts[i];
        labels[i] = os_paths[size_t(i)].label;
    }
    overlays[kRows] = nullptr;
    labels[kRows] = -1;
    FHPB pb = form(IDD_SYSPATHS, -1, kPathsDone, overlays);
    pb.sellst = labels;
    pb.psel = osh_paths;
    fom_fhand(&pb);
    return 0;
}

int32_t mn_misc()
{
    MMPB* mm = set_mmpb();
    const auto* t = std::find(kSaveTimes.begin(), kSaveTimes.end(), mm->savetime);
    // A time that no button offers, such as 400, is replaced by 0 at once, even if the form is
    // then cancelled; t moves to the last entry so that the index below is valid.
    if (t == kSaveTimes.end()) {
        mm->savetime = 0;
        t = kSaveTimes.end() - 1;
    }
    OVR_RBUT backup{OVT_RBUT, misc_backup, int16_t((mm->flags & kBackup) ? 1 : 0)};
    OVR_FLAGS display{OVT_FLAGS, misc_display, kDisplay, mm->flags & kDisplay};
    OVR_RBUT position{OVT_RBUT, misc_position, int16_t(std::clamp<int16_t>(mm->formpos, 0, 2))};
    OVR_RBUT savetime{OVT_RBUT, misc_savetime, int16_t(t - kSaveTimes.begin())};
    void* overlays[] = {&backup, &display, &position, &savetime, nullptr};
    // Warnings need the alerts: ticking them ticks the alerts, and without the alerts they go.
    FHOMR rules[] = {{FHC_CLICKED, 17, 0, FHC_SETSTATE, 16, FHS_CHECKED},
                     {FHC_NOSTATE, 16, FHS_CHECKED, FHC_CLRSTATE, 17, FHS_CHECKED},
                     {FHOMR_END, 0, 0, 0, 0, 0}};
    FHPB pb = form(IDD_MISC, kMiscOk, kMiscCancel, overlays);
    pb.omrlst = rules;
    if (fom_fhand(&pb) != kMiscOk)
        return 0;
    // Clears just the bits this form owns before setting them again, so the other flags survive.
    mm->flags = (mm->flags & ~(kDisplay | kBackup)) | (display.flags & kDisplay) | (backup.sel == 1 ? kBackup : 0);
    mm->formpos = position.sel;
    mm->savetime = kSaveTimes[size_t(std::clamp<int16_t>(savetime.sel, 0, 5))];
    evn_asc(0);
    return 0;
}

INT_PTR CALLBACK dlg_savesetup(HWND hdlg, UINT msg, WPARAM wp, LPARAM)
{
    // Static because the procedure is entered anew for each message. It is a working copy, loaded
    // when the dialog opens and written to save_selection only by Save.
    static uint32_t selection = 0;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(hdlg, -1);
        selection = save_selection;
        check_sections(hdlg, selection);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        for (const SectionBox& b : section_boxes)
            if (b.id == id) {
                // Flips the section's bit and then draws the box from it, so mask and display stay
                // in step.
                selection ^= b.bit;
                CheckDlgButton(hdlg, id, (selection & b.bit) ? BST_CHECKED : BST_UNCHECKED);
                return TRUE;
            }
        switch (id) {
        case kAll:
            selection = SET_S_ALL;
            check_sections(hdlg, selection);
            return TRUE;
        case kNone:
            selection = 0;
            check_sections(hdlg, selection);
            return TRUE;
        case kSave:
            save_selection = selection;
            EndDialog(hdlg, kSave);
            return TRUE;
        case kSaveCancel:
        // Escape and the close box arrive as IDCANCEL and leave save_selection as it was.
        case IDCANCEL:
            EndDialog(hdlg, kSaveCancel);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

int32_t mn_setsav()
{
    // Any result but Save ends here, including the -1 of a dialog that could not be created.
    if (DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_SAVESETUP), wind_getapp(), dlg_savesetup, 0) !=
        kSave)
        return 0;
    MMPB* mm = set_mmpb();
    char spec[FSEL_PATHLEN] = "";
    IFSPB ip{};
    ip.flags = IFS_SAVE;
    ip.pidx = FT_SETUP;
    // The selector works on the setup name in place, so the chosen name is the one save_reg
    // receives below.
    ip.pfname = mm->set_fname;
    ip.pfspec = spec;
    // Cancelling the file choice writes nothing, yet the sections just confirmed are offered again
    // next time.
    if (fim_ifsel(&ip) != 0)
        return 0;
    fom_stat(set_c_save(save_selection));
    if (save_selection & SET_S_MISC)
        save_reg(mm->set_fname);
    return 0;
}
