// The text module's box: its layout and data blocks, the clicks on its six submenus, the character
// list that inserts characters of the selected font, the ruler submenu that edits the current
// ruler (the selected one in ruler mode, else the program's default) and the macro list.

#include <algorithm>
#include <cstring>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/ted.h"

// Runs the module's box in both directions between the screen and the program's data. lg_boxes
// hands the static layout and data blocks to mod_mbh and has to run before any event or redraw
// uses them. Clicks then reach ev_mbox, which passes them by submenu number to a handler that runs
// a command or edits its block, and par_update carries the current ruler on to the program block.
// In the other direction mbox_update loads a block from the document and redraws it. Both
// directions share h_cur_rul, the working ruler in base units, and the program's own ruler in
// pmmpb->htr.
int16_t modt_tab_mode = -1;

namespace {

// ---- the box layout: six boxes of control codes, tools, dictionary, character set, text ruler
// and text macros ----

constexpr int kCodes = 14, kTools = 10, kDic = 9, kChr = 1, kRuler = 17, kMacros = 7;

// The records must lie back to back, because next() works out distances from bare record sizes;
// the static_assert stops the build if padding creeps in or a record size changes.
VX_MBOX_PACKED_BEGIN
struct TMENU {
    _MBOX box;
    _SMHD head[6];
    _SMDEF d0;
    _MITEM ccm[kCodes];
    _SMDEF d1;
    _MITEM tm[kTools];
    _SMDEF d2;
    _MITEM dm[kDic];
    _SMDEF d3;
    _MITEM cm[kChr];
    _SMDEF d4;
    _MITEM rm[kRuler];
    _SMDEF d6;
    _MITEM mm[kMacros];
};
VX_MBOX_PACKED_END
static_assert(sizeof(TMENU) == 14 + 6 * 22 + 6 * 4 + 14 * (kCodes + kTools + kDic + kChr + kRuler + kMacros));

// Distance in bytes from one submenu definition to the next: 4 for itself plus 14 for each item,
// so next(kCodes) is 200. The last submenu uses next(0), which is 4.
constexpr _SMDEF next(int n) { return _SMDEF{uint32_t(4 + 14 * n)}; }
// Each box owns 32 consecutive help ids, enough for items 0 to 20 without running into the next
// box: help(4, 9) is IDS_ITEMHELP + 137.
constexpr int16_t help(int box, int item) { return int16_t(IDS_ITEMHELP + 32 * box + item); }
// Items 0..11: small buttons three to a row; 12..20: big buttons in three rows of three.
constexpr _MITEM btn(int box, int16_t item)
{
    // Item 7 falls in column 1 of row 2, which gives x = 2 + 37 = 39 and y = 25 + 74 = 99.
    if (item < 12)
        return _MITEM{MIT_ICON, item, int16_t(2 + item % 3 * 37), int16_t(25 + item / 3 * 37), 32, 32, help(box, item)};
    // Item 16 is the fifth big button: column 1 of row 1, so x = 37 and y = 171 + 37 = 208.
    return _MITEM{MIT_ICON, item, int16_t((item - 12) % 3 * 37), int16_t(171 + (item - 12) / 3 * 37), 36, 36,
                  help(box, item)};
}

// The submenu numbers run 0 to 4 and then 6; handlers, pmbox slots and help ids all use 6 for the
// macros. An item list shorter than its count still compiles and leaves zeroed items at the end,
// so change the list and its constant together.
const TMENU MODUL2DS = {
    {MBOX_VERSION, 6, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{0, kCodes, 2, 2, 12, 21, IDB_TABS, IDB_TABS + 1, IDS_TABHELP},
     {1, kTools, 15, 2, 12, 21, IDB_TABS + 2, IDB_TABS + 3, IDS_TABHELP + 1},
     {2, kDic, 29, 2, 12, 21, IDB_TABS + 4, IDB_TABS + 5, IDS_TABHELP + 2},
     {3, kChr, 42, 2, 12, 21, IDB_TABS + 6, IDB_TABS + 7, IDS_TABHELP + 3},
     {4, kRuler, 56, 2, 25, 21, IDB_TABS + 8, IDB_TABS + 9, IDS_TABHELP + 4},
     {6, kMacros, 83, 2, 25, 21, IDB_TABS + 10, IDB_TABS + 11, IDS_TABHELP + 5}},
    next(kCodes),
    {btn(0, 0), btn(0, 1), btn(0, 2), btn(0, 3), btn(0, 4), btn(0, 6), btn(0, 7), btn(0, 9), btn(0, 10), btn(0, 12),
     btn(0, 14), btn(0, 15), btn(0, 16), btn(0, 20)},
    next(kTools),
    {btn(1, 9), btn(1, 11), btn(1, 12), btn(1, 14), btn(1, 15), btn(1, 16), btn(1, 17), btn(1, 18), btn(1, 19),
     btn(1, 20)},
    next(kDic),
    {btn(2, 9), btn(2, 12), btn(2, 13), btn(2, 14), btn(2, 15), btn(2, 16), btn(2, 18), btn(2, 19), btn(2, 20)},
    next(kChr),
    {_MITEM{MIT_CHRTAB, 0, 2, 25, 106, 254, help(3, 0)}},
    next(kRuler),
    {btn(4, 0), btn(4, 1), btn(4, 2), btn(4, 3), btn(4, 4), btn(4, 5), btn(4, 6), btn(4, 7), btn(4, 8),
     _MITEM{MIT_TEDITH, 0, 2, 136, 106, 16, help(4, 9)}, _MITEM{MIT_MEDIT, 6, 2, 153, 106, 16, help(4, 10)},
     btn(4, 15), btn(4, 16), btn(4, 17), btn(4, 18), btn(4, 19), btn(4, 20)},
    next(0),
    {_MITEM{MIT_MACRO, 0, 2, 25, 106, 144, help(6, 0)}, btn(6, 15), btn(6, 16), btn(6, 17), btn(6, 18), btn(6, 19),
     btn(6, 20)},
};

// Box data blocks.
struct RULERBOX {
    // The two edit fields are known by number elsewhere: 0 is lspc and 1 is pspc, in the order of
    // etdl_ruler.
    MB_HD hd;
    MB_TEDITH lspc;
    MB_MEDIT pspc;
};
struct CHRBOX {
    MB_HD hd;
    MB_CHRTAB chr;
};
struct MACROBOX {
    MB_HD hd;
    MB_MACRO mac;
};
MB_HD mbox_control{}, mbox_tools{}, mbox_dic{};
CHRBOX mbox_chrlst{};
RULERBOX mbox_ruler{};
MACROBOX mbox_macros{};

// The texts are writable arrays because the TEDs point straight at them; text and template both
// have six places plus the terminator and must keep the same length.
char lspc_text[7] = "      ", pspc_text[7] = "      ", spc_tmplt[7] = "___.__", valid_num[2] = "9";
char fm_name[3] = "pt", pct_name[2] = "%", valid_any[2] = "x";
TED ted_lspc{lspc_text, spc_tmplt, valid_num, 0, 0, 0, 0, 2, 0, 6, 6, 0};
TED ted_pspc{pspc_text, spc_tmplt, valid_num, 0, 0, 0, 0, 2, 0, 6, 6, 0};
// ted_fx and ted_f share the one fm_name buffer, so a new measure name written there shows in both
// unit cells at once.
TED ted_fx{fm_name, fm_name, valid_any, 0, 0, 0, 0, 0, 0, 2, 2, 0};
TED ted_f{fm_name, fm_name, valid_any, 0, 0, 0, 0, 0, 0, 2, 2, 0};
TED ted_p{pct_name, pct_name, valid_any, 0, 0, 0, 0, 0, 0, 1, 1, 0};
// One buffer for each of the 19 visible rows: 16 places, matching mac_tmplt, and a terminator.
char mac_text[19][17];
char mac_tmplt[17] = "________________";
TED ted_mac[19];
ETD etd_lspc{&ted_lspc, 0}, etd_pspc{&ted_pspc, 0};
ETD* etdl_ruler[] = {&etd_lspc, &etd_pspc, nullptr};

// Font whose characters the list shows, 0 for none, with its character count. fonts_to_box sets
// the pair; the click handler and mbredraw rely on it.
int32_t f_handle = 0;
uint32_t f_nchars = 0;

using CMD = int32_t (*)();

// Gives fnc_delete the signature of the command tables; the result is a constant 0, so report()
// stays silent.
int32_t delete_cmd() { return fnc_delete(), 0; }

// Positive results are not errors, since some dialogs return them to say that something changed,
// and a cancelled dialog is not worth a message either.
void report(int32_t r)
{
    if (r < 0 && r != LT_ECANCEL)
        lg_stat(r);
}

// A command run with its item shown pressed.
void pressed(MB_HD* box, int16_t item, CMD f)
{
    // The item is released before the result is reported, so it no longer looks pressed when a
    // message comes up.
    pmo_sel(box, uint8_t(item), 1);
    const int32_t r = f();
    pmo_desel(box, uint8_t(item), 1);
    report(r);
}

// Indexed by item number, with null for items that do nothing. The table needs all 21 entries
// because the handler checks only against 20 before it reads.
constexpr CMD ctl_cmds[21] = {fnc_ipage,   fnc_i1page, fnc_ichap,   fnc_itime,    fnc_idate, nullptr,      fnc_ipfrom,
                              fnc_ipto,    fnc_iref,   fnc_ifnote,  fnc_iindex,   fnc_irmark, fnc_imankern, fnc_plock,
                              fnc_icomment, fnc_istyle, fnc_iforce, nullptr,      nullptr,   nullptr,      delete_cmd};
// Items 15 and 16 are null here because anchor_tool runs them in two clicks.
constexpr CMD tool_cmds[21] = {nullptr, nullptr, nullptr, nullptr,       nullptr, nullptr, nullptr,
                               nullptr, nullptr, fnc_txted, nullptr,     fnc_dropcap, fnc_keyset, nullptr,
                               fnc_gotomark, nullptr, nullptr, fnc_aset, fnc_apaste, fnc_acopypaste, delete_cmd};
// Items that go ahead only when fnc_ccheck(1) agrees; the bit number is the item number.
constexpr uint32_t kToolsCursor = 1u << 14 | 1u << 15 | 1u << 16 | 1u << 18 | 1u << 19;
constexpr uint32_t kAnchorTools = 1u << 15 | 1u << 16;
// Radio groups of the ruler submenu as item bits: kTabKinds is items 0 to 2, kSpacing items 3 and
// 6, kJust items 4, 5, 7 and 8.
constexpr uint32_t kTabKinds = 0x7, kSpacing = 0x48, kJust = 0x1B0;

using ltx::get_be16;
using ltx::get_be32;
using ltx::put_be16;
using ltx::put_be32;

// Writes bytes into *ph, which keeps its identity when it exists.
int32_t write_block(int32_t* ph, const std::vector<uint8_t>& bytes)
{
    // An existing block is resized and overwritten in place, so other holders of the handle see
    // the new contents; only a zero handle leads to an allocation.
    int32_t r = 0;
    if (!*ph) {
        void* p = nullptr;
        if ((r = emm_alloc(uint32_t(bytes.size()), 0, ph, &p)) < 0)
            return r;
        std::memcpy(p, bytes.data(), bytes.size());
        return emm_ewrite(*ph);
    }
    if ((r = emm_resz(*ph, uint32_t(bytes.size()), nullptr)) < 0)
        return r;
    return emm_put(*ph, 0, uint32_t(bytes.size()), bytes.data());
}

// A measure with a zero or negative factor cannot be used for conversion, so the base measure
// stands in and rul_copy then converts between equal units.
MEASURE program_measure()
{
    MEASURE m = pmmpb->basem;
    return m.mul > 0 && m.div > 0 ? m : mca_basem();
}

TED* spacing_field(int16_t field) { return field == 0 ? &ted_lspc : &ted_pspc; }
// An absolute spacing takes up to 100 mm; one per cent of the character size what its places hold.
constexpr int32_t kMostSpacing = 100;
ETD* unit_field(int16_t field) { return field == 0 ? &mbox_ruler.lspc.m : &mbox_ruler.pspc.m; }

// The sign of t->x records the kind of value: int16_t(0x8303) is negative and marks per cent,
// while MEA_FONT marks an absolute spacing. box_to_ruler, toggle_m and the edit limit all test x
// >= 0, so the value, x and the unit cell have to change together.
void show_spacing(int16_t field, int32_t value, bool absolute)
{
    TED* t = spacing_field(field);
    t->n = value;
    t->x = absolute ? MEA_FONT : int16_t(0x8303);
    unit_field(field)->pted = absolute ? (field == 0 ? &ted_fx : &ted_f) : &ted_p;
}

// The submenu's radios and fields from h_cur_rul.
void ruler_to_box()
{
    MB_HD* box = &mbox_ruler.hd;
    std::vector<uint8_t> c;
    // Without a complete ruler the box keeps what it showed before.
    if (!h_cur_rul || ltx::bytes_of(h_cur_rul, &c) < 0 || c.size() < sizeof(CCS_RULER))
        return;
    // All three groups are cleared first, so that each ends up with no more than one item lit.
    box->icmask &= ~(kTabKinds | kSpacing | kJust);
    if (pmmpb->redmode >= 0 && pmmpb->redmode <= 2)
        box->icmask |= 1u << pmmpb->redmode;
    modt_tab_mode = pmmpb->redmode >= 0 && pmmpb->redmode <= 2 ? pmmpb->redmode : -1;
    // Maps the stored values 0, 1, 2, 3 to items 4, 5, 8, 7; the mask keeps the index inside the
    // table. box_to_ruler holds the inverse mapping, and the two must agree.
    static constexpr int16_t just_item[4] = {4, 5, 8, 7};
    box->icmask |= 1u << just_item[get_be16(&c[6]) & 3];
    const uint16_t flags = get_be16(&c[4]);
    box->icmask |= 1u << ((flags & 0x0001) ? 3 : 6);
    show_spacing(0, get_be32(&c[8]), flags & RUL_LOFF);
    show_spacing(1, get_be32(&c[28]), flags & RUL_PLOFF);
}

// h_cur_rul from the submenu.
void box_to_ruler()
{
    MB_HD* box = &mbox_ruler.hd;
    const int16_t kind = pmo_xrbut(box, -1, kTabKinds, 0);
    // Only kinds 0 and 1 go into redmode and anything else is stored there as -1, while
    // modt_tab_mode takes the kind as it came back.
    pmmpb->redmode = kind >= 0 && kind <= 1 ? kind : -1;
    modt_tab_mode = kind;
    std::vector<uint8_t> c;
    if (!h_cur_rul || ltx::bytes_of(h_cur_rul, &c) < 0 || c.size() < sizeof(CCS_RULER))
        return;
    // Starts from the stored value, so the ruler keeps it if none of the four radios is lit.
    uint16_t just = get_be16(&c[6]);
    if (box->icmask & 1u << 4)
        just = 0;
    else if (box->icmask & 1u << 5)
        just = 1;
    else if (box->icmask & 1u << 7)
        just = 3;
    else if (box->icmask & 1u << 8)
        just = 2;
    put_be16(&c[6], just);
    // Only the three bits that the box controls are cleared and rebuilt; the other flags pass
    // through untouched.
    uint16_t flags = get_be16(&c[4]) & ~(RUL_LOFF | RUL_PLOFF | 0x0001);
    if (ted_lspc.x >= 0)
        flags |= RUL_LOFF;
    if (ted_pspc.x >= 0)
        flags |= RUL_PLOFF;
    if (box->icmask & 1u << 3)
        flags |= 0x0001;
    put_be16(&c[4], flags);
    put_be32(&c[8], ted_lspc.n);
    put_be32(&c[28], ted_pspc.n);
    // The whole block goes back, including the bytes after CCS_RULER that were read with it, so
    // the tabs survive.
    report(write_block(&h_cur_rul, c));
}

void fonts_to_box()
{
    // Reset first, so that failure at any step below leaves an empty list rather than the previous
    // font's characters.
    f_handle = 0;
    f_nchars = 0;
    int32_t hfl = 0, h = 0;
    FNT f{};
    if (h_doc && dom_fntlh(&hfl, nullptr) >= 0 && hfl && pmmpb->selfnt >= 0 &&
        dsm_lstsub(hfl, uint32_t(pmmpb->selfnt), &h) >= 0 && h && emm_get(h, 0, sizeof f, &f) >= 0) {
        f_handle = h;
        f_nchars = uint32_t(std::max<int16_t>(f.nchr, 0));
    }
    SLD& s = mbox_chrlst.chr.sld;
    // Two characters share a row and an odd count rounds up: 223 characters make 112 rows.
    s.nentry = int32_t((f_nchars + 1) / 2);
    // A font with fewer characters may leave the old first row beyond the end, so it is pulled
    // back into range.
    s.slindex = std::clamp<int32_t>(s.slindex, 0, std::max<int32_t>(s.nentry - s.nobj, 0));
}

void macros_to_box()
{
    int32_t hml = 0;
    uint32_t n = 0;
    // No document, no macro list or a failed count all show as an empty list.
    if (!h_doc || dom_maclh(&hml) < 0 || !hml || dsm_lstnum(hml, &n) < 0)
        n = 0;
    SLD& s = mbox_macros.mac.sld;
    s.nentry = int32_t(n);
    // With 25 macros the first row can be at most 6, so the last 19 fill the list.
    s.slindex = std::clamp<int32_t>(s.slindex, 0, std::max<int32_t>(int32_t(n) - 19, 0));
    for (int i = 0; i < 19; ++i) {
        char name[64] = {};
        const uint32_t idx = uint32_t(s.slindex + i);
        if (idx < n)
            dom_macname(hml, idx, name);
        const size_t len = strnlen(name, 16);
        // Names are padded with blanks to the 16 places of the template and cut if longer. Rows
        // past the last macro come out blank because name starts zeroed.
        std::memset(mac_text[i], ' ', 16);
        std::memcpy(mac_text[i], name, len);
        mac_text[i][16] = 0;
    }
}

int32_t ev_mbox_control(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (item > 20 || !ctl_cmds[item])
        return 0;
    // These three run without the cursor check, the pressed look or the ruler update; their
    // results are dropped.
    if (item == 8 || item == 11 || item == 13) {
        ctl_cmds[item]();
        return 0;
    }
    // Delete is let through without this check; the other codes need it to succeed.
    if (item != 20 && !fnc_ccheck(1))
        return 0;
    pressed(&mbox_control, item, ctl_cmds[item]);
    report(par_update(0));
    return 0;
}

// Works in two clicks. The first lights the item, puts out the other one and sets sleep; the
// second click on the same item puts it out and cuts (15) or copies (16). Clicking 15, 16, 16
// therefore copies, since the second click only moves the choice.
int32_t anchor_tool(int16_t item)
{
    MB_HD* box = &mbox_tools;
    D_TED* pdt = lg_d();
    const uint32_t bit = 1u << item;
    if (!(box->icmask & bit)) {
        box->icmask = (box->icmask & ~kAnchorTools) | bit;
        pdt->sleep = 1;
        DRAW_SM(box);
        return 0;
    }
    box->icmask &= ~bit;
    DRAW_SM(box);
    // If sleep was reset between the two clicks, the second one merely puts the item out.
    if (!pdt->sleep)
        return 0;
    return item == 15 ? fnc_acut() : fnc_acopy();
}

int32_t ev_mbox_tools(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (item > 20)
        return 0;
    if ((kToolsCursor & 1u << item) && !fnc_ccheck(1))
        return 0;
    if (item == 15 || item == 16)
        report(anchor_tool(item));
    else if (tool_cmds[item])
        pressed(&mbox_tools, item, tool_cmds[item]);
    report(par_update(1));
    return 0;
}

constexpr CMD dic_cmds[21] = {nullptr,    nullptr,     nullptr,     nullptr,     nullptr,    nullptr,     nullptr,
                              nullptr,    nullptr,     fnc_splchk,  nullptr,    nullptr,     fnc_edsdic,  fnc_savsdic,
                              fnc_lodsdic, fnc_dohyph, fnc_hyphset, nullptr,    fnc_edhdic,  fnc_savhdic, fnc_lodhdic};

int32_t ev_mbox_dic(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (item >= 0 && item <= 20 && dic_cmds[item])
        pressed(&mbox_dic, item, dic_cmds[item]);
    return 0;
}

// Moves a list's first row within its range; 1 when it moved.
bool scroll(SLD* s, int16_t code, int32_t slpos, int32_t rows)
{
    // rows is the number visible, so scrolling down stops at nentry - rows: 112 rows with 6
    // visible end at first row 106. A slider position is clamped to the same range, and to 0 for a
    // list shorter than the window.
    const int32_t before = s->slindex;
    if (code == MBS_UP && s->slindex > 0)
        --s->slindex;
    else if (code == MBS_DOWN && s->slindex + rows < s->nentry)
        ++s->slindex;
    else if (code == MBS_SLIDER)
        s->slindex = std::clamp<int32_t>(slpos, 0, std::max<int32_t>(s->nentry - rows, 0));
    return s->slindex != before;
}

int32_t ev_mbox_chrlst(EVD* evd)
{
    const int16_t code = int16_t(evd->t.spec2);
    SLD& s = mbox_chrlst.chr.sld;
    if (code <= MBS_SLIDER) {
        if (scroll(&s, code, evd->slpos, 6))
            DRAW_SM(&mbox_chrlst.hd);
    } else if (code < MBS_PAGEUP) {
        // Cell codes start at 3 and run two to a row: code 6 with first row 10 gives index 3 + 20
        // = 23, which is character 55 after the 32 is added.
        const uint32_t idx = uint32_t(code - 3 + 2 * s.slindex);
        // Cells past the font's last character are blank, and a click on one does nothing.
        if (idx >= f_nchars || !fnc_ccheck(1))
            return 0;
        const uint8_t chr = uint8_t(idx + 32);
        uint8_t buf[16];
        std::memset(buf, 255, sizeof buf);
        // 255 is also the value that fills the rest of buf, so this character goes in as a key
        // event instead, and the flush follows at once.
        if (chr == 255) {
            EVD k{};
            k.t = EVT{EV_KEY, 0, mod_mbh.modnum, 0, 0};
            k.kcode = 255;
            lk_keybd(&k, buf);
            report(llk_flush(lg_d(), 1));
        } else {
            buf[0] = chr;
            report(fnc_insctx(0, buf));
        }
    }
    report(par_update(3));
    return 0;
}

// Hands the working ruler to the selected one. rep_seg copies the contents, so the two stay
// separate blocks, and the change mark and redraw follow only a successful copy.
void ruler_changed()
{
    D_TED* pdt = lg_d();
    if (!fnc_rcheck(0))
        return;
    if (rep_seg(&pdt->r.hrul, h_cur_rul) >= 0) {
        pdt->r.change = 1;
        llr_drrul(nullptr, nullptr, pdt, int32_t(pdt->r.ridx), 0, 0);
    }
}

int32_t ev_mbox_ruler(EVD* evd)
{
    MB_HD* box = &mbox_ruler.hd;
    const int16_t item = int16_t(evd->t.spec2);
    bool changed = false;
    switch (evd->t.spec1) {
    case MIT_ICON:
        if (item > 20)
            return 0;
        // par_update(4) still runs here because box_to_ruler is what stores the kind in redmode.
        if (kTabKinds & 1u << item) {
            pmo_xrbut(box, item, kTabKinds, 1);
            report(par_update(4));
            return 0;  // the tab kind is the mouse's, not the ruler's
        }
        if (kSpacing & 1u << item) {
            pmo_rbut(box, item, kSpacing, 1);
            changed = true;
        } else if (kJust & 1u << item) {
            pmo_rbut(box, item, kJust, 1);
            changed = true;
        } else if (item == 20) {
            pressed(box, item, delete_cmd);
        } else if (item >= 15 && item <= 19) {
            pmo_sel(box, uint8_t(item), 1);
            int32_t r = 0;
            switch (item) {
            case 15: r = fnc_fblock(); break;
            case 16: r = fnc_fltab(); break;
            case 17: r = fnc_hyphen(h_cur_rul); break;
            case 18:
                if ((r = fnc_fvjust()) > 0)
                    pgo_rdmark(nullptr);
                break;
            default: r = fnc_insrul(); break;
            }
            pmo_desel(box, uint8_t(item), 1);
            report(r);
            if (item <= 17 && r > 0) {
                // The dialog changed the current ruler: the box shows it and a selected ruler takes it.
                report(par_update(4));
                ruler_changed();
                mbox_update(4, 1, 0);
            } else if (item == 19) {
                report(par_update(4));
            }
            return 0;
        }
        break;
    case MIT_TEDITH:
    case MIT_MEDIT: {
        const int16_t field = evd->t.spec1 == MIT_TEDITH ? 0 : 1;
        // Item 1 is the unit cell, where a click switches between absolute and per cent; any other
        // item edits the number. Only an edit result of 1 counts as a change.
        if (item == 1)
            changed = toggle_m(field) >= 0;
        else
            changed = pmo_editr(&mod_mbh, field, 0, spacing_field(field)->x >= 0 ? mst_mm(kMostSpacing) : INT32_MAX) == 1;
        break;
    }
    default: return 0;
    }
    if (changed) {
        // The order matters: par_update moves the box's values into h_cur_rul, ruler_changed
        // copies that into the selected ruler, and mbox_update reads it back for display. Reading
        // back first would overwrite the edit with the old values.
        report(par_update(4));
        ruler_changed();
        mbox_update(4, 1, 0);
    }
    return 0;
}

int32_t ev_mbox_macros(EVD* evd)
{
    MB_HD* box = &mbox_macros.hd;
    MB_MACRO& m = mbox_macros.mac;
    const int16_t item = int16_t(evd->t.spec2);
    if (evd->t.spec1 == MIT_MACRO) {
        if (item <= MBS_SLIDER) {
            if (scroll(&m.sld, item, evd->slpos, 19))
                mbox_update(6, 1, 0);
        } else if (item < MBS_PAGEUP && item - 3 + m.sld.slindex < m.sld.nentry) {
            // The row is highlighted for this one redraw only; sel is reset at once, and the
            // redraw after the command removes the highlight.
            m.sel = int16_t(item - 3);
            DRAW_SM(box);
            m.sel = -1;
            const int32_t idx = item - 3 + m.sld.slindex;
            // Item 19 is a switch for the next click: while lit, choosing a macro edits it instead
            // of inserting it, and the switch goes out after one use.
            if (box->icmask & 1u << 19) {
                box->icmask &= ~(1u << 19);
                report(fnc_editmac(idx));
            } else {
                fnc_insmac(idx);  // reports its own status
            }
            DRAW_SM(box);
        }
    } else if (item == 15 || item == 16) {
        pmo_sel(box, uint8_t(item), 1);
        item == 15 ? lb_setstart() : lb_setend();
        mod_blstart = mod_blstart ? 0 : 1;
        pmo_desel(box, uint8_t(item), 1);
    } else if (item == 19) {
        pmo_toggle(box, 19, 1);
    } else if (item == 17 || item == 18 || item == 20) {
        pressed(box, item, item == 17 ? fnc_loadmac : item == 18 ? fnc_defmac : fnc_savemac);
        // Loading and defining can change the list, so it is read again; saving leaves it as it
        // was.
        if (item != 20)
            mbox_update(6, 1, 0);
    }
    report(par_update(6));
    return 0;
}

}  // namespace

