// Module menu boxes: the box windows ("MENUBOX") with their caption strip and back buffer, clicks
// turned into box events, held icons and scroll clicks, slider drags, cloning and closing, the
// help texts and bound keys of the items under the pointer, the redraw entry DRAW_SM, and the
// logo box ("NRVLOGO").

#include <algorithm>
#include <cstring>

#include "interact/wndkit.h"
#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/instance.h"
#include "runtime/keytable.h"
#include "runtime/managers.h"
#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/drawing.h"
#include "vxk/events.h"
#include "vxk/keybind.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr char kBoxClass[] = "MENUBOX";
constexpr char kLogoClass[] = "NRVLOGO";
// The four or eight bytes at this offset come from registerMenuBox, which reserves
// sizeof(LONG_PTR) extra bytes for box windows; the logo class reserves none.
constexpr int kBufferWord = 0;     // window word of a box: its back buffer
constexpr UINT_PTR kTimer = 1;     // repeats a held scroll click
constexpr UINT kFirstRepeat = 500;
constexpr UINT kRepeat = 200;
constexpr int kArrow = 17;         // height of a scroll arrow
constexpr int kCloneOffset = 10;
constexpr int kCaptionLen = 40;
constexpr int kHelpLen = 256;
constexpr int16_t kAlertLastGroup = 206;
constexpr int16_t kAlertTooMany = 207;

HFONT list_font = nullptr;
HFONT text_font = nullptr;
HFONT caption_font = nullptr;

// Tracking of one button press in a box, under mouse capture. A handler gets the messages of the
// box first; true: the message is done. Coordinates are box coordinates.
using Handler = bool (*)(HWND h, UINT msg, int x, int y);
// Non-null while a press is tracked. button_down sets it, MenuBoxWndProc offers it messages first,
// and end_tracking or a lost capture clears it.
Handler msghnd = nullptr;
// Built at the press and sent later, at the release or on a timer tick. Paging and slider drags
// fill in slpos before sending it.
EVD hndEVD{};        // the event held
int32_t hndID = 0;   // and the module it goes to
// A borrowed pointer, not a copy: page_step writes the new position through it, so the SLD must
// outlive its use here. The bar beside it is a copy, in box coordinates.
SLD* slsld = nullptr;  // scroll state and bar of the list drawn last
RECT slext{};
// Needed because button_down replaces the sub-item of a page click with MBS_SLIDER, which loses
// the direction.
int16_t sldir = 0;   // MBS_PAGEUP or MBS_PAGEDOWN while paging
bool sent = false;   // a held arrow has repeated
RECT drag{};         // the slider's outline while it is dragged

// The caption strip is part of the client area, so box coordinates are client coordinates less
// this height.
int caption_height() { return GetSystemMetrics(SM_CYCAPTION); }

// Entry 0 is the top box, and an id of 0 marks a free entry. Raising or deleting a box moves
// entries, so an index or pointer taken earlier may then refer to another box.
OMPE* entries() { return evn_omp()->mb; }

// A null handle gives -1 and does not match the entries that have no window.
int entry_of(HWND h)
{
    for (int i = 0; h && i < OMP_NENTRY; ++i) {
        if (entries()[i].hwnd == h)
            return i;
    }
    return -1;
}

HBITMAP buffer_of(HWND h) { return reinterpret_cast<HBITMAP>(GetWindowLongA(h, kBufferWord)); }

// What the module table says of a module.
struct Module {
    int num = -1;
    uint32_t id = 0;
    const _MBOX* def = nullptr;
    HINSTANCE inst = nullptr;  // the kernel's for a module without one
};

// Leaves *pm as it was when it fails: number out of range, no table, or a table entry without a
// box definition.
bool module_by_num(int num, Module* pm)
{
    int16_t n = 0;
    const MODSTR* mods = evn_mods(&n);
    if (!mods || num < 0 || num >= n || !mods[num].pmod)
        return false;
    pm->num = num;
    pm->id = mods[num].id;
    pm->def = static_cast<const _MBOX*>(mods[num].pmod);
    pm->inst = mods[num].hmod ? reinterpret_cast<HINSTANCE>(mods[num].hmod) : vxk_rt::kernel_instance();
    return true;
}

// An id of 0 means a free entry, so it matches no module.
bool module_by_id(uint32_t id, Module* pm)
{
    int16_t n = 0;
    const MODSTR* mods = evn_mods(&n);
    for (int i = 0; mods && id != 0 && i < n; ++i) {
        if (mods[i].pmod && mods[i].id == id)
            return module_by_num(i, pm);
    }
    return false;
}

// The definition is one block of memory: the _MBOX, then the _SMHD headers, then for each header
// in the same order an _SMDEF followed by that box's items.
const _SMHD* headers(const _MBOX* def)
{
    return reinterpret_cast<const _SMHD*>(reinterpret_cast<const uint8_t*>(def) + sizeof(_MBOX));
}

