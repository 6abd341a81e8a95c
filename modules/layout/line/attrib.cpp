// The line-frame module ('LFRM') and, built from this same source with ATTR_RASTER, the raster-area
// module ('RFRM'): a box that shows the attributes of the frame kind, keeps them as the program's
// default for new frames and applies each change to the selected frames of that kind.

#include <cstring>

#include "attribres.h"
#include "mstart.h"
#include "vxk/boxitems.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/ted.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"

namespace {

#ifdef ATTR_RASTER
using REC = RAF;
constexpr uint32_t kId = vx_fourcc("RFRM");
constexpr uint16_t kFrameMask = 0xF10;
constexpr int16_t kFrameType = 4;
constexpr int kShapes = 15;
// One bit for each shape icon: 15 ones make 0x7FFF. It must be changed together with kShapes.
constexpr uint32_t kShapeMask = 0x7FFF;
#else
using REC = LIF;
constexpr uint32_t kId = vx_fourcc("LFRM");
constexpr uint16_t kFrameMask = 0xF08;
constexpr int16_t kFrameType = 3;
constexpr int kShapes = 18;
// Eighteen ones, one for each shape icon, to be kept in step with kShapes.
constexpr uint32_t kShapeMask = 0x3FFFF;
#endif

// Box numbers.
constexpr int16_t SM_SHAPE = 0;
// These numbers index mod_mbh.pmbox and pmbed and come back in an event's spec0; the odd numbers
// have no box.
constexpr int16_t SM_SHADOW = 2;
constexpr int16_t SM_STYLE = 4;   // line module: colour, weight, style, ends; raster: radius, fill
constexpr int16_t SM_BORDER = 6;  // raster module only

// Change mask bits, named after the line module's fields; the raster module's twins share the
// same bits where the table gives them (see apply()).
constexpr uint32_t CH_TYPE = 0x001;
constexpr uint32_t CH_SRAST = 0x002;
// One bit covers both offsets, so editing one of them carries the other to the frames as well.
constexpr uint32_t CH_SHADXY = 0x004;
constexpr uint32_t CH_SHDIR = 0x008;
#ifdef ATTR_RASTER
// From this bit on the two modules differ: 0x010 is the fill here but the line colour in the line
// module. Masks must be built and tested by name.
constexpr uint32_t CH_FILL = 0x010;
constexpr uint32_t CH_LRAST = 0x020;
constexpr uint32_t CH_LWIDTH = 0x040;
constexpr uint32_t CH_STYLE = 0x080;
constexpr uint32_t CH_RADIUS = 0x100;
#else
constexpr uint32_t CH_LRAST = 0x010;
constexpr uint32_t CH_LWIDTH = 0x020;
constexpr uint32_t CH_STYLE = 0x040;
constexpr uint32_t CH_START = 0x080;
constexpr uint32_t CH_END = 0x100;
#endif

// The parts of a line definition the box sets on its own.
constexpr uint32_t LD_START = 0x0003;
constexpr uint32_t LD_END = 0x000C;
// The three parts don't overlap, and bits 4 to 8 lie in none of them, so merge() leaves those bits
// of a frame's line as they are.
constexpr uint32_t LD_STYLE = 0xFE00;

// ---- the box definition ----

constexpr _MITEM icon(int16_t item, int16_t help)
{
    // Icons stand in rows of three, 37 apart, starting below the tabs at 25. Item 7 is in column 1
    // of row 2 and so lies at x 37, y 25 + 74 = 99.
    return _MITEM{MIT_ICON, item, int16_t(item % 3 * 37), int16_t(25 + item / 3 * 37), 36, 36, help};
}
constexpr _SMHD tab(int16_t sub, int16_t n, int16_t x, int16_t w, int32_t nrm, int32_t sel, int16_t help)
{
    return _SMHD{sub, n, x, 2, w, 21, nrm, sel, help};
}
// Gives the length of a box's definition: 4 for this head, 14 for each plain item and 16 for a
// line item with its extra help number. next(3, 1) is 4 + 42 + 16 = 62. A wrong count would lead
// the reader of the table into the middle of an item.
constexpr _SMDEF next(int items, int lines = 0) { return _SMDEF{uint32_t(4 + 14 * items + 16 * lines)}; }

// Where the elements lie: the colour lists fill what their boxes leave over.
constexpr _MITEM shadow_colour{MIT_COLOR, 0, 0, 27, 110, 136, IDS_SHADOWHELP};
constexpr _MITEM shadow_item{MIT_SHADOW, 0, 2, 170, 106, 108, IDS_SHADOWHELP + 1};

// Builds the icon items as one aggregate at compile time, and its return type gives AMENU the
// member to hold them.
template <int N>
constexpr auto icons()
{
    struct Items {
        _MITEM i[N];
    } items{};
    // With 18 shapes item 5 gets IDS_SHAPEHELP and item 14 gets IDS_SHAPEHELP + 14; with 15 shapes
    // the first text serves them all.
    for (int16_t k = 0; k < N; ++k)
        // The line types of the first four rows share one text.
        items.i[k] = icon(k, int16_t(IDS_SHAPEHELP + (kShapes == 18 && k >= 12 ? k : 0)));
    return items;
}

// The lengths worked out by next() count no padding, so the table must be packed.
VX_MBOX_PACKED_BEGIN
#ifdef ATTR_RASTER
struct AMENU {
    // Behind the heads comes, for each box in the order of its tab, a length followed by exactly
    // the items which that length counts.
    _MBOX box;
    _SMHD head[4];
    _SMDEF d0;
    decltype(icons<kShapes>()) shapes;
    _SMDEF d2;
    _MITEM shadow[2];
    _SMDEF d4;
    _MITEM radius;
    _MITEM fill;
    _SMDEF d6;
    _MITEM border;
    _MITEM weight;
    _MITEM15 line;
};
constexpr AMENU MODULDS = {
    {MBOX_VERSION, 4, IDS_BOX, 110, 281, IDS_BOXHELP},
    {tab(SM_SHAPE, kShapes, 2, 25, IDB_SHAPES, IDB_SHAPESSEL, IDS_TABHELP),
     tab(SM_SHADOW, 2, 29, 25, IDB_SHADOW, IDB_SHADOWSEL, IDS_TABHELP + 1),
     tab(SM_STYLE, 2, 56, 25, IDB_STYLE, IDB_STYLESEL, IDS_TABHELP + 2),
     tab(SM_BORDER, 3, 83, 25, IDB_BORDER, IDB_BORDERSEL, IDS_TABHELP + 3)},
    next(kShapes),
    icons<kShapes>(),
    next(2),
    {shadow_colour, shadow_item},
    next(2),
    {MIT_MEDIT, 50, 2, 34, 106, 21, IDS_RADIUSHELP},
    {MIT_COLOR, 0, 0, 62, 110, 144, IDS_COLOURHELP},
    next(2, 1),
    {MIT_COLOR, 0, 0, 27, 110, 128, IDS_BORDERHELP},
    {MIT_LEDIT, 0, 2, 167, 106, 21, IDS_WEIGHTHELP},
    {{MIT_LINE, 0, 2, 194, 106, 58, IDS_LINEHELP}, IDS_LINEHELP + 1},
};
#else
// Behind the heads comes one block for each tab, in the same order: its length, then its items. A
// new item needs its member here, its place in the count given to next() and the count in the tab.
struct AMENU {
    _MBOX box;
    _SMHD head[3];
    _SMDEF d0;
    decltype(icons<kShapes>()) shapes;
    _SMDEF d2;
    _MITEM shadow[2];
    _SMDEF d4;
    _MITEM colour;
    _MITEM weight;
    _MITEM15 line;
    _MITEM ends;
};
constexpr AMENU MODULDS = {
    {MBOX_VERSION, 3, IDS_BOX, 110, 281, IDS_BOXHELP},
    {tab(SM_SHAPE, kShapes, 2, 34, IDB_SHAPES, IDB_SHAPESSEL, IDS_TABHELP),
     tab(SM_SHADOW, 2, 38, 34, IDB_SHADOW, IDB_SHADOWSEL, IDS_TABHELP + 1),
     tab(SM_STYLE, 4, 74, 34, IDB_STYLE, IDB_STYLESEL, IDS_TABHELP + 2)},
    next(kShapes),
    icons<kShapes>(),
    next(2),
    {shadow_colour, shadow_item},
    next(3, 1),
    {MIT_COLOR, 0, 0, 27, 110, 104, IDS_COLOURHELP},
    {MIT_LEDIT, 0, 2, 140, 106, 21, IDS_WEIGHTHELP},
    {{MIT_LINE, 0, 2, 166, 106, 58, IDS_LINEHELP}, IDS_LINEHELP + 1},
    {MIT_LENDS, 0, 2, 228, 106, 26, IDS_ENDSHELP},
};
#endif
VX_MBOX_PACKED_END

// ---- the box data ----

using Colours = MB_COLORTEXTS;

// What the measure fields take, in millimetres: a shadow no further than a hand's breadth, a line
// no wider than that, corners rounded up to a metre.
constexpr int32_t kMostShadow = 100, kMostWeight = 100, kMostRadius = 1000;

// A measure field of the line measure with two decimals.
struct Measure {
    char text[8]{};
    char tmplt[8] = "____.__";
    TED ted{};
    // ted keeps pointers to this object's own text and template, so a Measure must not be copied
    // or moved once it is attached.
    void attach(ETD& e)
    {
        static char valid[2] = "9";
        // Six characters fill the six underscores of the template; the point stands in the
        // template alone and is not part of the text.
        std::memset(text, ' ', 6);
        text[6] = '\0';
        ted = TED{text, tmplt, valid, 0, 0, 0, 0, MEA_LINE, 0, 6, 7, 0};
        e = ETD{&ted, 0};
    }
};

// The unit shown beside every measure field.
char unit_text[3] = "mm";
char unit_valid[2] = "x";
// The unit elements of all measure fields point to this one TED, so show_units() changes them
// together.
TED ted_unit{unit_text, unit_text, unit_valid, 0, 0, 0, 0, 0, 0, 2, 2, 0};

// The elements stand in the order of the box's items in MODULDS, and only the address of hd goes
// into mod_mbh. The other box structs follow the same rule.
struct SHADOWBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_SHADOW shd;
};
#ifdef ATTR_RASTER
struct FILLBOX {
    MB_HD hd;
    MB_MEDIT rad;
    MB_COLOR col;
};
struct BORDERBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_LEDIT wt;
    MB_LINE line;
};
#else
struct STYLEBOX {
    MB_HD hd;
    MB_COLOR col;
    MB_LEDIT wt;
    MB_LINE line;
    MB_LENDS ends;
};
#endif

