// The frame every image-filter plug-in shares.

#include "skeleton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "picparts.h"
#include "vxk/alert.h"
#include "vxk/form.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/store.h"

namespace flt {

namespace {

constexpr char kPreviewClass[] = "PREVIEW";
constexpr int16_t kBusyForm = 7;

// Set by flt_init and used for each resource, dialog and window class here, so FLT_INIT has to
// come before the other operations.
HINSTANCE _hFilter = nullptr;
ORD o_prv{};         // the preview raster, bufh 0 when there is none
// Held together with o_prv: create_prvord sets both or neither, and free_preview releases both.
int32_t image = 0;   // its unfiltered copy
// Set by ini_image when the picture's part must be replaced by one of another element size;
// filter_picture then takes the pal_to_rgb path instead of filtering in place.
bool convert = false;
// The block of the FLT_EXEC call in progress, null outside it; picture() then returns 0.
const FDPB* running = nullptr;
HWND owner_before = nullptr;
// Tells a dialog that never came up from a cancelled one, since DialogBoxParamA returns -1 on
// failure and Cancel ends the dialog with -1 as well.
bool dialog_opened = false;

// ---- the button image ----

int32_t get_scrlimage(ORD* pord)
{
    if (!pord || pord->width == 0 || pord->height == 0)
        return -2;
    const int w = int(pord->width), h = int(pord->height);
    HWND app = wind_getapp();
    HDC wdc = GetDC(app);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mdc = CreateCompatibleDC(wdc);
    HDC sdc = CreateCompatibleDC(wdc);
    HBITMAP res = LoadBitmapA(_hFilter, MAKEINTRESOURCEA(1));
    int32_t r = dib && mdc && sdc ? 0 : -2;
    if (r == 0) {
        HGDIOBJ old = SelectObject(mdc, dib);
        RECT all{0, 0, w, h};
        // The grey fill comes first, so a missing bitmap resource, or one smaller than the button,
        // leaves light grey and no stray pixels.
        FillRect(mdc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        if (res) {
            HGDIOBJ olds = SelectObject(sdc, res);
            BitBlt(mdc, 0, 0, w, h, sdc, 0, 0, SRCCOPY);
            SelectObject(sdc, olds);
        }
        // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
        // back before the rows are read.
        SelectObject(mdc, old);
        uint8_t* out = nullptr;
        uint32_t size = 0;
        void* adr = nullptr;
        // The host hands over the pixels either as a memory handle, which has to be opened for
        // writing and closed again below, or as a plain address in pbase.
        if (pord->bufh) {
            if ((r = emm_write(pord->bufh, &adr, &size)) >= 0)
                out = static_cast<uint8_t*>(adr);
        } else {
            out = static_cast<uint8_t*>(pord->pbase);
            size = ord_memsize(pord);
        }
        if (r >= 0 && out && uint64_t{pord->swidth} * pord->height <= size && pord->swidth >= pord->width * 4) {
            // A 24-bit scan line is padded to 4 bytes, which adds at most 3; w * 3 + 4 has room
            // for that.
            std::vector<uint8_t> line(std::max<uint32_t>(pord->swidth, uint32_t(w) * 3 + 4));
            for (int y = 0; y < h; ++y) {
                // Scan lines count from the bottom of a bottom-up bitmap.
                if (GetDIBits(wdc, dib, UINT(h - 1 - y), 1, line.data(), &bi, DIB_RGB_COLORS) != 1) {
                    r = -2;
                    break;
                }
                uint8_t* o = out + size_t(y) * pord->swidth;
                for (int x = 0; x < w; ++x) {
                    o[4 * x] = 0;
                    // The DIB stores blue, green, red; the button wants 0, red, green, blue, so
                    // the outer two are swapped.
                    o[4 * x + 1] = line[3 * x + 2];
                    o[4 * x + 2] = line[3 * x + 1];
                    o[4 * x + 3] = line[3 * x];
                }
            }
        } else if (r >= 0) {
            r = -2;
        }
        // adr is still null when emm_write failed, and then there is nothing to close.
        if (pord->bufh && adr)
            emm_ewrite(pord->bufh);
    }
    if (res)
        DeleteObject(res);
    if (sdc)
        DeleteDC(sdc);
    if (mdc)
        DeleteDC(mdc);
    if (dib)
        DeleteObject(dib);
    ReleaseDC(app, wdc);
    return r < 0 ? -2 : 0;
}

// ---- the preview ----

void prv_output(HDC dc, const RECT& cr)
{
    const uint32_t x = uint32_t(cr.right - int(o_prv.width)) / 2, y = uint32_t(cr.bottom - int(o_prv.height)) / 2;
    ORD dst{};
    // The target starts as a copy of the standard raster, so that it has the screen's element size
    // and flags; only its size and device context are replaced.
    if (const ORD* s = ord_std())
        dst = *s;
    dst.width = o_prv.width;
    dst.height = o_prv.height;
    dst._sys.hdc = dc;
    ord_swidth(&dst);
    dst.width = o_prv.width;
    CLR area{0, 0, o_prv.width, o_prv.height};
    CLR to{int32_t(x), int32_t(y), o_prv.width, o_prv.height}, clip = to;
    ORD src = o_prv;
    // An 8-bit grey preview goes through 32 bits onto a palette screen.
    if (src.esize == 1 && !(src.flags & 0x40) && dst.esize == 1 && (dst.flags & 0x40)) {
        // First the grey preview is blitted into a temporary colour raster, then that one onto the
        // screen. The temporary buffer is released whether or not the blits succeed; without
        // memory for it nothing is drawn.
        ORD tmp = picparts::raster(src.width, src.height, 3, src.dpix, src.dpiy, 4, 0);
        tmp.width = src.width;
        int32_t h = 0;
        if (emm_alloc(ord_memsize(&tmp), 0, &h, nullptr) < 0)
            return;
        tmp.bufh = h;
        PANIC c{&src, &tmp, &area, &area, &area, 3, 0, nullptr};
        if (ras_panic(&c, nullptr, nullptr) >= 0) {
            PANIC p{&tmp, &dst, &clip, &area, &to, 3, 0, nullptr};
            ras_panic(&p, nullptr, nullptr);
        }
        emm_rel(h);
        return;
    }
    PANIC p{&src, &dst, &clip, &area, &to, 3, 0, nullptr};
    ras_panic(&p, nullptr, nullptr);
}

LRESULT CALLBACK prv_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_PAINT)
        return DefWindowProcA(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even without a preview; otherwise the window would stay invalid
    // and Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    if (o_prv.bufh) {
        HPALETTE pal = usi_ghpal(), old = nullptr;
        if (pal) {
            old = SelectPalette(dc, pal, FALSE);
            RealizePalette(dc);
        }
        RECT cr{};
        GetClientRect(hwnd, &cr);
        prv_output(dc, cr);
        // The palette must be put back before EndPaint gives up the device context.
        if (pal)
            SelectPalette(dc, old, FALSE);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// Draws the picture once, scaled to the preview box, and keeps a second copy of the result. A
// failure is not reported: o_prv stays empty, the dialog works without a preview, and
// filter_preview and prv_proc do nothing for it.
void create_prvord(HWND dlg, uint8_t esize, uint32_t w, uint32_t h)
{
    RECT box{};
    GetClientRect(GetDlgItem(dlg, IDC_PREVIEW), &box);
    uint32_t pw = 0, ph = 0;
    fltcore::fit_preview(box.right > 0 ? uint32_t(box.right) : 0, box.bottom > 0 ? uint32_t(box.bottom) : 0, w, h, &pw, &ph);
    if (pw == 0 || ph == 0)
        return;
    const ORD* s = ord_std();
    ORD o = picparts::raster(pw, ph, esize, s ? s->dpix : 96000, s ? s->dpiy : 96000, 4, 0);
    o.width = pw;
    int32_t buf = 0;
    if (emm_alloc(ord_memsize(&o), 0, &buf, nullptr) < 0)
        return;
    o.bufh = buf;
    CLR all{0, 0, pw, ph}, clip = all;
    PICOUT po{};
    po.hpic = running->hbmh;
    po.pord = &o;
    po.pclr = &clip;
    po.ppro = &all;
    po.wrmode = 3;
    po.tm[0] = 0x10000;
    po.tm[3] = 0x10000;
    int32_t copy = 0;
    // The duplicate is taken before any filter runs, so it holds the unfiltered pixels that
    // filter_preview starts from each time.
    if (pic_output(&po) < 0 || emm_dup(buf, &copy) < 0) {
        emm_rel(buf);
        return;
    }
    // The stored raster is reached through its handle alone; an address is valid only while the
    // buffer is open.
    o.pbase = nullptr;
    o_prv = o;
    image = copy;
}

// Decides the preview's element size and whether OK has to convert the picture. A negative result
// closes the dialog before the user sees it, while 0 lets it open, with or without a preview.
int32_t ini_image(HWND dlg)
{
    int16_t esize = 0, kind = 0;
    uint32_t w = 0, h = 0;
    const int32_t r = pic_info(running->hbmh, &esize, &kind, &w, &h);
    if (r < 0)
        return r;
    if (esize == int16_t(0xFFFF))
        return 0;  // no raster parts: no preview, and OK changes nothing
    uint8_t pesize = uint8_t(esize);
    // Tested first, so a plug-in with a grey preview neither asks about conversion nor sets
    // convert, whatever the picture's kind.
    if (plugin.grey_preview) {
        pesize = 1;
    } else if (kind == 17) {
        // An answer other than 1 ends the dialog with -2. That includes the 0 alert() gives when
        // its resource is missing.
        if (alert(ALERT_CONVERT) != 1)
            return -2;
        convert = true;
        pesize = 3;
    } else if (kind == 0 || kind == 1) {
        convert = true;
        pesize = 1;
    } else if (esize != 1 && esize != 3) {
        return -2;  // no kernel for other element sizes
    }
    create_prvord(dlg, pesize, w, h);
    return 0;
}

void end_dialog(HWND dlg, INT_PTR result)
{
    // flt_exec frees the preview again after the dialog; that does no harm, because free_preview
    // clears the handles it has released.
    free_preview();
    usi_sthwnd(owner_before);
    EndDialog(dlg, result);
}

INT_PTR CALLBACK dlg_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        dialog_opened = true;
        fom_formadj(dlg, -1);
        // The lParam is the block flt_exec passed to DialogBoxParamA. ini_image and filter_picture
        // work on the picture it names.
        running = reinterpret_cast<const FDPB*>(lp);
        owner_before = usi_gthwnd();
        plugin.init_dialog(dlg);
        // On failure this ends the dialog directly and not through end_dialog, since usi_sthwnd
        // has not been given this dialog yet.
        if (ini_image(dlg) < 0) {
            free_preview();
            EndDialog(dlg, -2);
            return TRUE;
        }
        owner_before = usi_sthwnd(dlg);
        // Called last, when the preview exists and the fields are filled, so the plug-in can
        // already filter the preview here.
        if (plugin.prepared)
            plugin.prepared(dlg);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
            switch (LOWORD(wp)) {
            case IDC_OK: {
                // The filter runs while the dialog is still open, as the plug-in needs its fields
                // and the running block. A result of 1 keeps the dialog open, for instance for
                // another entry; a negative one becomes -2, and others end with 0.
                const int32_t r = plugin.apply_image(dlg);
                if (r != 1)
                    end_dialog(dlg, r < 0 ? -2 : 0);
                return TRUE;
            }
            case IDC_CANCEL: end_dialog(dlg, -1); return TRUE;
            case IDC_PREVIEWBTN: plugin.apply_preview(dlg); return TRUE;
            default: break;
            }
        }
        return plugin.message(dlg, msg, wp, lp);
    default: return plugin.message ? plugin.message(dlg, msg, wp, lp) : FALSE;
    }
}

