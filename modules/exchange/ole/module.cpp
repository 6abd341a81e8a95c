// The OLE module: OLE 1 objects in Rirorozo frames. Its box inserts, edits, describes, converts,
// sizes and deletes them; the kernel asks it to draw, size, delete, copy, save and load them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mstart.h"
#include "olemod.h"
#include "oleres.h"
#include "rascodec.h"
#include "vxk/acquire.h"
#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/container.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/module.h"
#include "vxk/numfield.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/pdm.h"
#include "vxk/picture.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace ole {

int16_t alert(int n) { return mst_alert(n); }

// Fills the output with a blank, empty item before touching the store, so a failed or short read
// still leaves defined values. It returns 0 both for a real item and for an empty one, and callers
// therefore test `empty` as well as the result.
int32_t item_get(int32_t huif, OLEITEM* it)
{
    uint32_t size = 0;
    *it = OLEITEM{};
    it->empty = 1;
    if (emm_size(huif, &size) < 0)
        return -1;
    // A frame without an OLE record is smaller than kFrameSize. That is an ordinary empty item,
    // not an error.
    if (size < kFrameSize)
        return 0;
    return emm_get(huif, kUifSize, sizeof *it, it) < 0 ? -1 : 0;
}

// Run-time values are never stored: pointers and handles go in as 0.
int32_t item_put(int32_t huif, const OLEITEM& it)
{
    // The clearing is done on a copy, because the caller goes on using its own handles and atoms
    // after the save.
    OLEITEM s = it;
    s.oleclient = s.lpObject = s.lpObjectUndo = s.lpLinkData = s.lhcDoc = 0;
    s.aLinkName = s.aLinkUndo = s.aServer = 0;
    s.hdoc = 0;
    return emm_put(huif, kUifSize, sizeof s, &s) < 0 ? -1 : 0;
}

// Writes the working item back. Since item_put clears the document handle and the server atom,
// these two are first kept in the run-time entry, where select_item finds them again.
int32_t store_item()
{
    // Nothing is written for an empty item, nor after convBMP has set work.hDat to 0.
    if (work.item.empty || !work.hDat)
        return 0;
    if (work.rt) {
        work.rt->hdoc = work.item.hdoc;
        work.rt->aServer = work.item.aServer;
    }
    return item_put(work.hDat, work.item);
}

// Makes one frame the working one. The box commands and the WM_OLE_ messages act on `work`, so
// this must run before release_working, insert, edit or convert are used on a frame.
int32_t select_item(int32_t huif, int32_t hfrh)
{
    work.hDat = huif;
    work.hFrh = hfrh;
    work.rt = item_of(huif, false);
    const int32_t r = item_get(huif, &work.item);
    // The stored record holds 0 for these two, so the live values come from the run-time entry if
    // the frame has one.
    if (work.rt) {
        work.item.hdoc = work.rt->hdoc;
        work.item.aServer = work.rt->aServer;
    }
    return r;
}

namespace {

// Button codes of the box. They must stay consecutive, since ev_mbox_objemb accepts the range
// kInsert to kDelete.
constexpr uint8_t kInsert = 15, kEdit = 16, kInfo = 17, kConvert = 18, kIdeal = 19, kDelete = 20;
constexpr int16_t kRasterKind = 1, kRirorozoKind = 8;
constexpr int32_t kMaxRes = 1200;
constexpr int16_t kAlertNoFrame = 77;

// The parts must follow each other without padding. The list's size field in boxdef covers _SMDEF
// and six _MITEM, so a new button changes that sum as well as the array bound.
VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[6];
};
VX_MBOX_PACKED_END

const BoxDef boxdef = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_BOXHELP},
    {0, 6, 2, 2, 25, 21, IDB_BOX, IDB_BOXSEL, IDS_BOXHELP},
    {uint32_t(sizeof(_SMDEF) + 6 * sizeof(_MITEM))},
    {{MIT_ICON, kInsert, 0, 208, 36, 36, IDS_INSERTHELP},
     {MIT_ICON, kEdit, 37, 208, 36, 36, IDS_EDITHELP},
     {MIT_ICON, kInfo, 74, 208, 36, 36, IDS_INFOHELP},
     {MIT_ICON, kConvert, 0, 245, 36, 36, IDS_CONVERTHELP},
     {MIT_ICON, kIdeal, 37, 245, 36, 36, IDS_IDEALHELP},
     {MIT_ICON, kDelete, 74, 245, 36, 36, IDS_DELETEHELP}},
};

MBHAND mbh{};
MB_HD box{};
// The insert or edit button last pressed. It stays down while the server works and is released on
// WM_OLE_CLOSED.
uint8_t but = 0;
// Most bytes a print bitmap may take. It is loaded from the settings in mod_init and changed by
// the information dialog for the whole module, not for one frame.
uint32_t msize = 6000000;
// The last resolutions accepted by the convert dialog, offered again the next time.
int32_t xres = 100, yres = 100;
// The user's setting: whether an edit should be followed by an automatic ideal size.
bool use_auto_opt = true;
// The pending request itself. edit sets it, and the next ideal_size clears it, so one edit resizes
// the frame at most once.
bool auto_opt = false;

// Returns 0 when there is no current page, which callers treat as nothing selected.
int32_t current_page()
{
    int32_t hspgh = 0;
    return pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh) < 0 ? 0 : hspgh;
}

UIF uif_of(int32_t huif)
{
    // Zeroed first, so a failed read looks like a frame with handler 0, one that belongs to no
    // module.
    UIF u{};
    emm_get(huif, 0, sizeof u, &u);
    return u;
}

// The frame's box in the document's internal units.
bool frame_size(int32_t hfrh, uint32_t* w, uint32_t* h)
{
    FRH f{};
    if (emm_get(hfrh, 0, sizeof f, &f) < 0)
        return false;
    *w = f.width;
    *h = f.height;
    return true;
}