MBHAND mod_mbh{};
int32_t h_cur = 0;  // the current record, in the current base measure
MB_HD mbox_shape{};
SHADOWBOX mbox_shadow{};
Colours shadow_colours;
Measure ted_shadx, ted_shady, ted_lwidth;
// Two fields and a closing null. Their places, 0 for x and 1 for y, are the numbers ev_shadow
// passes to pmo_editr.
ETD* shadow_fields[3] = {};
ETD* weight_fields[2] = {};
#ifdef ATTR_RASTER
FILLBOX mbox_fill{};
BORDERBOX mbox_border{};
Colours fill_colours, border_colours;
Measure ted_radius;
ETD* radius_fields[2] = {};
#else
STYLEBOX mbox_style{};
Colours style_colours;
#endif

// Gives null both for a number out of range and for one without a box, and the callers test for
// that before they draw.
MB_HD* box_of(int16_t sub) { return sub >= 0 && sub < MB_NBOX ? mod_mbh.pmbox[sub] : nullptr; }

// Connects the static box data with mod_mbh. mod_init calls it after mst_mbhand has set up mod_mbh
// and before pmo_alloc. The targets are static, so the pointers hold as long as the module is
// loaded.
void attach_boxes()
{
    mod_mbh.pmbox[SM_SHAPE] = &mbox_shape;
    mod_mbh.pmbox[SM_SHADOW] = &mbox_shadow.hd;
    shadow_colours.attach(mbox_shadow.col);
    ted_shadx.attach(mbox_shadow.shd.tx);
    ted_shady.attach(mbox_shadow.shd.ty);
    mbox_shadow.shd.mx = mbox_shadow.shd.my = ETD{&ted_unit, 0};
    shadow_fields[0] = &mbox_shadow.shd.tx;
    shadow_fields[1] = &mbox_shadow.shd.ty;
    mod_mbh.pmbed[SM_SHADOW] = shadow_fields;
#ifdef ATTR_RASTER
    mod_mbh.pmbox[SM_STYLE] = &mbox_fill.hd;
    mod_mbh.pmbox[SM_BORDER] = &mbox_border.hd;
    fill_colours.attach(mbox_fill.col);
    border_colours.attach(mbox_border.col);
    ted_radius.attach(mbox_fill.rad.t);
    mbox_fill.rad.m = ETD{&ted_unit, 0};
    radius_fields[0] = &mbox_fill.rad.t;
    mod_mbh.pmbed[SM_STYLE] = radius_fields;
    ted_lwidth.attach(mbox_border.wt.t);
    mbox_border.wt.m = ETD{&ted_unit, 0};
    weight_fields[0] = &mbox_border.wt.t;
    mod_mbh.pmbed[SM_BORDER] = weight_fields;
#else
    mod_mbh.pmbox[SM_STYLE] = &mbox_style.hd;
    style_colours.attach(mbox_style.col);
    ted_lwidth.attach(mbox_style.wt.t);
    mbox_style.wt.m = ETD{&ted_unit, 0};
    weight_fields[0] = &mbox_style.wt.t;
    mod_mbh.pmbed[SM_STYLE] = weight_fields;
#endif
}

