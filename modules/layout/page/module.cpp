// The page module: its place in the module bar with two command groups (page layout and master
// pages) and the list of the current document's master pages, the events that reach it, and the
// buttons that start the halftone, separation and mount modules.

#include <cstring>

#include "layout.h"
#include "mstart.h"
#include "page.h"
#include "pageres.h"
#include "vxk/boxitems.h"
#include "vxk/docman.h"
#include "vxk/elements.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"

namespace {

constexpr int kRows = 24;      // list rows the module fills
constexpr int kNameCols = 16;  // characters a row shows
constexpr int16_t kStarted = 3;  // exec source of a module started by another

// ---- the box layout ----

VX_MBOX_PACKED_BEGIN
struct PMENU {
    _MBOX box;
    _SMHD head[2];
    _SMDEF def0;
    _MITEM items0[13];
    _SMDEF def2;
    _MITEM items2[7];
};
VX_MBOX_PACKED_END

constexpr int16_t kBtn = 36;
// Shorthand for a square icon item of kBtn by kBtn, so the table below gives just the item number,
// position and help text.
constexpr _MITEM button(int16_t item, int16_t x, int16_t y, int16_t help)
{
    return _MITEM{MIT_ICON, item, x, y, kBtn, kBtn, help};
}

// Each header starts with its box number (0 or 2) and its item count (13 or 7), which must match
// the arrays in PMENU. The item numbers also choose the commands: they index pfsb0 from 6 and
// pfsb2 from 15, so renumbering a button means moving its table entry too.
const PMENU MODUL0DS = {
    {MBOX_VERSION, 2, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{0, 13, 2, 2, 25, 21, IDB_LAYOUT, IDB_LAYOUTSEL, IDS_LAYOUTHELP},
     {2, 7, 29, 2, 25, 21, IDB_MASTER, IDB_MASTERSEL, IDS_MASTERHELP}},
    {uint32_t(sizeof(_SMDEF) + 13 * sizeof(_MITEM))},
    {button(6, 0, 97, IDS_RGENHELP), button(9, 0, 134, IDS_COLSEPHELP), button(10, 37, 134, IDS_MOUNTHELP),
     button(11, 74, 134, IDS_PGNUMHELP), button(12, 0, 171, IDS_SIZEHELP), button(13, 37, 171, IDS_WAREAHELP),
     button(14, 74, 171, IDS_MEASUREHELP), button(15, 0, 208, IDS_PGLOADHELP), button(16, 37, 208, IDS_PGINSHELP),
     button(17, 74, 208, IDS_PGCOPYHELP), button(18, 0, 245, IDS_PGSAVEHELP), button(19, 37, 245, IDS_PGMOVEHELP),
     button(20, 74, 245, IDS_PGDELHELP)},
    {uint32_t(sizeof(_SMDEF) + 7 * sizeof(_MITEM))},
    {_MITEM{MIT_MACRO, 0, 2, 25, 106, 180, IDS_LISTHELP}, button(15, 0, 208, IDS_MPLSRHELP),
     button(16, 37, 208, IDS_MPINSHELP), button(17, 74, 208, IDS_MPCOPYHELP), button(18, 0, 245, IDS_PG2MPHELP),
     button(19, 37, 245, IDS_MP2PGHELP), button(20, 74, 245, IDS_MPDELHELP)},
};
// The size stored in def0 must be the real distance to def2. Padding, or a changed length of
// items0 without the matching count, stops the build here.
static_assert(offsetof(PMENU, def2) - offsetof(PMENU, def0) == sizeof(_SMDEF) + 13 * sizeof(_MITEM));

// ---- the box state ----

struct MBOX_MPG {
    MB_HD hd;
    MB_MACRO list;
};

// Shared by the event handlers: actsub says which of the two boxes is showing, and modnum lets a
// handler recognise events that concern this module.
MBHAND mod_mbh{};
MB_HD mbox0{};
// The list state kept between events: sld.slindex is the first visible entry, sld.nentry the
// number of entries, and sel the highlighted row, or -1 for none.
MBOX_MPG mbox_mpg{};
TED ted_mpn[kRows]{};
char mpn_text[kRows][kNameCols + 1];
char mpn_tmplt[kNameCols + 1];
char mpn_valid[1];

// Ties each row's TED to its own text buffer, while the template is shared by the rows. The TEDs
// keep pointers, so the buffers are static and later updates rewrite their text in place.
void init_list()
{
    std::memset(mpn_tmplt, '_', kNameCols);
    mpn_tmplt[kNameCols] = '\0';
    mpn_valid[0] = '\0';
    mbox_mpg = MBOX_MPG{};
    mbox_mpg.list.sld.nobj = kRows;
    mbox_mpg.list.sel = -1;
    for (int r = 0; r < kRows; ++r) {
        std::memset(mpn_text[r], ' ', kNameCols);
        mpn_text[r][kNameCols] = '\0';
        ted_mpn[r] = TED{};
        ted_mpn[r].ptext = mpn_text[r];
        ted_mpn[r].ptmplt = mpn_tmplt;
        ted_mpn[r].pvalid = mpn_valid;
        ted_mpn[r].font = 5;
        ted_mpn[r].txtlen = kNameCols;
        ted_mpn[r].tmplen = kNameCols;
        mbox_mpg.list.t[r] = ETD{&ted_mpn[r], 0};
    }
}

// ---- the list ----

// Fills the rows from the first visible entry; rows past the end are blank.
int32_t fill_rows(int16_t facing)
{
    const MB_MACRO& l = mbox_mpg.list;
    for (int r = 0; r < kRows; ++r) {
        std::memset(mpn_text[r], ' ', kNameCols);
        const int32_t entry = l.sld.slindex + r;
        if (entry >= l.sld.nentry)
            continue;
        int32_t h = 0;
        // With facing pages an entry stands for two master pages, so entry 3 is looked up at
        // position 6; without them it is position 3.
        int32_t e = pgm_ghpgh(1, 0, entry * (facing + 1), &h, nullptr);
        if (e >= 0)
            e = mpg_cpyname(h, mpn_text[r], kNameCols, ' ');
        if (e < 0)
            return e;
    }
    return 0;
}

// The list anew from the current document: its entries, the window and the highlighted row.
int32_t read_list(int16_t svisible, int16_t* facing)
{
    MB_MACRO& l = mbox_mpg.list;
    *facing = 0;
    // With no document the list is empty, so a following fill_rows blanks each row.
    if (!pgm_gchdoc()) {
        l.sld.nentry = 0;
        l.sld.slindex = 0;
        l.sel = -1;
        return 0;
    }
    uint32_t i = 0, n = 0;
    int32_t r;
    if ((r = pgm_gipgh(1, 0, 0, &i)) < 0 || (r = pgm_npgh(1, 0, &n)) < 0 || (r = pgdb_stat(0, facing)) < 0)
        return r;
    // Turns positions into list entries: with facing 1, 12 master pages give 6 entries, and
    // position 7 belongs to entry 3.
    const int32_t entries = int32_t(n >> *facing), cur = int32_t(i >> *facing);
    l.sld.nentry = entries;
    // Scrolls just far enough to show the current entry. From slindex 0, entry 30 moves the window
    // to 7, which puts it on the last of the 24 rows.
    if (svisible) {
        if (cur < l.sld.slindex)
            l.sld.slindex = cur;
        else if (cur >= l.sld.slindex + kRows)
            l.sld.slindex = cur - (kRows - 1);
    }
    // Keeps the window full where it can be: 30 entries allow a slindex of at most 6, and a list
    // that fits stays at 0. This also corrects a window left too far down after entries were
    // deleted or the slider was moved.
    const int32_t last = entries <= kRows ? 0 : entries - kRows;
    if (l.sld.slindex > last)
        l.sld.slindex = last;
    if (l.sld.slindex < 0)
        l.sld.slindex = 0;
    const int32_t row = cur - l.sld.slindex;
    l.sel = int16_t(row >= 0 && row < kRows ? row : -1);
    return 0;
}

// ---- launchers ----

int32_t launch(const char (&xid)[5])
{
    // The array reference accepts just four-character ids with their terminator. An id that is not
    // found gives alert 71, and a failed start is reported here, so callers get 0 in either case.
    const int32_t id = evn_mfind(vx_fourcc(xid), nullptr);
    if (!id) {
        fom_alert(71);
        return 0;
    }
    const int32_t r = xmd_mexec(id, kStarted);
    if (r < 0)
        fom_stat(r);
    return 0;
}

int32_t modp_rgen(uint16_t) { return launch("xFGE"); }
int32_t modp_colsep(uint16_t) { return launch("xCOL"); }
int32_t modp_prlist(uint16_t) { return launch("xPRL"); }

// ---- the box commands ----

using BOXFUNC = int32_t (*)(uint16_t shift);

// Box 0 by item number from 6.
const BOXFUNC pfsb0[15] = {modp_rgen, nullptr, nullptr, modp_colsep, modp_prlist, modp_pgnum, modp_size,
                           modp_warea, modp_measure, modp_pgload, modp_pgins, modp_pgcopy, modp_pgsave, modp_pgmove, modp_pgdel};
// Box 2 by item number from 15.
const BOXFUNC pfsb2[6] = {modp_mplsr, modp_mpins, modp_mpcopy, modp_pg2mp, modp_mp2pg, modp_mpdel};

constexpr uint8_t kInsertPages = 16;

// A click on a row of the list: Alt renames the master page, else it becomes the current one.
int32_t list_row(int32_t row, uint16_t shift)
{
    const MB_MACRO& l = mbox_mpg.list;
    // A click on a blank row below the last entry does nothing.
    if (row + l.sld.slindex >= l.sld.nentry)
        return 0;
    int16_t facing = 0;
    int32_t r = pgdb_stat(0, &facing);
    if (r < 0)
        return r;
    // The position of the entry's left or single page: row 2 with slindex 5 gives entry 7, which
    // is position 14 with facing pages.
    const int32_t m = (row + l.sld.slindex) * (1 + facing);
    int16_t pmode = 0;
    uint32_t cur = 0;
    if ((r = pgm_gpmode(0, &pmode)) < 0)
        return r;
    if ((r = pgm_gipgh(1, 0, 0, &cur)) < 0) {
        fom_stat(r);
        return r;
    }
    // Set when the document is showing master pages (mode 1) and the click affects what it shows.
    // Failures below do not return early, so the opening dem_chgdoc(0) gets its closing call.
    bool bracket = false;
    if (shift & PAGE_ALT) {
        bracket = pmode == 1 && int32_t(cur) == m;
        if (bracket)
            dem_chgdoc(0);
        r = modp_mpren(m);
    } else {
        bracket = pmode == 1 && int32_t(cur) != m;
        if (bracket)
            dem_chgdoc(0);
        r = pgm_sipgh(1, 0, m, nullptr, nullptr);
        if (r < 0)
            fom_stat(r);
    }
    // The second argument is 0 so that the list does not scroll under the pointer after a click.
    update_mbox(1, 0);
    if (bracket) {
        dem_chgdoc(1);
        pgm_display(0, 1, -1);
    }
    return 0;
}

// spec2 is either one of the scroll codes or a row number plus 3, so 5 means row 2.
int32_t list_event(const EVD* evd)
{
    SLD& s = mbox_mpg.list.sld;
    switch (evd->t.spec2) {
    case MBS_UP:
        if (s.slindex > 0)
            --s.slindex;
        break;
    case MBS_DOWN:
        // Stops once the last entry is in view: with 30 entries slindex goes no higher than 6.
        if (s.slindex + kRows < s.nentry)
            ++s.slindex;
        break;
    // Just the lower end is limited here; read_list, reached through update_mbox, limits the upper
    // end.
    case MBS_SLIDER: s.slindex = evd->slpos < 0 ? 0 : evd->slpos; break;
    default:
        if (evd->t.spec2 >= 3)
            return list_row(evd->t.spec2 - 3, evd->shift);
        return 0;
    }
    // Asking for the current entry to be visible here would undo the scrolling.
    update_mbox(1, 0);
    return 0;
}

// ---- events ----

int32_t ev_clip(EVD* evd) { return evn_cldefault(evd); }

int32_t ev_key(EVD* evd)
{
    uint16_t kcode = uint16_t(evd->kcode);
    pmo_key(0, &kcode, nullptr);
    return 0;
}

// Reads the list anew on internal event 9 when another module is the active one; other internal
// events are handed back as not consumed.
int32_t ev_intern(EVD* evd)
{
    if (evd->t.spec1 == 9 && evd->actmod != mod_mbh.modnum) {
        update_mbox(1, 1);
        return 0;
    }
    return EV_NOTCONSUMED;
}

// Reacts just to changes that name this module. With spec0 at 0 the list is read anew; otherwise
// the rows are refilled from the list state already held.
int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        if (evd->t.spec0 == 0)
            update_mbox(1, 1);
        else
            update_mbox(0, 0);
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    // Must be stored before update_mbox, which picks the box to draw by actsub.
    mod_mbh.actsub = uint8_t(evd->t.spec2);
    evd->actsub = mod_mbh.actsub;
    update_mbox(1, 1);
    return 0;
}