// A frame that belongs to this module or to none: else alert 32004.
bool frame_avail(int32_t huif)
{
    const UIF u = uif_of(huif);
    if (u.handler != 0 && uint32_t(u.handler) != kOleId) {
        alert(kAlertOtherModule);
        return false;
    }
    return true;
}

void mark_changed()
{
    if (work.hFrh)
        dom_mark(work.hFrh);
    dem_markchanged(0, true);
    pgo_rdmark(nullptr);
}

// The object drawn into a new bitmap of w x h pixels on white (24 bits) or black (1 bit): its
// bits as a packed bottom-up DIB.
std::vector<uint8_t> render(LPOLEOBJECT obj, uint32_t w, uint32_t h, bool colour)
{
    std::vector<uint8_t> out;
    // An empty result is the one sign of failure here, and callers test it before they read a
    // header from the bytes.
    if (!w || !h || w > 32767 || h > 32767)
        return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The colour bitmap has 32 bits per pixel, and GetDIBits turns it into 24 further down. A
    // 1-bit bitmap serves the monochrome case.
    HBITMAP bm = CreateBitmap(int(w), int(h), 1, colour ? 32 : 1, nullptr);
    if (!mem || !bm) {
        if (bm)
            DeleteObject(bm);
        if (mem)
            DeleteDC(mem);
        return out;
    }
    HGDIOBJ old = SelectObject(mem, bm);
    const RECT r{0, 0, LONG(w), LONG(h)};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(colour ? WHITE_BRUSH : BLACK_BRUSH)));
    // The default background colour is white. Opaque text and hatched brushes would otherwise
    // paint white boxes on the black ground.
    if (!colour)
        SetBkColor(mem, RGB(0, 0, 0));
    const OLESTATUS s = bdOleDraw(obj, mem, &r, nullptr, mem);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before its bits are read.
    SelectObject(mem, old);
    if (s == OLE_OK) {
        const uint16_t bits = colour ? 24 : 1;
        // DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, and (240 + 31) / 32 *
        // 4 gives 32 bytes.
        const uint32_t stride = (w * bits + 31) / 32 * 4;
        // The header takes 40 bytes, and a 1-bit picture adds a palette of two 4-byte entries.
        // print_picture works out the same offset and must agree with this one.
        const size_t head = 40 + (colour ? 0 : 8);
        out.assign(head + size_t(stride) * h, 0);
        auto* bi = reinterpret_cast<BITMAPINFO*>(out.data());
        bi->bmiHeader.biSize = 40;
        bi->bmiHeader.biWidth = LONG(w);
        bi->bmiHeader.biHeight = LONG(h);
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = bits;
        bi->bmiHeader.biCompression = BI_RGB;
        if (!colour) {
            bi->bmiHeader.biClrUsed = 2;
            out[head - 4] = out[head - 3] = out[head - 2] = 0xFF;  // 1 is white
        }
        // The positive height in the header asks for bottom-up rows. GetDIBits returns the number
        // of rows copied, and anything short of h drops the whole picture.
        if (GetDIBits(mem, bm, 0, h, out.data() + head, bi, DIB_RGB_COLORS) != int(h))
            out.clear();
    }
    DeleteObject(bm);
    DeleteDC(mem);
    return out;
}

// The rendering as a picture of its own for printing: one part of {0, r, g, b} pixels, or of 1-bit
// rows with ink set, top row first. 0, or -1 with nothing left behind.
int32_t print_picture(const std::vector<uint8_t>& dib, bool colour, int32_t* hbmh)
{
    *hbmh = 0;
    BITMAPINFOHEADER bh{};
    std::memcpy(&bh, dib.data(), sizeof bh);
    const uint32_t w = uint32_t(bh.biWidth), h = uint32_t(bh.biHeight);
    const size_t head = 40 + (colour ? 0 : 8);
    // The same row length as in render. Both sides must use one formula or the rows would shift.
    const uint32_t src = (w * bh.biBitCount + 31) / 32 * 4;
    // Colour needs no padding at 4 bytes a pixel. Monochrome rows are rounded up to 4 bytes: 10
    // pixels need 2 bytes and take 4.
    const uint32_t dst = colour ? w * 4 : ((w + 7) / 8 + 3) & ~3u;
    std::vector<uint8_t> part(sizeof(BMP) + size_t(dst) * h, 0);
    uint8_t* rows = part.data() + sizeof(BMP);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* from = dib.data() + head + size_t(src) * y;
        uint8_t* to = rows + size_t(dst) * y;
        if (colour) {
            ras::expand_bgr(from, w, 3, to);
        } else {
            // In the DIB a set bit is white, while in the part it is ink, so the bits are
            // inverted.
            for (uint32_t i = 0; i < (w + 7) / 8; ++i)
                to[i] = uint8_t(~from[i]);
        }
    }
    // The rows were copied in the DIB's bottom-up order and are turned over here in one go.
    ras::flip_picture(rows, dst, h);
    BMP b{};
    b.hd.type = RK_BMP;
    b.esize = colour ? 3 : 0;
    int32_t hp = 0, hb = 0;
    if (dsm_ocreate(RK_BMH, 0, &hb) < 0)
        return -1;
    if (dsm_ocreate(RK_BMP, 0, &hp) < 0) {
        dsm_odelete(hb);
        return -1;
    }
    // The new object already has a header from dsm_ocreate. It is read back into b, because the
    // write below covers the object from its first byte and would replace that header.
    GSH g{};
    if (emm_get(hp, 0, sizeof g, &g) >= 0)
        b.hd = g;
    std::memcpy(part.data(), &b, sizeof b);
    // The part is resized before it is written and joined to its picture header last. On failure
    // at any step both objects are deleted, so the caller has nothing to clean up.
    if (emm_resz(hp, uint32_t(part.size()), nullptr) < 0 || emm_put(hp, 0, uint32_t(part.size()), part.data()) < 0 ||
        pic_set(hb, hp, w, h) < 0) {
        dsm_odelete(hp);
        dsm_odelete(hb);
        return -1;
    }
    *hbmh = hb;
    return 0;
}