// Puts every block back to its starting state and hooks it into mod_mbh. Slot 5 gets no block, as
// there is no submenu 5. Both unit cells start with the measure name until show_spacing picks the
// right one, and h_cur_rul at 0 makes the next rul_copy(0) allocate a new block.
void lg_boxes()
{
    mst_mbhand(&mod_mbh, TEXT_ID, TEXT_XID, &MODUL2DS);
    mbox_control = mbox_tools = mbox_dic = MB_HD{};
    mbox_chrlst = CHRBOX{{}, {SLD{6, 0, 0}}};
    mbox_ruler = RULERBOX{{}, {etd_lspc, ETD{&ted_fx, 0}}, {etd_pspc, ETD{&ted_f, 0}}};
    mbox_macros = MACROBOX{};
    mbox_macros.mac.sld = SLD{19, 0, 0};
    mbox_macros.mac.sel = -1;
    for (int i = 0; i < 19; ++i) {
        std::memset(mac_text[i], ' ', 16);
        mac_text[i][16] = 0;
        ted_mac[i] = TED{mac_text[i], mac_tmplt, valid_any, 0, 0, 0, 0, 0, 0, 16, 16, 0};
        mbox_macros.mac.t[i] = ETD{&ted_mac[i], 0};
    }
    mod_mbh.pmbox[0] = &mbox_control;
    mod_mbh.pmbox[1] = &mbox_tools;
    mod_mbh.pmbox[2] = &mbox_dic;
    mod_mbh.pmbox[3] = &mbox_chrlst.hd;
    mod_mbh.pmbox[4] = &mbox_ruler.hd;
    mod_mbh.pmbox[6] = &mbox_macros.hd;
    mod_mbh.pmbed[4] = etdl_ruler;
    mod_mbh.pd = mbredraw;
    f_handle = 0;
    f_nchars = 0;
    modt_tab_mode = -1;
    h_cur_rul = 0;
}