INT_PTR CALLBACK about_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        // Shares owner_before with the filter dialog; the value is put back when OK or Cancel
        // closes the box.
        owner_before = usi_sthwnd(dlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            usi_sthwnd(owner_before);
            EndDialog(dlg, 0);
        }
        return TRUE;
    default: return FALSE;
    }
}

int32_t flt_init(FIPB* pb)
{
    // Stored before anything else because get_scrlimage loads the button bitmap from this library.
    _hFilter = pb->hinstFilter;
    if (pb->ulVersion != FLT_VERSION)
        return -16;
    // A failed button image does not stop the set-up: the id and the window class are still
    // provided, and the failure is returned at the end.
    const int32_t r = get_scrlimage(pb->pord);
    pb->flt_id = plugin.id;
    // Registered for this library only, so that no two plug-ins share a window procedure.
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = prv_proc;
    wc.hInstance = _hFilter;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);
    return r < 0 ? -2 : 0;
}

int32_t flt_exec(const FDPB* pb)
{
    // State left by an earlier run is cleared here, since the library stays loaded between calls
    // and ini_image only ever sets convert to true.
    convert = false;
    dialog_opened = false;
    running = pb;
    const INT_PTR r = DialogBoxParamA(_hFilter, MAKEINTRESOURCEA(1), pb->hwndOwner, dlg_proc, reinterpret_cast<LPARAM>(pb));
    running = nullptr;
    free_preview();
    if (!dialog_opened)
        return -2;
    return int32_t(r);
}

