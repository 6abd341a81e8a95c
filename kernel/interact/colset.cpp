// Colour values as text and the module bar's colour element. A direct colour is shown and typed
// as its components in percent in the colour system it was entered in ("C10 Y20 M30 K40");
// systems other than RGB and grey are converted by the colour separation module, and without it a
// colour shows as RGB (grey stays grey). The colour element lists the user colour, "no colour"
// and the colours of the list in force.

#include "interact/colset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "resource.h"
#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/mbox.h"
#include "vxk/module.h"
#include "vxk/startup.h"
#include "vxk/ted.h"

namespace {

constexpr int32_t kRGB = 0, kIHS = 1, kCYM = 2, kCYMK = 3, kGrey = 4;

constexpr int16_t kAlertNoSeparation = 67;
constexpr int16_t kAlertMixed = 93;
constexpr int16_t kAlertBadChar = 94;
constexpr int16_t kAlertBadValue = 95;
constexpr int16_t kAlertTwice = 96;

constexpr int32_t kFull = 1000;      // 100.0 %
constexpr int32_t kFullHue = 3600;   // 360.0 degrees
constexpr size_t kNameLen = 260;     // a colour's name or text with its terminator

// The separation module's id: given, or looked up when negative.
int32_t separation(int32_t colsep) { return colsep < 0 ? evn_mfind(vx_fourcc("xCOL"), nullptr) : colsep; }

int32_t colour_module() { return static_cast<int32_t>(vx_fourcc("@COL")); }

// The system a conversion works in: 5 counts as grey, 7 as RGB.
int32_t effective(int32_t system) { return system == 5 ? kGrey : system == 7 ? kRGB : system; }

// ---- the parser's letters ----

struct Letter {
    char c;
    int32_t system;
    int idx;  // component as col_get_coldef counts it
};
constexpr Letter letters[] = {
    {'R', kRGB, 1}, {'G', kRGB, 2}, {'B', kRGB, 3}, {'C', kCYM, 1}, {'Y', kCYM, 2},
    {'M', kCYM, 3}, {'K', kCYMK, 0}, {'I', kIHS, 1}, {'H', kIHS, 2}, {'S', kIHS, 3},
};

const Letter* letter_of(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Letter& l : letters)
        if (l.c == c)
            return &l;
    return nullptr;
}

// The byte (or, for -1, the hue word) of component idx in a system.
int component_byte(int32_t system, int idx)
{
    switch (system) {
    case kRGB:
    case kCYM:
    case kCYMK:
    case kGrey: return idx;
    case kIHS: return idx == 1 ? 0 : idx == 2 ? -1 : idx == 3 ? 1 : -2;
    case 5: return 3;
    default: return -2;  // none
    }
}

// Components as the text lists them.
struct Shown {
    char letter;
    int idx;
};
constexpr Shown shown_rgb[] = {{'R', 1}, {'G', 2}, {'B', 3}};
constexpr Shown shown_ihs[] = {{'I', 1}, {'H', 2}, {'S', 3}};
constexpr Shown shown_cymk[] = {{'C', 1}, {'Y', 2}, {'M', 3}, {'K', 0}};
constexpr Shown shown_grey[] = {{0, 3}};

// Tenths written whole when the tenths digit is 0, else with one decimal.
size_t put_value(char* p, size_t room, char letter, uint32_t tenths)
{
    char num[24];
    if (tenths % 10)
        std::snprintf(num, sizeof num, "%u.%u", tenths / 10, tenths % 10);
    else
        std::snprintf(num, sizeof num, "%u", tenths / 10);
    const int n = letter ? std::snprintf(p, room, "%c%s", letter, num) : std::snprintf(p, room, "%s", num);
    return n < 0 ? 0 : std::min(static_cast<size_t>(n), room - 1);
}

// ---- the colour element ----

constexpr int kRows = 18;
constexpr int kListRows = 16;
constexpr size_t kRowText = 14;
constexpr int32_t kChoiceUser = -2, kChoiceNone = -1;

