// The Photo CD decoder: an Image Pac is sectors of 2048 bytes; its information block names it
// ("PCD_IPI" in the second sector), and the three smallest images follow uncompressed at fixed
// sectors, each pair of rows as two rows of luma and one row each of the two chroma values at half
// resolution (PhotoYCC).

#include "photocd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "vxwin/files.h"
#include "vxwin/gdi.h"
#include "vxwin/kernelobj.h"

namespace photocd {
namespace {

// Offsets and lengths below are in bytes, and kImageAt is indexed by res - 1, since resolutions
// count from 1.
constexpr uint64_t kSector = 2048;
constexpr char kMagic[] = "PCD_IPI";
constexpr int16_t kStored = 3;  // Base/16, Base/4, Base
constexpr uint64_t kImageAt[kStored] = {4 * kSector, 23 * kSector, 96 * kSector};

uint32_t width_of(int16_t res) { return 192u << (res - 1); }
uint32_t height_of(int16_t res) { return 128u << (res - 1); }
// The first byte past a stored image. Luma takes w * h bytes and the two chroma planes a quarter
// of that each, hence 3 / 2: Base/16 ends at 8192 + 192 * 128 * 3 / 2 = 45056, Base at 786432.
uint64_t end_of(int16_t res) { return kImageAt[res - 1] + uint64_t(width_of(res)) * height_of(res) * 3 / 2; }

uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Chroma at half resolution doubled each way: new samples halfway between their neighbours, the
// last column and row repeated.
std::vector<uint8_t> upsample(const std::vector<uint8_t>& half, uint32_t hw, uint32_t hh)
{
    const uint32_t w = 2 * hw;
    std::vector<uint8_t> wide(size_t(w) * hh), full(size_t(w) * 2 * hh);
    for (uint32_t y = 0; y < hh; ++y)
        for (uint32_t x = 0; x < hw; ++x) {
            // The last column has no right neighbour, so b becomes a itself and the rounded mean
            // below gives a back. Inside the row, 10 and 13 give 12.
            const uint8_t a = half[size_t(y) * hw + x], b = half[size_t(y) * hw + std::min(x + 1, hw - 1)];
            wide[size_t(y) * w + 2 * x] = a;
            wide[size_t(y) * w + 2 * x + 1] = uint8_t((a + b + 1) / 2);
        }
    // The second pass works on rows already widened, so each odd row averages two full-width rows;
    // the last one pairs with itself.
    for (uint32_t y = 0; y < hh; ++y) {
        const uint8_t* a = &wide[size_t(y) * w];
        const uint8_t* b = &wide[size_t(std::min(y + 1, hh - 1)) * w];
        std::memcpy(&full[size_t(2 * y) * w], a, w);
        for (uint32_t x = 0; x < w; ++x)
            full[size_t(2 * y + 1) * w + x] = uint8_t((a[x] + b[x] + 1) / 2);
    }
    return full;
}

// PhotoYCC to RGB, with luma at its stored scale (full luma 255) and the chroma offsets 156, 137;
// coefficients in 1/65536.
void ycc_to_rgb(int y, int c1, int c2, uint8_t* rgb)
{
    c1 -= 156;
    c2 -= 137;
    // The 32768 is half of 65536 and rounds the shift to nearest. With c1 = 156 and c2 = 137 all
    // three terms vanish and the pixel is the grey y; c2 = 237 adds 134 to red.
    rgb[0] = clamp8(y + ((87868 * c2 + 32768) >> 16));
    rgb[1] = clamp8(y + ((-20777 * c1 - 44711 * c2 + 32768) >> 16));
    rgb[2] = clamp8(y + ((106998 * c1 + 32768) >> 16));
}

// Ordered dither into the 6 x 6 x 6 cube: a 4 x 4 threshold matrix.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Picks one of the two cube levels, 0 to 5, on either side of v, by the pixel's place in the
// matrix. For v = 100, scaled is 500, level 1 and rest 245: 3920 exceeds every threshold but the
// largest, 3952, so 15 places in 16 get level 2. For v = 255 the rest is 0, so the level stays 5
// and the palette index cannot pass 215.
uint8_t cube_level(uint8_t v, uint32_t x, uint32_t y)
{
    const int scaled = v * 5;
    const int level = scaled / 255, rest = scaled % 255;
    return uint8_t(level + (rest * 16 > (2 * kBayer[y & 3][x & 3] + 1) * 255 / 2 ? 1 : 0));
}

// What a handle stands for: the bytes read at opening and the two choices, which start as Base in
// true colour until the select calls change them.
struct Image {
    std::vector<uint8_t> bytes;
    int16_t res = 3;
    int16_t format = kTrueColour;
};

// The open images by handle. The map is made at first use and never deleted, so it stays usable
// while other statics are destroyed.
std::map<int32_t, std::unique_ptr<Image>>& images()
{
    static auto* m = new std::map<int32_t, std::unique_ptr<Image>>;
    return *m;
}

// The map keeps ownership: the pointer holds until pcd_close erases the handle, and opening other
// images does not move it.
Image* image_of(int32_t h)
{
    const auto it = images().find(h);
    return it == images().end() ? nullptr : it->second.get();
}

}  // namespace

bool is_image_pac(std::span<const uint8_t> file)
{
    // The size test comes first because it keeps the comparison inside the file; the 7 leaves out
    // the terminating null of kMagic.
    return file.size() >= end_of(1) && std::memcmp(file.data() + kSector, kMagic, 7) == 0;
}

uint16_t resolution_mask(std::span<const uint8_t> file, int16_t* count)
{
    // The images lie in ascending order, so the loop stops at the first one not held in full and
    // the set bits are contiguous from bit 1. A file of 194560 bytes ends exactly with Base/4:
    // mask 0b0110, count 2.
    uint16_t mask = 0;
    int16_t n = 0;
    if (is_image_pac(file))
        for (int16_t r = 1; r <= kStored && file.size() >= end_of(r); ++r, ++n)
            mask |= uint16_t(1u << r);
    if (count)
        *count = n;
    return mask;
}

int decode_dib(std::span<const uint8_t> file, int16_t res, int16_t format, std::vector<uint8_t>* dib)
{
    int16_t count = 0;
    // The mask test also bounds the reads below: a set bit means that the file reaches
    // end_of(res), which is where the last pair of rows ends.
    if (res < 1 || !(resolution_mask(file, &count) & (1u << res)))
        return -1;
    if (format != kGrey && format != kTrueColour && format != kColours)
        return -1;
    const uint32_t w = width_of(res), h = height_of(res), hw = w / 2, hh = h / 2;
    const uint8_t* at = file.data() + kImageAt[res - 1];
    std::vector<uint8_t> luma(size_t(w) * h), c1(size_t(hw) * hh), c2(size_t(hw) * hh);
    // One turn takes a pair of rows, 3 * w bytes: two luma rows of w, then a row of hw for each
    // chroma plane.
    for (uint32_t j = 0; j < hh; ++j, at += 3 * size_t(w)) {
        std::memcpy(&luma[size_t(2 * j) * w], at, 2 * size_t(w));
        std::memcpy(&c1[size_t(j) * hw], at + 2 * size_t(w), hw);
        std::memcpy(&c2[size_t(j) * hw], at + 2 * size_t(w) + hw, hw);
    }

    const uint16_t bits = format == kTrueColour ? 24 : 8;
    const uint32_t row = ((w * bits / 8) + 3) & ~3u;
    const uint32_t colours = bits == 8 ? 256 : 0;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = LONG(w);
    bih.biHeight = LONG(h);
    bih.biPlanes = 1;
    bih.biBitCount = bits;
    bih.biSizeImage = row * h;
    bih.biClrUsed = colours;
    // The zero fill matters: it leaves the reserved bytes, and the palette entries 216 to 255 of
    // the colour cube, at 0.
    dib->assign(sizeof bih + 4 * colours + size_t(row) * h, 0);
    std::memcpy(dib->data(), &bih, sizeof bih);
    uint8_t* table = dib->data() + sizeof bih;
    for (uint32_t i = 0; i < colours; ++i) {
        uint8_t* q = table + 4 * i;  // blue, green, red, reserved
        if (format == kGrey)
            q[0] = q[1] = q[2] = uint8_t(i);
        else if (i < 216) {
            // The inverse of the index 36 * red + 6 * green + blue built below, each level times
            // 51. Entry 100 is levels 2, 4, 4, so red 102, green 204, blue 204.
            q[2] = uint8_t(i / 36 * 51);
            q[1] = uint8_t(i / 6 % 6 * 51);
            q[0] = uint8_t(i % 6 * 51);
        }
    }
    uint8_t* rows = table + 4 * colours;
    // Grey needs no chroma: luma serves directly as the index into the identity table, with rows
    // reversed because the DIB starts at the bottom.
    if (format == kGrey) {
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(rows + size_t(h - 1 - y) * row, &luma[size_t(y) * w], w);
        return 0;
    }
    const auto u1 = upsample(c1, hw, hh), u2 = upsample(c2, hw, hh);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* out = rows + size_t(h - 1 - y) * row;
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            uint8_t rgb[3];
            ycc_to_rgb(luma[i], u1[i], u2[i], rgb);
            if (format == kTrueColour) {
                out[3 * x] = rgb[2];
                out[3 * x + 1] = rgb[1];
                out[3 * x + 2] = rgb[0];
            } else {
                // The three channels share one threshold per pixel. The order of the weights must
                // match the table filled above.
                out[x] = uint8_t(36 * cube_level(rgb[0], x, y) + 6 * cube_level(rgb[1], x, y) + cube_level(rgb[2], x, y));
            }
        }
    }
    return 0;
}

