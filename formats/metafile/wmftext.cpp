// The text records of a metafile as groups of glyph outlines in a document font, and the
// replacement of face names the document lacks.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fontrepl.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/tree.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "wmfint.h"

namespace wmf {

namespace {

// Turns one text record at a time into a group of glyph outlines. text_record reads the string and
// its point, picks a document font, has GDI measure the string and fnt_vvgtext outline it, then
// moves the objects over through take_objects and adjust_off and appends them behind a group
// header. The replacement table remembers the font chosen for a face name, so an answered name is
// not asked about again; clear_fonts empties it between conversions. A refused font choice turns
// text off for the rest of the file through skip_text, while a string that cannot be outlined is
// left out alone.
constexpr size_t kRepl = 255;
constexpr size_t kNameLen = 100;

struct FONTREPL {
    char FaceName[kNameLen];
    int32_t replace;
};

FONTREPL table[kRepl];
size_t used = 0;
// The font chosen for an empty face name, -1 until there is one.
int32_t nonamerepl = -1;

uint32_t font_count()
{
    uint32_t n = 0;
    return dom_nfonts(0, &n) < 0 ? 0 : n;
}

// The string and reference point of a text record; false when the record holds less than it
// claims.
bool read_text(const Record& r, std::string& s, int32_t& x, int32_t& y)
{
    uint32_t count = 0, from = 0;
    switch (r.fn) {
    case META_TEXTOUT:
        if (!r.has(1))
            return false;
        // The string is padded to an even length and followed by y and x: 5 characters need 2 + 6
        // + 4 = 12 bytes.
        count = r.p[0], from = 2;
        if (r.nbytes() < from + ((count + 1) & ~1u) + 4)
            return false;
        y = r.s(r.nwords - 2), x = r.s(r.nwords - 1);
        break;
    case META_EXTTEXTOUT:
        if (!r.has(4))
            return false;
        y = r.s(0), x = r.s(1), count = r.p[2];
        // With options set, an 8-byte rectangle stands between the four words and the string.
        from = r.p[3] == 0 ? 8 : 16;
        if (r.nbytes() < from + count)
            return false;
        break;
    default: {  // META_DRAWTEXT
        if (!r.has(6))
            return false;
        count = r.p[1], from = 20;
        if (r.nbytes() < from + ((count + 1) & ~1u))
            return false;
        int32_t v[2];
        // The six words checked above cover these bytes. The rectangle's left and top serve as the
        // reference point; the string follows the whole rectangle.
        std::memcpy(v, r.bytes() + 4, 8);
        x = v[0], y = v[1];
        break;
    }
    }
    s.assign(reinterpret_cast<const char*>(r.bytes()) + from, count);
    // The string ends at a NUL, as the drawing call would end it.
    s.resize(std::strlen(s.c_str()));
    return true;
}

// Widens the 16-bit font record: five words, eight single bytes, then the face name, which is cut
// if need be so that it ends in a NUL.
LOGFONTA logfont(const std::array<uint8_t, kFontLen>& f)
{
    LOGFONTA lf{};
    int16_t v[5];
    std::memcpy(v, f.data(), sizeof v);
    lf.lfHeight = v[0], lf.lfWidth = v[1], lf.lfEscapement = v[2], lf.lfOrientation = v[3], lf.lfWeight = v[4];
    lf.lfItalic = f[10], lf.lfUnderline = f[11], lf.lfStrikeOut = f[12], lf.lfCharSet = f[13];
    lf.lfOutPrecision = f[14], lf.lfClipPrecision = f[15], lf.lfQuality = f[16], lf.lfPitchAndFamily = f[17];
    std::memcpy(lf.lfFaceName, f.data() + kFaceAt, std::min(sizeof lf.lfFaceName, kFaceLen));
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
    return lf;
}

// The path objects of the conversion's vector frame in a new block hnew of *size bytes; the
// frame is deleted.
int32_t take_objects(int32_t hfrh, int32_t* hnew, uint32_t* size)
{
    int32_t hogr = 0, r = dom_frdata(hfrh, &hogr);
    void* p = nullptr;
    uint32_t have = 0;
    if (r >= 0 && (r = emm_read(hogr, &p, &have)) >= 0) {
        const auto* g = static_cast<const OGR*>(p);
        const uint64_t from = sizeof(OGR) + uint64_t(have >= sizeof(OGR) ? g->nsub : 0) * 4;
        // Everything behind the sub-object table but the end word.
        *size = have >= from + 2 ? uint32_t(have - from - 2) : 0;
        if ((r = emm_alloc(0, 0, hnew, nullptr)) >= 0 && *size)
            r = adjust_off(reinterpret_cast<VOH*>(static_cast<uint8_t*>(p) + from), size, *hnew);
        emm_eread(hogr);
    }
    // The frame goes even when reading failed. hnew may be allocated by then, so the caller
    // releases it after a failure too.
    dsm_odelete(hfrh);
    return r;
}

}  // namespace

void clear_fonts()
{
    std::memset(table, 0, sizeof table);
    used = 0;
    nonamerepl = -1;
}

int32_t FontReplaced(const char* name)
{
    // Compares 99 characters, as many as an entry keeps.
    for (size_t i = 0; i < used; ++i)
        if (std::strncmp(table[i].FaceName, name, kNameLen - 1) == 0)
            return table[i].replace;
    if (used == kRepl)
        return -1;
    int32_t idx = *name ? IsFontAvailable(name, std::strlen(name)) : nonamerepl;
    if (idx == -1) {
        char unnamed[64] = "";
        LoadStringA(instance(), 0, unnamed, sizeof unnamed);
        Disable_Italic_Button = 1;
        // Only -1 repeats the question. A cancel leaves the loop and is answered with -1, without
        // an entry in the table.
        while (idx == -1)
            idx = ReplaceFont(instance(), "CHOOSEFONTWMF", name, unnamed);
        if (!*name)
            nonamerepl = idx;
    }
    if (idx == CF_CANCEL || idx < 0)
        return -1;
    std::snprintf(table[used].FaceName, kNameLen, "%s", name);
    table[used++].replace = idx;
    return idx;
}

// Copies the objects with each length rounded up to four and its nxtoff rewritten: 70 becomes 72.
// The copy stops at a length shorter than a VOH or longer than the data left; *size receives the
// new total, which may exceed the old one.
int32_t adjust_off(VOH* objects, uint32_t* size, int32_t hnew)
{
    const auto* src = reinterpret_cast<const uint8_t*>(objects);
    std::vector<uint8_t> out;
    for (uint32_t at = 0; at + sizeof(VOH) <= *size;) {
        uint32_t len = 0;
        std::memcpy(&len, src + at + offsetof(VOH, nxtoff), 4);
        if (len < sizeof(VOH) || len > *size - at)
            break;
        const size_t start = out.size();
        out.insert(out.end(), src + at, src + at + len);
        out.resize(start + ((len + 3) & ~3u), 0);
        const uint32_t rounded = uint32_t(out.size() - start);
        std::memcpy(out.data() + start + offsetof(VOH, nxtoff), &rounded, 4);
        at += len;
    }
    void* p = nullptr;
    int32_t r = emm_resz(hnew, uint32_t(out.size()), &p);
    if (r < 0)
        return r;
    if (!out.empty())
        std::memcpy(p, out.data(), out.size());
    *size = uint32_t(out.size());
    return emm_ewrite(hnew);
}

int32_t text_record(WMFPB& pb, State& st, const Record& r)
{
    // Comes before the skip_text test, so even text that is left out ends the pending line.
    checklines(pb, st);
    if (st.skip_text)
        return 0;
    std::string s;
    int32_t x = 0, y = 0;
    if (!read_text(r, s, x, y))
        return kEndWalk;
    if (st.win.zero())
        st.win = st.rec;
    const uint32_t nfonts = font_count();
    if (nfonts == 0) {
        if (!proceed(0))
            return WMF_CANCEL;
        st.skip_text = true;
        return 0;
    }
    int32_t font = 0;
    // A single document font serves all faces without a question.
    if (nfonts != 1) {
        char face[kFaceLen + 1] = "";
        std::memcpy(face, st.font.data() + kFaceAt, kFaceLen);
        font = FontReplaced(face);
        if (font < 0) {
            st.skip_text = true;
            return 0;
        }
    }
    if (s.empty())
        return 0;
    char name[260] = "";
    if (dom_fntname(0, uint32_t(font), name, nullptr) < 0)
        return 0;
    // Only the copy gets the document font's name; st.font keeps the file's face, by which
    // FontReplaced finds its entry next time.
    std::array<uint8_t, kFontLen> f = st.font;
    std::memset(f.data() + kFaceAt, 0, kFaceLen);
    std::memcpy(f.data() + kFaceAt, name, std::min(std::strlen(name), kFaceLen - 1));

    const LOGFONTA lf = logfont(f);
    HFONT hfont = CreateFontIndirectA(&lf);
    if (!hfont)
        return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, hfont);
    SIZE ext{};
    TEXTMETRICA tm{};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &ext);
    GetTextMetricsA(dc, &tm);
    // A font still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    ORD ord = *ord_std();
    int32_t hfrh = 0;
    int32_t rr = fnt_vvgtext(hfont, s.c_str(), &st.text, &ord, 1, &hfrh);
    DeleteObject(hfont);
    if (rr < 0)
        return 0;
    int32_t hnew = 0;
    uint32_t size = 0;
    rr = take_objects(hfrh, &hnew, &size);
    if (rr < 0 || size == 0) {
        if (hnew)
            emm_rel(hnew);
        return 0;
    }

    // Heights use the extent without its sign, so a window with y upwards still gives a positive
    // height.
    const int64_t aey = std::abs(int64_t(st.win.ey));
    int64_t gx = map_x(st, x), gy = map_y(st, y);
    const int32_t ey = int32_t(std::min<int64_t>(aey, INT32_MAX));
    const int64_t w = MulDiv(ext.cx, kSpace, st.win.ex);
    const int64_t h = MulDiv(ext.cy, kSpace, ey);
    // TA_BASELINE (24) contains the bit of TA_BOTTOM (8), and TA_CENTER (6) that of TA_RIGHT (2),
    // so the wider value is tested first. In a window 1000 high, an ascent of 50 moves the group
    // up by 819.
    if ((st.align & 24) == 24)
        gy -= MulDiv(tm.tmAscent, kSpace, ey);
    else if (st.align & 8)
        gy -= MulDiv(tm.tmHeight, kSpace, ey);
    if ((st.align & 6) == 6)
        gx -= w / 2;
    else if (st.align & 2)
        gx -= w;
    GVOH g{};
    g.type = 32;
    // The length covers the header and its objects, so a reader can step over the whole group;
    // visoff leads to the first object.
    g.nxtoff = uint32_t(sizeof g + size);
    g.xpos = int16_t(std::clamp<int64_t>(gx, INT16_MIN, INT16_MAX));
    g.ypos = int16_t(std::clamp<int64_t>(gy, INT16_MIN, INT16_MAX));
    g.width = uint16_t(std::clamp<int64_t>(w, 1, 0xFFFF));
    g.height = uint16_t(std::clamp<int64_t>(h, 1, 0xFFFF));
    g.visoff = sizeof g;
    void* p = nullptr;
    if (emm_read(hnew, &p, nullptr) >= 0) {
        if (append_raw(pb, &g, sizeof g) >= 0 && append_raw(pb, p, size) < 0)
            pb.szogr -= sizeof g;  // a group without its objects would not walk
        emm_eread(hnew);
    }
    emm_rel(hnew);
    return 0;
}

}  // namespace wmf
