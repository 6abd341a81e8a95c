// Icons and cursors: the standard IDI_ and IDC_ images (drawn here), images from RT_GROUP_ICON /
// RT_ICON and RT_GROUP_CURSOR / RT_CURSOR resources, CreateIcon and friends, DrawIcon(Ex), and
// the current cursor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "byteread.h"
#include "vxwin/errors.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Keeps a table of icon and cursor handles for the Win32 icon API, where each handle stands for a
// 1-bit AND mask, a 32-bit XOR colour bitmap and a hot spot. Images are drawn on a small canvas,
// decoded from resource DIBs or copied from a caller's bitmaps, and end up in add_icon, which
// issues the handle. LoadIconA and LoadCursorA go through a cache and mark their images shared, so
// that destroy leaves those alone. The bitmaps are plain GDI handles that nothing frees
// automatically, so a failing path or destroy has to delete them itself. Drawing, copying and the
// current cursor start from a handle lookup in the same table.
struct IconObj {
    bool is_icon = true;
    int width = 0, height = 0;
    // Measured from the top left corner of the image; the centre for icons, the caller's or the
    // resource's point for cursors.
    POINT hot{0, 0};
    HBITMAP mask = nullptr;   // 1 bit per pixel, width x height
    HBITMAP color = nullptr;  // 32 bits per pixel, width x height
    bool shared = false;      // LoadIcon / LoadCursor: lives as long as the process
};

// The state shared by the functions here. Handles are keys into table, and loaded and current
// refer to images by handle, so an image must not leave table while loaded still names it.
struct Icons {
    std::unordered_map<HICON, std::shared_ptr<IconObj>> table;
    // Handle values are counted up from here, so null is not a valid key and a lookup of null
    // finds nothing.
    uintptr_t next = 0x30000;
    std::map<std::string, HICON> loaded;  // shared images by instance, kind and name
    // Null means no cursor is set. destroy resets this when it removes the image.
    HCURSOR current = nullptr;
    int show_count = 0;
};

// Allocated once on first use and not deleted, so handles can still be looked up while static
// objects are being torn down at exit.
Icons& icons() {
    static Icons* i = new Icons;
    return *i;
}

// Returns null for a null, unknown or destroyed handle. The shared_ptr keeps the IconObj alive
// after it leaves the table, but not its bitmaps, which destroy deletes at once.
std::shared_ptr<IconObj> icon_of(HICON h) {
    auto& t = icons().table;
    auto it = t.find(h);
    return it == t.end() ? nullptr : it->second;
}

// Takes over the object together with its two bitmaps. The counter just moves on by 4, so the
// first handles are 0x30000 and 0x30004, and the value of a destroyed icon is not handed out again
// to a new one.
HICON add_icon(std::shared_ptr<IconObj> obj) {
    Icons& i = icons();
    const HICON h = reinterpret_cast<HICON>(i.next);
    i.next += 4;
    i.table[h] = std::move(obj);
    return h;
}