int32_t ev_mbox(EVD* evd)
{
    switch (evd->t.spec0) {
    case 0: return ev_mbox_control(evd);
    case 1: return ev_mbox_tools(evd);
    case 2: return ev_mbox_dic(evd);
    case 3: return ev_mbox_chrlst(evd);
    case 4: return ev_mbox_ruler(evd);
    case 6: return ev_mbox_macros(evd);
    default: return 0;
    }
}

int32_t ev_subchg(EVD* evd)
{
    // The handle block and the event both carry the active submenu, so they are set together.
    mod_mbh.actsub = evd->actsub = uint8_t(evd->t.spec2);
    if (evd->t.spec2 < MB_NBOX && mod_mbh.pmbox[evd->t.spec2])
        DRAW_SM(mod_mbh.pmbox[evd->t.spec2]);
    return 0;
}

int32_t par_update(int16_t nsub)
{
    // The box's edits must be in h_cur_rul before it is copied out, or the program's ruler would
    // get the old values. evn_update runs even if the copy fails, and the copy's result is
    // returned.
    if (nsub == 4)
        box_to_ruler();
    const int32_t r = rul_copy(1);
    evn_update(0);
    return r;
}

void mbox_update(int16_t nsub, int16_t draw, int16_t newrul)
{
    // The program's ruler is fetched first, so that ruler_to_box below shows the new one.
    if (newrul)
        report(rul_copy(0));
    switch (nsub) {
    case 3: fonts_to_box(); break;
    case 4: ruler_to_box(); break;
    case 6: macros_to_box(); break;
    default: break;
    }
    pmo_efset(&mod_mbh, nsub, -1);
    if (draw && mod_mbh.pmbox[nsub])
        DRAW_SM(mod_mbh.pmbox[nsub]);
}

