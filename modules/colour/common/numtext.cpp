// Numbers as the colour dialogs show them.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "colourlib.h"
#include "vxk/form.h"
#include "vxk/ted.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace {

// Turns colour values into text and back and works out slider positions. The three field functions
// describe their control through tenths_field, so checking and reading agree on one decimal: a
// shown 12.5 is 125. tenths_of does no range check of its own, so a caller that needs a bounded
// value runs one of the two checks first.
OVR_NUMBER tenths_field(int id) { return OVR_NUMBER{OVT_NUMBER, int16_t(id), 0, 1, 0}; }

}  // namespace

void conv_itoa(int32_t num, int ndig, char* pstr)
{
    char digits[16];
    const bool neg = num < 0;
    // Widened before negating, because the lowest int32_t has no positive counterpart.
    std::snprintf(digits, sizeof digits, "%lld", neg ? -static_cast<long long>(num) : static_cast<long long>(num));
    size_t n = std::strlen(digits);
    const size_t frac = ndig > 0 ? static_cast<size_t>(ndig) : 0;
    char* p = pstr;
    if (neg)
        *p++ = '-';
    if (frac == 0) {
        std::memcpy(p, digits, n + 1);
        return;
    }
    // Too few digits: zeros in front, so that a digit stands before the point.
    char padded[32];
    if (n <= frac) {
        // For 5 with two decimals, n is 1 and frac 2: two zeros give "005", which is then split
        // into "0" and "05".
        const size_t zeros = frac + 1 - n;
        std::memset(padded, '0', zeros);
        std::memcpy(padded + zeros, digits, n + 1);
        n += zeros;
    } else {
        std::memcpy(padded, digits, n + 1);
    }
    std::memcpy(p, padded, n - frac);
    p += n - frac;
    *p++ = '.';
    // The extra byte copied is the terminator.
    std::memcpy(p, padded + n - frac, frac + 1);
}

int slider_step(int code, int pos, int thumb)
{
    switch (code) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= 16; break;
    case SB_PAGEDOWN: pos += 16; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    default: return -1;
    }
    // Steps past an end stop there: a page down from 250 gives 255, not 266.
    return std::clamp(pos, 0, 255);
}

bool tenths_taken(HWND dlg, int id, int32_t max)
{
    const OVR_NUMBER o = tenths_field(id);
    const FHRANGE range{o.obidx, 0, max};
    return fom_chkvalue(dlg, &o, &range);
}

bool tenths_hold(HWND dlg, int id, int32_t max)
{
    const OVR_NUMBER o = tenths_field(id);
    const FHRANGE range{o.obidx, 0, max};
    return fom_holdsvalue(dlg, &o, &range);
}

int32_t tenths_of(HWND dlg, int id)
{
    OVR_NUMBER o = tenths_field(id);
    get_fields(dlg, &o);
    return o.num;
}