// 1-bit rows padded to 16 bits, as CreateBitmap takes them; set bits are white.
HBITMAP mono_bitmap(int w, int h, const std::vector<bool>& bits) {
    // Rounds up to whole 16-bit words: a width of 17 gives (17 + 15) / 16 = 2 words, so 4 bytes a
    // row. The leftmost pixel is the top bit of its byte.
    const int stride = ((w + 15) / 16) * 2;
    std::vector<BYTE> data(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bits[size_t(y) * w + x]) data[size_t(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, data.data());
}

// An icon from pixels: where `transparent` is set the screen shows through (or is inverted where
// the pixel is white), elsewhere the pixel is painted.
HICON icon_from_pixels(int w, int h, const std::vector<uint32_t>& px, const std::vector<bool>& transparent,
                       bool is_icon, POINT hot) {
    // The transparent flags become the AND mask and the pixels the XOR bitmap. Where the AND bit
    // is 0 the screen is blanked first, so the XOR step leaves exactly the pixel's colour.
    auto obj = std::make_shared<IconObj>();
    obj->is_icon = is_icon;
    obj->width = w, obj->height = h;
    obj->hot = hot;
    obj->mask = mono_bitmap(w, h, transparent);
    std::vector<uint32_t> xr(px.size());
    for (size_t i = 0; i < px.size(); ++i) xr[i] = px[i] & gdi::kPixelMask;
    obj->color = CreateBitmap(w, h, 1, 32, xr.data());
    // IconObj has no destructor that frees bitmaps, so whichever of the two was created must be
    // deleted here before the object is dropped.
    if (!obj->mask || !obj->color) {
        if (obj->mask) DeleteObject(obj->mask);
        if (obj->color) DeleteObject(obj->color);
        return nullptr;
    }
    return add_icon(std::move(obj));
}

// ---- the standard images

constexpr uint32_t kBlack = 0x000000, kWhite = 0xffffff, kNavy = 0x000080, kRed = 0xff0000, kYellow = 0xffff00,
                   kBlue = 0x0000ff, kGray = 0x808080, kSilver = 0xc0c0c0, kGreen = 0x008000;

// A drawing surface that starts fully transparent with black pixels, which is AND 1 with XOR 0 and
// leaves the screen as it is. Drawing calls overwrite each other, so their order decides what is
// on top.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    std::vector<bool> clear;  // transparent
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, 0), clear(size_t(w_) * h_, true) {}

    // Points outside the canvas are dropped, which lets shapes and art run over the edge without
    // checks of their own. Painting also clears the transparent flag; without that the colour
    // would be XORed with the screen.
    void set(int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        px[size_t(y) * w + x] = c;
        clear[size_t(y) * w + x] = false;
    }
    // Screen inversion: transparent with a white XOR pixel.
    void invert(int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        px[size_t(y) * w + x] = kWhite;
        clear[size_t(y) * w + x] = true;
    }
    bool painted(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && !clear[size_t(y) * w + x]; }
    void rect(int x, int y, int rw, int rh, uint32_t c) {
        for (int j = y; j < y + rh; ++j)
            for (int i = x; i < x + rw; ++i) set(i, j, c);
    }
    // Asks inside() for the centre of each pixel, hence the 0.5, and paints the pixels that are
    // in. A pixel gets the outline colour if one of its four direct neighbours is out.
    template <class F>
    void shape(F inside, uint32_t fill, uint32_t outline) {
        // The whole shape is worked out before painting, because a pixel's colour depends on the
        // neighbours to its right and below as well.
        std::vector<bool> in(px.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) in[size_t(y) * w + x] = inside(x + 0.5, y + 0.5);
        // Positions beyond the canvas count as out, so a shape that touches the edge is still
        // outlined there.
        auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && in[size_t(y) * w + x]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y))
                    set(x, y, (at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1)) ? fill : outline);
    }
    // Art rows: 'K' black, 'W' white, 'B' blue, 'I' inverted, anything else left alone.
    void art(int x0, int y0, int scale, std::initializer_list<const char*> rows) {
        int y = y0;
        for (const char* row : rows) {
            // A row ends at its own terminator, so rows may differ in length and need no padding
            // on the right.
            for (int i = 0; row[i]; ++i)
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int x = x0 + i * scale + sx, yy = y + sy;
                        switch (row[i]) {
                            case 'K': set(x, yy, kBlack); break;
                            case 'W': set(x, yy, kWhite); break;
                            case 'B': set(x, yy, kBlue); break;
                            case 'I': invert(x, yy); break;
                        }
                    }
            y += scale;
        }
    }
    // A white rim around whatever is painted black (cursors stay visible on dark ground).
    void rim() {
        std::vector<bool> black(px.size());
        for (size_t i = 0; i < px.size(); ++i) black[i] = !clear[i] && px[i] == kBlack;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (painted(x, y)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < w && ny < h && black[size_t(ny) * w + nx]) near = true;
                    }
                if (near) set(x, y, kWhite);
            }
    }
};

void arrow_art(Canvas& c, int x, int y) {
    c.art(x, y, 1, {"K", "KK", "KWK", "KWWK", "KWWWK", "KWWWWK", "KWWWWWK", "KWWWWWWK", "KWWWWWWWK", "KWWWWWWWWK",
                    "KWWWWWKKKKK", "KWWKWWK", "KWK KWWK", "KK  KWWK", "K    KWWK", "     KWWK", "      KWWK",
                    "      KWWK", "       KK"});
}

void hourglass_art(Canvas& c, int x, int y) {
    c.art(x, y, 1, {"KKKKKKKKKKK", "KWWWWWWWWWK", " KKKKKKKKK ", " KWWWWWWWK ", " KWKWKWKWK ", " KWWKWKWWK ",
                    "  KWWKWWK  ", "   KWKWK   ", "    KWK    ", "    KWK    ", "   KWWWK   ", "  KWWKWWK  ",
                    " KWWWWWWWK ", " KWWWKWWWK ", " KWWKWKWWK ", " KWKWKWKWK ", " KKKKKKKKK ", "KWWWWWWWWWK",
                    "KKKKKKKKKKK"});
}

void question_art(Canvas& c, int x, int y, int scale) {
    c.art(x, y, scale, {" BBBB ", "BB  BB", "    BB", "   BB ", "  BB  ", "  BB  ", "      ", "  BB  ", "  BB  "});
}

