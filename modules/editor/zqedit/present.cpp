// Control codes as the editor shows them: labels in three modes, their widths and colours, and
// the equality of codes that search uses.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "vxk/document.h"
#include "zqcodes.h"
#include "zqedit.h"

// Turns a character or control code into the label that stands for it on screen.
// BuildCommandString chooses the label from the code's table entry, and both GetCodeWidth and
// PaintCommand go through it, so what is measured is also what is drawn. Codes are arrays of
// 16-bit units, while the avail arguments count bytes. Style labels are resolved through
// hZqLabelText, which must be set to a text container beforehand. CompareCodes works on the codes
// themselves and does not use labels.
CodeView ZqCodeView[ZQ_CODES];
HWND hZqLabelText = nullptr;

namespace {

using zq::get_long;

// Stops at a zero unit or after n units. A unit of 256 or more becomes a question mark, so each
// unit still gives exactly one byte.
std::string narrow(const uint16_t* u, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n && u[i]; ++i)
        s.push_back(u[i] < 256 ? char(u[i]) : '?');
    return s;
}

// Widths of the text font's characters, each measured once: typing measures the caret's line
// after every key. The layer gives a new object a handle of its own, so a font or device context
// that changes brings a new handle and a fresh measure.
class CharWidths {
public:
    int width(HDC dc, HFONT font, uint8_t ch)
    {
        if (font != font_ || dc != dc_) {
            font_ = font;
            dc_ = dc;
            std::fill(std::begin(w_), std::end(w_), -1);
        }
        // -1 marks a character not measured yet, so a true width of 0 is remembered as well.
        if (w_[ch] < 0) {
            const HGDIOBJ old = SelectObject(dc, font);
            const char c = char(ch);
            SIZE sz{};
            GetTextExtentPoint32A(dc, &c, 1, &sz);
            SelectObject(dc, old);
            w_[ch] = sz.cx;
        }
        return w_[ch];
    }

private:
    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    int w_[256];
};

CharWidths char_widths;

// The buffer must hold ZQ_LABELMAX units: longer labels are cut to leave space for the closing
// zero.
int put(uint16_t* buf, const std::string& s)
{
    const int n = int(std::min<size_t>(s.size(), ZQ_LABELMAX - 1));
    for (int i = 0; i < n; ++i)
        buf[i] = uint8_t(s[size_t(i)]);
    buf[n] = 0;
    return n;
}

// The long label: the entry's format with its arguments; a text argument is cut so that the whole
// label fits.
std::string format(int code, const std::string& text, long number = 0)
{
    // The table text serves as the printf format, so its placeholders must match what is passed
    // here: %s comes before %d, and a text without %s is printed as it stands.
    const std::string fmt = narrow(ZqCodeView[code].fulltext, 50);
    // The 12 spare characters cover a printed int, which takes at most 11 with its sign. If the
    // limit were 64, a format of 10 characters would leave 63 - 22 = 41 for the argument. The
    // inner minimum keeps the unsigned subtraction from wrapping.
    const size_t room = ZQ_LABELMAX - 1 - std::min<size_t>(fmt.size() + 12, ZQ_LABELMAX - 1);
    const std::string arg = text.substr(0, room);
    char out[ZQ_LABELMAX * 2];
    if (fmt.find("%d") != std::string::npos && fmt.find("%s") != std::string::npos)
        std::snprintf(out, sizeof out, fmt.c_str(), arg.c_str(), int(number));
    else if (fmt.find("%s") != std::string::npos)
        std::snprintf(out, sizeof out, fmt.c_str(), arg.c_str());
    else
        std::snprintf(out, sizeof out, "%s", fmt.c_str());
    return out;
}

// Units in the code from unit `from` on: at most n of them, fewer when the code ends before.
std::string chars(const uint16_t* p, int32_t avail, size_t from, size_t n)
{
    // With avail 10 there are 5 units, so a request for 8 from unit 3 yields 2. The early return
    // keeps units - from from going below zero.
    const size_t units = size_t(avail / 2);
    if (from >= units)
        return {};
    return narrow(p + from, std::min(n, units - from));
}