// The button is shown selected while its command runs. Command results are dropped here, because
// the commands report their own errors.
int32_t ev_mbox(EVD* evd)
{
    const uint8_t item = uint8_t(evd->t.spec2);
    if (evd->t.spec0 == 0) {
        pmo_sel(&mbox0, item, 1);
        // Items 7 and 8 have null entries and do nothing; item 9, for example, is index 3,
        // modp_colsep.
        if (item >= 6 && item <= 20 && pfsb0[item - 6])
            pfsb0[item - 6](evd->shift);
        pmo_desel(&mbox0, item, 1);
        if (item == kInsertPages)
            update_mbox(1, 1);
    } else if (evd->t.spec0 == 2 && evd->t.spec1 == MIT_ICON) {
        pmo_sel(&mbox_mpg.hd, item, 1);
        if (item >= 15 && item <= 20 && pfsb2[item - 15])
            pfsb2[item - 15](evd->shift);
        pmo_desel(&mbox_mpg.hd, item, 0);
        // The master page commands can change the list or its current entry, so it is read again
        // and scrolled to that entry.
        update_mbox(1, 1);
    } else if (evd->t.spec0 == 2) {
        return list_event(evd);
    }
    return 0;
}

// Handlers are found by their place in this table, so the null slots have to stay where they are.
const EVTAB pf = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, ev_key,
                   ev_intern, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                  "MD0  ",
                  4};