// A double arrow through the centre at an angle (degrees), black with a white rim.
void double_arrow(Canvas& c, double degrees) {
    const double a = degrees * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    const double cx = 15.5, cy = 15.5, len = 9;
    c.shape(
        [&](double x, double y) {
            // Turns the point into the arrow's own axes: u is the distance from the centre along
            // the arrow, v the distance to the side. With absolute values of both, one test covers
            // both heads and both flanks.
            const double u = (x - cx) * ux + (y - cy) * uy, v = -(x - cx) * uy + (y - cy) * ux;
            const double au = std::abs(u), av = std::abs(v);
            if (au <= len - 3 && av < 0.8) return true;                    // the shaft
            // The head narrows by one pixel per pixel of length. At 0 degrees, 6 pixels from the
            // centre allows av up to 3.5, so 3 pixels to each side; 9 from the centre allows 0.5,
            // which leaves the single tip pixel.
            return au > len - 4 && au <= len + 0.5 && av <= len + 0.5 - au;  // the heads
        },
        kBlack, kBlack);
    c.rim();
}

// Draws at a fixed 32 x 32 whatever the system metrics say. Ids without a case of their own get
// the application window instead of an error, so this returns null only if the bitmaps cannot be
// created.
HICON make_standard_icon(WORD id) {
    Canvas c(32, 32);
    switch (id) {
        case 32513:  // IDI_HAND: a red disc with a white cross
            c.shape([](double x, double y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 14.5 * 14.5; }, kRed,
                    kBlack);
            // Drawn after the disc so that it lies on top. The two diagonals are the lines u = v
            // and u = -v, and the limit of 7 cuts them off well inside the disc's radius of 14.5.
            c.shape(
                [](double x, double y) {
                    const double u = x - 16, v = y - 16;
                    return std::abs(u) <= 7 && std::abs(v) <= 7 && (std::abs(u - v) < 2.2 || std::abs(u + v) < 2.2);
                },
                kWhite, kWhite);
            break;
        case 32514:  // IDI_QUESTION: a white balloon with a blue question mark
        case 32516:  // IDI_ASTERISK: a white balloon with a blue i
            // Disc and tail are tested as one shape, so the outline runs around both together and
            // no black line appears where they meet.
            c.shape(
                [](double x, double y) {
                    const bool disc = (x - 15) * (x - 15) + (y - 13) * (y - 13) <= 12.5 * 12.5;
                    const bool tail = y > 20 && y < 30 && x > 6 && x < 14 && (x - 6) > (y - 20) * 0.4;
                    return disc || tail;
                },
                kWhite, kBlack);
            if (id == 32514) question_art(c, 9, 4, 2);
            else {
                c.rect(13, 5, 4, 3, kBlue);
                c.rect(13, 10, 4, 11, kBlue);
                c.rect(11, 10, 2, 2, kBlue);
                c.rect(11, 20, 8, 2, kBlue);
            }
            break;
        case 32515:  // IDI_EXCLAMATION: a yellow triangle with a black mark
            // The half width grows with y from 0.5 at the top to (29 - 3) * 0.55 + 0.5 = 14.8 at
            // the bottom, which stays inside the 32 pixel canvas around x = 16.
            c.shape([](double x, double y) { return y >= 3 && y <= 29 && std::abs(x - 16) <= (y - 3) * 0.55 + 0.5; },
                    kYellow, kBlack);
            c.rect(15, 10, 3, 11, kBlack);
            c.rect(15, 23, 3, 3, kBlack);
            break;
        case 32517:  // IDI_WINLOGO: four coloured panes
            c.rect(4, 4, 11, 11, kRed);
            c.rect(17, 4, 11, 11, kGreen);
            c.rect(4, 17, 11, 11, kBlue);
            c.rect(17, 17, 11, 11, kYellow);
            break;
        default:  // IDI_APPLICATION: a small window
            // The black rectangle goes first and the caption and body are laid over it one pixel
            // further in, so what stays visible of it is the frame.
            c.rect(2, 4, 28, 24, kBlack);
            c.rect(3, 5, 26, 4, kNavy);
            c.rect(3, 9, 26, 18, kWhite);
            c.rect(24, 6, 4, 2, kSilver);
            c.rect(3, 9, 26, 1, kGray);
    }
    return icon_from_pixels(32, 32, c.px, c.clear, true, {16, 16});
}

