// Print job control: the placed pages of a job rendered band by band, plane by plane and copy by
// copy, and sent to the printer; the progress form, the statistics and the PostScript extras.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "output/parts.h"
#include "runtime/alertint.h"
#include "output/prnint.h"
#include "output/rasterint.h"
#include "vxk/alert.h"
#include "vxk/screens.h"
#include "vxk/docinfo.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin.h"
#include "vxwin/path.h"
#include "vxwin/printing.h"

namespace {

constexpr uint32_t kFull = 100000;
constexpr uint32_t kSpare = 8;             // rows above (and below) a band for drawing that reaches past it
constexpr int32_t kReported = -311;        // failed, and the user has been told
constexpr int32_t kInterrupted = -800;
constexpr int16_t kDamaged = 3;  // alert: a defect in the document structure, with its code
constexpr int32_t kModuleFailed = -380;
constexpr uint32_t kMarks = 0x100;          // PPPB.xflags: printer's marks
constexpr uint32_t kInvert = 0x2;           // PPPB.xflags: invert the image
constexpr uint32_t kDummy = 0x10;
constexpr uint32_t kPostScript = 0x2;       // PMPB.xflags
constexpr uint32_t kGeneric = 0x1;
constexpr uint32_t kModuleCopies = 32;      // OUT_PRNINFO.flags
constexpr int16_t kBusyRender = 7, kBusySend = 9, kBusyModule = 10;

uint32_t g_free_memory = 0;
uint32_t g_bands_sent = 0;

// Statistics of the document being printed.
struct Stats {
    uint32_t start = 0;
    uint32_t pages = 0;
    uint32_t from = 0, to = 0;
    uint32_t dpi = 0;
    bool wrchecked = false;  // the PostScript question was asked for this document
};
Stats g_stats;

template <class T>
int32_t get(int32_t h, T* t)
{
    return emm_get(h, 0, sizeof(T), t);
}

uint32_t dots(int64_t base, uint32_t res) { return uint32_t(std::max<int64_t>(mca_m(int32_t(base), MEA_BASE, MEA_PIXEL, 0, res), 0)); }
int32_t sdots(int64_t base, uint32_t res) { return mca_m(int32_t(base), MEA_BASE, MEA_PIXEL, 0, res); }

uint32_t round_up(uint32_t v, uint32_t mod) { return mod ? (v + mod - 1) / mod * mod : v; }

bool raster_kind(const CTRL& ct) { return ct.kind == PRT_RASTER || ct.kind == PRT_MODULE; }
bool is_postscript(const CTRL& ct) { return ct.kind == PRT_POSTSCRIPT || ct.kind == PRT_GENERIC; }

// A Windows printing call failed: the user hears why (a folder that refuses writing, a full
// disk) when the system says, then that the job has been halted.
void job_failed(int32_t drvid)
{
    fom_stat(fim_status(-1));
    prn_error(drvid, -311, 0);
}

// The same for a call of the page loops, which then stop with it.
int32_t windows_failed(const CTRL& ct)
{
    job_failed(ct.drvid);
    return kReported;
}

// Restores the mouse form when it goes.
struct Busy {
    int16_t old;
    explicit Busy(int16_t form) : old(usi_mcur()) { usi_mset(form); }
    ~Busy() { usi_mset(old >= 0 ? old : 0); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// ---- the progress form ----

constexpr int16_t kProgressForm = 8, kStatsForm = 58;
constexpr int16_t F_PAGE = 1, F_FUNC = 2, F_FRAMES = 5, F_PLANES = 6, F_COPIES = 7, F_PPARTS = 8, F_BPARTS = 9;
constexpr int16_t L_PLANES = 106, L_COPIES = 107;

struct Progress {
    bool open = false;
    FHPB pb{};
    char text[7][64]{};
    OVR_TEXT ovr[7]{};
    void* list[8]{};
    uint32_t copies_total = 1;
    int16_t func = 56;
};
Progress g_prog;

void set_number(int i, uint32_t v) { std::snprintf(g_prog.text[i], sizeof g_prog.text[i], "%" PRIu32, v); }

// The job keeps the thread from its message loop: what waits for paint in `only` (null: every
// window) is painted now and the display shown.
void paint_now(HWND only)
{
    MSG m;
    while (PeekMessageA(&m, only, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&m);
}

void show_lines(const CTRL& ct)
{
    const HWND dlg = static_cast<HWND>(g_prog.pb.tree);
    if (!dlg)
        return;
    const bool planes = ct.smode >= 0, copies = g_prog.copies_total > 1;
    for (int id : {int(L_PLANES), int(F_PLANES)})
        ShowWindow(GetDlgItem(dlg, id), planes ? SW_SHOWNA : SW_HIDE);
    for (int id : {int(L_COPIES), int(F_COPIES)})
        ShowWindow(GetDlgItem(dlg, id), copies ? SW_SHOWNA : SW_HIDE);
}

void fill_progress(const CTRL& ct, int32_t value)
{
    set_number(0, ct.page);
    std::snprintf(g_prog.text[1], sizeof g_prog.text[1], "%s", fom_frstr(g_prog.func));
    set_number(2, uint32_t(std::max(value, 0)));
    set_number(3, ct.planes);
    set_number(4, ct.copies);
    set_number(5, ct.pparts);
    set_number(6, ct.bparts);
}

void open_progress(const CTRL& ct)
{
    Progress& g = g_prog;
    const int16_t ids[7] = {F_PAGE, F_FUNC, F_FRAMES, F_PLANES, F_COPIES, F_PPARTS, F_BPARTS};
    for (int i = 0; i < 7; ++i) {
        g.ovr[i] = OVR_TEXT{OVT_TEXT, ids[i], g.text[i]};
        g.list[i] = &g.ovr[i];
    }
    g.list[7] = nullptr;
    g.pb = FHPB{};
    g.pb.tridx = kProgressForm;
    g.pb.defok = g.pb.defcancel = -1;
    g.pb.ovrlst = g.list;
    g.pb.mode = FHM_OPEN;
    fom_fhand(&g.pb);
    g.open = g.pb.tree != nullptr;
    show_lines(ct);
    if (g.open)
        paint_now(static_cast<HWND>(g.pb.tree));
}

void close_progress()
{
    if (!g_prog.open)
        return;
    g_prog.pb.mode = FHM_CLOSE;
    fom_fhand(&g_prog.pb);
    g_prog.open = false;
    g_prog.pb.tree = nullptr;
}

// The print-job module's view of the progress.
struct JOBINFO {
    int32_t printing;
    uint32_t page, value, planes, copies, pparts, bparts;
    int32_t resvd[3];
};

CTRL* g_job = nullptr;  // the control block of the job being printed, for page output's reports

// ---- band memory ----

int32_t lock_buffers(CTRL& ct)
{
    for (int i = 0; i < 2; ++i) {
        ct.pbuf[i] = nullptr;
        if (!ct.px->bufh[i])
            continue;
        void* a = nullptr;
        uint32_t size = 0;
        if (const int32_t r = emm_write(ct.px->bufh[i], &a, &size); r < 0)
            return r;
        ct.pbuf[i] = static_cast<uint8_t*>(a);
    }
    return 0;
}

void unlock_buffers(CTRL& ct)
{
    for (int i = 0; i < 2; ++i)
        if (ct.pbuf[i]) {
            emm_ewrite(ct.px->bufh[i]);
            ct.pbuf[i] = nullptr;
        }
}

// The buffers' memory is kept for the next sheet and job: faulting in and clearing a fresh band of
// tens of megabytes took longer than drawing the page into it.
void release_buffers(CTRL& ct)
{
    for (int32_t& h : ct.px->bufh)
        if (h) {
            emm_keep(h);
            h = 0;
        }
    delete[] ct.r.pofftab;
    ct.r.pofftab = nullptr;
}

uint32_t buffer_rows(const CTRL& ct) { return ct.r.height + 2 * kSpare; }

void set_offsets(CTRL& ct)
{
    if (ct.r.pofftab)
        for (int i = 0; i < ct.nplanes; ++i)
            ct.r.pofftab[i] = uint32_t(i) * ct.r.swidth * buffer_rows(ct);
}

// Band buffers shrink to three quarters while rendering runs out of memory: 0, or -4 when they
// cannot shrink any further.
int32_t reduce_buffer(CTRL& ct)
{
    if (ct.fixh || !(ct.pr_flags & PRF_BANDS))
        return EMM_ENOMEM;
    uint32_t band = round_up((ct.r.height * 3 + 3) / 4, ct.vmod);
    if (band == 0 || band >= ct.r.height)
        return EMM_ENOMEM;
    const uint32_t n = (ct.r.theight + band - 1) / band;
    band = (ct.r.theight + n - 1) / n;
    if (band >= ct.r.height)
        return EMM_ENOMEM;
    unlock_buffers(ct);
    ct.r.height = band;
    ct.o.height = buffer_rows(ct);
    ct.r.theight = band * n;
    ct.bufsize = ct.r.swidth * buffer_rows(ct) * (ct.allp ? uint32_t(ct.nplanes) : 1);
    for (int32_t h : ct.px->bufh)
        if (h && emm_resz(h, ct.bufsize, nullptr) < 0)
            return EMM_ENOMEM;
    set_offsets(ct);
    return lock_buffers(ct);
}

// ---- the printer-driver module's side ----

// Byte images of the module blocks.
struct ModPage {
    uint32_t size = 40, height, width, swidth, xres, yres;
    uint16_t esize, planes;
    uint32_t zero = 0;
    uint16_t form, feed, copies, resvd = 0;
};
static_assert(sizeof(ModPage) == 40);
struct ModBand {
    uint32_t size;
    uint32_t width, height, swidth;
    uint8_t* base;
};

// ---- pages and bands ----

int32_t start_page(CTRL& ct)
{
    ++g_stats.pages;
    if (ct.dummy)
        return 0;
    if (ct.kind == PRT_MODULE) {
        ModPage m{};
        m.height = ct.r.theight;
        m.width = ct.r.width;
        m.swidth = ct.r.swidth;
        m.xres = ct.xres / 1000;
        m.yres = ct.yres / 1000;
        m.esize = ct.o.esize;
        m.planes = uint16_t(ct.nplanes);
        m.form = uint16_t(ct.r.form);
        m.feed = uint16_t(ct.r.feed);
        m.copies = uint16_t(ct.r.ncopy);
        return win_callprn(ct.drvid, 2, &m) ? 0 : kModuleFailed;
    }
    return StartPage(ct.pdp->hdc) > 0 ? 0 : windows_failed(ct);
}

int32_t end_page(CTRL& ct)
{
    if (ct.dummy)
        return 0;
    if (ct.kind == PRT_MODULE)
        return win_callprn(ct.drvid, 4, nullptr) ? 0 : kModuleFailed;
    return EndPage(ct.pdp->hdc) > 0 ? 0 : windows_failed(ct);
}

bool all_white(const ORD& o)
{
    for (uint32_t y = 0; y < o.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(o.pbase) + size_t{y} * o.swidth);
        for (uint32_t x = 0; x < o.width; ++x)
            if (row[x] != 0xFFFFFF00u)
                return false;
    }
    return true;
}

// Sends rows of the band at r.pbase to the printer at page row y.
int32_t win_prnout(CTRL& ct, uint32_t y, uint32_t rows)
{
    if (is_postscript(ct) || ct.dummy)
        return 0;
    if (ct.kind == PRT_MODULE) {
        ModBand m{20, ct.r.width, rows, ct.r.swidth, ct.r.pbase};
        return win_callprn(ct.drvid, 3, &m) ? 0 : kModuleFailed;
    }
    Busy busy(kBusySend);
    ORD band = ct.o;
    band.pbase = ct.r.pbase;
    band.height = rows;
    const int esize = band.esize & 3;
    if (esize == 3 && all_white(band))
        return 0;
    // The band goes out as it lies, top row first, 32-bit pixels described by their masks: no pass
    // over it turns or packs it for the printer.
    struct {
        BITMAPINFOHEADER head;
        RGBQUAD colours[256];
    } info{};
    info.head.biSize = sizeof(BITMAPINFOHEADER);
    info.head.biWidth = LONG(band.width);
    info.head.biHeight = -LONG(rows);
    info.head.biPlanes = 1;
    info.head.biBitCount = WORD(esize == 3 ? 32 : esz_bits[esize]);
    info.head.biCompression = BI_RGB;
    if (esize == 0) {
        uint32_t rgb[2];
        ras_bitcolours(&band, rgb);
        for (int i = 0; i < 2; ++i)
            info.colours[i] = {BYTE(rgb[i]), BYTE(rgb[i] >> 8), BYTE(rgb[i] >> 16), 0};
    } else if (esize == 1) {
        for (int i = 0; i < 256; ++i)
            info.colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    } else if (esize == 3) {
        // Red, green and blue in the second, third and fourth byte of each pixel.
        info.head.biCompression = BI_BITFIELDS;
        const uint32_t masks[3] = {0x0000FF00u, 0x00FF0000u, 0xFF000000u};
        std::memcpy(info.colours, masks, sizeof masks);
    }
    const int sent = StretchDIBits(ct.pdp->hdc, 0, int(y), int(band.width), int(rows), 0, 0, int(band.width),
                                   int(rows), band.pbase, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   SRCCOPY);
    if (sent <= 0)
        return windows_failed(ct);
    ++g_bands_sent;
    return 0;
}

void fill_bytes(uint8_t* p, uint32_t size, int esize, uint32_t value)
{
    if (esize == 3) {
        // The C library's fill of 32-bit characters writes a band of many megabytes at the speed of
        // memset, far faster than a loop of stores; band rows are 4-byte aligned. A band of tens of
        // megabytes is filled in four parts at once: one core cannot use the memory's bandwidth.
        if constexpr (sizeof(wchar_t) == 4) {
            if (reinterpret_cast<uintptr_t>(p) % alignof(wchar_t) == 0) {
                wchar_t w;
                std::memcpy(&w, &value, 4);
                wchar_t* const q = reinterpret_cast<wchar_t*>(p);
                const size_t n = size / 4;
                if (n >= (size_t{4} << 20)) {
                    constexpr int k = vxk_out::kMostParts;
                    const size_t part = n / k;
                    vxk_out::in_parts(k, [=](int i) {
                        std::wmemset(q + part * size_t(i), w, i == k - 1 ? n - (k - 1) * part : part);
                    });
                    return;
                }
                std::wmemset(q, w, n);
                return;
            }
        }
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            std::memcpy(p + i, &value, 4);
    } else if (esize == 2) {
        const uint16_t v = uint16_t(value);
        for (uint32_t i = 0; i + 2 <= size; i += 2)
            std::memcpy(p + i, &v, 2);
    } else {
        std::memset(p, int(value & 0xFF), size);
    }
}

// Draws the placed pages of the sheet into the band.
int32_t l_dpage(CTRL& ct, const std::vector<PPD>& recs)
{
    const PPPB& px = *ct.px;
    const HDC dc = ct.o._sys.hdc;
    // Raster printers draw into memory only.
    if (raster_kind(ct))
        ct.o._sys.hdc = nullptr;
    const uint32_t spare = raster_kind(ct) ? kSpare : 0;
    const uint32_t flags = ct.o.flags;
    int32_t r = 0;
    for (uint32_t i = ct.dpstart; i < ct.dpend && r >= 0; ++i) {
        const PPD& e = recs[i];
        const uint32_t scale = e.scale ? e.scale : kFull;
        ct.o.dpix = uint32_t(uint64_t{ct.xres} * scale / kFull);
        ct.o.dpiy = uint32_t(uint64_t{ct.yres} * scale / kFull);
        CLR pg{}, spread{};
        if ((r = mca_pgsize(nullptr, e.hpgh, &pg, &spread, nullptr, 1)) < 0)
            break;
        ct.o.flags = (flags & ~uint32_t{7}) | (e.flags & 7);
        CLR part = e.area;
        uint32_t pgw = pg.w, pgh = pg.h;
        // Page output places a spread's sub-page at the offsets and the page at its own place in
        // it; turned, that place is turned with the page.
        int64_t ox = int64_t{pg.x} + spread.x, oy = int64_t{pg.y} + spread.y;
        if (e.flags & PPD_TURNED) {
            std::swap(ox, oy);
            std::swap(part.x, part.y);
            std::swap(part.w, part.h);
            std::swap(pgw, pgh);
        }
        if (e.flags & PPD_XMIRROR)
            part.x = int32_t(int64_t{pgw} - part.x - part.w);
        if (e.flags & PPD_YMIRROR)
            part.y = int32_t(int64_t{pgh} - part.y - part.h);
        const int32_t sx = sdots(int64_t{e.xpos} - ct.leftmg, ct.xres);
        const int32_t sy = sdots(int64_t{e.ypos} - ct.topmg, ct.yres);
        ct.p.rxoff = sx - sdots(part.x + ox, ct.o.dpix);
        ct.p.ryoff = sy - sdots(part.y + oy, ct.o.dpiy) - ct.fscan + int32_t(spare);
        CLR at{sx, sy + int32_t(spare) - ct.fscan, dots(part.w, ct.o.dpix), dots(part.h, ct.o.dpiy)};
        if (px.xflags & kMarks) {
            // Pages bleed into the marks where they touch the sheet's edge.
            const BORDER& b = ct.b;
            const int32_t ov = b.overlap;
            int64_t l = 0, t = 0, rr = 0, bb = 0;
            if (e.xpos <= b.inner.x)
                l = b.left + (b.odir == 3 ? ov : 0);
            if (e.ypos <= b.inner.y)
                t = b.top + (b.odir == 1 ? ov : 0);
            const int64_t ew = int64_t(e.area.w) * scale / kFull, eh = int64_t(e.area.h) * scale / kFull;
            const bool turned = e.flags & PPD_TURNED;
            if (e.xpos + (turned ? eh : ew) >= int64_t(b.inner.x) + b.inner.w)
                rr = b.right + (b.odir == 4 ? ov : 0);
            if (e.ypos + (turned ? ew : eh) >= int64_t(b.inner.y) + b.inner.h)
                bb = b.bottom + (b.odir == 2 ? ov : 0);
            const int32_t dl = sdots(l, ct.xres), dt = sdots(t, ct.yres);
            at.x -= dl;
            at.y -= dt;
            at.w += uint32_t(dl + sdots(rr, ct.xres));
            at.h += uint32_t(dt + sdots(bb, ct.yres));
        }
        CLR clip{0, 0, ct.o.width,
                 uint32_t(std::min<int64_t>(int64_t{ct.r.theight} - ct.fscan + 2 * spare, ct.o.height))};
        if (!ct.o.height)
            clip.h = ct.r.theight;
        // Only the placed part of the page prints.
        if (!mca_inter(&at, &clip))
            continue;
        PINFO pi{};
        if ((r = pgm_pinfo(e.hpgh, -1, &pi)) < 0)
            break;
        const int16_t pmode = pi.mflag ? 1 : 0;
        pgm_spmode(px.hdoc, pmode);
        uint32_t idx = 0;
        pgm_shpgh(uint16_t(pmode), px.hdoc, e.hpgh, &idx);
        ct.page = idx + 1;
        pgm_env(px.hdoc, 0);
        ++ct.pparts;
        ct.p.hpgh = e.hpgh;
        ct.p.pclr = &clip;
        ct.p.resvd2 = 0;
        prn_info(&ct, 1, 0);
        r = pgo_draw(&ct.p);
        if (r == PGO_ABORTED)
            r = kInterrupted;
    }
    ct.o.flags = flags;
    ct.o.dpix = ct.xres;
    ct.o.dpiy = ct.yres;
    if (r >= 0 && (px.xflags & kMarks) && ct.dpend > ct.dpstart) {
        // The marks go around the sheet upright, whatever the pages' orientation.
        const BORDER& b = ct.b;
        ORD mo = ct.o;
        mo.flags &= ~uint32_t{7};
        CLR area{sdots(int64_t{b.inner.x} - ct.leftmg, ct.xres),
                 sdots(int64_t{b.inner.y} - ct.topmg, ct.yres) + int32_t(spare) - ct.fscan, dots(b.inner.w, ct.xres),
                 dots(b.inner.h, ct.yres)};
        CLR clip{0, 0, ct.o.width,
                 uint32_t(std::min<int64_t>(int64_t{ct.r.theight} - ct.fscan + 2 * spare, ct.o.height))};
        const uint32_t vis = 0x40FFF | ((b.omark & 1) ? 0x10000 : 0) | ((b.omark & 2) ? 0x20000 : 0) |
                             (uint32_t{b.odir} << 12);
        const PPD& last = recs[ct.dpend - 1];
        DOC d{};
        if ((r = get(px.hdoc, &d)) >= 0)
            r = pgo_border(b.hfplo, d.plnlst, &mo, &clip, &area, vis, last.scale, last.flags, nullptr);
    }
    ct.o._sys.hdc = dc;
    return r;
}

// Draws the band into the buffer at base, filled first with value; alert 62 lets the user go on
// after an interruption.
int32_t draw_band(CTRL& ct, const std::vector<PPD>& recs, uint8_t* base, uint32_t size, uint32_t value)
{
    for (;;) {
        if (base) {
            ct.o.pbase = base;
            fill_bytes(base, size, ct.o.esize & 3, value);
        }
        const int32_t r = l_dpage(ct, recs);
        if (r != kInterrupted)
            return r;
        // The keys that interrupt are still held while the question shows.
        if (fom_alert(62) != 1)
            return kInterrupted;
    }
}

// Renders one band.
int32_t l_innerp(CTRL& ct, const std::vector<PPD>& recs)
{
    Busy busy(kBusyRender);
    bool invert = (ct.px->xflags & kInvert) && !(ct.pr_flags & PRF_NOINVERT);
    if (ct.pr_flags & PRF_FLIPINVERT)
        invert = !invert;
    const bool memory = raster_kind(ct);
    uint8_t* const buffer = memory ? ct.r.pbase - ct.xlsize : nullptr;
    int32_t r = 0;
    if (memory && ct.allp) {
        // Every device plane has its own part of the buffer.
        const uint32_t plane = ct.r.swidth * buffer_rows(ct);
        for (int i = 0; i < ct.nplanes && r >= 0; ++i) {
            ct.o.docplane = ct.order[i];
            ct.planes = uint32_t(ct.nplanes - i);
            r = draw_band(ct, recs, buffer + (ct.r.pofftab ? ct.r.pofftab[i] : 0), plane, ~0u);
        }
    } else {
        r = draw_band(ct, recs, buffer, ct.bufsize, memory ? uint32_t(ras_back(&ct.o)) : 0);
    }
    if (r < 0)
        return r;
    if (memory && invert) {
        g_prog.func = 57;
        prn_info(&ct, 1, 0);
        for (uint32_t i = 0; i < ct.bufsize; ++i)
            buffer[i] = uint8_t(~buffer[i]);
    }
    return 0;
}

int32_t l_stripe(CTRL& ct, const std::vector<PPD>& recs)
{
    uint32_t h = std::max<uint32_t>(ct.r.height, 1);
    uint32_t nband = 0;
    for (uint32_t y = 0; y < ct.r.theight;) {
        ct.bparts = (ct.r.theight - y + h - 1) / h;
        const int b = (ct.pr_flags & PRF_TWOBUFFERS) && ct.pbuf[1] ? int(nband & 1) : 0;
        ct.r.pbase = raster_kind(ct) ? ct.pbuf[b] + ct.xlsize : nullptr;
        const uint32_t rows = std::min(h, ct.r.theight - y);
        ct.fscan = int32_t((ct.pr_flags & PRF_BOTTOMUP) ? ct.r.theight - rows - y : y);
        if (!ct.imvalid) {
            int32_t r = l_innerp(ct, recs);
            if (r == EMM_ENOMEM) {
                if (reduce_buffer(ct) < 0)
                    return EMM_ENOMEM;
                h = ct.r.height;
                continue;
            }
            if (r < 0)
                return r;
            if (rows >= ct.r.theight && !(ct.pr_flags & PRF_KEEPNONE) && !(ct.nplanes > 1 && !ct.allp))
                ct.imvalid = 1;
        }
        if (raster_kind(ct)) {
            g_prog.func = 58;
            prn_info(&ct, 2, 0);
            if (const int32_t r = win_prnout(ct, uint32_t(ct.fscan), rows); r < 0)
                return r;
        }
        g_prog.func = 56;
        y += h;
        ++nband;
    }
    return 0;
}

int32_t l_outerp(CTRL& ct, const std::vector<PPD>& recs)
{
    int32_t r = lock_buffers(ct);
    const bool per_plane = !ct.allp && (ct.pr_flags & PRF_PLANEPAGES);
    const int passes = per_plane ? std::max<int>(ct.nplanes, 1) : 1;
    for (int p = 0; p < passes && r >= 0; ++p) {
        if (per_plane && ct.smode < 0)
            ct.o.docplane = ct.order[p];
        ct.r.plane = per_plane ? p : -1;
        ct.r.pbase = ct.pbuf[0] ? ct.pbuf[0] + ct.xlsize : nullptr;
        if ((r = start_page(ct)) < 0)
            break;
        r = l_stripe(ct, recs);
        const int32_t re = end_page(ct);
        if (r >= 0)
            r = re;
    }
    unlock_buffers(ct);
    return r;
}

int32_t l_copy(CTRL& ct, const std::vector<PPD>& recs)
{
    ct.imvalid = 0;
    const uint32_t total = uint32_t(std::max(ct.px->ncopy, 1));
    g_prog.copies_total = total;
    int32_t r = 0;
    for (uint32_t done = 0; done < total && r >= 0; done += ct.maxcopy) {
        ct.r.ncopy = int32_t(std::min<uint32_t>(total - done, ct.maxcopy));
        ct.copies = total - done;
        if (is_postscript(ct))
            ct.imvalid = 0;
        r = l_outerp(ct, recs);
    }
    return r;
}

int32_t l_colsep(CTRL& ct, const std::vector<PPD>& recs)
{
    if (ct.smode == 1) {
        for (int p = 0; p < 4; ++p) {
            if (!(ct.sepd & (1u << p)))
                continue;
            ct.o.docplane = p;
            ct.planes = uint32_t(4 - p);
            if (const int32_t r = l_copy(ct, recs); r < 0)
                return r;
        }
        return 0;
    }
    if (ct.smode == 2) {
        DOC d{};
        int32_t r = get(ct.px->hdoc, &d);
        uint32_t n = 0;
        if (r < 0 || (r = dsm_lstnum(d.plnlst, &n)) < 0)
            return r;
        for (uint32_t p = 0; p < n; ++p) {
            int32_t h = 0;
            GSH g{};
            if ((r = dsm_lstsub(d.plnlst, p, &h)) < 0 || (r = get(h, &g)) < 0)
                return r;
            if (g.sstat >= 64)
                continue;
            ct.o.docplane = int32_t(p);
            ct.planes = n - p;
            if ((r = l_copy(ct, recs)) < 0)
                return r;
        }
        return 0;
    }
    return l_copy(ct, recs);
}

// The sheet recs[dpstart..dpend): its size, band memory and buffers, then its planes.
int32_t print_sheet(CTRL& ct, const std::vector<PPD>& recs)
{
    const PPPB& px = *ct.px;
    if (is_postscript(ct) && !g_stats.wrchecked) {
        g_stats.wrchecked = true;
        if (const int32_t r = check_wrmode(px.hdoc); r < 0)
            return r;
    }
    vxk_prn::PlacedBox box;
    for (uint32_t i = ct.dpstart; i < ct.dpend; ++i)
        box.add(recs[i]);
    int64_t l = box.l, t = box.t, rgt = box.r, bot = box.b;
    if (px.xflags & kMarks) {
        BORDER& b = ct.b;
        b = BORDER{};
        b.inner = CLR{int32_t(l), int32_t(t), uint32_t(rgt - l), uint32_t(bot - t)};
        b.odir = recs[ct.dpstart].odir;
        b.omark = recs[ct.dpstart].omark;
        PINFO pi{};
        PLO lo{};
        if (pgm_pinfo(recs[ct.dpstart].hpgh, -1, &pi) >= 0 && pi.hfplo && get(pi.hfplo, &lo) >= 0) {
            b.hfplo = pi.hfplo;
            b.left = lo.lmarg;
            b.right = lo.rmarg;
            b.top = lo.tmarg;
            b.bottom = lo.bmarg;
            b.overlap = lo.xspace / 2;
        }
        switch (b.odir) {
        case 1: t -= b.overlap; break;
        case 2: bot += b.overlap; break;
        case 3: l -= b.overlap; break;
        case 4: rgt += b.overlap; break;
        default: break;
        }
        l -= b.left;
        rgt += b.right;
        t -= b.top;
        bot += b.bottom;
    }
    // Clipped to the printable area (no height: unbounded).
    const int64_t pl = ct.leftmg, pt = ct.topmg, pr = pl + ct.printw;
    const int64_t pb = ct.printh ? pt + ct.printh : std::max(bot, pt + 1);
    l = std::max(l, pl);
    t = std::max(t, pt);
    rgt = std::min(rgt, pr);
    bot = std::min(bot, pb);
    if (rgt <= l || bot <= t) {
        l = pl;
        t = pt;
        rgt = pl + 1;
        bot = pt + 1;
    }
    // Bands are placed from the printable area's corner, so they reach from it to the sheet's far edge.
    ct.o.width = ct.fixw ? ct.fixw : round_up(std::max<uint32_t>(dots(rgt - pl, ct.xres), 1), ct.hmod);
    ct.r.theight = ct.fixh ? ct.fixh : round_up(std::max<uint32_t>(dots(bot - pt, ct.yres), 1), ct.vmod);
    ord_swidth(&ct.o);
    ct.r.width = ct.o.width;
    ct.r.swidth = ct.o.swidth;

    if (is_postscript(ct)) {
        ct.r.height = ct.r.theight;
        ct.o.height = ct.r.theight;
        ct.o.pbase = nullptr;
    } else {
        const uint32_t planes = ct.allp ? uint32_t(ct.nplanes) : 1;
        const vxk_prn::BandPlan plan =
            vxk_prn::plan_bands(ct.r.theight, ct.r.swidth, vxk_prn::free_memory(), vxk_prn::memory_usage(), ct.vmod,
                                (ct.pr_flags & PRF_BANDS) && !ct.fixh, (ct.pr_flags & PRF_TWOBUFFERS) != 0, planes);
        ct.r.height = plan.band;
        ct.r.theight = plan.theight;
        ct.o.height = buffer_rows(ct);
        ct.bufsize = ct.r.swidth * buffer_rows(ct) * planes;
        ct.xlsize = ct.r.swidth * kSpare;
        const int nbuf = (ct.pr_flags & PRF_TWOBUFFERS) ? 2 : 1;
        for (int i = 0; i < nbuf; ++i) {
            // Each band is filled before it is drawn: the buffer needs no clearing of its own.
            if (const int32_t r = emm_alloc_kept(ct.bufsize, uint16_t(ct.sgroup), &ct.px->bufh[i], nullptr); r < 0) {
                ct.px->bufh[i] = 0;
                release_buffers(ct);
                return r;
            }
        }
        if (ct.allp) {
            ct.r.pofftab = new uint32_t[size_t(std::max<int16_t>(ct.nplanes, 1))];
            set_offsets(ct);
        }
    }
    const int32_t r = l_colsep(ct, recs);
    release_buffers(ct);
    return r;
}

int32_t l_ppage(CTRL& ct)
{
    uint32_t size = 0;
    int32_t r = emm_size(ct.px->hppd, &size);
    if (r < 0)
        return r;
    std::vector<PPD> recs(size / sizeof(PPD));
    if (!recs.empty() && (r = emm_get(ct.px->hppd, 0, uint32_t(recs.size() * sizeof(PPD)), recs.data())) < 0)
        return r;
    for (uint32_t i = 0; i < recs.size();) {
        uint32_t j = i + 1;
        while (j < recs.size() && !(recs[j].flags & PPD_NEWSHEET))
            ++j;
        ct.dpstart = i;
        ct.dpend = j;
        if ((r = print_sheet(ct, recs)) < 0)
            return r;
        i = j;
    }
    return 0;
}

// The raster a printer-driver module asks for; false when it describes none.
bool module_format(CTRL& ct)
{
    MXFP_PLNMODE q{ct.pdp->mplnidx, nullptr};
    if (!win_callprn(ct.drvid, PRN_XF_PLANE, &q) || !q.prec)
        return false;
    uint16_t planes = 0, flags = 0;
    std::memcpy(&planes, q.prec, 2);
    std::memcpy(&flags, q.prec + 4, 2);
    if (!(flags & 4))
        return false;
    ct.o.esize = q.prec[2];
    ct.o.mode = q.prec[3];
    ct.nplanes = int16_t(std::clamp<uint16_t>(planes, 1, 4));
    ct.allp = (flags & 1) ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        ct.order[i] = int16_t(i);
    if (flags & 2) {
        const int16_t* order = nullptr;
        std::memcpy(&order, q.prec + 28, sizeof order);
        if (order)
            for (int i = 0; i < 4; ++i)
                ct.order[i] = order[i];
    }
    ct.smode = -1;
    return true;
}

void one_bit(CTRL& ct)
{
    ct.o.esize = 0;
    ct.o.flags |= ORD_INVERTED;
    ct.o.mode = ct.smode == 2 ? 5 : ct.smode < 0 ? 4 : 3;
    if (ct.smode < 0)
        ct.order[0] = -1;
}

// A separated job's bands hold plates whatever the printer's colours: in RGB the plane numbers
// would name red, green and blue, not the process plates the plane loop prints.
void full_colour(CTRL& ct)
{
    ct.o.esize = 3;
    ct.o.mode = ct.smode == 2 ? 5 : ct.smode < 0 ? 0 : 3;
}

}  // namespace

namespace vxk_prn {

uint32_t memory_usage()
{
    DWORD pct = 75, size = sizeof pct, type = 0;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\NRV\\Velmora", 0, KEY_READ, &k) == ERROR_SUCCESS) {
        DWORD v = 0;
        if (RegQueryValueExA(k, "MemoryUsage", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
            size == sizeof v)
            pct = v;
        RegCloseKey(k);
    }
    return std::clamp<uint32_t>(pct, 1, 100);
}

uint32_t free_memory()
{
    if (g_free_memory)
        return g_free_memory;
    uint32_t n = 0;
    emm_free(0, &n);
    return n;
}

void set_free_memory(uint32_t bytes) { g_free_memory = bytes; }

uint32_t bands_sent() { return g_bands_sent; }

BandPlan plan_bands(uint32_t theight, uint32_t bpl, uint32_t free, uint32_t pct, uint32_t vmod, bool bands,
                    bool two_buffers, uint32_t planes)
{
    planes = std::max<uint32_t>(planes, 1);
    bpl = std::max<uint32_t>(bpl, 1);
    const uint64_t need = (uint64_t{theight} + 2 * kSpare) * bpl * planes;
    const uint64_t usable = free < need * 100 / pct ? uint64_t{free} * pct / 100 : free;
    uint64_t rows = usable / bpl;
    if (rows > 2 * kSpare)
        rows -= 2 * kSpare;
    if (two_buffers)
        rows /= 2;
    rows /= planes;
    if (vmod)
        rows = rows / vmod * vmod;
    if (rows == 0)
        rows = vmod ? vmod : 1;
    if (theight <= rows || !bands)
        return {theight, 1, theight};
    const uint32_t n = uint32_t((theight + rows - 1) / rows);
    const uint32_t band = (theight + n - 1) / n;
    return {band, n, band * n};
}

}  // namespace vxk_prn

int16_t printer_type(HDC hdc)
{
    if (!hdc)
        return PRT_MODULE;
    const uint32_t x = set_pmpb()->xflags;
    if (x & kPostScript)
        return PRT_POSTSCRIPT;
    return (x & kGeneric) ? PRT_GENERIC : PRT_RASTER;
}

bool win_callprn(int32_t drvid, int16_t fnc, void* par)
{
    Busy busy(kBusyModule);
    const int32_t r = xmd_xfunc(drvid, fnc, par);
    if (r < 0)
        fom_stat(r);
    return r >= 0;
}

int32_t prn_print(PDP* pdp, PPPB* px)
{
    g_stats.from = pdp->frompg;
    g_stats.to = pdp->topg;
    const int32_t olddoc = pgm_gchdoc();
    int16_t oldmode = 0;
    uint32_t oldidx = 0;
    if (olddoc) {
        pgm_gpmode(olddoc, &oldmode);
        pgm_gipgh(uint16_t(oldmode), olddoc, 0, &oldidx);
    }
    if (px->hdoc && px->hdoc != olddoc)
        pgm_schdoc(px->hdoc);

    CTRL ct{};
    ct.px = px;
    ct.pdp = pdp;
    ct.smode = px->plane;
    ct.sepd = px->sepd;
    if (px->plane == 0) {
        ct.smode = 1;
        ct.sepd = 15;
    }
    int32_t r = 0;
    if (ct.smode >= 0 && evn_mfind(vx_fourcc("xCOL"), nullptr) <= 0) {
        // The job cannot print as asked: it stops here rather than asking again for each page.
        fom_alert(23);
        r = kReported;
    }
    if (r >= 0) {
        OUT_PRNINFO b{};
        const bool have = get_printerblock(&b) == 0;
        ct.xres = have && b.res.hres > 0 ? uint32_t(b.res.hres) * 1000 : 300000;
        ct.yres = have && b.res.vres > 0 ? uint32_t(b.res.vres) * 1000 : 300000;
        ct.drvid = pdp->drvid;
        ct.kind = printer_type(pdp->hdc);
        ct.dummy = (px->xflags & kDummy) ? 1 : 0;
        ct.legal = 1;
        ct.nplanes = 1;
        // The form keeps whole millimetres; a device context knows its printable pixels exactly.
        ct.o.width = uint32_t(uint64_t{b.form.prnwidth} * ct.xres / 25400);
        ct.o.height = uint32_t(uint64_t{b.form.prnheight} * ct.yres / 25400);
        if (pdp->hdc && GetDeviceCaps(pdp->hdc, HORZRES) > 0 && GetDeviceCaps(pdp->hdc, VERTRES) > 0) {
            ct.o.width = uint32_t(GetDeviceCaps(pdp->hdc, HORZRES));
            ct.o.height = uint32_t(GetDeviceCaps(pdp->hdc, VERTRES));
        }
        ct.o.nplanes = 1;
        ct.o.flags = ORD_DEVICE;
        ct.o.dpix = ct.xres;
        ct.o.dpiy = ct.yres;
        ct.o._sys.hdc = pdp->hdc;
        if (ct.kind == PRT_MODULE) {
            if (!module_format(ct))
                one_bit(ct);
        } else if (pdp->color) {
            full_colour(ct);
        } else if (get_devicecap(pdp->hdc, 0, BITSPIXEL, nullptr) == 1 && get_devicecap(pdp->hdc, 0, PLANES, nullptr) == 1) {
            one_bit(ct);
        } else {
            full_colour(ct);
        }
        ct.o.docplane = -1;
        ct.o.ioff = 0x7FFFFFFE;
        ord_swidth(&ct.o);
        ct.c = CLR{0, 0, uint32_t(mca_m(int32_t(ct.o.width), MEA_PIXEL, MEA_BASE, ct.xres, 0)),
                   uint32_t(mca_m(int32_t(ct.o.height), MEA_PIXEL, MEA_BASE, ct.yres, 0))};
        ct.p = POPB{&ct.o, nullptr, px->hdoc, 0, 0, 0, px->cflags, px->vflags, uint16_t(px->sflags), nullptr, 0};
        ct.r.form = b.cform;
        ct.r.feed = b.ctray;
        ct.r.port = px->port;
        ct.r.abort = pgo_abort;
        ct.leftmg = uint32_t(ct.c.x);
        ct.topmg = uint32_t(ct.c.y);
        ct.printw = ct.c.w;
        ct.printh = ct.c.h;
        ct.pr_flags = PRF_BANDS;
        if (ct.kind == PRT_MODULE) {
            ct.maxcopy = (b.flags & kModuleCopies) && b.ncopy >= 1 ? uint16_t(b.ncopy) : 1;
        } else {
            DEVMODEA dm{};
            std::memcpy(&dm, b.dev, sizeof dm);
            ct.maxcopy = have && (dm.dmFields & DM_COPIES) ? 0xFFFF : 1;
        }
        g_stats.dpi = ct.xres / 1000;
        CTRL* const outer = g_job;
        g_job = &ct;
        // The windows are drawn where the print settings were, while the user's page is still
        // the current one.
        paint_now(nullptr);
        prn_info(&ct, 0, 0);
        r = l_ppage(ct);
        prn_info(&ct, 3, 0);
        g_job = outer;
        release_buffers(ct);
    }

    if (olddoc) {
        if (olddoc != px->hdoc)
            pgm_schdoc(olddoc);
        if (pgm_spmode(olddoc, oldmode) < 0 || pgm_sipgh(uint16_t(oldmode), olddoc, int32_t(oldidx), nullptr, nullptr) < 0)
            r = r < 0 ? r : -22;
    }
    if (r >= 0)
        return 0;
    // The user abandoned the job, or has been told already. Otherwise the cause, by its message or,
    // without one, by its code, and that the job has been halted: a job never ends in silence.
    if (r != kReported && r != kInterrupted && r != kModuleFailed) {
        if (vxk_rt::status_shown(r))
            fom_stat(r);
        else
            fom_alert(kDamaged, int(-r));
        prn_error(pdp->drvid, -311, 0);
    }
    return kReported;
}

void prn_info(void* block, int16_t mode, int32_t value)
{
    CTRL* ct = nullptr;
    uint16_t sflags = 0;
    if (mode < 0) {
        const auto* pp = static_cast<const POPB*>(block);
        ct = g_job;
        sflags = pp ? pp->sflags : 0;
        mode = 4;
        if (!ct || !pp || pp->pord != &ct->o)
            return;
    } else {
        ct = static_cast<CTRL*>(block);
        sflags = uint16_t(ct->px->sflags);
    }
    if (!(sflags & POPB_PROGRESS))
        return;
    if (sflags & POPB_PRNJOB) {
        const int32_t job = evn_mfind(vx_fourcc("xJOB"), nullptr);
        if (job > 0) {
            if (mode != 0 && mode != 3) {
                JOBINFO j{mode == 2 ? 1 : 0, ct->page, uint32_t(value), ct->planes, ct->copies, ct->pparts, ct->bparts, {}};
                const int32_t r = xmd_xfunc(job, 3, &j);
                if (r < 0)
                    fom_stat(r);
            }
            return;
        }
    }
    switch (mode) {
    case 0: g_prog.open = false; return;
    case 3: close_progress(); return;
    case 4:
        ct->frames = uint32_t(std::max(value, 0));
        if (g_prog.open) {
            set_number(2, ct->frames);
            g_prog.pb.mode = FHM_REFILL;
            fom_fhand(&g_prog.pb);
            paint_now(static_cast<HWND>(g_prog.pb.tree));
        }
        return;
    default: break;
    }
    fill_progress(*ct, int32_t(ct->frames));
    if (g_prog.open) {
        show_lines(*ct);
        g_prog.pb.mode = FHM_REFILL;
        fom_fhand(&g_prog.pb);
        paint_now(static_cast<HWND>(g_prog.pb.tree));
    } else {
        open_progress(*ct);
        ct->px->rdflag = 1;
    }
}

namespace {

// The raster's plate as the screens are chosen: a document plane becomes the process plate its
// colour names, or a spot plate.
int32_t ps_plate(const POPB* pp)
{
    const ORD& o = *pp->pord;
    if (o.mode != 5)
        return o.docplane;
    constexpr int32_t kSpot = 42;
    int32_t list = 0, hpln = 0;
    CDS c{};
    if (o.docplane < 0 || (pp->hdoc ? emm_get(pp->hdoc, offsetof(DOC, plnlst), sizeof list, &list) : dom_plnlh(&list)) < 0 ||
        dsm_lstsub(list, uint32_t(o.docplane), &hpln) < 0 || emm_get(hpln, 0, sizeof c, &c) < 0 || !(c.hd.gstat & 0x10))
        return kSpot;
    const uint32_t name = uint32_t(c.cd.bytes[0]) << 24 | uint32_t(c.cd.bytes[1]) << 16 | uint32_t(c.cd.bytes[2]) << 8 |
                          c.cd.bytes[3];
    const int32_t plate = process_plate(name, 3);
    return plate < 0 ? kSpot : plate;
}

int32_t ps_mode(const POPB* pp) { return pp->pord->mode == 5 ? 3 : pp->pord->mode; }

}  // namespace

void check_psraster(POPB* pp)
{
    if (!pp || !pp->pord || !(pp->pord->flags & ORD_DEVICE) || !pp->pord->_sys.hdc)
        return;
    const HDC dc = pp->pord->_sys.hdc;
    if (printer_type(dc) != PRT_POSTSCRIPT)
        return;
    // The screening module's default screens, in its order.
    static const double angles[5] = {45, 15, 0, 75, 45};
    const int32_t config = riblk ? riblk->h[0] : 0;
    uint32_t screens = 5;
    if (config)
        emm_get(config, offsetof(XMD, nhand), sizeof screens, &screens);
    const uint32_t screen = fge_screen(ps_mode(pp), ps_plate(pp), screens);
    double freq = 71.12, angle = angles[std::min(screen, 4u)];
    // The screening module's settings for the page, which the page's raster context holds: a list
    // of one screen record per plane, angle and ruling (per centimetre) at the head of its body.
    constexpr uint32_t kBody = 32, kRuling = 32;
    int32_t rec = 0;
    double a = 0, d = 0;
    if (config && dsm_lstsub(config, screen, &rec) >= 0 && rec &&
        emm_get(rec, kBody, sizeof a, &a) >= 0 && emm_get(rec, kBody + kRuling, sizeof d, &d) >= 0 && d > 0 &&
        d < 1000 && a > -3600 && a < 3600) {
        angle = a;
        freq = d * 2.54;
    }
    // The screen only takes effect once the driver has begun the page: an invisible dot begins it.
    const HPEN pen = static_cast<HPEN>(SelectObject(dc, GetStockObject(NULL_PEN)));
    MoveToEx(dc, 0, -1, nullptr);
    LineTo(dc, 0, -1);
    SelectObject(dc, pen);
    char text[128];
    const int n = std::snprintf(text + 2, sizeof text - 2, "%6.2f %6.2f {dup mul exch dup mul add 1 exch sub} setscreen\n",
                                freq, -angle);
    const uint16_t len = uint16_t(n);
    std::memcpy(text, &len, 2);
    Escape(dc, PASSTHROUGH, n + 2, text, nullptr);
}

namespace {

int32_t special_frame(FFPB* f)
{
    FRH h{};
    if (get(f->d.hfrh, &h) < 0)
        return 0;
    if ((h.wrmode != 0 && h.wrmode != 3) || (f->d.type == 9 && f->d.stype == 4))
        return 1;
    return 0;
}

// 1 when a frame of the pages of mode pmode is special.
int32_t frame_wrm(int32_t hdoc, uint16_t pmode)
{
    uint32_t n = 0;
    if (pgm_npgh(pmode, hdoc, &n) < 0)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t sub = 0;
        if (pgm_ghpgh(pmode, hdoc, int32_t(i), nullptr, &sub) < 0 || !sub)
            continue;
        if (fre_func(sub, FFC_GROUPS, 0xFFFF, FRS_ALL, nullptr, special_frame, nullptr, nullptr) == 1)
            return 1;
    }
    return 0;
}

}  // namespace

int32_t check_wrmode(int32_t hdoc)
{
    if (!frame_wrm(hdoc, 0) && !frame_wrm(hdoc, 1))
        return 0;
    return fom_alert(213) == 1 ? 0 : kModuleFailed;
}

void* prn_rs_info() { return nullptr; }

namespace {

// The printed document's name: its title, or its file name without the folders.
std::string job_title(int32_t hdoc)
{
    char title[300] = "", name[300] = "";
    dnf_doctitle(hdoc, title);
    dom_docname(hdoc, name);
    std::string t = title;
    if (t == name) {
        const size_t cut = t.find_last_of("\\/");
        if (cut != std::string::npos)
            t = t.substr(cut + 1);
    }
    return t;
}

void clock_text(char* out, size_t size, uint32_t ticks)
{
    const uint32_t hund = (ticks % 200) / 2, secs = ticks / 200;
    std::snprintf(out, size, "%d:%02d:%02d.%02d", int(secs / 3600), int(secs / 60 % 60), int(secs % 60), int(hund));
}

void show_info()
{
    if (!(set_mmpb()->xflags & MMPB_X_PRINTSTAT) || g_stats.pages == 0)
        return;
    const uint32_t total = nkc_timer() - g_stats.start;
    char t[6][32];
    std::snprintf(t[0], sizeof t[0], "%" PRIu32, g_stats.from);
    std::snprintf(t[1], sizeof t[1], "%" PRIu32, g_stats.to);
    std::snprintf(t[2], sizeof t[2], "%" PRIu32, g_stats.pages);
    std::snprintf(t[3], sizeof t[3], "%" PRIu32, g_stats.dpi);
    clock_text(t[4], sizeof t[4], total);
    clock_text(t[5], sizeof t[5], total / g_stats.pages);
    OVR_TEXT o[6] = {{OVT_TEXT, 7, t[0]}, {OVT_TEXT, 8, t[1]}, {OVT_TEXT, 3, t[2]},
                     {OVT_TEXT, 4, t[3]}, {OVT_TEXT, 5, t[4]}, {OVT_TEXT, 6, t[5]}};
    void* list[7] = {&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], nullptr};
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = kStatsForm;
    pb.defok = 1;
    pb.defcancel = -1;
    pb.ovrlst = list;
    fom_fhand(&pb);
}

}  // namespace

