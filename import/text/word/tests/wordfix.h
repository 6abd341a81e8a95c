#pragma once
// Word for Windows 2.0 files written to the format's layout, for the reader's tests and fuzz seeds:
// the header page, the text, the font-name table and the 512-byte character and paragraph
// property pages, each holding up to a chosen number of runs.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wordfix {

inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }
inline void put(std::string& s, size_t at, const std::string& v) { s.replace(at, v.size(), v); }

// A character property record: its count byte and the first cb bytes of attrib, diff, ftc, hps,
// scu, hpsPos, lid.
inline std::string chpx(int attrib, int ftc, int hps = 0, bool underline = false, int pos = 0, int cb = 11)
{
    const std::string rec = le16(uint32_t(attrib)) + le16(0) + le16(uint32_t(ftc)) + le16(uint32_t(hps)) +
                            le16(underline ? 0x2000 : 0) + le16(uint32_t(pos) & 0xFF) + le16(0);
    return char(cb) + rec.substr(0, size_t(std::min(cb, 14)));
}

// A paragraph property record: justification 0 left, 1 centred, 2 right, 3 full (-1 none), and
// tab stops in twips from byte 33 on (in a record of more than 32 words).
inline std::string papx(int just, const std::vector<int>& tabs = {})
{
    std::string rec(tabs.empty() ? 10 : std::max<size_t>(66, 35 + 2 * tabs.size() + 2), '\0');
    if (rec.size() % 2)
        rec += '\0';
    if (just >= 0) {
        rec[8] = 5;
        rec[9] = char(just);
    } else {
        rec[8] = 7;
    }
    for (size_t i = 0; i < tabs.size(); ++i)
        put(rec, 33 + 2 * i, le16(uint32_t(tabs[i])));
    rec[0] = char(rec.size() / 2);
    return rec;
}

struct Run {
    uint32_t len;     // characters (0: to the end of the text)
    std::string rec;  // the property record (empty: none)
};

struct Doc {
    std::string text;
    std::vector<Run> chars, paras;  // runs over the text (none: one run without a record)
    std::vector<std::string> fonts = {"Arial"};
    uint16_t ident = 0xA5DB, fInfo = 0;
    size_t per_page = 100;  // runs on one property page
    bool formatted = true;
};

inline std::string pad(std::string s) { return s.append((512 - s.size() % 512) % 512, '\0'); }

// Property pages for runs from fc; the last boundary of a page is the first of the next.
inline std::string pages(const std::vector<Run>& given, uint32_t fc, uint32_t total, size_t per_page)
{
    std::vector<Run> runs = given;
    if (runs.empty())
        runs.push_back({total, ""});
    const uint32_t end = fc + total;
    std::string out;
    for (size_t first = 0; first < runs.size(); first += per_page) {
        const size_t n = std::min(per_page, runs.size() - first);
        std::string page(512, '\0');
        put(page, 0, le32(fc));
        size_t rec_at = 511;
        for (size_t i = 0; i < n; ++i) {
            const Run& r = runs[first + i];
            fc = r.len ? fc + r.len : end;
            put(page, 4 * (i + 1), le32(fc));
            if (!r.rec.empty()) {
                rec_at = (rec_at - r.rec.size()) & ~size_t(1);
                put(page, rec_at, r.rec);
                page[4 * (n + 1) + i] = char(rec_at / 2);
            }
        }
        page[511] = char(n);
        out += page;
    }
    return out;
}

inline std::string build(const Doc& d)
{
    const uint32_t fcMin = 326, ccp = uint32_t(d.text.size());
    std::string s = pad(std::string(326, '\0') + d.text);
    std::string table(5, '\0');
    for (size_t i = 0; i < d.fonts.size(); ++i)
        table += d.fonts[i] + '\0' + (i + 1 < d.fonts.size() ? std::string(3, '\0') : "");
    const uint32_t fcFonts = uint32_t(s.size());
    s = pad(s + table);
    const uint32_t pnChp = uint32_t(s.size() / 512);
    s += pages(d.chars, fcMin, ccp, d.per_page);
    const uint32_t pnPap = uint32_t(s.size() / 512);
    s += pages(d.paras, fcMin, ccp, d.per_page);
    put(s, 0, le16(d.ident));
    put(s, 10, le16(d.fInfo));
    put(s, 24, le32(fcMin) + le32(fcMin + ccp) + le32(uint32_t(s.size())));
    put(s, 52, le32(ccp));
    put(s, 178, le32(fcFonts) + le16(uint32_t(table.size())));
    if (d.formatted)
        put(s, 318, le16(pnChp) + le16(pnPap));
    return s;
}

// Runs of every character property, two to a page, so that runs and paragraphs cross pages and
// a boundary stands on both; paragraphs centred, left and full with tab stops.
inline Doc styled_doc()
{
    Doc d;
    d.text =
        "Plain bold italic big under up\x0A"
        "Centred\x0A"
        "Left\x0A"
        "Tabs\tx\x0A";
    d.fonts = {"Arial", "Times", "Courier"};
    d.chars = {{6, chpx(0, 0)},
               {5, chpx(1, 1)},
               {7, chpx(2, 1)},
               {4, chpx(0, 2, 36)},
               {6, chpx(0, 0, 0, true)},
               {3, chpx(0, 0, 0, false, 6)},
               {5, chpx(0, 0, 0, false, -3)},
               {0, ""}};
    d.paras = {{31, papx(0)}, {8, papx(1)}, {5, papx(0)}, {0, papx(3, {720, 720, 2880, 0, 4320})}};
    d.per_page = 2;
    return d;
}

// Files of each kind the reader meets: for the tests and as fuzz seeds.
inline std::vector<std::pair<std::string, std::string>> samples()
{
    Doc plain;
    plain.text =
        "\tHello\x0Bworld\x0A"
        "a\tb\x1E"
        "c\xA0"
        "d\x0D\x0C";
    plain.formatted = false;
    const Doc styled = styled_doc();
    Doc pictures = styled;
    pictures.fInfo = 0x0008;
    return {{"plain", build(plain)}, {"styled", build(styled)}, {"pictures", build(pictures)}};
}

}  // namespace wordfix
