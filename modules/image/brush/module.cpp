// The brush module: its place in the module bar with two boxes (the 20 brushes and Undo; the
// colour element) and the events that paint into pictures in the document window.

#include "brush.h"
#include "brushres.h"
#include "mstart.h"
#include "vxk/colour.h"
#include "vxk/elements.h"
#include "vxk/modules.h"
#include "vxk/params.h"

BrushBox mbox_brush{};
ColourBox mbox_colour{};
MBHAND mod_mbh{};
Painting ps{};

namespace {

constexpr uint32_t kBrushId = vx_fourcc("BRUS");
constexpr int16_t kBoxBrushes = 0, kBoxColour = 2;

// Places a button in a grid three across with a step of 37: item 20 lands at x = 20 % 3 * 37 = 74,
// y = rows[6] = 245, with help id 35 + 20 = 55.
constexpr _MITEM cell(int16_t item)
{
    constexpr int16_t rows[7] = {23, 60, 97, 134, 171, 208, 245};
    return _MITEM{MIT_ICON, item, int16_t(item % 3 * 37), rows[item / 3], 36, 36, int16_t(IDS_BUTTONHELP + item)};
}

// Packed, because the box is handed to mst_mbhand as one block. The lengths in d0 and d2 cover
// themselves, their items and the pad: 4 + 21 * 14 + 2 = 300 and 4 + 14 + 2 = 20. Another button
// changes d0's length, the count in its head and the assertion together.
VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head[2];
    _SMDEF d0;
    _MITEM buttons[21];
    int16_t pad0;
    _SMDEF d2;
    _MITEM colour;
    int16_t pad2;
};
VX_MBOX_PACKED_END
static_assert(sizeof(BoxDef) == 14 + 2 * 22 + 300 + 20);

constexpr BoxDef boxdef = {
    {MBOX_VERSION, 2, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{kBoxBrushes, 21, 2, 2, 25, 21, IDB_BRUSHES, IDB_BRUSHESSEL, IDS_GROUPHELP},
     {kBoxColour, 1, 29, 2, 25, 21, IDB_COLOUR, IDB_COLOURSEL, IDS_COLOURGROUPHELP}},
    {300},
    {cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6), cell(7), cell(8), cell(9), cell(10),
     cell(11), cell(12), cell(13), cell(14), cell(15), cell(16), cell(17), cell(18), cell(19), cell(20)},
    0,
    {20},
    {MIT_COLOR, 0, 2, 25, 106, 129, IDS_COLOURHELP},
    0,
};

MB_COLORTEXTS colour_texts;

// Whether the event is this module's to take.
bool ours(const EVD* evd) { return evd->defmod == mod_mbh.modnum || evd->t.type == EV_MODCHG; }

void refresh_colour()
{
    pmo_raster(&mod_mbh, &mbox_colour.col, -1, 0);
    read_colour();
}

int32_t ev_window(EVD* evd)
{
    if (evd->msgtyp == 20 && ps.action && evd->hwnd == ps.wh)
        b_redraw(evd, false);
    return EV_NOTCONSUMED;
}

int32_t ev_intern(EVD* evd)
{
    // 4 ends painting and drops the undo copy; 5 and 9 only renew painting that is under way, as
    // an internal redraw, which goes back to the same frame instead of looking under the mouse.
    switch (evd->t.spec1) {
    case 4:
        b_leave(true, false);
        b_freeundo();
        break;
    case 5:
    case 9:
        if (ps.action)
            b_redraw(evd, true);
        break;
    default: break;
    }
    return EV_NOTCONSUMED;
}

int32_t ev_modchg(EVD* evd)
{
    // Another module takes over, so the strokes go into the picture first. A write-back that fails
    // is reported but does not keep painting mode alive.
    if (evd->t.spec2 != mod_mbh.modnum) {
        b_leave(true, false);
        b_freeundo();
        return EV_NOTCONSUMED;
    }
    if (evd->t.spec0 == 0) {
        refresh_colour();
        DRAW_SM(&mbox_colour.hd);
        pmmpb->femode = 1;
    }
    evd->actmod = mod_mbh.modnum;
    evd->actsub = mod_mbh.actsub;
    pmo_efset(&mod_mbh, mod_mbh.actsub, -1);
    DRAW_SM(mod_mbh.pmbox[mod_mbh.actsub]);
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    const int16_t sub = int16_t(evd->t.spec2);
    if (sub != kBoxBrushes && sub != kBoxColour)
        return 0;
    mod_mbh.actsub = uint8_t(sub);
    evd->actsub = uint8_t(sub);
    pmo_efset(&mod_mbh, sub, -1);
    DRAW_SM(mod_mbh.pmbox[sub]);
    return 0;
}

int32_t ev_mbox(EVD* evd)
{
    if (evd->t.spec1 == MIT_COLOR) {
        if (pmo_raster(&mod_mbh, &mbox_colour.col, int16_t(evd->t.spec2), int16_t(evd->slpos)))
            read_colour();
        return 0;
    }
    if (evd->t.spec0 != kBoxBrushes || evd->t.spec1 != MIT_ICON)
        return 0;
    // Buttons 0 to 19 are brushes and 20 is Undo; other numbers do nothing. Only Undo answers a
    // status, so only it goes through error.
    const int n = int(evd->t.spec2);
    if (n == kUndo)
        error(b_undo());
    else if (n >= 0 && n < kBrushes)
        b_sbrush(n);
    return 0;
}

}  // namespace

void read_colour() { ps.rast = pmo_mtor(&mbox_colour.col); }

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    // Cleared before refresh_colour and b_sbrush put the starting colour and brush into it. Those
    // two work on the boxes and so wait until mst_init has succeeded.
    ps = Painting{};
    mst_mbhand(&mod_mbh, kBrushId, 0, &boxdef);
    mbox_brush = BrushBox{};
    colour_texts.attach(mbox_colour.col);
    mbox_colour.hd = MB_HD{};
    mod_mbh.pmbox[kBoxBrushes] = &mbox_brush.hd;
    mod_mbh.pmbox[kBoxColour] = &mbox_colour.hd;
    if (mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL) < 0)
        return -1;
    refresh_colour();
    b_sbrush(0);
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // The module is going, so painting mode ends even when the strokes cannot be written.
    b_leave(true, false);
    b_freeundo();
    mst_exit(&mod_mbh);
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    // A module change passes whichever module is the default; this is how ev_modchg learns that it
    // has to end painting.
    if (!ours(evd))
        return EV_NOTCONSUMED;
    switch (evd->t.type) {
    case EV_MPOS: return b_mpos(evd);
    case EV_CLICK: return b_paint(evd);
    case EV_MCLICK: {
        // Shift alone picks a colour and is swallowed, so that no other module takes the click.
        return shift_alone(evd->shift) ? b_paint(evd) : EV_NOTCONSUMED;
    }
    case EV_WINDOW: return ev_window(evd);
    case EV_CLIP: return evn_cldefault(evd);
    case EV_INTERN: return ev_intern(evd);
    case EV_MODCHG: return ev_modchg(evd);
    case EV_SUBCHG: return ev_subchg(evd);
    case EV_MBOX: return ev_mbox(evd);
    default: return EV_NOTCONSUMED;
    }
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 40, buf); }
