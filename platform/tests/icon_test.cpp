// Icons and cursors: resources in the layouts our resource compiler writes, the standard images,
// CreateIcon's AND/XOR rule, and the handles' life.
#include <cstring>

#include "vxwin/resdata.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

// Builds icon and cursor resources byte by byte in memory, registers them as a resource table, and
// then loads, inspects and draws them through the Win32 calls. Values are written little-endian;
// the image and group builders both append to such a byte list. The table entries keep raw
// pointers into the constant vectors, so images and groups must be defined above the table, and
// the table above its registration. Drawing goes to a grey picture, where a pixel still grey
// afterwards was transparent.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
};

// An icon image as RT_ICON holds it: 4 bits per pixel with the 16-colour table, XOR rows then
// AND rows, both bottom-up. `index(x, y)` gives the colour; `clear(x, y)` the transparent pixels.
template <class Index, class Clear>
std::vector<uint8_t> icon_image(int w, int h, Index index, Clear clear) {
    Bytes o;
    // The header gives twice the real height because it counts the XOR rows and the AND rows
    // together.
    o.u32(40), o.u32(w), o.u32(2 * h), o.u16(1), o.u16(4), o.u32(0), o.u32(0), o.u32(0), o.u32(0), o.u32(16), o.u32(0);
    static const uint32_t pal[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
                                     0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    for (uint32_t c : pal) o.u32(c);  // RGBQUAD: blue, green, red, 0 in memory order
    // Rows are padded to 32 bits. A width of 16 takes 64 colour bits, so 8 bytes, and 16 mask bits
    // padded to 4 bytes; a width of 32 takes 16 and 4.
    const int xs = ((w * 4 + 31) / 32) * 4, as = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(xs, 0);
        // Two pixels share a byte with the left one in the high half, so an index must stay below
        // 16 or it would spill into its neighbour.
        for (int x = 0; x < w; ++x) row[x / 2] |= static_cast<uint8_t>(index(x, y) << ((x % 2) ? 0 : 4));
        o.b.insert(o.b.end(), row.begin(), row.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(as, 0);
        // The leftmost pixel is the top bit: x = 9 sets 0x40 in byte 1.
        for (int x = 0; x < w; ++x)
            if (clear(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        o.b.insert(o.b.end(), row.begin(), row.end());
    }
    return o.b;
}

// RT_GROUP_ICON / RT_GROUP_CURSOR: header and 14-byte entries.
std::vector<uint8_t> group(bool icon, std::initializer_list<std::pair<int, int>> size_and_id) {
    Bytes o;
    o.u16(0), o.u16(icon ? 1 : 2), o.u16(static_cast<unsigned>(size_and_id.size()));
    for (auto [size, id] : size_and_id) {
        // Icon entries hold width and height as bytes, cursor entries as words with the height
        // doubled. Both forms take 8 bytes here, and the 6 below make 14.
        if (icon) o.u8(size), o.u8(size), o.u8(16), o.u8(0), o.u16(1), o.u16(4);
        else o.u16(size), o.u16(2 * size), o.u16(1), o.u16(4);
        // The image's byte count is left at 0; the id names the separate entry holding the image.
        o.u32(0), o.u16(id);
    }
    return o.b;
}

// Index 9 is 0xff0000 in the table above.
const auto kSmall = icon_image(16, 16, [](int, int) { return 9; }, [](int, int) { return false; });  // red
// Blue with a transparent left half (black in the XOR image there, as icon editors write it).
const auto kLarge = icon_image(32, 32, [](int x, int) { return x < 16 ? 0 : 12; }, [](int x, int) { return x < 16; });
// The opaque part is a black 9 x 9 square at the top left, since only x or y above 8 is masked
// out.
const std::vector<uint8_t> kCursor = [] {
    Bytes o;
    o.u16(7), o.u16(9);  // the hot spot comes first
    const auto img = icon_image(32, 32, [](int, int) { return 0; }, [](int x, int y) { return x > 8 || y > 8; });
    o.b.insert(o.b.end(), img.begin(), img.end());
    return o.b;
}();
const auto kIconGroup = group(true, {{16, 1}, {32, 2}});
const auto kCursorGroup = group(false, {{32, 3}});
// The directory itself is well formed; the image it names, id 4, is the one cut short.
const auto kBrokenGroup = group(true, {{32, 4}});
// The header and the 16 colours need 40 + 64 = 104 bytes, so 100 bytes end inside the colour
// table.
const std::vector<uint8_t> kTruncated(kLarge.begin(), kLarge.begin() + 100);

const vxwin::ResEntry kEntries[] = {
    {{nullptr, 14}, {"APPICON", 0}, 0, kIconGroup.data(), static_cast<uint32_t>(kIconGroup.size())},
    {{nullptr, 3}, {nullptr, 1}, 0, kSmall.data(), static_cast<uint32_t>(kSmall.size())},
    {{nullptr, 3}, {nullptr, 2}, 0, kLarge.data(), static_cast<uint32_t>(kLarge.size())},
    {{nullptr, 12}, {nullptr, 5}, 0, kCursorGroup.data(), static_cast<uint32_t>(kCursorGroup.size())},
    {{nullptr, 1}, {nullptr, 3}, 0, kCursor.data(), static_cast<uint32_t>(kCursor.size())},
    {{nullptr, 14}, {"BROKEN", 0}, 0, kBrokenGroup.data(), static_cast<uint32_t>(kBrokenGroup.size())},
    {{nullptr, 3}, {nullptr, 4}, 0, kTruncated.data(), static_cast<uint32_t>(kTruncated.size())},
};
const vxwin::ResTable kTable{kEntries, static_cast<uint32_t>(std::size(kEntries))};
// Objects in one file are initialised in the order they are defined, so the entries are filled in
// by the time this constructor runs.
const vxwin::ResourceRegistration kRegistered(&kTable);

// Draws an icon at (0, 0) of a grey 32 x 32 picture and answers the picture's pixels.
struct Picture {
    HDC dc;
    HBITMAP bm;
    // The bitmap the DC came with, kept so that the destructor can put it back.
    HGDIOBJ old;
    Picture() {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateBitmap(32, 32, 1, 32, nullptr);
        old = SelectObject(dc, bm);
        const RECT all{0, 0, 32, 32};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    ~Picture() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// The colour of GRAY_BRUSH, which the picture is filled with.
constexpr COLORREF kGrey = RGB(128, 128, 128);

class Icons : public WinTest {};

TEST_F(Icons, GroupResourcePicksTheStandardSizeAndDrawsThroughItsMask) {
    const HINSTANCE self = GetModuleHandleA(nullptr);
    const HICON icon = LoadIconA(self, "appicon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(LoadIconA(self, "APPICON"), icon) << "loaded images are shared";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32) << "the 32-pixel image, not the 16";
    EXPECT_TRUE(info.fIcon);
    // GetIconInfo creates new bitmaps for the caller, who must delete both.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    Picture p;
    // Zero width and height without DI_DEFAULTSIZE mean the image's own size, so nothing is
    // scaled.
    ASSERT_TRUE(DrawIconEx(p.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(p.at(4, 4), kGrey) << "transparent half";
    EXPECT_EQ(p.at(20, 4), RGB(0, 0, 255));
    // DI_DEFAULTSIZE would scale; DrawIcon draws at the standard size, which this one has.
    EXPECT_TRUE(DestroyIcon(icon)) << "a shared icon is not destroyed";
    // Drawing once more shows that the handle still works after DestroyIcon.
    EXPECT_TRUE(DrawIcon(p.dc, 0, 0, icon));

    const HCURSOR cur = LoadCursorA(self, MAKEINTRESOURCE(5));
    ASSERT_TRUE(cur);
    ASSERT_TRUE(GetIconInfo(cur, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 7u);
    EXPECT_EQ(info.yHotspot, 9u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    EXPECT_EQ(LoadIconA(self, "BROKEN"), nullptr) << "a truncated image is refused";
    EXPECT_EQ(LoadIconA(self, "MISSING"), nullptr);
    EXPECT_EQ(LoadCursorA(self, "APPICON"), nullptr) << "an icon is no cursor";
    // The answer is the resource id of the best match, not its position in the directory.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(const_cast<PBYTE>(kIconGroup.data()), TRUE, 16, 16, 0), 1);
}

TEST_F(Icons, StandardImagesExistAndLookTheirPart) {
    std::vector<HICON> seen;
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO}) {
        const HICON i = LoadIconA(nullptr, id);
        ASSERT_TRUE(i);
        // The count is taken before the handle is added, so 0 means no earlier id gave the same
        // one.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), i), 0);
        seen.push_back(i);
    }
    for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON, IDC_SIZENWSE,
                      IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_APPSTARTING, IDC_HELP})
        EXPECT_TRUE(LoadCursorA(nullptr, id));
    Picture p;
    DrawIcon(p.dc, 0, 0, LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(p.at(16, 4), RGB(255, 0, 0)) << "a red disc";
    EXPECT_EQ(p.at(15, 15), RGB(255, 255, 255)) << "with a white cross";
    EXPECT_EQ(p.at(0, 0), kGrey);
    ICONINFO info{};
    GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &info);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(Icons, ThirtyTwoBitImagesKeepTheirColours) {
    // A 2 x 1 image: a blue pixel shown, a black one masked out.
    std::vector<BYTE> img(40 + 2 * 4 + 4, 0);
    BITMAPINFOHEADER bi{};
    // The height is 2 for one visible row, as colour and mask rows are counted together.
    bi.biSize = 40, bi.biWidth = 2, bi.biHeight = 2, bi.biPlanes = 1, bi.biBitCount = 32;
    std::memcpy(img.data(), &bi, sizeof bi);
    const BYTE xor_row[8] = {0xff, 0, 0, 0xff, 0, 0, 0, 0};
    std::memcpy(img.data() + 40, xor_row, sizeof xor_row);
    // Offset 48 is the 40-byte header plus two 4-byte pixels, which is where the mask row starts.
    img[48] = 0x40;  // AND row: the second pixel is transparent
    const HICON i = CreateIconFromResourceEx(img.data(), DWORD(img.size()), TRUE, 0x30000, 2, 1, 0);
    ASSERT_TRUE(i);
    Picture p;
    DrawIconEx(p.dc, 0, 0, i, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(p.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(p.at(1, 0), kGrey);
    DestroyIcon(i);
}

TEST_F(Icons, CreateIconAppliesAndThenXor) {
    // Row 0 of a 16 x 1 monochrome icon: AND 0011..., XOR 0101...: black, white, screen, inverted.
    const BYTE and_bits[2] = {0x33, 0x33}, xor_bits[2] = {0x55, 0x55};
    const HICON i = CreateIcon(nullptr, 16, 1, 1, 1, and_bits, xor_bits);
    ASSERT_TRUE(i);
    Picture p;
    DrawIconEx(p.dc, 0, 0, i, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(p.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(p.at(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(p.at(2, 0), kGrey);
    // The screen pixel is kept by AND and flipped by XOR: 255 - 128 = 127.
    EXPECT_EQ(p.at(3, 0), RGB(127, 127, 127));
    const HICON copy = CopyIcon(i);
    EXPECT_TRUE(DestroyIcon(i));
    // Unlike the shared icon above, this one is really gone after the first call, so the second
    // fails.
    EXPECT_FALSE(DestroyIcon(i));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
    EXPECT_TRUE(DrawIcon(p.dc, 0, 0, copy)) << "the copy outlives the original";
    DestroyIcon(copy);

    const HCURSOR c = CreateCursor(nullptr, 3, 4, 16, 1, and_bits, xor_bits);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(c, &info));
    EXPECT_EQ(info.xHotspot, 3u);
    // info still says cursor and carries the hot spot, and its bitmaps are read here, so they may
    // be deleted only after this call.
    const HCURSOR again = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    ASSERT_TRUE(again);
    EXPECT_TRUE(GetIconInfo(again, &info));
    EXPECT_EQ(info.yHotspot, 4u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    SetCursor(again);
    EXPECT_EQ(GetCursor(), again);
    EXPECT_TRUE(DestroyCursor(again));
    EXPECT_EQ(GetCursor(), nullptr) << "a destroyed cursor is not shown";
    DestroyCursor(c);
}

}  // namespace