// The same numbers mean other images here than for icons: 32513 is the I-beam, while
// make_standard_icon draws the hand for it. Unlisted ids give the arrow, whose hot spot is its tip
// at (0, 0).
HCURSOR make_standard_cursor(WORD id) {
    Canvas c(32, 32);
    POINT hot{0, 0};
    switch (id) {
        case 32513:  // IDC_IBEAM
            c.art(0, 0, 1, {"III III", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ",
                            "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "III III"});
            hot = {3, 8};
            break;
        case 32514:  // IDC_WAIT
            hourglass_art(c, 0, 0);
            hot = {5, 9};
            break;
        case 32515:  // IDC_CROSS
            // Both lines pass through (9, 9). invert sets a state and does not toggle it, so the
            // crossing stays inverted after being hit twice.
            for (int i = 0; i < 19; ++i) c.invert(i, 9), c.invert(9, i);
            hot = {9, 9};
            break;
        case 32516:  // IDC_UPARROW
            c.art(0, 0, 1, {"    K    ", "   KWK   ", "  KWWWK  ", " KWWWWWK ", "KWWWWWWWK", "KKKKWKKKK", "   KWK   ",
                            "   KWK   ", "   KWK   ", "   KWK   ", "   KWK   ", "   KWK   ", "   KWK   ", "   KWK   ",
                            "   KWK   ", "   KKK   "});
            hot = {4, 0};
            break;
        case 32640:  // IDC_SIZE
        case 32646:  // IDC_SIZEALL
            // The second arrow has to paint over the first one's white rim where they cross. Its
            // own rim then fills unpainted pixels only, so the first arrow's black is left whole.
            double_arrow(c, 0);
            double_arrow(c, 90);
            hot = {16, 16};
            break;
        case 32642: double_arrow(c, 45), hot = {16, 16}; break;   // IDC_SIZENWSE
        case 32643: double_arrow(c, 135), hot = {16, 16}; break;  // IDC_SIZENESW
        case 32644: double_arrow(c, 0), hot = {16, 16}; break;    // IDC_SIZEWE
        case 32645: double_arrow(c, 90), hot = {16, 16}; break;   // IDC_SIZENS
        case 32648:                                               // IDC_NO: a barred circle
            c.shape(
                [](double x, double y) {
                    const double r2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                    const bool ring = r2 <= 10.5 * 10.5 && r2 >= 7.5 * 7.5;
                    const bool bar = std::abs((x - 16) - (y - 16)) < 2.2 && r2 <= 8 * 8;
                    return ring || bar;
                },
                kBlack, kBlack);
            c.rim();
            hot = {16, 16};
            break;
        case 32650:  // IDC_APPSTARTING: the arrow with a small hourglass
            // The hot spot stays at (0, 0), the arrow's tip; the hourglass beside it is
            // decoration.
            arrow_art(c, 0, 0);
            c.art(12, 10, 1, {"KKKKKKK", " KWWWK ", "  KWK  ", "   K   ", "  KWK  ", " KWWWK ", "KKKKKKK"});
            break;
        case 32651:  // IDC_HELP: the arrow with a question mark
            arrow_art(c, 0, 0);
            c.art(13, 2, 1, {" KKKK ", "KK  KK", "    KK", "   KK ", "  KK  ", "  KK  ", "      ", "  KK  ", "  KK  "});
            break;
        default:  // IDC_ARROW, IDC_ICON
            arrow_art(c, 0, 0);
    }
    return icon_from_pixels(32, 32, c.px, c.clear, false, hot);
}

// ---- images from resources

// One icon or cursor image: BITMAPINFOHEADER with doubled height, colour table, XOR bits, AND
// bits. Every size is checked against what the resource holds.
HICON image_from_dib(const BYTE* bits, size_t size, bool is_icon, POINT hot) {
    // Returns null on malformed data without setting an error code; CreateIconFromResourceEx does
    // that for its callers.
    if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER bi;
    // Copied out because resource bytes need not be aligned for the header's 32-bit fields.
    std::memcpy(&bi, bits, sizeof bi);
    if (bi.biSize < sizeof(BITMAPINFOHEADER) || bi.biSize > size || bi.biPlanes != 1 || bi.biCompression != BI_RGB)
        return nullptr;
    // The stored height counts the XOR and AND images together, so 64 means an icon 32 pixels
    // high.
    const int w = bi.biWidth, h = bi.biHeight / 2;
    const int bpp = bi.biBitCount;
    if (w <= 0 || w > 256 || h <= 0 || h > 256 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return nullptr;
    // A count of zero, or one larger than the depth can index, means the full table: 16 entries at
    // 4 bits per pixel. Above 8 bits there is no table.
    const size_t colors = bpp <= 8 ? (bi.biClrUsed && bi.biClrUsed <= (1u << bpp) ? bi.biClrUsed : (1u << bpp)) : 0;
    // DIB rows are padded to 32 bits, unlike the 16 bits of CreateBitmap. At 32 pixels wide and 4
    // bits per pixel an XOR row takes 16 bytes and an AND row 4.
    const size_t xor_stride = ((size_t(w) * bpp + 31) / 32) * 4, and_stride = ((size_t(w) + 31) / 32) * 4;
    const size_t table = bi.biSize + colors * 4;
    // A 32 x 32 image with 16 colours needs 40 + 64 + 512 + 128 = 744 bytes. The reads below rely
    // on this check and have no bounds tests of their own.
    if (size < table + xor_stride * h + and_stride * h) return nullptr;
    gdi::DibDesc d;
    d.width = w, d.height = h, d.top_down = false, d.bpp = bpp, d.compression = BI_RGB;
    d.stride = xor_stride;
    gdi::default_masks(bpp, d.masks);  // an icon's header never carries masks
    for (size_t i = 0; i < colors; ++i) d.colors.push_back(read_le<RGBQUAD>(bits + bi.biSize + i * 4));
    const std::vector<uint32_t> lut = gdi::dib_lut(d, nullptr);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y) gdi::dib_decode_row(d, bits + table, y, lut.data(), &px[size_t(y) * w]);
    const BYTE* and_bits = bits + table + xor_stride * h;
    std::vector<bool> transparent(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // The rows are stored bottom up, so the top row of the result is the last one in the data.
        const BYTE* row = and_bits + size_t(h - 1 - y) * and_stride;
        for (int x = 0; x < w; ++x) transparent[size_t(y) * w + x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    // The caller's hot spot counts for cursors only; an icon gets its centre.
    if (is_icon) hot = {w / 2, h / 2};
    return icon_from_pixels(w, h, px, transparent, is_icon, hot);
}

// The entry of a resource directory that fits best: the nearest size, then the most colours.
int lookup_icon_id(const BYTE* dir, size_t size, bool is_icon, int cx, int cy) {
    if (!dir || size < 6 || read_le<WORD>(dir) != 0 || read_le<WORD>(dir + 2) != (is_icon ? 1 : 2)) return 0;
    const WORD count = read_le<WORD>(dir + 4);
    if (size < 6 + size_t(count) * 14) return 0;
    int best = 0;
    long best_score = 0;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = dir + 6 + size_t(i) * 14;
        int w, h, bpp;
        if (is_icon) {
            // Width and height are single bytes here, so 0 stands for 256. An entry without a bit
            // depth gets one from its colour count: 2 colours give 1 bit, 16 give 4, more give 8.
            w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bpp = read_le<WORD>(e + 6);
            if (!bpp && e[2]) bpp = e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
        } else {
            // Cursor entries use words for their size, and the height covers both XOR and AND
            // images, so it is halved.
            w = read_le<WORD>(e), h = read_le<WORD>(e + 2) / 2, bpp = read_le<WORD>(e + 6);
        }
        // Lower is better. Depth takes off at most 32, less than the 100 for one pixel of size, so
        // it decides only between equal distances. Wanting 32 x 32, an 8-bit image of that size
        // scores -8, a 4-bit one -4, and a 32-bit one of 48 x 48 scores 3168. On a tie the earlier
        // entry stays.
        const long score = (std::abs(w - cx) + std::abs(h - cy)) * 100L - std::min(bpp, 32);
        if (!best || score < best_score) best = read_le<WORD>(e + 12), best_score = score;
    }
    return best;
}

// The kind is part of the key because one name can be both an icon and a cursor. Standard cursor
// 32512 with a null instance gives "0/c/#32512". An integer name must not be read as a string, so
// it is written as a number.
std::string cache_key(HINSTANCE inst, LPCSTR name, bool is_icon) {
    std::string k = std::to_string(reinterpret_cast<uintptr_t>(inst)) + (is_icon ? "/i/" : "/c/");
    if (IS_INTRESOURCE(name)) return k + "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return k + cp1252_upper(name);
}

// A repeated load returns the same handle as the first. Failures are not cached, so a later call
// tries again.
HICON load_image(HINSTANCE inst, LPCSTR name, bool is_icon) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Icons& i = icons();
    const std::string key = cache_key(inst, name, is_icon);
    if (auto it = i.loaded.find(key); it != i.loaded.end()) return it->second;
    HICON h = nullptr;
    // A null instance means the built-in images, which are drawn on first use and have integer ids
    // only.
    if (!inst) {
        if (!IS_INTRESOURCE(name)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        const WORD id = LOWORD(reinterpret_cast<uintptr_t>(name));
        h = is_icon ? make_standard_icon(id) : make_standard_cursor(id);
    } else {
        const HRSRC group = FindResourceA(inst, name, is_icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
        if (!group) return nullptr;
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(inst, group)));
        const int sx = GetSystemMetrics(is_icon ? SM_CXICON : SM_CXCURSOR);
        const int sy = GetSystemMetrics(is_icon ? SM_CYICON : SM_CYCURSOR);
        // Two steps: the group resource lists the available images, and the best id found in it
        // then names the RT_ICON or RT_CURSOR resource with the pixels.
        const int id = lookup_icon_id(dir, SizeofResource(inst, group), is_icon, sx, sy);
        const HRSRC img = id ? FindResourceA(inst, MAKEINTRESOURCE(id), is_icon ? RT_ICON : RT_CURSOR) : nullptr;
        if (!img) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        h = CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(LoadResource(inst, img))),
                                     SizeofResource(inst, img), is_icon, 0x00030000, 0, 0, 0);
    }
    if (!h) return nullptr;
    // The handle was just issued, so the lookup cannot fail. The mark must be set because the
    // cache keeps returning this handle; without it DestroyIcon would free an image that loaded
    // still points to.
    icon_of(h)->shared = true;
    i.loaded[key] = h;
    return h;
}

