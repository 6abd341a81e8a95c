#pragma once
// Shared pieces of the font and text tests: the ink of a canvas, fonts selected for a scope, and
// font files prepared in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi_canvas.h"
#include "vxtest/support.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"

namespace fonttest {

inline const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

using gditest::Canvas;

// All pixels of a canvas as COLORREFs, rows from the top, read in one GetDIBits call (GetPixel
// one by one is too slow for pictures of this size).
inline std::vector<COLORREF> pixels_of(const Canvas& cv) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cv.w;
    bi.bmiHeader.biHeight = -cv.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(static_cast<size_t>(cv.w) * cv.h);
    HGDIOBJ bmp = SelectObject(cv.dc, cv.old);  // GetDIBits wants the bitmap free of DCs
    EXPECT_EQ(GetDIBits(cv.dc, cv.bitmap, 0, cv.h, px.data(), &bi, DIB_RGB_COLORS), cv.h);
    SelectObject(cv.dc, bmp);
    std::vector<COLORREF> out(px.size());
    for (size_t i = 0; i < px.size(); ++i) out[i] = RGB(px[i] >> 16 & 0xFF, px[i] >> 8 & 0xFF, px[i] & 0xFF);
    return out;
}

// Bounding box of everything that is not white, or an empty rectangle.
inline RECT ink_box(const Canvas& cv) {
    std::vector<COLORREF> px = pixels_of(cv);
    RECT r{cv.w, cv.h, 0, 0};
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x)
            if (px[static_cast<size_t>(y) * cv.w + x] != gditest::kWhite) {
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.left < r.right ? r : RECT{0, 0, 0, 0};
}

inline int count_of(const Canvas& cv, COLORREF c) {
    std::vector<COLORREF> px = pixels_of(cv);
    return static_cast<int>(std::count(px.begin(), px.end(), c));
}

// A font created and selected for one scope.
class UseFont {
public:
    UseFont(HDC dc, const char* face, int height, int weight = FW_NORMAL, BYTE charset = DEFAULT_CHARSET,
            BYTE pitch_family = 0, int escapement = 0, bool italic = false)
        : dc_(dc) {
        font_ = CreateFontA(height, 0, escapement, escapement, weight, italic, FALSE, FALSE, charset, 0, 0, 0,
                            pitch_family, face);
        old_ = SelectObject(dc, font_);
    }
    explicit UseFont(HDC dc, const LOGFONTA& lf) : dc_(dc) {
        font_ = CreateFontIndirectA(&lf);
        old_ = SelectObject(dc, font_);
    }
    ~UseFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    UseFont(const UseFont&) = delete;
    UseFont& operator=(const UseFont&) = delete;
    HFONT handle() const { return font_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

inline std::string face_of(HDC dc) {
    char name[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof name, name);
    return name;
}

inline TEXTMETRICA metrics_of(HDC dc) {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

inline const std::filesystem::path kLiberation = "/usr/share/fonts/truetype/liberation2";
inline const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Big-endian access to a font file held in memory.
inline uint32_t be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint8_t(d[at + 3]);
}
inline uint16_t be16(const std::string& d, size_t at) { return uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])); }

// Offset and length of a table from the file's table directory; {0, 0} when it has none.
inline std::pair<size_t, size_t> find_table(const std::string& font, const char tag[4]) {
    size_t n = be16(font, 4);
    for (size_t i = 0; i < n; ++i) {
        size_t rec = 12 + i * 16;
        if (font.compare(rec, 4, tag, 4) == 0) return {be32(font, rec + 8), be32(font, rec + 12)};
    }
    return {0, 0};
}

// Renames a table in the directory, so that readers no longer find it under its old tag.
inline void rename_table(std::string& font, const char from[4], const char to[4]) {
    size_t n = be16(font, 4);
    for (size_t i = 0; i < n; ++i)
        if (font.compare(12 + i * 16, 4, from, 4) == 0) font.replace(12 + i * 16, 4, to, 4);
}

}  // namespace fonttest
