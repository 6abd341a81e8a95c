// The vector editor's side of the module interface: its place in the module bar with five boxes,
// its window classes and cursors, and the events it takes while its window is open.

#include <cstring>

#include "mstart.h"
#include "vector.h"
#include "vectorres.h"
#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/clipboard.h"
#include "vxk/colour.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/keycode.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/measure.h"
#include "vxk/ted.h"
#include "vxwin.h"

namespace vec {

namespace {

// Box numbers.
constexpr int16_t SM_TOOLS = 0, SM_PREDEF = 2, SM_PATH = 4, SM_FILL = 6, SM_BORDER = 7;
// The counts size the arrays in VMENU and are also given to the tabs; kShapes is the upper limit
// for a clicked shape as well.
constexpr int kTools = 18, kShapes = 15, kPath = 16;

// Tools items.
constexpr int TL_OPEN = 0, TL_MAGNIFY = 2, TL_CLOSE = 3, TL_FULLVIEW = 5, TL_GROUP = 6, TL_UNGROUP = 7, TL_SHRINK = 9,
              TL_JOIN = 10, TL_SETTINGS = 11, TL_TRANSFORM = 12, TL_ROTATE = 13, TL_PROPORTIONAL = 14, TL_CREATE = 15, TL_SELECT = 16, TL_COPY = 17, TL_BACK = 18,
              TL_FRONT = 19, TL_DELETE = 20;


// An item's cell: three columns, the tools box's third row a pixel lower.
constexpr _MITEM cell(int16_t item, int16_t help, bool tools = false)
{
    // Item 7 stands in row 2, column 1: x is 37 and y is 97, or 98 in the tools box. The table has
    // seven rows, so 20 is the highest item number.
    constexpr int16_t rows[7] = {23, 60, 97, 134, 171, 208, 245};
    const int16_t row = item / 3;
    return _MITEM{MIT_ICON, item, int16_t(item % 3 * 37), int16_t(rows[row] + (tools && row == 2 ? 1 : 0)), 36, 36, help};
}
constexpr _SMHD tab(int16_t sub, int16_t n, int16_t x, int16_t w, int32_t nrm, int32_t sel, int16_t help)
{
    // The tabs share their top and height; x and width alone place them in the bar.
    return _SMHD{sub, n, x, 2, w, 21, nrm, sel, help};
}

// The structure is one continuous block of menu data, so its members must follow each other
// without gaps from the compiler; the size check below guards that.
VX_MBOX_PACKED_BEGIN
struct VMENU {
    _MBOX box;
    _SMHD head[5];
    _SMDEF d0;
    _MITEM tools[kTools];
    _SMDEF d2;
    _MITEM shapes[kShapes];
    // Fills the box up to a multiple of four: 4 bytes of _SMDEF and 15 items of 14 make 214, with
    // the padding 216.
    int16_t pad2;
    _SMDEF d4;
    _MITEM path[kPath];
    _SMDEF d6;
    _MITEM fill;
    int16_t pad6;
    _SMDEF d7;
    _MITEM pencolor;
    _MITEM width;
    _MITEM15 line;
    _MITEM ends;
    int16_t pad7;
};
VX_MBOX_PACKED_END
static_assert(sizeof(VMENU) == 14 + 5 * 22 + 256 + 216 + 228 + 20 + 64);

// The number opening each box's data is its size in bytes, padding included. Adding an item means
// changing that number, the item count and the size check together; the tools box has 4 + 18 * 14
// = 256.
constexpr VMENU vectorMenu = {
    {MBOX_VERSION, 5, IDS_BOX, 110, 281, IDS_BOXHELP},
    {tab(SM_TOOLS, kTools, 2, 25, IDB_TOOLS, IDB_TOOLSSEL, 33), tab(SM_PREDEF, kShapes, 29, 25, IDB_SHAPES, IDB_SHAPESSEL, 34),
     tab(SM_PATH, kPath, 56, 25, IDB_PATH, IDB_PATHSEL, 35), tab(SM_FILL, 1, 83, 12, IDB_FILL, IDB_FILLSEL, 36),
     tab(SM_BORDER, 4, 96, 12, IDB_BORDER, IDB_BORDERSEL, 37)},
    {256},
    {cell(0, 38, true), cell(2, 39, true), cell(3, 40, true), cell(5, 41, true), cell(6, 117, true), cell(7, 118, true),
     cell(9, 42, true), cell(10, 43, true), cell(11, 44, true), cell(12, 45, true), cell(13, 46, true),
     cell(14, 47, true), cell(15, 48, true), cell(16, 49, true), cell(17, 50, true), cell(18, 51, true),
     cell(19, 52, true), cell(20, 53, true)},
    {216},
    {cell(0, 54), cell(1, 55), cell(2, 56), cell(3, 57), cell(4, 58), cell(5, 59), cell(6, 60), cell(7, 61),
     cell(8, 62), cell(9, 63), cell(10, 64), cell(11, 65), cell(12, 66), cell(13, 67), cell(14, 68)},
    0,
    {228},
    {cell(0, 69), cell(1, 70), cell(2, 71), cell(5, 72), cell(6, 73), cell(7, 74), cell(8, 75), cell(9, 76),
     cell(10, 77), cell(11, 78), cell(12, 79), cell(13, 80), cell(15, 81), cell(16, 82), cell(17, 83), cell(20, 84)},
    {20},
    {MIT_COLOR, 0, 2, 25, 106, 125, 89},
    0,
    {64},
    {MIT_COLOR, 0, 2, 25, 106, 125, 94},
    {MIT_LEDIT, 0, 37, 171, 72, 24, 95},
    {{MIT_LINE, 0, 2, 193, 106, 56, 95}, 103},
    {MIT_LENDS, 0, 2, 251, 106, 27, 111},
    0,
};

// ---- the box data ----

struct COLORBOX {
    MB_HD hd;
    MB_COLOR clr;
};
// What the border box shows: colour, weight, line style and ends. par_update and mbox_getsettings
// read the line attributes from here, the weight itself from ted_lwidth.n.
struct PENBOX {
    MB_HD hd;
    MB_COLOR clr;
    MB_LEDIT lwidth;
    MB_LINE lws;
    MB_LENDS le;
};

MB_HD mbox_tools{}, mbox_predef{}, mbox_path{};
COLORBOX mbox_color{};
PENBOX mbox_pencolor{};
MB_COLORTEXTS ted_scol, ted_lcol;
char lwidth_text[8] = "  000", lwidth_tmpl[8] = "___.__", lwidth_valid[2] = "9";
char l_text[3] = "mm", l_tmpl[4] = " __", l_valid[2] = "x";
// ted_lwidth.n holds the line weight in base units, independent of the frame's size; it is
// converted when a record is read or written.
TED ted_lwidth{lwidth_text, lwidth_tmpl, lwidth_valid, 0, 0, 0, 0, MEA_LINE, 0, 5, 6, 0};
TED ted_l{l_text, l_tmpl, l_valid, 0, 0, 0, 0, 0, 0, 2, 3, 0};
// attach_boxes fills the first entry with the weight field, and the second stays null.
ETD* etdl_pencolor[2] = {};

// ---- events ----

// An action button lit while it runs; with `around`, the lit tool is cleared meanwhile.
template <class F>
void action(int item, bool around, F work)
{
    // The work runs to its end between lighting and clearing, dialogs included. oldbut is read
    // again afterwards, so a tool changed by the work is the one lit.
    if (around)
        pmo_desel(&mbox_tools, uint8_t(oldbut), 1);
    pmo_sel(&mbox_tools, uint8_t(item), 1);
    work();
    pmo_desel(&mbox_tools, uint8_t(item), 1);
    if (around)
        pmo_sel(&mbox_tools, uint8_t(oldbut), 1);
}

// The operation, or the module's alert when fewer than `need` objects are selected.
template <class F>
void on_selection(int32_t need, F op)
{
    // With too few objects op is not called and stat keeps its value; the alert differs between
    // one and several objects needed.
    if (sel_count() < need)
        vec_alert(need > 1 ? 3 : 2);
    else
        stat = op();
}

// The dialog on rec with ob.man at man meanwhile; apply after OK.
template <class R, class F>
int32_t on_dialog(int32_t man, const char* name, DLGPROC proc, R* rec, F apply)
{
    // The dialog edits *rec in place and apply then reads it, with ob.man still at the dialog's
    // value. Cancel returns the present stat, so the assignment in on_selection changes nothing.
    const int32_t oldman = ob.man;
    ob.man = man;
    const int32_t st = vec_dialog(name, proc, reinterpret_cast<LPARAM>(rec)) ? apply() : stat;
    ob.man = oldman;
    return st;
}

// The whole frame shown, the box's item lit meanwhile.
void full_view(MB_HD* box, int item)
{
    pmo_sel(box, uint8_t(item), 1);
    // zoom and cur_size must be set first, because wpSize works out the window's layout anew from
    // them.
    zoom = CLR{0, 0, kFull, kFull};
    cur_size = total_size;
    wpSize(ord._sys.hwnd, 0, 0, 0);
    InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
    pmo_desel(box, uint8_t(item), 1);
}

// Handles a click in the tools box. Most items either switch ob.man and the lit tool, or run one
// operation with their button lit for as long as it lasts.
int32_t ev_mbox_tools(EVD* evd)
{
    if (diaOpen) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    const int item = evd->t.spec2;
    // Without a window Open is the one item that answers.
    if (evd->t.spec1 != MIT_ICON || (noWindow && item != TL_OPEN))
        return 0;
    switch (item) {
    case TL_OPEN: {
        if (!noWindow)
            return 0;
        pmo_sel(&mbox_tools, TL_OPEN, 1);
        HCURSOR old = SetCursor(waitCur);
        // noWindow is cleared on success alone; after a failure the other boxes keep ignoring
        // their clicks.
        if (CreateVectWindow() == 1)
            noWindow = 0;
        SetCursor(old);
        pmo_desel(&mbox_tools, TL_OPEN, 1);
        return 0;
    }
    case TL_CLOSE:
        pmo_sel(&mbox_tools, TL_CLOSE, 1);
        close_editor();
        pmo_desel(&mbox_tools, TL_CLOSE, 1);
        return 0;
    case TL_MAGNIFY:
        // A second click on Magnify goes back to selecting.
        if (ob.man == MAN_MAGNIFY) {
            ChangeSubmenu(SM_TOOLS, oldbut, TL_SELECT);
            ob.man = MAN_SELECT;
            ob.numkey = 0;
        } else {
            ChangeSubmenu(SM_TOOLS, oldbut, TL_MAGNIFY);
            ob.man = MAN_MAGNIFY;
        }
        return 0;
    case TL_GROUP:
        // Grouping and joining need two objects, the other selection tools one. The current tool
        // stays lit, as it is still the active one.
        action(item, false, [] { on_selection(2, group_objects); });
        return 0;
    case TL_UNGROUP:
        action(item, false, [] { on_selection(1, ungroup_objects); });
        return 0;
    case TL_SHRINK:
        action(item, true, [] { stat = ResizeFrameToObjects(); });
        return 0;
    case TL_JOIN:
        action(item, false, [] { on_selection(2, JoinObj); });
        return 0;
    case TL_SETTINGS:
        action(item, true, [] {
            vec_dialog("MiscSettings", MiscDlgProc, 0);
            InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
        });
        return 0;
    case TL_TRANSFORM:
        action(item, true, [] {
            on_selection(1, [] {
                // The dialog fills the global transmatrix, which the callback then applies to the
                // selection.
                return on_dialog(100, "Transform", dlg_transform, &transmatrix, [] { return TransformObject(transmatrix); });
            });
        });
        return 0;
    case TL_ROTATE:
        action(item, true, [] {
            on_selection(1, [] {
                return on_dialog(90, "Rotate", RotateDlgProc, &rotate, [] { return RotateObject(rotate.d, rotate.point); });
            });
        });
        return 0;
    case TL_COPY:
        action(item, true, [] { on_selection(1, CopyObj); });
        return 0;
    case TL_BACK:
        action(item, false, [] { on_selection(1, ObjToBack); });
        return 0;
    case TL_FRONT:
        action(item, false, [] { on_selection(1, ObjToFront); });
        return 0;
    case TL_DELETE:
        action(item, true, [] { on_selection(1, [] { return DelObjects(1); }); });
        return 0;
    case TL_PROPORTIONAL:
        // The marks are inverted off under the old flag and on again under the new one. Flipping
        // resizePro first would leave the four edge handles standing, since DrawSelObj would no
        // longer touch them.
        draw_all_marks();
        resizePro = !resizePro;
        if (resizePro)
            pmo_sel(&mbox_tools, TL_PROPORTIONAL, 1);
        else
            pmo_desel(&mbox_tools, TL_PROPORTIONAL, 1);
        draw_all_marks();
        return 0;
    case TL_CREATE:
        // The marks come off while the selection still lists the objects; once it is empty there
        // is nothing to draw them from. If deselecting fails, the tool does not change.
        if (sel_count()) {
            draw_all_marks();
            if ((stat = deselect_all_objects()) < 0)
                return -1;
        }
        ChangeSubmenu(SM_TOOLS, oldbut, TL_CREATE);
        ob.man = MAN_CREATE;
        ob.numkey = 0;
        return 0;
    case TL_SELECT:
        ChangeSubmenu(SM_TOOLS, oldbut, TL_SELECT);
        ob.man = MAN_SELECT;
        ob.numkey = 0;
        return 0;
    case TL_FULLVIEW:
        full_view(&mbox_tools, TL_FULLVIEW);
        return 0;
    default:
        // The other tools come with object editing.
        return 0;
    }
}

// A shape click changes the selected objects to that shape; with nothing selected it arms the
// creation of a new object.
int32_t ev_mbox_predef(EVD* evd)
{
    const int item = evd->t.spec2;
    if (evd->t.spec1 != MIT_ICON || item < 0 || item >= kShapes)
        return 0;
    if (sel_count()) {
        const int32_t st = shape_selection(item);
        if (st < 0) {
            stat = st;
            fom_stat(st);
        }
    } else {
        ob.man = MAN_CREATE;
        pdef.create = 1;
    }
    // The light moves even when the change of shape failed, so pdef.idx and the lit item stay in
    // step. oldPredef is what mbox_update clears on leaving the box.
    pmo_desel(&mbox_predef, uint8_t(pdef.idx), 0);
    pmo_sel(&mbox_predef, uint8_t(item), 1);
    pdef.idx = oldPredef = int16_t(item);
    return 0;
}

// A colour list's click; the colour chooser it may open is a dialog of the editor's.
bool colour_click(EVD* evd, MB_COLOR* col)
{
    diaOpen = 1;
    const bool changed = pmo_raster(&mod_mbh, col, int16_t(evd->t.spec2), int16_t(evd->slpos)) != 0;
    diaOpen = 0;
    return changed;
}

// The box's attributes to the selection, the box redrawn.
int32_t applied(int16_t box)
{
    // par_update comes before the redraw because it also writes the settings back into the box.
    par_update(box);
    DRAW_SM(mod_mbh.pmbox[box]);
    ob.chimage = 1;
    return 0;
}

int32_t ev_mbox_fill(EVD* evd)
{
    // A colour list closed without a change leaves the selection untouched, unlike in the border
    // box.
    if (evd->t.spec1 != MIT_COLOR || !colour_click(evd, &mbox_color.clr))
        return 0;
    return applied(SM_FILL);
}

int32_t ev_mbox_border(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    switch (evd->t.spec1) {
    case MIT_COLOR:
        // The result is not needed here, as the box is applied below in either case.
        colour_click(evd, &mbox_pencolor.clr);
        break;
    case MIT_LEDIT:
        // The line module's limit on a line weight.
        pmo_editr(&mod_mbh, 0, 0, mst_mm(100));
        break;
    case MIT_LINE:
        pmo_line(&mod_mbh, &mbox_pencolor.lws, &ted_lwidth, item);
        DRAW_SM(&mbox_pencolor.hd);
        break;
    // Items 0 to 2 choose the start of the line and 3 to 5 its end: item 4 sets esel to 1.
    case MIT_LENDS:
        if (item >= 0 && item <= 2)
            mbox_pencolor.le.ssel = item;
        else if (item >= 3 && item <= 5)
            mbox_pencolor.le.esel = int16_t(item - 3);
        break;
    default:
        return 0;
    }
    // Also after a cancelled edit: the selection takes what the box shows.
    return applied(SM_BORDER);
}

// Path box items.
constexpr int PB_LINE = 0, PB_BEZIER = 1, PB_MAGNIFY = 2, PB_FULLVIEW = 5, PB_SELECT = 6, PB_DELETE = 7, PB_ADD = 8,
              PB_REVERSE = 9, PB_ROUND = 10, PB_LINEBEZ = 11, PB_JOIN = 12, PB_SEPARATE = 13, PB_TANGENTS = 15,
              PB_CUT = 16, PB_COPYPATH = 17, PB_DELPATH = 20;

// A pending point of Add Point finished, as leaving the tool finishes it.
void finish_adding()
{
    // The waiting point is placed at the last recorded mouse position.
    if (insPath.manipulation == 2 && insPath.isset)
        CheckAddPoint(movePathx, movePathy);
}

// The path tool switched to `tool` with item `item` lit; `drop` releases the point selection.
int32_t path_tool(int item, int32_t tool, bool drop)
{
    // An open selection or magnifying rectangle goes with its tool.
    if (ob.numkey == 1 && (insPath.manipulation == 10 || insPath.manipulation == 5)) {
        // DrawFocusRect inverts, so the same rectangle drawn once more disappears. This has to
        // happen while manipulation still tells which of the two rectangles is open.
        RECT r;
        convert_rect(insPath.manipulation == 10 ? focusRect : ob.orect, &r);
        HDC dc = GetDC(ord._sys.hwnd);
        DrawFocusRect(dc, &r);
        ReleaseDC(ord._sys.hwnd, dc);
    }
    pmo_desel(&mbox_path, uint8_t(oldPathbut), 1);
    pmo_sel(&mbox_path, uint8_t(item), 1);
    // Must run before manipulation is overwritten, since it acts only while Add Point (2) is the
    // tool.
    finish_adding();
    if (drop && maxpoint > 0) {
        const PathDC d;
        if (const int32_t r = remove_pathsel(d.dc); r < 0) {
            stat = r;
            return -1;
        }
    }
    if (VOH* v = edited_obj())
        align_object(v);
    // Tools have their own numbers, different from the items: PB_ROUND is item 10 but tool 6,
    // PB_LINEBEZ item 11 but tool 4.
    insPath.manipulation = tool;
    oldPathbut = int16_t(item);
    ob.numkey = 0;
    return 0;
}

int32_t ev_mbox_path(EVD* evd)
{
    const int item = evd->t.spec2;
    if (evd->t.spec1 != MIT_ICON)
        return 0;
    switch (item) {
    case PB_LINE:
    case PB_BEZIER:
        pmo_rbut(&mbox_path, int16_t(item), 3, 1);
        // pathtype is 1 for lines and 2 for curves; mbox_update subtracts the one again to light
        // the right item.
        insPath.pathtype = item + 1;
        return 0;
    case PB_MAGNIFY:
        if (insPath.manipulation == 5) {
            path_tool(PB_SELECT, 0, false);
        } else {
            path_tool(PB_MAGNIFY, 5, false);
        }
        ob.numkey = 0;
        return 0;
    case PB_FULLVIEW:
        full_view(&mbox_path, PB_FULLVIEW);
        return 0;
    case PB_SELECT: return path_tool(item, 0, false);
    case PB_DELETE: return path_tool(item, 1, false);
    case PB_ADD: {
        // Read before path_tool, which itself sets manipulation to 2 and would make every click
        // look like a repeated one.
        const bool again = insPath.manipulation == 2;
        const int32_t r = path_tool(item, 2, false);
        insPath.numpoint = 0;
        if (!again)
            insPath.isset = 0;
        return r;
    }
    // Tools called with true release the selected points first; Select, Delete, Add and Magnify
    // keep them.
    case PB_REVERSE: return path_tool(item, 3, true);
    case PB_ROUND: return path_tool(item, 6, true);
    case PB_LINEBEZ: return path_tool(item, 4, true);
    case PB_JOIN: return path_tool(item, 7, true);
    case PB_SEPARATE: return path_tool(item, 8, true);
    case PB_CUT: return path_tool(item, 9, true);
    case PB_TANGENTS: {
        // Tangents is a setting and not a tool: its button is lit during the dialog, and the
        // previous tool is lit again with manipulation unchanged.
        pmo_desel(&mbox_path, uint8_t(oldPathbut), 1);
        pmo_sel(&mbox_path, PB_TANGENTS, 1);
        const int32_t before = showTangent;
        // The overlay drawn with the old setting goes with it.
        if (vec_dialog("ShowTanDlg", ShowTanDlgProc, 0) && showTangent != before && edited_obj())
            InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
        pmo_sel(&mbox_path, uint8_t(oldPathbut), 1);
        pmo_desel(&mbox_path, PB_TANGENTS, 1);
        return 0;
    }
    case PB_COPYPATH:
    case PB_DELPATH:
        pmo_desel(&mbox_path, uint8_t(oldPathbut), 1);
        pmo_sel(&mbox_path, uint8_t(item), 1);
        // Both items work on the subpath of the selected point and need one.
        if (!selectPoint) {
            vec_alert(6);
        } else {
            stat = item == PB_COPYPATH ? CopyPath() : DelPath(1);
            // A cancelled deletion keeps its selection and leaves the object as it was.
            VOH* v = edited_obj();
            if (v && (item == PB_COPYPATH || maxpoint == 0))
                align_object(v);
        }
        pmo_desel(&mbox_path, uint8_t(item), 1);
        pmo_sel(&mbox_path, uint8_t(oldPathbut), 1);
        return 0;
    default: return 0;
    }
}

// Passes a click on to the box it came from. The tools box goes first, because its Open item must
// work without a window and it makes the dialog check itself; the others are refused in both
// states.
int32_t ev_mbox(EVD* evd)
{
    const int box = evd->t.spec0;
    if (box == SM_TOOLS)
        return ev_mbox_tools(evd);
    if (noWindow)
        return 0;
    if (diaOpen) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    switch (box) {
    case SM_PREDEF: return ev_mbox_predef(evd);
    case SM_FILL: return ev_mbox_fill(evd);
    case SM_BORDER: return ev_mbox_border(evd);
    case SM_PATH: return ev_mbox_path(evd);
    default: return 0;
    }
}

int32_t ev_modchg(EVD* evd)
{
    // The message names the module now active; a change to another one is ignored.
    if (evd->t.spec2 != mod_mbh.modnum)
        return 0;
    pmmpb->ftype = 2;
    evn_update(0);
    if (noWindow && mod_mbh.actsub != SM_TOOLS)
        return 0;
    // Shown, not applied: coming back must not recolour a selection.
    mbox_update(-1, mod_mbh.actsub);
    evd->actsub = mod_mbh.actsub;
    if (MB_HD* b = mod_mbh.pmbox[mod_mbh.actsub])
        DRAW_SM(b);
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    const uint8_t box = uint8_t(evd->t.spec2);
    // The cast turns a negative number into a large one, -1 into 255, which the limit rejects. Box
    // numbers 1, 3 and 5 have no entry in pmbox and are refused as well.
    if (box >= 8 || !mod_mbh.pmbox[box] || (noWindow && box != SM_TOOLS))
        return 0;
    if (diaOpen) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    // Path editing works on one object at most, and that must be a path, so kinds from
    // VO_SUBOBJECT up are turned away. An empty selection is allowed.
    if (box == SM_PATH && box != mod_mbh.actsub) {
        if (sel_count() > 1) {
            vec_alert(4);
            return 0;
        }
        if (sel_count() == 1 && obj_kind(obj_at(sob.psvoh[0])) >= VO_SUBOBJECT) {
            vec_alert(16);
            return 0;
        }
    }
    // Shown, not applied: the first selected object's colours must not overwrite the others'.
    stat = mbox_update(mod_mbh.actsub, box);
    mod_mbh.actsub = box;
    evd->actsub = box;
    DRAW_SM(mod_mbh.pmbox[box]);
    return 0;
}

// Without a window the key is handed back to the program; otherwise it counts as used even if
// nothing matches.
int32_t ev_keyb(EVD* evd)
{
    if (noWindow)
        return EV_NOTCONSUMED;
    if (evd->t.spec1 != 0)
        return 0;
    // The mask drops the modifier bits, so Escape is recognised together with Shift or Control
    // too.
    if ((uint16_t(evd->kcode) & (NKC_FUNC | 0xFF)) == (NKC_FUNC | NK_ESC) && cancel_operation(ord._sys.hwnd))
        return 0;
    if (nkc_cmp(pmmpb->fkey[22], evd->kcode) && mod_mbh.actsub < SM_FILL) {
        // Delete Object (of the tools box also in the shapes box), or Delete Path.
        EVD click = *evd;
        click.t.spec0 = mod_mbh.actsub == SM_PREDEF ? SM_TOOLS : mod_mbh.actsub;
        click.t.spec1 = MIT_ICON;
        // TL_DELETE and PB_DELPATH are both 20, so this one number serves the tools box and the
        // path box.
        click.t.spec2 = TL_DELETE;
        return ev_mbox(&click);
    }
    if (nkc_cmp(pmmpb->fkey[16], evd->kcode) && ord._sys.hwnd)
        InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
    return 0;
}

// Menu commands reach the editor while its window is open; those it does not handle are still
// marked as used, apart from the ones handed back.
int32_t ev_pdmenu(EVD* evd)
{
    if (noWindow)
        return EV_NOTCONSUMED;
    const int cmd = evd->t.spec2;
    // Exit, Close Document (which ask the editor's own question first), the clipboard viewer and
    // help stay the program's; the rest waits for the editor.
    if (cmd == 36 || cmd == 22 || cmd == 86 || (cmd >= 94 && cmd <= 149))
        return EV_NOTCONSUMED;
    if (cmd >= 83 && cmd <= 85) {
        if (cmd == 85)
            clipboard_paste(clbID);
        else
            clipboard_add(clbID, cmd == 84);
        return 0;
    }
    // Command 55 selects everything: the points in path mode, the objects otherwise.
    if (cmd == 55 && ob.man == MAN_PATH) {
        stat = path_selectall();
    } else if (cmd == 55) {
        // The old marks are inverted off before the new selection is drawn. An object marked twice
        // would lose its marks.
        if (sel_count()) {
            DrawAllSelObj();
            deselect_all_objects();
        }
        stat = select_all_objects();
        DrawAllSelObj();
    }
    return 0;
}

int32_t ev_intern(EVD* evd)
{
    if (noWindow)
        return 0;
    if (diaOpen) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    // The box is read again from the selection and redrawn, with no box being left, as on a module
    // change.
    if (evd->t.spec1 == 9) {
        mbox_update(-1, mod_mbh.actsub);
        if (MB_HD* b = mod_mbh.pmbox[mod_mbh.actsub])
            DRAW_SM(b);
    }
    return 0;
}

int32_t ev_clip(EVD* evd) { return evn_cldefault(evd); }

// The fill or the border box's attributes to a path object, or to a group's visible members.
void give(uint8_t* p, int32_t box, RDEF r, LDEF l, int depth = 0)
{
    const uint8_t kind = obj_kind(p);
    if (is_path(kind)) {
        VOH v;
        // The head is changed in a copy and written back, since the record's address need not suit
        // VOH.
        std::memcpy(&v, p, sizeof v);
        if (box == SM_FILL) {
            v.ardef = r;
        } else {
            // ftype belongs to the object and outlives the change; the other line attributes come
            // from the box.
            const uint32_t ftype = v.ldef.ftype;
            v.lrdef = r;
            v.ldef = l;
            v.ldef.ftype = ftype;
        }
        std::memcpy(p, &v, sizeof v);
        return;
    }
    // Embedded frames are neither path nor group and stay as they are. The depth limit stops the
    // recursion on groups nested more than 64 deep.
    if (!is_group(kind) || depth > 64)
        return;
    GVOH g;
    std::memcpy(&g, p, sizeof g);
    // A member's head must lie inside its group, and its length must cover at least a head without
    // passing the group's end. In a group of 400 bytes a member at 340 with length 80 would end at
    // 420, so the walk stops there. A visoff of zero means no members.
    for (uint32_t m = g.visoff; g.visoff && m + sizeof(VOH) <= g.nxtoff && obj_kind(p + m) != VO_END;) {
        uint32_t n;
        std::memcpy(&n, p + m + offsetof(VOH, nxtoff), 4);
        if (n < sizeof(VOH) || m + n > g.nxtoff)
            break;
        give(p + m, box, r, l, depth + 1);
        m += n;
    }
}

// The first selected path object, or null.
const VOH* first_path()
{
    // Only the selected objects themselves are looked at. For a selection of groups alone the
    // result is null, and the boxes keep their earlier settings.
    for (int32_t i = 0; i < sel_count(); ++i) {
        const uint8_t* p = obj_at(sob.psvoh[i]);
        if (is_path(obj_kind(p)))
            return reinterpret_cast<const VOH*>(p);
    }
    return nullptr;
}

}  // namespace

// Connects the static box data with mod_mbh. Box numbers without data keep a null entry, which the
// event handlers test; it must run before mst_init hands mod_mbh over.
void attach_boxes()
{
    ted_scol.attach(mbox_color.clr);
    ted_lcol.attach(mbox_pencolor.clr);
    mbox_pencolor.lwidth.t = ETD{&ted_lwidth, 0};
    mbox_pencolor.lwidth.m = ETD{&ted_l, 0};
    etdl_pencolor[0] = &mbox_pencolor.lwidth.t;
    mod_mbh.pmbox[SM_TOOLS] = &mbox_tools;
    mod_mbh.pmbox[SM_PREDEF] = &mbox_predef;
    mod_mbh.pmbox[SM_PATH] = &mbox_path;
    mod_mbh.pmbox[SM_FILL] = &mbox_color.hd;
    mod_mbh.pmbox[SM_BORDER] = &mbox_pencolor.hd;
    mod_mbh.pmbed[SM_BORDER] = etdl_pencolor;
}

// Applies the fill or border box to each selected object and marks the changed area for painting.
// Other box numbers do nothing.
void par_update(int32_t box)
{
    RDEF r{};
    LDEF l{};
    if (box == SM_FILL) {
        // The settings are converted and written back, so the box shows exactly what the objects
        // receive.
        r = pmo_mtor(&mbox_color.clr);
        pmo_rtom(r, &mbox_color.clr);
    } else if (box == SM_BORDER) {
        mbox_getsettings(nullptr, &r, &l);
        pmo_rtom(r, &mbox_pencolor.clr);
        pmo_ltom(l, uint32_t(ted_lwidth.n), &mbox_pencolor.lws, &mbox_pencolor.le, &ted_lwidth);
        pmo_efset(&mod_mbh, SM_BORDER, -1);
    } else {
        return;
    }
    RECT all{};
    for (int32_t i = 0; i < sel_count(); ++i) {
        uint8_t* p = obj_at(sob.psvoh[i]);
        RECT rc;
        // The area is taken before and after the change, because a new line weight alters an
        // object's extent: thinning a line needs the old area erased, widening it needs the new
        // one painted. UnionRect ignores the empty rectangle that `all` starts with.
        UnionRect(&all, &all, get_objsize(reinterpret_cast<const VOH*>(p), &rc, 1));
        give(p, box, r, l);
        UnionRect(&all, &all, get_objsize(reinterpret_cast<const VOH*>(p), &rc, 1));
    }
    if (ord._sys.hwnd && !IsRectEmpty(&all))
        InvalidateRect(ord._sys.hwnd, &all, TRUE);
    evn_update(0);
}

// Leaves box cidx and enters box nidx, in this order, since both set ob.man and the new box must
// have the last word. An error can come from entering the path box.
int32_t mbox_update(int32_t cidx, int32_t nidx)
{
    switch (cidx) {
    case SM_TOOLS:
        pmo_desel(&mbox_tools, uint8_t(oldbut), 0);
        break;
    case SM_PREDEF:
        pmo_desel(&mbox_predef, uint8_t(oldPredef), 0);
        // A shape chosen for the next object is not carried into the other boxes' Create.
        pdef.create = 0;
        break;
    case SM_PATH:
        if (ob.man != MAN_PATH)
            break;
        // The pending point is finished while Add Point is still the tool, then the points are
        // released, and the object is aligned last, with its final points.
        finish_adding();
        free_points();
        if (VOH* v = edited_obj())
            align_object(v);
        ob.man = MAN_SELECT;
        // The overlay reaches beyond the object's rectangle (arrows, marks): all of it goes.
        if (ord._sys.hwnd)
            InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
        insPath.manipulation = insPath.numpoint = 0;
        insPath.empty = 0;
        insPath.ppoint = 0;
        // Zero stands for no lit tool.
        if (oldPathbut)
            pmo_desel(&mbox_path, uint8_t(oldPathbut), 0);
        oldPathbut = 0;
        break;
    default:
        break;
    }
    switch (nidx) {
    // Entering the tools box starts with Select whatever was lit before, while the proportional
    // switch keeps its state.
    case SM_TOOLS:
        pmo_desel(&mbox_tools, uint8_t(oldbut), 0);
        pmo_sel(&mbox_tools, TL_SELECT, 0);
        oldbut = TL_SELECT;
        ob.man = MAN_SELECT;
        if (resizePro)
            pmo_sel(&mbox_tools, TL_PROPORTIONAL, 0);
        break;
    case SM_PREDEF:
        // With objects selected, a shape click is to change them, so creation is not armed.
        if (sel_count()) {
            ob.man = MAN_SELECT;
        } else {
            ob.man = MAN_CREATE;
            pdef.create = 1;
        }
        pmo_sel(&mbox_predef, uint8_t(pdef.idx), 0);
        break;
    case SM_PATH:
        // On an error this returns before ob.man changes, and path mode is not entered.
        if (const int32_t r = free_points(); r < 0)
            return r;
        ob.man = MAN_PATH;
        insPath.empty = 0;
        if (VOH* v = edited_obj(); v && showObj) {
            // A first command of 15 marks a path without points; its head is kept in tmpVoh.
            insPath.empty = *path_first(v) == 15;
            if (insPath.empty)
                tmpVoh = *v;
        }
        if (ord._sys.hwnd)
            InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
        // No tool lit yet is 0, which is also the Add Line item: cleared only when a tool was lit.
        if (oldPathbut)
            pmo_desel(&mbox_path, uint8_t(oldPathbut), 0);
        pmo_rbut(&mbox_path, int16_t(insPath.pathtype - 1), 3, 0);
        pmo_sel(&mbox_path, PB_SELECT, 0);
        oldPathbut = PB_SELECT;
        insPath.manipulation = 0;
        insPath.numpoint = 0;
        insPath.isset = 0;
        insPath.shift = 0;
        insPath.ppoint = 0;
        startpath = 0;
        fmove = 0;
        break;
    case SM_FILL:
        // Without a selected path the box goes on showing its last colour.
        if (const VOH* v = first_path())
            pmo_rtom(v->ardef, &mbox_color.clr);
        break;
    case SM_BORDER:
        if (const VOH* v = first_path()) {
            pmo_rtom(v->lrdef, &mbox_pencolor.clr);
            // The weight is converted first, because pmo_ltom takes the finished value as an
            // argument.
            ted_lwidth.n = get_lwidthbase(v->ldef.width, tmpfrh.width, tmpfrh.height);
            pmo_ltom(v->ldef, uint32_t(ted_lwidth.n), &mbox_pencolor.lws, &mbox_pencolor.le, &ted_lwidth);
        }
        pmo_efset(&mod_mbh, SM_BORDER, -1);
        break;
    default:
        break;
    }
    return 0;
}

// Reads the boxes into those results whose pointer is not null; par_update, for example, passes
// null for the fill.
void mbox_getsettings(RDEF* pardef, RDEF* plrdef, LDEF* pldef)
{
    if (pardef)
        *pardef = pmo_mtor(&mbox_color.clr);
    if (plrdef)
        *plrdef = pmo_mtor(&mbox_pencolor.clr);
    if (pldef) {
        // pmo_mtol gets the address of a copy, so ted_lwidth.n stays as it is.
        uint32_t n = uint32_t(ted_lwidth.n);
        *pldef = pmo_mtol(&n, &mbox_pencolor.lws, &mbox_pencolor.le, &ted_lwidth);
        // Converts base units back to the stored width relative to the frame's size, the reverse
        // of get_lwidthbase in mbox_update.
        pldef->width = uint16_t(get_lwidthvnr(int32_t(ted_lwidth.n), tmpfrh.width, tmpfrh.height));
    }
}

void ChangeSubmenu(int16_t id, int16_t old, int16_t nw)
{
    // A number outside 0 to 7 or a box without data is ignored.
    MB_HD* b = id >= 0 && id < 8 ? mod_mbh.pmbox[id] : nullptr;
    if (!b)
        return;
    switch (id) {
    case SM_TOOLS:
        pmo_desel(b, uint8_t(old), 1);
        pmo_sel(b, uint8_t(nw), 1);
        oldbut = nw;
        break;
    case SM_PREDEF:
        // For the shapes box the old item is cleared and nw is not used; the new shape is lit by
        // the click handler or on entering the box.
        pmo_desel(b, uint8_t(old), 1);
        break;
    case SM_PATH:
        pmo_desel(b, uint8_t(old), 1);
        pmo_sel(b, uint8_t(nw), 1);
        oldPathbut = nw;
        break;
    default:
        break;
    }
}

}  // namespace vec