// Limits the count to 0..MB_NBOX. The header walk and the start of the item definitions both
// depend on it, so they must use this same value.
int box_count(const _MBOX* def) { return std::clamp<int>(def->nsub, 0, MB_NBOX); }

// The header of box n and its position among the headers; null when the box is not defined.
const _SMHD* find_submenu(const _MBOX* def, int n, int* pk = nullptr)
{
    for (int k = 0; k < box_count(def); ++k) {
        if (headers(def)[k].nmenu == n) {
            if (pk)
                *pk = k;
            return &headers(def)[k];
        }
    }
    return nullptr;
}

// The first item definition of box n.
const uint8_t* find_subdef(const _MBOX* def, int n)
{
    // k is the position among the headers, which need not equal the box number n. With k = 2, two
    // nxtoff steps pass the first two boxes, and the last addition passes the third one's own
    // _SMDEF.
    int k = 0;
    if (!find_submenu(def, n, &k))
        return nullptr;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(headers(def) + box_count(def));
    for (int i = 0; i < k; ++i)
        p += reinterpret_cast<const _SMDEF*>(p)->nxtoff;
    return p + sizeof(_SMDEF);
}

// Left and top edges count, right and bottom do not: left 10 with width 5 covers 10 to 14, so
// adjoining items do not overlap.
bool inside(int x, int y, int left, int top, int w, int h)
{
    return x >= left && x < left + w && y >= top && y < top + h;
}

// The box shown in a window: its entry, module and box index.
struct Shown {
    int entry = -1;
    int sub = 0;
    Module mod;
};

// Fails for a window that is not in the table and for a module no longer in the module table; the
// mouse code then ignores the event.
bool shown_in(HWND h, Shown* ps)
{
    ps->entry = entry_of(h);
    if (ps->entry < 0)
        return false;
    ps->sub = entries()[ps->entry].sub;
    return module_by_id(entries()[ps->entry].id, &ps->mod);
}

// The tab under a box point.
const _SMHD* search_menu(const Shown& s, int x, int y)
{
    for (int k = 0; k < box_count(s.mod.def); ++k) {
        const _SMHD& hd = headers(s.mod.def)[k];
        if (inside(x, y, hd.x, hd.y, hd.w, hd.h))
            return &hd;
    }
    return nullptr;
}

// The item under a box point.
const _MITEM* search_item(const Shown& s, int x, int y)
{
    // Items have different sizes, so the walk steps by the defsize of each type. An unknown type
    // ends it, because the next item can't be located. Where items overlap, the first one defined
    // wins.
    const _SMHD* hd = find_submenu(s.mod.def, s.sub);
    const uint8_t* p = find_subdef(s.mod.def, s.sub);
    for (int i = 0; hd && p && i < hd->nitems; ++i) {
        const auto* item = reinterpret_cast<const _MITEM*>(p);
        const VMTT* t = mbi_type(item->type);
        if (!t)
            break;
        if (inside(x, y, item->x, item->y, item->w, item->h))
            return item;
        p += t->defsize;
    }
    return nullptr;
}

// The item types whose hits may be scroll parts; button_down looks for arrows, paging and a slider
// only in these.
bool is_list(int16_t type)
{
    return type == MIT_CLIP || type == MIT_CHRTAB || type == MIT_FONT || type == MIT_MACRO || type == MIT_COLOR;
}

void report(int32_t r)
{
    if (r < 0)
        fom_stat(r);
}

// ---- the back buffer ----

// A memory DC on a bitmap with the kernel palette realised.
class MemDC {
public:
    // The bitmap stays the caller's. GDI lets a bitmap be selected into one DC at a time, so a
    // MemDC on a box's buffer must be gone before that box is painted or copied.
    explicit MemDC(HBITMAP bm) : dc_(CreateCompatibleDC(nullptr))
    {
        if (!dc_)
            return;
        old_ = SelectObject(dc_, bm);
        pal_ = SelectPalette(dc_, usi_ghpal(), FALSE);
        RealizePalette(dc_);
    }
    // The former palette and bitmap go back in first, so the caller's bitmap is free again when
    // the DC is deleted.
    ~MemDC()
    {
        if (!dc_)
            return;
        SelectPalette(dc_, pal_, FALSE);
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    // A copy would restore and delete the same DC twice.
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
    HPALETTE pal_ = nullptr;
};

// Called with the client size of the window. The old picture is not kept: the new buffer is plain
// grey until DRAW_SM or copy_buffer fills it.
void new_buffer(HWND h, int w, int ht)
{
    if (HBITMAP old = buffer_of(h))
        DeleteObject(old);
    // Cleared before anything can fail, so that an early return doesn't leave the handle of a
    // deleted bitmap in the window word.
    SetWindowLongA(h, kBufferWord, 0);
    // The bitmap is made from the screen DC because one compatible with a fresh memory DC would be
    // monochrome.
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    HPALETTE pal = SelectPalette(screen, usi_ghpal(), FALSE);
    RealizePalette(screen);
    // The minimum of 1 matters since GDI answers a zero width or height with a one-pixel
    // monochrome bitmap.
    HBITMAP bm = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(ht, 1));
    SelectPalette(screen, pal, FALSE);
    ReleaseDC(nullptr, screen);
    if (bm) {
        MemDC dc(bm);
        RECT r{0, 0, w, ht};
        FillRect(dc.get(), &r, vxk_wnd::light_grey());
    }
    SetWindowLongA(h, kBufferWord, reinterpret_cast<LONG_PTR>(bm));
}

