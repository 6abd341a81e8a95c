// The pull-down menu manager (module 254, '_PDM'): every command of the application window's menu
// reaches its handler here, the document commands go on to the document manager, "Select All" to
// the owner of the top document window. Also the greying of the document commands, the layout of
// the application window's children, and "Set Document Parameters".

#include "vxk/pdm.h"

#include <array>
#include <string>

#include "resource.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/dialogs.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/drvdlg.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/tree.h"
#include "vxk/types.h"
#include "vxk/undo.h"
#include "vxk/window.h"
#include "vxwin.h"

namespace {

// ---- layout of the application window ----

constexpr int kMdiClient = 1;
constexpr int kSeparatorV = 102;
constexpr int kSeparatorH = 103;
constexpr int kLogo = 105;
constexpr int kStrip = 38;  // height of the module bar and toolbar strip

// The layout applied last. mwUpdateLayout compares the new flags with it to see whether the strip
// appears or disappears, then stores them here, so change it only through that function.
uint16_t vis_flags = PDM_VMODULES | PDM_VTOOLBAR | PDM_VBOXES | PDM_VLOGO | PDM_VICONBAR;

HWND child(HWND frame, int id) { return GetDlgItem(frame, id); }

void show(HWND h, bool on)
{
    if (h)
        ShowWindow(h, on ? SW_SHOWNORMAL : SW_HIDE);
}

void move(HWND h, int x, int y, int w, int hgt)
{
    if (h)
        MoveWindow(h, x, y, w, hgt, TRUE);
}

// Every open module-box window: shown or hidden, or moved by (dx, dy).
template <class F>
void each_box(F f)
{
    OMP* omp = evn_omp();
    if (!omp)
        return;
    // Entries without an id or without a window are passed over, so a callback never gets a null
    // handle.
    for (OMPE& e : omp->mb)
        if (e.id && e.hwnd)
            f(e.hwnd);
}

// Moves a window by (dx, dy) inside its parent, keeping its size.
void offset_window(HWND h, int dx, int dy)
{
    if (!h)
        return;
    RECT r;
    GetWindowRect(h, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
    // parent's client coordinates; without the conversion the window would jump by the parent's
    // position on the screen.
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(h), &p);
    SetWindowPos(h, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(h, nullptr, FALSE);
}

// Shifts the logo and the module boxes vertically by a relative amount. Calling it twice for one
// change of the strip would move them twice, so mwUpdateLayout calls it just when the strip comes
// or goes.
void mwUpdateBlocks(HWND frame, int dy)
{
    offset_window(child(frame, kLogo), 0, dy);
    each_box([dy](HWND h) { offset_window(h, 0, dy); });
}

// Shows or hides the children by the flags, then computes the positions of those that depend on
// the client size. Passing the current vis_flags is allowed: it lays the window out again and
// leaves the logo and the boxes where they are.
void mwUpdateLayout(HWND frame, uint16_t flags)
{
    if (!frame)
        return;
    show(child(frame, APP_MODULEBAR), flags & PDM_VMODULES);
    show(child(frame, APP_TOOLBAR), flags & PDM_VTOOLBAR);
    show(child(frame, kLogo), flags & PDM_VLOGO);
    show(child(frame, APP_MODEXEC), flags & PDM_VICONBAR);
    each_box([flags](HWND h) { show(h, flags & PDM_VBOXES); });

    const int cyframe = GetSystemMetrics(SM_CYFRAME), cxframe = GetSystemMetrics(SM_CXFRAME);
    // Word 0 of the application window holds the separator's x position; apply_layout in
    // kernel/runtime/regset.cpp puts it there. GetWindowWord returns an unsigned word, so the cast
    // restores a negative position: 0xFFFF becomes -1.
    const int sep = static_cast<int16_t>(GetWindowWord(frame, 0));
    RECT cr;
    GetClientRect(frame, &cr);
    const int w = cr.right, h = cr.bottom;
    const bool strip = flags & (PDM_VMODULES | PDM_VTOOLBAR);
    const bool had_strip = vis_flags & (PDM_VMODULES | PDM_VTOOLBAR);
    int top = 0;
    // The horizontal separator lies directly under the strip and the rest starts below it: with a
    // frame height of 4 it covers 38 to 41 and top is 42. Without a strip top stays 0.
    if (strip) {
        top = cyframe + kStrip;
        move(child(frame, kSeparatorH), 0, kStrip, w, cyframe);
        show(child(frame, kSeparatorH), true);
    } else {
        show(child(frame, kSeparatorH), false);
    }
    int left = 0;
    const bool side = flags & (PDM_VBOXES | PDM_VLOGO);
    // The side column ends at the vertical separator. With the separator at 116 and a frame width
    // of 4 the document area starts at x = 120; with neither boxes nor logo shown it starts at 0.
    if (side)
        left = sep + cxframe;
    show(child(frame, kSeparatorV), side);
    // The bottom 23 pixels belong to the status bar. For a client height of 600 and top = 42, the
    // separator runs from 41 to 577, the document area from 42 to 577, and the status bar starts
    // at 577. The three heights depend on each other, so change them together.
    move(child(frame, kSeparatorV), sep, top - 1, cxframe, h - top - 22);
    move(child(frame, kMdiClient), left, top, w - left, h - top - 23);
    // One pixel too far left, right and down, so that the outer edges of the bar fall outside the
    // client area.
    move(child(frame, APP_STATUSBAR), -1, h - 23, w + 2, 24);
    // The strip exists while the module bar or the toolbar is shown. Hiding one of the two moves
    // nothing; hiding the second one pulls the blocks up by the same amount that showing the first
    // one pushed them down.
    if (strip && !had_strip)
        mwUpdateBlocks(frame, top);
    else if (!strip && had_strip)
        mwUpdateBlocks(frame, -(cyframe + kStrip));
    // Stored last, since had_strip and the test above need the previous flags.
    vis_flags = flags;
}

void check_entry(int16_t id, bool on)
{
    if (HWND app = wind_getapp())
        CheckMenuItem(GetMenu(app), UINT(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Flips one visibility bit, sets the check mark to the new state and lays the window out. Without
// an application window mwUpdateLayout returns early, and vis_flags keeps its old value.
int32_t toggle_layout(int16_t id, uint16_t bit)
{
    const uint16_t flags = vis_flags ^ bit;
    check_entry(id, flags & bit);
    mwUpdateLayout(wind_getapp(), flags);
    return 0;
}

// ---- the command handlers ----

int32_t mn_print()
{
    dem_chgview(0);
    // The result is held back so that the second dem_chgview runs whether or not printing failed.
    const int32_t r = prn_dial(nullptr);
    dem_chgview(1);
    return r;
}

int32_t mn_xmod()
{
    xmd_dmodule();
    return 0;
}

int32_t mn_import()
{
    xmd_dimport();
    return 0;
}

int32_t mn_export()
{
    xmd_dexport();
    return 0;
}

// Unlike most handlers, this one returns an answer, which pdm_message hands to its caller: 0 when
// work is still held, dem_queryend's result when there are unsaved documents, otherwise 1 only if
// alert 37 is answered with its first button.
int32_t mn_quit()
{
    // Work held in an editor or a mode is asked about before the documents are.
    if (!dem_endwork(0))
        return 0;
    if (pgm_gchdoc() && dem_unsaved())
        return dem_queryend();
    return fom_alert(37) == 1 ? 1 : 0;
}

int32_t mn_hlpmsg()
{
    MMPB* mm = set_mmpb();
    // The flag is flipped first, then the help state and the check mark are both taken from the
    // new value. pdm_checks repeats these settings without the flip.
    mm->flags ^= MMPB_HELPMESSAGES;
    const bool on = mm->flags & MMPB_HELPMESSAGES;
    HT_SET(on ? 1 : 0);
    check_entry(PDM_HELPMSG, on);
    return 0;
}

int32_t mn_coptyp()
{
    fom_coptyp(nullptr);
    return 0;
}

int32_t mn_dragdrop()
{
    DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(52), usi_gthwnd(), dlg_dragdrop, 0);
    return 0;
}

int32_t mn_ldsfix()
{
    // Zero selects the menu form of the dialog, which works on the current document and offers
    // "Use".
    pdm_ldsfix(0);
    return 0;
}

int32_t mn_cmdlst()
{
    evn_mform(0, -1);
    return 0;
}

// A clipboard command through the system clipboard module's xfunc fnc.
int32_t clipboard(int16_t fnc)
{
    int32_t index = -1;
    const int32_t id = evn_mfind(vx_fourcc("xCLP"), &index);
    if (!id) {
        fom_alert(204);
        return 0;
    }
    fom_stat(xmd_xfunc(id, fnc, nullptr));
    return 0;
}

// The function numbers 0, 1 and 2 are the clipboard module's cut, copy and paste; their order is
// fixed by that module.
int32_t mn_clpcut() { return clipboard(0); }
int32_t mn_clpcopy() { return clipboard(1); }
int32_t mn_clppaste() { return clipboard(2); }

int32_t mn_clpview()
{
    // WinExec reports success with a value above 31. On the Windows 95 family the first name is
    // tried and the second only if that fails; elsewhere r stays 0 and the second name is tried
    // straight away. The alert comes when no attempt worked.
    UINT r = 0;
    if (set_mmpb()->osvi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        r = WinExec("CLIPBD.EXE", SW_SHOWNORMAL);
    if (r < 32 && WinExec("CLIPBRD.EXE", SW_SHOWNORMAL) < 32)
        fom_alert(205);
    return 0;
}

// Sends an arranging message to the MDI client window. Both parameters are zero, which for
// WM_MDITILE means MDITILE_VERTICAL, windows side by side.
int32_t mdi(UINT msg)
{
    if (HWND app = wind_getapp())
        SendMessageA(child(app, kMdiClient), msg, 0, 0);
    return 0;
}

int32_t mn_tile() { return mdi(WM_MDITILE); }
int32_t mn_cascade() { return mdi(WM_MDICASCADE); }
int32_t mn_aricons() { return mdi(WM_MDIICONARRANGE); }

int32_t mn_module() { return toggle_layout(PDM_MODULEROW, PDM_VMODULES); }
int32_t mn_toolbar() { return toggle_layout(PDM_TOOLBAR, PDM_VTOOLBAR); }
int32_t mn_blocks() { return toggle_layout(PDM_BOXES, PDM_VBOXES); }
int32_t mn_slowbar() { return toggle_layout(PDM_ICONBAR, PDM_VICONBAR); }

int32_t mn_restset()
{
    HWND app = wind_getapp();
    if (!app)
        return 0;
    const int cxsize = GetSystemMetrics(SM_CXSIZE);
    // These positions and sizes repeat the defaults of Layout in kernel/runtime/regset.cpp,
    // including the half SM_CXSIZE added to the bar widths; change them in both places.
    move(child(app, APP_MODULEBAR), 2, 2, cxsize / 2 + 238, 34);
    move(child(app, APP_TOOLBAR), 245, 2, cxsize / 2 + APP_TOOLBAR_WIDTH, 34);
    move(child(app, APP_MODEXEC), 2, 348, 110, 18);
    // The flags are unchanged, so this refreshes visibility and the document area without moving
    // the boxes. The separator position in window word 0 is kept.
    mwUpdateLayout(app, vis_flags);
    return 0;
}

// The help file name in the help folder.
std::string help_path(const char* name) { return vxwin::path_join(set_spb()->paths[FT_HELPFILE], name); }

int32_t help(const char* name, UINT cmd, ULONG_PTR data)
{
    WinHelpA(wind_getapp(), help_path(name).c_str(), cmd, data);
    return 0;
}

int32_t mn_helpIndex() { return help("VELMORA.HLP", HELP_CONTENTS, 0); }
int32_t mn_helpSearch() { return help("VELMORA.HLP", HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>("")); }
int32_t mn_hlpOnHlp() { return help("VELMORA.HLP", HELP_HELPONHELP, 0); }
int32_t mn_prodinfo() { return help("PRODUCT.HLP", HELP_CONTENTS, 0); }

// Undo or redo; what it reverses changes the current document.
int32_t reverse(uint32_t op, uint32_t has)
{
    uint32_t flags = 0;
    // Asked before the action, because undoing or redoing can alter what is left to undo or redo.
    // The document is marked only if there was something to reverse.
    undo_ginfo(&flags, nullptr, 0);
    const int32_t r = undo_action(op);
    if (flags & has)
        dem_markchanged(0, true);
    return r < 0 ? fom_stat(r) : 0;
}

int32_t mn_undo() { return reverse(UNDO_UNDO, UNDO_HASUNDO); }
int32_t mn_redo() { return reverse(UNDO_REDO, UNDO_HASREDO); }

// ---- the command table ----

struct Command {
    int16_t id;
    // Called without the event, so a handler has to fetch what it needs itself. Its result becomes
    // the result of pdm_message.
    int32_t (*fn)();  // none: the document manager (or, for "Select All", the top window's owner)
};

// Searched from the top by pdm_message until the id matches or -1 is met, so the -1 entry must
// stay last. The four PDM_RECENT ids have no handler and reach the document manager with the
// event, whose id tells which file was picked.
const Command htab[] = {
    {PDM_NEW, nullptr},           {PDM_OPEN, nullptr},          {PDM_MERGE, nullptr},
    {PDM_CLOSE, nullptr},         {PDM_SAVE, nullptr},          {PDM_SAVEALL, nullptr},
    {PDM_SAVEAS, nullptr},        {PDM_ABANDON, nullptr},       {PDM_PRINT, mn_print},
    {PDM_MODULES, mn_xmod},       {PDM_IMPORT, mn_import},      {PDM_EXPORT, mn_export},
    {PDM_EXIT, mn_quit},          {PDM_HELPMSG, mn_hlpmsg},     {PDM_COPYOPT, mn_coptyp},
    {PDM_DRAGDROP, mn_dragdrop},  {PDM_STATISTICS, mn_statis},  {PDM_REFORMAT, mn_recalc},
    {PDM_DOCPARAM, mn_ldsfix},    {PDM_KEYS, mn_cmdlst},        {PDM_PATHS, mn_paths},
    {PDM_MISC, mn_misc},          {PDM_SAVESETUP, mn_setsav},   {PDM_SELECTALL, nullptr},
    {PDM_CUT, mn_clpcut},         {PDM_COPY, mn_clpcopy},       {PDM_PASTE, mn_clppaste},
    {PDM_CLIPVIEW, mn_clpview},   {PDM_TILE, mn_tile},          {PDM_CASCADE, mn_cascade},
    {PDM_ARRANGE, mn_aricons},    {PDM_MODULEROW, mn_module},   {PDM_TOOLBAR, mn_toolbar},
    {PDM_BOXES, mn_blocks},       {PDM_ICONBAR, mn_slowbar},    {PDM_RESTORE, mn_restset},
    {PDM_HELPINDEX, mn_helpIndex}, {PDM_HELPSEARCH, mn_helpSearch}, {PDM_HELPONHELP, mn_hlpOnHlp},
    {PDM_PRODINFO, mn_prodinfo},  {PDM_RECENT, nullptr},        {PDM_RECENT + 1, nullptr},
    {PDM_RECENT + 2, nullptr},    {PDM_RECENT + 3, nullptr},    {PDM_UNDO, mn_undo},
    {PDM_REDO, mn_redo},          {-1, nullptr},
};
// Counts 46 commands and the end mark; adjust it together with the table.
static_assert(std::size(htab) == 47);

// Numbered menu functions for modules.
constexpr std::array<int16_t, 27> pdtab = {9,  18, 19, 20, 22, 23, 25, 26, 28, 30, 31, 32, 34, 36,
                                           38, 49, 39, 40, 42, 45, 46, 48, 51, 53, 55, 43, 24};

// The commands that need a document.
constexpr int16_t ddlist[] = {20, 22, 23, 24, 25, 26, 42, 55, 43, 87, 88, 89, -1};

// "Select All" goes to the module that owns the top document window.
int32_t select_all(EVD* evd)
{
    HWND top = wim_top();
    // Compared as a signed number, so that a null handle and negative values such as -1 both count
    // as no window.
    if (reinterpret_cast<intptr_t>(top) < 1)
        return 0;
    int32_t id = 0, xid = 0;
    const int32_t r = wim_own(top, &id, &xid);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    // The event is passed on unchanged, so the owner sees the same menu id.
    return evn_event(id, evd);
}

// ---- "Set Document Parameters" ----

constexpr int16_t kOk = 37, kUse = 38, kCancel = 39;
constexpr int16_t kMinWidth = 35, kMinWidthUnit = 36;
// The bits of the document flags that the form replaces: 0, 1, 4 to 9 and 15. A bit handled by the
// form but absent here could be set and never cleared again, because pdm_ldsfix carries over what
// lies outside the mask.
constexpr uint32_t kFormMask = 0x83F3;

// The Keep/Delete pairs: Delete sets the bit.
struct KeepDelete {
    // Keep comes first and Delete second, ended by -1, so a selection index of 1 means the bit is
    // set.
    int16_t objs[3];
    uint32_t bit;
};
// A further pair also needs its own entry in the overlays list of pdm_ldsfix, where the elements
// of keep are named one by one.
KeepDelete pairs[] = {
    {{9, 10, -1}, MMPB_DOC_FONTS},  {{13, 14, -1}, MMPB_DOC_STYLES},  {{17, 18, -1}, MMPB_DOC_MPAGES},
    {{21, 22, -1}, MMPB_DOC_COLORS}, {{25, 26, -1}, MMPB_DOC_PLANES}, {{29, 30, -1}, MMPB_DOC_EMPTYLPAGES},
};
// The order gives the selection index: 0 is Lock, 1 Unlock, 2 No Change. pdm_ldsfix translates it
// to the stored values 1, 2 and 0.
int16_t format_objs[] = {6, 5, 4, -1};  // Lock, Unlock, No Change
int16_t prompt_objs[] = {34, 33, -1};   // No, Yes
int16_t unit_objs[] = {kMinWidthUnit, -1};
int16_t doc_exits[] = {kUse, -1};

// Takes the minimum line weight from page 0 alone, which stands for the whole document because
// store_params writes one value into all pages. Both outputs are valid only when the result is 0.
int32_t read_params(int32_t hdoc, uint32_t* pxflags, uint32_t* pminw)
{
    int32_t hpgh = 0;
    int32_t r = pgm_ghpgh(0, hdoc, 0, &hpgh, nullptr);
    if (r < 0)
        return r;
    vxk_store::Block b;
    if ((r = vxk_store::open_record(b, hpgh, RK_PGH, sizeof(PGH), false)) < 0)
        return r;
    *pminw = b.as<PGH>()->minlwidth;
    b.close();
    if ((r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), false)) < 0)
        return r;
    *pxflags = b.as<DOC>()->xflags;
    return 0;
}

// Writes the flags into the document and the program defaults, and the minimum line weight into
// every page, the last first.
int32_t store_params(int32_t hdoc, uint32_t xflags, uint32_t minw)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), true);
    if (r < 0)
        return r;
    b.as<DOC>()->xflags = xflags;
    b.close();
    // The program defaults follow as soon as the document record is written, before any page is
    // touched.
    set_mmpb()->docflags = xflags;
    uint32_t n = 0;
    if ((r = pgm_npgh(0, hdoc, &n)) < 0)
        return r;
    // The decrement sits in the test so that the unsigned counter stops properly: with n = 3 the
    // pages are 2, 1, 0, and with n = 0 there is no pass at all.
    for (uint32_t i = n; i-- > 0;) {
        int32_t hpgh = 0;
        if ((r = pgm_ghpgh(0, hdoc, int32_t(i), &hpgh, nullptr)) < 0 ||
            (r = vxk_store::open_record(b, hpgh, RK_PGH, sizeof(PGH), true)) < 0)
            return r;
        b.as<PGH>()->minlwidth = minw;
        b.close();
    }
    return 0;
}

}  // namespace

