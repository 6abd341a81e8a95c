// The Photo CD driver: a Photo CD image into the selected picture frame, at the resolution and in
// the colour format the user picks, decoded by our Photo CD library.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "pcdres.h"
#include "photocd.h"
#include "rasdrv.h"
#include "vxk/dialogs.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"

namespace {

constexpr char kExt[] = "PCD";

// The choices of the last import while the driver is loaded: the resolution index (Base at
// first), the colour button and its format number (true colour at first).
int16_t i = 2;
int fmt = IDC_TRUECOLOR;
int16_t Format = 0;
HWND whnd = nullptr;

// The library's format number for each choice: true colour, 256 colours, 256 grey levels.
constexpr int16_t kLibraryFormat[3] = {photocd::kTrueColour, photocd::kColours, photocd::kGrey};

INT_PTR CALLBACK ImportPCD(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        whnd = usi_sthwnd(dlg);
        const auto mask = uint16_t(lp);
        int largest = -1;
        for (int k = 0; k < 6; ++k) {
            const bool held = (mask >> (k + 1)) & 1;
            EnableWindow(GetDlgItem(dlg, IDC_BASE16 + k), held);
            if (held)
                largest = k;
        }
        // A remembered resolution the image lacks is no choice: its largest one is offered.
        const int res = (mask >> (i + 1)) & 1 || largest < 0 ? i : largest;
        VelCheckRadioButton(dlg, IDC_BASE16, IDC_BASE64, IDC_BASE16 + res);
        VelCheckRadioButton(dlg, IDC_TRUECOLOR, IDC_GRAYLEVELS, fmt);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id >= IDC_BASE16 && id <= IDC_BASE64) {
            i = int16_t(id - IDC_BASE16);
            VelCheckRadioButton(dlg, IDC_BASE16, IDC_BASE64, id);
            return TRUE;
        }
        if (id >= IDC_TRUECOLOR && id <= IDC_GRAYLEVELS) {
            VelCheckRadioButton(dlg, IDC_TRUECOLOR, IDC_GRAYLEVELS, id);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            if (id == IDOK) {
                for (int b = IDC_BASE16; b <= IDC_BASE64; ++b)
                    if (IsDlgButtonChecked(dlg, b) == BST_CHECKED)
                        i = int16_t(b - IDC_BASE16);
                for (int b = IDC_TRUECOLOR; b <= IDC_GRAYLEVELS; ++b)
                    if (IsDlgButtonChecked(dlg, b) == BST_CHECKED) {
                        fmt = b;
                        Format = int16_t(b - IDC_TRUECOLOR);
                    }
            }
            usi_sthwnd(whnd);
            EndDialog(dlg, id == IDOK ? i : -1);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// The open image, closed on every way out.
struct OpenImage {
    int32_t h = 0;
    ~OpenImage()
    {
        if (h)
            photocd::pcd_close(h);
    }
};

// The DIB's colour table as the picture's.
std::vector<RDEF> createLUT(const uint8_t* quads)
{
    std::vector<RDEF> lut(256);
    for (size_t k = 0; k < 256; ++k)
        lut[k] = RDEF{0, 0, quads[4 * k + 2], quads[4 * k + 1], quads[4 * k]};
    return lut;
}

// The part a DIB makes, its colour table with 256 colours, and where its rows begin: 0, or -1
// when the DIB does not hold what its header says or is of a depth other than 8 and 24 bits.
int32_t dib_shape(const uint8_t* dib, size_t size, ras::Image* shape, uint64_t* rowsAt)
{
    BITMAPINFOHEADER bih{};
    if (size < sizeof bih)
        return -1;
    std::memcpy(&bih, dib, sizeof bih);
    if (bih.biSize < sizeof bih || bih.biWidth <= 0 || bih.biHeight <= 0 || (bih.biBitCount != 8 && bih.biBitCount != 24))
        return -1;
    if (bih.biBitCount == 8)
        bih.biClrUsed = 256;
    const auto w = uint32_t(bih.biWidth), h = uint32_t(bih.biHeight);
    const uint32_t dibRow = ras::align4(uint32_t(uint64_t(w) * bih.biBitCount / 8));
    const uint64_t tableAt = bih.biSize;
    *rowsAt = tableAt + 4 * uint64_t(bih.biBitCount == 8 ? bih.biClrUsed : 0);
    if (w > 0x10000 || *rowsAt > size || uint64_t(dibRow) * h > size - *rowsAt)
        return -1;
    shape->width = w;
    shape->height = h;
    shape->esize = bih.biBitCount == 8 ? 1 : 3;
    shape->alignWidth = ras::calcWidth(w, bih.biBitCount, ras::WidthRule::Bmp);
    if (bih.biBitCount == 8 && Format == 1)
        shape->lut = createLUT(dib + tableAt);
    return 0;
}

// The DIB's rows into the part's, upright.
void convert_dib(const uint8_t* src, const ras::Image& shape, uint8_t* rows, ras::Status& status)
{
    status.set_text(IDS_UNPACKING);
    status.meter(0);
    const uint32_t w = shape.width, h = shape.height;
    if (shape.esize == 1) {
        std::memcpy(rows, src, size_t(shape.alignWidth) * h);
    } else {
        const uint32_t dibRow = ras::align4(3 * w);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = src + size_t(y) * dibRow + 3 * size_t(x);
                uint8_t* q = rows + size_t(y) * shape.alignWidth + 4 * size_t(x);
                q[1] = p[2];
                q[2] = p[1];
                q[3] = p[0];
            }
    }
    status.set_text(IDS_REVERSING);
    ras::flip_picture(rows, shape.alignWidth, h);
    status.meter(100);
}

int32_t importBMP(char* path, ras::NewPart& part)
{
    ras::Status status(true);
    OpenImage img;
    if (photocd::pcd_open(path, &img.h) != 0) {
        img.h = 0;
        return ras::refuse(ALERT_INVALID);
    }
    uint16_t mask = 0;
    int16_t count = 0;
    if (photocd::pcd_resolutions(img.h, &mask, &count) != 0)
        return ras::refuse(ALERT_READ);
    usi_mset(USI_ARROW);
    const INT_PTR res = DialogBoxParamA(_hModule, "ImportPCD", usi_gthwnd(), ImportPCD, LPARAM(mask));
    if (res < 0)
        return 1;
    // The library is told no resolution the image lacks: the failure would go unsaid.
    if (res >= count || !((mask >> (res + 1)) & 1) || Format < 0 || Format > 2)
        return ras::refuse(ALERT_RESOLUTION);
    usi_mset(USI_BUSY);
    photocd::pcd_select_resolution(img.h, int16_t(res + 1));
    photocd::pcd_select_format(img.h, kLibraryFormat[Format]);

    status.set_text(IDS_LOADING);
    HGLOBAL g = nullptr;
    const int16_t decoded = photocd::pcd_decode(img.h, 0, &g);
    photocd::pcd_close(img.h);
    img.h = 0;
    if (decoded != 0)
        return ras::refuse(ALERT_READ);
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(g));
    if (!dib) {
        GlobalFree(g);
        return EMM_ENOMEM;
    }
    ras::Image shape;
    uint64_t rowsAt = 0;
    int32_t r = dib_shape(dib, GlobalSize(g), &shape, &rowsAt) == 0 ? 0 : ras::refuse(ALERT_READ);
    if (r == 0)
        r = ras::make_part(shape, [&](uint8_t* rows) {
            convert_dib(dib + rowsAt, shape, rows, status);
            return 0;
        }, part);
    GlobalUnlock(g);
    GlobalFree(g);
    return r;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source != 0)
        return 1;
    return ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::A, importBMP);
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
