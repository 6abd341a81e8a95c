// The emboss filter: an 8-bit grey relief of the picture from a direction and a depth.

#include <new>
#include <vector>

#include "picparts.h"
#include "skeleton.h"
#include "vxk/picture.h"

namespace {

constexpr uint32_t kId = 0x46454D42;  // 'FEMB'
constexpr int IDC_WIDTH = 12, IDC_HEIGHT = 13, IDC_DEPTH = 15, IDC_DIRECTION = 100;
constexpr int16_t kGreyKind = 16;

int32_t depth = 1;
int16_t direction = 5;

// The depth field taken over when it holds a non-zero number; else it shows depth again, selected.
bool take_depth(HWND dlg)
{
    int32_t v = 0;
    if (flt::field_number(dlg, IDC_DEPTH, INT32_MIN, INT32_MAX, &v) && v != 0) {
        depth = v;
        return true;
    }
    flt::set_number(dlg, IDC_DEPTH, depth);
    flt::select_field(dlg, IDC_DEPTH);
    return false;
}

int32_t emboss_image(const fltcore::Raster& r, uint8_t* rows)
{
    int32_t m[9];
    fltcore::build_matrix(m, direction, depth);
    flt::Busy busy(r.height);
    return fltcore::emboss3(r, m, rows, flt::Busy::progress, &busy);
}

void run_preview(HWND dlg)
{
    flt::filter_preview(dlg, [](const fltcore::Raster& r) { return emboss_image(r, nullptr); });
}

void init_dialog(HWND dlg)
{
    uint32_t w = 0, h = 0;
    pic_info(flt::picture(), nullptr, nullptr, &w, &h);
    SetDlgItemInt(dlg, IDC_WIDTH, w, FALSE);
    SetDlgItemInt(dlg, IDC_HEIGHT, h, FALSE);
    CheckRadioButton(dlg, IDC_DIRECTION, IDC_DIRECTION + 7, IDC_DIRECTION + direction);
    flt::set_number(dlg, IDC_DEPTH, depth);
}

INT_PTR message(HWND, UINT msg, WPARAM wp, LPARAM)
{
    const int id = LOWORD(wp);
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && id >= IDC_DIRECTION && id < IDC_DIRECTION + 8) {
        direction = int16_t(id - IDC_DIRECTION);
        return TRUE;
    }
    return FALSE;
}

void apply_preview(HWND dlg)
{
    if (take_depth(dlg))
        run_preview(dlg);
}

int32_t apply_image(HWND dlg)
{
    if (!take_depth(dlg))
        return 1;
    if (!flt::preview())
        return 0;
    flt::free_preview();
    int16_t kind = 0;
    uint32_t w = 0, h = 0;
    int32_t r = pic_info(flt::picture(), nullptr, &kind, &w, &h);
    if (r < 0)
        return r;
    // The rows come first, so that the grey picture is never left unembossed for want of them.
    std::vector<uint8_t> rows;
    try {
        rows.resize(size_t{3} * fltcore::row_stride(w, 1));
    } catch (const std::bad_alloc&) {
        return -4;
    }
    if (kind != kGreyKind && (r = picparts::render_depth(flt::picture(), 1)) < 0)
        return r;
    return flt::filter_picture([&](const fltcore::Raster& ras) { return emboss_image(ras, rows.data()); });
}

}  // namespace

const flt::Plugin flt::plugin{kId, true, init_dialog, run_preview, message, apply_preview, apply_image};
