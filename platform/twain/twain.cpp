// The source manager over SANE: the sources are the SANE devices. One application and one open
// source at a time, as the program uses it. A source shown with its own window waits there for
// Scan or Cancel and tells the application through the notices of its event processing; without
// a window it is ready at once. The image is scanned when the application asks for it and handed
// over as a packed DIB in global memory.

#include <sane/sane.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"
#include "sanedib.h"
#include "vxwin.h"
#include "vxwin/twain.h"

namespace {

// Serves calls arriving at DSM_Entry, which passes control requests to control() and image
// requests to image(). Two globals carry the state between calls: dsm for the manager and ds for
// the source. Calls have to nest: open the manager, open a source, enable it, then disable, close
// and close again, and a step out of turn gets TWRC_FAILURE. Enabling leads to tell(), at once or
// from the source's window, which stores a notice and marks an image ready. The application
// collects the notice through DAT_EVENT, and image() then runs the scan.
HINSTANCE self = nullptr;

struct Device {
    std::string name, vendor, model;
};

struct Manager {
    bool open = false;
    HWND parent = nullptr;
    // Shared by applications and sources; closing the manager starts it at 1 again.
    TW_UINT32 next_id = 1;
} dsm;

// The flags build on one another: enabled is set only on an open source, and ready only by tell()
// while enabled. Closing is refused while enabled, so a ready source has a valid handle.
struct Source {
    bool open = false;
    bool enabled = false;
    bool ready = false;  // an image may be transferred
    SANE_Handle h = nullptr;
    // Null when the source runs without a window; tell() then posts to parent.
    HWND ui = nullptr;
    HWND parent = nullptr;
    TW_UINT16 notice = MSG_NULL;  // told with the next event processing
    // Vendor and model for display, not the name SANE opens the device by.
    std::string device;
} ds;

// Cuts a long string so that the terminating zero still fits in the field.
void copy_str(TW_STR32& dst, const std::string& s)
{
    const size_t n = std::min(s.size(), sizeof dst - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// Copies the strings because SANE owns the list and may replace it at the next query or at
// sane_exit. A failed query gives an empty list, just as having no devices does.
std::vector<Device> devices()
{
    std::vector<Device> out;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return out;
    for (; *list; ++list) {
        const SANE_Device* d = *list;
        // A std::string must not be built from a null pointer.
        out.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : ""});
    }
    return out;
}

// The device an identity names: its product name is the device name, cut to the field; an empty
// name is the first device.
bool find_device(const TW_IDENTITY& id, Device* found)
{
    const std::string want(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName));
    for (const Device& d : devices()) {
        // A name that fills the field up to its terminator may have been cut by copy_str, so it is
        // compared as a prefix. A shorter one has to match exactly, and the first match in SANE's
        // order wins.
        if (want.empty() || d.name == want ||
            (want.size() == sizeof id.ProductName - 1 && d.name.compare(0, want.size(), want) == 0)) {
            *found = d;
            return true;
        }
    }
    return false;
}

// Clears the whole identity first, its Id included, so a caller that needs an Id sets it
// afterwards.
void describe(const Device& d, TW_IDENTITY* id)
{
    std::memset(id, 0, sizeof *id);
    id->Version.MajorNum = 1;
    id->Version.Language = TWLG_USA;
    id->Version.Country = TWCY_USA;
    copy_str(id->Version.Info, "SANE");
    id->ProtocolMajor = 1;
    id->ProtocolMinor = 5;
    id->SupportedGroups = DG_SUPPORTED;
    copy_str(id->Manufacturer, d.vendor);
    copy_str(id->ProductFamily, d.model);
    copy_str(id->ProductName, d.name);
}

// The chooser: the devices listed by vendor and model, the identity's own selected.
struct Choice {
    std::vector<Device> list;
    TW_IDENTITY* id;
};

