#pragma once
// Drawing tests draw into small memory DCs and compare them with pictures written as text: one
// character per pixel, chosen by a legend of colours.

#include <map>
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
    Canvas(int width, int height, COLORREF fill = kWhite, bool mono = false) : w(width), h(height) {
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
    // The pixel whatever the DC's clip (GetPixel answers CLR_INVALID outside it).
    COLORREF at(int x, int y) const {
        const int saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        const COLORREF c = GetPixel(dc, x, y);
        RestoreDC(dc, saved);
        return c;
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
};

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