// Copies the w x h area at (x, y) of src into a new bitmap that the caller owns, 1 bit deep if
// mono is set and 32 bits otherwise. The source is left as it was.
HBITMAP copy_bitmap(HBITMAP src, int x, int y, int w, int h, bool mono) {
    const HBITMAP dst = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 32, nullptr);
    if (!dst) return nullptr;
    const HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    const HGDIOBJ oa = SelectObject(a, src), ob = SelectObject(b, dst);
    BitBlt(b, 0, 0, w, h, a, x, y, SRCCOPY);
    // The old bitmaps go back in before the contexts are deleted, since GDI does not delete a
    // bitmap that is still selected and the caller may want to do so right away.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
    return dst;
}

// The error code is passed in because icons and cursors share the table but report a bad handle
// differently.
bool destroy(HICON h, DWORD error) {
    Icons& i = icons();
    auto it = i.table.find(h);
    if (it == i.table.end()) {
        SetLastError(error);
        return false;
    }
    // Reports success but keeps the image, since the cache and other users of the handle still
    // need it.
    if (it->second->shared) return true;
    DeleteObject(it->second->mask);
    DeleteObject(it->second->color);
    i.table.erase(it);
    // Without this GetCursor and cursor_image would be given a handle that is no longer in the
    // table.
    if (i.current == h) i.current = nullptr;
    return true;
}

}  // namespace

