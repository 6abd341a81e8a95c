#pragma once
// VTX files as the format lays them out, for the reader's tests and its fuzz target.

#include <cstdint>
#include <string>
#include <vector>

#include "vxk/files.h"

namespace vtxfix {

using std::string;

inline string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A VTX file: identification word, "VTX", version, then chunks {type, length, data}.
inline string vtx_file(const string& chunks, uint16_t version = 1000)
{
    char magic[64] = "";
    fim_magic(-1, magic);
    return string(magic, 7) + "VTX" + be16(version) + chunks;
}
inline string chunk(uint16_t type, const string& data) { return be16(type) + be32(uint32_t(data.size())) + data; }

// An old ruler: just, lotype, loff, lmg, rmg, limg, ploff, cspace, wspace, then the tab words.
inline string old_ruler(int16_t cspace, std::vector<int16_t> tabs)
{
    string r = string(1, '\x0C') + be16(0) + '\1' + '\0';
    for (int16_t v : {int16_t(10), int16_t(20), int16_t(30), int16_t(-40), int16_t(50), cspace, int16_t(0)})
        r += be16(uint16_t(v));
    r += be16(uint32_t(tabs.size()));
    for (int16_t t : tabs)
        r += be16(uint16_t(t));
    return r;
}
// Colour 0, 1200/7200 inch, underline and outline, font 2.
inline const string kOldStyle = string("\x08\x00\x04\xB0\x03\x02", 6);

// A text of every old element: style, ruler with tabs, kerning, chapter number, a footnote with a
// nested index entry, zero bytes, tabs and Atari characters.
inline string sample_text()
{
    const string index = "\x11" + be16(2) + string("\xE1\0", 2);
    const string note = "n\t" + index + "x";
    return kOldStyle + "Ab\tc\x84" + old_ruler(5, {100, -200}) + "x" + string("\x07\xFF\xF6\x00\x05", 5) +
           "\x06\x01\x02" "12" + "\x14" + be16(uint32_t(note.size())) + note + "\x01" "7" + string("\0", 1) + "\n";
}

}  // namespace vtxfix
