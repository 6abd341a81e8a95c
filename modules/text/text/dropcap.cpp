// Drop capitals: the first characters of a paragraph, marked as a block, set large and indented
// into the following lines. A drop-cap code goes in front of them and a style code gives them
// their own height (absolute, or so that they span a number of lines); a second style code behind
// them keeps the style of the text that follows. A drop capital goes in whole or not at all.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/services.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

using ltx::get_be16;
using ltx::get_be32;
using ltx::put_be32;

constexpr int32_t kRefused = -900;  // a block holding control codes: ends without a word
constexpr int32_t kBadValue = -21;
constexpr int16_t kDigits = 3;
// The size at which characters are measured, and the fixed-point unit of the scale in
// calc_fheight.
constexpr int32_t kNominal = 16384;
// kHeightRef masks the two bits that say which measure of the font a style's height refers to:
// body, capitals, or for other values the font's dheight.
constexpr uint32_t kHeightRef = 0x00C00000, kBodyRef = 0x00400000, kCapRef = 0x00800000;
constexpr uint32_t kCode = sizeof(CCS_DROPCAP), kStyle = sizeof(CCS_STYLE);
// How much of a ruler code calc_fheight copies; it needs the flags at byte 4 and the line spacing
// at byte 8.
constexpr uint32_t kRulerHead = 42;

// Gives 1 for zero or a negative n.
int64_t pow10(int16_t n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The inserted codes and the style links made for them, taken back in reverse order when a later
// step fails.
struct Edits {
    int32_t htxt;
    struct Piece {
        // Counted from the start of the text, as it stood when the code went in.
        int32_t at;
        uint32_t len;
        int32_t hsty;  // linked for this code, 0 none
    };
    std::vector<Piece> done;

    // Puts in n bytes at text offset at and records them for undo. The text's place in its block
    // is asked for at each edit and not kept, so a shift of it between edits does no harm. If the
    // bytes cannot be written the gap is closed again and nothing is recorded, which leaves a link
    // in hsty for the caller to drop.
    int32_t insert(int32_t at, const uint8_t* b, uint32_t n, int32_t hsty)
    {
        uint32_t off = 0;
        int32_t r = txt_info(htxt, nullptr, &off);
        if (r < 0 || (r = emm_ins(htxt, off + uint32_t(at), n, nullptr)) < 0)
            return r;
        if ((r = emm_put(htxt, off + uint32_t(at), n, b)) < 0) {
            emm_del(htxt, off + uint32_t(at), n);
            return r;
        }
        done.push_back({at, n, hsty});
        return 0;
    }
    void undo()
    {
        // Each offset holds for the text as it was before the later insertions, so the last one
        // must go first. The front style code sits at the same offset as the drop-cap code it
        // pushed back; once it is removed, that offset is right again.
        for (auto p = done.rbegin(); p != done.rend(); ++p) {
            uint32_t off = 0;
            if (txt_info(htxt, nullptr, &off) >= 0)
                emm_del(htxt, off + uint32_t(p->at), p->len);
            if (p->hsty)
                dsm_aunlink(p->hsty, htxt);
        }
        done.clear();
    }
};

// The style code at soffset: its style object and the style's data.
int32_t get_style_info(int32_t htxt, int32_t soffset, int32_t* phsty, STYD* pstyd)
{
    // The lock lasts for this inner block, so it is released before the text object is read
    // through emm_get.
    uint32_t idx = 0;
    {
        const ltx::TextLock t(htxt);
        if (t.status() < 0)
            return t.status();
        // The sum is made in 64 bits so that a large offset cannot wrap past the size test, and
        // the byte must be a style code before a number is read from it.
        if (soffset < 0 || uint64_t(soffset) + kStyle > t.size() || t.data()[soffset] != CC_STYLE)
            return kBadValue;
        idx = uint32_t(get_be32(t.data() + soffset + 2));
    }
    TXT head{};
    int32_t r = emm_get(htxt, 0, sizeof head, &head);
    if (r < 0)
        return r;
    // A negative number read from the code has become a huge unsigned one and is refused here too.
    if (idx >= head.nsty)
        return kBadValue;
    // The table of 4-byte style handles starts right behind the TXT head, so style 3 is at
    // sizeof(TXT) + 12.
    if ((r = emm_get(htxt, uint32_t(sizeof(TXT)) + 4 * idx, 4, phsty)) < 0)
        return r;
    return emm_get(*phsty, sizeof(GSH), sizeof(STYD), pstyd);
}

// The font record of a style.
int32_t style_font(const STYD& sd, int32_t* phfnt, FNT* pf)
{
    int32_t hfl = 0;
    int32_t r = dom_fntlh(&hfl, nullptr);
    if (r >= 0 && !hfl)
        r = kBadValue;
    if (r >= 0)
        r = dsm_lstsub(hfl, sd.fntnum, phfnt);
    if (r >= 0 && pf)
        r = emm_get(*phfnt, 0, sizeof *pf, pf);
    return r < 0 ? r : 0;
}

// A style code with sd at soff (the style found or made in the document and linked to the text).
int32_t insert_style(Edits* e, int32_t soff, const STYD* pstyd)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_write(e->htxt, &p, &size);
    if (r < 0)
        return r;
    uint8_t* pt = nullptr;
    uint32_t off = 0, num = 0;
    r = txt_style(e->htxt, pstyd, nullptr, 0, &pt, &off, &num, nullptr);
    // Write access ends before the result is looked at, so the failing path gives it up as well.
    emm_ewrite(e->htxt);
    if (r < 0)
        return r;
    // The link's style, for taking the link back.
    int32_t hsty = 0;
    // txt_style gives the style's number in the text, but dsm_aunlink needs the handle, so it is
    // fetched from the table.
    if ((r = emm_get(e->htxt, uint32_t(sizeof(TXT)) + 4 * num, 4, &hsty)) < 0)
        return r;
    uint8_t code[kStyle] = {CC_STYLE, 0};
    // The number goes to byte 2, where get_style_info reads it.
    put_be32(code + 2, int32_t(num));
    // A failed insert leaves no record for undo, so the new link is dropped here.
    if ((r = e->insert(soff, code, kStyle, hsty)) < 0)
        dsm_aunlink(hsty, e->htxt);
    return r;
}

