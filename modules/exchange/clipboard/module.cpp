// The system clipboard bridge: Cut, Copy and Paste of the one selected text, picture or vector
// frame through the clipboard, and the Edit menu's state for them. No place in the module bar; the
// kernel and the main program reach it by its extended id.

#include <cstddef>
#include <cstring>

#include "clipboard.h"
#include "clipres.h"
#include "mstart.h"
#include "vxk/acquire.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/mdiwin.h"
#include "vxk/output.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxwin.h"

namespace clip {
UINT vtx_id = 0, vvg_id = 0, vrg_id = 0;
}

namespace {

using namespace clip;

constexpr uint32_t kModuleId = 0x4E1A4353;
constexpr uint16_t kFrameMask = FRM_TEXT | FRM_PICTURE | FRM_VECTOR | 0x0F00;
constexpr uint32_t kCutBits = 0x3, kPasteBit = 0x4;
constexpr int16_t kRetry = 1;

HCURSOR wait_cursor = nullptr;

// The wait cursor while data is converted, the previous one back afterwards.
class Busy {
public:
    Busy() : old_(SetCursor(wait_cursor)) {}
    ~Busy() { SetCursor(old_); }

private:
    HCURSOR old_;
};

// The one selected text, picture or vector frame of the current page.
bool the_frame(FRD* frd)
{
    int32_t hpg = 0;
    if (pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hpg) < 0 || !hpg)
        return false;
    if (fre_one(hpg, kFrameMask, FRS_SELECTED, frd) != 0)
        return false;
    return frd->type == RK_FTX || frd->type == RK_BMH || frd->type == RK_OGR;
}

// The clipboard opened for the application window: 0, or the button of alert 32000 (1 Retry,
// 2 Cancel).
int16_t open_clipboard()
{
    if (OpenClipboard(wind_getapp()))
        return 0;
    const int16_t b = mst_alert(kAlertBusy);
    return b == kRetry ? kRetry : 2;
}

// A new frame's text holds its leading ruler and style: only characters make the frame one to cut.
bool has_text(const FRD& frd) { return dom_echeck(frd.hfrh) == 0; }

// Copy and cut share everything up to what cut removes. *placed: every format went out.
int32_t copy_frame(FRD* frd, bool cut, bool* placed)
{
    int16_t b = open_clipboard();
    if (b)
        return b;
    int32_t r = 0;
    *placed = false;
    {
        Busy busy;
        // A picture empties the clipboard once it is sure to place one: Abandon at the CYMK
        // question leaves the clipboard as it was.
        if (frd->type != RK_BMH)
            EmptyClipboard();
        switch (frd->type) {
        case RK_FTX: {
            int32_t htxt = 0, start = 0, end = 0;
            r = exportText(*frd, &htxt, &start, &end);
            // Cut removes the range also without the private format, once the plain text is out.
            if (r >= 0 && (set_mmpb()->txtdrag & 1))
                r = exportVtx(*frd, cut, htxt, start, end);
            else if (r >= 0 && cut)
                r = cut_text(*frd, htxt, start, end);
            *placed = r >= 0;
            break;
        }
        case RK_BMH:
            // copyBMP closes the clipboard itself.
            r = copyBMP(frd);
            *placed = r == 0;
            return r == kAbandoned ? 0 : r;
        case RK_OGR:
            if ((r = exportWMF(*frd)) >= 0)
                r = exportVvg(*frd);
            *placed = r >= 0;
            break;
        }
    }
    CloseClipboard();
    return r;
}

int32_t copy_to_clipbrd(FRD* frd)
{
    bool placed = false;
    return copy_frame(frd, false, &placed);
}

int32_t cut_to_clipbrd(FRD* frd)
{
    bool placed = false;
    const int32_t r = copy_frame(frd, true, &placed);
    if (r == kRetry || r == 2 || !placed)
        return r;
    int32_t e = 0;
    if (frd->type == RK_BMH) {
        if ((e = empty_frame_name(frd->hfrh)) >= 0)
            e = dsm_empty(frd->hdat);
    } else if (frd->type == RK_OGR) {
        if ((e = dsm_empty(frd->hdat)) >= 0)
            e = empty_frame_name(frd->hfrh);
    }
    if (e < 0)
        fom_stat(e);
    return r;
}