#ifdef ATTR_RASTER
// Ends with -1. The first entry has a special part: mbox_upall fetches the default along with it.
constexpr int16_t snum[] = {SM_SHAPE, SM_SHADOW, SM_STYLE, SM_BORDER, -1};
int32_t& default_handle() { return pmmpb->hraf; }
#else
constexpr int16_t snum[] = {SM_SHAPE, SM_SHADOW, SM_STYLE, -1};
// Returned by reference, so that rec_copy can store a new handle straight into the program's
// settings.
int32_t& default_handle() { return pmmpb->hlif; }
#endif

uint32_t ldef_bits(LDEF l)
{
    // The bits are copied and not reached through a cast pointer, which the aliasing rules forbid.
    // Since both directions copy between the two types, LDEF must be exactly four bytes.
    uint32_t v = 0;
    std::memcpy(&v, &l, sizeof v);
    return v;
}
LDEF bits_ldef(uint32_t v)
{
    LDEF l{};
    std::memcpy(&l, &v, sizeof l);
    return l;
}
// The bits of mask taken from `from`, the others kept.
LDEF merge(LDEF into, LDEF from, uint32_t mask)
{
    // With into 0x0205, from 0x0402 and mask 0x0003 the kept part is 0x0204 and the taken part
    // 0x0002, giving 0x0206.
    return bits_ldef((ldef_bits(into) & ~mask) | (ldef_bits(from) & mask));
}

