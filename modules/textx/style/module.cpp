// The style module's place in the module bar: eight boxes that show and edit the working style
// (font, size, effects, spacing, underline, outline, shadow, style list), the events that reach
// it, and 'xSTY', through which the text module restyles.

#include <algorithm>
#include <cstring>
#include <string>

#include "mstart.h"
#include "style.h"
#include "styleres.h"
#include "vxk/boxitems.h"
#include "vxk/colour.h"
#include "vxk/debug.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/styledlg.h"
#include "vxk/ted.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/resources.h"

// Ties the module to the bar: init_boxes fills it with pointers to the static boxes, edit field
// lists and layout below, and the event handlers find a box through pmbox.
MBHAND mod_mbh{};
// The working style, measured in the document's base measure. The program's default, pmmpb->hsty,
// is kept in pmmpb->basem, and sty_copy converts between the two. It stays 0 until a style is
// first copied in.
int32_t h_cur_sty = 0;
// A table of four-byte entries that leads from a row of the style list to a style's index.
// update_list rebuilds it; mods_asi reads it from row to index and mods_vsi from index to row.
int32_t hsitt = 0;
RDEF* free_col[4] = {};

namespace {

constexpr int32_t kMaxSkew = 4500;  // 45 degrees
constexpr int kFontRows = 11, kStyleRows = 18, kNameCols = 16;

// ---- the box layout ----

constexpr _MITEM btn(int16_t item, int16_t hidx)
{
    // Buttons 12 to 20 form a grid of three columns with a step of 37, one more than their size.
    // Item 16 gives column 4 % 3 = 1 and row 4 / 3 = 1, so x = 37 and y = 171 + 37 = 208.
    return _MITEM{MIT_ICON, item, int16_t((item - 12) % 3 * 37), int16_t(171 + (item - 12) / 3 * 37), 36, 36, hidx};
}
// Grows by 14 for each item on top of 4, so a box of 4 items gives 60. n has to match the item
// array that follows; the last box passes 0, as no further box comes after it.
constexpr _SMDEF next(int n) { return _SMDEF{uint32_t(4 + 14 * n)}; }
// n must lie in 0 to 7, the size of xs. Tab 3 stands at x = 42 and shows the pictures IDB_TABS + 6
// and IDB_TABS + 7.
constexpr _SMHD tab(int16_t n, int16_t nitems)
{
    constexpr int16_t xs[8] = {2, 15, 29, 42, 56, 69, 83, 96};
    return _SMHD{n, nitems, xs[n], 2, 12, 21, IDB_TABS + 2 * n, IDB_TABS + 2 * n + 1, int16_t(IDS_TABHELP + n)};
}

// The layout is handed to mst_mbhand as one block, with items placed by the distances from next,
// so padding or a changed member order would shift them.
VX_MBOX_PACKED_BEGIN
struct TSMENU {
    _MBOX box;
    _SMHD head[8];
    _SMDEF d0;
    _MITEM font[4];
    _SMDEF d1;
    _MITEM size[8];
    _SMDEF d2;
    _MITEM effects[9];
    _SMDEF d3;
    _MITEM attrib[5];
    _SMDEF d4;
    _MITEM under[5];
    _SMDEF d5;
    _MITEM outln[5];
    _SMDEF d6;
    _MITEM shadow[2];
    _SMDEF d7;
    _MITEM slist[6];
};
VX_MBOX_PACKED_END

const TSMENU MODUL3DS = {
    {MBOX_VERSION, 8, IDS_BOX, 110, 281, IDS_BOXHELP},
    {tab(0, 4), tab(1, 8), tab(2, 9), tab(3, 5), tab(4, 5), tab(5, 5), tab(6, 2), tab(7, 6)},
    next(4),
    {_MITEM{MIT_FONT, 0, 2, 25, 106, 215, 47}, btn(18, 41), btn(19, 42), btn(20, 43)},
    next(8),
    {_MITEM{MIT_TEDIT, 0, 37, 177, 72, 24, 54}, _MITEM{MIT_FNTSIZE, 0, 2, 25, 106, 150, 56}, btn(15, 48),
     btn(16, 49), btn(17, 50), btn(18, 51), btn(19, 52), btn(20, 53)},
    next(9),
    {_MITEM{MIT_TEDITH, 0, 37, 156, 72, 24, 63}, _MITEM{MIT_MEDIT, 0, 37, 185, 72, 24, 65},
     _MITEM{MIT_TEFF, 0, 2, 25, 106, 125, 67}, btn(15, 57), btn(16, 58), btn(17, 59), btn(18, 60), btn(19, 61),
     btn(20, 62)},
    next(5),
    {_MITEM{MIT_BEDIT, 0, 37, 218, 72, 24, 77}, _MITEM{MIT_TEDIT, 0, 37, 185, 72, 24, 79},
     _MITEM{MIT_COLOR, 0, 2, 25, 106, 129, 85}, btn(18, 75), btn(19, 76)},
    next(5),
    {_MITEM{MIT_COLOR, 0, 2, 25, 106, 129, 96}, _MITEM{MIT_SEDIT, 0, 37, 162, 72, 80, 100}, btn(18, 89),
     btn(19, 90), btn(20, 91)},
    next(5),
    {_MITEM{MIT_COLOR, 0, 2, 25, 106, 129, 116}, _MITEM{MIT_LEDIT, 0, 36, 162, 72, 21, 117}, btn(18, 106),
     btn(19, 107), btn(20, 108)},
    next(2),
    {_MITEM{MIT_COLOR, 0, 2, 25, 106, 129, 126}, _MITEM{MIT_SHADOW, 0, 2, 171, 106, 110, 136}},
    next(0),
    {_MITEM{MIT_MACRO, 0, 2, 25, 106, 180, 148}, btn(15, 140), btn(17, 141), btn(18, 142), btn(19, 143),
     btn(20, 144)},
};

// ---- the box data ----

// A measure field: its value and the unit text beside it. Absolute values are in the font unit,
// relative ones per cent of the character size with three decimals.
constexpr int16_t kUnitFont = MEA_FONT;
// The top bit makes the per cent and angle codes negative. toggle_m, tedxm and range_of tell an
// absolute field from a relative one by the sign of the unit alone.
constexpr int16_t kUnitPercent = int16_t(0x8303);
constexpr int16_t kUnitAngle = int16_t(0x8302);
// The fields point into this object's own text buffers, so a Measure must stay where it is once
// attach has run; copying or moving one would leave the pointers on the old object.
struct Measure {
    char text[11]{};
    char tmplt[11]{};
    char valid[2] = "9";
    char unit[5]{};
    TED t{}, m{};
    bool sign = false;
    // Links the value to et and the unit text to em, the two places the box has for them. sign
    // later decides which valid code and which lower limit the field gets.
    void attach(ETD& et, ETD& em, bool signed_value)
    {
        sign = signed_value;
        t = TED{text, tmplt, valid, 0, 0, 0, 0, kUnitFont, 0, 9, 9, 0};
        build_ted(&t, 2);
        m = TED{unit, unit, valid, 0, 0, 0, 0, 0, 0, 4, 4, 0};
        et = ETD{&t, 0};
        em = ETD{&m, 0};
    }
};

using Colours = MB_COLORTEXTS;

struct FLISTBOX {
    MB_HD hd;
    MB_FONT list;
};
struct SIZEBOX {
    MB_HD hd;
    MB_TEDIT size;
    MB_FNTSIZE preset;
};
struct EFFBOX {
    MB_HD hd;
    MB_TEDITH confac;
    MB_MEDIT skew;
    MB_TEFF eff;
};
struct TEXTBOX {
    MB_HD hd;
    MB_BEDIT wspace;
    MB_TEDIT cspace;
    MB_COLOR col;
};
struct UNDERBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_SEDIT sizes;
};
struct OUTLNBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_LEDIT weight;
};
struct SHADOWBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_SHADOW sh;
};
struct SLISTBOX {
    MB_HD hd;
    MB_MACRO list;
};