// Copies one box's image into another box.
void copy_buffer(HWND from, HWND to)
{
    // Copies at the source's size, and GDI clips to the destination. Without a buffer on either
    // side nothing is copied.
    HBITMAP src = buffer_of(from);
    HBITMAP dst = buffer_of(to);
    if (!src || !dst)
        return;
    MemDC s(src);
    MemDC d(dst);
    BITMAP bm{};
    GetObjectA(src, sizeof bm, &bm);
    BitBlt(d.get(), 0, 0, bm.bmWidth, bm.bmHeight, s.get(), 0, 0, SRCCOPY);
}

// No background erase, as paint covers the strip and the buffer area itself; UpdateWindow paints
// at once instead of waiting for the message queue.
void refresh(HWND h)
{
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
}

// ---- events ----

void send(EVD ev, int32_t id) { report(evm_dispatch(id, &ev)); }

// send takes the event by value, so the held event stays unchanged by the dispatch and can be sent
// again on the next repeat.
void send_held() { send(hndEVD, hndID); }

// The box activation: the module of the top box becomes the active one.
void activate_top()
{
    Module m;
    if (!module_by_id(entries()[0].id, &m))
        return;
    EVD ev{};
    ev.t = EVT{EV_MODCHG, 0, uint8_t(m.num), 0, uint8_t(m.num)};
    send(ev, -1);
}

// Makes a box window the top one: its entry first, its window just above the old top box.
bool raise_box(HWND h)
{
    // Covers both a window not in the table (-1) and one already on top (0). A false result also
    // keeps omp_enable from activating the module again when one click reaches it twice, by
    // WM_MOUSEACTIVATE and by the button message.
    if (entry_of(h) <= 0)
        return false;
    // Read before mnb_activate, which changes entry 0.
    HWND old = entries()[0].hwnd;
    mnb_activate(h);
    // SetWindowPos places a window below the one it is given, so naming the window above the old
    // top box puts h directly over that box without covering unrelated windows. With none above,
    // HWND_TOP does it.
    HWND above = old ? GetWindow(old, GW_HWNDPREV) : nullptr;
    if (above != h)
        SetWindowPos(h, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // Both boxes repaint because their caption strips swap between active and inactive colours.
    InvalidateRect(h, nullptr, FALSE);
    if (old)
        InvalidateRect(old, nullptr, FALSE);
    return true;
}

// A click into a box that is not the top one brings it up and activates its module.
void omp_enable(HWND h)
{
    if (raise_box(h))
        activate_top();
}

// Makes a second window on the same module and box, offset by 10 pixels, using the first free
// entry. A full table gives an alert and no window.
void clone_menublock(HWND h)
{
    const int from = entry_of(h);
    OMPE* e = entries();
    OMPE* slot = std::find_if(e, e + OMP_NENTRY, [](const OMPE& x) { return x.id == 0; });
    if (from < 0)
        return;
    if (slot == e + OMP_NENTRY) {
        fom_alert(kAlertTooMany);
        return;
    }
    HWND parent = GetParent(h);
    RECT wr;
    GetWindowRect(h, &wr);
    POINT at{wr.left, wr.top};
    // A child window is created at parent client coordinates, while GetWindowRect gives screen
    // coordinates.
    ScreenToClient(parent, &at);
    char text[kCaptionLen + 1];
    GetWindowTextA(h, text, sizeof text);
    HWND clone = CreateWindowExA(0, kBoxClass, text, DWORD(GetWindowLongA(h, GWL_STYLE)), at.x + kCloneOffset,
                                 at.y + kCloneOffset, wr.right - wr.left, wr.bottom - wr.top, parent, nullptr,
                                 reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE)), nullptr);
    if (!clone)
        return;
    *slot = e[from];
    // The copied entry still holds the original's window and position. WM_MOVE messages during
    // creation could not record the new position, because the clone's handle was not in the table
    // yet.
    slot->hwnd = clone;
    slot->xpos = int16_t(at.x + kCloneOffset);
    slot->ypos = int16_t(at.y + kCloneOffset);
    // Reorders the table, so slot must not be used from here on. The picture is then copied from
    // the original, which saves asking the module for a redraw.
    raise_box(clone);
    copy_buffer(h, clone);
    refresh(clone);
}

