// Pictures through the clipboard: a picture's first part out as a device-independent bitmap or in
// the private CYMK format, and DIBs, bitmaps and CYMK blocks in as the frame's picture. DIBs and
// bitmaps go through the kernel's checked DIB reader.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "clipboard.h"
#include "mstart.h"
#include "rascodec.h"
#include "vxk/acquire.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"
#include "vxwin/dibcolors.h"

namespace clip {
namespace {

constexpr uint32_t kPartHead = sizeof(BMP);
constexpr uint64_t kLargest = 0x7FFFFFFF;  // the largest block of the memory manager
// Width at byte 0, height at 4, the part's header from 8 and the pixels from 24.
constexpr uint32_t kCymkHead = 24;
constexpr uint8_t kCymkMarks = 3;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// The picture's first part, locked for reading while this lives.
class Part {
public:
    ~Part()
    {
        if (h_)
            emm_eread(h_);
    }
    // Width and height come from the picture, size and rows from the part, so callers check
    // whole() before they read rows. The pointers hold only while this object lives.
    int32_t open(int32_t hbmh)
    {
        int32_t r = pic_info(hbmh, nullptr, nullptr, &width, &height);
        if (r < 0 || (r = dsm_lstsub(hbmh, 0, &h_)) < 0)
            return r;
        if (!h_)
            return PIC_EPART;
        void* p = nullptr;
        if ((r = emm_read(h_, &p, &size)) < 0) {
            // No lock was obtained, so the destructor must not release one.
            h_ = 0;
            return r;
        }
        head = static_cast<const BMP*>(p);
        // h_ stays set here, and the destructor releases the lock.
        if (size < kPartHead)
            return PIC_EPART;
        rows = static_cast<const uint8_t*>(p) + kPartHead;
        return 0;
    }
    // Bytes per stored row, 0 for an element size the clipboard does not take.
    uint64_t stride() const
    {
        // For a width of 10, element size 0 gives 2 bytes padded to 4, size 1 gives 12, and size 3
        // gives 40.
        switch (head->esize) {
        case 0: return align4((uint64_t(width) + 7) / 8);
        case 1: return align4(width);
        case 3: return uint64_t(width) * 4;
        default: return 0;
        }
    }
    bool cymk() const { return (head->hd.sstat & kCymkMarks) == kCymkMarks; }
    // A stride of 0 makes this false, which also turns away unsupported element sizes. The
    // subtraction relies on open() having refused parts smaller than kPartHead.
    bool whole() const { return stride() && stride() * height <= size - kPartHead; }