FLISTBOX mbox_flist{};
SIZEBOX mbox_size{};
EFFBOX mbox_style{};
TEXTBOX mbox_text{};
UNDERBOX mbox_under{};
OUTLNBOX mbox_outln{};
SHADOWBOX mbox_shadow{};
SLISTBOX mbox_slist{};

Measure f_size, f_preset[14], f_confac, f_skew, f_wspace, f_cspace, f_uwidth, f_uoff, f_uover, f_owidth, f_shadx,
    f_shady;
Colours c_text, c_under, c_outln, c_shadow;
char sl_text[24][kNameCols + 1];
char sl_tmplt[kNameCols + 1];
TED sl_ted[24];
// The lists of edit fields end with a null pointer. Their order is the field index that sub_field,
// edit_field and pmo_efset share; ed_size holds the size, 14 presets and the null, 16 in all.
ETD* ed_size[16];
ETD* ed_style[3];
ETD* ed_text[3];
ETD* ed_under[4];
ETD* ed_outln[2];
ETD* ed_shadow[3];
ETD e_preset_unit;  // the preset list has no unit fields of its own


// Style flags the boxes edit.
constexpr uint32_t F_EFFECTS = 0x7F, F_SUPER = 0x8, F_SUB = 0x10;
// F_CSPACE to F_UOVER, apart from their value fields, say how the value is meant: set for an
// absolute distance, clear for per cent of the character size.
constexpr uint32_t F_CSPACE = 0x100, F_WSPACE = 0x200, F_SHADX = 0x400, F_SHADY = 0x800, F_OWIDTH = 0x1000,
                   F_UOFF = 0x2000, F_UWIDTH = 0x4000, F_UOVER = 0x8000, F_UBEHIND = 0x10000, F_RTL = 0x20000,
                   F_NUMTAB = 0x80000, F_PROP = 0x100000, F_KERN = 0x200000, F_EM = 0x400000, F_VERSAL = 0x800000,
                   F_TRANSP = 0x1000000;
// A button's item number is also its bit in the box's icmask, so items must stay below 32.
constexpr uint32_t bit(int item) { return 1u << item; }

void report(int32_t r)
{
    if (r < 0)
        fom_stat(r);
}

