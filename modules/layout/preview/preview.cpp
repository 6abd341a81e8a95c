// The page preview module: the current page of the current document, rendered in full colour, in
// a resizable window of its own. The rendered page is kept as a picture and drawn from it until
// the image's size changes, the page shown changes, or the user asks for the preview again.

#include <algorithm>
#include <cstring>

#include "mstart.h"
#include "previewres.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/geometry.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxwin/errors.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/registry.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr uint32_t kId = vx_fourcc("_PRE");
constexpr uint32_t kXid = vx_fourcc("xMP2");
constexpr char kClass[] = "preview";
constexpr char kKey[] = "SOFTWARE\\NRV\\Velmora\\pre";
constexpr const char* kValues[4] = {"xPosition", "yPosition", "width", "height"};
constexpr int16_t kNoDocument = 43;
constexpr int kCannotExecute = 0;  // module alert 32000
constexpr uint32_t kPartHead = 16;  // a raster part's record before its pixels
constexpr uint32_t kShowAll = 0x20FF;
constexpr int16_t kClipboardEvent = 8;
constexpr int16_t kInternalEvent = 10;

// One window exists at a time, so its state sits in globals. A null glbhWnd means no window is
// open, and hbmh 0 means nothing is cached, so the next paint renders. ppix is the image's
// rectangle in the client area; ptotal is the size wm_create measured, from which wm_size works
// out that rectangle.
HWND glbhWnd = nullptr;
int32_t hbmh = 0;
int32_t cached_page = 0;  // the page the cached image shows
CLR ppix{};
CLR ptotal{};
PINFO pib{};
int32_t spine = -1;  // where the two pages of a spread meet in the image; -1 a single page
HWND whprev = nullptr;
HCURSOR cur_wait = nullptr;
bool registered = false;
int32_t renders = 0;

void drop_image()
{
    if (hbmh)
        dsm_odelete(hbmh);
    hbmh = 0;
    cached_page = 0;
}

int32_t current_page(int32_t* hpgh) { return pgm_ghpgh(PGM_OWNMODE, 0, -1, hpgh, nullptr); }

// ---- the registry ----

bool load_setup(int (&rect)[4])
{
    // Succeeds when all four values are present as REG_DWORD. On failure rect may be partly
    // filled, so the caller must overwrite it. The int cast brings back negative positions: a left
    // edge of -8 is stored as 0xFFFFFFF8 and reads as -8 again.
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        DWORD v = 0, size = sizeof v, type = 0;
        ok = RegQueryValueExA(k, kValues[i], nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
             type == REG_DWORD && size == sizeof v;
        rect[i] = int(v);
    }
    RegCloseKey(k);
    return ok;
}

void save_setup(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    // Width and height are stored rather than the right and bottom edges, because create_window
    // hands the four values to CreateWindowExA in this order.
    const DWORD v[4] = {DWORD(r.left), DWORD(r.top), DWORD(r.right - r.left), DWORD(r.bottom - r.top)};
    HKEY k = nullptr;
    DWORD disp = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < 4; ++i)
        RegSetValueExA(k, kValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v[i]), sizeof v[i]);
    RegCloseKey(k);
}

// ---- the image ----