// The frame's width and height in pixels at res dots per inch, to the nearest.
uint32_t pixels(uint32_t units, double res) { return uint32_t(std::lround(double(units) / 254000.0 * res)); }

// Whether the user chose to print a frame at a lower resolution, by frame, until the screen is
// drawn again (the print job is over then).
std::map<int32_t, bool> print_answers;

// Prints the object as a temporary bitmap sized for the frame. Every way out returns 0, so a frame
// that can't be rendered or that the user declines is left out and the job goes on.
int32_t print_frame(MXFP_UN_REDRAW* p, Item* it, const OLEITEM& oi)
{
    uint32_t fw = 0, fh = 0;
    if (!frame_size(p->hfrh, &fw, &fh) || !fw || !fh)
        return 0;
    const bool colour = oi.itype != 0;
    // The area in square inches, at 254000 internal units to the inch.
    const double area = (double(fw) / 254000.0) * (double(fh) / 254000.0);
    // The highest resolution whose bitmap fits msize, from area * res * res * 4 bytes in colour or
    // / 8 in monochrome. With 6000000 bytes and 4 x 5 inches, colour gives the root of 75000,
    // about 273 dpi, and monochrome about 1549.
    const double limit = colour ? std::sqrt(double(msize) / (4 * area)) : std::sqrt(double(msize) * 8 / area);
    // The cap keeps the conversion to a 32-bit integer in range for very small frames, where the
    // limit grows without bound.
    const int32_t r = int32_t(std::min(limit, 1e6));
    // An item without a resolution of its own prints at 100 dpi.
    int32_t res = oi.ures > 0 ? oi.ures : 100;
    if (res >= r) {
        // Printing draws a frame once for each band it crosses: the answer holds for all of them.
        auto at = print_answers.find(p->hfrh);
        // The question is put once for the frame, and answer 1 means printing at the reduced
        // resolution r. The map keeps a refusal too, so later bands don't ask again.
        if (at == print_answers.end())
            at = print_answers.emplace(p->hfrh, alert(kAlertBuffer) == 1).first;
        if (!at->second)
            return 0;
        res = r;
    }
    // r falls to 0 when the buffer is tiny for the frame's area. There is then nothing to render.
    if (res <= 0)
        return 0;
    const std::vector<uint8_t> dib = render(it->object, pixels(fw, res), pixels(fh, res), colour);
    int32_t hbmh = 0;
    if (dib.empty() || print_picture(dib, colour, &hbmh) < 0)
        return 0;
    ORD* o = p->popb->pord;
    uint32_t w = fw, h = fh;
    // When this bit of the transform is set, width and height trade places in the output box. The
    // bitmap itself keeps the frame's own orientation, as pic_output gets the transform too.
    if (mca_mirflags(p->tm) & 1)
        std::swap(w, h);
    const uint32_t dw = mca_mu(w, MEA_BASE, MEA_PIXEL, 0, o->dpix), dh = mca_mu(h, MEA_BASE, MEA_PIXEL, 0, o->dpiy);
    // cx and cy are the centre of the frame, so the box starts half its size to the left and
    // above.
    CLR pro{p->cx - int32_t(dw / 2), p->cy - int32_t(dh / 2), dw, dh};
    PICOUT po{};
    po.hpic = hbmh;
    po.rxoff = p->popb->rxoff;
    po.ryoff = p->popb->ryoff;
    po.pord = o;
    po.pclr = p->popb->pclr;
    po.ppro = &pro;
    po.wrmode = p->wrmode;
    std::memcpy(po.tm, p->tm, sizeof po.tm);
    pic_output(&po);
    // The picture was made for this one output, and print_picture leaves its deletion to the
    // caller.
    dsm_odelete(hbmh);
    return 0;
}

int32_t draw(MXFP_UN_REDRAW* p)
{
    OLEITEM oi{};
    if (item_get(p->huif, &oi) < 0 || oi.empty)
        return 0;
    Item* it = item_of(p->huif, false);
    if (!it || !it->object)
        return 0;
    ORD* o = p->popb->pord;
    // The presence of a device context separates screen from print: without one the object goes
    // through a bitmap in print_frame.
    HDC dc = o->_sys.hdc;
    if (!dc)
        return print_frame(p, it, oi);
    print_answers.clear();
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    if (mca_frsize(o, p->hfrh, &x, &y, &w, &h, 0) < 0 || !w || !h)
        return 0;
    // The object is drawn unrotated into the frame's box, within the page's clip.
    const int saved = SaveDC(dc);
    // The clip comes in window coordinates, so it must be set before the viewport origin moves.
    // Windows keeps the region in device units, so the move does not shift it.
    if (const CLR* c = p->popb->pclr)
        IntersectClipRect(dc, c->x, c->y, c->x + int32_t(c->w), c->y + int32_t(c->h));
    // With the origin at the frame's corner, the object can be drawn into a rectangle that starts
    // at 0,0.
    SetViewportOrgEx(dc, x + p->popb->rxoff, y + p->popb->ryoff, nullptr);
    const RECT r{0, 0, LONG(w), LONG(h)};
    bdOleDraw(it->object, dc, &r, nullptr, dc);
    // Undoes the clip and the origin together, since the context belongs to the caller.
    RestoreDC(dc, saved);
    return 0;
}

// A document entry and its client ready for the current document.
OLEDOC* ready_doc()
{
    OLEDOC* d = doc_entry(pgm_gchdoc(), true);
    doc_ready(d);
    return d;
}