// ---- the current record and the program default ----

// dir 1: the current record to the default; 0: the default to the current record (made when
// there is none yet). Each is held in its own base measure.
int32_t rec_copy(int16_t dir)
{
    // A reference, because a first copy has to store its handle here. The work is done on a
    // duplicate, so a failure before the swap leaves the target's old contents in place.
    int32_t& target = dir ? default_handle() : h_cur;
    const int32_t source = dir ? h_cur : default_handle();
    const MEASURE from = dir ? mca_basem() : pmmpb->basem;
    const MEASURE to = dir ? pmmpb->basem : mca_basem();
    // Nothing to copy from: for direction 1 no current record was made yet, for direction 0 the
    // program has no default.
    if (!source)
        return -21;
    int32_t dup = 0;
    int32_t r = emm_dup(source, &dup);
    if (r < 0)
        return r;
    // With no target yet, the converted duplicate itself becomes the target and must not be
    // released.
    if ((r = mca_bmobj(dup, from, to, 0)) >= 0 && !target) {
        target = dup;
        return 0;
    }
    if (r >= 0)
        r = emm_swap(dup, target);
    // After the swap dup holds the old contents, after a failed step the unused copy; in both
    // cases it is done with.
    if (emm_rel(dup) < 0)
        return -16;
    return r < 0 ? r : 0;
}

int32_t read_cur(REC* rec) { return emm_get(h_cur, 0, sizeof *rec, rec); }

// ---- box states and the current record ----

void show_units()
{
    // The unit has room for two characters. A shorter name is filled up with blanks, so that
    // nothing of the previous unit stays visible, and a missing name gives two blanks.
    const char* name = mca_mname(MEA_LINE);
    unit_text[0] = name && name[0] ? name[0] : ' ';
    unit_text[1] = name && name[0] && name[1] ? name[1] : ' ';
    unit_text[2] = '\0';
}

