// The plain-text driver: its entry, the import and export settings dialogs, and the paths around
// the conversions.

#include <cstdio>
#include <cstdlib>

#include "asciires.h"
#include "asciitext.h"
#include "mstart.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxwin.h"

namespace {

// Wraps the plain-text conversions in a driver with two settings dialogs. mod_init sets the
// options to their defaults and mod_exec passes kDriver to td_exec. The dialogs show imex_par and
// FileType in their controls and store them back on OK; import and eksport hand the current values
// to ascii_walk and ascii_write.
constexpr uint32_t kProvisionalId = 0x13076802;
constexpr int16_t kProgressWidth = 150;

// Both dialogs share iflags: the import boxes use bits 0..7 and the export boxes bits 12..14, so
// each must leave the other's bits alone.
IEPB imex_par{AS_DEFAULT, 255};
uint8_t FileType = 0;

const char* const kExtensions[] = {"TXT", "DOC", "ASC"};

// The check boxes of the import dialog for bits 0..7 (bit 6 has none).
constexpr int kImportBoxes[8] = {11, 12, 14, 18, 26, 42, 0, 138};
constexpr int kExportBoxes[3] = {20, 21, 22};

// The position in the list becomes FileType, so the order must stay. Entries 0..6 use string ids
// 3..9; entry 7 jumps to 14 because 10..13 are taken.
void fill_formats(HWND dlg)
{
    HWND combo = GetDlgItem(dlg, IDC_FORMAT);
    for (int i = 0; i < AS_FORMATS; ++i) {
        char s[100] = "";
        LoadStringA(_hModule, i < 7 ? IDS_FORMAT0 + i : IDS_FORMAT_UTF8, s, sizeof s);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    SendMessageA(combo, CB_SETCURSEL, FileType, 0);
}

void read_format(HWND dlg)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, IDC_FORMAT, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers -1 when nothing is selected; FileType then keeps its old value.
    if (sel >= 0 && sel < AS_FORMATS)
        FileType = uint8_t(sel);
}

// Holds the window that open replaced, for close to put back. There is one slot, so only one of
// these dialogs may be open at a time.
struct Owner {
    HWND previous = nullptr;
};
Owner owner;

void open(HWND dlg)
{
    fom_formadj(dlg, -1);
    owner.previous = usi_sthwnd(dlg);
    fill_formats(dlg);
}

void close(HWND dlg, INT_PTR r)
{
    usi_sthwnd(owner.previous);
    EndDialog(dlg, r);
}

// OK stores the dialog's settings with store and the file format; both OK and Cancel close it.
INT_PTR command(HWND dlg, WPARAM wp, void (*store)(HWND))
{
    const int id = LOWORD(wp);
    if (id != IDOK && id != IDCANCEL)
        return FALSE;
    if (id == IDOK) {
        store(dlg);
        read_format(dlg);
    }
    close(dlg, id);
    return TRUE;
}

INT_PTR CALLBACK AsciiSetup(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        open(dlg);
        for (int bit = 0; bit < 8; ++bit)
            if (kImportBoxes[bit])
                CheckDlgButton(dlg, kImportBoxes[bit], (imex_par.iflags >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND: return command(dlg, wp, [](HWND d) {
        // Clears bits 0..7, 9 and 10 and keeps the export bits. Bits 6, 9 and 10 have no box, so
        // OK leaves them 0.
        uint32_t f = imex_par.iflags & ~0x6FFu;
        for (int bit = 0; bit < 8; ++bit)
            if (kImportBoxes[bit] && IsDlgButtonChecked(d, kImportBoxes[bit]) == BST_CHECKED)
                f |= 1u << bit;
        imex_par.iflags = f;
    });
    }
    return FALSE;
}

int field_cpl(HWND dlg)
{
    char s[16] = "";
    GetDlgItemTextA(dlg, IDC_CPL, s, sizeof s);
    // Text without a leading number counts as 0 and 300 becomes 255, so the result fits the
    // uint8_t cpl.
    return std::clamp(std::atoi(s), 0, 255);
}

INT_PTR CALLBACK AsciiXSetup(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        open(dlg);
        SetDlgItemInt(dlg, IDC_CPL, imex_par.cpl, FALSE);
        for (int i = 0; i < 3; ++i)
            CheckDlgButton(dlg, kExportBoxes[i], (imex_par.iflags >> (12 + i)) & 1 ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_VSCROLL: {
        // Steps from the typed text, not from imex_par, which changes only on OK. Up from 255 and
        // down from 0 do nothing.
        const int v = field_cpl(dlg);
        if (LOWORD(wp) == SB_LINEUP && v < 255)
            SetDlgItemInt(dlg, IDC_CPL, UINT(v + 1), FALSE);
        else if (LOWORD(wp) == SB_LINEDOWN && v > 0)
            SetDlgItemInt(dlg, IDC_CPL, UINT(v - 1), FALSE);
        return TRUE;
    }
    case WM_COMMAND: return command(dlg, wp, [](HWND d) {
        uint32_t f = imex_par.iflags & ~0x7000u;
        for (int i = 0; i < 3; ++i)
            if (IsDlgButtonChecked(d, kExportBoxes[i]) == BST_CHECKED)
                f |= 1u << (12 + i);
        imex_par.iflags = f;
        imex_par.cpl = uint8_t(field_cpl(d));
    });
    }
    return FALSE;
}

bool settings(int16_t sub)
{
    usi_mset(USI_ARROW);
    const INT_PTR r = sub == 0 ? DialogBoxParamA(_hModule, "ASCII_setup", usi_gthwnd(), AsciiSetup, 0)
                               : DialogBoxParamA(_hModule, "ASCII_xsetup", usi_gthwnd(), AsciiXSetup, 0);
    // A dialog that cannot be created returns -1 and so counts as cancelled.
    return r == IDOK;
}

int32_t import(FRD* frd, char* fspec)
{
    // The first function checks the head of the file; any bytes can be plain text, so it accepts
    // everything.
    return td_import(
        frd, fspec, [](const FileBytes&) { return 0; },
        [](const FileBytes& in, TextSink& out) {
            int32_t r = insert_top(out);
            if (r != 0)
                return r;
            Progress progress(IDS_IMPORTING, kProgressWidth);
            ascii_walk(in, imex_par.iflags, FileType, out, &progress);
            return 0;
        });
}

int32_t eksport(FRD* frd, char* fspec)
{
    return td_export(frd, fspec, [](const uint8_t* p, uint32_t start, uint32_t end, std::string* file) {
        Progress progress(IDS_EXPORTING, kProgressWidth);
        const auto too_long = [] { return mst_alert(0) == 1; };
        const int32_t r = ascii_write(p, start, end, imex_par.iflags, imex_par.cpl, FileType, too_long, file, &progress);
        // The writer's own stop code becomes the drivers' shared TD_FAILED; other results pass
        // unchanged.
        return r == AS_ESTOPPED ? TD_FAILED : r;
    });
}

const TextDriver kDriver{IDS_TIMPORT, IDS_TEXPORT, kExtensions, 3, true, true, settings, import, eksport};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    xm->mod_id = kProvisionalId;
    xm->mod_xid = 0;
    // Only a negative result is a failure; the options then stay as they were.
    const int32_t r = td_init(xm, 0);
    if (r < 0)
        return r;
    imex_par = IEPB{AS_DEFAULT, 255};
    FileType = 0;
    return 0;
}

int32_t mod_exec(int16_t sub, XM_EDIS*) { return td_exec(kDriver, sub); }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
