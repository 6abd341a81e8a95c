// The marks editor of "Page Layout Settings" (window class "layoutwindow"): the page as a grey
// rectangle inside the white band of the print window, a strip of tool buttons below it, and each
// mark of the working list as an icon that can be dragged in from the tools, moved, dropped on the
// waste bin, aligned to a corner or the middle of a band, placed by typed position, or relabelled.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "layout.h"
#include "mstart.h"
#include "pageres.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/menu.h"
#include "vxwin/resources.h"

namespace {

// The lower 42 pixels of the window: a button spans 36 to 4 pixels above the bottom edge and its
// frame starts at 37, so 5 pixels stay clear between the frame and the drawing area.
constexpr int kStrip = 42;    // the button strip below the drawing
constexpr int kButton = 32;
constexpr int kIcon = 32;
constexpr int kWaste = 4;     // the waste-bin button
constexpr int kRegTool = 1;
constexpr int kStyleFirst = 25;
constexpr int kFree = 50, kCorner = 51, kMiddle = 52, kEdit = 53, kPosition = 54;
constexpr int kRegIcon = 31725;
constexpr int kCornerIcon = 31704;
// Records go to and from the memory block as raw bytes, so the size and field order of LAYITEM are
// the format of the working list.
constexpr int32_t kRecord = sizeof(LAYITEM);

// One tool button. The resource numbers and kind are fixed in the table, the position is set by
// wm_size, and state changes while the mouse button is held.
struct LBUT {
    // Slot in the strip counted from the left; a negative slot ends the table, and the loops over
    // the buttons stop on it.
    int16_t place;
    int32_t xpos, ypos;
    int16_t nrm, psh;
    // Nonzero while the button is drawn pressed. It drops to 0 once the pointer leaves the button,
    // and that is how wm_lbutup tells a drag from a click.
    int state;
    int16_t hico, vico, cico;
    int16_t kind;
};
// Row order matters: kRegTool and kWaste are indexes into this table, and mark_icon reads rows 0,
// 2 and 3 directly for crop marks, labels and bars. Moving a row means changing those places too.
LBUT buttons[6] = {
    {0, 0, 0, 12, 13, 0, 31702, 31703, 31704, LAY_CROP},
    {1, 0, 0, 16, 17, 0, 31726, 31726, 0, LAY_REG},
    {2, 0, 0, 18, 19, 0, 31711, 31712, 0, LAY_LABEL},
    {3, 0, 0, 10, 11, 0, 31700, 31701, 0, LAY_BAR},
    {4, 0, 0, 20, 21, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The drag state. sbut is the tool pressed, mobj the index of the mark picked up, and -1 means
// none; sbut wins where both are asked. litem is the working copy of the mark concerned, and the
// list itself changes only when a drop or command is accepted.
int sbut = -1;
int32_t mobj = -1;
LAYITEM litem{};
HCURSOR hobj = nullptr;
HCURSOR ncur = nullptr;

enum { kPlacementMenu, kLabelMenu, kBarMenu, kStyleMenu };
HMENU menus[4] = {};
// The command checked in each menu, 0 where a menu has no check. These values outlive the window,
// so create_menus restores the last choice when the editor is opened again. The initial style
// command 26 stands for crop value 26 - 25 = 1.
int checked[4] = {kFree, 0, 0, kStyleFirst + 1};

// ---- the working list ----

std::vector<LAYITEM> load_list()
{
    std::vector<LAYITEM> items;
    uint32_t size = 0;
    if (hlay && emm_size(hlay, &size) >= 0) {
        // Whole records only: the division drops a trailing part of a record. A null handle, a
        // failed size query or a failed read gives an empty list.
        items.resize(size / kRecord);
        if (!items.empty() && emm_get(hlay, 0, uint32_t(items.size() * kRecord), items.data()) < 0)
            items.clear();
    }
    return items;
}

int32_t store_list(const std::vector<LAYITEM>& items)
{
    const uint32_t size = uint32_t(items.size() * kRecord);
    // The block is resized before the write so that it fits the records exactly; load_list derives
    // their number from its size. An empty list ends with the resize, as there is nothing to copy.
    // A negative result means failure.
    int32_t r = emm_resz(hlay, size, nullptr);
    if (r >= 0 && size)
        r = emm_put(hlay, 0, size, items.data());
    return r;
}

// ---- geometry ----

int32_t ptop_right() { return laygeom.pplace.x + int32_t(laygeom.pplace.w); }
int32_t page_bottom() { return laygeom.pplace.y + int32_t(laygeom.pplace.h); }

// The distance from a mark's own point to the centre of its 32-pixel icon. get_iconxy gives the
// point's place inside the icon, so a point at (4, 16) yields an offset of (12, 0). It depends on
// kind and flags, so flags must be final before a position is converted.
void icon_offset(const LAYITEM& it, int32_t* ox, int32_t* oy)
{
    int32_t dx = 0, dy = 0;
    get_iconxy(lay_kind(it), uint32_t(it.flags), &dx, &dy);
    *ox = 16 - dx;
    *oy = 16 - dy;
}

// The icon centre of a mark in window pixels.
POINT centre_of(const LAYITEM& it)
{
    int32_t x = 0, y = 0, ox = 0, oy = 0;
    base_to_rast(laygeom, it.xpos, it.ypos, &x, &y);
    icon_offset(it, &ox, &oy);
    return POINT{x + ox, y + oy};
}

// A mark's position for its icon centre at (x, y).
void place_at(LAYITEM* it, int32_t x, int32_t y)
{
    int32_t ox = 0, oy = 0;
    icon_offset(*it, &ox, &oy);
    // The inverse of centre_of. Both use the offset for the flags the mark has at that moment, so
    // changing flags between the two calls moves the mark's point relative to the icon.
    rast_to_base(laygeom, x - ox, y - oy, &it->xpos, &it->ypos);
}

RECT button_rect(int b)
{
    return RECT{buttons[b].xpos, buttons[b].ypos, buttons[b].xpos + kButton, buttons[b].ypos + kButton};
}
// Edges do not count as inside. Neighbouring buttons share an edge coordinate, so a point exactly
// on it belongs to neither.
bool strictly_in(const RECT& r, int32_t x, int32_t y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }

// The old place of a mark: its icon widened by 12 pixels.
RECT get_iconrect(const LAYITEM& it)
{
    const POINT c = centre_of(it);
    // The reach is 16 + 12 = 28 pixels on each side of the centre, a square of 56, so repainting
    // it covers the whole 32-pixel icon with some margin.
    return RECT{c.x - 16 - 12, c.y - 16 - 12, c.x + 16 + 12, c.y + 16 + 12};
}

// The index of the first mark whose active spot holds the point, or -1. The spot comes from
// get_iconspot relative to the mark's point, and can differ from the full icon square. With
// overlapping spots the lower index wins.
int32_t hit_mark(const std::vector<LAYITEM>& items, int32_t x, int32_t y)
{
    for (size_t i = 0; i < items.size(); ++i) {
        int32_t rx = 0, ry = 0;
        base_to_rast(laygeom, items[i].xpos, items[i].ypos, &rx, &ry);
        const CLR s = get_iconspot(lay_kind(items[i]), uint32_t(items[i].flags));
        const RECT r{rx + s.x, ry + s.y, rx + s.x + int32_t(s.w), ry + s.y + int32_t(s.h)};
        if (strictly_in(r, x, y))
            return int32_t(i);
    }
    return -1;
}

// The button that makes marks of this kind, or -1. Kind 0 is refused explicitly because the waste
// bin's row carries it.
int tool_of(int16_t kind)
{
    for (int b = 0; buttons[b].place >= 0; ++b)
        if (buttons[b].kind == kind && kind)
            return b;
    return -1;
}

// LoadIconA returns shared icons, so callers do not destroy the handle.
HICON icon(int id) { return LoadIconA(_hModule, MAKEINTRESOURCEA(id)); }

// The icon for an item at (x, y), its placement written with `set`.
HCURSOR get_icon(LAYITEM* it, int32_t x, int32_t y, bool set)
{
    // A pressed tool decides first; otherwise the mark being moved is traced back to its tool.
    // With neither, or with the waste bin, the plain arrow is returned and flags stay as they are.
    const int b = sbut >= 0 ? sbut : mobj >= 0 ? tool_of(lay_kind(*it)) : -1;
    if (b < 0 || b == kWaste)
        return ncur;
    const LBUT& t = buttons[b];
    const bool left = x < laygeom.pplace.x, right = x > ptop_right();
    const bool above = y < laygeom.pplace.y, below = y > page_bottom();
    // Only the height is compared here, so a point over the page itself also counts as beside.
    const bool beside = y >= laygeom.pplace.y && y <= page_bottom();
    int id = 0;
    uint32_t placement = uint32_t(it->flags);
    switch (t.kind) {
    case LAY_CROP:
        if ((left || right) && (above || below)) {
            // Corners are numbered 0 to 3, with 1 for right and 2 for below. A point right of and
            // below the page gives 1 + 2 = 3 and icon 31704 + 3 = 31707.
            placement = (right ? 1 : 0) + (below ? 2 : 0);
            id = kCornerIcon + int(placement);
        } else if (beside) {
            id = t.vico, placement = LAY_FREE_VERT;
        } else {
            id = t.hico, placement = LAY_FREE_HORZ;
        }
        break;
    case LAY_REG:
        id = kRegIcon + it->crop;
        // A dragged registration mark becomes free wherever it is, so a fixed corner or middle
        // placement ends with the drag.
        placement = LAY_FREE_HORZ;
        break;
    default:
        id = beside ? t.vico : t.hico;
        // For labels and bars, flags hold just the orientation: 1 beside the page, 0 above or
        // below it. mark_icon reads the same values back.
        placement = beside ? 1 : 0;
        break;
    }
    if (set)
        it->flags = int32_t(placement);
    return icon(id);
}

// The icon of a stored mark.
int mark_icon(const LAYITEM& it)
{
    const uint32_t pl = uint32_t(it.flags);
    switch (lay_kind(it)) {
    // The stored style is limited to 0 to 7, the eight styles of the menu, so a value outside that
    // range still selects an icon in the series.
    case LAY_REG: return kRegIcon + std::clamp(it.crop, 0, 7);
    case LAY_CROP:
        if (pl <= 3)
            return kCornerIcon + int(pl);
        return pl == 5 || pl == 8 || pl == 9 ? buttons[0].vico : buttons[0].hico;
    case LAY_LABEL: return pl == 1 ? buttons[2].vico : buttons[2].hico;
    case LAY_BAR: return pl == 1 ? buttons[3].vico : buttons[3].hico;
    default: return 0;
    }
}

void move_pointer(HWND hwnd, int32_t x, int32_t y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
}

// Snaps a point for the current mark: to the grid, or to the spot of a fixed placement.
void set_object(HWND hwnd, int32_t* x, int32_t* y)
{
    // Over the waste bin the point is left alone; snapping it away would keep check_pos from
    // seeing the drop as a deletion.
    if (strictly_in(button_rect(kWaste), *x, *y))
        return;
    const int16_t kind = lay_kind(litem);
    const uint32_t pl = uint32_t(litem.flags);
    // Just crop and registration marks have fixed spots. For them the spot replaces the point
    // given, and the grid is not applied.
    const bool fixed = (kind == LAY_CROP || kind == LAY_REG) && pl != LAY_FREE_HORZ && pl != LAY_FREE_VERT;
    const CLR& t = laygeom.tplace;
    const bool inside = *x >= t.x && *x <= t.x + int32_t(t.w) && *y >= t.y && *y <= t.y + int32_t(t.h);
    if (fixed) {
        get_cutpos(laygeom, kind, pl, x, y);
    } else if (laygrid.enable && inside) {
        // The grid applies to the mark's own point in base units, not to the icon centre in
        // pixels. The centre is converted to a position on a copy, rounded, and turned back into a
        // centre, leaving litem unchanged.
        LAYITEM it = litem;
        place_at(&it, *x, *y);
        int32_t rx = 0, ry = 0, ox = 0, oy = 0;
        base_to_rast(laygeom, lay_round(it.xpos, laygrid.dx), lay_round(it.ypos, laygrid.dy), &rx, &ry);
        icon_offset(it, &ox, &oy);
        *x = rx + ox;
        *y = ry + oy;
    }
    // The pointer follows the snapped point, so the user sees where the mark lands.
    move_pointer(hwnd, *x, *y);
}

// After a change of geometry: marks of fixed placements go to their spots; those whose spot lies
// in a band of no width go.
void update_cutmarks()
{
    std::vector<LAYITEM> items = load_list();
    std::vector<LAYITEM> kept;
    for (LAYITEM it : items) {
        const int16_t kind = lay_kind(it);
        const uint32_t pl = uint32_t(it.flags);
        if ((kind == LAY_CROP || kind == LAY_REG) && pl != LAY_FREE_HORZ && pl != LAY_FREE_VERT) {
            if (lay_nospot(laygeom, kind, pl))
                continue;
            int32_t x = 0, y = 0;
            get_cutpos(laygeom, kind, pl, &x, &y);
            // The spot is an icon centre in pixels of the new geometry, so it has to be converted
            // back to base units before storing.
            place_at(&it, x, y);
        }
        // Free marks, labels and bars arrive here unchanged: they keep their base-unit position,
        // and base_to_rast finds their new pixels.
        kept.push_back(it);
    }
    store_list(kept);
}

// ---- painting ----

void draw_bitmap(HDC hdc, int id, int32_t x, int32_t y)
{
    HBITMAP b = LoadBitmapA(_hModule, MAKEINTRESOURCEA(id));
    if (!b)
        return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, b);
    BitBlt(hdc, x, y, kButton, kButton, mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory DC before it can be deleted, hence the old object goes
    // back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);
}

// Draws at once through a window DC instead of waiting for WM_PAINT, so a press or release shows
// immediately.
void draw_button(HWND hwnd, int b)
{
    HDC hdc = GetDC(hwnd);
    draw_bitmap(hdc, buttons[b].state ? buttons[b].psh : buttons[b].nrm, buttons[b].xpos, buttons[b].ypos);
    ReleaseDC(hwnd, hdc);
}

void draw_objects(HDC hdc)
{
    for (const LAYITEM& it : load_list()) {
        int32_t x = 0, y = 0, dx = 0, dy = 0;
        base_to_rast(laygeom, it.xpos, it.ypos, &x, &y);
        get_iconxy(lay_kind(it), uint32_t(it.flags), &dx, &dy);
        // Placing the icon at the mark's point minus the offset inside the icon matches centre_of,
        // so the drawn icon and the drag point agree.
        if (HICON i = icon(mark_icon(it)))
            DrawIcon(hdc, x - dx, y - dy, i);
    }
}

void wm_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // In advanced mode Rectangle includes its right and bottom edges, so the page outline reaches
    // the coordinates given by ptop_right and page_bottom.
    SetGraphicsMode(hdc, GM_ADVANCED);
    RECT cr{};
    GetClientRect(hwnd, &cr);
    const CLR& t = laygeom.tplace;
    const CLR& p = laygeom.pplace;
    const RECT tr{t.x, t.y, t.x + int32_t(t.w), t.y + int32_t(t.h)};
    FillRect(hdc, &tr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ oldb = SelectObject(hdc, grey);
    HGDIOBJ oldp = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, p.x, p.y, p.x + int32_t(p.w), p.y + int32_t(p.h));
    // A brush or pen still selected in a DC must not be deleted, so the grey brush is replaced
    // first. The dark pen is likewise replaced by the white one before its deletion below.
    SelectObject(hdc, oldb);
    DeleteObject(grey);
    // The sunken frame of the button strip.
    const int x0 = (cr.right - 160) / 2, x1 = cr.right - x0 + 1;
    const int y0 = cr.bottom - 37, y1 = cr.bottom - 4;
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(hdc, dark);
    MoveToEx(hdc, x0, y1, nullptr);
    LineTo(hdc, x0, y0);
    LineTo(hdc, x1, y0);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    LineTo(hdc, x1, y1);
    LineTo(hdc, x0, y1);
    SelectObject(hdc, oldp);
    DeleteObject(dark);
    for (int b = 0; buttons[b].place >= 0; ++b)
        draw_bitmap(hdc, buttons[b].state ? buttons[b].psh : buttons[b].nrm, buttons[b].xpos, buttons[b].ypos);
    draw_objects(hdc);
    EndPaint(hwnd, &ps);
}

void wm_size(HWND hwnd)
{
    RECT cr{};
    GetClientRect(hwnd, &cr);
    // The pixel geometry comes first, because update_cutmarks converts spots with it.
    lay_place(&laygeom, cr.right, cr.bottom, kStrip);
    for (int b = 0; buttons[b].place >= 0; ++b) {
        // Five buttons of 32 pixels make 160, centred. At a width of 400 the first stands at 120 +
        // 1 = 121 and slot 2 at 185.
        buttons[b].xpos = buttons[b].place * 32 + (cr.right - 160) / 2 + 1;
        buttons[b].ypos = cr.bottom - 36;
    }
    update_cutmarks();
    RECT above{0, 0, cr.right, cr.bottom - kStrip};
    InvalidateRect(hwnd, &above, TRUE);
}

// ---- menus ----

HMENU create_menu(const int* strings, const int* commands, int check)
{
    HMENU m = CreatePopupMenu();
    for (int i = 0; strings[i] != -1; ++i) {
        if (strings[i] == 2048) {
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        char text[40] = "";
        LoadStringA(_hModule, UINT(strings[i]), text, sizeof text);
        AppendMenuA(m, MF_STRING, UINT_PTR(commands[i]), text);
    }
    if (check)
        CheckMenuItem(m, UINT(check), MF_BYCOMMAND | MF_CHECKED);
    return m;
}

void create_menus()
{
    static const int place_s[] = {IDS_LAY_POSITION, 2048, IDS_LAY_FREE, IDS_LAY_CORNER, IDS_LAY_MIDDLE, -1};
    static const int place_c[] = {kPosition, 0, kFree, kCorner, kMiddle};
    static const int label_s[] = {IDS_LAY_POSITION, 2048, IDS_LAY_EDIT, -1};
    static const int label_c[] = {kPosition, 0, kEdit};
    static const int bar_s[] = {IDS_LAY_POSITION, -1};
    static const int bar_c[] = {kPosition};
    menus[kPlacementMenu] = create_menu(place_s, place_c, checked[kPlacementMenu]);
    menus[kLabelMenu] = create_menu(label_s, label_c, 0);
    menus[kBarMenu] = create_menu(bar_s, bar_c, 0);
    HMENU style = CreatePopupMenu();
    // The numbers 25 to 32 serve both as bitmap resources and as command ids, so wm_command can
    // turn a choice into a style by subtracting kStyleFirst.
    for (int c = kStyleFirst; c < kStyleFirst + 8; ++c)
        AppendMenuA(style, MF_BITMAP, UINT_PTR(c),
                    reinterpret_cast<LPCSTR>(LoadBitmapA(_hModule, MAKEINTRESOURCEA(c))));
    CheckMenuItem(style, UINT(checked[kStyleMenu]), MF_BYCOMMAND | MF_CHECKED);
    menus[kStyleMenu] = style;
}

void destroy_menus()
{
    for (HMENU& m : menus) {
        if (m)
            DestroyMenu(m);
        m = nullptr;
    }
}

void popup(HWND hwnd, int which, int32_t x, int32_t y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    // The choice arrives later as WM_COMMAND, not as a return value, so mobj and litem must
    // already describe the mark when the menu opens.
    TrackPopupMenu(menus[which], TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
}

void check_placement(uint32_t placement)
{
    // Placements 0 to 3 are corners, 4 and 5 free, and anything above is a middle: 8 checks
    // "Middle". The old check is removed by its remembered command.
    const int c = placement <= 3 ? kCorner : placement <= 5 ? kFree : kMiddle;
    CheckMenuItem(menus[kPlacementMenu], UINT(checked[kPlacementMenu]), MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menus[kPlacementMenu], UINT(c), MF_BYCOMMAND | MF_CHECKED);
    checked[kPlacementMenu] = c;
}

// ---- changes of the list ----

void invalidate(HWND hwnd, const LAYITEM& it)
{
    const RECT r = get_iconrect(it);
    InvalidateRect(hwnd, &r, TRUE);
}

// Appends the dragged mark at an icon centre already snapped by check_pos, with an empty label.
// The window is repainted there only if storing succeeded.
int32_t insert_object(HWND hwnd, int32_t x, int32_t y)
{
    LAYITEM it = litem;
    std::memset(it.label, 0, sizeof it.label);
    place_at(&it, x, y);
    std::vector<LAYITEM> items = load_list();
    items.push_back(it);
    const int32_t r = store_list(items);
    if (r >= 0)
        invalidate(hwnd, it);
    return r;
}

// Stores a changed copy over record i, then repaints both the old and the new place, as the mark
// may have moved or changed its icon. An index outside the list changes nothing and returns 0.
int32_t replace_object(HWND hwnd, int32_t i, const LAYITEM& it)
{
    std::vector<LAYITEM> items = load_list();
    if (i < 0 || i >= int32_t(items.size()))
        return 0;
    const LAYITEM old = items[size_t(i)];
    items[size_t(i)] = it;
    const int32_t r = store_list(items);
    if (r >= 0) {
        invalidate(hwnd, old);
        invalidate(hwnd, it);
    }
    return r;
}

int32_t delete_object(HWND hwnd, int32_t i)
{
    std::vector<LAYITEM> items = load_list();
    if (i < 0 || i >= int32_t(items.size()))
        return 0;
    const LAYITEM old = items[size_t(i)];
    // Later records move down by one, so an index held from before the deletion no longer fits;
    // wm_lbutup clears mobj right after.
    items.erase(items.begin() + i);
    const int32_t r = store_list(items);
    if (r >= 0)
        invalidate(hwnd, old);
    return r;
}

// Forgets the tool and the mark but leaves litem and the drawn button state, so a pressed button
// has to be raised separately.
void clear_state()
{
    sbut = -1;
    mobj = -1;
}

// ---- mouse ----

void wm_lbutdown(HWND hwnd, int32_t x, int32_t y)
{
    clear_state();
    HCURSOR cur = ncur;
    for (int b = 0; buttons[b].place >= 0; ++b) {
        if (!strictly_in(button_rect(b), x, y))
            continue;
        buttons[b].state = 1;
        draw_button(hwnd, b);
        sbut = b;
        litem = LAYITEM{};
        litem.type = buttons[b].kind;
        if (b == kRegTool) {
            // The new mark takes the style checked in the menu: command 26 gives crop 1, and its
            // cursor icon is 31700 + 26 = 31726, the same number get_icon reaches as 31725 + 1.
            litem.crop = checked[kStyleMenu] - kStyleFirst;
            litem.flags = int32_t(LAY_FREE_HORZ);
        }
        if (buttons[b].hico)
            cur = icon(b == kRegTool ? 31700 + checked[kStyleMenu] : buttons[b].hico);
        break;
    }
    if (sbut < 0) {
        const std::vector<LAYITEM> items = load_list();
        const int32_t i = hit_mark(items, x, y);
        if (i >= 0) {
            litem = items[size_t(i)];
            mobj = i;
            // The pointer jumps to the icon centre, since the move and drop code takes the pointer
            // position as that centre. Without the jump the mark would shift by the distance
            // between click and centre.
            const POINT c = centre_of(litem);
            x = c.x;
            y = c.y;
            cur = icon(mark_icon(litem));
        }
    }
    hobj = cur;
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window, so a drag ends in wm_lbutup.
    SetCapture(hwnd);
    move_pointer(hwnd, x, y);
    SetCursor(cur);
}

void wm_mousemove(HWND hwnd, WPARAM keys, int32_t x, int32_t y)
{
    if (!(keys & MK_LBUTTON)) {
        SetCursor(ncur);
        return;
    }
    // Leaving the button raises it, and coming back does not press it again. From here on the
    // release counts as a drop.
    if (sbut >= 0 && buttons[sbut].state && !strictly_in(button_rect(sbut), x, y)) {
        buttons[sbut].state = 0;
        draw_button(hwnd, sbut);
    }
    if (mobj >= 0 && lay_kind(litem) == LAY_REG)
        litem.flags = int32_t(LAY_FREE_HORZ);
    if (sbut >= 0 || mobj >= 0)
        SetCursor(get_icon(&litem, x, y, true));
}

void wm_lbutup(HWND hwnd, int32_t x, int32_t y)
{
    ReleaseCapture();
    if (sbut >= 0 && buttons[sbut].state) {
        // A click on a tool makes nothing.
        buttons[sbut].state = 0;
        draw_button(hwnd, sbut);
    } else if (sbut >= 0 && sbut != kWaste) {
        // The placement for the drop point is written before check_pos, which reads litem.flags to
        // choose between a corner spot and the grid.
        get_icon(&litem, x, y, true);
        if (check_pos(hwnd, &x, &y) == 1)
            insert_object(hwnd, x, y);
    } else if (mobj >= 0) {
        get_icon(&litem, x, y, true);
        const int32_t r = check_pos(hwnd, &x, &y);
        if (r == 1) {
            // check_pos has replaced x and y by the snapped point. For a result of 0 neither
            // branch runs, and the stored mark stays where it was.
            place_at(&litem, x, y);
            replace_object(hwnd, mobj, litem);
        } else if (r == -1) {
            delete_object(hwnd, mobj);
        }
    }
    clear_state();
    SetCursor(ncur);
}

void wm_rbutdown(HWND hwnd, int32_t x, int32_t y)
{
    const std::vector<LAYITEM> items = load_list();
    const int32_t i = hit_mark(items, x, y);
    if (i >= 0) {
        // The mark is remembered for the command that follows; wm_command works on mobj and litem,
        // not on the pointer position.
        litem = items[size_t(i)];
        mobj = i;
        const int16_t kind = lay_kind(litem);
        if (kind == LAY_CROP || kind == LAY_REG) {
            check_placement(uint32_t(litem.flags));
            popup(hwnd, kPlacementMenu, x, y);
        } else {
            popup(hwnd, kind == LAY_LABEL ? kLabelMenu : kBarMenu, x, y);
        }
    } else if (strictly_in(button_rect(kRegTool), x, y)) {
        popup(hwnd, kStyleMenu, x, y);
    }
}

// ---- commands ----

// "Corner" and "Middle": the mark to the nearest corner of the band or the middle of its band.
void align_object(HWND hwnd, int cmd)
{
    const CLR& t = laygeom.tplace;
    const int32_t tr = t.x + int32_t(t.w), tb = t.y + int32_t(t.h), pr = ptop_right(), pb = page_bottom();
    // Middles of the four bands between the print area and the page. With the area starting at 10
    // and the page at 50, lmid is 10 + 40 / 2 = 30.
    const int32_t lmid = t.x + (laygeom.pplace.x - t.x) / 2, rmid = pr + (tr - pr) / 2;
    const int32_t tmid = t.y + (laygeom.pplace.y - t.y) / 2, bmid = pb + (tb - pb) / 2;
    const int32_t hcen = t.x + int32_t(t.w / 2), vcen = t.y + int32_t(t.h / 2);
    LAYITEM it = litem;
    const POINT c = centre_of(it);
    int32_t x = 0, y = 0;
    uint32_t placement = 0;
    if (cmd == kCorner) {
        const bool left = c.x < hcen, top = c.y < vcen;
        // The same corner numbering as in get_icon: right adds 1 and bottom adds 2, so a mark in
        // the upper right half gets 1.
        placement = (left ? 0 : 1) + (top ? 0 : 2);
        x = left ? lmid : rmid;
        y = top ? tmid : bmid;
    } else if (c.x < laygeom.pplace.x) {
        // Middle placements are 8 left, 9 right, 6 top and 7 bottom. The sides are tested first,
        // so a mark in a corner area goes to the left or right band.
        placement = 8, x = lmid, y = vcen;
    } else if (c.x > pr) {
        placement = 9, x = rmid, y = vcen;
    } else if (c.y < laygeom.pplace.y) {
        placement = 6, x = hcen, y = tmid;
    } else {
        placement = 7, x = hcen, y = bmid;
    }
    it.flags = int32_t(placement);
    // For crop marks get_cutpos replaces the band middle with the spot of the placement; other
    // marks keep the middle computed above. Flags are already set, as place_at depends on them.
    if (lay_kind(it) == LAY_CROP)
        get_cutpos(laygeom, LAY_CROP, placement, &x, &y);
    place_at(&it, x, y);
    replace_object(hwnd, mobj, it);
}

// "Free": the mark keeps its place and leaves its fixed placement.
void free_object(HWND hwnd)
{
    LAYITEM it = litem;
    const POINT c = centre_of(it);
    const bool beside = c.x < laygeom.pplace.x || c.x > ptop_right();
    it.flags = int32_t(lay_kind(it) == LAY_CROP && beside ? LAY_FREE_VERT : LAY_FREE_HORZ);
    replace_object(hwnd, mobj, it);
}

INT_PTR CALLBACK dlg_label(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        POINT p{};
        GetCursorPos(&p);
        SetWindowPos(dlg, nullptr, p.x - 10, p.y - 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The caller's record stays reachable through the window's user data. It is a local copy
        // in label_object, which remains valid because the dialog is modal.
        SetWindowLongA(dlg, GWLP_USERDATA, lp);
        SendDlgItemMessageA(dlg, IDC_LBL_TEXT, EM_LIMITTEXT, sizeof(LAYITEM::label), 0);
        SetDlgItemTextA(dlg, IDC_LBL_TEXT, reinterpret_cast<LAYITEM*>(lp)->label);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* it = reinterpret_cast<LAYITEM*>(GetWindowLongA(dlg, GWLP_USERDATA));
            GetDlgItemTextA(dlg, IDC_LBL_TEXT, it->label, sizeof it->label);
        }
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

constexpr int kPosDecimals = 3;

int32_t get_pos(HWND dlg, int id) { return get_value(dlg, id, 1, kPosDecimals, MEA_PAGE, MEA_BASE); }
void set_pos(HWND dlg, int id, int32_t v) { set_value(dlg, id, 1, kPosDecimals, MEA_BASE, MEA_PAGE, v); }

INT_PTR CALLBACK dlg_position(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, 1);
        SetWindowLongA(dlg, GWLP_USERDATA, lp);
        const auto* it = reinterpret_cast<LAYITEM*>(lp);
        set_pos(dlg, IDC_POS_X, it->xpos);
        set_pos(dlg, IDC_POS_Y, it->ypos);
        SetDlgItemTextA(dlg, IDC_POS_XUNIT, mca_mname(MEA_PAGE));
        SetDlgItemTextA(dlg, IDC_POS_YUNIT, mca_mname(MEA_PAGE));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // A position within a metre of the page's corner, refused otherwise with the value alert.
        auto taken = [dlg](int field) {
            const OVR_MNUM o{OVT_MNUM, int16_t(field), 0, MEA_BASE, MEA_PAGE, 3, 0};
            const FHRANGE range{int16_t(field), -mst_mm(1000), mst_mm(1000)};
            return fom_chkvalue(dlg, &o, &range);
        };
        // 0x200 is EN_KILLFOCUS: on leaving a field an accepted value is read and written back, so
        // it shows in the standard form with three decimals.
        if ((id == IDC_POS_X || id == IDC_POS_Y) && HIWORD(wp) == 0x200) {
            if (taken(id))
                set_pos(dlg, id, get_pos(dlg, id));
            return TRUE;
        }
        // A refused value keeps the dialog open. The second field is not checked if the first is
        // refused, so one problem is reported at a time.
        if (id == IDOK && !(taken(IDC_POS_X) && taken(IDC_POS_Y)))
            return TRUE;
        if (id == IDOK) {
            auto* it = reinterpret_cast<LAYITEM*>(GetWindowLongA(dlg, GWLP_USERDATA));
            it->xpos = get_pos(dlg, IDC_POS_X);
            it->ypos = get_pos(dlg, IDC_POS_Y);
        }
        if (id == IDOK || id == IDCANCEL)
            EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

void position_object(HWND hwnd)
{
    LAYITEM typed = litem;
    if (DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_LAYPOS), hwnd, dlg_position, reinterpret_cast<LPARAM>(&typed)) !=
        IDOK)
        return;
    int32_t x = 0, y = 0;
    base_to_rast(laygeom, typed.xpos, typed.ypos, &x, &y);
    LAYITEM it = typed;
    // The typed point decides the placement as a drop there would, so a crop mark typed into a
    // corner area becomes a corner mark.
    get_icon(&it, x, y, true);
    const int16_t grid = laygrid.enable;
    // check_pos snaps through litem and the grid, so the typed mark stands in for litem and the
    // grid is off during the test. Both are restored straight after, before any return.
    laygrid.enable = 0;
    const LAYITEM kept = litem;
    litem = it;
    const int32_t r = check_pos(hwnd, &x, &y);
    litem = kept;
    laygrid.enable = grid;
    // Only a point in the band is taken. One that falls on the waste bin gives -1 and leaves the
    // mark alone instead of deleting it.
    if (r != 1)
        return;
    // A crop mark at a corner stands where its corner's spot puts it; any other mark where typed.
    if (lay_kind(it) == LAY_CROP && uint32_t(it.flags) <= 3)
        place_at(&it, x, y);
    else
        it.xpos = typed.xpos, it.ypos = typed.ypos;
    replace_object(hwnd, mobj, it);
}

void label_object(HWND hwnd)
{
    LAYITEM it = litem;
    if (DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_LAYLABEL), hwnd, dlg_label, reinterpret_cast<LPARAM>(&it)) ==
        IDOK)
        replace_object(hwnd, mobj, it);
}

void wm_command(HWND hwnd, int cmd)
{
    // A style choice needs no mark: it changes just the style that the next registration mark from
    // the tools receives.
    if (cmd >= kStyleFirst && cmd < kStyleFirst + 8) {
        CheckMenuItem(menus[kStyleMenu], UINT(checked[kStyleMenu]), MF_BYCOMMAND | MF_UNCHECKED);
        CheckMenuItem(menus[kStyleMenu], UINT(cmd), MF_BYCOMMAND | MF_CHECKED);
        checked[kStyleMenu] = cmd;
    } else if (mobj >= 0) {
        switch (cmd) {
        case kFree: free_object(hwnd); break;
        case kCorner:
        case kMiddle: align_object(hwnd, cmd); break;
        case kEdit: label_object(hwnd); break;
        case kPosition: position_object(hwnd); break;
        default: break;
        }
    }
    clear_state();
}

LRESULT CALLBACK layout_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The coordinates are signed: during a captured drag the pointer may be left of or above the
    // window, and 0xFFF6 has to read as -10.
    const int32_t x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
    switch (msg) {
    case WM_CREATE:
        ncur = LoadCursorA(nullptr, IDC_ARROW);
        clear_state();
        create_menus();
        return 0;
    case WM_DESTROY:
        destroy_menus();
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SIZE: wm_size(hwnd); return 0;
    case WM_PAINT: wm_paint(hwnd); return 0;
    case WM_ERASEBKGND: {
        RECT cr{};
        GetClientRect(hwnd, &cr);
        const auto hdc = reinterpret_cast<HDC>(wp);
        // The parent dialog is asked for the brush of a static control, so the area around the
        // drawing matches the dialog; without an answer the button face colour is used.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(hwnd), WM_CTLCOLORSTATIC, wp, reinterpret_cast<LPARAM>(hwnd)));
        FillRect(hdc, &cr, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND: wm_command(hwnd, LOWORD(wp)); return 0;
    case WM_MOUSEMOVE: wm_mousemove(hwnd, wp, x, y); return 0;
    case WM_LBUTTONDOWN: wm_lbutdown(hwnd, x, y); return 0;
    case WM_LBUTTONUP: wm_lbutup(hwnd, x, y); return 0;
    case WM_RBUTTONDOWN: wm_rbutdown(hwnd, x, y); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

int32_t check_pos(HWND hwnd, int32_t* x, int32_t* y)
{
    // Snapping comes before the test, so the point judged is the one the caller gets back and
    // stores.
    set_object(hwnd, x, y);
    if (lay_inband(laygeom, *x, *y))
        return 1;
    return strictly_in(button_rect(kWaste), *x, *y) ? -1 : 0;
}

bool register_layout(HINSTANCE hinst)
{
    WNDCLASSA wc{};
    // The redraw styles repaint the whole window on a change of size, including the button strip,
    // which wm_size leaves out of its own invalidation. CS_GLOBALCLASS makes the class available
    // to other modules of the process.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = layout_proc;
    wc.hInstance = hinst;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = LAYOUT_CLASS;
    return RegisterClassA(&wc) != 0;
}

// Windows refuses to unregister a class while a window of it exists, so the editor must be closed
// first.
void unregister_layout(HINSTANCE hinst) { UnregisterClassA(LAYOUT_CLASS, hinst); }