void del_menublock(HWND h)
{
    OMPE* e = entries();
    const int at = entry_of(h);
    if (at < 0)
        return;
    // Entries in use are counted by id, not by window. The last one is kept, so the table does not
    // become empty this way.
    if (std::count_if(e, e + OMP_NENTRY, [](const OMPE& x) { return x.id != 0; }) <= 1) {
        fom_alert(kAlertLastGroup);
        return;
    }
    // The later entries close the gap and the last becomes free. This comes before DestroyWindow
    // so that the WM_DESTROY handling finds no entry for h and leaves the shifted table alone.
    std::copy(e + at + 1, e + OMP_NENTRY, e + at);
    e[OMP_NENTRY - 1] = OMPE{};
    DestroyWindow(h);
    // The box now first needs its caption in the active colours.
    if (e[0].hwnd)
        refresh(e[0].hwnd);
}

// ---- help texts and bound keys ----

void show_helptext(const Shown& s, int16_t hidx)
{
    char text[kHelpLen] = "";
    // The cast through uint16_t keeps a negative index from being sign-extended: -1 becomes 65535.
    // Index 0 or a missing string shows an empty text, which clears the previous help.
    if (hidx != 0 && LoadStringA(s.mod.inst, UINT(uint16_t(hidx)), text, sizeof text) <= 0)
        text[0] = '\0';
    HT_show(text);
}

// The key of the first binding whose macro begins with the given entry; 0 for none.
int16_t search_macro(const EVD& ev)
{
    uint8_t key[8];
    // The event is encoded as it would be stored in a macro, so it can be compared with the macro
    // bytes directly.
    const int len = vxk_keys::encode(ev, key);
    char* data = nullptr;
    const CKTAB* tab = evn_ckey(&data);
    // Entry 0 of the table is its header, whose kcode holds the number of bindings; these start at
    // 1. An event that encodes to nothing matches none.
    for (int i = 1; len > 0 && i <= tab[0].kcode; ++i) {
        // The size test comes first so that memcmp does not read past a macro shorter than the
        // key.
        if (tab[i].size >= len && std::memcmp(data + tab[i].offset, key, size_t(len)) == 0)
            return tab[i].kcode;
    }
    return 0;
}

void mouse_move(HWND h, int x, int y)
{
    Shown s;
    if (!shown_in(h, &s))
        return;
    int16_t hidx = 0;
    int16_t kcode = 0;
    EVD ev{};
    // Tabs are tested before items, in the same order as in button_down, so help and key describe
    // what a click would hit.
    if (const _SMHD* tab = search_menu(s, x, y)) {
        hidx = tab->hidx;
        ev.t = EVT{EV_SUBCHG, 0, uint8_t(s.mod.num), 0, uint8_t(tab->nmenu & 15)};
        kcode = search_macro(ev);
    } else if (const _MITEM* item = search_item(s, x, y)) {
        int16_t sub = 0;
        // subf tells which part of the item is under the point. mbi_type can't be null here, since
        // search_item stops at unknown types.
        if (mbi_type(item->type)->subf(item, int16_t(x), int16_t(y), &sub)) {
            hidx = item->hidx;
            // A line item has two help texts: parts 0 to 7 use hidx, parts from 8 on use hidx2.
            if (item->type == MITEM_LINE && sub >= 8)
                hidx = reinterpret_cast<const _MITEM15*>(item)->hidx2;
            ev.t = EVT{EV_MBOX, uint8_t(s.sub & 15), uint8_t(s.mod.num), uint8_t(item->type), uint8_t(sub)};
            kcode = search_macro(ev);
        } else if (item->type != MITEM_LINE) {
            hidx = item->hidx;
        }
    }
    // Also reached with both values 0, over an empty area, which clears the help and the key.
    show_helptext(s, hidx);
    SC_set(kcode);
}

// ---- held clicks ----

void end_tracking()
{
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the handler
    // already null, that message is not taken for a lost capture.
    msghnd = nullptr;
    ReleaseCapture();
}

// The icon's event goes out at the release, wherever the pointer is by then, as the coordinates
// are not looked at.
bool button_handler(HWND h, UINT msg, int, int)
{
    if (msg == WM_LBUTTONDOWN) {
        SetCapture(h);
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        // Tracking ends before the event is sent, so whatever the module does in response runs
        // without the capture or a handler in place.
        end_tracking();
        send_held();
        return true;
    }
    return false;
}

// One page up or down toward the point, when it lies in the bar beyond the slider.
void page_step(int x, int y)
{
    // Nothing to page when no list was recorded, when all entries fit, or when the pointer has
    // left the bar.
    if (!slsld || slsld->nobj >= slsld->nentry || !inside(x, y, slext.left, slext.top, slext.right - slext.left,
                                                          slext.bottom - slext.top))
        return;
    SLD& s = *slsld;
    const RECT slider = mbw_slider(&s, &slext);
    int32_t first;
    // A page moves by one entry less than is visible, so one stays in view. With 35 entries, 10
    // visible and first entry 20, paging down gives min(29, 25) = 25; paging up from 5 gives
    // max(-4, 0) = 0. Comparing with the slider stops the paging once it reaches the pointer.
    if (sldir == MBS_PAGEDOWN && y >= slider.bottom)
        first = std::min(s.slindex + s.nobj - 1, s.nentry - s.nobj);
    else if (sldir == MBS_PAGEUP && y < slider.top)
        first = std::max(s.slindex - (s.nobj - 1), 0);
    else
        return;
    // Stored at once, so the next repeat continues from here even if the module has not redrawn
    // the list.
    s.slindex = first;
    hndEVD.slpos = first;
    send_held();
}