// Finds the command by its id and either calls its handler or passes the event on. Events of
// another type and unknown ids give 0.
int32_t pdm_message(EVD* evd)
{
    if (!evd || evd->t.type != EV_MENU)
        return 0;
    const int16_t id = int16_t(evd->t.spec2);
    char tag[] = "PDM   ";
    // Writes the id as two digits into the blanks of the tag: 23 gives "PDM 23", 7 gives "PDM 07".
    tag[4] = char('0' + id / 10);
    tag[5] = char('0' + id % 10);
    fom_debug(tag);
    for (const Command* c = htab; c->id != -1; ++c) {
        if (c->id != id)
            continue;
        if (c->fn)
            return c->fn();
        if (id == PDM_SELECTALL)
            return select_all(evd);
        return evn_event(int32_t(vx_fourcc("_DEM")), evd);
    }
    return 0;
}

// Works in two steps: the commands in ddlist depend on there being a current document, while
// Import and Export depend on the top window and the frame selection. Errors are reported after
// the menu entries of that step are set, so a failure does not leave them in their old state.
void pdm_disable()
{
    HWND app = wind_getapp();
    HMENU menu = app ? GetMenu(app) : nullptr;
    const bool doc = pgm_gchdoc() != 0;
    int32_t hpgh = 0;
    // Fetches the page that the selected frame is looked for on further down; hpgh stays 0 without
    // a document.
    int32_t r = doc ? pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hpgh) : 0;
    for (const int16_t* id = ddlist; *id != -1; ++id)
        EnableMenuItem(menu, UINT(*id), MF_BYCOMMAND | (doc ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    if (r < 0)
        fom_stat(r);

    bool enable = false;
    r = 0;
    HWND top = wim_top();
    // Testing the low 16 bits rejects an all-ones handle in 16-bit as well as in full width.
    if (top && (reinterpret_cast<uintptr_t>(top) & 0xFFFF) != 0xFFFF) {
        int32_t hdoc = 0;
        r = pgm_hi(top, &hdoc, nullptr);
        // Code -21 is taken as a window without a document, not as an error: both values become 0
        // and the next test enables the commands.
        if (r == -21)
            r = hdoc = 0;
        if (r >= 0 && !hdoc) {
            enable = true;
        } else if (r >= 0) {
            FRD frd{};
            // With a document window, the commands need exactly one selected frame of the listed
            // kinds. No frame or several frames only grey them, which is why those two codes are
            // reset before the error report.
            r = fre_one(hpgh, FRM_TEXT | FRM_PICTURE | FRM_VECTOR | FRM_SUB1 | FRM_SUB2 | FRM_SUB3, FRS_SELECTED,
                        &frd);
            enable = r == 0;
            if (r == FRE_NOFRAME || r == FRE_MANY)
                r = 0;
        }
    }
    for (int16_t id : {PDM_IMPORT, PDM_EXPORT})
        EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    if (r < 0)
        fom_stat(r);
}

// Valid indices are 0 to 26: index 0 gives 9, index 26 gives 24, and 27 or a negative index gives
// -1.
int16_t pdm_index(int16_t index) { return index >= 0 && index < int16_t(pdtab.size()) ? pdtab[size_t(index)] : -1; }

uint16_t pdm_visflags() { return vis_flags; }

// Brings the check marks in line with the stored state. The logo has a visibility bit but no
// command in htab, so it has no mark here.
void pdm_checks()
{
    const bool help = set_mmpb()->flags & MMPB_HELPMESSAGES;
    HT_SET(help ? 1 : 0);
    check_entry(PDM_HELPMSG, help);
    check_entry(PDM_MODULEROW, vis_flags & PDM_VMODULES);
    check_entry(PDM_TOOLBAR, vis_flags & PDM_VTOOLBAR);
    check_entry(PDM_BOXES, vis_flags & PDM_VBOXES);
    check_entry(PDM_ICONBAR, vis_flags & PDM_VICONBAR);
}

// With 0 it serves the menu and takes the current document; with a handle it serves a save and
// asks only if the document wants that. Returns 1 when the settings were stored and applied, and 0
// when nothing was asked, the form was left otherwise, or an error was reported.
int16_t pdm_ldsfix(int32_t hdoc)
{
    // Noted before hdoc is replaced by the current document, after which the two cases could not
    // be told apart.
    const bool saving = hdoc != 0;
    if (!saving && (hdoc = pgm_gchdoc()) == 0) {
        fom_alert(43);
        return 0;
    }
    uint32_t xflags = 0, minw = 0;
    int32_t r = read_params(hdoc, &xflags, &minw);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    if (saving && !(xflags & MMPB_DOC_ASKSAVING))
        return 0;

    // The low two bits select the button: 1 is Lock, 2 is Unlock, 0 and 3 show No Change. On the
    // way back No Change is stored as 0.
    const uint32_t fmt = xflags & 3;
    OVR_RBUT format{OVT_RBUT, format_objs, int16_t(fmt == 1 ? 0 : fmt == 2 ? 1 : 2)};
    OVR_RBUT keep[std::size(pairs)];
    for (size_t i = 0; i < std::size(pairs); ++i)
        keep[i] = OVR_RBUT{OVT_RBUT, pairs[i].objs, int16_t((xflags & pairs[i].bit) ? 1 : 0)};
    OVR_RBUT prompt{OVT_RBUT, prompt_objs, int16_t((xflags & MMPB_DOC_ASKSAVING) ? 1 : 0)};
    OVR_MNUM width{OVT_MNUM, kMinWidth, int32_t(minw), MEA_BASE, MEA_LINE, 2, 1};
    void* overlays[] = {&format, &keep[0], &keep[1], &keep[2], &keep[3], &keep[4], &keep[5], &prompt, &width, nullptr};
    FHM units[] = {{MEA_LINE, unit_objs}, {-1, nullptr}};
    // The opening rule shows "Use" from the menu and hides it before saving.
    FHOMR opening[] = {{saving ? FHC_SETFLAG : FHC_CLRFLAG, kUse, FHF_HIDDEN, 0, 0, 0}, {FHOMR_END, 0, 0, 0, 0, 0}};

    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = IDD_DOCPARAMS;
    pb.defedobj = kMinWidth;
    pb.defok = kOk;
    pb.defcancel = kCancel;
    pb.omropen = opening;
    pb.ovrlst = overlays;
    pb.mslst = units;
    pb.exlst = doc_exits;
    // Thin lines are drawn at least this weight: up to a point size of 72 (an inch).
    const FHRANGE ranges[] = {{kMinWidth, 0, mca_m(72, MEA_PIXEL, MEA_BASE, 72000, 0)}, {-1, 0, 0}};
    pb.rnglst = ranges;
    const int16_t exit = fom_fhand(&pb);
    // Nothing has been written up to here, so leaving the form by another button discards the
    // input.
    if (exit != kOk && exit != kUse)
        return 0;

    uint32_t flags = format.sel == 0 ? 1u : format.sel == 1 ? 2u : 0u;
    for (size_t i = 0; i < std::size(pairs); ++i)
        if (keep[i].sel == 1)
            flags |= pairs[i].bit;
    if (prompt.sel == 1)
        flags |= MMPB_DOC_ASKSAVING;
    const uint32_t newminw = uint32_t(width.num);
    // Bits outside the form survive. With xflags 0x0403 and only Lock chosen, 0x0403 loses its low
    // bits to the mask, leaving 0x0400, and the stored value is 0x0401.
    r = store_params(hdoc, (xflags & ~kFormMask) | flags, newminw);
    // Done before r is looked at, because store_params may have written the flags and some pages
    // before it failed.
    if (!saving)
        dem_markchanged(hdoc, true);
    // "OK" from the menu only stores the settings; "Use" and saving also apply them at once.
    // docfix gets just the form's bits, not the merged document flags.
    if (r >= 0 && (exit == kUse || saving)) {
        r = docfix(hdoc, flags);
        evn_update(0);
    }
    // Only a changed minimum weight needs the redraw, and saving does without it.
    if (r >= 0 && !saving && newminw != minw) {
        cma_ocldel(hdoc, 0, nullptr);
        pgo_redraw(reinterpret_cast<HWND>(intptr_t(-1)));
    }
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    return 1;
}