// Decides whether the block can be worked on and fills the dialog's values. An empty or reversed
// range, more than 255 bytes, or any byte below 32 is refused. A new capital starts with the
// absolute size selected, at 48 in the font measure, with 3 lines as the alternative and a
// distance of 3.
int32_t check_block(const MXFP_LE_INFO* pinfo, DCPB* pp)
{
    const ltx::TextLock t(pinfo->htxt);
    if (t.status() < 0)
        return t.status();
    const int32_t s = pinfo->blstart.toff, e = pinfo->blend.toff;
    if (s < 0 || e <= s || uint32_t(e) > t.size())
        return kRefused;
    const uint8_t* pt = t.data();
    // A block that starts on a drop-cap code means changing an existing capital: newdrop is 0 and
    // the distance is read from byte 10 of that code.
    if (pt[s] == CC_RESVD1 && uint32_t(s) + kCode <= t.size() && pt[s + 1] == 0) {
        *pp = DCPB{0, 0, 0, 0, get_be32(pt + s + 10), {}};
        return 0;
    }
    // The code counts its characters in one byte.
    if (e - s > 255 || std::any_of(pt + s, pt + e, [](uint8_t c) { return c < 32; }))
        return kRefused;
    *pp = DCPB{1, 1, uint32_t(mca_m(48, MEA_FONT, MEA_BASE, 0, 0)), 3, mca_m(3, MEA_FONT, MEA_BASE, 0, 0), {}};
    return 0;
}