// False for page clicks, whose spec2 was replaced by MBS_SLIDER.
bool arrow_held() { return hndEVD.t.spec2 == MBS_UP || hndEVD.t.spec2 == MBS_DOWN; }

// Nothing is sent at the press. A held click acts first after 500 ms and then every 200 ms; a
// short one acts at the release.
bool scroll_handler(HWND h, UINT msg, int x, int y)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        sent = false;
        SetTimer(h, kTimer, kFirstRepeat, nullptr);
        SetCapture(h);
        return true;
    case WM_TIMER:
        // Setting a timer under the same id replaces it, which changes the first delay to the
        // shorter repeat.
        SetTimer(h, kTimer, kRepeat, nullptr);
        if (arrow_held()) {
            send_held();
            sent = true;
        } else {
            page_step(x, y);
        }
        return true;
    case WM_LBUTTONUP:
        KillTimer(h, kTimer);
        end_tracking();
        // An arrow that has repeated gets no extra step at the release. Paging does not set the
        // flag, so the release pages once more if the point is still beyond the slider.
        if (!sent) {
            if (arrow_held())
                send_held();
            else
                page_step(x, y);
        }
        return true;
    default: return false;
    }
}

// DrawFocusRect inverts pixels, so a second call at the same place erases the outline. Calls must
// therefore come in pairs around a change of drag.
void focus_rect(HWND h)
{
    HDC dc = GetDC(h);
    RECT r = drag;
    // drag is in box coordinates, but the DC starts at the top of the caption strip.
    OffsetRect(&r, 0, caption_height());
    DrawFocusRect(dc, &r);
    ReleaseDC(h, dc);
}

bool slider_handler(HWND h, UINT msg, int, int y)
{
    const int barw = slext.right - slext.left;
    const int barh = slext.bottom - slext.top;
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(h);
        // Without a recorded list the outline is empty, and the release then sends nothing.
        drag = slsld ? mbw_slider(slsld, &slext) : RECT{};
        focus_rect(h);
        return true;
    case WM_MOUSEMOVE: {
        const int lo = slext.top + kArrow;
        // The slider is square, so its height is the bar's width. For a bar from 0 to 200 and 16
        // wide, its top runs from 17 to 200 - 17 - 16 = 167. The max keeps the range valid for
        // clamp when the bar is too short.
        const int hi = std::max(lo, slext.top + barh - kArrow - barw);
        focus_rect(h);
        // Centres the slider on the pointer: y = 100 with width 16 gives a top of 92.
        drag.top = std::clamp(y - barw / 2, lo, hi);
        drag.bottom = drag.top + barw;
        focus_rect(h);
        return true;
    }
    case WM_LBUTTONUP: {
        focus_rect(h);
        end_tracking();
        const int span = barh - 2 * kArrow - barw;
        if (slsld && slsld->nobj < slsld->nentry) {
            // The reverse of mbw_slider. In that bar the span is 150, so a top of 92 is 75 along
            // it; with 50 entries and 10 visible, that is first entry 75 * 40 / 150 = 20. A bar
            // without travel gives 0.
            hndEVD.slpos = span > 0 ? mca_qmul(drag.top - slext.top - kArrow, slsld->nentry - slsld->nobj, span) : 0;
            send_held();
        }
        return true;
    }
    default: return false;
    }
}

