// Packed device-independent bitmaps (what a scanner or the clipboard hands over) made into the
// picture of a picture frame: a refused bitmap leaves the frame's picture and the block count as
// they were.
#include <cstring>

#include "kernelkit.h"
#include "vxkernel.h"
#include "vxwin.h"

namespace {

FRD& picture_frame()
{
    static FRD frd = [] {
        MMPB* mm = set_mmpb();
        const int16_t ftype = mm->ftype;
        mm->ftype = 1;
        FRD d{};
        if (dom_crframe(&d.hfrh, 0, 0, 200000, 200000, nullptr) < 0 || dom_frdata(d.hfrh, &d.hdat) < 0)
            std::abort();
        mm->ftype = ftype;
        d.type = RK_BMH;
        d.stype = 1;
        d.sel = 1;
        d.mask = FRM_PICTURE;
        return d;
    }();
    return frd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return 0;
    vxfuzz::start_kernel();
    FRD& frd = picture_frame();
    // A copy aligned as a global memory block would be.
    std::vector<uint64_t> aligned((size + 7) / 8);
    std::memcpy(aligned.data(), data, size);
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(aligned.data());
    // Pictures beyond 4 MB are taken, but take a fuzzer more time than they are worth.
    const int32_t bytes = dib_memsize(bi);
    if (bytes < 0 || bytes > (4 << 20))
        return 0;
    const int32_t before = vxfuzz::live_blocks();
    if (dib_paste(&frd, bi, uint32_t(size)) < 0)
        vxfuzz::expect_no_blocks_left(before, "a refused bitmap");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // A small drawing taken out of a bitmap by the layer in every depth the conversion takes.
    std::vector<vxfuzz::Seed> out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 13, 7);
    HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, 13, 7, WHITENESS);
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
    RECT r{2, 1, 9, 5};
    FillRect(dc, &r, red);
    SelectObject(dc, old);
    for (WORD bits : {1, 4, 8, 16, 24, 32}) {
        std::string b(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), '\0');
        auto* bi = reinterpret_cast<BITMAPINFO*>(b.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = 13;
        bi->bmiHeader.biHeight = 7;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = bits;
        bi->bmiHeader.biCompression = BI_RGB;
        const size_t stride = (13 * size_t(bits) + 31) / 32 * 4;
        const size_t table = bits <= 8 ? (size_t(1) << bits) * sizeof(RGBQUAD) : 0;
        std::string rows(stride * 7, '\0');
        GetDIBits(dc, bm, 0, 7, rows.data(), bi, DIB_RGB_COLORS);
        b.resize(sizeof(BITMAPINFOHEADER) + table);
        out.push_back({"drawn_" + std::to_string(bits), b + rows});
    }
    DeleteObject(red);
    DeleteObject(bm);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Run-length coded rows: a run, an absolute run, a move, line ends and the end.
    for (DWORD compression : {DWORD(BI_RLE8), DWORD(BI_RLE4)}) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 8;
        h.biHeight = 4;
        h.biPlanes = 1;
        h.biBitCount = compression == BI_RLE8 ? 8 : 4;
        h.biCompression = compression;
        h.biClrUsed = 4;
        std::string b(reinterpret_cast<const char*>(&h), sizeof h);
        const uint8_t colours[] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
        b.append(reinterpret_cast<const char*>(colours), sizeof colours);
        const uint8_t runs[] = {4, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 0, 8, 2, 0, 1};
        b.append(reinterpret_cast<const char*>(runs), sizeof runs);
        out.push_back({compression == BI_RLE8 ? "rle8" : "rle4", b});
    }
    return out;
}