// The effect list's row labels: the box picture has none, so they are drawn over it in the font
// the kernel gives box lists, each beside the square its selection lights.
void draw_effect_labels(ORD* ord, int16_t box)
{
    if (box != 2 || !ord || !ord->_sys.hdc)
        return;
    // Relies on the effect list being the third item of its box; a new item put in front of it
    // would move the labels.
    const _MITEM& list = MODUL3DS.effects[2];
    HDC hdc = ord->_sys.hdc;
    HGDIOBJ old = SelectObject(hdc, mbw_listfont());
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < 8; ++i) {
        char text[64] = "";
        if (LoadStringA(_hModule, UINT(IDS_EFFECTS + i), text, sizeof text) <= 0)
            continue;
        // Rows are 16 high and the text starts 19 to the right of the list edge. With the list at
        // y = 25, row 3 runs from 73 to 89.
        RECT r{list.x + 19, list.y + 16 * i, list.x + list.w, list.y + 16 * (i + 1)};
        DrawTextA(hdc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old font has to be selected back, because the device context belongs to the caller.
    SelectObject(hdc, old);
}

// Each box is cleared first and its fields are attached afterwards; the other way round the
// clearing would wipe the pointers just set. mod_init runs this before mst_init, which takes the
// finished mod_mbh.
void init_boxes()
{
    mst_mbhand(&mod_mbh, vx_fourcc("STYL"), vx_fourcc("xSTY"), &MODUL3DS);
    mod_mbh.flags = 1;
    mod_mbh.pd = draw_effect_labels;
    mbox_flist = FLISTBOX{};
    mbox_flist.list = MB_FONT{SLD{kFontRows, 0, 0}, -1};
    mbox_size = SIZEBOX{};
    f_size.attach(mbox_size.size.t, mbox_size.size.m, false);
    for (int i = 0; i < 14; ++i) {
        f_preset[i].attach(mbox_size.preset.t[i], e_preset_unit, false);
        ed_size[1 + i] = &mbox_size.preset.t[i];
    }
    ed_size[0] = &mbox_size.size.t;
    ed_size[15] = nullptr;
    mbox_style = EFFBOX{};
    f_confac.attach(mbox_style.confac.t, mbox_style.confac.m, false);
    f_skew.attach(mbox_style.skew.t, mbox_style.skew.m, true);
    ed_style[0] = &mbox_style.confac.t;
    ed_style[1] = &mbox_style.skew.t;
    ed_style[2] = nullptr;
    mbox_text = TEXTBOX{};
    f_wspace.attach(mbox_text.wspace.t, mbox_text.wspace.m, true);
    f_cspace.attach(mbox_text.cspace.t, mbox_text.cspace.m, true);
    c_text.attach(mbox_text.col);
    ed_text[0] = &mbox_text.wspace.t;
    ed_text[1] = &mbox_text.cspace.t;
    ed_text[2] = nullptr;
    mbox_under = UNDERBOX{};
    c_under.attach(mbox_under.col);
    MB_SEDIT& s = mbox_under.sizes;
    f_uwidth.attach(s.t0, s.m0, false);
    f_uoff.attach(s.t1, s.m1, true);
    f_uover.attach(s.t2, s.m2, true);
    ed_under[0] = &s.t0;
    ed_under[1] = &s.t1;
    ed_under[2] = &s.t2;
    ed_under[3] = nullptr;
    mbox_outln = OUTLNBOX{};
    c_outln.attach(mbox_outln.col);
    f_owidth.attach(mbox_outln.weight.t, mbox_outln.weight.m, false);
    ed_outln[0] = &mbox_outln.weight.t;
    ed_outln[1] = nullptr;
    mbox_shadow = SHADOWBOX{};
    c_shadow.attach(mbox_shadow.col);
    // The shadow distances are unsigned, as the direction is kept apart in sh.sel.
    f_shadx.attach(mbox_shadow.sh.tx, mbox_shadow.sh.mx, false);
    f_shady.attach(mbox_shadow.sh.ty, mbox_shadow.sh.my, false);
    ed_shadow[0] = &mbox_shadow.sh.tx;
    ed_shadow[1] = &mbox_shadow.sh.ty;
    ed_shadow[2] = nullptr;
    mbox_slist = SLISTBOX{};
    mbox_slist.list.sld = SLD{kStyleRows, 0, 0};
    mbox_slist.list.sel = -1;
    // Only the 16 places are filled; the last byte keeps the zero of static storage and ends the
    // template.
    std::memset(sl_tmplt, '_', kNameCols);
    static char valid_any[2] = "x";
    for (int i = 0; i < 24; ++i) {
        std::memset(sl_text[i], ' ', kNameCols);
        sl_text[i][kNameCols] = 0;
        sl_ted[i] = TED{sl_text[i], sl_tmplt, valid_any, 0, 0, 0, 0, 0, 0, kNameCols, kNameCols, 0};
        mbox_slist.list.t[i] = ETD{&sl_ted[i], 0};
    }
    // The position here is the box number used everywhere else: in sub_field, in the cases of
    // mbox_update and par_update, and in the handler table of ev_mbox. A change of order must be
    // made in all of them.
    MB_HD* boxes[8] = {&mbox_flist.hd, &mbox_size.hd,  &mbox_style.hd,  &mbox_text.hd,
                       &mbox_under.hd, &mbox_outln.hd, &mbox_shadow.hd, &mbox_slist.hd};
    for (int i = 0; i < 8; ++i)
        mod_mbh.pmbox[i] = boxes[i];
    // Boxes 0 and 7 get no list here, since they hold lists to choose from and no measure fields.
    mod_mbh.pmbed[1] = ed_size;
    mod_mbh.pmbed[2] = ed_style;
    mod_mbh.pmbed[3] = ed_text;
    mod_mbh.pmbed[4] = ed_under;
    mod_mbh.pmbed[5] = ed_outln;
    mod_mbh.pmbed[6] = ed_shadow;
    free_col[0] = &mbox_text.col.col[0];
    free_col[1] = &mbox_under.col.col[0];
    free_col[2] = &mbox_outln.col.col[0];
    free_col[3] = &mbox_shadow.col.col[0];
}

// ---- measure fields ----

void xmted(int32_t value, bool absolute, Measure& f)
{
    // Takes the value as it is and sets only its unit and sign rules to match. Whoever changes the
    // unit must convert the number first, as toggle_m does.
    f.t.n = value;
    if (absolute) {
        std::snprintf(f.unit, sizeof f.unit, "%s", mca_mname(MEA_FONT));
        f.t.x = kUnitFont;
        f.valid[0] = f.sign ? '8' : '9';
    } else {
        std::strcpy(f.unit, "%");
        f.t.x = kUnitPercent;
        f.valid[0] = f.sign ? '6' : '7';
    }
}

// The way back from xmted: a unit code of zero or more sets the style flag, a negative one clears
// it.
void tedxm(int32_t* pvalue, uint32_t* pflags, uint32_t flag, const Measure& f)
{
    *pvalue = f.t.n;
    *pflags = f.t.x >= 0 ? *pflags | flag : *pflags & ~flag;
}

// A plain number field: the percentage of the compression, the skew angle.
void number(int32_t value, int16_t unit, const char* name, Measure& f)
{
    // The unit is fixed by the caller and has no style flag, so these fields do not go through
    // xmted and tedxm.
    f.t.n = value;
    f.t.x = unit;
    f.valid[0] = f.sign ? '6' : '7';
    std::snprintf(f.unit, sizeof f.unit, "%s", name);
}

// Reads only the STYD part of the working style; together with write_sd this leaves the object's
// header untouched.
int32_t read_sd(STYD* psd) { return emm_get(h_cur_sty, offsetof(STY, sd), sizeof(STYD), psd); }
int32_t write_sd(const STYD& sd) { return emm_put(h_cur_sty, offsetof(STY, sd), sizeof(STYD), &sd); }

// idx counts in the order of the ed_ lists. Box 1, like a number without a case, leads to the size
// field.
Measure* sub_field(int16_t sub, int16_t idx)
{
    switch (sub) {
    case 2: return idx ? &f_skew : &f_confac;
    case 3: return idx ? &f_cspace : &f_wspace;
    case 4: return idx == 0 ? &f_uwidth : idx == 1 ? &f_uoff : &f_uover;
    case 5: return &f_owidth;
    case 6: return idx ? &f_shady : &f_shadx;
    default: return &f_size;
    }
}

}  // namespace