// Called through mod_xfunc when a frame's data is deleted. It works from the run-time entry alone
// and does not touch `work` itself.
void delete_object(int32_t huif)
{
    Item* it = item_of(huif, false);
    if (!it)
        return;
    // Copied first, because it is still needed for the document after the object has been
    // released.
    const int32_t hdoc = it->hdoc;
    // Global atoms are reference counted by Windows, so this gives back the reference taken with
    // GlobalAddAtom.
    if (it->aServer)
        GlobalDeleteAtom(it->aServer);
    if (it->object) {
        bdOleRelease(it->object);
        it->object = nullptr;
        if (OLEDOC* d = doc_entry(hdoc, false)) {
            // The count goes down before doc_release, which must see it without this object.
            --d->numObj;
            doc_release(hdoc);
        }
    }
    item_forget(huif);
}

// Clones the source's object into the destination frame under a new name. The result is 0
// throughout, so a failed clone shows only as an empty destination.
int32_t copy(MXFP_UN_COPY* p)
{
    OLEITEM oi{};
    Item* src = item_of(p->hsrcuif, false);
    if (!src || item_get(p->hsrcuif, &oi) < 0 || oi.empty)
        return 0;
    OLEDOC* d = doc_entry(src->hdoc, false);
    // Source and destination may be the same data. There is nothing to clone then, and the
    // document merely counts one object more.
    if (p->hsrcuif == p->hdstuif) {
        if (d)
            ++d->numObj;
        return 0;
    }
    uint32_t size = 0;
    // The destination may still be too short for an OLE record and is enlarged before anything is
    // written to it.
    if (emm_size(p->hdstuif, &size) < 0 || (size < kFrameSize && emm_resz(p->hdstuif, kFrameSize, nullptr) < 0))
        return 0;
    OLEITEM copy = oi;
    // The new name is numbered one above the present count: with three objects in the document the
    // copy gets 4.
    const int32_t n = d ? d->numObj + 1 : 1;
    CreateNewUniqueName(copy.objname, n);
    Item* dst = item_of(p->hdstuif, true);
    // The copy's client needs the same callback table before clone makes an object for it.
    dst->client.lpvtbl = src->client.lpvtbl;
    dst->hdoc = src->hdoc;
    dst->aServer = copy.servername[0] ? GlobalAddAtom(copy.servername) : 0;
    if (clone(src, dst, d ? d->lhcDoc : src->lhcDoc, copy.objname) < 0) {
        // A copy without its object is an empty OLE frame.
        item_forget(p->hdstuif);
        // Cutting the data back to kUifSize removes the OLE record, and clearing the handler and
        // bit 0 releases the frame from this module, so any module may fill it.
        emm_resz(p->hdstuif, kUifSize, nullptr);
        UIF u = uif_of(p->hdstuif);
        u.handler = 0;
        u.flags &= ~1u;
        emm_put(p->hdstuif, 0, sizeof u, &u);
        return 0;
    }
    // numObj counts objects, not frames, so it rises only if the clone really has one.
    if (dst->object && d)
        ++d->numObj;
    item_put(p->hdstuif, copy);
    return 0;
}

// ---- box commands ----

void ideal_size()
{
    // Cleared before any of the early returns, so a request that can't be met does not linger and
    // resize the frame at some later change.
    if (auto_opt)
        auto_opt = false;
    if (work.item.empty) {
        alert(kAlertNoObject);
        return;
    }
    // OLE reports the bounds in units of 0.01 mm. One of these is 100 internal units: 5080 becomes
    // 508000, which is 2 inches. The vertical extent can be negative because that axis points up,
    // hence the abs below.
    RECT b{};
    if (!work.rt || !work.rt->object || bdOleQueryBounds(work.rt->object, &b) != OLE_OK)
        return;
    ORD o{};
    pgm_ord(0, &o, nullptr);
    CLR before{}, after{};
    // The old screen box must be measured before the frame is changed, since the redraw has to
    // cover what the frame leaves as well as what it takes.
    mca_frsize(&o, work.hFrh, &before.x, &before.y, &before.w, &before.h, 1);
    FRH f{};
    if (emm_get(work.hFrh, 0, sizeof f, &f) < 0)
        return;
    f.width = uint32_t(std::abs(b.right)) * 100;
    f.height = uint32_t(std::abs(b.bottom)) * 100;
    f.owidth = f.width;
    f.oheight = f.height;
    emm_put(work.hFrh, 0, sizeof f, &f);
    mca_frsize(&o, work.hFrh, &after.x, &after.y, &after.w, &after.h, 1);
    // The smallest box around the old and the new frame. From 10..50 to 10..90 across, x runs from
    // 10 to 90.
    const int32_t x0 = std::min(before.x, after.x), y0 = std::min(before.y, after.y);
    const int32_t x1 = std::max(before.x + int32_t(before.w), after.x + int32_t(after.w));
    const int32_t y1 = std::max(before.y + int32_t(before.h), after.y + int32_t(after.h));
    WID wid{};
    pgm_ord(0, nullptr, &wid);
    // Widened by 4 pixels on each side, hence 8 in width and height, and moved by the window's
    // offsets.
    CLR u{x0 + wid.rxoff - 4, y0 + wid.ryoff - 4, uint32_t(x1 - x0 + 8), uint32_t(y1 - y0 + 8)};
    dom_mark(work.hFrh);
    dem_markchanged(0, true);
    dem_redraw(o._sys.hwnd, &u);
}

// Releases the object of the working item and lets its document go when it was the last.
void release_working()
{
    // Both values are taken before ObjDelete works on the item, and they decide afterwards whether
    // a document count must go down.
    const int32_t hdoc = work.item.hdoc;
    const bool held = work.rt && work.rt->object;
    ObjDelete(false);
    if (held)
        if (OLEDOC* d = doc_entry(hdoc, false)) {
            --d->numObj;
            doc_release(hdoc);
        }
}

