#pragma once
// Write files as the format lays them out, for the reader's tests and its fuzz target.

#include <cstdint>
#include <string>
#include <vector>

#include "writefile.h"

namespace wrifix {

using std::string;

inline string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline uint32_t at16(const string& f, size_t at) { return uint8_t(f[at]) | uint32_t(uint8_t(f[at + 1])) << 8; }
inline uint32_t at32(const string& f, size_t at) { return at16(f, at) | at16(f, at + 2) << 16; }

// A Write file as the format lays it out: runs of character and paragraph properties (bytes after
// the cch; null for the default properties), one page of each, and a font table.
struct WriFile {
    struct Run {
        uint32_t lim;  // offset in the text
        const char* prop;
        size_t n;
    };
    uint16_t ident = WRI_PLAIN;
    string text;
    std::vector<Run> chars, paras;
    std::vector<string> fonts;
    bool font_table = true;

    static string page(uint32_t first, const std::vector<Run>& runs)
    {
        string p(WRI_PAGE, '\0');
        p.replace(0, 4, le32(first));
        size_t prop = 127;
        for (size_t i = 0; i < runs.size(); ++i) {
            uint32_t b = 0xFFFF;
            if (runs[i].prop) {
                prop -= 1 + runs[i].n;
                p[prop] = char(runs[i].n);
                p.replace(prop + 1, runs[i].n, runs[i].prop, runs[i].n);
                b = uint32_t(prop - 4);
            }
            p.replace(4 + 6 * i, 6, le32(WRI_PAGE + runs[i].lim) + le16(b));
        }
        p[127] = char(runs.size());
        return p;
    }
    string bytes() const
    {
        string t = text;
        t.resize((t.size() + 127) / 128 * 128, '\0');
        const uint32_t fcMac = uint32_t(WRI_PAGE + text.size());
        const uint32_t pnPara = uint32_t(1 + t.size() / WRI_PAGE + 1), pnFntb = pnPara + 1;
        string ft;
        if (font_table) {
            ft = le16(uint32_t(fonts.size()));
            for (const string& f : fonts)
                ft += le16(uint32_t(f.size() + 2)) + '\0' + f + '\0';
            ft.resize(WRI_PAGE, '\0');
        }
        string h(WRI_PAGE, '\0');
        h.replace(0, 2, le16(ident));
        h.replace(14, 4, le16(fcMac & 0xFFFF) + le16(fcMac >> 16));
        h.replace(18, 4, le16(pnPara) + le16(pnFntb));
        h.replace(28, 2, le16(pnFntb));
        h.replace(96, 2, le16(uint32_t(pnFntb + ft.size() / WRI_PAGE)));
        return h + t + page(WRI_PAGE, chars) + page(WRI_PAGE, paras) + ft;
    }
};

// A document of every kind of run: a header paragraph, fonts, sizes, underline, italic, subscript,
// an indented centred paragraph with a tab stop.
inline WriFile sample()
{
    WriFile w;
    w.text = "Head\nTitle\nbody\tx\n\tsub";
    w.fonts = {"Arial", "Courier"};
    w.chars = {{5, nullptr, 0}, {11, "\0\x04\x28\x01", 4}, {18, "\0\x02", 2}, {25, "\0\0\x18\0\0\x80", 6}};
    static const char kCentred[] = "\0\x01\0\0\x68\x01\xA0\x05\x20\xFE\0\0\0\0\0\0\0\0\0\0\0\0\xD0\x02\0\0";
    static const char kIndents[] = "\0\x03\0\0\0\0\x40\x0B\0\0";
    w.paras = {{5, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10", 17}, {11, kCentred, 26}, {18, kIndents, 10},
               {25, nullptr, 0}};
    return w;
}

}  // namespace wrifix