int32_t flt_info(const FNPB* pb)
{
    DialogBoxParamA(_hFilter, MAKEINTRESOURCEA(2), pb->hwndOwner, about_proc, 0);
    return 0;
}

int32_t flt_exit()
{
    // The class goes with the library, whose window procedure it names.
    UnregisterClassA(kPreviewClass, _hFilter);
    return 0;
}

// A copy of the picture's colour table for a blit into esize (1: grey bytes, 3: colours), with
// white for entries the table lacks.
std::vector<uint8_t> translation(int32_t hlut, uint8_t esize)
{
    // An empty result, for a missing or unreadable table, makes pal_to_rgb blit without a
    // translation table.
    std::vector<uint8_t> out;
    if (!hlut)
        return out;
    uint32_t size = 0;
    TLT head{};
    if (emm_size(hlut, &size) < 0 || size < sizeof head || emm_get(hlut, 0, sizeof head, &head) < 0)
        return out;
    std::vector<uint32_t> colours((size - sizeof head) / 4);
    if (!colours.empty() && emm_get(hlut, sizeof head, uint32_t(colours.size() * 4), colours.data()) < 0)
        return out;
    // Brings the table to exactly 256 entries, so that each possible index byte has one; longer
    // tables are cut.
    colours.resize(256, 0xFFFFFF00);
    if (esize == 3) {
        out.resize(256 * 4);
        std::memcpy(out.data(), colours.data(), out.size());
    } else {
        out.resize(256);
        for (size_t i = 0; i < 256; ++i) {
            const uint32_t v = colours[i];
            // Red is in bits 8..15, green in 16..23, blue in 24..31. The weights 80 + 144 + 32
            // make 256, so white stays 255 and pure red becomes 80 * 255 / 256 = 79.
            out[i] = uint8_t((80 * ((v >> 8) & 0xFF) + 144 * ((v >> 16) & 0xFF) + 32 * ((v >> 24) & 0xFF)) >> 8);
        }
    }
    return out;
}

