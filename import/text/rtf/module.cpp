// The RTF driver: its entry, "Rich Text Format Settings", the import around the reader and the
// export around the writer.

#include "mstart.h"
#include "rtfread.h"
#include "rtfres.h"
#include "rtfwrite.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxwin.h"

namespace {

constexpr uint32_t kId = 0x00525446;  // 'RTF'
constexpr int16_t kProgressWidth = 140;

// Lives as long as the module, so choices made in the dialog stay for the next import. The reader
// gets a pointer to iflags, which is how the dialog's answer reaches it in the middle of a run.
IEPB imex_par{RTF_DEFAULT, 0};
HWND previous_owner = nullptr;

const char* const kExtensions[] = {"RTF"};

// The radio groups: first button id and the settings bits it shows.
struct Group {
    // Option k of a group is button first + k, and k << shift is its value in the settings.
    int first;
    uint32_t mask;
    int shift;
};
constexpr Group kGroups[] = {{10, RTF_HIDDEN, 0}, {20, RTF_STRIKE, 2}, {30, RTF_PAGEPIPE, 3}, {40, RTF_COLDEL, 4}};

INT_PTR CALLBACK RTFSetup(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        previous_owner = usi_sthwnd(dlg);
        for (const Group& g : kGroups) {
            // The clamp keeps the button inside its group: the group at 10 has three buttons, the
            // others two. A stored 3 in the first group checks button 12.
            const uint32_t v = std::min<uint32_t>((imex_par.iflags & g.mask) >> g.shift, g.first == 10 ? 2 : 1);
            CheckRadioButton(dlg, g.first, g.first + (g.first == 10 ? 2 : 1), g.first + int(v));
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            // Only the five low bits belong to the dialog; higher ones are carried over. Option 0
            // adds no bit, so the loop starts at 1. With buttons 12 and 31 checked, the result is
            // 2 | 1 << 3 = 10.
            uint32_t f = imex_par.iflags & ~0x1Fu;
            for (const Group& g : kGroups)
                for (int k = 1; k <= (g.first == 10 ? 2 : 1); ++k)
                    if (IsDlgButtonChecked(dlg, g.first + k) == BST_CHECKED)
                        f |= uint32_t(k) << g.shift;
            imex_par.iflags = f;
            usi_sthwnd(previous_owner);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            usi_sthwnd(previous_owner);
            EndDialog(dlg, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

bool DlgSetup()
{
    usi_mset(USI_ARROW);
    // Only OK ends the dialog with 1. Cancel gives 2 and a dialog that cannot be opened gives -1;
    // both become false, which ends the import as cancelled.
    const bool ok = DialogBoxParamA(_hModule, "RTF_setup", usi_gthwnd(), RTFSetup, 0) == 1;
    usi_mset(USI_BUSY);
    return ok;
}

int32_t import(FRD* frd, char* fspec)
{
    return td_import(frd, fspec, rtf_head, [](const FileBytes& in, TextSink& out) {
        Progress progress(IDS_IMPORTING, kProgressWidth);
        return rtf_import(in, &imex_par.iflags, out, DlgSetup, &progress);
    });
}

int32_t eksport(FRD* frd, char* fspec) { return td_export_styled(frd, fspec, IDS_EXPORTING, kProgressWidth, rtf_write); }

const TextDriver kDriver{IDS_TIMPORT, IDS_TEXPORT, kExtensions, 1, false, false, nullptr, import, eksport};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    const int32_t r = td_init(xm, kId);
    // A failed start returns before the settings are touched.
    if (r < 0)
        return r;
    imex_par = IEPB{RTF_DEFAULT, 0};
    return 0;
}

int32_t mod_exec(int16_t sub, XM_EDIS*) { return td_exec(kDriver, sub); }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