void mbox_upall(int16_t draw)
{
    // The ruler is fetched once, with submenu 0, and is therefore current by the time submenu 4 is
    // filled.
    for (int16_t n : {0, 1, 2, 3, 4, 6})
        mbox_update(n, draw, n == 0 ? 1 : 0);
}

// Changes the shared buffer in place, keeping two letters of the name, so the TEDs need no update.
void mname_update(int16_t draw)
{
    const char* name = mca_mname(MEA_FONT);
    fm_name[0] = name[0];
    fm_name[1] = name[1];
    fm_name[2] = 0;
    if (draw)
        DRAW_SM(&mbox_ruler.hd);
}

void mbredraw(ORD* pord, int16_t nsub)
{
    if (nsub != 3 || !f_handle || !pord)
        return;
    CLR clip{0, 0, pord->width, pord->height};
    CHOPB p{};
    p.gop.pord = pord;
    p.gop.pclr = &clip;
    p.gop.hdat = f_handle;
    p.gop.ardef = RDEF{0, 0, 0, 0, 0};
    p.gop.lrdef = RDEF{0, 2, 0, 0, 0};
    p.gop.ldef.ftype = 4;
    p.gop.wrmode = RAS_WM_REPLACE;
    p.gop.mtypxy = p.gop.mtypwh = -1;
    p.gop.xoff = p.gop.yoff = 0x2000;
    p.gop.tm[0] = p.gop.tm[3] = 0x10000;
    p.chr = -1;
    pgo_chout(&p);
    const uint32_t first = uint32_t(2 * mbox_chrlst.chr.sld.slindex);
    // Twelve cells are six rows of two; cell 5 lands at x = 78 and y = 28 + 90 = 118. p.chr takes
    // the index in the font, without the 32 that the click handler adds. The calls with chr -1
    // before and after the loop belong together.
    for (uint32_t k = 0; k < 12 && first + k < f_nchars; ++k) {
        p.gop.fr = CLR{k % 2 ? 78 : 27, int32_t(28 + 45 * (k / 2)), 25, 25};
        p.chr = int16_t(first + k);
        pgo_chout(&p);
    }
    p.chr = -1;
    pgo_chout(&p);
}

