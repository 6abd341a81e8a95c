// The TIFF driver: TIFF 6.0 pictures into the selected picture frame and out of it.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "rasdrv.h"
#include "tiffcore.h"
#include "tiffres.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

using ras::refuse;

constexpr char kExt[] = "TIF";

// The export options, kept from one export to the next while the driver is loaded.
vxtiff::TEPB tepb{};

// Bits for the compressions on offer. TIFFexport() puts them into tepb.CType before the dialog
// opens, and OK with compression on replaces them there with the chosen list position.
constexpr uint8_t kOfferPackBits = 1, kOfferLzw = 2, kOfferCcitt = 4;

INT_PTR CALLBACK TIFFExportDlg(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    // Holds the window that was current before the dialog, across messages. One dialog at a time
    // is assumed.
    static HWND previous = nullptr;
    HWND list = GetDlgItem(dlg, IDC_COMPRESSION);
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        previous = usi_sthwnd(dlg);
        // Each opening starts again with the IBM order and no compression, whatever the last
        // export used.
        CheckRadioButton(dlg, IDC_IBM, IDC_MAC, IDC_IBM);
        tepb.Compress = 0;
        // The order is binding, since the list position becomes CType: PackBits 0, LZW 1, CCITT 2.
        // CCITT comes last so that leaving it out does not shift the others.
        const std::pair<uint8_t, UINT> entries[] = {
            {kOfferPackBits, IDS_PACKBIT}, {kOfferLzw, IDS_LZW}, {kOfferCcitt, IDS_CCITT}};
        for (auto [bit, id] : entries) {
            char s[64] = "";
            if (tepb.CType & bit) {
                LoadStringA(_hModule, id, s, sizeof s);
                SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            }
        }
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        EnableWindow(list, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_COMPRESS:
            // The flag is the master; the list and the check mark are set from it.
            tepb.Compress ^= 1;
            EnableWindow(list, tepb.Compress);
            CheckDlgButton(dlg, IDC_COMPRESS, tepb.Compress ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case IDOK:
            tepb.Endian = IsDlgButtonChecked(dlg, IDC_MAC) == BST_CHECKED;
            // Read only with compression on; otherwise CType still holds the offer bits, with
            // Compress 0 beside them.
            if (tepb.Compress)
                tepb.CType = uint8_t(SendMessageA(list, CB_GETCURSEL, 0, 0)) & 7;
            [[fallthrough]];
        case IDCANCEL:
            // OK and Cancel both come through here, so the former window is restored either way,
            // and the command id tells the caller which it was.
            usi_sthwnd(previous);
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool CallTiffExportDlg()
{
    // A dialog that cannot be created returns something other than IDOK and so counts as
    // cancelled.
    return DialogBoxParamA(_hModule, "TIFF_EXPORT", usi_gthwnd(), TIFFExportDlg, 0) == IDOK;
}

// Loads the whole file, then checks header, directory, image kind, geometry and strips in that
// order. The part is made only when all of them pass.
int32_t importTIFF(char* path, ras::NewPart& part)
{
    ras::Status status;
    status.set_text(IDS_LOADING);
    std::vector<uint8_t> data;
    int32_t r = ras::load_file(path, data);
    if (r < 0)
        return r;
    vxtiff::TiffFile f{data.data(), uint32_t(data.size()), false};
    vxtiff::TIFF_HEAD th{};
    vxtiff::INT_FORMAT intf{};
    if (vxtiff::openTIFF(f, &th) != 0)
        return refuse(vxtiff::kInvalid);
    // The mark MM is two equal bytes and reads the same in either order, so it can be tested
    // before swap is known. read_ifd() needs swap set.
    f.swap = th.id == 0x4D4D;
    if (vxtiff::read_ifd(f, th, &intf) != 0)
        return refuse(vxtiff::kInvalid);
    r = vxtiff::check_image(intf);
    // Not a failure but a question. It is put only when no xCOL module is found; any answer other
    // than 1 ends the import with 100 and without refuse().
    if (r == vxtiff::kAskCmyk) {
        r = 0;
        if (evn_mfind(vx_fourcc("xCOL"), nullptr) == 0 && mst_alert(vxtiff::kAskCmyk) != 1)
            return 100;
    }
    vxtiff::Geometry g;
    // Each step runs only if the one before succeeded, so the first failure is the one reported;
    // strips_fit() also needs the geometry filled in.
    if (r == 0)
        r = vxtiff::geometry(intf, &g);
    if (r == 0)
        r = vxtiff::strips_fit(f, intf, g);
    if (r != 0)
        return refuse(r);
    ras::Image shape;
    shape.width = intf.width;
    shape.height = intf.height;
    shape.alignWidth = g.alignWidth;
    shape.esize = g.esize;
    shape.cmyk = intf.clrdef == 5;
    if (g.numClrs && vxtiff::createLUT(f, intf, g, &shape.lut) != 0)
        return refuse(vxtiff::kInvalid);
    // The spare row behind the picture is the decoders' room.
    ++shape.height;
    // The picture is decoded straight into the new part's rows, and any nonzero result of decode()
    // is passed on as kInvalid.
    r = ras::make_part(shape, [&](uint8_t* rows) {
        return vxtiff::decode(f, intf, g, rows, [&](int16_t s) { status.set_text(s); }) != 0 ? vxtiff::kInvalid : 0;
    }, part);
    // Takes the spare row out again, so that the part reports the picture's real height.
    part.height = intf.height;
    return r;
}

// Pixel formats and part kinds the writer takes, told before a file is chosen.
int32_t check_export(const FRD& frd)
{
    ras::Picture pic;
    const int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    // Only bilevel, 8-bit and 32-bit elements pass, the sizes that write_picture() accepts.
    if (pic.esize != 0 && pic.esize != 1 && pic.esize != 3) {
        mst_alert(vxtiff::kColour);
        return -1;
    }
    if (pic.ctype != 0) {
        mst_alert(vxtiff::kCompression);
        return -1;
    }
    return 0;
}

// A write failure as the user is told it.
int32_t write_failed(int32_t r)
{
    // The export may still show the busy pointer, which is put back before any message appears.
    usi_mset(USI_ARROW);
    switch (r) {
    case FIM_EFULL: fom_alert(5); break;
    case FIM_EACCESS: fom_alert(9); break;
    case FIM_EEOF:
    case -1: fom_alert(8); break;
    default: fom_stat(r); break;
    }
    // The user has been told by now, so callers get -1 whatever the cause.
    return -1;
}

int32_t TIFFexport(const FRD& frd, const char* pfspec)
{
    ras::Picture pic;
    int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    // CCITT is offered for bilevel pictures only, since write_picture() refuses it for others.
    tepb.CType = pic.esize == 0 ? kOfferPackBits | kOfferLzw | kOfferCcitt : kOfferPackBits | kOfferLzw;
    if (!CallTiffExportDlg())
        return 1;
    usi_mset(USI_BUSY);
    const vxtiff::PictureIn in = pic.in();
    // The TIFF is built completely in memory and reaches the disk in write_bytes(), so a stop or a
    // writer error leaves the chosen path untouched.
    std::vector<uint8_t> file;
    {
        // The block ends the status display before any message below. Bilevel pictures get neither
        // text nor meter, nor a poll for abort.
        ras::Status status(pic.esize != 0);
        if (pic.esize != 0)
            status.set_text(IDS_EXPORTING);
        r = vxtiff::write_picture(in, tepb, file, [&](uint32_t i, uint32_t n) {
            if (pic.esize == 0)
                return false;
            // The product is taken in 64 bits so that i * 100 cannot overflow; strip 3 of 4 shows
            // 75.
            status.meter(int32_t(uint64_t(i) * 100 / n));
            return pgo_abort() == 1;
        });
    }
    // A stop by the user gives 1, the same result as a cancelled dialog, and no message.
    if (r == 1) {
        usi_mset(USI_ARROW);
        return 1;
    }
    if (r < 0)
        return write_failed(-1);
    r = ras::write_bytes(pfspec, file);
    usi_mset(USI_ARROW);
    return r < 0 ? write_failed(r) : 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

// source 0 imports and 1 exports; other values do nothing and return 0.
int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source == 0)
        return ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::A, importTIFF);
    if (source == 1)
        return ras::export_picture(IDS_EXPORT_TITLE, kExt, 1, check_export, TIFFexport);
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    // An empty table: this driver handles no events of its own.
    static const EVTAB handlers{};
    return mst_event(handlers, evd);
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