// The box's states into the current record, then into the default.
int32_t par_update(int16_t sub)
{
    if (!h_cur)
        return -21;
    // The record is read first because a box sets only its own fields; the rest must go back
    // unchanged.
    REC rec{};
    int32_t r = read_cur(&rec);
    if (r < 0)
        return r;
    switch (sub) {
    case SM_SHAPE: {
        // With -1 the call asks which shape button is on instead of setting one; that number is
        // the shape stored.
        const uint16_t type = uint16_t(pmo_xrbut(&mbox_shape, -1, kShapeMask, 0));
#ifdef ATTR_RASTER
        rec.ratype = type;
#else
        rec.lntype = type;
#endif
        break;
    }
    case SM_SHADOW:
        rec.srast = pmo_mtor(&mbox_shadow.col);
        rec.shadx = uint32_t(ted_shadx.ted.n);
        rec.shady = uint32_t(ted_shady.ted.n);
        rec.shdir = uint16_t(mbox_shadow.shd.sel);
        break;
#ifdef ATTR_RASTER
    case SM_STYLE:
        rec.arast = pmo_mtor(&mbox_fill.col);
        rec.yrad = uint32_t(ted_radius.ted.n);
        // The box has a single radius field, so both radii always get the same value here.
        rec.xrad = rec.yrad;
        break;
    case SM_BORDER:
        rec.lrast = pmo_mtor(&mbox_border.col);
        // The line's width comes back through the first argument and its other attributes as the
        // result. A null stands for the line ends, which this box doesn't have.
        rec.ldef = pmo_mtol(&rec.lwidth, &mbox_border.line, nullptr, &ted_lwidth.ted);
        break;
#else
    case SM_STYLE:
        rec.lrast = pmo_mtor(&mbox_style.col);
        rec.ldef = pmo_mtol(&rec.lwidth, &mbox_style.line, &mbox_style.ends, &ted_lwidth.ted);
        // pmo_mtol replaces the whole definition, so these two fields, for which the box has no
        // element, must be set after it.
        rec.ldef.ljoin = 0;
        rec.ldef.ftype = 2;
        break;
#endif
    default: return 0;
    }
    // The current record has to be written first, since rec_copy(1) makes the default from it.
    if ((r = emm_put(h_cur, 0, sizeof rec, &rec)) < 0 || (r = rec_copy(1)) < 0)
        return r;
    return evn_update(0);
}

// The current record into box sub's elements (fetch: the default into the record first).
int32_t mbox_update(int16_t sub, int16_t draw, int16_t fetch)
{
    MB_HD* box = box_of(sub);
    if (!box)
        return -20;
    int32_t r = 0;
    // A missing current record is made from the default even when the caller asked for no fetch,
    // so the read below has something to read.
    if ((fetch || !h_cur) && (r = rec_copy(0)) < 0)
        return r;
    REC rec{};
    if ((r = read_cur(&rec)) < 0)
        return r;
    switch (sub) {
    case SM_SHAPE:
#ifdef ATTR_RASTER
        pmo_rbut(box, int16_t(rec.ratype), kShapeMask, 0);
#else
        pmo_rbut(box, int16_t(rec.lntype), kShapeMask, 0);
#endif
        break;
    case SM_SHADOW:
        pmo_rtom(rec.srast, &mbox_shadow.col);
        ted_shadx.ted.n = int32_t(rec.shadx);
        ted_shady.ted.n = int32_t(rec.shady);
        mbox_shadow.shd.sel = int16_t(rec.shdir);
        break;
#ifdef ATTR_RASTER
    case SM_STYLE:
        pmo_rtom(rec.arast, &mbox_fill.col);
        // One radius is enough to fill the field, as par_update stores the same value in both.
        ted_radius.ted.n = int32_t(rec.xrad);
        break;
    case SM_BORDER:
        pmo_rtom(rec.lrast, &mbox_border.col);
        pmo_ltom(rec.ldef, rec.lwidth, &mbox_border.line, nullptr, &ted_lwidth.ted);
        break;
#else
    case SM_STYLE:
        pmo_rtom(rec.lrast, &mbox_style.col);
        pmo_ltom(rec.ldef, rec.lwidth, &mbox_style.line, &mbox_style.ends, &ted_lwidth.ted);
        break;
#endif
    default: break;
    }
    // Comes after the numbers were put into the TEDs and before drawing, so that the fields show
    // the new values.
    pmo_efset(&mod_mbh, sub, -1);
    if (draw)
        DRAW_SM(box);
    return 0;
}

