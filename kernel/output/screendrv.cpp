// The built-in screen driver: a screen-sized memory for rasters that stand for the screen, and
// copies of finished rasters onto device contexts through StretchDIBits.

#include <cstring>
#include <utility>

#include "output/rasterint.h"
#include "vxk/mdiwin.h"
#include "vxk/raster.h"
#include "vxwin.h"

// Offers a table of driver functions, found by cookie through ras_nvsd, over one shared Driver
// record. nvsd_init sizes a zeroed memory block from the application window's display, and
// nvsd_getbase hands out its address. nvsd_toblit is separate from that memory: it reworks a
// raster in place into the bottom-up layout of a Windows DIB, describes its colours and copies it
// to the raster's own device context.
int16_t wrm_enable = 0;

// Indexed by the low four bits of the write mode; entry 3 is the same SRCCOPY that applies while
// wrm_enable is 0.
const DWORD blit_modes[16] = {
    BLACKNESS,   SRCAND,      SRCERASE,    SRCCOPY,    0x00220326u, 0x00AA0029u, SRCINVERT,  SRCPAINT,
    NOTSRCERASE, 0x00990066u, DSTINVERT,   0x00DD0228u, NOTSRCCOPY, MERGEPAINT,  0x007700E6u, WHITENESS,
};

// Entry 3 is 24 because adjust_24bits has packed such rasters before the copy.
const int16_t esz_bits[5] = {1, 8, 16, 24, 32};

namespace {

constexpr int16_t kVersion = 0x110;
constexpr uint32_t kCookieNVSD = vx_fourcc("NVSD");

struct Driver {
    void* mem = nullptr;
    size_t size = 0;
    int width = 0, height = 0, bits = 0;
};

Driver& drv()
{
    static Driver d;
    return d;
}

// The order must follow the members of NVSD_ENTRY, as callers reach the driver through these
// pointers.
const NVSD_ENTRY kEntry = {kVersion,      nvsd_init,     nvsd_exit,     nvsd_active, nvsd_getbase,
                           nvsd_gettlt,   nvsd_fromblit, nvsd_toblit,   nvsd_custom};

void release()
{
    // Clearing the pointer makes a second release harmless; width, height and depth stay as last
    // read.
    Driver& d = drv();
    if (d.mem)
        LocalFree(d.mem);
    d.mem = nullptr;
    d.size = 0;
}

// A DIB header with room for 256 colour-table entries.
struct DibInfo {
    // The colours must follow the header directly, since the whole is passed to Windows as a
    // BITMAPINFO.
    BITMAPINFOHEADER head;
    RGBQUAD colours[256];
};

}  // namespace

void ras_bitcolours(const ORD* pord, uint32_t rgb[2])
{
    const bool inverted = pord && (pord->flags & ORD_INVERTED);
    rgb[0] = inverted ? 0xFFFFFF : 0;
    rgb[1] = inverted ? 0 : 0xFFFFFF;
}

void nvsd_init()
{
    Driver& d = drv();
    const HWND app = wind_getapp();
    if (HDC dc = GetDC(app)) {
        d.bits = GetDeviceCaps(dc, BITSPIXEL);
        d.width = GetDeviceCaps(dc, HORZRES);
        d.height = GetDeviceCaps(dc, VERTRES);
        ReleaseDC(app, dc);
    }
    release();
    // Lines are rounded up to 32 bits: 100 pixels at 1 bit give 131, cut to 128 bits, or 16 bytes.
    const size_t line = ((size_t(d.width) * size_t(d.bits) + 31) & ~size_t{31}) / 8;
    d.size = line * size_t(d.height);
    // No display size or a failed allocation leaves a null base and size 0, which nvsd_getbase
    // passes on.
    d.mem = d.size ? LocalAlloc(LPTR, d.size) : nullptr;
    if (!d.mem)
        d.size = 0;
}

void nvsd_exit() { release(); }

int16_t nvsd_active() { return 1; }

void* nvsd_getbase() { return drv().mem; }

void nvsd_gettlt(unsigned char* buf)
{
    for (int i = 0; i < 256; ++i)
        buf[i] = static_cast<unsigned char>(i);
}

void nvsd_fromblit(NVSD_BLIT*) {}

void flip_image(ORD* pord)
{
    auto* p = static_cast<uint8_t*>(pord->pbase);
    const size_t line = pord->swidth;
    // The middle line of an odd height stays put, and a second call restores the raster.
    for (uint32_t i = 0; i < pord->height / 2; ++i) {
        uint8_t* a = p + size_t{i} * line;
        uint8_t* b = p + size_t{pord->height - 1 - i} * line;
        std::swap_ranges(a, a + line, b);
    }
}