const char* kSystem = "[system]";

// The long labels, one builder per kind of code.
std::string BuildBasicCode(const uint16_t* p) { return narrow(ZqCodeView[p[0]].fulltext, 50); }

// The number is in unit 1, the length of the text in unit 2 and the text itself from unit 3 on.
std::string BuildChapterNo(const uint16_t* p, int32_t avail) { return format(6, chars(p, avail, 3, p[2]), p[1]); }

std::string BuildManKern(const uint16_t* p)
{
    // Bit 0 of unit 1 marks the first value as absolute and bit 1 the second; a clear bit shows
    // that value as a percentage. These reads take no avail, so the builder may run only on a code
    // already found complete.
    char h[64], v[64];
    MakeFontMesurementString(h, get_long(p + 2), p[1] & 1);
    MakeFontMesurementString(v, get_long(p + 4), p[1] & 2);
    const std::string fmt = narrow(ZqCodeView[7].fulltext, 50);
    char out[ZQ_LABELMAX * 2];
    std::snprintf(out, sizeof out, fmt.c_str(), h, v);
    return out;
}

std::string BuildStyle(const uint16_t* p)
{
    // The code stores the container's reference, which is turned into a list index in place before
    // the name is looked up. Any step that fails gives the fixed text instead.
    uint32_t ref = uint32_t(get_long(p + 1));
    int32_t hl = 0;
    char name[260] = "";
    if (!hZqLabelText || !GetStyleListIndex(hZqLabelText, &ref) || dom_stylh(&hl) < 0 ||
        dom_styname(hl, ref, name) < 0)
        return "[Illegal Text Style!!]";
    return format(8, name);
}

// The shown text follows four header units and a first text of p[2] units: with p[2] 5 and p[3] 3
// it is units 9 to 11.
std::string BuildRef(const uint16_t* p, int32_t avail) { return format(18, chars(p, avail, 4 + size_t(p[2]), p[3])); }

std::string BuildRefMrk(const uint16_t* p, int32_t avail) { return format(19, chars(p, avail, 3, p[1])); }

std::string BuildRemark(const uint16_t* p, int32_t avail) { return format(26, chars(p, avail, 3, p[2])); }

std::string BuildLock(const uint16_t* p) { return format(28, p[1] == 0 ? "start" : "end"); }

std::string BuildReserved1(const uint16_t* p, int32_t avail)
{
    // Here p[2] counts bytes, hence the halving: a p[2] of 4 puts the text at unit (10 + 4) / 2 =
    // 7.
    return format(30, chars(p, avail, (10 + size_t(p[2])) / 2, p[3]));
}

std::string long_label(const uint16_t* p, int32_t avail)
{
    switch (p[0]) {
    case 6: return BuildChapterNo(p, avail);
    case 7: return BuildManKern(p);
    case 8: return BuildStyle(p);
    case 18: return BuildRef(p, avail);
    case 19: return BuildRefMrk(p, avail);
    case 26: return BuildRemark(p, avail);
    case 28: return BuildLock(p);
    case 30: return BuildReserved1(p, avail);
    default: return BuildBasicCode(p);
    }
}

}  // namespace

