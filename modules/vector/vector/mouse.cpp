// The mouse in object mode: selecting by click and band, moving the selection after the drag
// timer, resizing by a handle, creating objects and the magnifier, by the mode in ob.man.

#include <cstring>

#include "vector.h"
#include "vxk/events.h"
#include "vxk/alert.h"
#include "vxk/memory.h"
#include "vxk/status.h"
#include "vxwin.h"

namespace vec {

namespace {

// Steers mouse messages through a state machine kept in ob: ob.man picks the branch in every
// handler, and ob.numkey tells how far a two-press action has come. Band, magnifier, creation and
// handle resize start at one press, follow the mouse with the button up and end at the next press,
// while a move lasts from press to release. ob.orect holds the rectangle now on the screen and
// ob.mov the offset of the moving frames, so what was drawn from them must be drawn once more
// before they change or the mode ends.
constexpr UINT_PTR kDragTimer = 10;
// Milliseconds a press on the selection must last before wpTimer makes it a move; a release before
// that is a plain click.
constexpr UINT kDragDelay = 125;
constexpr int16_t SM_PREDEF = 2, SM_FILL = 6;
constexpr int16_t TL_MAGNIFY = 2, TL_CREATE = 15, TL_SELECT = 16;

// A band or focus rectangle, drawn inverting: a second drawing takes it away.
void focus(HWND hwnd, RECT r)
{
    // A band dragged left or up has its right below its left, because only the second corner
    // follows the mouse.
    convert_rect(r, &r);
    HDC dc = GetDC(hwnd);
    DrawFocusRect(dc, &r);
    ReleaseDC(hwnd, dc);
}

RECT shifted(RECT r, int32_t dx, int32_t dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Leaves no record of what it drew: to take the frames away, call it again with the same offsets
// and the same selection.
void move_frames(HWND hwnd, int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i < sel_count(); ++i)
        focus(hwnd, shifted(obj_box(frRect, obj_at(sob.psvoh[i])), dx, dy));
}

void update_page()
{
    if (sel_count() && mod_mbh.actsub != SM_PREDEF)
        evn_update(0);
}

void kill_drag_timer(HWND hwnd)
{
    // The first window long holds the timer's id, and 0 means that none runs, so a second call
    // does nothing.
    if (const LONG id = GetWindowLongA(hwnd, 0)) {
        KillTimer(hwnd, UINT_PTR(id));
        SetWindowLongA(hwnd, 0, 0);
    }
}

// The release of a move: the selected objects placed at their focus rectangles, the frame grown
// where they left it.
void apply_move(HWND hwnd)
{
    ReleaseCapture();
    DrawAllSelObj();
    CLR clip{0, 0, kFull, kFull};
    void* addr = nullptr;
    int32_t size = 0, h = 0;
    const int32_t r = sword_to_slong(&addr, &size, &h);
    if (r < 0) {
        stat = r;
        // The loop below, which would have taken the frames away one by one, is not reached on
        // this path.
        move_frames(hwnd, ob.mov.movdx, ob.mov.movdy);
        ob.man = MAN_SELECT;
        SetCursor(poinCur);
        return;
    }
    int grow = 0;
    uint8_t* w = static_cast<uint8_t*>(addr);
    for (int32_t i = 0; i < sel_count(); ++i) {
        LVOH* l = reinterpret_cast<LVOH*>(w);
        RECT b;
        SLONGVelToPix(frRect, l->xpos, l->ypos, &b.left, &b.top);
        SLONGVelToPix(frRect, l->xpos + l->width, l->ypos + l->height, &b.right, &b.bottom);
        b = shifted(b, ob.mov.movdx, ob.mov.movdy);
        focus(hwnd, b);
        // Only the corner goes through pixels and back; width and height keep their stored values,
        // so rounding to pixels cannot change an object's size.
        SLONGPixToVel(frRect, b.left, b.top, &l->xpos, &l->ypos);
        // Must run for every object, even once grow is set, because clip is handed on from call to
        // call and one frame size has to serve them all.
        if (checkframe_large(l, &clip))
            grow = 1;
        // Records differ in length, so each one gives the distance to the next.
        w += l->nxtoff;
    }
    // The frame is resized while the new positions exist only in the working block; slong_to_sword
    // comes after it, so a refusal can still drop the whole move.
    if (grow && (stat = ResizeFrameSLONG(static_cast<int32_t*>(addr), clip)) < 0) {
        // Objects outside a frame that cannot grow stay where they were.
        drop_working(&h);
        DrawAllSelObj();
        ob.man = MAN_SELECT;
        SetCursor(poinCur);
        return;
    }
    slong_to_sword(&addr, &size, &h);
    // A grown frame changes the scale between object units and pixels, so the whole window has to
    // be painted again.
    if (grow)
        InvalidateRect(hwnd, nullptr, TRUE);
    else
        DrawAllSelObj();
    ob.chimage = 1;
    SetCursor(poinCur);
    ob.man = MAN_SELECT;
}

// The second press of a handle resize: the band becomes the first selected object's box.
void apply_resize(HWND hwnd)
{
    focus(hwnd, ob.orect);
    // Set before the test for an empty selection, so the resize mode ends either way. The release
    // that follows then finds MAN_HANDLEDONE and does not count as a click that selects.
    ob.man = MAN_HANDLEDONE;
    SetCursor(poinCur);
    DrawAllSelObj();
    if (!sel_count())
        return;
    uint8_t* p = obj_at(sob.psvoh[0]);
    VOH v;
    std::memcpy(&v, p, sizeof v);
    int32_t x0, y0, x1, y1;
    SLONGPixToVel(frRect, ob.orect.left, ob.orect.top, &x0, &y0);
    SLONGPixToVel(frRect, ob.orect.right, ob.orect.bottom, &x1, &y1);
    v.xpos = sat16(x0);
    v.ypos = sat16(y0);
    // Measured from the stored xpos, not from x0, so the right edge stays at x1 even if sat16
    // moved the left one: with xpos at -32768 and x1 at 1000 the width is 33768. The subtraction
    // is done in 64 bits and cannot overflow.
    v.width = satu16(int64_t{x1} - v.xpos);
    v.height = satu16(int64_t{y1} - v.ypos);
    // Writes back only the fields in front of ardef, as the record may be a group's header.
    std::memcpy(p, &v, offsetof(VOH, ardef));
    CLR cr{0, 0, kFull, kFull};
    if (CheckFrameSize(reinterpret_cast<const VOH*>(p), &cr))
        stat = ResizeFrame(cr);
    // Only a drawn object has a line; a group's header holds other fields there.
    if (is_path(obj_kind(p))) {
        // Read afresh, because ResizeFrame may have run since the first copy was taken and the
        // whole record is written back below.
        std::memcpy(&v, p, sizeof v);
        v.ldef.width = uint16_t(get_lwidthvnr(olwidth, tmpfrh.width, tmpfrh.height));
        std::memcpy(p, &v, sizeof v);
    }
    DrawAllSelObj();
    DrawSelObj(nullptr, reinterpret_cast<const VOH*>(p));
    ob.chimage = 1;
}

// Tries a handle first, then the selection itself, then empty ground. Shift skips the first two,
// so a shifted press can only start a band or wait for the release, where SelObject gets the shift
// state.
void press_select(HWND hwnd, int32_t x, int32_t y, UINT keys)
{
    const bool shift = keys & MK_SHIFT;
    if (sel_count() && !shift) {
        const int16_t r = CheckResize(x, y);
        if (r > 0) {
            ob.orect = obj_box(frRect, obj_at(sob.psvoh[0]));
            SetCursor(crossCur);
            focus(hwnd, ob.orect);
            VOH v;
            std::memcpy(&v, obj_at(sob.psvoh[0]), sizeof v);
            // Keeps the line width in a form free of the frame's size; apply_resize turns it back
            // with the size the frame has by then.
            olwidth = get_lwidthbase(v.ldef.width, tmpfrh.width, tmpfrh.height);
            // The handle's code is itself the new mode; the handlers know a resize by the range 21
            // to 28.
            ob.man = r;
            return;
        }
        if (r < 0)
            return;
        if (CursorOnSel(x, y)) {
            // The mode stays MAN_SELECT until the timer fires. Capture is taken now, so the
            // release arrives even if the pointer has left the window.
            const UINT_PTR id = SetTimer(hwnd, kDragTimer, kDragDelay, nullptr);
            SetWindowLongA(hwnd, 0, LONG(id));
            SetCapture(hwnd);
            ob.mov = {x, y, 0, 0};
            return;
        }
    }
    if (ob.numkey == 0 && !iscur_onobj(hwnd, x, y)) {
        ob.man = MAN_BAND;
        ob.orect = RECT{x, y, x, y};
        focus(hwnd, ob.orect);
        ob.numkey = 1;
    }
}

// The second press of a band: what it encloses becomes the selection.
void end_band(HWND hwnd, int32_t x, int32_t y, UINT keys)
{
    const bool shift = keys & MK_SHIFT;
    focus(hwnd, ob.orect);
    DrawAllSelObj();
    // With Shift held the earlier selection stays and the band adds to it.
    if (sel_count() && !shift)
        deselect_all_objects();
    RECT n;
    convert_rect(ob.orect, &n);
    const int32_t r = SelObjectRect(n, 0);
    // Stops band_follows from drawing the band again and tells wpLButtonUp that this release ends
    // the mode.
    ob.numkey = 2;
    DrawAllSelObj();
    if (r != 1 && ob.orect.right - ob.orect.left < 3 && ob.orect.bottom - ob.orect.top < 3) {
        SelObject(hwnd, x, y, shift);
        update_page();
    }
}

void press_create(HWND hwnd, int32_t x, int32_t y)
{
    if (!ob.numkey) {
        ob.orect = RECT{x, y, x + 1, y + 1};
        focus(hwnd, ob.orect);
        // A shaped creation stays at 0 here; its first release sets 1, so that wpLButtonUp can
        // tell the first release from the second.
        if (!pdef.create)
            ob.numkey = 1;
        return;
    }
    focus(hwnd, ob.orect);
    RECT n;
    convert_rect(ob.orect, &n);
    stat = CreateEmptyObj(n);
    // A shaped object's mark comes with its outline, on the release.
    if (stat >= 0 && sel_count() && !pdef.create)
        DrawSelObj(nullptr, reinterpret_cast<const VOH*>(obj_at(sob.psvoh[0])));
    // The mode stays MAN_CREATE, so without a shape the next press starts another object.
    ob.numkey = 0;
}

// The second release of a shaped creation: the new object takes the chosen outline.
void release_shaped(HWND hwnd)
{
    // Needs a selected object; wpLButtonUp calls this only when sel_count() is not 0.
    VOH* v = reinterpret_cast<VOH*>(obj_at(sob.psvoh[0]));
    if (PredefPath(pgo_rpath(int16_t(pdef.idx), v->width, v->height, 0, 0), v) < 0)
        fom_stat(EMM_ENOMEM);
    RECT r;
    convert_rect(ob.orect, &r);
    // The margin of 10 pixels also repaints what reaches past the band's edge.
    InflateRect(&r, 10, 10);
    InvalidateRect(hwnd, &r, TRUE);
    pdef.create = 0;
    ob.man = MAN_SELECT;
    ob.numkey = 0;
}

void band_follows(HWND hwnd, int32_t x, int32_t y)
{
    if (ob.numkey != 1)
        return;
    // The old rectangle must go before its corner changes, or it would stay on the screen.
    focus(hwnd, ob.orect);
    ob.orect.right = x;
    ob.orect.bottom = y;
    focus(hwnd, ob.orect);
}

}  // namespace

void wpMouseMove(HWND hwnd, int32_t x, int32_t y, UINT keys)
{
    HT_show("");
    switch (ob.man) {
    case MAN_SELECT:
    case MAN_HANDLEDONE:
        SetCursor(poinCur);
        return;
    case MAN_BAND:
        SetCursor(poinCur);
        band_follows(hwnd, x, y);
        return;
    case MAN_MOVE:
        SetCursor(moveCur);
        // Only the left button alone moves the frames. With Shift or Ctrl down too, movx and movy
        // stay as they are, and the next plain move makes up the whole distance.
        if (keys == MK_LBUTTON) {
            const int32_t dx = x - ob.mov.movx, dy = y - ob.mov.movy;
            // Taken away at the old offset, then drawn at the new one. Pressed at x 100, a move to
            // 110 gives dx 10 and movdx 10; a move on to 115 gives dx 5 and movdx 15.
            move_frames(hwnd, ob.mov.movdx, ob.mov.movdy);
            move_frames(hwnd, ob.mov.movdx + dx, ob.mov.movdy + dy);
            ob.mov.movdx += dx;
            ob.mov.movdy += dy;
            ob.mov.movx = x;
            ob.mov.movy = y;
        }
        return;
    case MAN_MAGNIFY:
        SetCursor(magnifyCur);
        band_follows(hwnd, x, y);
        return;
    case MAN_CREATE:
        SetCursor(ob.numkey ? crossCur : arrowCur);
        if (ob.numkey) {
            focus(hwnd, ob.orect);
            if (resizePro)
                res_proportional(x, y);
            else {
                ob.orect.right = x;
                ob.orect.bottom = y;
            }
            focus(hwnd, ob.orect);
        }
        return;
    case MAN_PATH:
        switch (insPath.manipulation) {
        case 0:
        case 4: SetCursor(poinCur); break;
        case 1: SetCursor(delpointCur); break;
        case 2: SetCursor(hammerCur); break;
        case 3: SetCursor(chgPathdir); break;
        case 5: SetCursor(magnifyCur); break;
        case 6: SetCursor(roundCur); break;
        case 7: SetCursor(joinCur); break;
        case 8:
        case 9: SetCursor(cutCur); break;
        default: break;
        }
        PathMouseMove(x, y, keys);
        return;
    default:
        if (ob.man >= 21 && ob.man <= 28) {
            SetCursor(crossCur);
            focus(hwnd, ob.orect);
            if (resizePro)
                res_proportional(x, y);
            else
                ResNormal(x, y);
            focus(hwnd, ob.orect);
            return;
        }
        SetCursor(poinCur);
        return;
    }
}

void wpLButtonDown(HWND hwnd, int, int32_t x, int32_t y, UINT keys)
{
    switch (ob.man) {
    case MAN_SELECT:
        press_select(hwnd, x, y, keys);
        return;
    case MAN_BAND:
        if (ob.numkey == 1)
            end_band(hwnd, x, y, keys);
        return;
    case MAN_MAGNIFY:
        if (ob.numkey) {
            focus(hwnd, ob.orect);
            RECT n;
            convert_rect(ob.orect, &n);
            FindZoomFactor(n);
            InvalidateRect(hwnd, nullptr, TRUE);
            // Keeps the mode until the release, which then returns to selecting; without this step
            // that release would be taken for the first one.
            ob.numkey = 2;
        } else {
            SetCursor(magnifyCur);
            ob.orect = RECT{x, y, x, y};
            focus(hwnd, ob.orect);
            ob.numkey = 1;
        }
        return;
    case MAN_CREATE:
        press_create(hwnd, x, y);
        return;
    case MAN_PATH:
        PathLButtonDown(x, y, keys);
        return;
    default:
        if (ob.man >= 21 && ob.man <= 28)
            apply_resize(hwnd);
        return;
    }
}

void wpLButtonUp(HWND hwnd, int32_t x, int32_t y, UINT keys)
{
    switch (ob.man) {
    case MAN_SELECT:
        // The timer goes first: firing after the release, it would start a move with no button
        // held.
        kill_drag_timer(hwnd);
        ReleaseCapture();
        SelObject(hwnd, x, y, (keys & MK_SHIFT) != 0);
        update_page();
        return;
    case MAN_BAND:
        // The release of the first press still finds 1 here and leaves the band following the
        // mouse.
        if (ob.numkey == 2) {
            ob.man = MAN_SELECT;
            ob.numkey = 0;
        }
        return;
    case MAN_MOVE:
        apply_move(hwnd);
        return;
    case MAN_HANDLEDONE:
        ob.man = MAN_SELECT;
        update_page();
        return;
    case MAN_MAGNIFY:
        if (ob.numkey == 2) {
            ob.man = MAN_SELECT;
            ChangeSubmenu(0, TL_MAGNIFY, TL_SELECT);
            ob.numkey = 0;
            SetCursor(poinCur);
        }
        return;
    case MAN_CREATE:
        if (!pdef.create || ob.numkey)
            return;
        // Creation is entered from wpRButtonDown only with nothing selected, so an empty selection
        // marks the first release and a selected object the second.
        if (!sel_count()) {
            ob.numkey = 1;
            return;
        }
        release_shaped(hwnd);
        return;
    case MAN_PATH:
        PathLButtonUp(x, y);
        return;
    default:
        return;
    }
}

// Backs out one step at a time: a press first drops the band or the selection, and only the next
// one leaves the tool or enters creation. Nothing is written to the objects when a move or a
// resize is dropped, since only apply_move and apply_resize do that.
void wpRButtonDown(HWND hwnd, int, int32_t x, int32_t y, UINT keys)
{
    switch (ob.man) {
    case MAN_PATH:
        PathRButtonDown(x, y);
        return;
    case MAN_SELECT:
        if (sel_count()) {
            draw_all_marks();
            deselect_all_objects();
        } else if (mod_mbh.actsub != SM_FILL) {
            ob.man = MAN_CREATE;
            SetCursor(arrowCur);
            ob.numkey = 0;
            if (mod_mbh.actsub == SM_PREDEF)
                pdef.create = 1;
            else
                ChangeSubmenu(0, TL_SELECT, TL_CREATE);
        }
        return;
    case MAN_BAND:
        if (ob.numkey) {
            focus(hwnd, ob.orect);
            ob.man = MAN_SELECT;
            ob.numkey = 0;
            SetCursor(poinCur);
        }
        return;
    case MAN_MOVE:
        if (keys & MK_LBUTTON)
            move_frames(hwnd, ob.mov.movdx, ob.mov.movdy);
        ReleaseCapture();
        ob.man = MAN_SELECT;
        return;
    case MAN_MAGNIFY:
        if (ob.numkey) {
            focus(hwnd, ob.orect);
            ob.numkey = 0;
        } else {
            ob.man = MAN_SELECT;
            ChangeSubmenu(0, TL_MAGNIFY, TL_SELECT);
            SetCursor(poinCur);
        }
        return;
    case MAN_CREATE:
        if (ob.numkey) {
            focus(hwnd, ob.orect);
            ob.numkey = 0;
        } else {
            ob.man = MAN_SELECT;
            if (pdef.create)
                pdef.create = 0;
            else
                ChangeSubmenu(0, TL_CREATE, TL_SELECT);
            ob.numkey = 0;
            SetCursor(poinCur);
        }
        return;
    default:
        if (ob.man >= 21 && ob.man <= 28) {
            focus(hwnd, ob.orect);
            // Not MAN_SELECT yet: the next left release makes that change without selecting what
            // lies under the pointer.
            ob.man = MAN_HANDLEDONE;
        }
        return;
    }
}

// Returns true only if something was under way and has been dropped. Idle modes are refused here,
// because wpRButtonDown would otherwise deselect, start a creation or leave the tool.
bool cancel_operation(HWND hwnd)
{
    if (!hwnd)
        return false;
    // wpRButtonDown takes a move's frames away only if its keys show the left button down, so the
    // real state is passed on.
    const UINT held = GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0;
    switch (ob.man) {
    case MAN_BAND:
    case MAN_MAGNIFY:
    case MAN_CREATE:
        // Only while the band follows the mouse: later steps have taken it away already.
        if (ob.numkey != 1)
            return false;
        break;
    case MAN_MOVE: break;
    case MAN_PATH:
        // The magnifier's and the selection's bands of the path tools.
        if (ob.numkey != 1 || (insPath.manipulation != 5 && insPath.manipulation != 10))
            return false;
        PathRButtonDown(0, 0);
        return true;
    default:
        if (ob.man < 21 || ob.man > 28)
            return false;
        break;
    }
    wpRButtonDown(hwnd, 0, 0, 0, held);
    return true;
}

void wpTimer(HWND hwnd, UINT id)
{
    if (id != kDragTimer)
        return;
    // A window timer repeats until killed, and one firing is enough.
    kill_drag_timer(hwnd);
    // The mode or the selection may have changed since the press.
    if (ob.man != MAN_SELECT || !sel_count())
        return;
    ob.man = MAN_MOVE;
    SetCursor(moveCur);
    // The first drawing, at offset 0, is what the next mouse move takes away. ob.mov still holds
    // the point of the press, so that move also covers the distance gone while waiting.
    move_frames(hwnd, 0, 0);
}

// Called by wpClose before it asks its question. The timer is killed first, so that it cannot
// start a move while the question is open.
void end_pending(HWND hwnd)
{
    kill_drag_timer(hwnd);
    cancel_operation(hwnd);
    // A press on the selection that had not yet become a move holds the capture, though
    // cancel_operation finds nothing to drop.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // A dropped resize waits in this mode for a left release, which may no longer come.
    if (ob.man == MAN_HANDLEDONE)
        ob.man = MAN_SELECT;
    // Nothing waits for a second corner in the next opening either.
    if (ob.man != MAN_PATH)
        ob.numkey = 0;
}

}  // namespace vec