    uint32_t width = 0, height = 0, size = 0;
    const BMP* head = nullptr;
    const uint8_t* rows = nullptr;

private:
    int32_t h_ = 0;
};

// Colour entries {0, red, green, blue} of the picture's colour table; none without one.
std::vector<RDEF> colour_table(int32_t hbmh)
{
    // A table that cannot be read gives the same empty result as no table, and dib_of then falls
    // back to greys.
    BMH h{};
    uint32_t size = 0;
    std::vector<RDEF> v;
    if (emm_get(hbmh, 0, sizeof h, &h) < 0 || !h.hlut || emm_size(h.hlut, &size) < 0 || size <= sizeof(TLT))
        return v;
    v.resize((size - sizeof(TLT)) / 4);
    if (!v.empty() && emm_get(h.hlut, sizeof(TLT), uint32_t(v.size() * 4), v.data()) < 0)
        v.clear();
    return v;
}

// The size is tested in 64 bits before it is narrowed. Zero filling matters: dib_of leaves the
// fourth byte of each colour, entries beyond the table and 24-bit row padding unwritten.
HGLOBAL shared_block(uint64_t size)
{
    return size > kLargest ? nullptr : GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size_t(size));
}

// Takes over h: the clipboard owns it on success, and it is freed on failure.
int32_t place(UINT format, HGLOBAL h)
{
    if (!SetClipboardData(format, h)) {
        GlobalFree(h);
        return EMM_ENOMEM;
    }
    return 0;
}

// A DIB of the picture: the header, the colours and the rows bottom-up.
int32_t dib_of(FRD* frd, const Part& part, HGLOBAL* out)
{
    // Expects a part that passed whole(), so the last case can only be element size 3, whose
    // four-byte pixels go out as three.
    const uint16_t bits = part.head->esize == 0 ? 1 : part.head->esize == 1 ? 8 : 24;
    const uint32_t ncolours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    const uint64_t stride = align4(bits == 24 ? uint64_t(part.width) * 3 : calcWidth(part.width, bits));
    const uint64_t image = stride * part.height;
    const uint64_t colours_at = sizeof(BITMAPINFOHEADER);
    // The rows start at byte 48 for 1 bit, 1064 for 8 bits and 40 for 24 bits, which has no colour
    // table.
    const uint64_t rows_at = colours_at + 4 * ncolours;
    if (image > kLargest || rows_at + image > kLargest)
        return EMM_ENOMEM;
    const HGLOBAL h = shared_block(rows_at + image);
    if (!h)
        return EMM_ENOMEM;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    set_udw(p, 40);
    set_udw(p + 4, part.width);
    set_udw(p + 8, part.height);
    set_uw(p + 12, 1);
    set_uw(p + 14, bits);
    set_udw(p + 16, BI_RGB);
    set_udw(p + 20, uint32_t(image));
    const std::vector<RDEF> table = colour_table(frd->hdat);
    for (uint32_t i = 0; i < ncolours; ++i) {
        uint8_t* q = p + colours_at + 4 * i;
        if (!table.empty()) {
            // Beyond the table there is, entries stay 0.
            if (i < table.size())
                q[0] = table[i].blue, q[1] = table[i].green, q[2] = table[i].red;
        } else {
            // Without a table, 1-bit pixels become black and white, and 8-bit values become their
            // own grey level.
            const uint8_t v = bits == 1 ? uint8_t(i ? 255 : 0) : uint8_t(i);
            q[0] = q[1] = q[2] = v;
        }
    }
    const uint64_t sstride = part.stride();
    for (uint32_t y = 0; y < part.height; ++y) {
        // A positive height in the header means bottom-up rows: with 5 rows, output row 0 comes
        // from stored row 4.
        const uint8_t* src = part.rows + uint64_t(part.height - 1 - y) * sstride;
        uint8_t* dst = p + rows_at + uint64_t(y) * stride;
        if (bits == 24) {
            for (uint32_t x = 0; x < part.width; ++x) {
                // Stored pixels have red, green and blue in bytes 1 to 3; a DIB wants blue first.
                // Byte 0 is dropped.
                dst[3 * x] = src[4 * x + 3];
                dst[3 * x + 1] = src[4 * x + 2];
                dst[3 * x + 2] = src[4 * x + 1];
            }
        } else {
            // The two strides come from separate calculations, so the shorter one bounds the copy
            // on both sides.
            std::memcpy(dst, src, size_t(std::min(stride, sstride)));
        }
    }
    GlobalUnlock(h);
    *out = h;
    return 0;
}

}  // namespace

