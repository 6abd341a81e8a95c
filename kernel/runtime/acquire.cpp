// Scanning through the TWAIN source manager: choosing the source, opening and enabling it with
// native transfer, taking its notices from the message loop, and posting the image to the frame
// window. A failed step unwinds to a closed manager.

#include "vxk/acquire.h"

#include <cstring>

#include "vxwin.h"
#include "vxwin/twain.h"

namespace {

// The module handle doubles as the "manager is open" mark: dsm_open returns early on it, and a
// failed opening clears it again. The two flags below follow the source, and each changes only
// after the source manager has answered TWRC_SUCCESS.
HMODULE hinstDsm = nullptr;
DSMENTRYPROC pfnEntry = nullptr;
TW_IDENTITY s_twiDsm{};
TW_IDENTITY s_twiDs{};
int16_t s_fDsIsOpen = 0;
int16_t s_fDsIsEnabled = 0;
HWND s_owner = nullptr;

void copy_str(TW_STR32& dst, const char* s)
{
    // sizeof gives the full array size because dst is a reference to the array; a plain pointer
    // parameter would yield the pointer's size. strncpy adds no terminator to a text that fills
    // the space, hence the next line.
    std::strncpy(dst, s, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// The application as the source manager knows it; its Id is the manager's to give.
void identify()
{
    s_twiDsm = TW_IDENTITY{};
    s_twiDsm.Version.MajorNum = 1;
    s_twiDsm.Version.MinorNum = 0;
    s_twiDsm.Version.Language = TWLG_USA;
    s_twiDsm.Version.Country = TWCY_USA;
    copy_str(s_twiDsm.Version.Info, "Version 1.51 - October 11, 1995");
    s_twiDsm.ProtocolMajor = 1;
    s_twiDsm.ProtocolMinor = 5;
    s_twiDsm.SupportedGroups = DG_SUPPORTED;
    copy_str(s_twiDsm.Manufacturer, "NRV GmbH");
    copy_str(s_twiDsm.ProductFamily, "Desktop Publishing Series");
    copy_str(s_twiDsm.ProductName, "Velmora");
}

// A null dest addresses the source manager itself, &s_twiDs the chosen source. pfnEntry is not
// checked here, so callers need a successful dsm_open first.
TW_UINT16 call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    return pfnEntry(&s_twiDsm, dest, dg, dat, msg, data);
}

void unload()
{
    FreeLibrary(hinstDsm);
    hinstDsm = nullptr;
    pfnEntry = nullptr;
}

TW_UINT16 dsm_open(HWND owner)
{
    if (hinstDsm)
        return TWRC_SUCCESS;
    if (!(hinstDsm = LoadLibraryA("TWAIN_32.DLL")))
        return TWRC_FAILURE;
    // The entry point is looked up by ordinal 1, not by name.
    pfnEntry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(hinstDsm, MAKEINTRESOURCEA(1)));
    if (!pfnEntry) {
        unload();
        return TWRC_FAILURE;
    }
    identify();
    s_owner = owner;
    const TW_UINT16 rc = call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &s_owner);
    if (rc != TWRC_SUCCESS)
        unload();
    return rc;
}

TW_UINT16 dsm_close()
{
    if (!hinstDsm)
        return TWRC_SUCCESS;
    // After a refused close the library stays loaded, so the state still matches the manager's and
    // a later call can try again.
    const TW_UINT16 rc = call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &s_owner);
    if (rc == TWRC_SUCCESS)
        unload();
    return rc;
}

TW_UINT16 ds_open()
{
    if (s_fDsIsOpen)
        return TWRC_SUCCESS;
    // With Id 0 the manager finds the source by its product name; an empty name, as before any
    // tw_select, means the system's default source.
    s_twiDs.Id = 0;
    const TW_UINT16 rc = call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s_twiDs);
    if (rc == TWRC_SUCCESS)
        s_fDsIsOpen = 1;
    return rc;
}