// pal_to_rgb: part hbmp (esize, w x h) copied into a new part of tesize through the colour table,
// then filtered.
int32_t pal_to_rgb(int32_t hbmp, uint8_t esize, uint32_t w, uint32_t h, uint8_t tesize, int32_t hlut,
                   const std::function<int32_t(const fltcore::Raster&)>& f, int32_t* pnew)
{
    ORD s = picparts::raster(w, h, esize, 96000, 96000, 4, 0x60);
    s.width = w;
    void* adr = nullptr;
    uint32_t size = 0;
    int32_t r = emm_read(hbmp, &adr, &size);
    if (r < 0)
        return r;
    // The header size is checked first, because the unsigned subtraction after it would wrap round
    // for a shorter block.
    if (size < sizeof(BMP) || uint64_t{ord_memsize(&s)} > size - sizeof(BMP)) {
        emm_eread(hbmp);
        return -2;
    }
    s.pbase = static_cast<uint8_t*>(adr) + sizeof(BMP);
    std::vector<uint8_t> tlt = translation(hlut, tesize);
    const ORD* std = ord_std();
    ORD d = picparts::raster(w, h, tesize, std ? std->dpix : 96000, std ? std->dpiy : 96000, 4, 0);
    // The blit and the filter both work inside the new part. The picture keeps its old part until
    // filter_picture calls pic_set, so a failure here leaves it unchanged.
    r = picparts::new_part(&d, tesize, 0, pnew, [&](ORD* o, uint32_t) {
        o->width = w;
        CLR all{0, 0, w, h}, clip = all;
        PANIC p{&s, o, &clip, &all, &all, 3, 0, tlt.empty() ? nullptr : tlt.data()};
        int32_t e = ras_panic(&p, nullptr, nullptr);
        if (e < 0)
            return e;
        return f(fltcore::Raster{static_cast<uint8_t*>(o->pbase), o->swidth, w, h, tesize});
    });
    emm_eread(hbmp);
    return r;
}

}  // namespace

