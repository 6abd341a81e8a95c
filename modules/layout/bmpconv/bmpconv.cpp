// "Convert Contents to Bitmap": the one selected frame rendered through page output into a new
// raster picture at the chosen resolution and image type, placed as a raster graphic frame over
// the area the frame covers.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bmpconv.h"
#include "resparse.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace {

// Image types.
constexpr uint8_t kMono = 0, kGrey = 1, kTrue = 3, kCmyk = 4;
constexpr uint8_t kFourPlanes = 0x03;  // BMP sstat of a CMYK picture
constexpr int16_t kBusy = 7, kArrow = 0;

// Carries the settings into the dialog and the choice back out. The resolution is in thousandths
// of a dpi, so 96000 is 96 dpi.
struct CRPB {
    uint32_t res;
    FRD frd;
    uint8_t esize;
    const CONVDLG* dlg;
};
// Outlives the command, so the next dialog opens with the last confirmed resolution and type; a
// resolution of 0 means none was chosen yet, and fimg_convert() then puts in the screen's.
CRPB par{0, {}, kTrue, nullptr};

void show_error(int32_t r)
{
    if (r == FRE_MANY)
        fom_alert(21);
    else if (r == FRE_NOFRAME)
        fom_alert(19);
    else
        fom_stat(r);
}

bool is_prismdot(const FRD* frd)
{
    // The handler code is read only for a frame of type RK_UIF, and a failed read counts as no
    // match.
    uint32_t handler = 0;
    return frd->type == RK_UIF && emm_get(frd->hdat, 8, 4, &handler) >= 0 && handler == vx_fourcc("DITH");
}

// ---- rendering ----

}  // namespace

// Asks for base units through FRSIZE_BASE, where convert() makes the same call without it to get
// the raster's size in pixels.
int32_t frame_position(ORD* ord, int32_t hfrh, CLR* c)
{
    return mca_frsize(ord, hfrh, &c->x, &c->y, &c->w, &c->h, int16_t(FRSIZE_BASE | 3));
}

// Draws the frame so that the corner of the area lands on pixel 0,0 of the raster: with area->x at
// 120 the offset is -120, and what lies at 120 goes to column 0. The clip therefore starts at 0,0
// and has only the area's size.
int32_t draw_frame(int32_t hfrh, const CLR* area, ORD* ord)
{
    CLR clip{0, 0, area->w, area->h};
    POPB pb{};
    pb.pord = ord;
    pb.pclr = &clip;
    pb.hdoc = pgm_gchdoc();
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &pb.hpgh, nullptr);
    if (r < 0)
        return r;
    pb.rxoff = -area->x;
    pb.ryoff = -area->y;
    pb.vflags = 0x20FF;
    return pgo_frame(hfrh, &pb);
}

void fill_paper(const ORD* ord, uint8_t* px, uint32_t size)
{
    // Pixels of esize 3 take all four bytes of the background value; the other depths repeat its
    // low byte over the whole buffer, row padding included.
    const auto back = uint32_t(ras_back(ord));
    if (ord->esize == 3) {
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            std::memcpy(px + i, &back, 4);
    } else {
        std::memset(px, int(back & 0xFF), size);
    }
}