// For a new capital, inserts the drop-cap code in front of the characters and leaves the box
// around them in pp->bbox, whose height set_style needs for a size in lines. It must therefore run
// before set_style.
int32_t set_dropcap(const MXFP_LE_INFO* pinfo, DCPB* pp, Edits* e)
{
    int32_t hsty = 0;
    STYD sd{};
    int32_t r = get_style_info(pinfo->htxt, pinfo->blstart.soff, &hsty, &sd);
    if (r < 0)
        return r;
    const int32_t s = pinfo->blstart.toff, n = pinfo->blend.toff - s;
    // The distance is overwritten in place. The text keeps its length and nothing is recorded in
    // Edits, so undo has nothing to take back for this case.
    if (!pp->newdrop) {
        uint8_t d[4];
        put_be32(d, pp->dist);
        uint32_t off = 0;
        if ((r = txt_info(pinfo->htxt, nullptr, &off)) < 0)
            return r;
        return emm_put(pinfo->htxt, off + uint32_t(s) + 10, 4, d);
    }
    // Copied before the insertion below moves the characters back by kCode bytes.
    std::vector<uint8_t> chars(static_cast<size_t>(n));
    uint32_t off = 0;
    if ((r = txt_info(pinfo->htxt, nullptr, &off)) < 0 ||
        (r = emm_get(pinfo->htxt, off + uint32_t(s), uint32_t(n), chars.data())) < 0)
        return r;
    // Byte 4 holds the number of characters, which is why check_block stops at 255. The distance
    // follows at byte 10.
    uint8_t code[kCode] = {CC_RESVD1, 0, 0, 8, uint8_t(n), 0, 0, 0, 0, 0};
    put_be32(code + 10, pp->dist);
    if ((r = e->insert(s, code, kCode, 0)) < 0)
        return r;
    int32_t hfnt = 0;
    if ((r = style_font(sd, &hfnt, nullptr)) < 0)
        return r;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Fonts count characters from the blank, so code 65 is number 33. check_block has refused
        // codes below 32, which would give a negative number.
        FKD k{int16_t(chars[i] - 32), hfnt, uint32_t(kNominal), uint32_t(kNominal), 0};
        CLR b{};
        if ((r = fnt_chbbox(&k, &b, nullptr, 0)) < 0)
            return r;
        // The first box is taken as it is; joining it to the zeroed one would draw the origin into
        // the result.
        if (i == 0) {
            pp->bbox = b;
            continue;
        }
        // Joins the boxes in 64 bits, since position plus size may exceed 32. Boxes from 0 with
        // width 10 and from 8 with width 12 give one from 0 with width 20.
        const int64_t x0 = std::min<int64_t>(pp->bbox.x, b.x), y0 = std::min<int64_t>(pp->bbox.y, b.y);
        const int64_t x1 = std::max<int64_t>(int64_t(pp->bbox.x) + pp->bbox.w, int64_t(b.x) + b.w);
        const int64_t y1 = std::max<int64_t>(int64_t(pp->bbox.y) + pp->bbox.h, int64_t(b.y) + b.h);
        pp->bbox = CLR{int32_t(x0), int32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
    }
    return 0;
}

// Puts a style code on each side of the capital. The rear one goes in first, so its offset has to
// allow for the drop-cap code alone. The result is style code, drop-cap code, characters, style
// code.
int32_t set_style(const MXFP_LE_INFO* pinfo, const DCPB* pp, Edits* e)
{
    int32_t hsty = 0;
    STYD sd{};
    int32_t r = get_style_info(pinfo->htxt, pinfo->blstart.soff, &hsty, &sd);
    if (r < 0)
        return r;
    // The text behind the capital keeps its style.
    if ((r = insert_style(e, pinfo->blend.toff + int32_t(kCode), &sd)) < 0)
        return r;
    // An absolute size replaces the height and leaves the style's own reference measure in force.
    if (pp->abssel) {
        sd.fheight = pp->abssize;
    } else {
        uint32_t h = 0;
        if ((r = calc_fheight(pinfo->htxt, pinfo->blstart.roff, pinfo->blstart.soff, pp->relsize,
                              int32_t(pp->bbox.h), &h)) < 0)
            return r;
        sd.fheight = h;
        // calc_fheight gives a body height, so the reference must be switched to the body; with
        // the old bits the same number would mean another size.
        sd.flags = (sd.flags & ~kHeightRef) | kBodyRef;
    }
    // Inserted at the block's start, this code lands in front of the drop-cap code that
    // set_dropcap put there.
    return insert_style(e, pinfo->blstart.toff, &sd);
}

}  // namespace

// Writes a whole number as a decimal with ndig places: 12345 with 3 is 12.345. With no places it
// is written as it stands.
std::string lt_fixtoa(int64_t value, int16_t ndig)
{
    if (ndig <= 0)
        return std::to_string(value);
    // Exact: the value stays far below 2^53.
    char buf[64] = {};
    return FloatToStr(buf, double(value) / double(pow10(ndig)), ndig);
}