// Turns a press into an event. Tabs and plain parts are sent at once; icons and scroll parts go to
// a handler that sends them later.
void button_down(HWND h, int x, int y)
{
    Shown s;
    if (!shown_in(h, &s))
        return;
    EVD ev{};
    ev.defmod = uint8_t(s.mod.num);
    if (const _SMHD* tab = search_menu(s, x, y)) {
        ev.t = EVT{EV_SUBCHG, 0, uint8_t(s.mod.num), 0, uint8_t(tab->nmenu)};
        send(ev, int32_t(s.mod.id));
        return;
    }
    const _MITEM* item = search_item(s, x, y);
    int16_t sub = 0;
    // A point inside the item's rectangle but on none of its parts makes no event.
    if (!item || !mbi_type(item->type)->subf(item, int16_t(x), int16_t(y), &sub))
        return;
    ev.t = EVT{EV_MBOX, uint8_t(s.sub & 15), uint8_t(s.mod.num), uint8_t(item->type), uint8_t(sub)};
    Handler handler = nullptr;
    if (item->type == MIT_ICON) {
        handler = button_handler;
    } else if (is_list(item->type)) {
        if (sub == MBS_UP || sub == MBS_DOWN) {
            handler = scroll_handler;
        } else if (sub == MBS_PAGEUP || sub == MBS_PAGEDOWN) {
            sldir = sub;
            // The module sees paging as a slider move to a given position; page_step works out
            // that position.
            ev.t.spec2 = MBS_SLIDER;
            handler = scroll_handler;
        } else if (sub == MBS_SLIDER) {
            handler = slider_handler;
        }
    }
    if (!handler) {
        send(ev, int32_t(s.mod.id));
        return;
    }
    // The held event and its receiver must be in place before the handler runs.
    hndEVD = ev;
    hndID = int32_t(s.mod.id);
    msghnd = handler;
    // The press that started the tracking is already being processed, so it is passed to the
    // handler by hand; this sets the capture.
    handler(h, WM_LBUTTONDOWN, x, y);
}

// ---- the window ----