// The block of a format locked: its bytes and size; released on every path.
class Locked {
public:
    explicit Locked(HANDLE h) : h_(h), p_(h ? static_cast<const uint8_t*>(GlobalLock(h)) : nullptr)
    {
        size_ = p_ ? GlobalSize(h) : 0;
    }
    ~Locked()
    {
        if (p_)
            GlobalUnlock(h_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    const uint8_t* data() const { return p_; }
    size_t size() const { return size_; }

private:
    HANDLE h_;
    const uint8_t* p_;
    size_t size_ = 0;
};

int32_t refused()
{
    mst_alert(kAlertRetrieve);
    return -1;
}

int32_t paste_text(FRD* frd)
{
    const UINT format = IsClipboardFormatAvailable(vtx_id) ? vtx_id : IsClipboardFormatAvailable(CF_TEXT) ? CF_TEXT : 0;
    if (!format)
        return 0;
    Locked block(GetClipboardData(format));
    if (!block.data())
        return refused();
    if (format == CF_TEXT)
        return importText(*frd, reinterpret_cast<const char*>(block.data()), block.size());
    return importVtx(*frd, block.data(), block.size());
}

int32_t paste_picture(FRD* frd)
{
    UINT standard = IsClipboardFormatAvailable(CF_DIB) ? CF_DIB : IsClipboardFormatAvailable(CF_BITMAP) ? CF_BITMAP : 0;
    UINT format = standard;
    if (IsClipboardFormatAvailable(vrg_id))
        format = !standard || mst_alert(kAlertFormats) == 1 ? vrg_id : standard;
    if (!format)
        return 0;
    const HANDLE h = GetClipboardData(format);
    if (!h)
        return refused();
    Busy busy;
    int32_t r;
    if (format == CF_BITMAP) {
        r = pasteBITMAP(frd, static_cast<HBITMAP>(h));
    } else {
        Locked block(h);
        if (!block.data())
            return refused();
        r = format == CF_DIB ? pasteBMP(frd, reinterpret_cast<const BITMAPINFO*>(block.data()), block.size())
                             : pasteCYMK(frd, block.data(), block.size());
    }
    return r == DIB_EFORMAT ? refused() : r;
}

int32_t paste_vector(FRD* frd)
{
    if (IsClipboardFormatAvailable(vvg_id)) {
        Locked block(GetClipboardData(vvg_id));
        if (!block.data())
            return refused();
        Busy busy;
        return importVvg(frd, block.data(), block.size());
    }
    if (IsClipboardFormatAvailable(CF_ENHMETAFILE))
        return import_wmf(frd, GetClipboardData(CF_ENHMETAFILE));
    return 0;
}

int32_t paste_to_frame(FRD* frd)
{
    int32_t r = fre_change(frd);
    if (r == 160)
        return 0;
    if (r < 0)
        fom_stat(r);
    const int16_t b = open_clipboard();
    if (b)
        return b;
    r = 0;
    switch (frd->type) {
    case RK_FTX: r = paste_text(frd); break;
    case RK_BMH: r = paste_picture(frd); break;
    case RK_OGR: r = paste_vector(frd); break;
    }
    CloseClipboard();
    return r;
}

uint32_t menu_state()
{
    FRD frd{};
    if (!the_frame(&frd))
        return 0;
    uint32_t bits = frd.type != RK_FTX || has_text(frd) ? kCutBits : 0;
    bool paste = false;
    switch (frd.type) {
    case RK_FTX: paste = IsClipboardFormatAvailable(vtx_id) || IsClipboardFormatAvailable(CF_TEXT); break;
    case RK_BMH:
        paste = IsClipboardFormatAvailable(vrg_id) || IsClipboardFormatAvailable(CF_DIB) ||
                IsClipboardFormatAvailable(CF_BITMAP);
        break;
    case RK_OGR: paste = IsClipboardFormatAvailable(vvg_id) || IsClipboardFormatAvailable(CF_ENHMETAFILE); break;
    }
    return bits | (paste ? kPasteBit : 0);
}

// A command repeated while the user answers Retry at alert 32000.
template <class Command>
void repeat(Command command, FRD* frd)
{
    int32_t r;
    while ((r = command(frd)) == kRetry) {
    }
    // -1: reported where it happened.
    if (r < 0 && r != -1)
        fom_stat(r);
}

void mark(const FRD& frd)
{
    dom_mark(frd.hfrh);
    pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
}

}  // namespace

int32_t clip::empty_frame_name(int32_t hfrh)
{
    constexpr uint8_t kNamed = 0x80;
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    if ((r = emm_resz(hfrh, uint32_t(sizeof(FRH) + 4 * uint64_t(f.nsub)), nullptr)) < 0)
        return r;
    f.hd.sstat &= uint8_t(~kNamed);
    return emm_put(hfrh, offsetof(GSH, sstat), 1, &f.hd.sstat);
}

int32_t mod_init(XM_EDIS* xm)
{
    const int32_t r = mst_initids(xm, kModuleId, vx_fourcc("xCLP"));
    if (r < 0)
        return r;
    char name[128];
    LoadStringA(_hModule, IDS_VTX, name, sizeof name);
    vtx_id = RegisterClipboardFormatA(name);
    LoadStringA(_hModule, IDS_VVG, name, sizeof name);
    vvg_id = RegisterClipboardFormatA(name);
    LoadStringA(_hModule, IDS_VRG, name, sizeof name);
    vrg_id = RegisterClipboardFormatA(name);
    wait_cursor = LoadCursorA(nullptr, IDC_WAIT);
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }

int32_t mod_exit(XM_EDIS*)
{
    pmo_rel(int32_t(kModuleId));
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    FRD frd{};
    switch (fnc) {
    case 0:
        if (the_frame(&frd)) {
            repeat(cut_to_clipbrd, &frd);
            mark(frd);
        }
        break;
    case 1:
        if (the_frame(&frd))
            repeat(copy_to_clipbrd, &frd);
        break;
    case 2:
        if (the_frame(&frd)) {
            repeat(paste_to_frame, &frd);
            mark(frd);
        }
        break;
    case 4:
        if (par)
            *static_cast<uint32_t*>(par) = menu_state();
        break;
    }
    return 0;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