// Switches field idx of box sub between absolute and per cent, keeping the size it stands for.
int32_t toggle_m(int16_t sub, int16_t idx)
{
    Measure& f = *sub_field(sub, idx);
    int32_t v = 0;
    // The present unit decides the direction: absolute is turned into per cent by mods_rsize, per
    // cent into absolute by mods_asize, both measured against the working style.
    const bool absolute = f.t.x >= 0;
    const int32_t r = absolute ? mods_rsize(h_cur_sty, f.t.n, &v) : mods_asize(h_cur_sty, f.t.n, &v);
    // Leaves the field as it was. On success only the box changes here; ev_mbox stores the new
    // value and flag through par_update afterwards.
    if (r < 0)
        return r;
    xmted(v, !absolute, f);
    pmo_efset(&mod_mbh, sub, idx);
    DRAW_SM(mod_mbh.pmbox[sub]);
    return 0;
}

// Renames the unit of fields holding absolute distances, while per cent fields keep their sign.
// The size and its presets are missing here because mbox_update names their unit when it fills
// them.
void mname_update(int16_t draw)
{
    for (Measure* f : {&f_cspace, &f_wspace, &f_uwidth, &f_uoff, &f_uover, &f_owidth, &f_shadx, &f_shady})
        if (f->t.x >= 0)
            std::snprintf(f->unit, sizeof f->unit, "%s", mca_mname(MEA_FONT));
    if (draw)
        DRAW_SM(mod_mbh.pmbox[mod_mbh.actsub]);
}

// Direction 0 brings the default style into the working style, anything else takes the working
// style back to the default. An empty source leaves the target alone and counts as success.
int32_t sty_copy(int16_t direction)
{
    const int32_t src = direction ? h_cur_sty : pmmpb->hsty;
    int32_t* pdst = direction ? &pmmpb->hsty : &h_cur_sty;
    if (!src)
        return 0;
    // The conversion is done on a duplicate, so a failure on the way leaves both styles as they
    // were.
    int32_t copy = 0;
    int32_t r = emm_dup(src, &copy);
    if (r < 0)
        return r;
    const uint8_t stype = STY_LIST;
    const MEASURE from = direction ? mca_basem() : pmmpb->basem, to = direction ? pmmpb->basem : mca_basem();
    if ((r = emm_put(copy, offsetof(GSH, stype), 1, &stype)) < 0 || (r = mca_bmobj(copy, from, to, 0)) < 0) {
        emm_rel(copy);
        return r;
    }
    // On first use the target simply takes over the duplicate and its ownership.
    if (!*pdst) {
        *pdst = copy;
        return 0;
    }
    // The contents change places while the target handle stays the same, so holders of that handle
    // see the new style. The duplicate now carries the old contents and is released.
    r = emm_swap(*pdst, copy);
    const int32_t d = emm_rel(copy);
    return r < 0 ? r : d;
}

namespace {

// Clamps a selected index to a list of n entries: -1 without entries, 0 when none was chosen.
int32_t clamp_sel(int32_t sel, int32_t n)
{
    if (n <= 0)
        return -1;
    return std::clamp(sel, 0, n - 1);
}

// Pulls the first row back so that at most `rows` are shown and the end of the list fills them.
void fit(SLD& s, int32_t n)
{
    // With 20 entries, 11 rows and a first row of 15 the result is min(15, 9) = 9. With 5 entries
    // the limit is negative and the first row becomes 0.
    s.nentry = n;
    s.slindex = std::max(0, std::min(s.slindex, n - s.nobj));
}

// Without a document there are no fonts to show and the selection becomes -1.
int32_t update_fonts()
{
    uint32_t n = 0;
    int32_t r = pgm_gchdoc() ? dom_nfonts(0, &n) : 0;
    if (r < 0)
        return r;
    const int32_t before = pmmpb->selfnt;
    pmmpb->selfnt = clamp_sel(before, int32_t(n));
    MB_FONT& l = mbox_flist.list;
    fit(l.sld, int32_t(n));
    // The selection is a font index, the list wants a row of its window: font 12 with first row 9
    // lights row 3. A font scrolled out of view gives -1, and nothing is lit.
    const int32_t row = pmmpb->selfnt - l.sld.slindex;
    l.sel = int16_t(pmmpb->selfnt >= 0 && row >= 0 && row < kFontRows ? row : -1);
    // The update is sent only when the clamping really moved the selection, not at each redraw.
    if (pmmpb->selfnt != before)
        evn_update(0);
    return 0;
}

// Works with two numberings. pmmpb->selsty is an index into the whole style list and is clamped
// against its length n, while the scroll position counts the entries of hsitt.
int32_t update_list()
{
    int32_t hlist = 0;
    int32_t r = dom_stylh(&hlist);
    uint32_t shown = 0, size = 0;
    if (r >= 0 && hlist)
        r = mods_sitt(hlist, hsitt);
    else if (r >= 0)
        r = emm_resz(hsitt, 0, nullptr);
    if (r < 0 || (r = emm_size(hsitt, &size)) < 0)
        return r;
    shown = size / 4;
    uint32_t n = 0;
    if (hlist && (r = dsm_lstnum(hlist, &n)) < 0)
        return r;
    const int32_t before = pmmpb->selsty;
    pmmpb->selsty = clamp_sel(before, int32_t(n));
    MB_MACRO& l = mbox_slist.list;
    fit(l.sld, int32_t(shown));
    uint32_t pos = 0;
    l.sel = -1;
    // The selected style may be absent from the table or lie outside the window; in both cases no
    // row is lit.
    if (pmmpb->selsty >= 0 && mods_vsi(hsitt, uint32_t(pmmpb->selsty), &pos) >= 0) {
        const int32_t row = int32_t(pos) - l.sld.slindex;
        if (row >= 0 && row < kStyleRows)
            l.sel = int16_t(row);
    }
    for (int i = 0; i < kStyleRows; ++i) {
        // Blanking comes first, so rows past the end of the list, or whose lookup fails, show
        // nothing of an earlier style.
        std::memset(sl_text[i], ' ', kNameCols);
        uint32_t idx = 0;
        if (l.sld.slindex + i >= int32_t(shown) || mods_asi(hsitt, uint32_t(l.sld.slindex + i), &idx) < 0)
            continue;
        char name[128] = "";
        if ((r = dom_xstyname(hlist, idx, name)) < 0)
            return r;
        // Copies without the closing zero: the field keeps its fixed width of 16, a shorter name
        // is followed by blanks and a longer one is cut.
        std::memcpy(sl_text[i], name, std::min<size_t>(std::strlen(name), kNameCols));
    }
    if (pmmpb->selsty != before)
        evn_update(0);
    return 0;
}

}  // namespace

