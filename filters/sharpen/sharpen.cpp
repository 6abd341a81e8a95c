// The sharpen filter and, built with VX_EFFECT_FILTER, the effect filter: a centre-weighted 3 x 3
// kernel whose weight follows a percentage. Sharpen works from a rolling copy of unfiltered rows
// and previews quietly as the percentage is typed; effect works in place.

#include "skeleton.h"
#include "vxk/picture.h"

namespace {

#ifdef VX_EFFECT_FILTER
constexpr bool kEffect = true;
constexpr uint32_t kId = 0x46454646;  // 'FEFF'
constexpr int32_t kRange = 100;
#else
constexpr bool kEffect = false;
constexpr uint32_t kId = 0x46534841;  // 'FSHA'
constexpr int32_t kRange = 50;
#endif

constexpr int IDC_WIDTH = 12, IDC_HEIGHT = 13, IDC_PERCENT = 15, IDC_SCROLL = 16;

int32_t perc = 0;

int32_t limited(int32_t v) { return v < -kRange ? -kRange : v > kRange ? kRange : v; }

// perc shown in the scroll bar and the field.
void show_perc(HWND dlg)
{
    SetScrollPos(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, perc, TRUE);
    flt::set_number(dlg, IDC_PERCENT, perc);
}

// The percentage field taken over when it holds a number.
bool take_field(HWND dlg)
{
    int32_t v = 0;
    if (!flt::field_number(dlg, IDC_PERCENT, INT32_MIN, INT32_MAX, &v))
        return false;
    perc = limited(v);
    return true;
}

int32_t sharpen_image(const fltcore::Raster& r, bool preview)
{
    // Sharpen previews go quietly, so that typing a value only refreshes the picture.
    flt::Busy busy(r.height, kEffect || !preview);
    return fltcore::percent3(r, perc * 1000, kEffect, flt::Busy::progress, &busy);
}

void run_preview(HWND dlg)
{
    flt::filter_preview(dlg, [](const fltcore::Raster& r) { return sharpen_image(r, true); });
}

void init_dialog(HWND dlg)
{
    perc = 0;
    uint32_t w = 0, h = 0;
    pic_info(flt::picture(), nullptr, nullptr, &w, &h);
    SetDlgItemInt(dlg, IDC_WIDTH, w, FALSE);
    SetDlgItemInt(dlg, IDC_HEIGHT, h, FALSE);
    SetScrollRange(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, -kRange, kRange, FALSE);
    show_perc(dlg);
}

void scroll(HWND dlg, int code, int thumb)
{
    int32_t v = perc;
    switch (code) {
    case SB_LINELEFT: v -= 1; break;
    case SB_LINERIGHT: v += 1; break;
    case SB_PAGELEFT: v -= 10; break;
    case SB_PAGERIGHT: v += 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: v = thumb; break;
    default: return;
    }
    perc = limited(v);
    show_perc(dlg);
}

INT_PTR message(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_HSCROLL && reinterpret_cast<HWND>(lp) == GetDlgItem(dlg, IDC_SCROLL)) {
        scroll(dlg, LOWORD(wp), int16_t(HIWORD(wp)));
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == IDC_PERCENT && HIWORD(wp) == EN_KILLFOCUS) {
        const int32_t was = perc;
        int32_t v = 0;
        if (!flt::field_number(dlg, IDC_PERCENT, INT32_MIN, INT32_MAX, &v) || (!kEffect && v == was))
            return TRUE;
        perc = limited(v);
        show_perc(dlg);
        if (!kEffect)
            run_preview(dlg);
        return TRUE;
    }
    return FALSE;
}

void apply_preview(HWND dlg)
{
    if (kEffect && !take_field(dlg))
        return;
    show_perc(dlg);
    run_preview(dlg);
}

int32_t apply_image(HWND dlg)
{
    if (!flt::preview())
        return 0;
    take_field(dlg);  // an invalid value keeps the last valid percentage
    flt::free_preview();
    return flt::filter_picture([](const fltcore::Raster& r) { return sharpen_image(r, false); });
}

}  // namespace

const flt::Plugin flt::plugin{kId, false, init_dialog, nullptr, message, apply_preview, apply_image};