// The user colour as text in the value popup.
constexpr int16_t kFreeText = 27;
char fcol_txt[kFreeText + 1];
char fcol_valid[2] = "x";  // free text
TED fcol_ted = [] {
    TED t{};
    t.ptext = fcol_txt;
    t.pvalid = fcol_valid;
    t.txtlen = kFreeText;
    t.x = -1;
    return t;
}();

int32_t choice_of(const MB_COLOR* p) { return p->t[1].pted ? p->t[1].pted->n : kChoiceUser; }
void set_choice(MB_COLOR* p, int32_t c)
{
    if (p->t[1].pted)
        p->t[1].pted->n = c;
}

// A row's text: at most 14 characters padded with blanks (never beyond what the field holds).
void put_row(MB_COLOR* p, int row, const char* text)
{
    TED* t = p->t[row].pted;
    if (!t || !t->ptext)
        return;
    size_t room = kRowText;
    if (t->txtlen > 0)
        room = std::min(room, static_cast<size_t>(t->txtlen));
    const size_t n = std::min(std::strlen(text), room);
    std::memcpy(t->ptext, text, n);
    std::memset(t->ptext + n, ' ', room - n);
    t->ptext[room] = 0;
}

// The row showing the choice, -1 when it is scrolled out of view.
int16_t row_of(const MB_COLOR* p, int32_t choice)
{
    if (choice == kChoiceUser)
        return 0;
    if (choice == kChoiceNone)
        return 1;
    const int32_t row = choice - p->sld.slindex + 2;
    return row >= 2 && row < p->sld.nobj + 2 ? static_cast<int16_t>(row) : int16_t{-1};
}

// Counts the list in force and keeps rows, first shown colour and choice inside it.
int32_t recount(MB_COLOR* p)
{
    uint32_t n = 0;
    const int32_t r = dom_ncolor(0, &n);
    if (r < 0)
        return r;
    p->sld.nentry = static_cast<int32_t>(n);
    if (p->sld.nobj <= 0 || p->sld.nobj > kListRows)
        p->sld.nobj = kListRows;
    p->sld.slindex = std::clamp(p->sld.slindex, 0, std::max(p->sld.nentry - p->sld.nobj, 0));
    if (choice_of(p) >= p->sld.nentry)
        set_choice(p, p->sld.nentry > 0 ? p->sld.nentry - 1 : kChoiceUser);
    p->sel = row_of(p, choice_of(p));
    return 0;
}

// Counts again and fills the rows' texts.
int32_t refresh(MB_COLOR* p, int32_t colsep)
{
    int32_t r = recount(p);
    if (r < 0)
        return r;
    for (int row = 0; row < kRows; ++row)
        put_row(p, row, "");
    char text[kNameLen];
    if ((r = rdef_to_txt(text, p->col[0], kRowText, colsep)) < 0)
        return r;
    put_row(p, 0, text);
    put_row(p, 1, fom_frstr(IDS_NOCOLOR));
    for (int32_t row = 2; row < p->sld.nobj + 2 && p->sld.slindex + row - 2 < p->sld.nentry; ++row) {
        text[0] = 0;
        if ((r = dom_colname(0, static_cast<uint32_t>(p->sld.slindex + row - 2), text)) < 0)
            return r;
        put_row(p, row, text);
    }
    return 0;
}

}  // namespace

// ---- conversions ----

uint8_t calc_ins(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint8_t>((30000u * r + 59000u * g + 11000u * b + 50000u) / 100000u);
}

void invert_col(int32_t system, COLDEF* c)
{
    switch (system) {
    case kCYM:
        for (int i = 1; i < 4; ++i)
            c->bytes[i] = static_cast<uint8_t>(255 - c->bytes[i]);
        break;
    case kCYMK:
        for (uint8_t& v : c->bytes)
            v = static_cast<uint8_t>(255 - v);
        break;
    case kGrey: c->i.k = static_cast<uint8_t>(255 - c->i.k); break;
    default: break;
    }
}