HCURSOR standard_cursor(LPCSTR id) { return load_image(nullptr, id, false); }

// Fills argb row by row from the top, w * h values. On failure it returns false before writing to
// the output parameters.
bool cursor_image(HCURSOR c, std::vector<uint32_t>& argb, int& w, int& h, POINT& hot) {
    auto obj = icon_of(c);
    if (!obj) return false;
    auto mask = gdi::obj_as<gdi::BitmapObj>(obj->mask);
    auto color = gdi::obj_as<gdi::BitmapObj>(obj->color);
    if (!mask || !color || !mask->surface || !color->surface) return false;
    // Held until the function returns, so that the surfaces do not change under the loop below.
    gdi::GdiLock lock;
    w = obj->width, h = obj->height, hot = obj->hot;
    argb.assign(size_t(w) * h, 0);
    mask->surface->begin_access();
    color->surface->begin_access();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool and_bit = (mask->surface->row(y)[x] & gdi::kPixelMask) != 0;
            // AND 0 gives the opaque colour, so 0xff0000 becomes 0xffff0000. AND 1 with XOR 0
            // gives 0, fully transparent.
            const uint32_t xr = color->surface->row(y)[x] & gdi::kPixelMask;
            // Inverted pixels cannot be shown by the display: black stands for them.
            argb[size_t(y) * w + x] = !and_bit ? (0xff000000u | xr) : xr ? 0xff000000u : 0;
        }
    // The pixels were only read, so an empty rectangle is passed as the changed area.
    const RECT none{0, 0, 0, 0};
    mask->surface->end_access(none);
    color->surface->end_access(none);
    return true;
}

HCURSOR current_cursor() { return icons().current; }
int cursor_show_count() { return icons().show_count; }

}  // namespace vxwin::win

using namespace vxwin::win;
namespace gdi = vxwin::gdi;
using vxwin::read_le;

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) { return load_image(hInstance, lpIconName, true); }

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) { return load_image(hInstance, lpCursorName, false); }