int32_t mbox_upall(int16_t draw)
{
    for (const int16_t* s = snum; *s >= 0; ++s) {
        // Only the first box fetches the default; the others then read the record it has just
        // filled. Fetching for each box would repeat the same copy and conversion.
        const int32_t r = mbox_update(*s, draw, s == snum);
        if (r < 0)
            return r;
    }
    return 0;
}

// ---- the frames ----

// Copies the changed attributes of the current record into one selected frame of the kind.
int32_t frchange(FFPB* p)
{
    // The mask itself travels in the pointer, so there is no object behind par and it must not be
    // dereferenced.
    const auto mask = uint32_t(reinterpret_cast<uintptr_t>(p->par));
    // Marking comes before either of the frame's records is written, and a failure here leaves the
    // frame untouched.
    int32_t r = dom_mark(p->d.hfrh);
    REC cur{}, rec{};
    if (r < 0 || (r = read_cur(&cur)) < 0 || (r = emm_get(p->d.hdat, 0, sizeof rec, &rec)) < 0)
        return r;
    // Only fields whose bit is set are taken over. Frames that differ in other attributes keep
    // their differences, so changing the colour of a mixed selection doesn't make their weights
    // alike.
    if (mask & CH_TYPE) {
#ifdef ATTR_RASTER
        rec.ratype = cur.ratype;
#else
        rec.lntype = cur.lntype;
#endif
    }
    if (mask & CH_SRAST)
        rec.srast = cur.srast;
    if (mask & CH_SHADXY) {
        rec.shadx = cur.shadx;
        rec.shady = cur.shady;
    }
    if (mask & CH_SHDIR)
        rec.shdir = cur.shdir;
    if (mask & CH_LRAST)
        rec.lrast = cur.lrast;
    if (mask & CH_LWIDTH)
        rec.lwidth = cur.lwidth;
    // The line definition packs several attributes in one word, so only the style bits are
    // exchanged and the frame's own line ends survive.
    if (mask & CH_STYLE)
        rec.ldef = merge(rec.ldef, cur.ldef, LD_STYLE);
#ifdef ATTR_RASTER
    if (mask & CH_FILL)
        rec.arast = cur.arast;
    if (mask & CH_RADIUS)
        rec.xrad = rec.yrad = cur.xrad;
#else
    if (mask & CH_START)
        rec.ldef = merge(rec.ldef, cur.ldef, LD_START);
    if (mask & CH_END)
        rec.ldef = merge(rec.ldef, cur.ldef, LD_END);
#endif
    if ((r = emm_put(p->d.hdat, 0, sizeof rec, &rec)) < 0)
        return r;
    FRH frh{};
    if ((r = emm_get(p->d.hfrh, 0, sizeof frh, &frh)) < 0)
        return r;
    // Zeroed after each change, whichever attribute it was; the rest of the frame's record goes
    // back as read.
    frh.owidth = 0;
    return emm_put(p->d.hfrh, 0, sizeof frh, &frh);
}

// ---- box handlers: each answers the change mask of what it changed ----

uint32_t ev_colour(EVD* evd, MB_COLOR* col, uint32_t bit)
{
    // A 0 means that no colour was changed, and ev_mbox then leaves the frames alone.
    return pmo_raster(&mod_mbh, col, int16_t(evd->t.spec2), int16_t(evd->slpos)) ? bit : 0;
}

uint32_t ev_shape(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    // Besides the icons nothing in this box has an effect, and a number past the last shape must
    // not reach the button mask.
    if (evd->t.spec1 != MIT_ICON || item >= kShapes)
        return 0;
    pmo_rbut(&mbox_shape, item, kShapeMask, 1);
    return CH_TYPE;
}

