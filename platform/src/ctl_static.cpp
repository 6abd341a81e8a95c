// The "STATIC" control: text in three alignments, icons and bitmaps (named by the window text,
// "#n" for a number, from the creating module), black, grey and white rectangles and frames,
// etched lines, owner drawing, and clicks reported with SS_NOTIFY.
#include <cstdlib>

#include "ctl_internal.h"

namespace vxwin::ctl {
namespace {

// Per-control state, fetched by state_for in static_proc. own_bitmap settles who frees image: it
// is true only after load_image has loaded a bitmap, which set_image or WM_NCDESTROY then deletes.
// An image handed in by STM_SETICON or STM_SETIMAGE is never deleted here.
struct Static {
    HFONT font = nullptr;
    HANDLE image = nullptr;  // icon or bitmap
    bool own_bitmap = false;  // loaded here from the resource named by the text
};

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
// Read from the window on each call, so a style changed after creation counts from the next
// message on.
UINT type_of(HWND h) { return style_of(h) & SS_TYPEMASK; }

// Icons and bitmaps come from the module that made the control.
void load_image(HWND h, Static& s, const char* name) {
    // Without a name the image stays as it was. A found image overwrites s.image without freeing
    // it, so a caller must clear the old one first, as WM_SETTEXT does through set_image.
    if (!name || !*name) return;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
    const UINT t = type_of(h);
    if (t == SS_ICON) {
        s.image = LoadIconA(instance, name);
        // A null instance reaches the system's predefined icons, so a name the module lacks is
        // tried there.
        if (!s.image && instance) s.image = LoadIconA(nullptr, name);
    } else if (t == SS_BITMAP) {
        s.image = LoadBitmapA(instance, name);
        // Only bitmaps are marked as owned: icons from LoadIconA are shared and need no freeing.
        s.own_bitmap = s.image != nullptr;
    }
}

// Icons and bitmaps size the control to themselves unless it centres them.
void fit_to_image(HWND h, const Static& s) {
    if (!s.image || (style_of(h) & SS_CENTERIMAGE)) return;
    int w = 0, hgt = 0;
    if (type_of(h) == SS_ICON) {
        w = GetSystemMetrics(SM_CXICON);
        hgt = GetSystemMetrics(SM_CYICON);
    } else {
        BITMAP bm{};
        // If the handle cannot be measured as a bitmap, the control keeps its size.
        if (!GetObjectA(s.image, sizeof bm, &bm)) return;
        w = bm.bmWidth;
        hgt = bm.bmHeight;
    }
    // Only the size changes; the two zeros are ignored because of SWP_NOMOVE. With icon metrics of
    // 32 by 32, a control made 100 by 20 becomes 32 by 32.
    SetWindowPos(h, nullptr, 0, 0, w, hgt, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void paint(HWND h, HDC hdc, Static& s) {
    RECT r;
    GetClientRect(h, &r);
    const DWORD style = style_of(h);
    const UINT t = style & SS_TYPEMASK;
    const bool enabled = IsWindowEnabled(h);
    auto fill = [&](int colour) { FillRect(hdc, &r, GetSysColorBrush(colour)); };
    auto frame = [&](int colour) { FrameRect(hdc, &r, GetSysColorBrush(colour)); };
    switch (t) {
        case SS_BLACKRECT: fill(COLOR_WINDOWFRAME); return;
        case SS_GRAYRECT: fill(COLOR_3DSHADOW); return;
        case SS_WHITERECT: fill(COLOR_3DHILIGHT); return;
        case SS_BLACKFRAME: frame(COLOR_WINDOWFRAME); return;
        case SS_GRAYFRAME: frame(COLOR_3DSHADOW); return;
        case SS_WHITEFRAME: frame(COLOR_3DHILIGHT); return;
        case SS_ETCHEDHORZ: DrawEdge(hdc, &r, EDGE_ETCHED, BF_TOP); return;
        case SS_ETCHEDVERT: DrawEdge(hdc, &r, EDGE_ETCHED, BF_LEFT); return;
        case SS_ETCHEDFRAME: DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT); return;
        // The parent draws everything. SendMessageA returns only when it has finished, so dis may
        // live on the stack.
        case SS_OWNERDRAW: {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = control_id(h);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = enabled ? 0 : ODS_DISABLED;
            dis.hwndItem = h;
            dis.hDC = hdc;
            dis.rcItem = r;
            SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
    }
    // Asked for before any text is drawn, because a parent answering WM_CTLCOLORSTATIC may also
    // set text colours in hdc.
    const HBRUSH back = parent_brush(h, hdc, WM_CTLCOLORSTATIC);
    if (t == SS_ICON || t == SS_BITMAP) {
        FillRect(hdc, &r, back);
        if (!s.image) return;
        if (t == SS_ICON) {
            // The client rectangle starts at 0,0, so right and bottom are its width and height: in
            // 100 by 50, a 32 by 32 icon goes to 34,9.
            const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
            DrawIconEx(hdc, (r.right - cx) / 2, (r.bottom - cy) / 2, static_cast<HICON>(s.image), 0, 0, 0, nullptr,
                       DI_NORMAL);
        } else {
            BITMAP bm{};
            GetObjectA(s.image, sizeof bm, &bm);
            const HDC mem = CreateCompatibleDC(hdc);
            const HGDIOBJ old = SelectObject(mem, s.image);
            // A bitmap larger than the control gets negative offsets, so it is cropped evenly on
            // both sides.
            BitBlt(hdc, (r.right - bm.bmWidth) / 2, (r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0,
                   SRCCOPY);
            // The bitmap has to leave the memory DC before that is deleted: a bitmap can be
            // selected into only one DC at a time and cannot be deleted while selected.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    // The text types lie at or below SS_LEFTNOWORDWRAP; a higher type not dealt with above, such
    // as SS_ENHMETAFILE, draws nothing.
    if (t > SS_LEFTNOWORDWRAP) return;
    if (t != SS_SIMPLE) FillRect(hdc, &r, back);
    UINT format = DT_EXPANDTABS;
    if (t == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (t == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (t == SS_LEFT) format |= DT_WORDBREAK;
    else format |= DT_SINGLELINE;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so wrapping is given up here. SS_CENTER
    // with SS_CENTERIMAGE thus ends as one line centred both ways.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    const HGDIOBJ old = SelectObject(hdc, font_or_default(s.font));
    draw_state_text(hdc, window_text(h), r, format, enabled);
    SelectObject(hdc, old);
}

// Swaps the image, refits and repaints. The previous handle goes back to the caller, except when
// the control owned it: then it has just been deleted, and null is returned instead of a dead
// handle.
HANDLE set_image(HWND h, Static& s, HANDLE image) {
    const HANDLE old = s.image;
    const bool owned = s.own_bitmap;
    if (owned && old) DeleteObject(old);
    s.own_bitmap = false;
    s.image = image;
    fit_to_image(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return owned ? nullptr : old;
}

LRESULT CALLBACK static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Static* s = state_for<Static>(h, msg);
    if (!s) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            load_image(h, *s, cs->lpszName);
            fit_to_image(h, *s);
            return 0;
        }
        case WM_NCDESTROY:
            // The bitmap is freed first, while the state that holds its handle is still attached.
            if (s->own_bitmap && s->image) DeleteObject(s->image);
            detach<Static>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_NCHITTEST:
            // HTTRANSPARENT passes the mouse on to the window beneath, so without SS_NOTIFY clicks
            // land there.
            if (!(style_of(h) & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *s); }); return 0;
        case WM_PRINTCLIENT: paint(h, reinterpret_cast<HDC>(wp), *s); return 0;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wp);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
        case WM_SETTEXT: {
            // The default procedure stores the text first, and its result is what the sender gets.
            const LRESULT r = DefWindowProcA(h, msg, wp, lp);
            const UINT t = type_of(h);
            if (t == SS_ICON || t == SS_BITMAP) {
                // Frees a bitmap loaded for the earlier text and clears the image, so a name that
                // cannot be loaded leaves the control blank and not showing the old picture.
                set_image(h, *s, nullptr);
                load_image(h, *s, reinterpret_cast<LPCSTR>(lp));
                fit_to_image(h, *s);
            }
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE:
            InvalidateRect(h, nullptr, TRUE);
            if (style_of(h) & SS_NOTIFY) notify_parent(h, wp ? STN_ENABLE : STN_DISABLE);
            return 0;
        case STM_SETICON: return reinterpret_cast<LRESULT>(set_image(h, *s, reinterpret_cast<HANDLE>(wp)));
        case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
        // The handle is in lp here but in wp for STM_SETICON. The image kind in wp is not
        // consulted; the control's own style decides how the image is drawn.
        case STM_SETIMAGE: return reinterpret_cast<LRESULT>(set_image(h, *s, reinterpret_cast<HANDLE>(lp)));
        case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
        case WM_LBUTTONDOWN:
            if (style_of(h) & SS_NOTIFY) notify_parent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (style_of(h) & SS_NOTIFY) notify_parent(h, STN_DBLCLK);
            return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and so for STN_DBLCLK.
void register_static() { register_control("STATIC", static_proc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace vxwin::ctl