void set_udw(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

void set_uw(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

uint32_t calcWidth(uint32_t width, uint16_t bits) { return ras::calcWidth(width, bits, ras::WidthRule::Clipboard); }

// Needs the clipboard open and closes it on every path, directly or through copyCYMK. The inner
// block ends the lock on the part before the alert waits for the user and before copyCYMK opens
// the part again.
int32_t copyBMP(FRD* frd)
{
    int32_t r;
    HGLOBAL h = nullptr;
    {
        Part part;
        if ((r = part.open(frd->hdat)) >= 0 && !part.whole())
            r = PIC_EPART;
        if (r >= 0 && part.cymk()) {
            // 1 marks a CYMK picture within this function; dib_of returns only 0 or an error, so
            // the two cannot be confused.
            r = 1;
        } else if (r >= 0) {
            r = dib_of(frd, part, &h);
        }
    }
    if (r == 1) {
        if (mst_alert(kAlertCymk) == 1)
            return copyCYMK(frd);
        CloseClipboard();
        return kAbandoned;
    }
    if (r >= 0) {
        // Emptied only once the DIB is complete, so an earlier failure leaves the old contents in
        // place.
        EmptyClipboard();
        r = place(CF_DIB, h);
    }
    CloseClipboard();
    return r;
}

// Closes the clipboard on every path, like copyBMP, and empties it only when the block is filled.
int32_t copyCYMK(FRD* frd)
{
    int32_t r;
    {
        Part part;
        if ((r = part.open(frd->hdat)) >= 0 && (part.head->esize != 3 || !part.whole()))
            r = PIC_EPART;
        if (r >= 0) {
            const uint64_t pixels = uint64_t(part.width) * part.height * 4;
            const HGLOBAL h = shared_block(kCymkHead + pixels);
            if (!h) {
                r = EMM_ENOMEM;
            } else {
                auto* p = static_cast<uint8_t*>(GlobalLock(h));
                set_udw(p, part.width);
                set_udw(p + 4, part.height);
                std::memcpy(p + 8, part.head, kPartHead);
                // Rows of element size 3 have no padding, so one copy takes them all.
                std::memcpy(p + kCymkHead, part.rows, size_t(pixels));
                GlobalUnlock(h);
                EmptyClipboard();
                r = place(vrg_id, h);
            }
        }
    }
    CloseClipboard();
    return r;
}

int32_t pasteBMP(FRD* frd, const BITMAPINFO* bi, size_t size)
{
    // Tested before the cast, which would cut a larger size down to 32 bits.
    if (size > kLargest)
        return DIB_EFORMAT;
    return dib_paste(frd, bi, uint32_t(size));
}

// Builds a packed DIB in memory, header, colours, then rows, so that bitmaps take the same way in
// as pasteBMP.
int32_t pasteBITMAP(FRD* frd, HBITMAP bitmap)
{
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return DIB_EFORMAT;
    // A 16-bit bitmap, for example, is asked for as 32 bits, and GetDIBits converts it.
    int bits = bm.bmBitsPixel * bm.bmPlanes;
    // Depths the picture has no rows for come as 32-bit pixels.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        bits = 32;
    const uint32_t ncolours = bits <= 8 ? 1u << bits : 0;
    // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, 8 words, 32 bytes.
    const uint64_t stride = (uint64_t(bm.bmWidth) * uint64_t(bits) + 31) / 32 * 4;
    const uint64_t rows_at = sizeof(BITMAPINFOHEADER) + 4 * ncolours;
    if (stride * uint64_t(bm.bmHeight) + rows_at > kLargest)
        return DIB_EFORMAT;
    std::vector<uint8_t> dib;
    try {
        dib.resize(size_t(rows_at + stride * uint64_t(bm.bmHeight)));
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
    auto* bi = reinterpret_cast<BITMAPINFO*>(dib.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = bm.bmWidth;
    bi->bmiHeader.biHeight = bm.bmHeight;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = WORD(bits);
    bi->bmiHeader.biCompression = BI_RGB;
    // On a memory DC holding the bitmap: a window's DC would lose an 8-bit palette.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return EMM_ENOMEM;
    // GetDIBits requires that the bitmap is not selected into a DC, so the selection comes only
    // afterwards.
    const int got = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), dib.data() + rows_at, bi, DIB_RGB_COLORS);
    if (got == bm.bmHeight && ncolours) {
        const HGDIOBJ old = SelectObject(dc, bitmap);
        if (old) {
            std::vector<RGBQUAD> colours(ncolours);
            // Only a DIB section has a colour table to give. With fewer entries than asked for,
            // the colours from GetDIBits stay.
            if (GetDIBColorTable(dc, 0, ncolours, colours.data()) == ncolours)
                std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), colours.data(), 4 * size_t(ncolours));
            // The bitmap belongs to the clipboard and must be out of the DC before the DC is
            // deleted.
            SelectObject(dc, old);
        }
    }
    DeleteDC(dc);
    if (got != bm.bmHeight)
        return DIB_EFORMAT;
    // 0 stands for the full table of 2 to the power of the bit count, which is what lies between
    // header and rows.
    bi->bmiHeader.biClrUsed = 0;
    return dib_paste(frd, bi, uint32_t(dib.size()));
}

// The header copy in bytes 8 to 23 is not read; the new part gets its own fields.
int32_t pasteCYMK(FRD* frd, const uint8_t* data, size_t size)
{
    if (!data || size < kCymkHead)
        return DIB_EFORMAT;
    const uint32_t w = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const uint32_t h = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    const uint64_t pixels = uint64_t(w) * h * 4;
    if (w == 0 || h == 0 || pixels > size - kCymkHead || kPartHead + pixels > kLargest)
        return DIB_EFORMAT;
    int32_t part = 0;
    int32_t r = dsm_ocreate(RK_BMP, 0, &part);
    void* p = nullptr;
    if (r >= 0 && (r = emm_resz(part, uint32_t(kPartHead + pixels), &p)) >= 0) {
        auto* head = static_cast<BMP*>(p);
        head->esize = 3;
        head->ctype = 0;
        head->htlt = 0;
        // With both marks and element size 3 the pasted picture counts as CYMK again, so a later
        // copy asks the CYMK question.
        head->hd.sstat |= kCymkMarks;
        std::memcpy(static_cast<uint8_t*>(p) + kPartHead, data + kCymkHead, size_t(pixels));
        r = emm_ewrite(part);
    }
    if (r >= 0)
        r = pic_set(frd->hdat, part, w, h);
    // A part that did not make it into the picture is deleted here; part is still 0 if it was
    // never created.
    if (r < 0) {
        if (part)
            dsm_odelete(part);
        return r;
    }
    return dom_mark(frd->hfrh);
}

}  // namespace clip
