// The HPGL driver: plotter files into the vector group of the selected vector frame, after the
// pen colours are chosen.

#include <cstring>
#include <vector>

#include "hpglconv.h"
#include "hpglres.h"
#include "mstart.h"
#include "rasdrv.h"
#include "vvgbuild.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/output.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

// Lets the user import a plotter file into the vector frame that is selected. mod_exec finds the
// frame, asks for a path and loads the file; importHPGL then checks the first command, shows the
// pen dialog, converts the buffer and hands the finished objects to the frame's group. The dialog
// and the converter share the pen table, so the dialog has to close before the conversion starts.
constexpr uint32_t kId = 0x4850474C;  // 'HPGL'
constexpr uint16_t kVectorFrame = 0x0F04;
constexpr int16_t kVectorPath = 7;
constexpr char kExt[] = "PLT";

// Kept while the driver is loaded.
uint8_t pens[8] = {0, 1, 2, 3, 4, 5, 6, 7};

void fill_boxes(HWND dlg, const uint8_t* table)
{
    for (int i = 0; i < 8; ++i)
        SendDlgItemMessageA(dlg, IDC_PEN1 + i, CB_SETCURSEL, table[i], 0);
}

INT_PTR CALLBACK hpgl_import_dlg(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 8; ++c) {
                char s[32] = "";
                // Black's string id stands apart from the others: colour 0 takes IDS_BLACK (10),
                // colours 1 to 7 take ids 3 to 9. The strings must keep this order in the box,
                // because the position selected there is stored as the colour index.
                LoadStringA(_hModule, c == 0 ? IDS_BLACK : IDS_RED + c - 1, s, sizeof s);
                SendDlgItemMessageA(dlg, IDC_PEN1 + i, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            }
        fill_boxes(dlg, pens);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            for (int i = 0; i < 8; ++i) {
                const LRESULT k = SendDlgItemMessageA(dlg, IDC_PEN1 + i, CB_GETCURSEL, 0, 0);
                // A box with no selection answers CB_ERR, which is negative; that pen keeps its
                // earlier colour.
                if (k >= 0 && k < 8)
                    pens[i] = uint8_t(k);
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDC_RESET: {
            const uint8_t order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
            // Reset touches the boxes alone. The pen table changes at OK, so Cancel after a reset
            // keeps the old colours.
            fill_boxes(dlg, order);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

// 1 when the user went on with OK.
bool HPGLSetup() { return DialogBoxParamA(_hModule, "HPGLSETUP", GetActiveWindow(), hpgl_import_dlg, 0) == IDOK; }

int32_t openHPGL(char* path, std::vector<uint8_t>& buffer)
{
    const int32_t r = ras::load_file(path, buffer);
    if (r < 0) {
        fom_stat(r);
        return -1;
    }
    return 0;
}

// The conversion, after the first command was checked and the pens chosen: 0, 1 when the user
// stopped it, -1 after a report; the group changes only on success.
int32_t importHPGL(const std::vector<uint8_t>& buffer, int32_t hogr)
{
    ras::Status status(true);
    hpgl::Source src{buffer.data(), buffer.size()};
    const hpgl::Hooks hooks{[&](int32_t pct) { status.meter(pct); }, [] { return pgo_abort() != 0; }};
    char tok[hpgl::kTokenLen + 8];
    // The check reads one command and then rewinds, because the conversion has to see it again.
    // get_next turns letters to upper case, so a file that starts with "in" passes too.
    const int32_t first = hpgl::get_next(src, tok, 0, hooks);
    src.pos = 0;
    const bool known = first >= 0 && (std::strncmp(tok, "IN", 2) == 0 || std::strncmp(tok, "BP", 2) == 0 ||
                                      std::strncmp(tok, "PS", 2) == 0);
    if (!known) {
        ras::alert(32000);
        return -1;
    }
    usi_mset(USI_ARROW);
    if (!HPGLSetup())
        return 1;
    usi_mset(USI_BUSY);
    status.set_text(IDS_LOADING);
    hpgl::Drawing d;
    int32_t r = hpgl::convert(src, pens, hooks, d);
    // A stop by the user is no error, so it leaves before the report below.
    if (r == hpgl::kAbort)
        return 1;
    if (r == 0)
        r = vvg_put_group(hogr, d.objects.data(), uint32_t(d.objects.size()), &d.bestw, &d.besth);
    if (r < 0) {
        fom_stat(r);
        return -1;
    }
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initids(xm, kId, 0); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source == 1) {
        usi_mset(USI_ARROW);
        return 0;
    }
    if (source != 0)
        return 1;
    FRD frd{};
    // The frame is looked up before the file dialog, so nobody picks a file that has nowhere to
    // go.
    if (xmd_fframe(kVectorFrame, 0, &frd) != 0)
        return 1;
    char path[FSEL_PATHLEN] = "";
    if (ras::selectFile(IDS_IMPORT_TITLE, path, kExt, false, nullptr, nullptr, kVectorPath) != 0)
        return 1;
    std::vector<uint8_t> buffer;
    if (openHPGL(path, buffer) != 0)
        return -1;
    int32_t r = importHPGL(buffer, frd.hdat);
    // importHPGL can return with the busy pointer set, so the arrow comes back before the result
    // is looked at.
    usi_mset(USI_ARROW);
    if (r != 0)
        return r;
    // The frame is marked and named once the group is in place; a stopped or failed import leaves
    // both alone.
    if ((r = dom_mark(frd.hfrh)) < 0 || (r = ras::set_frame_name(frd.hfrh, path, ras::FrameName::B)) < 0)
        return ras::onError(r, 0, 0);
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