INT_PTR CALLBACK select_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* c = reinterpret_cast<Choice*>(GetWindowLongA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongA(dlg, DWLP_USER, lp);
        c = reinterpret_cast<Choice*>(lp);
        const std::string current(c->id->ProductName, strnlen(c->id->ProductName, sizeof c->id->ProductName));
        // The first row stays selected when the identity names no listed device.
        int sel = 0;
        for (size_t i = 0; i < c->list.size(); ++i) {
            const Device& d = c->list[i];
            const std::string text = d.vendor + " " + d.model + " (" + d.name + ")";
            SendDlgItemMessageA(dlg, IDC_SOURCES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (d.name == current)
                sel = int(i);
        }
        SendDlgItemMessageA(dlg, IDC_SOURCES, LB_SETCURSEL, WPARAM(sel), 0);
        EnableWindow(GetDlgItem(dlg, IDOK), !c->list.empty());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || (LOWORD(wp) == IDC_SOURCES && HIWORD(wp) == LBN_DBLCLK)) {
            const LRESULT i = SendDlgItemMessageA(dlg, IDC_SOURCES, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives a negative value when nothing is selected. The row serves as an
            // index into list, so the list box must keep the order in which rows were added.
            if (i < 0 || size_t(i) >= c->list.size())
                return TRUE;
            describe(c->list[size_t(i)], c->id);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// Wakes the application's loop so that its next event processing tells the notice.
void tell(TW_UINT16 notice)
{
    ds.notice = notice;
    ds.ready = notice == MSG_XFERREADY;
    PostMessageA(ds.ui ? ds.ui : ds.parent, WM_NULL, 0, 0);
}

// Its buttons just leave a notice; the window stays until the application answers with
// MSG_DISABLEDS.
INT_PTR CALLBACK source_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dlg, IDC_DEVICE, ds.device.c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            tell(MSG_XFERREADY);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            tell(MSG_CLOSEDSREQ);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        tell(MSG_CLOSEDSREQ);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

TW_UINT16 control(TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    switch (dat) {
    case DAT_PARENT:
        if (msg == MSG_OPENDSM) {
            if (dsm.open)
                return TWRC_FAILURE;
            if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD)
                return TWRC_FAILURE;
            dsm.open = true;
            origin->Id = dsm.next_id++;
            // The data points to a window handle; it is not the handle itself.
            dsm.parent = data ? *static_cast<HWND*>(data) : nullptr;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            // sane_exit would invalidate the handle of a source still open.
            if (!dsm.open || ds.open)
                return TWRC_FAILURE;
            sane_exit();
            dsm = Manager{};
            return TWRC_SUCCESS;
        }
        break;
    case DAT_IDENTITY: {
        auto* id = static_cast<TW_IDENTITY*>(data);
        if (!dsm.open || !id)
            return TWRC_FAILURE;
        if (msg == MSG_USERSELECT) {
            Choice c{devices(), id};
            return DialogBoxParamA(self, MAKEINTRESOURCEA(IDD_SELECT), dsm.parent, select_proc,
                                   reinterpret_cast<LPARAM>(&c)) == IDOK
                       ? TWRC_SUCCESS
                       : TWRC_CANCEL;
        }
        if (msg == MSG_OPENDS) {
            Device d;
            // The order matters: sane_open writes ds.h, so an open source has to be ruled out
            // first.
            if (ds.open || !find_device(*id, &d) || sane_open(d.name.c_str(), &ds.h) != SANE_STATUS_GOOD)
                return TWRC_FAILURE;
            describe(d, id);
            // Comes after describe(), which zeroes the Id.
            id->Id = dsm.next_id++;
            ds.open = true;
            ds.device = d.vendor + " " + d.model;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            if (!ds.open || ds.enabled)
                return TWRC_FAILURE;
            sane_close(ds.h);
            ds = Source{};
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_CAPABILITY: {
        // Native transfer is the one mechanism there is.
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (!ds.open || !cap || msg != MSG_SET || cap->Cap != ICAP_XFERMECH || cap->ConType != TWON_ONEVALUE)
            return TWRC_FAILURE;
        const auto* v = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
        // Nothing is stored: the request is merely accepted or refused. The container remains the
        // caller's and is just locked for reading.
        const bool native = v && v->ItemType == TWTY_UINT16 && v->Item == TWSX_NATIVE;
        if (v)
            GlobalUnlock(cap->hContainer);
        return native ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    case DAT_USERINTERFACE: {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) {
            if (!ds.open || ds.enabled || !ui)
                return TWRC_FAILURE;
            ds.parent = static_cast<HWND>(ui->hParent);
            ds.enabled = true;
            if (ui->ShowUI) {
                ds.ui = CreateDialogParamA(self, MAKEINTRESOURCEA(IDD_SOURCE), ds.parent, source_proc, 0);
                if (!ds.ui) {
                    // Undone so that the application can try to enable again.
                    ds.enabled = false;
                    return TWRC_FAILURE;
                }
            } else {
                tell(MSG_XFERREADY);
            }
            return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
            if (!ds.enabled)
                return TWRC_FAILURE;
            if (ds.ui)
                DestroyWindow(ds.ui);
            ds.ui = nullptr;
            ds.enabled = ds.ready = false;
            ds.notice = MSG_NULL;
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_EVENT: {
        auto* ev = static_cast<TW_EVENT*>(data);
        if (!ds.enabled || !ev || msg != MSG_PROCESSEVENT)
            return TWRC_NOTDSEVENT;
        auto* m = static_cast<MSG*>(ev->pEvent);
        TW_UINT16 rc = TWRC_NOTDSEVENT;
        // IsDialogMessageA dispatches the message itself, so TWRC_DSEVENT tells the application
        // not to dispatch it again.
        if (ds.ui && m && (m->hwnd == ds.ui || IsChild(ds.ui, m->hwnd)) && IsDialogMessageA(ds.ui, m))
            rc = TWRC_DSEVENT;
        // Read after the dialog has handled the message: a click on Scan runs source_proc and
        // tell() inside that call, and its notice goes out in the same reply. It is reported even
        // with TWRC_NOTDSEVENT, then cleared so that it is told once.
        ev->TWMessage = ds.notice;
        ds.notice = MSG_NULL;
        return rc;
    }
    case DAT_PENDINGXFERS:
        if (msg == MSG_ENDXFER && data) {
            // One image per acquisition.
            static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
            // Another image needs a new MSG_XFERREADY, for instance from Scan in a window still
            // open.
            ds.ready = false;
            return TWRC_SUCCESS;
        }
        break;
    default:
        break;
    }
    return TWRC_FAILURE;
}

// Scans synchronously, so the call returns when the scan has ended. Neither success nor failure
// clears ready; that is left to MSG_ENDXFER, MSG_DISABLEDS or a later notice.
TW_UINT16 image(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (dat != DAT_IMAGENATIVEXFER || msg != MSG_GET || !data || !ds.ready)
        return TWRC_FAILURE;
    std::vector<uint8_t> dib;
    const SANE_Status s = twain::scan(ds.h, &dib);
    if (s == SANE_STATUS_CANCELLED)
        return TWRC_CANCEL;
    if (s != SANE_STATUS_GOOD)
        return TWRC_FAILURE;
    // On success the block passes to the application, which has to free it. If locking fails it is
    // freed here and *data stays untouched.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g)
            GlobalFree(g);
        return TWRC_FAILURE;
    }
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(g);
    *static_cast<TW_HANDLE*>(data) = g;
    return TWRC_XFERDONE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // The dialog templates are loaded from this module, so its instance is kept.
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY, TW_UINT32 dg,
                                                           TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!origin)
        return TWRC_FAILURE;
    // Exceptions, such as a failed allocation in a vector, must not cross the C interface; they
    // end as TWRC_FAILURE, like an unknown data group.
    try {
        if (dg == DG_CONTROL)
            return control(origin, dat, msg, data);
        if (dg == DG_IMAGE)
            return image(dat, msg, data);
    } catch (...) {
    }
    return TWRC_FAILURE;
}

}