HINSTANCE instance() { return _hFilter; }
int32_t picture() { return running ? running->hbmh : 0; }
bool converting() { return convert; }
const ORD* preview() { return o_prv.bufh ? &o_prv : nullptr; }

void free_preview()
{
    if (o_prv.bufh)
        emm_rel(o_prv.bufh);
    if (image)
        emm_rel(image);
    o_prv = ORD{};
    image = 0;
}

// Restores the unfiltered copy and then filters it, so repeated previews with new settings do not
// pile up.
int32_t filter_preview(HWND dlg, const std::function<int32_t(const fltcore::Raster&)>& f)
{
    if (!o_prv.bufh)
        return 0;
    void *src = nullptr, *dst = nullptr;
    uint32_t ssize = 0, dsize = 0;
    int32_t r = emm_read(image, &src, &ssize);
    if (r < 0)
        return r;
    if ((r = emm_write(o_prv.bufh, &dst, &dsize)) >= 0) {
        std::memcpy(dst, src, std::min(ssize, dsize));
        const fltcore::Raster ras{static_cast<uint8_t*>(dst), o_prv.swidth, o_prv.width, o_prv.height, o_prv.esize};
        r = fltcore::fits(ras, dsize) ? f(ras) : -2;
        // Both buffers are closed before the repaint below, because UpdateWindow runs prv_proc at
        // once and that blits from o_prv.
        emm_ewrite(o_prv.bufh);
    }
    emm_eread(image);
    HWND c = GetDlgItem(dlg, IDC_PREVIEW);
    InvalidateRect(c, nullptr, TRUE);
    UpdateWindow(c);
    return r;
}

// Runs f over the picture's pixels, either in the part itself or, with convert set, in a new part
// that takes its place. A picture without raster parts gives 0 and stays as it is.
int32_t filter_picture(const std::function<int32_t(const fltcore::Raster&)>& f)
{
    const int32_t hbmh = picture();
    int16_t esize = 0, kind = 0;
    uint32_t w = 0, h = 0;
    int32_t r = pic_info(hbmh, &esize, &kind, &w, &h);
    if (r < 0)
        return r;
    if (esize == int16_t(0xFFFF))
        return 0;
    BMH bmh{};
    int32_t part = 0;
    BMP head{};
    // The handle of the part is the 4 bytes right behind the BMH header.
    if ((r = emm_get(hbmh, 0, sizeof bmh, &bmh)) < 0 || (r = emm_get(hbmh, sizeof bmh, 4, &part)) < 0 ||
        (r = emm_get(part, 0, sizeof head, &head)) < 0)
        return r;
    // Compressed bytes are no pixels: the part is expanded first (the same picture).
    if (head.ctype != 0 && ((r = pic_decomp(part, w, h, nullptr, nullptr)) < 0 || (r = emm_get(part, 0, sizeof head, &head)) < 0))
        return r;
    if (convert) {
        const uint8_t tesize = head.esize == 0 ? 1 : 3;
        int32_t made = 0;
        if ((r = pal_to_rgb(part, head.esize, w, h, tesize, bmh.hlut, f, &made)) < 0)
            return r;
        // The new part belongs to this function until pic_set succeeds; if that fails, it has to
        // be deleted here.
        if ((r = pic_set(hbmh, made, w, h)) < 0)
            dsm_odelete(made);
        return r;
    }
    if (head.esize != 1 && head.esize != 3)
        return -2;
    void* adr = nullptr;
    uint32_t size = 0;
    if ((r = emm_write(part, &adr, &size)) < 0)
        return r;
    const fltcore::Raster ras{static_cast<uint8_t*>(adr) + sizeof(BMP), fltcore::row_stride(w, head.esize), w, h, head.esize};
    // Here f changes the picture directly and there is no copy to go back to, so f should get its
    // memory before it writes the first pixel, as the kernels in fltcore do.
    r = size >= sizeof(BMP) && fltcore::fits(ras, size - sizeof(BMP)) ? f(ras) : -2;
    emm_ewrite(part);
    return r;
}