int32_t rdef_to_std(int32_t xid, int32_t system, const RDEF* prdef, COLDEF* pcoldef)
{
    if (system == 6)
        return 0;
    system = effective(system);
    if (xid && system != kRGB) {
        MXFP_CS_CONV cv{};
        cv.sformat = kRGB;
        cv.dformat = system;
        cv.src.rgb = {0, prdef->red, prdef->green, prdef->blue};
        const int32_t r = xmd_xfunc(xid, 2, &cv);
        if (r < 0)
            return r;
        *pcoldef = cv.dst;
    } else {
        std::memcpy(pcoldef->bytes, prdef, sizeof(RDEF));
        if (system == kGrey)
            pcoldef->i.k = calc_ins(prdef->red, prdef->green, prdef->blue);
    }
    invert_col(system, pcoldef);
    return 0;
}

int32_t std_to_rdef(int32_t xid, int32_t system, const COLDEF* pcoldef, RDEF* prdef)
{
    if (system == 6)
        return 0;
    system = effective(system);
    COLDEF c = *pcoldef;
    invert_col(system, &c);
    RDEF out{};
    if (xid && system != kRGB) {
        MXFP_CS_CONV cv{};
        cv.sformat = system;
        cv.dformat = kRGB;
        cv.src = c;
        const int32_t r = xmd_xfunc(xid, 2, &cv);
        if (r < 0)
            return r;
        out.view = static_cast<uint8_t>(system);
        out.red = cv.dst.rgb.r;
        out.green = cv.dst.rgb.g;
        out.blue = cv.dst.rgb.b;
    } else if (system == kGrey) {
        out.view = kGrey;
        out.red = out.green = out.blue = c.i.k;
    } else {
        out.red = c.bytes[1];
        out.green = c.bytes[2];
        out.blue = c.bytes[3];
    }
    *prdef = out;
    return 0;
}

int32_t col_get_coldef(int32_t system, int idx, const COLDEF* pcoldef)
{
    const int b = component_byte(system, idx);
    if (b == -1)
        return pcoldef->ihs.h;
    return b >= 0 && b < 4 ? pcoldef->bytes[b] : 0;
}

int32_t std_to_perc(int32_t system, int idx, const COLDEF* pcoldef)
{
    const int32_t v = col_get_coldef(system, idx, pcoldef);
    return component_byte(system, idx) == -1 ? v / 10 : (v * 1000 + 127) / 255;
}

int32_t perc_to_std(int32_t system, int idx, int32_t value)
{
    // Kept in range first: 150 % would wrap in a byte.
    if (component_byte(system, idx) == -1)
        return std::clamp(value, 0, kFullHue) * 10;
    return (std::clamp(value, 0, kFull) * 255 + 500) / 1000;
}

// ---- text ----

int32_t rdef_to_txt(char* ptxt, RDEF rdef, size_t maxsize, int32_t colsep)
{
    colsep = separation(colsep);
    int32_t system = rdef.view;
    if (system > kGrey)
        system = kGrey;
    if (!colsep && system != kGrey)
        system = kRGB;
    COLDEF c{};
    const int32_t r = rdef_to_std(colsep, system, &rdef, &c);
    if (r < 0)
        return r;
    const Shown* parts = shown_rgb;
    size_t n = 3;
    switch (system) {
    case kIHS: parts = shown_ihs; break;
    case kCYM: parts = shown_cymk; break;
    case kCYMK: parts = shown_cymk, n = 4; break;
    case kGrey: parts = shown_grey, n = 1; break;
    default: break;
    }
    char buf[96];
    size_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            buf[len++] = ' ';
        const auto tenths = static_cast<uint32_t>(std_to_perc(system, parts[i].idx, &c));
        len += put_value(buf + len, sizeof buf - len, parts[i].letter, tenths);
    }
    len = std::min(len, maxsize);
    std::memcpy(ptxt, buf, len);
    ptxt[len] = 0;
    return 0;
}