int32_t create_image()
{
    // Renders into a new picture and returns 0 with hbmh, cached_page and spine set, or a negative
    // status with hbmh 0. draw_image calls it when nothing is cached, so no older picture is lost
    // by the assignment to hbmh.
    RECT cr{};
    GetClientRect(glbhWnd, &cr);
    CLR area{0, 0, uint32_t(cr.right), uint32_t(cr.bottom)};
    int32_t hpgh = 0;
    ORD word{};
    WID wid{};
    int16_t view = 0;
    CLR page{}, total{};
    int32_t r = current_page(&hpgh);
    if (r >= 0)
        r = pgm_ord(0, &word, &wid);
    if (r >= 0)
        r = pgm_gview(0, &view);
    if (r >= 0)
        r = mca_pgsize(nullptr, hpgh, &page, &total, nullptr, 1);
    if (r >= 0)
        r = pgm_pinfo(hpgh, -1, &pib);
    if (r < 0)
        return r;
    if (view == PGM_VFIT) {
        if (!mca_inter(&ppix, &area))
            return -1;
    } else {
        area.w = std::min(area.w, wid.page.w);
        area.h = std::min(area.h, wid.page.h);
    }
    if (area.w == 0 || area.h == 0)
        return -1;

    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    o.width = area.w;
    o.height = area.h;
    o.docplane = -1;
    o.dpix = word.dpix;
    o.dpiy = word.dpiy;
    ord_swidth(&o);
    int32_t xoff = 0, yoff = 0;
    if (view == PGM_VFIT) {
        ord_adjres(&o, total.w, total.h, 0, 0);
    } else {
        // Centred on the middle of the document window.
        xoff = -((wid.wsize.x + int32_t(wid.wsize.w / 2) - wid.rxoff) - int32_t(area.w / 2));
        // With a document window 800 wide, wsize.x and rxoff 0 and an image 300 wide, xoff is
        // -(400 - 150) = -250. Window column 400 then falls on image column 150, the middle of
        // both.
        yoff = -((wid.wsize.y + int32_t(wid.wsize.h / 2) - wid.ryoff) - int32_t(area.h / 2));
    }
    // In the fitted view xoff starts at 0, so a spread in an image 600 wide gets xoff 300 and
    // spine 300. With dflag set but a single page the shift stays, while spine is -1 and no
    // dividing line is drawn.
    if (pib.dflag)
        xoff += int32_t(area.w / 2);
    // The page output puts the spread's spine at the image's x offset.
    spine = pib.dflag && pib.nmp > 1 ? xoff : -1;
    const uint32_t bytes = ord_memsize(&o);
    // The second test keeps kPartHead + bytes within 0x7FFFFFFF, so the sum passed to emm_resz
    // cannot wrap round to a small size.
    if (bytes == 0xFFFFFFFF || bytes > 0x7FFFFFFF - kPartHead)
        return -4;

    int32_t hpic = 0, hbmp = 0;
    // Both handles start at 0 and are deleted only once created, so this can be called after any
    // step from here on. The result is negative in every case, which is what draw_image tests.
    auto fail = [&](int32_t s) {
        if (hbmp)
            dsm_odelete(hbmp);
        if (hpic)
            dsm_odelete(hpic);
        hbmh = 0;
        return s < 0 ? s : -1;
    };
    if ((r = dsm_ocreate(RK_BMH, 0, &hpic)) < 0)
        return fail(r);
    BMH bh{};
    if ((r = emm_get(hpic, 0, sizeof bh, &bh)) < 0)
        return fail(r);
    bh.ratiom = bh.ratiod = 1;
    if ((r = emm_put(hpic, 0, sizeof bh, &bh)) < 0 || (r = dsm_ocreate(RK_BMP, 0, &hbmp)) < 0)
        return fail(r);
    void* p = nullptr;
    if ((r = emm_resz(hbmp, kPartHead + bytes, nullptr)) < 0)
        return fail(r);
    BMP part{};
    emm_get(hbmp, 0, sizeof part, &part);
    part.esize = 3;
    part.ctype = 0;
    part.htlt = 0;
    uint32_t size = 0;
    // The head is stored before emm_write hands out the pointer through which the pixels are
    // written. That pointer is used until emm_ewrite.
    if ((r = emm_put(hbmp, 0, sizeof part, &part)) < 0 || (r = emm_write(hbmp, &p, &size)) < 0)
        return fail(r);
    o.pbase = static_cast<uint8_t*>(p) + kPartHead;
    const uint32_t paper = uint32_t(ras_back(&o));
    // The whole buffer gets the paper colour first, since places the page output leaves untouched
    // show in the preview as they are. The count is in 32-bit units: 40000 bytes take 10000
    // writes.
    std::fill_n(static_cast<uint32_t*>(o.pbase), bytes / 4, paper);

    CLR clip{0, 0, area.w, area.h};
    POPB pp{};
    pp.pord = &o;
    pp.pclr = &clip;
    pp.hdoc = pgm_gchdoc();
    pp.hpgh = pib.hpgh;
    pp.rxoff = xoff;
    pp.ryoff = yoff;
    pp.vflags = kShowAll;
    r = pgo_draw(&pp);
    // Write access ends before the status is tested, so that it is also closed when drawing failed
    // and fail deletes the object.
    emm_ewrite(hbmp);
    if (r < 0 || (r = pic_set(hpic, hbmp, o.width, o.height)) < 0)
        return fail(r);
    hbmh = hpic;
    // The handle from current_page is kept, not the pib.hpgh that was drawn, because wm_paint
    // compares it with what current_page answers. A handle from elsewhere could differ each time
    // and cause a rendering on every paint.
    cached_page = hpgh;
    ++renders;
    return 0;
}