// Fills the fields of box sub from the working style; par_update is the way back. reload first
// fetches the default style, which replaces the working one. With no working style the box is
// filled from a zeroed STYD.
int32_t mbox_update(int16_t sub, int16_t draw, int16_t reload)
{
    int32_t r = 0;
    if (reload && (r = sty_copy(0)) < 0)
        return r;
    STYD sd{};
    if (h_cur_sty && (r = read_sd(&sd)) < 0)
        return r;
    MB_HD* box = mod_mbh.pmbox[sub];
    switch (sub) {
    case 0: r = update_fonts(); break;
    case 1: {
        // The presets in the document's measure as the size field shows them.
        for (int i = 0; i < 14; ++i) {
            int32_t v = pmmpb->predsz[i];
            // The first product is formed in 64 bits, as it may not fit in 32. When both measures
            // agree the step is skipped, so no rounding creeps in. par_update applies the inverse.
            if (mca_basem().mul != pmmpb->basem.mul || mca_basem().div != pmmpb->basem.div)
                v = int32_t(int64_t(v) * pmmpb->basem.mul / pmmpb->basem.div * mca_basem().div / mca_basem().mul);
            xmted(v, true, f_preset[i]);
        }
        xmted(int32_t(sd.fheight), true, f_size);
        // The three buttons exclude each other: 15 for F_EM, 16 for F_VERSAL, 17 when neither flag
        // is set. F_EM wins if both are.
        const int16_t item = sd.flags & F_EM ? 15 : sd.flags & F_VERSAL ? 16 : 17;
        pmo_rbut(box, item, bit(15) | bit(16) | bit(17), 0);
        break;
    }
    case 2: {
        const uint32_t eff = sd.flags & F_EFFECTS;
        // Row 0 of the list stands for no effect, so the flags sit one bit higher in the mask.
        // F_SUPER, 0x8, becomes 0x10 and lights row 4; no flags at all give 1, which lights row 0.
        mbox_style.eff.mask = eff ? eff << 1 : 1;
        pmo_set(box, 17, (sd.flags & F_NUMTAB) != 0, 0);
        pmo_set(box, 20, (sd.flags & F_RTL) != 0, 0);
        // Button 15 is lit for either flag, button 16 only when F_KERN stands without F_PROP.
        // par_update reads the pair back by the same rule.
        pmo_set(box, 15, (sd.flags & (F_PROP | F_KERN)) != 0, 0);
        pmo_set(box, 16, (sd.flags & (F_PROP | F_KERN)) == F_KERN, 0);
        number(int32_t(sd.confac), kUnitPercent, "%", f_confac);
        number(mods_otoa(sd.itoff), kUnitAngle, "deg", f_skew);
        break;
    }
    case 3:
        pmo_rtom(sd.trdef, &mbox_text.col);
        xmted(sd.cspace, sd.flags & F_CSPACE, f_cspace);
        xmted(sd.wspace, sd.flags & F_WSPACE, f_wspace);
        break;
    case 4:
        pmo_rtom(sd.urdef, &mbox_under.col);
        xmted(int32_t(sd.uwidth), sd.flags & F_UWIDTH, f_uwidth);
        xmted(sd.uoff, sd.flags & F_UOFF, f_uoff);
        xmted(sd.uover, sd.flags & F_UOVER, f_uover);
        // The button shows the opposite of the flag: lit means F_UBEHIND is clear.
        pmo_set(box, 20, !(sd.flags & F_UBEHIND), 0);
        break;
    case 5:
        pmo_rtom(sd.ordef, &mbox_outln.col);
        xmted(int32_t(sd.owidth), sd.flags & F_OWIDTH, f_owidth);
        pmo_set(box, 20, (sd.flags & F_TRANSP) != 0, 0);
        break;
    case 6:
        pmo_rtom(sd.srdef, &mbox_shadow.col);
        xmted(sd.shadx, sd.flags & F_SHADX, f_shadx);
        xmted(sd.shady, sd.flags & F_SHADY, f_shady);
        mbox_shadow.sh.sel = sd.shdir;
        break;
    case 7: r = update_list(); break;
    default: return 0;
    }
    if (r < 0)
        return r;
    pmo_efset(&mod_mbh, sub, -1);
    if (draw)
        DRAW_SM(box);
    return 0;
}

int32_t mbox_upall(int16_t draw)
{
    // Only the first box reloads the default style. The other seven then show that same working
    // style without copying it again.
    for (int16_t s = 0; s < 8; ++s)
        if (int32_t r = mbox_update(s, draw, s == 0); r < 0)
            return r;
    return 0;
}