// Reads a decimal as a whole number of 10^-ndig units, with point or comma. "1,5" with 3 digits
// reads 1, then 15, then is filled up to 1500. Places beyond ndig are dropped without rounding, so
// "2.3456" gives 2345. Reading stops at the first other character, and text without digits gives
// 0.
int64_t lt_atofix(const char* s, int16_t ndig)
{
    // Capping at 2^52 after each digit keeps the next multiplication by 10 within 64 bits, however
    // long the input.
    constexpr int64_t kMax = int64_t(1) << 52;
    while (*s == ' ')
        ++s;
    const bool negative = *s == '-';
    if (negative)
        ++s;
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        v = std::min(v * 10 + (*s - '0'), kMax);
    int16_t n = 0;
    if (*s == '.' || *s == ',')
        for (++s; n < ndig && *s >= '0' && *s <= '9'; ++s, ++n)
            v = std::min(v * 10 + (*s - '0'), kMax);
    for (; n < ndig; ++n)
        v = std::min(v * 10, kMax);
    return negative ? -v : v;
}

// Writes value, given in inMeas, as a decimal in outMeas into buf and returns buf, which the
// caller must make large enough.
char* FormatValue(int32_t value, int16_t inMeas, int16_t outMeas, int16_t numDigits, char* buf)
{
    numDigits = std::clamp<int16_t>(numDigits, 0, 5);
    const int64_t p = pow10(numDigits);
    int64_t v = int64_t(value) * p;
    if (inMeas != outMeas) {
        const MeasureSlotGuard keep(outMeas);
        // The conversion gives whole numbers, so the target measure's divisor is enlarged by p for
        // this one call and the decimals survive as digits: with three places, 1.5 comes back as
        // 1500. keep holds the factors the measure had before.
        mca_mset(outMeas, keep.mul(), int32_t(std::min<int64_t>(int64_t(keep.div()) * p, 0x7FFFFFFF)));
        v = mca_m(value, inMeas, outMeas, 0, 0);
    }
    const std::string s = lt_fixtoa(v, numDigits);
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return buf;
}

// The reverse of FormatValue: reads a decimal in inMeas and gives whole units of outMeas.
int32_t ExtractValue(const char* str, int16_t inMeas, int16_t outMeas, int16_t numDigits)
{
    numDigits = std::clamp<int16_t>(numDigits, 0, 3);
    // Brings the number to thousandths whatever numDigits is: "12.5" with one digit is read as 125
    // and becomes 12500. The clamp makes it fit the 32-bit argument of mca_m.
    const int64_t milli = std::clamp<int64_t>(lt_atofix(str, numDigits) * pow10(int16_t(3 - numDigits)),
                                              -0x7FFFFFFF, 0x7FFFFFFF);
    // Between equal measures the fraction is cut off, so 12500 thousandths give 12.
    if (inMeas == outMeas)
        return int32_t(milli / 1000);
    const MeasureSlotGuard keep(inMeas);
    // The thousandfold divisor takes the thousandths out again during the conversion, so the
    // fraction still counts in the result.
    mca_mset(inMeas, keep.mul(), int32_t(std::min<int64_t>(int64_t(keep.div()) * 1000, 0x7FFFFFFF)));
    return mca_m(int32_t(milli), inMeas, outMeas, 0, 0);
}

