// Icon, cursor and bitmap resources as the layer reads them. The first byte picks the reader:
// 0 an icon image, 1 a cursor image (hot spot first), 2 an icon directory, 3 a cursor directory,
// 4 a packed bitmap; the rest is the resource. An image that is taken is drawn and asked about.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../platform/src/gdi_internal.h"
#include "fuzzkit.h"
#include "vxwin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vxfuzz::scratch();
    std::vector<BYTE> res(data + 1, data + size);
    const uint8_t kind = data[0] % 5;
    if (kind <= 1) {
        HICON h = CreateIconFromResourceEx(res.data(), DWORD(res.size()), kind == 0, 0x00030000, 0, 0, 0);
        if (h) {
            static HDC dc = [] {
                HDC d = CreateCompatibleDC(nullptr);
                SelectObject(d, CreateCompatibleBitmap(d, 64, 64));
                return d;
            }();
            DrawIcon(dc, 3, 5, h);
            ICONINFO ii{};
            if (GetIconInfo(h, &ii)) {
                DeleteObject(ii.hbmColor);
                DeleteObject(ii.hbmMask);
            }
            kind == 0 ? DestroyIcon(h) : DestroyCursor(h);
        }
    } else if (kind <= 3) {
        // The directory's size comes from its count, as for a loaded resource.
        if (res.size() >= 6 && res.size() >= 6 + size_t(res[4] | res[5] << 8) * 14)
            LookupIconIdFromDirectoryEx(res.data(), kind == 2, 0, 0, 0);
    } else {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        vxwin::gdi::DibDesc d;
        // Beyond 4 million pixels a bitmap is taken, but takes a fuzzer more time than it is worth.
        if (res.size() >= sizeof(BITMAPINFOHEADER)) {
            BITMAPINFOHEADER bh;
            std::memcpy(&bh, res.data(), sizeof bh);
            if (int64_t(bh.biWidth) * (bh.biHeight < 0 ? -int64_t(bh.biHeight) : bh.biHeight) > (4 << 20))
                return 0;
        }
        vxwin::gdi::packed_dib_pixels(res.data(), res.size(), DIB_RGB_COLORS, nullptr, w, h, px, &d);
    }
    return 0;
}

namespace {

uint32_t le(const std::string& s, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

void put_le(std::string& s, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        s += char(v >> (8 * i));
}

// An icon or cursor file of ours split as the resource compiler splits it: each image, and the
// directory naming the images by id.
void split(const std::string& file, bool icon, const std::string& name, std::vector<vxfuzz::Seed>& out)
{
    const uint32_t n = le(file, 4, 2);
    std::string dir = file.substr(0, 6);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = 6 + 16 * size_t(i);
        const uint32_t size = le(file, e + 8, 4), off = le(file, e + 12, 4);
        std::string image = file.substr(off, size);
        if (icon) {
            dir += file.substr(e, 12);
        } else {
            put_le(dir, uint8_t(file[e]), 2);
            put_le(dir, 2u * uint8_t(file[e + 1]), 2);
            put_le(dir, 1, 2);
            put_le(dir, le(image, 14, 2), 2);
            put_le(dir, size + 4, 4);
            image = file.substr(e + 4, 4) + image;  // the hot spot
        }
        put_le(dir, i + 1, 2);
        out.push_back({name + "_" + std::to_string(i), std::string(1, char(icon ? 0 : 1)) + image});
    }
    out.push_back({name + "_dir", std::string(1, char(icon ? 2 : 3)) + dir});
}

}  // namespace

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::filesystem::path src(VX_SOURCE_DIR);
    std::vector<vxfuzz::Seed> out;
    split(vxfuzz::read_file(src / "platform/tests/restest/two.ico"), true, "two_ico", out);
    split(vxfuzz::read_file(src / "kernel/res/alert_info.ico"), true, "alert_ico", out);
    split(vxfuzz::read_file(src / "platform/tests/restest/arrow.cur"), false, "arrow_cur", out);
    split(vxfuzz::read_file(src / "kernel/res/cursor_cross.cur"), false, "cross_cur", out);
    for (const char* bmp : {"platform/tests/restest/tiny.bmp", "kernel/res/clip_nrm.bmp", "app/res/tool5000.bmp"})
        out.push_back({std::filesystem::path(bmp).stem().string() + "_bmp",
                       std::string(1, '\4') + vxfuzz::read_file(src / bmp).substr(14)});
    return out;
}