// Takes box sub back into the working style, then into the default, and announces the change.
// Without a working style there is nothing to write to and the call succeeds.
int32_t par_update(int16_t sub)
{
    if (!h_cur_sty)
        return 0;
    STYD sd{};
    int32_t r = read_sd(&sd);
    if (r < 0)
        return r;
    const MB_HD* box = mod_mbh.pmbox[sub];
    const auto on = [box](int item) { return (box->icmask & bit(item)) != 0; };
    int32_t v = 0;
    switch (sub) {
    case 0:
        // Without a selected font the style keeps the font number it had.
        if (pmmpb->selfnt >= 0)
            sd.fntnum = uint16_t(pmmpb->selfnt);
        break;
    case 1:
        for (int i = 0; i < 14; ++i) {
            v = f_preset[i].t.n;
            // Turns the presets from the document's measure back into that of the defaults, where
            // they are stored.
            if (mca_basem().mul != pmmpb->basem.mul || mca_basem().div != pmmpb->basem.div)
                v = int32_t(int64_t(v) * mca_basem().mul / mca_basem().div * pmmpb->basem.div / pmmpb->basem.mul);
            pmmpb->predsz[i] = v;
        }
        sd.fheight = uint32_t(f_size.t.n);
        // Both flags are cleared first, so at most one is set afterwards; button 17 leaves them
        // both clear.
        sd.flags &= ~(F_EM | F_VERSAL);
        sd.flags |= on(15) ? F_EM : on(16) ? F_VERSAL : 0;
        break;
    case 2: {
        sd.flags &= ~(F_EFFECTS | F_RTL | F_NUMTAB | F_PROP | F_KERN);
        sd.flags |= (mbox_style.eff.mask >> 1) & F_EFFECTS;
        sd.confac = uint32_t(f_confac.t.n);
        // The skew is in hundredths of a degree, so 6000 is cut to 4500. The corrected number also
        // goes back into the field, which keeps the display equal to what is stored.
        const int32_t angle = std::clamp(f_skew.t.n, -kMaxSkew, kMaxSkew);
        if (angle != f_skew.t.n) {
            f_skew.t.n = angle;
            pmo_efset(&mod_mbh, 2, 1);
        }
        sd.itoff = sty_skew(angle);
        sd.flags |= (on(20) ? F_RTL : 0) | (on(17) ? F_NUMTAB : 0);
        // Button 16 counts only while 15 is lit; with 15 off neither flag is set.
        if (on(15))
            sd.flags |= on(16) ? F_KERN : F_PROP;
        break;
    }
    case 3:
        sd.trdef = pmo_mtor(&mbox_text.col);
        tedxm(&sd.cspace, &sd.flags, F_CSPACE, f_cspace);
        tedxm(&sd.wspace, &sd.flags, F_WSPACE, f_wspace);
        break;
    case 4:
        sd.urdef = pmo_mtor(&mbox_under.col);
        // The width is unsigned in the style while tedxm writes a signed number, hence the detour
        // through v.
        tedxm(&v, &sd.flags, F_UWIDTH, f_uwidth);
        sd.uwidth = uint32_t(v);
        tedxm(&sd.uoff, &sd.flags, F_UOFF, f_uoff);
        tedxm(&sd.uover, &sd.flags, F_UOVER, f_uover);
        sd.flags = on(20) ? sd.flags & ~F_UBEHIND : sd.flags | F_UBEHIND;
        break;
    case 5:
        sd.ordef = pmo_mtor(&mbox_outln.col);
        tedxm(&v, &sd.flags, F_OWIDTH, f_owidth);
        sd.owidth = uint32_t(v);
        sd.flags = on(20) ? sd.flags | F_TRANSP : sd.flags & ~F_TRANSP;
        break;
    case 6:
        sd.srdef = pmo_mtor(&mbox_shadow.col);
        tedxm(&sd.shadx, &sd.flags, F_SHADX, f_shadx);
        tedxm(&sd.shady, &sd.flags, F_SHADY, f_shady);
        sd.shdir = mbox_shadow.sh.sel;
        break;
    // Also the exit for the style list, box 7, which has no fields of the style to store.
    default: return 0;
    }
    // The working style has to be written first, because sty_copy takes the default from it.
    if ((r = write_sd(sd)) < 0 || (r = sty_copy(1)) < 0)
        return r;
    evn_update(0);
    return 0;
}

int32_t mods_stom()
{
    // Refreshes the row table and pulls pmmpb->selsty into range before it is used as an index
    // below.
    int32_t r = mbox_update(7, 0, 0);
    if (r < 0)
        return r;
    int32_t hlist = 0, h = 0, copy = 0;
    // Takes a full copy of the selected style, so later edits in the boxes do not reach the list.
    // Without a selection or a style list the working style stays as it is and is only shown
    // again.
    if (pmmpb->selsty >= 0 && (r = dom_stylh(&hlist)) >= 0 && hlist &&
        (r = dsm_lstsub(hlist, uint32_t(pmmpb->selsty), &h)) >= 0 && (r = dsm_ocopy(h, &copy, nullptr, CPT_ALL)) >= 0) {
        if (!h_cur_sty) {
            h_cur_sty = copy;
        } else if ((r = emm_swap(h_cur_sty, copy)) >= 0) {
            dsm_odelete(copy);
        }
        // The default must follow, or the next reload in mbox_update would bring the former style
        // back.
        if (r >= 0)
            r = sty_copy(1);
    }
    if (r < 0)
        return r;
    // The boxes show the working style as it now is, without reloading the default over it.
    for (int16_t s = 0; s < 8; ++s)
        if ((r = mbox_update(s, 1, 0)) < 0)
            return r;
    return 0;
}

void wake_text(int32_t idtext)
{
    // The mouse lock spans both events. The first goes to the text module and the second to this
    // module's own id, so this module is the last one addressed.
    usi_mrlock(1);
    EVD e{};
    e.t = EVT{EV_MODCHG, 0, 0, 0, 0};
    evn_event(idtext, &e);
    EVD back{};
    back.t = EVT{EV_MODCHG, 0, 0, 0, 0};
    evn_event(int32_t(mod_mbh.id), &back);
    usi_mrlock(0);
}

// ---- box events ----