uint32_t ev_shadow(EVD* evd)
{
    if (evd->t.spec1 == MIT_COLOR)
        return ev_colour(evd, &mbox_shadow.col, CH_SRAST);
    if (evd->t.spec1 != MIT_SHADOW)
        return 0;
    const int16_t item = int16_t(evd->t.spec2);
    // Items 9 and 10 belong to the first field, x, and 11 and 12 to the second, y: a click on item
    // 11 edits ted_shady. Items 0 to 8 are the shadow directions handled below.
    if (item >= 9 && item <= 12)
        return pmo_editr(&mod_mbh, item <= 10 ? 0 : 1, 0, mst_mm(kMostShadow)) ? CH_SHADXY : 0;
    if (item < 0 || item > 8)
        return 0;
    mbox_shadow.shd.sel = item;
    DRAW_SM(&mbox_shadow.hd);
    return CH_SHDIR;
}

// The line element, for either module's box holding it.
uint32_t ev_line(EVD* evd, MB_HD* box, MB_LINE* line)
{
    const int16_t item = int16_t(evd->t.spec2);
    pmo_line(&mod_mbh, line, &ted_lwidth.ted, item);
    DRAW_SM(box);
    // Items below 8 choose a weight and those from 8 on a style, so a frame takes over just the
    // one that was clicked.
    return item >= 8 ? CH_STYLE : CH_LWIDTH;
}

#ifdef ATTR_RASTER
uint32_t ev_fill(EVD* evd)
{
    if (evd->t.spec1 == MIT_COLOR)
        return ev_colour(evd, &mbox_fill.col, CH_FILL);
    // Field 0 is the only entry in radius_fields; the value may go up to kMostRadius, converted by
    // mst_mm.
    if (evd->t.spec1 == MIT_MEDIT)
        return pmo_editr(&mod_mbh, 0, 0, mst_mm(kMostRadius)) ? CH_RADIUS : 0;
    return 0;
}

uint32_t ev_border(EVD* evd)
{
    switch (evd->t.spec1) {
    case MIT_COLOR: return ev_colour(evd, &mbox_border.col, CH_LRAST);
    // Field 0 is the weight, the only entry in this box's field list.
    case MIT_LEDIT: return pmo_editr(&mod_mbh, 0, 0, mst_mm(kMostWeight)) ? CH_LWIDTH : 0;
    case MIT_LINE: return ev_line(evd, &mbox_border.hd, &mbox_border.line);
    default: return 0;
    }
}
#else
uint32_t ev_style(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    switch (evd->t.spec1) {
    case MIT_COLOR: return ev_colour(evd, &mbox_style.col, CH_LRAST);
    case MIT_LEDIT: return pmo_editr(&mod_mbh, 0, 0, mst_mm(kMostWeight)) ? CH_LWIDTH : 0;
    case MIT_LINE: return ev_line(evd, &mbox_style.hd, &mbox_style.line);
    case MIT_LENDS: {
        uint32_t mask = 0;
        // Items 0 to 2 choose the start and 3 to 5 the end of the line. Item 4 sets esel to 1 and
        // answers CH_END; a number outside both ranges changes nothing and leaves the mask 0.
        if (item >= 0 && item <= 2) {
            mbox_style.ends.ssel = item;
            mask = CH_START;
        } else if (item >= 3 && item <= 5) {
            mbox_style.ends.esel = int16_t(item - 3);
            mask = CH_END;
        }
        DRAW_SM(&mbox_style.hd);
        return mask;
    }
    default: return 0;
    }
}
#endif

// A click passes through four stages: the handler changes the box's elements, par_update stores
// them in the current record and the default, frchange copies the fields named by the mask into
// the selected frames, and mbox_upall fills the boxes again from the default.
int32_t ev_mbox(EVD* evd)
{
    const int16_t sub = int16_t(evd->t.spec0);
    uint32_t mask = 0;
    switch (sub) {
    case SM_SHAPE: mask = ev_shape(evd); break;
    case SM_SHADOW: mask = ev_shadow(evd); break;
#ifdef ATTR_RASTER
    case SM_STYLE: mask = ev_fill(evd); break;
    case SM_BORDER: mask = ev_border(evd); break;
#else
    case SM_STYLE: mask = ev_style(evd); break;
#endif
    default: return 0;
    }
    int32_t r = par_update(sub);
    // frchange reads the current record, so par_update must have succeeded before. Without an open
    // document only the default changes.
    if (mask && r >= 0 && pgm_gchdoc())
        r = fre_func(0, FFC_REDRAW | FFC_CHANGE, kFrameMask, FRS_SELECTED, nullptr, frchange,
                     reinterpret_cast<void*>(uintptr_t(mask)), nullptr);
    // Run even after an error, so that the boxes show what is really stored. The earlier error is
    // the one reported.
    const int32_t shown = mbox_upall(1);
    if (r >= 0)
        r = shown;
    // Having no frame of this kind selected is normal, since the click then just sets the default
    // for new frames.
    if (r < 0 && r != FRE_NOFRAME)
        fom_stat(r);
    return 0;
}