// Finds the body height at which a box measured as boxheight at the nominal size spans lncnt
// lines, from the top of the capitals in the first line to the baseline of the last. The wanted
// height is worked out from the ruler at roff and the style at soff, then multiplied by body_units
// / boxheight. *pfheight is written on success only.
int32_t calc_fheight(int32_t htxt, int32_t roff, int32_t soff, uint32_t lncnt, int32_t boxheight, uint32_t* pfheight)
{
    // The head is copied so that the lock can end before get_style_info takes its own.
    uint8_t rul[kRulerHead] = {};
    {
        const ltx::TextLock t(htxt);
        if (t.status() < 0)
            return t.status();
        if (roff < 0 || uint64_t(roff) + kRulerHead > t.size() || t.data()[roff] != CC_RULER)
            return kBadValue;
        std::memcpy(rul, t.data() + roff, kRulerHead);
    }
    int32_t hsty = 0, hfnt = 0;
    STYD sd{};
    FNT f{};
    int32_t r = get_style_info(htxt, soff, &hsty, &sd);
    if (r < 0 || (r = style_font(sd, &hfnt, &f)) < 0)
        return r;
    const int32_t body_units = f.botline - f.topline, cap_units = f.baseline - f.ascline;
    const uint32_t ref = sd.flags & kHeightRef;
    // m is the font measure that sd.fheight stands for, which makes fheight / m the size of one
    // font unit.
    const int32_t m = ref == kBodyRef ? body_units : ref == kCapRef ? cap_units : f.dheight;
    // Besides guarding the divisions, this refuses zero lines, for which lncnt - 1 would wrap to a
    // huge number.
    if (m <= 0 || boxheight <= 0 || body_units <= 0 || lncnt == 0)
        return kBadValue;
    // With fheight 1000 meaning a body of 800 units and capitals of 600, scale is 20480, cap 750
    // and body 1000.
    const uint32_t scale = mca_uqmul(sd.fheight, kNominal, m);
    const uint32_t cap = mca_uqmul(scale, cap_units, kNominal), body = mca_uqmul(scale, body_units, kNominal);
    const uint16_t flags = get_be16(rul + 4);
    int64_t line = get_be32(rul + 8);
    // A relative spacing is a share of the style's height.
    if (!(flags & RUL_LOFF))
        line = int64_t(sd.fheight) * line / 100000;
    // With flag 0x0001 the spacing runs from baseline to baseline, otherwise it is added to the
    // body height. For 3 lines with cap 750, a spacing of 1200 gives 2 * 1200 + 750 = 3150; with
    // body 1000, an added 200 gives the same.
    const int64_t height = (flags & 0x0001) ? int64_t(lncnt - 1) * line + cap : (line + body) * int64_t(lncnt - 1) + cap;
    if (height <= 0 || height > 0x7FFFFFFF)
        return kBadValue;
    *pfheight = mca_uqmul(uint32_t(height), body_units, boxheight);
    return 0;
}

// Checks the block, asks for the values, edits the text, then updates the layout. Up to the
// dialog's OK the text is untouched, so the early returns need no undo.
int32_t fnc_dropcap()
{
    D_TED* pdt = lg_d();
    MXFP_LE_INFO info{};
    int32_t r = lg_xfunc(0, &info);
    if (r < 0)
        return r;
    if (!info.htxt || !info.blstart.hfrh) {
        mst_alert(IDD_NOBLOCK - 32000);
        return LT_ECANCEL;
    }
    DCPB pp{};
    // A refused block ends as a cancel without an alert, while real errors are passed on.
    if ((r = check_block(&info, &pp)) < 0)
        return r == kRefused ? LT_ECANCEL : r;
    if (DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_DROPCAP), wh_doc, DropCapDlg, reinterpret_cast<LPARAM>(&pp)) !=
        IDOK)
        return LT_ECANCEL;
    Edits e{info.htxt, {}};
    r = set_dropcap(&info, &pp, &e);
    if (r >= 0 && pp.newdrop)
        r = set_style(&info, &pp, &e);
    // Takes back the codes of both steps, so a failure in set_style removes the drop-cap code as
    // well.
    if (r < 0) {
        e.undo();
        return r;
    }
    const int32_t s = info.blstart.toff, n = info.blend.toff - s;
    const uint32_t grown = pp.newdrop ? kCode + 2 * kStyle : 0;
    // A new capital reports the n characters as grown by one drop-cap code and two style codes. A
    // changed distance reports the code at its old length, with no style change.
    const TMD m = pp.newdrop ? TMD{s, uint32_t(n), uint32_t(n) + grown, CHG_BREAK | CHG_STYLE}
                             : TMD{s, kCode, kCode, CHG_BREAK};
    if ((r = lf_update(pdt, &m, 0)) < 0)
        return r;
    // The block keeps the capital and its drop-cap code, inside the two style codes.
    if (pp.newdrop && pdt->state == TS_TEXT && (r = llb_set(pdt, s + int32_t(kStyle), s + n + int32_t(kCode + kStyle))) < 0 &&
        r != LT_EOUTSIDE)
        return r;
    return 0;
}