int16_t pcd_open(const char* name, int32_t* himg)
{
    *himg = 0;
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 1;
    auto img = std::make_unique<Image>();
    // Only the sectors up to the end of Base are ever read.
    img->bytes.resize(size_t(end_of(kStored)));
    DWORD got = 0;
    const BOOL ok = ReadFile(f, img->bytes.data(), DWORD(img->bytes.size()), &got, nullptr);
    CloseHandle(f);
    // Cut to what was really read, since the size decides which resolutions count as held. A
    // failed read leaves no bytes and is refused just below.
    img->bytes.resize(ok ? got : 0);
    if (!is_image_pac(img->bytes))
        return 1;
    // Handles start at 1, so the 0 stored on failure does not name an image.
    static int32_t next = 0;
    *himg = ++next;
    images()[*himg] = std::move(img);
    return 0;
}

int16_t pcd_resolutions(int32_t himg, uint16_t* mask, int16_t* count)
{
    const Image* img = image_of(himg);
    if (!img)
        return 1;
    *mask = resolution_mask(img->bytes, count);
    return 0;
}

int16_t pcd_select_resolution(int32_t himg, int16_t res)
{
    Image* img = image_of(himg);
    // Any of the six numbers is accepted here, even one the image lacks; pcd_decode is where that
    // fails.
    if (!img || res < 1 || res > 6)
        return 1;
    img->res = res;
    return 0;
}

int16_t pcd_select_format(int32_t himg, int16_t format)
{
    Image* img = image_of(himg);
    if (!img || (format != kGrey && format != kTrueColour && format != kColours))
        return 1;
    img->format = format;
    return 0;
}

int16_t pcd_decode(int32_t himg, int16_t, HGLOBAL* hdib)
{
    *hdib = nullptr;
    const Image* img = image_of(himg);
    std::vector<uint8_t> dib;
    if (!img || decode_dib(img->bytes, img->res, img->format, &dib) != 0)
        return 1;
    // The DIB is copied into a block the caller must free. It shares nothing with the image, so
    // the handle may be closed before the block is used.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g)
            GlobalFree(g);
        return 1;
    }
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(g);
    *hdib = g;
    return 0;
}

// Erasing the entry frees the image's bytes; an unknown or already closed handle answers 1.
int16_t pcd_close(int32_t himg) { return images().erase(himg) ? 0 : 1; }

}  // namespace photocd
