// Colour values as text: the name of a list colour, or a direct colour's components in percent in
// the colour system it was entered in. Systems other than RGB and grey are converted by the colour
// separation module; without it a colour shows as RGB (grey stays grey).

#include <cstdio>
#include <cstring>

#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/module.h"
#include "vxk/startup.h"

namespace {

constexpr int32_t kRGB = 0, kIHS = 1, kCYM = 2, kCYMK = 3, kGrey = 4;
// The text of "no colour" (kernel string 55).
constexpr const char* kNoColour = "None";

// Luminance of an RGB value.
uint8_t calc_ins(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint8_t>((30000u * r + 59000u * g + 11000u * b + 50000u) / 100000u);
}

// Ink systems hold amounts, the complement of what the RGB side holds.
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
    if (system == 5)
        system = kGrey;
    if (system == 7)
        system = kRGB;
    if (xid && system != kRGB) {
        MXFP_CS_CONV cv{};
        cv.sformat = kRGB;
        cv.dformat = system;
        cv.src.rgb = {0, prdef->red, prdef->green, prdef->blue};
        int32_t r = xmd_xfunc(xid, 2, &cv);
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

// Tenths of a percent, written whole when the tenths digit is 0.
int put_value(char* p, size_t room, char letter, uint32_t tenths)
{
    char num[24];
    if (tenths % 10)
        std::snprintf(num, sizeof num, "%u.%u", tenths / 10, tenths % 10);
    else
        std::snprintf(num, sizeof num, "%u", tenths / 10);
    return letter ? std::snprintf(p, room, "%c%s", letter, num) : std::snprintf(p, room, "%s", num);
}

int32_t rdef_to_txt(char* ptxt, RDEF rdef, size_t maxsize, int32_t colsep)
{
    if (colsep < 0)
        colsep = evn_mfind(vx_fourcc("xCOL"), nullptr);
    int32_t system = rdef.view;
    if (system > kGrey)
        system = kGrey;
    if (!colsep && system != kGrey)
        system = kRGB;
    COLDEF c{};
    int32_t r = rdef_to_std(colsep, system, &rdef, &c);
    if (r < 0)
        return r;
    struct Part {
        char letter;
        int byte;  // -1: the hue word
    };
    static const Part rgb[] = {{'R', 1}, {'G', 2}, {'B', 3}};
    static const Part ihs[] = {{'I', 0}, {'H', -1}, {'S', 1}};
    static const Part cym[] = {{'C', 1}, {'Y', 2}, {'M', 3}, {'K', 0}};
    static const Part grey[] = {{0, 3}};
    const Part* parts = system == kIHS ? ihs : system == kCYM || system == kCYMK ? cym : system == kGrey ? grey : rgb;
    size_t n = system == kCYMK ? 4 : system == kGrey ? 1 : 3;
    char buf[96];
    size_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t tenths = parts[i].byte < 0 ? c.ihs.h / 10u : (c.bytes[parts[i].byte] * 1000u + 127) / 255;
        if (i)
            buf[len++] = ' ';
        len += static_cast<size_t>(put_value(buf + len, sizeof buf - len, parts[i].letter, tenths));
    }
    if (len > maxsize)
        len = maxsize;
    std::memcpy(ptxt, buf, len);
    ptxt[len] = 0;
    return 0;
}

}  // namespace

int32_t pmo_coltxt(RDEF r, int32_t hfstlst, char* pname)
{
    switch (r.spec) {
    case 1: return dom_colname(hfstlst, uint32_t{r.red} << 16 | uint32_t{r.green} << 8 | r.blue, pname);
    case 2: std::strcpy(pname, kNoColour); return 0;
    default: return rdef_to_txt(pname, r, 259, -1);
    }
}

int32_t pmo_flut(int16_t which)
{
    // The colour list module answers with its current list; without it, or while the kernel
    // starts or ends, there is none.
    if (x_iphase() != 0)
        return 0;
    struct {
        int32_t which;
        int32_t result;
    } q{which, 0};
    if (xmd_xfunc(static_cast<int32_t>(vx_fourcc("@COL")), 1, &q) < 0)
        return 0;
    return q.result;
}