// Runs the insertion and then settles the frame's ownership and the document's count. On success
// the button stays pressed, while each failing path releases it, because ev_mbox_objemb returns
// straight after this call.
void insert(OLEDOC* d)
{
    but = kInsert;
    // Without a server to make objects nothing is asked and nothing changes.
    if (RegGetClassNames().empty()) {
        alert(kAlertNoServer);
        pmo_desel(&box, kInsert, 1);
        return;
    }
    if (ObjectsBusy()) {
        pmo_desel(&box, kInsert, 1);
        return;
    }
    // Remembered because ObjInsert may release the old object before the user gives up on the new
    // one.
    const bool had = !work.item.empty;
    work.item.hdoc = d->hdoc;
    // A working copy of the count: ObjInsert lowers it for a replaced object and raises it for a
    // new one.
    int32_t count = d->numObj;
    const int32_t r = ObjInsert(d->lhcDoc, d->lpClient, &count);
    // A negative result means the user gave up or no class was found. A result of 0 without an
    // object means that creating it failed, and only this case raises the alert below.
    if (r < 0 || !work.rt || !work.rt->object) {
        UIF u = uif_of(work.hDat);
        // With no object before, or with the old one gone, the frame is given back and belongs to
        // no module. Otherwise it keeps its handler.
        if (!had || work.item.empty) {
            u.handler = 0;
            u.flags &= ~1u;
            emm_put(work.hDat, 0, sizeof u, &u);
        } else {
            mark_changed();
        }
        // release_working may already have lowered the document's own count. Taking the smaller
        // value avoids subtracting twice: 3 objects with one released give 2 on both sides, and 2
        // remains.
        d->numObj = std::min(d->numObj, count);
        if (r >= 0)
            alert(kAlertNoServer);
        pmo_desel(&box, kInsert, 1);
        return;
    }
    UIF u = uif_of(work.hDat);
    // The handler and bit 0 are what mark the frame as OLE for the other commands, such as
    // delete_selected, and they are set only once an object exists.
    u.handler = int32_t(kOleId);
    u.flags |= 1;
    emm_put(work.hDat, 0, sizeof u, &u);
    d->numObj = count;
    store_item();
}

// Opens the object in its server. On success the call returns with the button still down, and
// WM_OLE_CLOSED releases it.
void edit()
{
    but = kEdit;
    if (work.item.empty) {
        alert(kAlertNoObject);
        pmo_desel(&box, kEdit, 1);
        return;
    }
    uint32_t w = 0, h = 0;
    frame_size(work.hFrh, &w, &h);
    if (ObjectsBusy()) {
        pmo_desel(&box, kEdit, 1);
        return;
    }
    // Set before the verb runs, so a change reported while the server starts already finds it.
    if (use_auto_opt)
        auto_opt = true;
    if (ExecuteVerb(RECT{0, 0, LONG(w), LONG(h)}, 0) < 0) {
        // Without this reset a later, unrelated change would resize the frame.
        auto_opt = false;
        alert(kAlertCantEdit);
        pmo_desel(&box, kEdit, 1);
    }
}

// The resolution and the buffer in megabytes of the information dialog; 0 keeps what there is.
// The buffer is counted in bytes in 32 bits.
constexpr int32_t kMostObjectRes = 100000, kMostBufferMb = 3999;

// A field of whole numbers from 0 to most.
bool whole_number(HWND d, int id, int32_t most, uint32_t* out)
{
    int32_t v = 0;
    // A refused entry returns false, and the dialog then stays open with nothing applied.
    if (!fom_getnum(d, id, 0, 0, most, &v))
        return false;
    *out = uint32_t(v);
    return true;
}