int32_t analyze_col(const char* ptxt, RDEF* pr, int32_t colsep)
{
    colsep = separation(colsep);
    int32_t system = -1;
    COLDEF c{};
    unsigned given = 0;  // one bit per component byte, bit 4 the hue
    const char* s = ptxt ? ptxt : "";
    for (;;) {
        while (*s == ' ')
            ++s;
        if (!*s)
            break;
        const Letter* l = letter_of(*s);
        int32_t sys = kGrey;
        int idx = 3;
        if (l) {
            sys = l->system;
            idx = l->idx;
            ++s;
        }
        if (system < 0)
            system = sys;
        else if (sys == kCYMK && system == kCYM)
            system = kCYMK;
        else if (!(sys == kCYM && system == kCYMK) && sys != system) {
            fom_alert(kAlertMixed);
            return COL_EINPUT;
        }
        while (*s == ' ')
            ++s;
        const bool hue = component_byte(sys, idx) == -1;
        int32_t value = 0;
        bool digits = false, point = false, decimal = false, bad = false;
        for (; *s && std::strchr("0123456789.", *s); ++s) {
            digits = true;
            if (*s == '.') {
                bad = bad || point;
                point = true;
            } else if (!point) {
                value = std::min(value * 10 + (*s - '0') * 10, 100000);  // saturates long before it wraps
            } else if (!decimal) {
                value += *s - '0';
                decimal = true;
            }
        }
        if (!digits) {
            // A value is missing: before another letter or at the end it is invalid, before
            // anything else that character is.
            if (!*s || letter_of(*s)) {
                fom_alert(kAlertBadValue);
            } else {
                fom_alert(kAlertBadChar, *s);
            }
            return COL_EINPUT;
        }
        if (bad) {
            fom_alert(kAlertBadValue);
            return COL_EINPUT;
        }
        const int b = component_byte(sys, idx);
        const unsigned bit = hue ? 0x10u : 1u << b;
        if (given & bit) {
            fom_alert(kAlertTwice);
            return COL_EINPUT;
        }
        given |= bit;
        if (hue)
            c.ihs.h = static_cast<uint16_t>(perc_to_std(sys, idx, std::min(value, kFullHue)));
        else
            c.bytes[b] = static_cast<uint8_t>(perc_to_std(sys, idx, std::min(value, kFull)));
    }
    if (system < 0)
        system = kGrey;  // an empty text is grey 0
    if (system != kRGB && system != kGrey && !colsep) {
        fom_alert(kAlertNoSeparation);
        return COL_EINPUT;
    }
    RDEF out{};
    const int32_t r = std_to_rdef(colsep, system, &c, &out);
    if (r < 0)
        return r;
    out.view = static_cast<uint8_t>(system);
    out.spec = 0;
    *pr = out;
    return 0;
}

int32_t col_txtcol(char* ptxt, RDEF* prdef, size_t strsize, int32_t colsep)
{
    const int32_t r = analyze_col(ptxt, prdef, colsep);
    if (r == 0)
        rdef_to_txt(ptxt, *prdef, strsize, colsep);
    return r;
}

int16_t col_dial(int32_t cidx, RDEF* pfree, int32_t* pci)
{
    MXFP_COL_DIAL d{cidx, pfree, pci};
    const int32_t r = xmd_xfunc(colour_module(), 0, &d);
    return static_cast<int16_t>(r > 0 ? 1 : 0);
}

// ---- exported ----

int32_t pmo_coltxt(RDEF r, int32_t hfstlst, char* pname)
{
    switch (r.spec) {
    case 1: return dom_colname(hfstlst, uint32_t{r.red} << 16 | uint32_t{r.green} << 8 | r.blue, pname);
    case 2: std::strcpy(pname, fom_frstr(IDS_NOCOLOR)); return 0;
    default: return rdef_to_txt(pname, r, kNameLen - 1, -1);
    }
}

int32_t pmo_flut(int16_t which)
{
    // The colour list module answers with its current list; without it, or while the kernel
    // starts or ends, there is none.
    if (x_iphase() != 0)
        return 0;
    MXFP_COL_LIST q{which, 0};
    if (xmd_xfunc(colour_module(), 1, &q) < 0)
        return 0;
    return q.result;
}

void pmo_init() {}