// ---- events ----

int32_t ev_clip(EVD* evd) { return evn_cldefault(evd); }

int32_t ev_key(EVD* evd)
{
    // pmo_key gets the address of a copy, so the event keeps the key code it came with.
    uint16_t kcode = uint16_t(evd->kcode);
    pmo_key(0, &kcode, nullptr);
    return 0;
}

int32_t ev_intern(EVD* evd)
{
    if (evd->t.spec1 != 9)
        return EV_NOTCONSUMED;
    // The unit's name is refreshed before the boxes are drawn, so that numbers and unit change
    // together.
    show_units();
    fom_stat(mbox_upall(1));
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    // The event also arrives when another module is chosen, and then nothing here may change.
    if (evd->t.spec2 != mod_mbh.modnum)
        return 0;
    evd->actsub = mod_mbh.actsub;
    show_units();
    fom_stat(mbox_upall(1));
    // Set before evn_update, so that those who are told of the update already find this module's
    // frame type.
    pmmpb->ftype = kFrameType;
    evn_update(0);
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    const int16_t sub = int16_t(evd->t.spec2);
    MB_HD* box = box_of(sub);
    if (!box)
        return 0;
    // The box is remembered in mod_mbh, and ev_modchg hands it back when the module is chosen
    // again.
    mod_mbh.actsub = uint8_t(sub);
    evd->actsub = uint8_t(sub);
    DRAW_SM(box);
    return 0;
}

// A handler's place in the table decides which events reach it, so the nulls must stay: ev_clip is
// at place 8, ev_key at 9, ev_intern at 10 and ev_modchg, ev_subchg and ev_mbox at 13 to 15.
const EVTAB events = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, ev_key,
                       ev_intern, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                      nullptr,
                      0};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    // pfnc and pmmpb are set before the calls that follow, and default_handle() reads pmmpb
    // without testing it.
    pfnc = xm->pfnc;
    pmmpb = set_mmpb();
    mst_mbhand(&mod_mbh, kId, 0, &MODULDS);
    xm->mod_id = kId;
    xm->mod_xid = 0;
    // No record is made yet; the first mbox_update copies the program's default into a new one.
    h_cur = 0;
    std::strcpy(unit_text, "mm");
    attach_boxes();
#ifdef ATTR_RASTER
    // This module finds its bitmaps by name, the line module by number, so the two resource files
    // are not interchangeable.
    mod_mbh.nrmbmp = LoadBitmapA(_hModule, "NormModule");
    mod_mbh.selbmp = LoadBitmapA(_hModule, "SelModule");
#else
    mod_mbh.nrmbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(1));
    mod_mbh.selbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(2));
#endif
    const int32_t r = pmo_alloc(&mod_mbh, reinterpret_cast<intptr_t>(_hModule));
    if (r < 0) {
#ifdef ATTR_RASTER
        fom_stat(r);
#else
        fom_stat(-4);
#endif
        // The bitmaps were loaded before the allocation failed, so they are deleted here. Either
        // may be null if its loading failed.
        for (HBITMAP* b : {&mod_mbh.nrmbmp, &mod_mbh.selbmp})
            if (*b)
                DeleteObject(*b);
        // Cleared so that no handle to a deleted bitmap stays behind in mod_mbh.
        mod_mbh.nrmbmp = mod_mbh.selbmp = nullptr;
        return -1;
    }
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // Only the module's own record is released. The default belongs to the program's settings and
    // outlives the module.
    if (h_cur)
        emm_rel(h_cur);
    h_cur = 0;
    return mst_exit(&mod_mbh);
}

int32_t mod_reloc(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(events, evd); }

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, int(XM_NAMELEN), buf); }