// The caller's bits are read with rows padded to 16 bits, as CreateBitmap expects. The new icon is
// not shared, so the caller frees it with DestroyIcon.
HICON CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                 const BYTE* lpbANDbits, const BYTE* lpbXORbits) {
    (void)hInstance;
    if (nWidth <= 0 || nHeight <= 0 || !lpbANDbits || !lpbXORbits || cPlanes != 1 ||
        (cBitsPixel != 1 && cBitsPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto obj = std::make_shared<IconObj>();
    obj->width = nWidth, obj->height = nHeight;
    obj->hot = {nWidth / 2, nHeight / 2};
    obj->mask = CreateBitmap(nWidth, nHeight, 1, 1, lpbANDbits);
    const HBITMAP xr = CreateBitmap(nWidth, nHeight, 1, cBitsPixel, lpbXORbits);
    // The stored colour bitmap must be 32 bits deep, so a 1-bit XOR image is converted by copying.
    // A 32-bit one is used directly.
    obj->color = xr && cBitsPixel == 1 ? copy_bitmap(xr, 0, 0, nWidth, nHeight, false) : xr;
    // Deletes the 1-bit original after conversion, also when the copy failed. If xr itself became
    // the colour bitmap it now belongs to the object and must stay.
    if (xr && obj->color != xr) DeleteObject(xr);
    if (!obj->mask || !obj->color) {
        if (obj->mask) DeleteObject(obj->mask);
        if (obj->color) DeleteObject(obj->color);
        return nullptr;
    }
    return add_icon(std::move(obj));
}

HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane) {
    const HICON h = CreateIcon(hInst, nWidth, nHeight, 1, 1, static_cast<const BYTE*>(pvANDPlane),
                               static_cast<const BYTE*>(pvXORPlane));
    // Builds on CreateIcon and then changes the stored object in place. If creation failed, h is
    // null, the lookup finds nothing and null is returned.
    if (auto obj = icon_of(h)) {
        obj->is_icon = false;
        obj->hot = {xHotSpot, yHotSpot};
    }
    return h;
}

// Both bitmaps are copied, so the caller keeps ownership of its own and may delete them
// afterwards.
HICON CreateIconIndirect(PICONINFO piconinfo) {
    if (!piconinfo || !piconinfo->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BITMAP bm{};
    if (!GetObjectA(piconinfo->hbmMask, sizeof bm, &bm)) return nullptr;
    auto obj = std::make_shared<IconObj>();
    obj->is_icon = piconinfo->fIcon != FALSE;
    obj->width = bm.bmWidth;
    // Without a colour bitmap the mask holds both halves: AND on top, XOR below.
    obj->height = piconinfo->hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    obj->hot = obj->is_icon ? POINT{obj->width / 2, obj->height / 2}
                            : POINT{static_cast<LONG>(piconinfo->xHotspot), static_cast<LONG>(piconinfo->yHotspot)};
    obj->mask = copy_bitmap(piconinfo->hbmMask, 0, 0, obj->width, obj->height, true);
    // With a lone 32 x 64 mask the icon is 32 x 32: rows 0 to 31 become the mask and rows 32 to 63
    // the colour bitmap.
    obj->color = piconinfo->hbmColor ? copy_bitmap(piconinfo->hbmColor, 0, 0, obj->width, obj->height, false)
                                     : copy_bitmap(piconinfo->hbmMask, 0, obj->height, obj->width, obj->height, false);
    if (!obj->mask || !obj->color || obj->height <= 0) {
        if (obj->mask) DeleteObject(obj->mask);
        if (obj->color) DeleteObject(obj->color);
        return nullptr;
    }
    return add_icon(std::move(obj));
}

// The desired size is ignored and the image keeps the size in its own header; scaling happens when
// it is drawn.
HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                               int cyDesired, UINT Flags) {
    (void)cxDesired, (void)cyDesired, (void)Flags;
    if (!presbits || dwVer != 0x00030000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    POINT hot{0, 0};
    if (!fIcon) {
        if (dwResSize < 4) return nullptr;
        // Cursor data begins with the hot spot as two little-endian words, and the DIB follows.
        // Bytes 05 00 09 00 mean (5, 9).
        hot = {read_le<WORD>(presbits), read_le<WORD>(presbits + 2)};
        presbits += 4, dwResSize -= 4;
    }
    const HICON h = image_from_dib(presbits, dwResSize, fIcon != FALSE, hot);
    if (!h) SetLastError(ERROR_INVALID_DATA);
    return h;
}

HICON CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer) {
    return CreateIconFromResourceEx(presbits, dwResSize, fIcon, dwVer, 0, 0, 0);
}

// The caller passes no length, so it is worked out from the entry count: 3 entries make 6 + 3 * 14
// = 48 bytes. The buffer must really hold that much. Counts above 4096 are refused.
int LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags) {
    (void)Flags;
    if (!presbits || presbits[4] + presbits[5] * 256 > 4096) return 0;
    const size_t size = 6 + size_t(read_le<WORD>(presbits + 4)) * 14;
    if (!cxDesired) cxDesired = GetSystemMetrics(fIcon ? SM_CXICON : SM_CXCURSOR);
    if (!cyDesired) cyDesired = GetSystemMetrics(fIcon ? SM_CYICON : SM_CYCURSOR);
    return lookup_icon_id(presbits, size, fIcon != FALSE, cxDesired, cyDesired);
}