int16_t pmo_raster(MBHAND* pmbh, MB_COLOR* pmbr, int16_t spec2, int16_t slpos)
{
    if (!pmbr)
        return 0;
    const int32_t colsep = separation(-1);
    const MB_COLOR before = *pmbr;
    const int32_t before_choice = choice_of(pmbr);
    bool dialog_changed = false;
    // Rows are counted on the list as it is now: it may have changed since the element was shown.
    if (const int32_t r = recount(pmbr); r < 0) {
        fom_stat(r);
        return 0;
    }
    if (spec2 == 0) {
        --pmbr->sld.slindex;
    } else if (spec2 == 1) {
        ++pmbr->sld.slindex;
    } else if (spec2 == 2) {
        pmbr->sld.slindex = slpos;
    } else if (spec2 == 3) {
        fcol_txt[0] = 0;
        rdef_to_txt(fcol_txt, pmbr->col[0], kFreeText, colsep);
        // A text that does not parse has been reported and changes nothing.
        if (pmo_edit(&fcol_ted, -1) && analyze_col(fcol_txt, &pmbr->col[0], colsep) == 0)
            set_choice(pmbr, kChoiceUser);
    } else if (spec2 >= 4 && spec2 <= 21) {
        const int row = spec2 - 4;
        int32_t choice = choice_of(pmbr);
        if (row < 2)
            dialog_changed = col_dial(-1, &pmbr->col[0], &choice) != 0;
        else if (pmbr->sld.slindex + row - 2 < pmbr->sld.nentry)
            dialog_changed = col_dial(pmbr->sld.slindex + row - 2, &pmbr->col[0], &choice) != 0;
        if (dialog_changed)
            set_choice(pmbr, choice);
    } else if (spec2 >= 22) {
        const int row = spec2 - 22;
        if (row < 2 || (row < kRows && pmbr->sld.slindex + row - 2 < pmbr->sld.nentry))
            set_choice(pmbr, row == 0 ? kChoiceUser : row == 1 ? kChoiceNone : pmbr->sld.slindex + row - 2);
    }
    if (const int32_t r = refresh(pmbr, colsep); r < 0) {
        fom_stat(r);
        return 0;
    }
    const bool user_changed = std::memcmp(&before.col[0], &pmbr->col[0], sizeof(RDEF)) != 0;
    const bool changed = choice_of(pmbr) != before_choice || (choice_of(pmbr) == kChoiceUser && user_changed);
    const bool moved = before.sld.slindex != pmbr->sld.slindex || before.sld.nentry != pmbr->sld.nentry ||
                       before.sel != pmbr->sel;
    if (spec2 >= 0 && (changed || user_changed || moved || dialog_changed) && pmbh && pmbh->actsub < MB_NBOX &&
        pmbh->pmbox[pmbh->actsub])
        DRAW_SM(pmbh->pmbox[pmbh->actsub]);
    return changed ? 1 : 0;
}

void pmo_rtom(RDEF rdef, MB_COLOR* pmbr)
{
    if (!pmbr)
        return;
    switch (rdef.spec) {
    case 0:
        pmbr->col[0] = rdef;
        set_choice(pmbr, kChoiceUser);
        break;
    case 2: set_choice(pmbr, kChoiceNone); break;
    default: set_choice(pmbr, static_cast<int32_t>(uint32_t{rdef.red} << 16 | uint32_t{rdef.green} << 8 | rdef.blue)); break;
    }
    pmo_raster(nullptr, pmbr, -1, 0);
}

RDEF pmo_mtor(const MB_COLOR* pmbr)
{
    RDEF r{};
    if (pmbr->sel == 0)
        return pmbr->col[0];
    r.spec = 2;
    if (pmbr->sel == 1)
        return r;
    const auto idx = static_cast<uint32_t>(std::max(choice_of(pmbr), 0));
    r.spec = 1;
    r.red = static_cast<uint8_t>(idx >> 16);
    r.green = static_cast<uint8_t>(idx >> 8);
    r.blue = static_cast<uint8_t>(idx);
    return r;
}