void draw_image(HDC hdc, int32_t x, int32_t y, int32_t page)
{
    // Another page than the one cached is rendered anew: the user has turned the page.
    if (hbmh && page != cached_page)
        drop_image();
    // When rendering fails nothing is drawn and hbmh stays 0, so the next paint tries again.
    if (!hbmh && create_image() < 0)
        return;
    // A copy of the standard output record takes the paint's device context, which leaves the
    // shared record unchanged.
    ORD o = *ord_std();
    o._sys.hdc = hdc;
    CLR pro{x, y, 0, 0};
    PICOUT po{};
    po.hpic = hbmh;
    po.rxoff = x;
    po.ryoff = y;
    po.pord = &o;
    po.pclr = &ppix;
    po.ppro = &pro;
    po.wrmode = RAS_WM_REPLACE;
    po.tm[0] = po.tm[3] = 0x10000;
    pic_output(&po);
}

// ---- the window ----

void wm_size(HWND hwnd)
{
    HT_show("");
    // A minimised window keeps its rectangle and picture, so restoring it to the same size needs
    // no new rendering.
    if (IsIconic(hwnd))
        return;
    int16_t view = 0;
    WID wid{};
    if (pgm_gview(0, &view) < 0 || pgm_ord(0, nullptr, &wid) < 0)
        return;
    RECT cr{};
    GetClientRect(hwnd, &cr);
    const int32_t cw = cr.right, ch = cr.bottom;
    const int32_t tw = int32_t(ptotal.w), th = int32_t(ptotal.h);
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (view == PGM_VFIT) {
        if (tw <= 0 || th <= 0 || cw <= 0 || ch <= 0)
            return;
        // The side with the larger ratio of page to client limits the scale. A page of 210 by 297
        // in a client area of 400 by 300 gives 0.525 against 0.99, so h is 300, w is 300 * 210 /
        // 297 = 212 and x is (400 - 212) / 2 = 94.
        if (double(tw) / cw <= double(th) / ch) {
            h = ch;
            w = mca_qmul(ch, tw, th);
            x = (cw - w) / 2;
        } else {
            w = cw;
            h = mca_qmul(cw, th, tw);
            y = (ch - h) / 2;
        }
    } else {
        w = std::max(0, std::min(int32_t(wid.page.w), cw));
        h = std::max(0, std::min(int32_t(wid.page.h), ch));
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    const CLR n{x, y, uint32_t(w), uint32_t(h)};
    // Only the size counts, not the position. Widening that client area from 400 to 420 moves x
    // from 94 to 104 but leaves 212 by 300, so the picture is kept and drawn further right.
    if (n.w != ppix.w || n.h != ppix.h)
        drop_image();
    ppix = n;
}

void wm_create(HWND hwnd)
{
    int32_t hpgh = 0;
    ORD o{};
    CLR page{};
    if (current_page(&hpgh) >= 0 && pgm_ord(0, &o, nullptr) >= 0)
        mca_pgsize(&o, hpgh, &page, &ptotal, &pib, 0);
    // The window registered before is remembered here, and wm_close puts it back.
    whprev = usi_sthwnd(hwnd);
    drop_image();
    ppix = CLR{};
}

void wm_paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // A paint may have to render the page first, hence the wait cursor until the end.
    HCURSOR old = SetCursor(cur_wait);
    HPALETTE pal = usi_ghpal(), oldpal = nullptr;
    if (pal) {
        oldpal = SelectPalette(hdc, pal, FALSE);
        RealizePalette(hdc);
    }
    int32_t page = 0;
    current_page(&page);
    draw_image(hdc, ppix.x, ppix.y, page);
    HGDIOBJ oldpen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    // The null brush leaves the picture visible inside the outline. Rectangle leaves out its right
    // and bottom edges, so with x 94 and width 212 the right line is column 305, still on the
    // image.
    HGDIOBJ oldbrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, ppix.x, ppix.y, ppix.x + int32_t(ppix.w), ppix.y + int32_t(ppix.h));
    // At actual size the spine may lie outside the part shown; then no line is drawn.
    if (hbmh && spine > 0 && spine < int32_t(ppix.w)) {
        MoveToEx(hdc, ppix.x + spine, ppix.y, nullptr);
        LineTo(hdc, ppix.x + spine, ppix.y + int32_t(ppix.h));
    }
    SelectObject(hdc, oldbrush);
    SelectObject(hdc, oldpen);
    if (oldpal)
        SelectPalette(hdc, oldpal, FALSE);
    SetCursor(old);
    EndPaint(hwnd, &ps);
}