// The handles are cleared after deletion, so a second call finds nothing to delete.
void delete_bitmaps()
{
    for (HBITMAP* b : {&mod_mbh.nrmbmp, &mod_mbh.selbmp}) {
        if (*b)
            DeleteObject(*b);
        *b = nullptr;
    }
}

}  // namespace

// Codes below PAGE_REPORTED are left silent, and so are results that are not errors.
void page_report(int32_t r)
{
    if (r < 0 && r >= PAGE_REPORTED)
        fom_stat(r);
}

// Box 0 does not depend on the list and is drawn first. Box 2 waits until its rows are filled, and
// is not drawn when reading the list failed.
int32_t update_mbox(int16_t doc_chg, int16_t svisible)
{
    if (mod_mbh.actsub == 0)
        DRAW_SM(&mbox0);
    int16_t facing = 0;
    // Without a document change the entries are not counted again, but fill_rows still needs the
    // facing flag to turn entries into positions.
    int32_t r = doc_chg ? read_list(svisible, &facing) : pgm_gchdoc() ? pgdb_stat(0, &facing) : 0;
    if (r >= 0)
        r = fill_rows(facing);
    if (r < 0) {
        fom_stat(r);
        return r;
    }
    if (mod_mbh.actsub == 2)
        DRAW_SM(&mbox_mpg.hd);
    return 0;
}

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_initids(xm, PAGE_ID, PAGE_XID) < 0)
        return XMD_EVERSION;
    mst_mbhand(&mod_mbh, PAGE_ID, PAGE_XID, &MODUL0DS);
    mbox0 = MB_HD{};
    init_list();
    // The slots are indexed by box number, the same 0 and 2 as in the headers of MODUL0DS.
    mod_mbh.pmbox[0] = &mbox0;
    mod_mbh.pmbox[2] = &mbox_mpg.hd;
    mod_mbh.nrmbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(IDB_BAR));
    mod_mbh.selbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(IDB_BARSEL));
    register_layout(_hModule);
    // However the kernel refuses the place, the module reports it as short of memory.
    if (pmo_alloc(&mod_mbh, reinterpret_cast<intptr_t>(_hModule)) < 0) {
        fom_stat(XMD_ENOMEM);
        // Undoes what was set up before the failed call: the two bitmaps and the layout class.
        delete_bitmaps();
        unregister_layout(_hModule);
        return -1;
    }
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // The editor's class goes with the module, so that the module can be loaded again.
    unregister_layout(_hModule);
    return mst_exit(&mod_mbh);
}

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(pf, evd); }

// Function 1 runs the working command of item 13 without a modifier key; other numbers are
// ignored.
int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void*)
{
    if (fnc == 1)
        modp_warea(0);
    return 0;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, int(XM_NAMELEN), buf); }