using namespace vec;

// Sets up the module: state first, then the box pointers and mod_mbh, and mst_init last, as it
// takes the finished structure. A failed version check returns before anything is changed.
int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    state_init();
    attach_boxes();
    mod_mbh.id = VEC_ID;
    mod_mbh.xid = 0;
    mod_mbh.pmbdata = &vectorMenu;
    register_classes();
    // Windows returns the same number for this name in every process, so objects can pass between
    // running copies of the program.
    clbID = RegisterClipboardFormatA("Velmora Vector Object");
    xm->mod_id = VEC_ID;
    xm->mod_xid = 0;
    return mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL) < 0 ? -1 : 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // mst_exit comes first, since a window class cannot be unregistered while a window of it
    // exists; its result is what the caller gets.
    const int32_t r = mst_exit(&mod_mbh);
    unregister_classes();
    return r;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    // A handler's position in the table is the number of its event, with ev_clip at 8 and ev_mbox
    // at 15. The order must be kept, and null entries have no handler here.
    static const EVTAB tab{{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, ev_keyb,
                            ev_intern, nullptr, ev_pdmenu, ev_modchg, ev_subchg, ev_mbox},
                           nullptr,
                           0};
    return mst_event(tab, evd);
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* p)
{
    // Answers query 4 with a bit mask: 3 when objects are selected, 4 when the clipboard holds
    // this module's format, so 7 for both. In path mode the answer is 0.
    if (fnc == 4 && p) {
        uint32_t state = 0;
        if (ob.man != MAN_PATH) {
            if (sob.svohsize)
                state = 3;
            if (IsClipboardFormatAvailable(clbID))
                state |= 4;
        }
        *static_cast<uint32_t*>(p) = state;
    }
    return 0;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf) < 0 ? -1 : 0; }