int BuildCommandString(uint16_t* buffer, int* length, const uint16_t* p, int32_t avail)
{
    *length = 0;
    // Every path returns 1, so callers go by the length: 0 means that nothing is shown for this
    // code.
    buffer[0] = 0;
    if (avail < 2)
        return 1;
    const uint16_t c = p[0];
    // A code whose fields are not all there gets no label of its own.
    const bool whole = c >= 32 || GetCodeSize(p, 0, avail) == zq::code_size(p, 0, avail);
    // Unit 1 of code 30 is read only when at least 4 bytes are there. With a zero in that unit the
    // code goes on to its own label.
    if (c == 0 || c == 16 || (c == 30 && whole && avail >= 4 && p[1] != 0)) {
        *length = put(buffer, kSystem);
        return 1;
    }
    // Characters, code 31 and incomplete codes are shown as their bare first unit. This also keeps
    // values of 32 and up from indexing the table below.
    if (c >= 32 || c == 31 || !whole) {
        buffer[0] = c;
        buffer[1] = 0;
        *length = 1;
        return 1;
    }
    const CodeView& e = ZqCodeView[c];
    // Mode 1 or an empty Text hides the code: it gets no width and is not painted.
    if (e.mode == 1 || e.Text[0] == 0)
        return 1;
    if (e.mode == 2) {
        *length = put(buffer, narrow(e.shorttext, 50));
        return 1;
    }
    *length = put(buffer, long_label(p, avail));
    return 1;
}

int GetCodeWidth(HDC dc, const uint16_t* p, int32_t avail)
{
    if (avail < 2)
        return 0;
    SIZE sz{};
    if (p[0] >= 32) {
        // A default width other than 0 applies to every character and skips measuring.
        if (ZqDefaultFontWidth)
            return ZqDefaultFontWidth;
        return char_widths.width(dc, hZqDefaultFont ? hZqDefaultFont : HFONT(GetStockObject(SYSTEM_FONT)),
                                 uint8_t(p[0]));
    }
    uint16_t label[ZQ_LABELMAX];
    int n = 0;
    BuildCommandString(label, &n, p, avail);
    if (n == 0)
        return 0;
    const std::string s = narrow(label, size_t(n));
    const HGDIOBJ old = SelectObject(dc, hZqCodeFont ? hZqCodeFont : GetStockObject(SYSTEM_FONT));
    GetTextExtentPoint32A(dc, s.data(), int(s.size()), &sz);
    SelectObject(dc, old);
    return sz.cx;
}

void PaintCommand(HDC dc, const uint16_t* p, int32_t avail, int mode)
{
    if (avail < 2)
        return;
    uint16_t label[ZQ_LABELMAX];
    int n = 0;
    BuildCommandString(label, &n, p, avail);
    if (n == 0)
        return;
    const bool character = p[0] >= 32;
    // Characters share the colours of one entry, while codes below 32 index the table directly.
    const CodeView& e = ZqCodeView[character ? ZQ_NORMALTEXT : p[0]];
    const HFONT f = character ? hZqDefaultFont : hZqCodeFont;
    const HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    // Mode 1 takes the normal colours and any other mode the block colours.
    SetTextColor(dc, mode == 1 ? e.front : e.blockfront);
    SetBkColor(dc, mode == 1 ? e.back : e.blockback);
    SetBkMode(dc, OPAQUE);
    const std::string s = narrow(label, size_t(n));
    TextOutA(dc, 0, 0, s.data(), int(s.size()));
    // Only the font is put back; the colours and the background mode stay set in the device
    // context.
    SelectObject(dc, old);
}

int CompareCodes(const uint16_t* a, int32_t availa, const uint16_t* b, int32_t availb)
{
    // A missing code or one shorter than a unit equals nothing, not even itself.
    if (!a || !b || availa < 2 || availb < 2 || a[0] != b[0])
        return 0;
    const uint16_t c = a[0];
    if (c >= 32)
        return 1;
    switch (c) {
    // These match by their number alone, whatever their other units hold.
    case 1: case 2: case 3: case 4: case 5: case 9: case 10: case 11: case 13: case 21: case 22: case 23:
    case 27: case 28: case 29:
        return 1;
    case 8:
        return availa >= 4 && availb >= 4 && a[1] == b[1];
    default: {
        // The remaining codes must agree in size and in every byte. Sizes are compared first, so
        // memcmp reads no further than either code reaches.
        const int32_t ka = GetCodeSize(a, 0, availa), kb = GetCodeSize(b, 0, availb);
        return ka == kb && std::memcmp(a, b, size_t(ka)) == 0;
    }
    }
}