void modt_rulmbox(int16_t redraw)
{
    D_TED* pdt = lg_d();
    // A valid selected ruler becomes the working one and then the program's default; otherwise the
    // working ruler stays as it is.
    if (pdt->r.valid > 0 && pdt->r.hrul)
        report(rep_seg(&h_cur_rul, pdt->r.hrul));
    report(rul_copy(1));
    mbox_update(4, redraw, 0);
}

// Duplicates the source before touching the target, so a failed copy leaves the target whole.
// Swapping contents keeps the target's handle, and the duplicate, now holding the old contents, is
// released. A swap error takes precedence over a release error.
int32_t rep_seg(int32_t* phdst, int32_t hsrc)
{
    int32_t copy = 0;
    int32_t r = emm_dup(hsrc, &copy);
    if (r < 0)
        return r;
    if (!*phdst) {
        *phdst = copy;
        return 0;
    }
    r = emm_swap(*phdst, copy);
    const int32_t d = emm_rel(copy);
    return r < 0 ? r : d;
}

// Copies the working ruler to the program's (dir nonzero) or back (0), converting between base
// units and the program's measure. With no source there is nothing to do and the result is 0.
int32_t rul_copy(int16_t dir)
{
    const int32_t src = dir ? h_cur_rul : pmmpb->htr;
    if (!src)
        return 0;
    std::vector<uint8_t> c;
    int32_t r = ltx::bytes_of(src, &c);
    if (r < 0)
        return r;
    // The length has to fit the 16-bit field at offset 2 that is written next.
    if (c.size() < sizeof(CCS_RULER) || c.size() > 0xFFFF)
        return TXT_EBADSTREAM;
    put_be16(&c[2], uint32_t(c.size()));
    if (dir)
        mca_bmtxt(c.data(), int32_t(c.size()), mca_basem(), program_measure());
    else
        mca_bmtxt(c.data(), int32_t(c.size()), program_measure(), mca_basem());
    int32_t* pdst = dir ? &pmmpb->htr : &h_cur_rul;
    if ((r = write_block(pdst, c)) < 0)
        return r;
    return lr_addhpb(*pdst);
}

int32_t toggle_m(int16_t field)
{
    TED* t = spacing_field(field);
    // The old kind tells the three-argument toggle_m which way to convert; the field is then shown
    // as the opposite kind. The result is 0 in either case, so the caller treats each click as a
    // change.
    const bool absolute = t->x >= 0;
    int32_t v = t->n;
    toggle_m(&v, MEA_FONT, absolute);
    show_spacing(field, v, !absolute);
    return 0;
}

// Callers get a height other than zero even when the style is missing, unreadable or has none.
uint32_t lg_fheight()
{
    STY s{};
    if (!pmmpb->hsty || emm_get(pmmpb->hsty, 0, sizeof s, &s) < 0 || s.sd.fheight == 0)
        return 100000;
    return s.sd.fheight;
}