int32_t win_startdoc(int32_t drvid, HDC hdc)
{
    g_stats = Stats{};
    g_stats.start = nkc_timer();
    // Without a device or module there is nothing to open or close.
    if (!hdc)
        return !drvid || win_callprn(drvid, 1, nullptr) ? 0 : kModuleFailed;
    const int32_t hdoc = pgm_gchdoc();
    const std::string title = job_title(hdoc);
    // A file printer's prompt offers the document's own folder and name; a document never saved
    // has no folder, and its file goes to the user's home (drive C:).
    char path[FIM_PATHLEN] = "";
    if (hdoc)
        dom_docname(hdoc, path);
    std::string offer = path;
    if (!offer.empty() && vxwin::path_last_sep(offer) == std::string::npos)
        offer = vxwin::path_join("C:\\", offer);
    vxwin_offer_print_file(hdc, offer.c_str());
    char name[400];
    std::snprintf(name, sizeof name, "Velmora VDK - %s", title.c_str());
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    if (StartDocA(hdc, &di) > 0)
        return 0;
    // A file prompt the user cancelled ends the job without a word.
    if (GetLastError() != ERROR_CANCELLED)
        job_failed(drvid);
    return -4;
}

int32_t win_enddoc(int32_t drvid, HDC hdc)
{
    int32_t r = 0;
    if (!hdc)
        r = !drvid || win_callprn(drvid, 5, nullptr) ? 0 : kModuleFailed;
    else if (EndDoc(hdc) <= 0) {
        job_failed(drvid);
        r = -4;
    }
    show_info();
    return r;
}

int32_t win_abortdoc(int32_t drvid, HDC hdc)
{
    if (!hdc)
        return !drvid || win_callprn(drvid, 10, nullptr) ? 0 : kModuleFailed;
    return AbortDoc(hdc) > 0 ? 0 : -4;
}