int16_t alert(int id)
{
    HRSRC res = FindResourceA(_hFilter, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL data = res ? LoadResource(_hFilter, res) : nullptr;
    const void* tmpl = data ? LockResource(data) : nullptr;
    return tmpl ? fom_alert(-1, tmpl) : 0;
}

// Accepts spaces, one sign, digits and trailing spaces: " -12 " gives -12, while "1.5", "+" and an
// empty field are refused. *v is written only on success, so the caller's old value survives a bad
// entry.
bool field_number(HWND dlg, int id, int32_t lo, int32_t hi, int32_t* v)
{
    char s[40] = "";
    GetDlgItemTextA(dlg, id, s, sizeof s);
    const char* p = s;
    while (*p == ' ')
        ++p;
    const bool neg = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int64_t n = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Eleven digits cover every int32_t and keep n far from overflowing 64 bits; leading zeros
        // count too.
        if (++digits > 11)
            return false;
        n = n * 10 + (*p - '0');
    }
    while (*p == ' ')
        ++p;
    if (!digits || *p)
        return false;
    if (neg)
        n = -n;
    // The bounds are 32-bit values, so a number that passes fits the cast below.
    if (n < lo || n > hi)
        return false;
    *v = int32_t(n);
    return true;
}

void set_number(HWND dlg, int id, int32_t v)
{
    // The longest text, -2147483648, takes 11 characters and the terminator.
    char s[16];
    std::snprintf(s, sizeof s, "%d", int(v));
    SetDlgItemTextA(dlg, id, s);
}

void select_field(HWND dlg, int id)
{
    SetFocus(GetDlgItem(dlg, id));
    // Selects the whole text, so that typing replaces the entry.
    SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
}

// Shows the busy pointer, a meter and a status text for the object's lifetime. The meter and the
// text are optional: if one cannot be had, its handle is 0 and the work goes on without it.
Busy::Busy(uint32_t height, bool shown) : height_(height), shown_(shown)
{
    if (!shown_)
        return;
    form_ = usi_mcur();
    usi_mset(kBusyForm);
    if (sta_alloc(STA_METER, 200, 1, &meter_) < 0)
        meter_ = 0;
    if (sta_alloc(STA_TEXT, 200, 1, &text_) < 0) {
        text_ = 0;
    } else {
        char s[80] = "";
        LoadStringA(_hFilter, IDS_STATUS, s, sizeof s);
        sta_text(text_, s);
    }
}

Busy::~Busy()
{
    if (!shown_)
        return;
    if (meter_)
        sta_rel(meter_);
    if (text_)
        sta_rel(text_);
    // The pointer goes back to the form saved by the constructor; a negative one is replaced by 0.
    usi_mset(form_ < 0 ? 0 : form_);
}

// Has the signature of fltcore::Progress, with the Busy object as ctx, so it can be handed
// straight to the kernels. The meter moves only at rows divisible by 50, which keeps its cost
// small beside the filtering, and a height of 0 is never passed on.
void Busy::progress(void* ctx, uint32_t y)
{
    auto* b = static_cast<Busy*>(ctx);
    if (b->shown_ && b->meter_ && y % 50 == 0 && b->height_)
        sta_meter(b->meter_, int16_t(mca_qmul(100, int32_t(y), int32_t(b->height_))));
}

}  // namespace flt

extern "C" __attribute__((visibility("default"))) int32_t filter_entry(int16_t fnc, void* block)
{
    // No exception may leave through the C interface into the host, so memory shortage becomes -4
    // and anything else -2.
    try {
        switch (fnc) {
        case FLT_INIT: return block ? flt::flt_init(static_cast<FIPB*>(block)) : -2;
        case FLT_EXEC: return block ? flt::flt_exec(static_cast<const FDPB*>(block)) : -2;
        case FLT_INFO: return block ? flt::flt_info(static_cast<const FNPB*>(block)) : -2;
        // The one operation that does not look at the block, so null is fine here.
        case FLT_EXIT: return flt::flt_exit();
        default: return -2;
        }
    } catch (const std::bad_alloc&) {
        return -4;
    } catch (...) {
        return -2;
    }
}