void wm_close(HWND hwnd)
{
    // The rectangle must be read before DestroyWindow, while the handle is still valid.
    save_setup(hwnd);
    DestroyWindow(hwnd);
    usi_sthwnd(whprev);
    if (whprev)
        SetFocus(whprev);
    // A null handle lets the next PRE_XF_SHOW open a new window.
    glbhWnd = nullptr;
    drop_image();
}

LRESULT CALLBACK preview_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: wm_create(hwnd); return 0;
    case WM_SIZE: wm_size(hwnd); return 0;
    case WM_PAINT: wm_paint(hwnd); return 0;
    case WM_CLOSE: wm_close(hwnd); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

void create_window()
{
    int rect[4];
    // A failed load replaces all four numbers, including any already read.
    if (!load_setup(rect))
        std::fill_n(rect, 4, int(CW_USEDEFAULT));
    char title[80] = "";
    LoadStringA(_hModule, IDS_TITLE, title, sizeof title);
    // The window is created without WS_VISIBLE, so painting waits for ShowWindow. By then glbhWnd
    // is set, and create_image needs it to read the client area.
    glbhWnd = CreateWindowExA(0, kClass, title, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, rect[0],
                              rect[1], rect[2], rect[3], wind_getapp(), nullptr, _hModule, nullptr);
    if (!glbhWnd)
        return;
    ShowWindow(glbhWnd, SW_SHOWNORMAL);
    UpdateWindow(glbhWnd);
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_initids(xm, kId, kXid) < 0)
        return XMD_EVERSION;
    if (!registered) {
        WNDCLASSA wc{};
        // Both redraw styles repaint the whole client area on a size change, because the image's
        // scale and centring depend on it.
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = preview_proc;
        wc.hInstance = _hModule;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = kClass;
        registered = RegisterClassA(&wc) != 0;
    }
    glbhWnd = nullptr;
    hbmh = 0;
    cached_page = 0;
    renders = 0;
    cur_wait = LoadCursorA(nullptr, IDC_WAIT);
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    mst_alert(kCannotExecute);
    return 1;
}

int32_t mod_exit(XM_EDIS*)
{
    // The class goes with the module: a module loaded again registers its own procedure.
    if (glbhWnd)
        DestroyWindow(glbhWnd);
    glbhWnd = nullptr;
    drop_image();
    // Windows refuses to unregister a class that still has windows, so the window is destroyed
    // first.
    if (registered)
        UnregisterClassA(kClass, _hModule);
    registered = false;
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    if (evd->t.type == kClipboardEvent)
        return evn_cldefault(evd);
    if (evd->t.type == kInternalEvent)
        return 0;
    return EV_NOTCONSUMED;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (fnc == PRE_XF_SHOW) {
        if (!pgm_gchdoc()) {
            fom_alert(kNoDocument);
        } else if (!glbhWnd) {
            create_window();
        } else {
            // Asked again: the page as it stands now.
            drop_image();
            // The view may have changed since the last call, so the rectangle is worked out anew.
            // drop_image has to come first, as wm_size would keep a picture of unchanged size; the
            // rendering itself happens in the paint that follows.
            wm_size(glbhWnd);
            InvalidateRect(glbhWnd, nullptr, TRUE);
        }
    } else if (fnc == PRE_XF_RENDERS && par) {
        *static_cast<int32_t*>(par) = renders;
    }
    return 0;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, int(XM_NAMELEN), buf); }