TW_UINT16 ds_close()
{
    // An enabled source is left open, so ds_disable has to come first.
    if (!s_fDsIsOpen || s_fDsIsEnabled)
        return TWRC_SUCCESS;
    const TW_UINT16 rc = call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s_twiDs);
    if (rc == TWRC_SUCCESS)
        s_fDsIsOpen = 0;
    return rc;
}

// Asks for native transfer through a one-value container in global memory. The container is
// unlocked before the source gets its handle, and it stays this side's to free whatever the
// answer.
TW_UINT16 transfer_method()
{
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* v = cap.hContainer ? static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer)) : nullptr;
    if (!v) {
        if (cap.hContainer)
            GlobalFree(cap.hContainer);
        return TWRC_FAILURE;
    }
    v->ItemType = TWTY_UINT16;
    v->Item = TWSX_NATIVE;
    GlobalUnlock(cap.hContainer);
    const TW_UINT16 rc = call(&s_twiDs, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return rc;
}

TW_UINT16 ds_enable(HWND owner, int16_t show)
{
    TW_USERINTERFACE ui{TW_BOOL(show != 0), 0, owner};
    const TW_UINT16 rc = call(&s_twiDs, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc == TWRC_SUCCESS)
        s_fDsIsEnabled = 1;
    return rc;
}

TW_UINT16 ds_disable()
{
    if (!s_fDsIsEnabled)
        return TWRC_SUCCESS;
    TW_USERINTERFACE ui{0, 0, s_owner};
    const TW_UINT16 rc = call(&s_twiDs, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    if (rc == TWRC_SUCCESS)
        s_fDsIsEnabled = 0;
    return rc;
}

// Undoes the opening steps in reverse. Each step checks its own state, so this also works when
// only some of them were reached.
void close_all()
{
    ds_disable();
    ds_close();
    dsm_close();
}

// One image per acquisition, then everything is closed.
void transfer_image(HWND owner)
{
    const HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    TW_HANDLE image = nullptr;
    const TW_UINT16 rc = call(&s_twiDs, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
    TW_PENDINGXFERS pending{};
    call(&s_twiDs, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    // A complete image is reported as TWRC_XFERDONE, not TWRC_SUCCESS. The handle travels in
    // lParam and is not freed here, so it passes to whoever handles the message.
    if (rc == TWRC_XFERDONE && image)
        PostMessageA(owner, WM_PASTEDIB, 0, reinterpret_cast<LPARAM>(image));
    close_all();
    SetCursor(old);
}

}  // namespace

uint16_t tw_select(HWND owner)
{
    TW_UINT16 rc = dsm_open(owner);
    if (rc != TWRC_SUCCESS)
        return rc;
    TW_IDENTITY chosen{};
    rc = call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    // A cancelled selection leaves the earlier source in place.
    if (rc == TWRC_SUCCESS)
        s_twiDs = chosen;
    if (!s_fDsIsOpen)
        dsm_close();
    return rc;
}

// Success means only that the source is enabled: the image comes later, through tw_processmsg. On
// a failed step the source was not enabled by this call, so closing needs no ds_disable.
uint16_t tw_acquire(HWND owner, int16_t show)
{
    TW_UINT16 rc = dsm_open(owner);
    if (rc != TWRC_SUCCESS)
        return rc;
    if ((rc = ds_open()) == TWRC_SUCCESS && (rc = transfer_method()) == TWRC_SUCCESS &&
        (rc = ds_enable(owner, show)) == TWRC_SUCCESS)
        return rc;
    ds_close();
    dsm_close();
    return rc;
}

// The message loop must offer its messages here while a source is enabled, since the source
// announces a ready image or a close request this way. The answer 1 says the message belonged to
// the source and should not be dispatched again.
int16_t tw_processmsg(HWND owner, MSG* msg)
{
    if (!hinstDsm || !s_fDsIsOpen)
        return 0;
    TW_EVENT ev{msg, MSG_NULL};
    const TW_UINT16 rc = call(&s_twiDs, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
    if (ev.TWMessage == MSG_XFERREADY)
        transfer_image(owner);
    else if (ev.TWMessage == MSG_CLOSEDSREQ)
        close_all();
    return rc == TWRC_DSEVENT ? 1 : 0;
}