HICON CopyIcon(HICON hIcon) {
    auto src = icon_of(hIcon);
    if (!src) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return nullptr;
    }
    // Starts as a plain copy that still names the source's bitmaps. Both must be replaced below,
    // or destroying one icon would delete the bitmaps of the other.
    auto obj = std::make_shared<IconObj>(*src);
    // A copy of a shared icon belongs to the caller, and destroy has to be able to free it.
    obj->shared = false;
    obj->mask = copy_bitmap(src->mask, 0, 0, src->width, src->height, true);
    obj->color = copy_bitmap(src->color, 0, 0, src->width, src->height, false);
    return add_icon(std::move(obj));
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    auto obj = icon_of(hIcon);
    if (!obj || !piconinfo) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    piconinfo->fIcon = obj->is_icon;
    piconinfo->xHotspot = static_cast<DWORD>(obj->hot.x);
    piconinfo->yHotspot = static_cast<DWORD>(obj->hot.y);
    // The caller gets new bitmaps and must delete them; handing out the stored ones would let it
    // destroy the icon's own. Images made from 1-bit data report a colour bitmap too, as they are
    // stored with one.
    piconinfo->hbmMask = copy_bitmap(obj->mask, 0, 0, obj->width, obj->height, true);
    piconinfo->hbmColor = copy_bitmap(obj->color, 0, 0, obj->width, obj->height, false);
    return TRUE;
}

BOOL DestroyIcon(HICON hIcon) { return destroy(hIcon, ERROR_INVALID_ICON_HANDLE); }

BOOL DestroyCursor(HCURSOR hCursor) { return destroy(hCursor, ERROR_INVALID_CURSOR_HANDLE); }

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    (void)istepIfAniCur;
    auto obj = icon_of(hIcon);
    if (!obj) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    // A width of zero means the system size if DI_DEFAULTSIZE is given, and otherwise the image's
    // own width. Height is decided separately in the same way.
    if (!cxWidth) cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(obj->is_icon ? SM_CXICON : SM_CXCURSOR) : obj->width;
    if (!cyWidth) cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(obj->is_icon ? SM_CYICON : SM_CYCURSOR) : obj->height;
    // The background is painted straight onto the target, so this must come before the icon.
    if (hbrFlickerFreeDraw) {
        const RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    // Drops the flags that do not choose between mask and image. If neither was asked for, both
    // are drawn.
    UINT flags = diFlags & DI_NORMAL;
    if (!flags) flags = DI_NORMAL;
    return gdi::draw_icon_bitmaps(hdc, xLeft, yTop, obj->mask, obj->color, cxWidth, cyWidth, flags);
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    // Zero sizes together with DI_DEFAULTSIZE scale the icon to the system size, so a 48 x 48
    // image is not drawn at 48 unless that is the system size.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

HCURSOR SetCursor(HCURSOR hCursor) {
    Icons& i = icons();
    const HCURSOR old = i.current;
    // An unknown handle changes nothing, and the cursor in use is returned. Null is accepted and
    // means no cursor.
    if (hCursor && !icon_of(hCursor)) return old;
    i.current = hCursor;
    // Called after the new value is stored, so a backend that asks for current_cursor sees it.
    // Setting the same cursor again causes no call, and before a desktop exists there is nobody to
    // tell.
    if (old != hCursor && desktop_exists()) desktop().backend->cursor_changed();
    return old;
}

HCURSOR GetCursor() { return icons().current; }

// Calls add up: two hides need two shows to get back to the same count. The count starts at 0, may
// go negative and is returned after the change.
int ShowCursor(BOOL bShow) {
    Icons& i = icons();
    i.show_count += bShow ? 1 : -1;
    if (desktop_exists()) desktop().backend->cursor_changed();
    return i.show_count;
}