INT_PTR CALLBACK DropCapDlg(HWND hdlg, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; WM_COMMAND tests for that.
    auto* pp = reinterpret_cast<DCPB*>(GetWindowLongA(hdlg, GWLP_USERDATA));
    char buf[64] = {};
    switch (uMessage) {
    case WM_INITDIALOG:
        SetWindowLongA(hdlg, GWLP_USERDATA, lParam);
        pp = reinterpret_cast<DCPB*>(lParam);
        fom_formadj(hdlg, -1);
        if (pp->newdrop) {
            // The radio button decides which size field can be edited: 5 for the height, 6 for the
            // number of lines.
            CheckRadioButton(hdlg, 3, 4, pp->abssel ? 3 : 4);
            EnableWindow(GetDlgItem(hdlg, 5), pp->abssel != 0);
            EnableWindow(GetDlgItem(hdlg, 6), pp->abssel == 0);
            SetDlgItemTextA(hdlg, 5, FormatValue(int32_t(pp->abssize), MEA_BASE, MEA_FONT, kDigits, buf));
            SetDlgItemInt(hdlg, 6, pp->relsize, FALSE);
        } else {
            // On an existing capital the distance alone can be changed, so the size controls are
            // disabled.
            for (int id = 3; id <= 6; ++id)
                EnableWindow(GetDlgItem(hdlg, id), FALSE);
        }
        SetDlgItemTextA(hdlg, 7, mca_mname(MEA_FONT));
        SetDlgItemTextA(hdlg, 10, mca_mname(MEA_FONT));
        SetDlgItemTextA(hdlg, 9, FormatValue(pp->dist, MEA_BASE, MEA_FONT, kDigits, buf));
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Enter and Escape arrive with the same zero high word as a button click, so they pass
        // this test.
        if (HIWORD(wParam) != BN_CLICKED || !pp)
            return FALSE;
        if (id == 3 || id == 4) {
            CheckRadioButton(hdlg, 3, 4, id);
            EnableWindow(GetDlgItem(hdlg, 5), id == 3);
            EnableWindow(GetDlgItem(hdlg, 6), id == 4);
        } else if (id == IDOK) {
            // A capital of up to a metre or of 1 to 100 lines, at most 100 mm from the text; the
            // value alert refuses anything else.
            const OVR_MNUM size{OVT_MNUM, 5, 0, MEA_BASE, MEA_FONT, kDigits, 1};
            const OVR_NUMBER lines{OVT_NUMBER, 6, 0, 0, 1};
            const OVR_MNUM dist{OVT_MNUM, 9, 0, MEA_BASE, MEA_FONT, kDigits, 0};
            const FHRANGE ranges[] = {{5, 0, mst_mm(1000)}, {6, 1, 100}, {9, -mst_mm(100), mst_mm(100)}};
            // The checks come before anything is stored. If one fails the box stays open and *pp
            // is unchanged.
            if (!fom_chkvalue(hdlg, &size, &ranges[0]) || !fom_chkvalue(hdlg, &lines, &ranges[1]) ||
                !fom_chkvalue(hdlg, &dist, &ranges[2]))
                return TRUE;
            if (pp->newdrop) {
                pp->abssel = IsDlgButtonChecked(hdlg, 3) == BST_CHECKED;
                GetDlgItemTextA(hdlg, 5, buf, sizeof buf);
                // A negative height is raised to 0 first, as it would turn into a huge unsigned
                // number.
                pp->abssize = uint32_t(std::max(ExtractValue(buf, MEA_FONT, MEA_BASE, kDigits), 0));
                pp->relsize = GetDlgItemInt(hdlg, 6, nullptr, FALSE);
            }
            GetDlgItemTextA(hdlg, 9, buf, sizeof buf);
            pp->dist = ExtractValue(buf, MEA_FONT, MEA_BASE, kDigits);
            EndDialog(hdlg, IDOK);
        } else if (id == IDCANCEL) {
            // *pp keeps its values, and fnc_dropcap returns before it edits the text.
            EndDialog(hdlg, IDCANCEL);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}