namespace {

using CMD16 = int16_t (*)();
// Gives mods_restyle the argument-free form that pressed expects.
int16_t restyle_cmd() { return mods_restyle(1); }

// A command run with its item shown pressed; a non-zero answer reloads the boxes.
void pressed(MB_HD* box, int16_t item, CMD16 f)
{
    pmo_sel(box, uint8_t(item), 1);
    const int16_t r = f();
    pmo_desel(box, uint8_t(item), 1);
    if (r)
        report(mods_stom());
}

// Buttons 18 and 19 of the boxes that have them.
bool change_or_check(MB_HD* box, int16_t item)
{
    if (item == 18)
        pressed(box, item, restyle_cmd);
    else if (item == 19)
        pressed(box, item, mods_getstyle);
    else
        return false;
    return true;
}

bool scroll(SLD* s, int16_t code, int32_t slpos)
{
    // The first row stays between 0 and nentry - nobj: with 20 entries and 11 rows, MBS_DOWN stops
    // at 9. A list shorter than its window stays at 0. The answer tells whether anything moved, so
    // callers redraw only then.
    const int32_t before = s->slindex;
    if (code == MBS_UP && s->slindex > 0)
        --s->slindex;
    else if (code == MBS_DOWN && s->slindex + s->nobj < s->nentry)
        ++s->slindex;
    else if (code == MBS_SLIDER)
        s->slindex = std::clamp<int32_t>(slpos, 0, std::max<int32_t>(s->nentry - s->nobj, 0));
    return s->slindex != before;
}

int16_t load_font_cmd();

void ev_mbox_flist(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (evd->t.spec1 == MIT_ICON) {
        if (item == 20) {
            pmo_sel(&mbox_flist.hd, 20, 1);
            load_font_cmd();
            pmo_desel(&mbox_flist.hd, 20, 1);
            // The dialog may have added or removed fonts, so the count, the selection and the
            // scroll range are worked out again.
            report(mbox_update(0, 1, 0));
        } else {
            change_or_check(&mbox_flist.hd, item);
        }
        return;
    }
    MB_FONT& l = mbox_flist.list;
    if (item <= MBS_SLIDER) {
        if (scroll(&l.sld, item, evd->slpos))
            report(mbox_update(0, 1, 0));
    } else if (item < MBS_PAGEUP && item - 3 + l.sld.slindex < l.sld.nentry) {
        // Rows begin at item 3, below which lie the scroll codes. Item 5 with the first row at 4
        // selects font 5 - 3 + 4 = 6.
        pmmpb->selfnt = item - 3 + l.sld.slindex;
        report(mbox_update(0, 1, 0));
    }
}

// What field idx of box sub takes: a character size of a tenth of a millimetre to a metre, the
// compression 1 to 999.999 per cent, the skew 45 degrees either way, distances up to a metre (per
// cent values what their places hold).
void range_of(int16_t sub, int16_t idx, int32_t* lo, int32_t* hi)
{
    const Measure& f = *sub_field(sub, idx);
    if (sub == 1) {
        *lo = mst_mm(1) / 10, *hi = mst_mm(1000);
    } else if (sub == 2) {
        *lo = idx ? -4500 : 1000, *hi = idx ? 4500 : 999999;
    } else {
        *hi = f.t.x >= 0 ? mst_mm(1000) : INT32_MAX;
        *lo = f.sign ? -*hi : 0;
    }
}

// True only when pmo_editr answers 1, which callers take as the sign to redraw.
bool edit_field(int16_t sub, int16_t idx)
{
    int32_t lo = 0, hi = 0;
    range_of(sub, idx, &lo, &hi);
    return pmo_editr(&mod_mbh, idx, lo, hi) == 1;
}

void ev_mbox_size(EVD* evd)
{
    MB_HD* box = &mbox_size.hd;
    const int16_t item = int16_t(evd->t.spec2);
    switch (evd->t.spec1) {
    case MIT_ICON:
        if (item >= 15 && item <= 17)
            pmo_rbut(box, item, bit(15) | bit(16) | bit(17), 1);
        else if (item == 20)
            pmo_toggle(box, 20, 1);
        else
            change_or_check(box, item);
        break;
    case MIT_TEDIT:
        if (edit_field(1, 0))
            DRAW_SM(box);
        break;
    case MIT_FNTSIZE:
        if (item < 0 || item >= 14)
            break;
        // Button 20 turns the next click on a preset round: the current size is stored there and
        // the button is released. Otherwise the click takes the preset as the size.
        if (box->icmask & bit(20)) {
            f_preset[item].t.n = f_size.t.n;
            pmo_desel(box, 20, 0);
        } else {
            f_size.t.n = f_preset[item].t.n;
        }
        pmo_efset(&mod_mbh, 1, -1);
        DRAW_SM(box);
        break;
    default: break;
    }
}

void ev_mbox_style(EVD* evd)
{
    MB_HD* box = &mbox_style.hd;
    const int16_t item = int16_t(evd->t.spec2);
    switch (evd->t.spec1) {
    case MIT_ICON:
        // Buttons 15 and 16 are kept consistent: switching 15 off releases 16, and switching 16 on
        // presses 15, because 16 has no effect alone.
        if (item == 15) {
            if (!pmo_toggle(box, 15, 1))
                pmo_desel(box, 16, 1);
        } else if (item == 16) {
            if (pmo_toggle(box, 16, 1))
                pmo_sel(box, 15, 1);
        } else if (item == 17 || item == 20) {
            pmo_toggle(box, item, 1);
        } else {
            change_or_check(box, item);
        }
        break;
    case MIT_TEDITH:
    case MIT_MEDIT:
        if (edit_field(2, evd->t.spec1 == MIT_TEDITH ? 0 : 1))
            DRAW_SM(box);
        break;
    case MIT_TEFF: {
        if (item < 0 || item >= 8)
            break;
        uint32_t eff = (mbox_style.eff.mask >> 1) & F_EFFECTS;
        if (item == 0) {
            eff = 0;
        } else {
            const uint32_t b = 1u << (item - 1);
            // Superscript and subscript exclude each other, so switching one on clears the other.
            // With F_SUB set, a click on row 4 has b = 0x8: 0x10 is cleared first, then the toggle
            // leaves 0x8.
            if (b == F_SUPER && !(eff & F_SUPER))
                eff &= ~F_SUB;
            if (b == F_SUB && !(eff & F_SUB))
                eff &= ~F_SUPER;
            eff ^= b;
        }
        mbox_style.eff.mask = eff ? eff << 1 : 1;
        DRAW_SM(box);
        break;
    }
    default: break;
    }
}

// A measure field's value opens the field editor, its unit switches absolute and per cent.
void measure_click(int16_t sub, int16_t idx, bool unit)
{
    if (unit)
        report(toggle_m(sub, idx));
    else if (edit_field(sub, idx))
        DRAW_SM(mod_mbh.pmbox[sub]);
}

// True tells the caller that the event was a colour click and is dealt with.
bool colour_click(EVD* evd, MB_COLOR* col)
{
    if (evd->t.spec1 != MIT_COLOR)
        return false;
    pmo_raster(&mod_mbh, col, int16_t(evd->t.spec2), int16_t(evd->slpos));
    return true;
}

void ev_mbox_text(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (colour_click(evd, &mbox_text.col))
        return;
    if (evd->t.spec1 == MIT_ICON)
        change_or_check(&mbox_text.hd, item);
    else if (evd->t.spec1 == MIT_BEDIT)
        measure_click(3, 0, item == 1);
    else if (evd->t.spec1 == MIT_TEDIT)
        measure_click(3, 1, item == 1);
}

// Underline and outline: a colour, measure fields of one kind and the toggle button 20.
void line_box(EVD* evd, int16_t sub, MB_COLOR* col, int16_t kind)
{
    const int16_t item = int16_t(evd->t.spec2);
    MB_HD* box = mod_mbh.pmbox[sub];
    if (colour_click(evd, col))
        return;
    if (evd->t.spec1 == MIT_ICON) {
        if (item == 20)
            pmo_toggle(box, 20, 1);
        else
            change_or_check(box, item);
    } else if (evd->t.spec1 == kind && kind == MIT_SEDIT && item >= 0 && item < 6) {
        // The six items are three pairs of value and unit: item 3 is field 3 / 2 = 1, and the odd
        // number means its unit.
        measure_click(sub, int16_t(item / 2), item % 2);
    } else if (evd->t.spec1 == kind && kind == MIT_LEDIT) {
        measure_click(sub, 0, item == 1);
    }
}

void ev_mbox_under(EVD* evd) { line_box(evd, 4, &mbox_under.col, MIT_SEDIT); }
void ev_mbox_outln(EVD* evd) { line_box(evd, 5, &mbox_outln.col, MIT_LEDIT); }

void ev_mbox_shadow(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (colour_click(evd, &mbox_shadow.col) || evd->t.spec1 != MIT_SHADOW)
        return;
    if (item >= 0 && item < 9) {
        mbox_shadow.sh.sel = item;
        DRAW_SM(&mbox_shadow.hd);
    } else if (item >= 9 && item <= 12) {
        // Items 9 and 10 are the value and unit of the horizontal distance, 11 and 12 those of the
        // vertical one. Item 12 thus switches the unit of field 1.
        measure_click(6, int16_t(item >= 11), item == 10 || item == 12);
    }
}

void ev_mbox_slist(EVD* evd)
{
    MB_HD* box = &mbox_slist.hd;
    MB_MACRO& l = mbox_slist.list;
    const int16_t item = int16_t(evd->t.spec2);
    if (evd->t.spec1 == MIT_ICON) {
        // Indexed by item - 15. The empty places are 16, for which the box has no button, and 19,
        // which is a toggle handled before the table is used.
        constexpr CMD16 cmds[6] = {mods_setpar, nullptr, mods_load, mods_def, nullptr, mods_save};
        if (item == 19)
            pmo_toggle(box, 19, 1);
        else if (item >= 15 && item <= 20 && cmds[item - 15])
            pressed(box, item, cmds[item - 15]);
        return;
    }
    if (evd->t.spec1 != MIT_MACRO)
        return;
    if (item <= MBS_SLIDER) {
        if (scroll(&l.sld, item, evd->slpos))
            report(mbox_update(7, 1, 0));
        return;
    }
    const int32_t row = item - 3;
    uint32_t idx = 0;
    // A row is not a style index and must go through the table. If the table held 0, 4 and 7, a
    // click on the third row of an unscrolled list would select style 7.
    if (item >= MBS_PAGEUP || row + l.sld.slindex >= l.sld.nentry ||
        mods_asi(hsitt, uint32_t(row + l.sld.slindex), &idx) < 0)
        return;
    pmmpb->selsty = int32_t(idx);
    // While button 19 is lit a click edits the style and releases the button. Otherwise mods_stom
    // makes it the working style first, and only then does mods_restyle run.
    if (box->icmask & bit(19)) {
        mods_edit();
        pmo_desel(box, 19, 1);
    } else {
        report(mods_stom());
        mods_restyle(0);
    }
    // Loads the selected style once more, since editing or restyling may have changed it or the
    // list.
    report(mods_stom());
}

int16_t load_font_cmd() { return int16_t(mods_fntload() < 0); }

int32_t ev_mbox(EVD* evd)
{
    using H = void (*)(EVD*);
    constexpr H handlers[8] = {ev_mbox_flist,  ev_mbox_size,  ev_mbox_style,  ev_mbox_text,
                               ev_mbox_under,  ev_mbox_outln, ev_mbox_shadow, ev_mbox_slist};
    const int16_t sub = int16_t(evd->t.spec0);
    if (sub < 0 || sub >= 8)
        return 0;
    // The handlers change only the box and the selections; par_update then carries the result into
    // the style. A handler therefore need not store its fields itself.
    handlers[sub](evd);
    report(par_update(sub));
    return 0;
}

int32_t ev_key(EVD* evd)
{
    uint16_t k = uint16_t(evd->kcode);
    pmo_key(0, &k, nullptr);
    return 0;
}

int32_t ev_intern(EVD* evd)
{
    // Only internal event 9 is taken; any other is passed on as not consumed.
    if (evd->t.spec1 != 9)
        return EV_NOTCONSUMED;
    mname_update(0);
    report(mbox_upall(1));
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    // A change that concerns another module is none of this one's business and leaves the boxes
    // alone.
    if (evd->t.spec2 != mod_mbh.modnum)
        return 0;
    evd->actsub = mod_mbh.actsub;
    mname_update(0);
    report(mbox_upall(1));
    // The answer is 0 when no text module is found, and then nobody is woken.
    const int32_t idtext = evn_mfind(vx_fourcc("xLTE"), nullptr);
    // The text module prepares its editing state; its own change back to this module does not
    // wake it again.
    static bool waking = false;
    if (idtext && evn_active() != idtext && !waking) {
        waking = true;
        wake_text(idtext);
        waking = false;
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    mod_mbh.actsub = evd->actsub = uint8_t(evd->t.spec2);
    if (mod_mbh.actsub >= 8)
        return 0;
    // Reloads the default style, so a box that comes to the front shows changes made while another
    // was open.
    report(mbox_update(int16_t(mod_mbh.actsub), 1, 1));
    return 0;
}

}  // namespace

// ---- the module's entry functions ----

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    init_boxes();
    // Starts with room for one entry; update_list brings the table to its real size.
    if (emm_alloc(4, 0, &hsitt, nullptr) < 0) {
        fom_stat(-4);
        return -1;
    }
    if (mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL) < 0)
        return -1;
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // The module is signed off before its handles go, and these are set to 0 so that a second call
    // does not release them again.
    mst_exit(&mod_mbh);
    for (int32_t* h : {&hsitt, &h_cur_sty})
        if (*h) {
            emm_rel(*h);
            *h = 0;
        }
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    // A handler is bound to its event by its place among the 16 slots: ev_key stands at 9,
    // ev_intern at 10, and the last three at 13 to 15. The empty slots must stay to hold these
    // positions.
    static const EVTAB tab = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_key,
                               ev_intern, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                              "STYL  ",
                              5};
    return mst_event(tab, evd);
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    // Function 1 is the only one offered, and it needs its parameter block.
    if (fnc != 1 || !par)
        return -113;
    // Fetches the default style first, so the restyling works with the current one even if this
    // module's boxes have not been shown lately.
    int32_t r = sty_copy(0);
    return r < 0 ? r : mods_xrs(static_cast<MXFP_TS_RESTYLE*>(par));
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 79, buf) < 0 ? -1 : 0; }
