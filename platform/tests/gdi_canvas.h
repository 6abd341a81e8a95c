#pragma once
// Drawing tests draw into small memory DCs and compare them with pictures written as text: one
// character per pixel, chosen by a legend of colours.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vxwin.h"

namespace gditest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using Legend = std::map<COLORREF, char>;
inline const Legend kBlackWhite{{kWhite, '.'}, {kBlack, '#'}};

// A memory DC with a bitmap of its own, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = kWhite, bool mono = false) : w(width), h(height), mono_(mono) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
        old = SelectObject(dc, bitmap);
        clear(fill);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void clear(COLORREF fill) {
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The pixel in device space, read from the bitmap whatever the DC's clip and mapping.
    COLORREF at(int x, int y) const {
        std::vector<unsigned char> bits(static_cast<size_t>(GetBitmapBits(bitmap, 0, nullptr)));
        GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
        const size_t stride = bits.size() / static_cast<size_t>(h);
        const unsigned char* row = bits.data() + stride * static_cast<size_t>(y);
        if (mono_) return (row[x / 8] >> (7 - x % 8)) & 1 ? kWhite : kBlack;
        return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }

    // The picture as text rows; '?' marks a colour the legend lacks.
    std::string picture(const Legend& legend = kBlackWhite) const {
        std::string out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                auto it = legend.find(at(x, y));
                out += it == legend.end() ? '?' : it->second;
            }
            out += '\n';
        }
        return out;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;

private:
    bool mono_;
};

// The black pixels of a canvas.
using Pixels = std::set<std::pair<int, int>>;
inline Pixels lit(const Canvas& c) {
    Pixels out;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) == kBlack) out.insert({x, y});
    return out;
}

// Rows joined into one string, as Canvas::picture gives them.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + '\n';
    return out;
}

// Selects an object for one scope and deletes it afterwards.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ obj) : dc_(dc), obj_(obj), old_(SelectObject(dc, obj)) {}
    ~Selected() {
        SelectObject(dc_, old_);
        DeleteObject(obj_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ obj_, old_;
};

}  // namespace gditest
