// Module-box items before their own drawing and hit tests exist: icons show their selected look
// and answer their number, lists show their scroll bar's slider and answer its sub-fields, every
// other item is a plain outline that answers no sub-field. The menu-box item types replace this
// file.

#include "vxk/boxitems.h"
#include "vxwin/gdi.h"

namespace {

// Each item type has a table row pairing a drawing function with a hit test, and mbi_type hands
// the row out by type number. Drawing is shared and branches on the type, while the hit test
// varies by row. Lists tie the two together: drawing records the scroll state through mbw_scroll,
// and list_field reads it back, so hits are judged against the list drawn last.
constexpr int kArrow = 17;  // height of a scroll arrow

bool is_list(int16_t type)
{
    return type == MIT_CLIP || type == MIT_CHRTAB || type == MIT_FONT || type == MIT_MACRO || type == MIT_COLOR;
}

RECT item_rect(const _MITEM* d) { return RECT{d->x, d->y, d->x + d->w, d->y + d->h}; }

// Drawing and hit test both take the bar from here, so they agree; the colour list's bar starts 8
// pixels lower.
RECT bar_of(const _MITEM* d)
{
    if (d->type == MIT_COLOR)
        return RECT{d->x + 1, d->y + 9, d->x + 14, d->y + d->h - 1};
    return RECT{d->x + 1, d->y + 1, d->x + 14, d->y + d->h - 1};
}

int16_t draw_plain(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    HGDIOBJ brush = SelectObject(p->hdc, GetStockObject(NULL_BRUSH));
    if (d->type == MIT_ICON) {
        // The mask keeps the shift below 32, so misc 33 tests bit 1.
        if (p->icmask & (1u << (d->misc & 31))) {
            HDC src = CreateCompatibleDC(p->hdc);
            HGDIOBJ old = SelectObject(src, p->hsel);
            BitBlt(p->hdc, d->x, d->y, d->w, d->h, src, d->x, d->y, SRCCOPY);
            // The bitmap must leave the temporary DC, since it can be selected into only one at a
            // time.
            SelectObject(src, old);
            DeleteDC(src);
        }
    } else if (is_list(d->type) && p->pdata) {
        RECT bar = bar_of(d);
        // Relies on the SLD standing first in every list's record.
        auto* sld = static_cast<SLD*>(p->pdata);
        mbw_scroll(sld, &bar);
        const RECT s = mbw_slider(sld, &bar);
        Rectangle(p->hdc, s.left, s.top, s.right, s.bottom);
    } else {
        // A list without a data record also ends here.
        const RECT r = item_rect(d);
        Rectangle(p->hdc, r.left, r.top, r.right, r.bottom);
    }
    SelectObject(p->hdc, brush);
    return 1;
}

int16_t icon_field(const _MITEM* d, int16_t, int16_t, int16_t* psub)
{
    *psub = d->misc;
    return 1;
}

int16_t list_field(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    const RECT bar = bar_of(d);
    if (x < bar.left || x >= bar.right || y < bar.top || y >= bar.bottom)
        return 0;
    SLD sld{};
    RECT drawn{};
    mbw_lastscroll(&sld, &drawn);
    const RECT s = mbw_slider(&sld, &bar);
    // The arrows win over the slider. In a bar 100 pixels high, offsets 0 to 16 are up and 84 to
    // 99 down.
    if (y - bar.top < kArrow)
        *psub = MBS_UP;
    else if (y - bar.top > bar.bottom - bar.top - kArrow)
        *psub = MBS_DOWN;
    else if (y >= s.top && y < s.bottom)
        *psub = MBS_SLIDER;
    else
        *psub = y >= s.top ? MBS_PAGEDOWN : MBS_PAGEUP;
    return 1;
}

int16_t no_field(const _MITEM*, int16_t, int16_t, int16_t*) { return 0; }

template <class T>
constexpr VMTT entry(MBT_SUBF subf, uint16_t defsize = sizeof(_MITEM))
{
    return VMTT{defsize, sizeof(T), alignof(T), draw_plain, subf};
}

// Indexed by type number, so the row order must match the MIT_ values.
const VMTT vmtt[MB_NTYPES] = {
    {sizeof(_MITEM), 0, 1, draw_plain, icon_field},
    entry<MB_BMPNAME>(no_field),
    entry<MB_BEDIT>(no_field),
    entry<MB_CLIP>(list_field),
    entry<MB_CHRTAB>(list_field),
    entry<MB_TEDITH>(no_field),
    entry<MB_TEDIT>(no_field),
    entry<MB_MEDIT>(no_field),
    entry<MB_FONT>(list_field),
    entry<MB_FNTSIZE>(no_field),
    entry<MB_TEFF>(no_field),
    entry<MB_MACRO>(list_field),
    entry<MB_COLOR>(list_field),
    entry<MB_SEDIT>(no_field),
    entry<MB_LEDIT>(no_field),
    entry<MB_LINE>(no_field, sizeof(_MITEM15)),
    entry<MB_LENDS>(no_field),
    entry<MB_SHADOW>(no_field),
};

}  // namespace

const VMTT* mbi_type(int16_t type) { return type >= 0 && type < MB_NTYPES ? &vmtt[type] : nullptr; }