void adjust_24bits(ORD* pord)
{
    auto* p = static_cast<uint8_t*>(pord->pbase);
    const size_t out = (size_t{pord->width} * 3 + 3) & ~size_t{3};
    // Each line ends up no further than it started, so the bytes are read before they are written.
    for (uint32_t y = 0; y < pord->height; ++y) {
        const uint8_t* s = p + size_t{y} * pord->swidth;
        uint8_t* d = p + size_t{y} * out;
        for (uint32_t x = 0; x < pord->width; ++x, s += 4, d += 3) {
            // All three are read first because source and target overlap; at the very first pixel
            // they are the same bytes.
            const uint8_t r = s[1], g = s[2], b = s[3];
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
    }
}

void unadjust_24bits(ORD* pord)
{
    auto* p = static_cast<uint8_t*>(pord->pbase);
    // Must match the line length of adjust_24bits: 5 pixels take 15 bytes, padded to 16.
    const size_t in = (size_t{pord->width} * 3 + 3) & ~size_t{3};
    // Backwards, so that each pixel is read before the wider lines reach it.
    for (uint32_t y = pord->height; y-- > 0;) {
        const uint8_t* s = p + size_t{y} * in;
        uint8_t* d = p + size_t{y} * pord->swidth;
        for (uint32_t x = pord->width; x-- > 0;) {
            const uint8_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
            // The first byte was not kept when packing, so it comes back as 0 whatever it held.
            d[4 * x] = 0;
            d[4 * x + 1] = r;
            d[4 * x + 2] = g;
            d[4 * x + 3] = b;
        }
    }
}

void nvsd_toblit(NVSD_BLIT* p)
{
    ORD* o = p->pord;
    if (!o || !o->_sys.hdc)
        return;
    const DWORD rop = wrm_enable ? blit_modes[p->wrmode & 15] : SRCCOPY;
    // Flipping comes before packing, because flip_image steps by swidth and packed lines lie
    // closer together.
    flip_image(o);
    const int esize = o->esize & 3;
    if (esize == 3)
        adjust_24bits(o);
    DibInfo info{};
    info.head.biSize = sizeof(BITMAPINFOHEADER);
    info.head.biWidth = static_cast<LONG>(o->width);
    // A positive height tells Windows that the first line in memory is the bottom one, hence the
    // flip.
    info.head.biHeight = static_cast<LONG>(o->height);
    info.head.biPlanes = 1;
    info.head.biBitCount = static_cast<WORD>(esz_bits[esize]);
    info.head.biCompression = BI_RGB;
    UINT usage = DIB_RGB_COLORS;
    if (esize == 1) {
        // Palette indexes of the device context's palette.
        WORD idx[256];
        for (int i = 0; i < 256; ++i)
            idx[i] = static_cast<WORD>(i);
        // With DIB_PAL_COLORS the table holds 16-bit indexes, so the 256 entries fill only half of
        // colours.
        std::memcpy(info.colours, idx, sizeof idx);
        usage = DIB_PAL_COLORS;
    } else if (esize == 0) {
        uint32_t rgb[2];
        ras_bitcolours(o, rgb);
        for (int i = 0; i < 2; ++i)
            info.colours[i] = {BYTE(rgb[i]), BYTE(rgb[i] >> 8), BYTE(rgb[i] >> 16), 0};
    }
    // Source and target sizes are equal, so nothing is scaled. No line length is passed: Windows
    // assumes lines padded to 4 bytes, which 1-bit and 8-bit rasters must already have.
    StretchDIBits(o->_sys.hdc, p->x, p->y, static_cast<int>(p->w), static_cast<int>(p->h), 0, 0,
                  static_cast<int>(p->w), static_cast<int>(p->h), o->pbase, reinterpret_cast<BITMAPINFO*>(&info), usage,
                  rop);
}

int32_t nvsd_custom(int32_t par)
{
    // Builds the memory anew for the present display, losing its contents; other values do
    // nothing.
    if (par == 1) {
        release();
        nvsd_init();
    }
    return 0;
}

int16_t x_cookie(int32_t cookie, intptr_t* pcont)
{
    // An unknown cookie leaves *pcont untouched.
    if (static_cast<uint32_t>(cookie) != kCookieNVSD)
        return 0;
    *pcont = reinterpret_cast<intptr_t>(&kEntry);
    return 1;
}

const NVSD_ENTRY* ras_nvsd()
{
    intptr_t entry = 0;
    if (!x_cookie(static_cast<int32_t>(kCookieNVSD), &entry) || !entry)
        return nullptr;
    const auto* d = reinterpret_cast<const NVSD_ENTRY*>(entry);
    // A driver at or above NVSD_MAXVERSION is treated as absent, so callers must expect null.
    return d->version < NVSD_MAXVERSION ? d : nullptr;
}