void paint(HWND h, HDC dc)
{
    HPALETTE pal = SelectPalette(dc, usi_ghpal(), FALSE);
    RealizePalette(dc);
    RECT client;
    GetClientRect(h, &client);
    const int cap = caption_height();
    // Only entry 0 gets the active colours, which is why changes of the top box repaint the
    // windows involved.
    const bool top = entry_of(h) == 0;
    RECT strip{0, 0, client.right, cap};
    FillRect(dc, &strip, GetSysColorBrush(top ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    vxk_wnd::line(dc, 0, cap - 1, client.right, cap - 1);
    char text[kCaptionLen + 1];
    GetWindowTextA(h, text, sizeof text);
    HGDIOBJ font = SelectObject(dc, caption_font);
    SetTextColor(dc, GetSysColor(top ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, font);
    // Row 0 of the buffer goes directly under the strip, which keeps buffer and box coordinates
    // the same.
    DrawBitmap(dc, buffer_of(h), 0, cap, SRCCOPY);
    SelectPalette(dc, pal, FALSE);
}

void destroyed(HWND h)
{
    if (HBITMAP bm = buffer_of(h))
        DeleteObject(bm);
    SetWindowLongA(h, kBufferWord, 0);
    // Unlike del_menublock, this keeps the entry with its module and position and drops just the
    // window. Deleted boxes have left the table before they get here.
    for (int i = 0; i < OMP_NENTRY; ++i) {
        if (entries()[i].hwnd == h)
            entries()[i].hwnd = nullptr;
    }
    // Ends the tracking only if this window has the capture, so a press held in another box goes
    // on.
    if (msghnd && GetCapture() == h)
        end_tracking();
}

// A tracked press gets each message first, and what its handler declines falls through to the
// normal handling.
LRESULT CALLBACK MenuBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    const int cap = caption_height();
    if (msghnd) {
        int x = GET_X_LPARAM(lp);
        int y = GET_Y_LPARAM(lp) - cap;
        // A timer message carries no pointer position, so the current one is fetched; paging needs
        // it to know when to stop.
        if (msg == WM_TIMER) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(h, &pt);
            x = pt.x;
            y = pt.y - cap;
        }
        if ((msg != WM_TIMER || wp == kTimer) && msghnd(h, msg, x, y))
            return 0;
    }
    switch (msg) {
    case WM_PAINT: vxk_wnd::paint_window(h, paint); return 0;
    case WM_SIZE:
        // Minimising keeps the present buffer; other size changes replace it, which discards the
        // picture.
        if (wp != SIZE_MINIMIZED)
            new_buffer(h, LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_MOVE: {
        // Keeps the entry's position in step with the window, in parent client coordinates. A
        // clone still being created has no entry and is skipped.
        const int at = entry_of(h);
        if (at >= 0) {
            RECT wr;
            GetWindowRect(h, &wr);
            POINT p{wr.left, wr.top};
            ScreenToClient(GetParent(h), &p);
            entries()[at].xpos = int16_t(p.x);
            entries()[at].ypos = int16_t(p.y);
        }
        DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_CLOSE:
        // A box does not close this way; its owner, if it has one, is asked instead.
        if (HWND owner = GetWindow(h, GW_OWNER))
            PostMessageA(owner, WM_CLOSE, 0, 0);
        return 0;
    // MA_NOACTIVATE leaves the activation alone but still lets the click through to the box.
    case WM_MOUSEACTIVATE: omp_enable(h); return MA_NOACTIVATE;
    case WM_NCHITTEST: {
        RECT wr;
        GetWindowRect(h, &wr);
        // The strip is drawn by paint, so Windows must be told that it is a caption. Default
        // handling then drags the box by it, and mouse messages there arrive as non-client ones.
        return GET_Y_LPARAM(lp) - wr.top < cap ? HTCAPTION : HTCLIENT;
    }
    case WM_NCMOUSEMOVE:
        HT_show("");
        SC_set(0);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wp != HTCAPTION)
            break;
        // The layer asks a child window for its activation only while its frame is inactive.
        omp_enable(h);
        // Shift clones and Ctrl deletes, with Shift winning when both are down. Returning 0 keeps
        // the default handling from starting a drag; without either key the break leads to it.
        if (GetKeyState(VK_SHIFT) & 0x8000) {
            clone_menublock(h);
            return 0;
        }
        if (GetKeyState(VK_CONTROL) & 0x8000) {
            del_menublock(h);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: mouse_move(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp) - cap); return 0;
    case WM_LBUTTONDOWN:
        // The box is raised and its module activated before the click's own event is sent.
        omp_enable(h);
        button_down(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp) - cap);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends a held click without its event.
        if (msghnd && reinterpret_cast<HWND>(lp) != h) {
            // The timer may belong to a held scroll click; left running, it would go on ticking
            // without a handler.
            KillTimer(h, kTimer);
            msghnd = nullptr;
        }
        return 0;
    case WM_DESTROY: destroyed(h); return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// ---- the logo box ----

void paint_logo(HWND h, HDC dc)
{
    HBITMAP bm = LoadBitmapA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDB_NRVLOGO));
    if (!bm)
        return;
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    RECT r;
    GetClientRect(h, &r);
    // Centres the bitmap; one larger than the window gets a negative offset and is cropped on both
    // sides.
    DrawBitmap(dc, bm, (r.right - info.bmWidth) / 2, (r.bottom - info.bmHeight) / 2, SRCCOPY);
    DeleteObject(bm);
}

LRESULT CALLBACK LogoWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: vxk_wnd::paint_window(h, paint_logo); return 0;
    case WM_MOVE: {
        RECT wr;
        GetWindowRect(h, &wr);
        POINT p{wr.left, wr.top};
        ScreenToClient(GetParent(h), &p);
        evn_omp()->nrv_x = int16_t(p.x - 1);
        evn_omp()->nrv_y = int16_t(p.y - 1);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    // The whole logo box counts as caption, so it can be dragged anywhere and its mouse moves
    // arrive as WM_NCMOUSEMOVE.
    case WM_NCHITTEST: return HTCAPTION;
    case WM_NCMOUSEMOVE: HT_show(""); return 0;
    default: return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

// Called with the list's state and its bar, which paging and dragging then use. A null state turns
// both off.
void mbw_scroll(SLD* psld, const RECT* pbar)
{
    slsld = psld;
    slext = pbar ? *pbar : RECT{};
}

// Leaves both outputs untouched when it returns false.
bool mbw_lastscroll(SLD* psld, RECT* pbar)
{
    if (!slsld)
        return false;
    *psld = *slsld;
    *pbar = slext;
    return true;
}

// For a bar from 0 to 200, 16 wide, the travel is 200 - 34 - 16 = 150. With 50 entries, 10 visible
// and first entry 20, the offset is 150 * 20 / 40 = 75 and the top 17 + 75 = 92. A list that fits
// entirely puts the slider right under the upper arrow.
RECT mbw_slider(const SLD* psld, const RECT* pbar)
{
    const int barw = pbar->right - pbar->left;
    const int span = pbar->bottom - pbar->top - 2 * kArrow - barw;
    const int32_t over = psld->nentry - psld->nobj;
    const int offset = over > 0 && span > 0 ? mca_qmul(span, psld->slindex, over) : 0;
    const int top = pbar->top + kArrow + offset;
    return RECT{pbar->left, top, pbar->left + barw, top + barw};
}

HFONT mbw_listfont() { return list_font; }
HFONT mbw_textfont() { return text_font; }

// Must succeed before boxes are created or fonts asked for. CS_GLOBALCLASS lets windows of these
// classes be created with another module's instance.
BOOL registerMenuBox(HINSTANCE hinst)
{
    const UINT style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    if (!vxk_wnd::register_class(hinst, kBoxClass, style, MenuBoxWndProc, sizeof(LONG_PTR), vxk_wnd::light_grey()) ||
        !vxk_wnd::register_class(hinst, kLogoClass, style, LogoWndProc, 0, vxk_wnd::light_grey()))
        return FALSE;
    list_font = CreateFontA(-9, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                            CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Small Fonts");
    text_font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    caption_font = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    return list_font && text_font && caption_font;
}

// Draws a box into the back buffer of its window, then copies the finished picture to the other
// windows showing the same box. pdata is an MB_HD followed by the data records of the items.
void DRAW_SM(MB_HD* pdata)
{
    if (!pdata)
        return;
    const int m = pdata->ownmod;
    const int s = pdata->ownsub;
    // Only the active module's active box is drawn.
    if (const EVD* cur = vxk_events::current(); cur && (cur->actmod != m || cur->actsub != s))
        return;
    Module mod;
    if (!module_by_num(m, &mod))
        return;
    OMPE* e = entries();
    OMPE* at = e;
    // During opening each module draws into the entry that already carries its id. Afterwards the
    // top box takes over whatever module draws, so its id is overwritten.
    if (mnb_iphase() == MNB_OPENING) {
        at = std::find_if(e, e + OMP_NENTRY, [&](const OMPE& x) { return x.id == mod.id; });
        if (at == e + OMP_NENTRY)
            return;
    } else {
        at->id = mod.id;
    }
    at->sub = int16_t(s);
    at->modnum = int16_t(m);
    HWND h = at->hwnd;
    if (!h)
        return;
    const int cap = caption_height();
    const _MBOX* def = mod.def;
    RECT cr;
    GetClientRect(h, &cr);
    // The definition gives the size without caption strip; the differences may be negative, which
    // shrinks the window.
    const int dw = def->w - cr.right;
    const int dh = def->h - (cr.bottom - cap);
    if (dw || dh) {
        RECT wr;
        GetWindowRect(h, &wr);
        SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left + dw, wr.bottom - wr.top + dh,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Fetched only now, because the resize above sends WM_SIZE, which replaces the buffer.
    HBITMAP buffer = buffer_of(h);
    if (!buffer)
        return;
    char text[kCaptionLen + 1] = "";
    {
        // The block ends before refresh so that the buffer is out of this DC when paint needs it.
        MemDC dc(buffer);
        if (LoadStringA(mod.inst, UINT(def->name), text, sizeof text) <= 0)
            text[0] = '\0';
        SetWindowTextA(h, text);
        RECT area{0, 0, def->w, def->h};
        FillRect(dc.get(), &area, vxk_wnd::light_grey());
        const _SMHD* hd = find_submenu(def, s);
        const uint8_t* p = find_subdef(def, s);
        if (hd && p) {
            HBITMAP nrm = LoadBitmapA(mod.inst, MAKEINTRESOURCEA(hd->nrmbmp));
            HBITMAP sel = LoadBitmapA(mod.inst, MAKEINTRESOURCEA(hd->selbmp));
            DrawBitmap(dc.get(), nrm, 0, 0, SRCCOPY);
            auto* data = reinterpret_cast<uint8_t*>(pdata);
            size_t doff = sizeof(MB_HD);
            for (int i = 0; i < hd->nitems; ++i) {
                const auto* item = reinterpret_cast<const _MITEM*>(p);
                const VMTT* t = mbi_type(item->type);
                if (!t)
                    break;
                void* rec = nullptr;
                if (t->datasize) {
                    // Records lie in item order, each rounded up to its type's alignment: offset
                    // 18 with alignment 4 gives 21 / 4 * 4 = 20. Types without data use no space
                    // and get a null record. The order and sizes must match the structure the
                    // module passes in.
                    doff = (doff + t->dataalign - 1) / t->dataalign * t->dataalign;
                    rec = data + doff;
                    doff += t->datasize;
                }
                MB_DRAWREC dr{dc.get(), area, item, rec, mod.inst, nrm, sel, pdata->icmask, int16_t(m), int16_t(s)};
                if (!t->draw(&dr))
                    break;
                p += t->defsize;
            }
            if (nrm)
                DeleteObject(nrm);
            if (sel)
                DeleteObject(sel);
        }
        // A copy, so that putting in the buffer's DC does not change the shared standard
        // descriptor.
        ORD ord{};
        if (const ORD* std = ord_std())
            ord = *std;
        ord._sys.hdc = dc.get();
        // Comes after the items and while the DC still exists, so drawing through this descriptor
        // lands on top of them in the buffer.
        evn_umbrd(int16_t(m), int16_t(s), &ord);
    }
    refresh(h);
    for (int i = 0; i < OMP_NENTRY; ++i) {
        OMPE& other = e[i];
        // Picks the clones: same module and same box, with a window, other than the one just
        // drawn.
        if (&other == at || !other.hwnd || other.id != at->id || other.sub != at->sub)
            continue;
        copy_buffer(h, other.hwnd);
        SetWindowTextA(other.hwnd, text);
        refresh(other.hwnd);
    }
}

// Removes a module's boxes except the top one, since the loop starts at entry 1.
void mbw_delmod(int32_t id)
{
    // Free entries have id 0, so they would match, and since each removal adds another free entry
    // at the end, the loop would not finish.
    if (id == 0)
        return;
    OMPE* e = entries();
    for (int i = 1; i < OMP_NENTRY;) {
        if (e[i].id != uint32_t(id)) {
            ++i;
            continue;
        }
        HWND h = e[i].hwnd;
        // i stays where it is after a removal, because the next entry has moved into its place: A,
        // B, B, C loses both Bs at i = 1. The handle was saved first, and the window goes last,
        // when the table no longer names it.
        std::copy(e + i + 1, e + OMP_NENTRY, e + i);
        e[OMP_NENTRY - 1] = OMPE{};
        if (h)
            DestroyWindow(h);
    }
}