// Shows the values of the working item, but OK applies type and resolution to each selected OLE
// frame on the page.
INT_PTR CALLBACK dlg_getinfo(HWND d, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        char name[260] = "";
        // The atom gives the live server name. The name stored with the item stands in when there
        // is no atom or it can't be read.
        if (!work.item.aServer || !GlobalGetAtomName(work.item.aServer, name, sizeof name))
            std::snprintf(name, sizeof name, "%s", work.item.servername);
        SetDlgItemTextA(d, IDC_SERVER, name);
        CheckRadioButton(d, IDC_TRUECOLOR, IDC_MONO, work.item.itype == 3 ? IDC_TRUECOLOR : IDC_MONO);
        SetDlgItemInt(d, IDC_RES, UINT(work.item.ures), FALSE);
        SetDlgItemInt(d, IDC_BUFFER, msize / 1000000, FALSE);
        CheckDlgButton(d, IDC_AUTOSIZE, use_auto_opt ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_AUTOSIZE:
            // The check box changes the setting at once, which is why IDC_SETDEFAULT saves the
            // variable and does not read the control again.
            use_auto_opt = IsDlgButtonChecked(d, IDC_AUTOSIZE) == BST_CHECKED;
            return TRUE;
        case IDC_SETDEFAULT: {
            uint32_t res = 0;
            if (!whole_number(d, IDC_RES, kMostObjectRes, &res))
                return TRUE;
            Settings s = load_registry();
            s.outputType = IsDlgButtonChecked(d, IDC_TRUECOLOR) == BST_CHECKED ? 3 : 0;
            s.objResolution = res;
            s.maxImageSize = msize;
            s.autoOptimize = use_auto_opt ? 1 : 0;
            save_registry(s);
            return TRUE;
        }
        case IDOK: {
            const int32_t itype = IsDlgButtonChecked(d, IDC_TRUECOLOR) == BST_CHECKED ? 3 : 0;
            uint32_t res = 0, buf = 0;
            // Both fields are checked before either is used, so a bad buffer size can't leave the
            // resolution half applied.
            if (!whole_number(d, IDC_RES, kMostObjectRes, &res) || !whole_number(d, IDC_BUFFER, kMostBufferMb, &buf))
                return TRUE;
            // The top entry of 3999 gives 3999000000 bytes, still below the 32-bit limit of
            // 4294967295.
            if (buf)
                msize = buf * 1000000;
            const int32_t hpgh = current_page();
            FRD f{};
            // The index starts at -1 and fre_next moves it on. Without a page the loop is not
            // entered.
            for (int32_t idx = -1; hpgh && fre_next(hpgh, FRM_MODULE, FRS_SELECTED, &idx, &f) >= 0;) {
                OLEITEM oi{};
                // The selection may include frames of other modules or without an object. They are
                // passed over unchanged.
                if (f.type != RK_UIF || uint32_t(uif_of(f.hdat).handler) != kOleId || item_get(f.hdat, &oi) < 0 ||
                    oi.empty)
                    continue;
                oi.itype = itype;
                if (res)
                    oi.ures = int32_t(res);
                item_put(f.hdat, oi);
                dom_mark(f.hfrh);
                if (f.hdat == work.hDat)
                    work.item = oi;
            }
            dem_markchanged(0, true);
            EndDialog(d, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(d, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ConvertDlgProc(HWND d, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemInt(d, IDC_XRES, UINT(xres), FALSE);
        SetDlgItemInt(d, IDC_YRES, UINT(yres), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL okx = FALSE, oky = FALSE;
            // Read as signed numbers, so that a typed minus is recognised and refused rather than
            // taken for a bad digit.
            const int x = int(GetDlgItemInt(d, IDC_XRES, &okx, TRUE));
            const int y = int(GetDlgItemInt(d, IDC_YRES, &oky, TRUE));
            // From 0 to 1200 is accepted. After a refusal the fields go back to the last good
            // values and the dialog stays open.
            if (!okx || !oky || x > kMaxRes || y > kMaxRes || x < 0 || y < 0) {
                mst_alert(kAlertMaxRes, int32_t(kMaxRes));
                SetDlgItemInt(d, IDC_XRES, UINT(xres), FALSE);
                SetDlgItemInt(d, IDC_YRES, UINT(yres), FALSE);
                return TRUE;
            }
            xres = x;
            yres = y;
            EndDialog(d, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(d, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// The frame becomes a raster graphic frame showing the object rendered at the resolutions.
int32_t convBMP(int32_t hfrh, LPOLEOBJECT obj, uint32_t w, uint32_t h, int32_t xr, int32_t yr)
{
    // A frame 508000 units wide at 100 dpi becomes 200 pixels. A resolution of 0 gives 0 pixels
    // and ends the conversion before anything has changed.
    const uint32_t pw = pixels(w, xr), ph = pixels(h, yr);
    if (!pw || !ph)
        return -1;
    // The bitmap is made in full before the frame is touched, and in colour whatever the item's
    // print type is.
    const std::vector<uint8_t> dib = render(obj, pw, ph, true);
    int32_t hbmh = 0;
    if (dib.empty() || dsm_ocreate(RK_BMH, 0, &hbmh) < 0)
        return -1;
    const int32_t huif = work.hDat;
    // The frame's old data is only unlinked here, not deleted, so that it can be linked again if
    // the paste fails.
    if (dsm_unlink(huif, hfrh) < 0) {
        dsm_odelete(hbmh);
        return -1;
    }
    FRD d{hfrh, RK_BMH, 0, hbmh, 0, 0};
    if (dsm_link(hbmh, hfrh) < 0 ||
        dib_paste(&d, reinterpret_cast<const BITMAPINFO*>(dib.data()), uint32_t(dib.size())) < 0) {
        // Puts the frame back as it was: the new picture comes off, the old data goes on again,
        // and the unused picture is deleted.
        dsm_unlink(hbmh, hfrh);
        dsm_link(huif, hfrh);
        dsm_odelete(hbmh);
        return -1;
    }
    // From here on nothing can fail. The object is released while its run-time entry still exists,
    // then the entry is dropped, and the stored data goes last.
    release_working();
    item_forget(huif);
    dsm_odelete(huif);
    // The data no longer exists. The zero stops store_item and a late WM_OLE_CHANGED from writing
    // to it.
    work.hDat = 0;
    return 0;
}

void convert()
{
    if (work.item.empty) {
        alert(kAlertNoObject);
        return;
    }
    if (DialogBoxParamA(_hModule, "CONVERT", GetActiveWindow(), ConvertDlgProc, 0) != IDOK)
        return;
    // An item can have stored data but no live object, and then there is nothing to render.
    if (!work.rt || !work.rt->object) {
        alert(kAlertConvert);
        return;
    }
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    uint32_t w = 0, h = 0;
    frame_size(work.hFrh, &w, &h);
    const int32_t hfrh = work.hFrh;
    const int32_t r = convBMP(hfrh, work.rt->object, w, h, xres, yres);
    SetCursor(old);
    if (r < 0) {
        alert(kAlertConvert);
        return;
    }
    dom_mark(hfrh);
    dem_markchanged(0, true);
    pgo_rdmark(nullptr);
    // The selected frame is now a raster graphic, so the frame type shown to the rest of the
    // program has to follow.
    pmmpb->ftype = kRasterKind;
    evn_update(0);
    pdm_disable();
}

// Takes the objects out of all selected OLE frames, passing over the others.
void delete_selected(int32_t hpgh)
{
    bool asked = false;
    FRD f{};
    for (int32_t idx = -1; fre_next(hpgh, FRM_MODULE, FRS_SELECTED, &idx, &f) >= 0;) {
        if (f.type != RK_UIF || uint32_t(uif_of(f.hdat).handler) != kOleId)
            continue;
        OLEITEM oi{};
        if (item_get(f.hdat, &oi) < 0 || oi.empty)
            continue;
        // One question covers the whole selection. It comes before the first deletion, so a
        // refusal leaves everything in place.
        if (!asked) {
            if (alert(kAlertDelete) != 1)
                return;
            asked = true;
        }
        // release_working and mark_changed act on `work`, so each frame has to become the working
        // one first.
        select_item(f.hdat, f.hfrh);
        if (!doc_entry(work.item.hdoc, false) && work.rt && work.rt->object)
            return;
        release_working();
        FreeAppItem();
        mark_changed();
    }
}

// Handles a click in the box: it checks the selection and the frame's owner, makes the first
// selected frame the working one, and runs the command between pressing and releasing the button.
int32_t ev_mbox_objemb(EVD* evd)
{
    if (evd->t.spec0 != 0 || evd->t.spec1 != MIT_ICON)
        return 0;
    const uint8_t code = uint8_t(evd->t.spec2);
    if (code < kInsert || code > kDelete)
        return 0;
    const int32_t hpgh = current_page();
    FRD f{};
    int32_t idx = -1;
    if (!hpgh || fre_next(hpgh, FRM_MODULE, FRS_SELECTED, &idx, &f) < 0 || f.type != RK_UIF) {
        char what[32];
        LoadStringA(_hModule, IDS_RIROROZO, what, sizeof what);
        fom_alert(kAlertNoFrame, what);
        return 0;
    }
    if (!frame_avail(f.hdat))
        return 0;
    OLEDOC* d = ready_doc();
    // These four work on a single frame, while information and delete go through the whole
    // selection themselves.
    if (code == kInsert || code == kEdit || code == kConvert || code == kIdeal) {
        if (fre_one(hpgh, FRM_MODULE, FRS_SELECTED, &f) == -161) {
            fom_alert(21);
            return 0;
        }
    }
    select_item(f.hdat, f.hfrh);
    // The button goes down only after every check has passed, so the refusals above have nothing
    // to release.
    pmo_sel(&box, code, 1);
    switch (code) {
    case kInsert:
        insert(d);
        return 0;  // the button is released when the server closes
    case kEdit:
        edit();
        return 0;
    case kInfo:
        if (work.item.empty)
            alert(kAlertNoObject);
        else
            DialogBoxParamA(_hModule, "INFO", GetActiveWindow(), dlg_getinfo, 0);
        break;
    case kConvert:
        convert();
        break;
    case kIdeal:
        ideal_size();
        break;
    case kDelete:
        delete_selected(hpgh);
        break;
    default:
        break;
    }
    pmo_desel(&box, code, 1);
    return 0;
}

// Receives the WM_OLE_ messages, which let the server's closing, retrying and changes reach the
// box and the working item through the message loop.
LRESULT CALLBACK WndDummy(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_OLE_CLOSED:
        if (but)
            pmo_desel(&box, but, 1);
        return 0;
    case WM_OLE_RETRY:
        RetryMessage(true, true);
        return 0;
    case WM_OLE_CHANGED:
        // A change is ignored when no item is being worked on. Otherwise the record is stored
        // first, and a pending automatic size is then used up by ideal_size.
        if (!work.item.empty && work.hDat) {
            store_item();
            if (auto_opt)
                ideal_size();
            mark_changed();
        }
        return 0;
    default:
        return DefWindowProcA(w, msg, wp, lp);
    }
}

}  // namespace

// Lets the user choose a class and creates an embedded object in the working frame. -1 means
// nothing was chosen or available, while 0 does not promise an object: the caller must look at
// work.rt->object.
int32_t ObjInsert(LHCLIENTDOC lhcDoc, OLECLIENT* lpClient, int32_t* count)
{
    if (!work.item.empty) {
        if (alert(kAlertReplace) != 1)
            return -1;
        release_working();
        *count = std::max(0, *count - 1);
    }
    const std::vector<std::string> names = RegGetClassNames();
    if (names.empty())
        return -1;
    // The class chosen: its key, found again from its readable name.
    std::string cls;
    struct Pick {
        const std::vector<std::string>* names;
        std::string chosen;
    } pick{&names, {}};
    // The dialog procedure captures nothing, as a Windows callback must, so the names and the
    // choice travel in `pick` through the dialog's user data.
    const INT_PTR r = DialogBoxParamA(
        _hModule, "INSERTOBJECT", GetActiveWindow(),
        [](HWND d, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
            // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so it may
            // be used only from that message on.
            auto* p = reinterpret_cast<Pick*>(GetWindowLongA(d, DWLP_USER));
            switch (msg) {
            case WM_INITDIALOG: {
                SetWindowLongA(d, DWLP_USER, lp);
                p = reinterpret_cast<Pick*>(lp);
                // The list must keep the order of the names, because the selected index is used
                // directly to look up the name.
                for (const std::string& n : *p->names)
                    SendDlgItemMessageA(d, IDC_CLASSES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
                SendDlgItemMessageA(d, IDC_CLASSES, LB_SETCURSEL, 0, 0);
                return TRUE;
            }
            case WM_COMMAND:
                if (LOWORD(wp) == IDOK || (LOWORD(wp) == IDC_CLASSES && HIWORD(wp) == LBN_DBLCLK)) {
                    const LRESULT i = SendDlgItemMessageA(d, IDC_CLASSES, LB_GETCURSEL, 0, 0);
                    // Without a selection the index is negative. The choice then stays empty, and
                    // the dialog ends as if cancelled.
                    if (i >= 0 && size_t(i) < p->names->size())
                        p->chosen = (*p->names)[size_t(i)];
                    EndDialog(d, p->chosen.empty() ? IDCANCEL : IDOK);
                    return TRUE;
                }
                if (LOWORD(wp) == IDCANCEL) {
                    EndDialog(d, IDCANCEL);
                    return TRUE;
                }
                break;
            default:
                break;
            }
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&pick));
    if (r != IDOK)
        return -1;
    // RegCopyClassName: the first key (not an extension) whose readable name is the one chosen.
    for (const auto& c : RegClasses(false))
        if (cls.empty() && c.second == pick.chosen)
            cls = c.first;
    if (cls.empty())
        return -1;
    // Failures from here on return 0 rather than -1, which makes insert raise its alert.
    if (PreItemCreate() < 0)
        return 0;
    // The callback table has to be in place before bdOleCreate, as the library may call the client
    // while the object is being created.
    work.rt->client.lpvtbl = lpClient ? lpClient->lpvtbl : work.rt->client.lpvtbl;
    work.rt->lhcDoc = lhcDoc;
    // The readable name is what gets stored and shown. The class key in cls serves only to create
    // the object.
    std::snprintf(work.item.servername, sizeof work.item.servername, "%s", pick.chosen.c_str());
    work.item.aServer = GlobalAddAtom(work.item.servername);
    char name[80];
    CreateNewUniqueName(name, *count + 1);
    LPOLEOBJECT obj = nullptr;
    // A call that reports no error but yields no object counts as a failure as well.
    if (Error(bdOleCreate("StdFileEditing", &work.rt->client, cls.c_str(), lhcDoc, name, &obj, olerender_draw, 0)) != 0 ||
        !obj) {
        FreeAppItem();
        return 0;
    }
    PostItemCreate(obj, OT_EMBEDDED);
    std::snprintf(work.item.objname, sizeof work.item.objname, "%s", name);
    // Counted only after creation has succeeded, so a failure leaves the caller's number right.
    ++*count;
    // A new object starts with the saved default print type and resolution, which the information
    // dialog can change for each frame.
    const Settings s = load_registry();
    work.item.itype = int32_t(s.outputType);
    work.item.ures = int32_t(s.objResolution);
    return 0;
}

// Starts from the defaults of Settings and replaces only what the registry holds, so a missing key
// or value is no error.
Settings load_registry()
{
    Settings s;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\ole", 0, KEY_READ, &k) != ERROR_SUCCESS)
        return s;
    auto get = [&](const char* name, uint32_t* v) {
        DWORD type = 0, value = 0, size = sizeof value;
        // Only a 4-byte number is taken. A longer value fails in the query, and one of another
        // type is refused, which leaves the default.
        if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            *v = value;
    };
    get("maxImageSize", &s.maxImageSize);
    get("autoOptimize", &s.autoOptimize);
    get("outputType", &s.outputType);
    get("objResolution", &s.objResolution);
    RegCloseKey(k);
    return s;
}

// Writes all four values. The machine-wide key may need administrator rights, and if it can't be
// opened nothing is saved and no message appears.
void save_registry(const Settings& s)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\ole", 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return;
    const std::pair<const char*, uint32_t> values[] = {{"maxImageSize", s.maxImageSize},
                                                       {"autoOptimize", s.autoOptimize},
                                                       {"outputType", s.outputType},
                                                       {"objResolution", s.objResolution}};
    for (const auto& [name, v] : values) {
        const DWORD d = v;
        RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
    }
    RegCloseKey(k);
}

}  // namespace ole

using namespace ole;

// The version check comes first, so a mismatch leaves no window or class behind.
int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndDummy;
    wc.hInstance = _hModule;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DUMMYWND";
    RegisterClassA(&wc);
    // This window is created without being shown. It exists to receive messages in WndDummy.
    dummy = CreateWindowExA(0, "DUMMYWND", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, _hModule, nullptr);
    const Settings s = load_registry();
    msize = s.maxImageSize;
    use_auto_opt = s.autoOptimize != 0;
    // The handle is set up from boxdef before the box is hung into it, and mst_init then needs
    // both.
    mst_mbhand(&mbh, kOleId, 0, &boxdef);
    box = MB_HD{};
    mbh.pmbox[0] = &box;
    return mst_init(xm, &mbh, IDB_BAR, IDB_BARSEL) < 0 ? -1 : 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mbh); }

int32_t mod_exit(XM_EDIS*)
{
    mst_exit(&mbh);
    // The window must go before its class, since Windows refuses to unregister a class that still
    // has windows.
    if (dummy)
        DestroyWindow(dummy);
    dummy = nullptr;
    UnregisterClassA("DUMMYWND", _hModule);
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    switch (evd->t.type) {
    case EV_CLIP:
        return evn_cldefault(evd);
    case EV_INTERN:
        if (evd->t.spec1 == 9)
            DRAW_SM(&box);
        return 0;
    case EV_MODCHG:
        // The module has become the active one: the box is drawn and the frame type switched.
        // Changes to other modules only get the update below.
        if (evd->t.spec2 == mbh.modnum) {
            evd->actsub = mbh.actsub;
            DRAW_SM(&box);
            pmmpb->ftype = kRirorozoKind;
        }
        evn_update(0);
        return 0;
    case EV_MBOX:
        return ev_mbox_objemb(evd);
    default:
        return EV_NOTCONSUMED;
    }
}

// The kernel's calls on single frames. A call without parameters or with an unknown function
// number is answered with 0.
int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (!par)
        return 0;
    switch (fnc) {
    case XFN_UN_REDRAW:
        return draw(static_cast<MXFP_UN_REDRAW*>(par)), 0;
    case 2: {
        auto* q = static_cast<MXFP_UN_OSIZE*>(par);
        // The object does not reach beyond its frame, so the outer box is the frame itself,
        // without restrictions.
        q->over = q->frame;
        q->restrict = 0;
        return 0;
    }
    case XFN_UN_DELETE:
        delete_object(static_cast<MXFP_UN_DELETE*>(par)->huif);
        return 0;
    case XFN_UN_COPY:
        return copy(static_cast<MXFP_UN_COPY*>(par));
    case XFN_UN_SVLD: {
        const auto* p = static_cast<MXFP_UN_SVLD*>(par);
        // A failed save ends the document's save; a failed load keeps the data as stored.
        const int32_t r = storage(p->hhead, p->huif, p->hfile, p->save != 0, (p->flags & DSM_LITTLE) != 0);
        return p->save ? r : 0;
    }
    default:
        return 0;
    }
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