namespace {

// Plane p of the document into byte kcym_index[p] of each 4-byte pixel.
constexpr int kcym_index[4] = {1, 2, 3, 0};

// Renders the frame four times, one document plane a pass, into an 8-bit scratch raster and
// interleaves each pass into the 4-byte pixels of ord.
int32_t draw_kcym(int32_t hfrh, const CLR* area, ORD* ord)
{
    // The copy keeps resolution, size and flags, but its row width has to be worked out again
    // because the depth changes, and it must draw into its own buffer.
    ORD plane = *ord;
    plane.bufh = 0;
    plane.esize = 1;
    plane.nplanes = 1;
    ord_swidth(&plane);
    const uint32_t size = ord_memsize(&plane);
    if (size == 0xFFFFFFFF)
        return -4;
    std::vector<uint8_t> buf(size);
    plane.pbase = buf.data();
    auto* target = static_cast<uint8_t*>(ord->pbase);
    for (int p = 0; p < 4; ++p) {
        plane.docplane = p;
        // Refilled on each pass, otherwise the marks of the plane before would show through.
        fill_paper(&plane, buf.data(), size);
        const int32_t r = draw_frame(hfrh, area, &plane);
        if (r < 0)
            return r;
        // The two rasters have different row widths. Plane 0 of the pixel at x 2, y 1 goes from
        // buf[plane.swidth + 2] to target[ord->swidth + 8 + 1].
        for (uint32_t y = 0; y < ord->height; ++y)
            for (uint32_t x = 0; x < ord->width; ++x)
                target[size_t(y) * ord->swidth + 4 * size_t(x) + size_t(kcym_index[p])] =
                    buf[size_t(y) * plane.swidth + x];
    }
    return 0;
}

// ---- the dialog ----

uint32_t read_res(HWND dlg, int id)
{
    // Room for the 15 characters the field is limited to, plus the terminator.
    char text[16] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return parse_resolution(text);
}

// An invalid resolution beeps and puts the user back into the field; false then.
bool check_res(HWND dlg, int id)
{
    // A resolution of 0 is how parse_resolution() reports text it can't use, so 0 is never
    // accepted as a value.
    if (read_res(dlg, id))
        return true;
    MessageBeep(0);
    SetFocus(GetDlgItem(dlg, id));
    return false;
}

// In the order of the radio buttons, whose ids must run on from d.mono without gaps.
constexpr uint8_t kTypes[4] = {kMono, kGrey, kTrue, kCmyk};

INT_PTR CALLBACK CreateDlg(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    static HWND previous = nullptr;
    static CRPB* p = nullptr;
    switch (msg) {
    case WM_INITDIALOG: {
        // Set before the field is filled, because SetDlgItemTextA makes the edit control send
        // EN_CHANGE back into this procedure.
        p = reinterpret_cast<CRPB*>(lp);
        const CONVDLG& d = *p->dlg;
        fom_formadj(dlg, -1);
        previous = usi_sthwnd(dlg);
        SendDlgItemMessageA(dlg, d.res, EM_LIMITTEXT, 15, 0);
        char text[32];
        // 72500 is shown as 72.500.
        std::snprintf(text, sizeof text, "%u.%03u", p->res / 1000, p->res % 1000);
        SetDlgItemTextA(dlg, d.res, text);
        const int button = p->esize == kMono ? 0 : p->esize == kGrey ? 1 : p->esize == kTrue ? 2 : 3;
        CheckRadioButton(dlg, d.mono, d.mono + 3, d.mono + button);
        return TRUE;
    }
    case WM_COMMAND: {
        // Controls can send commands before WM_INITDIALOG has supplied the parameter block.
        if (!p)
            break;
        const CONVDLG& d = *p->dlg;
        const int id = LOWORD(wp);
        if (d.range_alert && ((id == d.res && HIWORD(wp) == EN_CHANGE) || (id >= d.mono && id <= d.mono + 3))) {
            check_res(dlg, d.res);
            return TRUE;
        }
        if (id == d.ok) {
            if (d.range_alert) {
                // 1 to 10000 dpi, else the value alert naming them (a beep alone tells nothing).
                const OVR_NUMBER o{OVT_NUMBER, int16_t(d.res), 0, 3, 1};
                // The limits are in thousandths of a dpi, like CRPB::res.
                const FHRANGE range{int16_t(d.res), 1000, 10000000};
                if (!fom_chkvalue(dlg, &o, &range))
                    return TRUE;
            } else if (!check_res(dlg, d.res)) {
                return TRUE;
            }
            // The block is written only here, after the check has passed, so cancelling keeps the
            // earlier settings.
            p->res = read_res(dlg, d.res);
            p->esize = kCmyk;
            for (int i = 0; i < 4; ++i)
                if (IsDlgButtonChecked(dlg, d.mono + i))
                    p->esize = kTypes[i];
            // Both ways out give back the window that usi_sthwnd() returned at the start.
            usi_sthwnd(previous);
            EndDialog(dlg, d.ok);
            return TRUE;
        }
        if (id == d.cancel || id == IDCANCEL) {
            usi_sthwnd(previous);
            EndDialog(dlg, d.cancel);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

// ---- the command ----

// The part and the frame made so far, removed again unless kept.
struct Made {
    int32_t hbmp = 0;
    int32_t hfrh = 0;
    int32_t hspgh = 0;
    bool linked = false;
    bool attached = false;
    // Returns the error it was given, or -16 if the clean-up itself fails. A linked frame is
    // unlinked before it is deleted, and is not deleted if that fails; the bitmap part is deleted
    // only while no picture has taken it.
    int32_t undo(int32_t r)
    {
        if (hfrh && ((linked && dsm_unlink(hfrh, hspgh) < 0) || dsm_odelete(hfrh) < 0))
            r = -16;
        if (hbmp && !attached && dsm_odelete(hbmp) < 0)
            r = -16;
        return r;
    }
};

int32_t convert(int32_t hspgh)
{
    ORD ord{};
    ord.dpix = ord.dpiy = par.res;
    CLR pix{}, doc{};
    // The same frame is measured twice: pix in pixels at the chosen resolution sizes the raster,
    // doc in base units places the new frame.
    int32_t r = mca_frsize(&ord, par.frd.hfrh, &pix.x, &pix.y, &pix.w, &pix.h, 3);
    if (r < 0 || (r = frame_position(&ord, par.frd.hfrh, &doc)) < 0)
        return r;
    pmmpb->ftype = 1;
    evn_update(0);

    Made made;
    made.hspgh = hspgh;
    if ((r = dsm_ocreate(RK_BMP, 0, &made.hbmp)) < 0)
        return r;
    ord.width = pix.w;
    ord.height = pix.h;
    ord.nplanes = 1;
    // CMYK (4) is cut to 3, as it shares the 4-byte pixel with RGB; kFourPlanes in the header
    // tells them apart.
    ord.esize = std::min(par.esize, kTrue);
    ord.mode = par.esize == kCmyk ? 3 : 4;
    ord.docplane = -1;
    ord.flags = par.esize == kMono || par.esize == kCmyk ? ORD_INVERTED : 0;
    ord_swidth(&ord);
    const uint32_t size = ord_memsize(&ord);
    // The second test keeps header plus pixels from wrapping round 32 bits, which would resize the
    // part to far less than is drawn.
    if (size == 0xFFFFFFFF || size > 0xFFFFFFFF - sizeof(BMP))
        return made.undo(-4);
    BMP head{};
    void* adr = nullptr;
    uint32_t got = 0;
    // The header is read back after the resize so that the fields not set below keep their values.
    if ((r = emm_resz(made.hbmp, uint32_t(sizeof head + size), nullptr)) < 0 ||
        (r = emm_get(made.hbmp, 0, sizeof head, &head)) < 0)
        return made.undo(r);
    if (par.esize == kCmyk)
        head.hd.sstat |= kFourPlanes;
    head.esize = ord.esize;
    head.ctype = 0;
    head.htlt = 0;
    if ((r = emm_put(made.hbmp, 0, sizeof head, &head)) < 0 || (r = emm_write(made.hbmp, &adr, &got)) < 0)
        return made.undo(r);
    auto* px = static_cast<uint8_t*>(adr) + sizeof head;
    ord.pbase = px;
    fill_paper(&ord, px, size);
    r = par.esize == kCmyk ? draw_kcym(par.frd.hfrh, &pix, &ord) : draw_frame(par.frd.hfrh, &pix, &ord);
    // Mono and CMYK were drawn with ORD_INVERTED set; complementing covers the whole raster, paper
    // and row padding too.
    if (r >= 0 && (par.esize == kMono || par.esize == kCmyk))
        for (uint32_t i = 0; i < size; ++i)
            px[i] = uint8_t(~px[i]);
    // Ends the write access before the result is looked at, so that undo() never deletes a part
    // still held.
    emm_ewrite(made.hbmp);
    if (r < 0)
        return made.undo(r);

    int32_t hbmh = 0;
    if ((r = dom_crframe(&made.hfrh, doc.x, doc.y, int32_t(doc.w), int32_t(doc.h), pmmpb)) < 0) {
        // Cleared so that undo() does not delete a frame that was not made.
        made.hfrh = 0;
        return made.undo(r);
    }
    if ((r = dsm_link(made.hfrh, hspgh)) < 0)
        return made.undo(r);
    made.linked = true;
    if ((r = dom_frdata(made.hfrh, &hbmh)) < 0 || (r = pic_set(hbmh, made.hbmp, pix.w, pix.h)) < 0)
        return made.undo(r);
    // The picture now refers to the part; no later step here leads to undo().
    made.attached = true;
    fre_frsel(nullptr, hspgh, par.frd.hfrh, FRM_ALL, 1, nullptr);
    fre_frsel(nullptr, hspgh, made.hfrh, FRM_ALL, 0, nullptr);
    dom_mark(made.hfrh);
    pgo_rdmark(nullptr);
    return 0;
}

}  // namespace

void fimg_convert(const CONVDLG& dlg)
{
    int32_t hspgh = 0;
    FRD frd{};
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r >= 0)
        r = fre_one(hspgh, FRM_ALL, FRS_SELECTED, &frd);
    if (r < 0) {
        show_error(r);
        return;
    }
    if (is_prismdot(&frd)) {
        mst_alert(dlg.prismdot);
        return;
    }
    // Only the first use in a session gets here with 0; without a screen description 96 dpi is
    // taken.
    if (!par.res) {
        const ORD* screen = ord_std();
        par.res = screen ? screen->dpix : 96000;
    }
    par.frd = frd;
    par.dlg = &dlg;
    // DialogBoxParamA returns the id passed to EndDialog, so cancelling and a dialog that fails to
    // open both end here.
    if (DialogBoxParamA(_hModule, MAKEINTRESOURCEA(dlg.dialog), usi_gthwnd(), CreateDlg, LPARAM(&par)) != dlg.ok)
        return;
    usi_mset(kBusy);
    r = convert(hspgh);
    // The pointer is set back before an error is shown.
    usi_mset(kArrow);
    if (r < 0)
        show_error(r);
}
