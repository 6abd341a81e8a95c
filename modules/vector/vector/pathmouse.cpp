// The mouse in path mode: each button and move goes to the current path tool; the point-selection
// and magnifying rectangles open and close with two clicks; the right button steps back.

#include <cstdlib>

#include "vector.h"
#include "vxwin.h"

namespace vec {

namespace {

constexpr int16_t SM_PATH = 4;
// Path box items of the tools.
constexpr int16_t PB_MAGNIFY = 2, PB_SELECT = 6, PB_DELETE = 7, PB_ADD = 8, PB_REVERSE = 9, PB_ROUND = 10,
                  PB_LINEBEZ = 11, PB_JOIN = 12, PB_SEPARATE = 13, PB_CUT = 16;

// DrawFocusRect inverts pixels, so a second call with the same rectangle removes the first. The
// handlers below rely on this to move and close their rectangles.
void focus(RECT r)
{
    convert_rect(r, &r);
    HWND w = ord._sys.hwnd;
    HDC dc = GetDC(w);
    DrawFocusRect(dc, &r);
    ReleaseDC(w, dc);
}

void pad_edited()
{
    if (VOH* v = edited_obj())
        align_object(v);
}

// Back to Select/Move Point from the tool whose item is `item`.
void back_to_select(int16_t item, bool pad)
{
    ChangeSubmenu(SM_PATH, item, PB_SELECT);
    insPath.manipulation = 0;
    // Left at 1 or 2, numkey would make mode 0 ignore plain left clicks.
    ob.numkey = 0;
    SetCursor(poinCur);
    if (pad)
        pad_edited();
}

}  // namespace

// insPath.manipulation picks the tool: 0 selects, 1 to 9 are the others, and 10 is a selection
// rectangle being drawn. In 5 and 10 ob.numkey follows the rectangle: 0 for none, 1 once the first
// corner is set, 2 after the second click until the button comes up. The editing tools need an
// edited path, except 2, which can create one.
void PathLButtonDown(int32_t x, int32_t y, UINT keyflags)
{
    HWND w = ord._sys.hwnd;
    const bool edited = edited_obj() != nullptr;
    switch (insPath.manipulation) {
    case 0:
        if (keyflags & MK_CONTROL) {
            // The capture keeps mouse moves coming when the pointer leaves the window. fmove is
            // cleared so that button-up draws the selection only if it was set in between.
            if (SelectPath(x, y) > 0) {
                SetCapture(w);
                fmove = 0;
            }
        } else if (!ob.numkey) {
            int32_t c;
            int16_t* p;
            const int r = SelectPoint(x, y, (keyflags & MK_SHIFT) != 0, &c, &p);
            if (r == 1) {
                SetCapture(w);
                fmove = 0;
            } else if (r == 0) {
                insPath.manipulation = 10;
                // Both corners start at the click. The empty rectangle is drawn all the same,
                // because the first move begins by drawing the old one again to remove it.
                focusRect = RECT{x, y, x, y};
                focus(focusRect);
                ob.numkey = 1;
            }
        }
        return;
    case 1:
        if (edited)
            stat = PathDeletePoint(x, y);
        return;
    case 2:
        stat = PathInsPoint(x, y, (keyflags & MK_SHIFT) != 0, GetKeyState(VK_RMENU));
        return;
    case 3:
        if (edited)
            stat = PathChangeDir(x, y);
        return;
    case 4:
        if (edited)
            stat = PathConvertLB(x, y);
        return;
    case 5:
        if (!ob.numkey) {
            SetCursor(magnifyCur);
            ob.orect = RECT{x, y, x, y};
            focus(ob.orect);
            ob.numkey = 1;
        } else {
            focus(ob.orect);
            RECT n;
            convert_rect(ob.orect, &n);
            FindZoomFactor(n);
            InvalidateRect(w, nullptr, TRUE);
            ob.numkey = 2;
        }
        return;
    case 10: {
        focus(focusRect);
        const PathDC d;
        sel_marks(d.dc);
        // sel_marks takes the marks away while the old selection stands and draws them again once
        // it has changed, or at once if free_points fails. With Shift held free_points is skipped.
        if (!(keyflags & MK_SHIFT) && free_points() < 0) {
            sel_marks(d.dc);
            return;
        }
        RECT n;
        convert_rect(focusRect, &n);
        GetRectSelect(n);
        sel_marks(d.dc);
        // 2 keeps PathMouseMove from drawing a rectangle that is already gone; button-up then
        // returns to mode 0.
        ob.numkey = 2;
        return;
    }
    case 6:
        if (edited) {
            SetCursor(roundCur);
            stat = Close_RoundPath(x, y);
        }
        return;
    case 7:
        if (edited) {
            SetCursor(joinCur);
            stat = JoinPath(x, y);
        }
        return;
    case 8:
        if (edited) {
            SetCursor(cutCur);
            stat = SplitPath(x, y);
        }
        return;
    case 9:
        if (edited) {
            SetCursor(cutCur);
            stat = cut_path(x, y);
        }
        return;
    default: return;
    }
}

void PathLButtonUp(int32_t, int32_t)
{
    switch (insPath.manipulation) {
    case 0:
        if (fmove) {
            const PathDC d;
            DrawSelectedAll(d.dc, 1);
            fmove = 0;
        }
        ReleaseCapture();
        return;
    case 10:
        // The release after the first click finds numkey at 1 and leaves the rectangle open; the
        // one after the second click ends the mode.
        if (ob.numkey == 2) {
            insPath.manipulation = 0;
            ob.numkey = 0;
        }
        return;
    case 5:
        if (ob.numkey == 2) {
            back_to_select(PB_MAGNIFY, false);
        }
        return;
    default:
        return;
    }
}

void PathRButtonDown(int32_t x, int32_t y)
{
    switch (insPath.manipulation) {
    case 0:
        // With points selected a right click drops the selection; with none it switches to the Add
        // tool, with isset and numpoint back at 0.
        if (maxpoint > 0) {
            const PathDC d;
            remove_pathsel(d.dc);
            ReleaseCapture();
        } else {
            ChangeSubmenu(SM_PATH, PB_SELECT, PB_ADD);
            insPath.manipulation = 2;
            insPath.numpoint = 0;
            insPath.isset = 0;
            SetCursor(hammerCur);
        }
        return;
    case 1: back_to_select(PB_DELETE, true); return;
    case 2:
        // Has to run before numpoint is cleared: at 0 it would return early and leave the band and
        // a lone start behind.
        CheckAddPoint(x, y);
        insPath.shift = 0;
        insPath.numpoint = 0;
        back_to_select(PB_ADD, true);
        return;
    case 3: back_to_select(PB_REVERSE, false); return;
    case 4: back_to_select(PB_LINEBEZ, true); return;
    case 5:
        // An open rectangle is cancelled and the tool kept; the next right click leaves the tool.
        if (ob.numkey) {
            convert_rect(ob.orect, &ob.orect);
            focus(ob.orect);
            ob.numkey = 0;
        } else {
            back_to_select(PB_MAGNIFY, false);
        }
        return;
    case 6: back_to_select(PB_ROUND, true); return;
    case 7: back_to_select(PB_JOIN, true); return;
    case 8: back_to_select(PB_SEPARATE, true); return;
    case 9: back_to_select(PB_CUT, true); return;
    case 10:
        if (ob.numkey) {
            convert_rect(focusRect, &focusRect);
            focus(focusRect);
        }
        // Mode 10 was entered from mode 0 without ChangeSubmenu, so the way back needs none
        // either.
        insPath.manipulation = 0;
        ob.numkey = 0;
        SetCursor(poinCur);
        return;
    default: return;
    }
}

void PathMouseMove(int32_t x, int32_t y, UINT keyflags)
{
    switch (insPath.manipulation) {
    case 0:
        if ((keyflags & MK_LBUTTON) && selectPoint && GetCapture() == ord._sys.hwnd)
            path_drag(x, y);
        return;
    case 2: {
        if (!insPath.numpoint || !edited_obj())
            return;
        const PathDC d;
        bool snap = false;
        // The cursor changes within the same 4 pixels in which PathInsPoint closes the subpath. An
        // offset of 0 means there is no start to close on.
        if (startpath) {
            const int16_t* s = cmd_at(startpath);
            int32_t sx, sy;
            VelToPix(obj_box(frRect, edited_obj()), s[1], s[2], &sx, &sy);
            snap = std::abs(x - sx) < 5 && std::abs(y - sy) < 5;
        }
        SetCursor(snap ? snapCur : hammerCur);
        check_singlearea(&x, &y);
        // Taken away at the stored end before movePathx and movePathy change, or the old band
        // would stay on the screen.
        draw_band(d.dc, movePathx, movePathy);
        if (GetKeyState(VK_RMENU) < 0) {
            int16_t* p = cmd_at(insPath.ppoint);
            // The area check, then snapping from the band's anchor, is the order PathInsPoint uses
            // too, so the band shows where a click would put the point.
            path_snappos(&x, &y, last_at(insPath.shift ? path_getprev(edited_obj(), p) : p));
        }
        movePathx = x;
        movePathy = y;
        draw_band(d.dc, x, y);
        return;
    }
    case 5:
        if (ob.numkey == 1) {
            focus(ob.orect);
            ob.orect.right = x;
            ob.orect.bottom = y;
            focus(ob.orect);
        }
        return;
    case 10:
        if (ob.numkey != 2) {
            focus(focusRect);
            focusRect.right = x;
            focusRect.bottom = y;
            focus(focusRect);
        }
        return;
    default: return;
    }
}

}  // namespace vec
