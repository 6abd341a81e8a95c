// The blend dialogs: colours from the colour list or typed, the preview with its angle pointer,
// sizes as measures, the rendering into the frame's picture and the record kept on the frame.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "blend.h"
#include "blendres.h"
#include "grad.h"
#include "mstart.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

// Runs the two blend dialogs, from opening on a picture frame to the finished picture. Opening
// fills the dialog state from the frame's record, and the preview button or OK reads the controls
// back into it. From there the values go into the shared graduate, which GradFill or MakeCFill
// turns into pixels, either in a preview buffer or in a new raster part for the frame. The preview
// window paints from its buffer and, in the linear dialog, lets the mouse turn the angle.
// blend_startpreview has to run before a dialog opens, since it supplies the instance, the buffers
// and the window class.
PLAINDLG stPlainDlg{};

namespace {

static_assert(std::endian::native == std::endian::little, "the frame record is stored as it lies in memory");

// The frame's record behind its 32-byte header, stored in documents.
struct grad_struc {
    // 1 for a circular blend and 0 for a linear one, as store_record writes it.
    uint8_t type;
    uint8_t no_col;
    char Color[4][50];
    // Per slot: 1 when the colour is a list entry to be found again by its name in Color, 0 when
    // it was typed and is rebuilt from system and ColDef.
    uint8_t descriptor[4];
    // Fills bytes 206 and 207, so that system starts at 208, a multiple of four, without hidden
    // padding.
    uint8_t resvd[2];
    uint32_t system[4];
    COLDEF ColDef[4];
    RDEF rgb_color[4];
    uint32_t PlainDirection;
    uint32_t CirclDirection;
    uint16_t dpi;
    uint16_t deg;
};
// The record is copied to and from the document as raw bytes, so a field that moves would make
// stored records read wrongly. These checks stop the build when the layout shifts.
static_assert(sizeof(grad_struc) == 268);
static_assert(offsetof(grad_struc, Color) == 2 && offsetof(grad_struc, descriptor) == 202);
static_assert(offsetof(grad_struc, system) == 208 && offsetof(grad_struc, ColDef) == 224);
static_assert(offsetof(grad_struc, rgb_color) == 240 && offsetof(grad_struc, PlainDirection) == 256);
static_assert(offsetof(grad_struc, CirclDirection) == 260 && offsetof(grad_struc, dpi) == 264);
static_assert(offsetof(grad_struc, deg) == 266);

// Raising this makes read_record refuse the records already in documents; store_record then
// replaces them at OK, and load_frame starts from black.
constexpr uint16_t kVersion = 3;
// With the 32-byte header and the 268 bytes of grad_struc this comes to 300 bytes.
constexpr uint32_t kRecordSize = sizeof(XMD) + sizeof(grad_struc);
constexpr uint16_t kPictureFrames = 0x0F02;
constexpr int kAlertSize = 5;
constexpr int kSlots = 3;
constexpr int kColourIds[kSlots] = {IDC_COLOR1, IDC_COLOR2, IDC_COLOR3};
// A raster part beyond this cannot be held by the store.
constexpr uint64_t kMaxPart = 0x7FFF0000;

// The two preview buffers (0 linear, 1 circular) and their sizes in pixels.
int32_t hbuf[2] = {0, 0};
int bufw[2] = {0, 0}, bufh[2] = {0, 0};
HCURSOR wait_cursor = nullptr;
HINSTANCE inst = nullptr;
bool registered = false;
// Set while the final picture is computed: the preview is then only validated.
bool calc = false;

// The dialog running now (they are modal and never nested).
struct Running {
    // Chooses the buffer, the flag word and the fill routine, so it is set before the dialog is
    // created.
    bool circular = false;
    HWND dlg = nullptr;
    HWND owner = nullptr;
    FRD frd{};
    // The slot's position in its combo box, or -1 when the colour is the text in stPlainDlg.Color.
    int32_t Color[kSlots] = {-1, -1, -1};
    RDEF list_rd[kSlots]{};  // a list colour's own display colour, for the record
    // The colour texts as they stood once the dialog was filled; Cancel puts them back.
    char saved[kSlots][50]{};
    char saved_deg[5]{};
    bool pointer = false;    // the angle pointer is drawn
    // The points last drawn. They have to stay unchanged until the pointer is erased, because
    // erasing means drawing the same lines again.
    POINT ptr[5]{};
} run;

int slot_buffer() { return run.circular ? 1 : 0; }

// Cuts a text that is too long and still ends it with a zero byte. The source goes through "%s",
// so a percent sign in typed text is not taken as a format.
void copy_text(char* dst, size_t size, const char* src)
{
    std::snprintf(dst, size, "%s", src);
}

// The decimal integer at the start of a text, as atoi reads it (bounded).
long long decimal(const char* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    // Once v reaches 10^12 further digits are skipped, so a long row of digits cannot overflow. A
    // text without leading digits gives 0, and "72 dpi" gives 72.
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 1000000000000LL)
            v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

// An angle text in 0..359.
int angle_of(const char* s)
{
    // The remainder keeps the sign of the number, hence the added turn: -90 gives 270, 725 gives 5
    // and 360 gives 0.
    const long long a = decimal(s) % 360;
    return int(a < 0 ? a + 360 : a);
}

// The preview's size in pixels, never beyond its buffer.
void preview_size(HWND preview, int* w, int* h)
{
    // Painting and computing both take the size from here, so the row length used to fill the
    // buffer is the one used to read it. A buffer that could not be had has size 0 by 0, which
    // makes both skip the pixels.
    RECT r{};
    GetClientRect(preview, &r);
    const int b = slot_buffer();
    *w = r.right < bufw[b] ? r.right : bufw[b];
    *h = r.bottom < bufh[b] ? r.bottom : bufh[b];
    if (*w < 0)
        *w = 0;
    if (*h < 0)
        *h = 0;
}

// The colour of list entry idx as the blend shows it; false when it cannot be read.
bool list_colour(uint32_t idx, RDEF* shown, RDEF* own)
{
    int32_t list = 0, entry = 0, c1 = 0, c2 = 0;
    if (dom_collh(&list) < 0 || dsm_lstsub(list, idx, &entry) < 0 || dom_findcds(entry, &c1, &c2) < 0)
        return false;
    CDS cds{};
    if (emm_get(c1, 0, sizeof cds, &cds) < 0)
        return false;
    RDEF rd = cds.rd;
    // A colour based on another plane takes that plane's channels and lightens them towards 255.
    // The factor 255 - t sets how much is added: it is 0 when t is 255 and grows as t falls.
    if (cds.plane) {
        CDS plane{};
        if (emm_get(cds.plane, 0, sizeof plane, &plane) < 0)
            return false;
        const int t = cds.cd.bytes[3];
        auto tint = [t](int v) { return uint8_t(v + mca_qmul(255 - v, 255 - t, 255)); };
        rd.red = tint(plane.rd.red);
        rd.green = tint(plane.rd.green);
        rd.blue = tint(plane.rd.blue);
    }
    // The blend works with the shown colour, while own keeps the entry's values before any tint,
    // for the record.
    rd.view = rd.spec = 0;
    *shown = rd;
    *own = cds.rd;
    own->view = own->spec = 0;
    return true;
}

HWND combo(HWND dlg, int slot) { return GetDlgItem(dlg, kColourIds[slot]); }

std::string window_text(HWND w, int max)
{
    // The local buffer bounds the result to 63 characters whatever max asks for; one place is kept
    // for the closing zero.
    char s[64] = "";
    GetWindowTextA(w, s, max + 1 < int(sizeof s) ? max + 1 : int(sizeof s));
    return s;
}

// Each slot: the selected list colour when the box shows it, else the typed text into the state.
void read_slots(HWND dlg)
{
    for (int i = 0; i < kSlots; ++i) {
        HWND c = combo(dlg, i);
        const std::string text = window_text(c, 49);
        const LRESULT sel = SendMessageA(c, CB_GETCURSEL, 0, 0);
        run.Color[i] = -1;
        if (sel >= 0) {
            // The selection can outlive an edit of the text, so the entry counts only while the
            // box still shows exactly its name. The match also bounds the name: text has at most
            // 49 characters, so an accepted entry fits the 50 bytes of the record's Color.
            char entry[300] = "";
            if (SendMessageA(c, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LRESULT(sizeof entry))
                SendMessageA(c, CB_GETLBTEXT, WPARAM(sel), LPARAM(entry));
            if (text == entry)
                run.Color[i] = int32_t(sel);
        }
        if (run.Color[i] < 0)
            copy_text(stPlainDlg.Color[i], sizeof stPlainDlg.Color[i], text.c_str());
    }
}

// Slots with a list colour are passed over, since setting their text would replace the entry's
// name with an older typed one.
void write_typed(HWND dlg)
{
    for (int i = 0; i < kSlots; ++i)
        if (run.Color[i] < 0)
            SetWindowTextA(combo(dlg, i), stPlainDlg.Color[i]);
}

// A reference to the flag word of the running dialog, so callers can change the state in place
// without asking which blend it is.
uint32_t& flags() { return run.circular ? stPlainDlg.CirclDirection : stPlainDlg.PlainDirection; }

void show_flags(HWND dlg)
{
    if (run.circular) {
        // A type above 2 selects the third button, which keeps the computed id inside the radio
        // group.
        const uint32_t type = stPlainDlg.CirclDirection & GRAD_RTYPE;
        CheckRadioButton(dlg, IDC_TYPE1, IDC_TYPE3, IDC_TYPE1 + int(type > 2 ? 2 : type));
        CheckDlgButton(dlg, IDC_CREVERSE, (stPlainDlg.CirclDirection & GRAD_CREVERSE) ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    const uint32_t f = stPlainDlg.PlainDirection;
    CheckDlgButton(dlg, IDC_REVERSE, (f & GRAD_REVERSE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_BIDIR, (f & GRAD_BIDIR) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_TRISTEP, (f & GRAD_TRISTEP) ? BST_CHECKED : BST_UNCHECKED);
    // The third colour is used by the three-step blend, so its box can be edited only while that
    // flag is set.
    EnableWindow(GetDlgItem(dlg, IDC_COLOR3), (f & GRAD_TRISTEP) ? TRUE : FALSE);
}

// The working parameters from the dialog state.
void state_to_graduate()
{
    // Only the fields of the running kind are set. Deg ends up a whole number from 0 to 359, which
    // store_record relies on when it narrows it to 16 bits.
    graduate.Type = run.circular ? 1 : 0;
    if (run.circular) {
        graduate.CirclDirection = stPlainDlg.CirclDirection;
    } else {
        graduate.PlainDirection = stPlainDlg.PlainDirection;
        graduate.Deg = float(angle_of(stPlainDlg.Deg));
    }
}

// ---- the angle pointer ----

void pointer_points(HWND preview, int angle, POINT* pts)
{
    RECT r{};
    GetClientRect(preview, &r);
    const double cx = r.right / 2, cy = r.bottom / 2;
    // Half the preview's width less a margin of 3 pixels: a width of 100 gives 47. The width comes
    // from graduate.dx, which therefore has to hold the preview's size and not that of the final
    // picture.
    const double len = double(graduate.dx) / 2 - 3;
    // Screen y grows downwards, so the angle is taken from 360 to make it turn anticlockwise: 0
    // points right and 90 points up.
    const double a = (360.0 - angle) / 180 * 3.1415926535;
    const double vx = len * std::cos(a), vy = len * std::sin(a);
    // The direction turned by a right angle. The arrowhead's two strokes end at nine tenths of the
    // length, a tenth of it to either side.
    const double px = -vy, py = vx;
    auto at = [&](double x, double y) { return POINT{LONG(std::trunc(cx + x)), LONG(std::trunc(cy + y))}; };
    pts[0] = at(0, 0);
    pts[1] = at(vx, vy);
    pts[2] = at(0.9 * vx + 0.1 * px, 0.9 * vy + 0.1 * py);
    pts[3] = pts[1];
    pts[4] = at(0.9 * vx - 0.1 * px, 0.9 * vy - 0.1 * py);
}

void draw_pointer(HWND preview, const POINT* pts)
{
    HDC dc = GetDC(preview);
    // R2_NOT inverts the pixels under the lines, so drawing the same points twice restores the
    // picture. Erasing needs no repaint, but each drawing has to be matched by exactly one
    // erasure.
    const int old = SetROP2(dc, R2_NOT);
    MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
    LineTo(dc, pts[1].x, pts[1].y);
    LineTo(dc, pts[2].x, pts[2].y);
    MoveToEx(dc, pts[3].x, pts[3].y, nullptr);
    LineTo(dc, pts[4].x, pts[4].y);
    SetROP2(dc, old);
    ReleaseDC(preview, dc);
}

// Draws the pointer for the current angle; with a mouse position the angle follows the mouse
// first and the old pointer is erased. The centre itself names no direction.
void MakePointer(HWND preview, const POINT* mouse)
{
    if (mouse) {
        RECT r{};
        GetClientRect(preview, &r);
        // Offsets from the centre, with b2 turned so that up is positive.
        const double b1 = mouse->x - r.right / 2, b2 = -(mouse->y - r.bottom / 2);
        if (b1 == 0 && b2 == 0)
            return;
        // Full precision here: with pi cut short, straight down truncates to 269.
        const double s = std::asin(b2 / std::sqrt(b1 * b1 + b2 * b2)) * 180 / std::numbers::pi;
        // The arcsine covers only -90 to 90, the right half. Straight down gives -90 and so 270;
        // for the left half the angle is mirrored as 180 - s, so a mouse straight to the left has
        // s = 0 and gives 180. The loop brings a full 360 back to 0.
        double angle = s + 360;
        while (angle >= 360)
            angle -= 360;
        if (b1 < 0)
            angle = 180 - s;
        copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, std::to_string(int(angle)).c_str());
        // The field is updated along with the state, because the preview button and OK read the
        // angle from the field again.
        SetDlgItemTextA(run.dlg, IDC_ANGLE, stPlainDlg.Deg);
        if (run.pointer)
            draw_pointer(preview, run.ptr);
        run.pointer = false;
    }
    // run.ptr is overwritten only here, after the old pointer has been erased with its former
    // points.
    pointer_points(preview, angle_of(stPlainDlg.Deg), run.ptr);
    draw_pointer(preview, run.ptr);
    run.pointer = true;
}

// ---- the preview ----

void RedrawPreview(HWND preview)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(preview, &ps);
    // BeginPaint and EndPaint alone validate the window. Going further would overwrite graduate.dx
    // and dy with the preview's size while the fill routine is still working from them for the
    // final picture.
    if (calc) {
        EndPaint(preview, &ps);
        return;
    }
    int w = 0, h = 0;
    preview_size(preview, &w, &h);
    graduate.dx = uint32_t(w);
    graduate.dy = uint32_t(h);
    const int b = slot_buffer();
    if (hbuf[b] && w > 0 && h > 0) {
        HPALETTE pal = usi_ghpal(), old = nullptr;
        if (pal) {
            old = SelectPalette(dc, pal, FALSE);
            RealizePalette(dc);
        }
        ORD src{};
        src.bufh = hbuf[b];
        src.esize = 3;
        src.nplanes = 1;
        src.width = uint32_t(w);
        src.height = uint32_t(h);
        // Four bytes per pixel and no gap between rows, the layout in which calc_preview has the
        // buffer filled.
        src.swidth = uint32_t(w) * 4;
        src.docplane = -1;
        ORD dst{};
        if (const ORD* s = ord_std())
            dst = *s;
        // The standard output description is copied first and only the copy gets this window's
        // device context.
        dst._sys.hdc = dc;
        CLR area{0, 0, uint32_t(w), uint32_t(h)}, to = area, clip = area;
        PANIC p{&src, &dst, &clip, &area, &to, 3, 0, nullptr};
        ras_panic(&p, nullptr, nullptr);
        if (pal)
            SelectPalette(dc, old, FALSE);
    }
    EndPaint(preview, &ps);
    if (!run.circular && run.dlg) {
        // The pointer is not part of the buffer, so it is drawn on top after each paint. It comes
        // after EndPaint, through a device context of its own that is not clipped to the repainted
        // area, and after graduate.dx was set above.
        run.pointer = false;
        MakePointer(preview, nullptr);
    }
}

LRESULT CALLBACK preview_graduation(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: RedrawPreview(hwnd); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
        // Moves count only while this window holds the capture, that is, from pressing the button
        // to releasing it. The circular blend has no angle, so its mouse messages go to the
        // default handler.
        if (run.circular || !run.dlg || (msg == WM_MOUSEMOVE && GetCapture() != hwnd))
            break;
        if (msg == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        {
            // With the capture held the mouse can be left of or above the window, where
            // coordinates are negative. The cast to short keeps the sign; without it -10 would
            // arrive as 65526.
            const POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
            MakePointer(hwnd, &pt);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND preview_of(HWND dlg) { return GetDlgItem(dlg, IDC_PREVIEW); }

void compute_preview(HWND dlg)
{
    // Only the buffer is filled here; the picture reaches the screen with the WM_PAINT that the
    // invalidation causes. FALSE leaves out the background erase, which would show as a white
    // flash.
    HCURSOR old = SetCursor(wait_cursor);
    calc_preview(dlg, run.Color);
    SetCursor(old);
    InvalidateRect(preview_of(dlg), nullptr, FALSE);
}

// ---- the frame record ----

// This module's record on the frame, or 0.
int32_t find_record(int32_t hfrh, XSD* xsd)
{
    int32_t idx = -1;
    *xsd = XSD{};
    return fre_xmd(hfrh, 0, int32_t(BLEND_ID), &idx, xsd) == 0 ? xsd->hxmd : 0;
}

// A record of this version whose body can be read whole.
bool read_record(int32_t hxmd, uint16_t vnum, grad_struc* g)
{
    // Version and size are checked before the body is copied, so a short record is never read past
    // its end.
    uint32_t size = 0;
    if (vnum != kVersion || emm_size(hxmd, &size) < 0 || size < kRecordSize)
        return false;
    if (emm_get(hxmd, sizeof(XMD), sizeof *g, g) < 0)
        return false;
    // The names come from a document and are used as strings afterwards, so each is closed at its
    // last byte.
    for (auto& name : g->Color)
        name[sizeof name - 1] = '\0';
    return true;
}

// Needs the combo boxes already filled, as list colours are looked up there by name. When the
// frame has no record at all, the circular dialog keeps the flags of its last opening; the linear
// one starts from 0.
void load_frame(HWND dlg)
{
    XSD xsd{};
    const int32_t hxmd = find_record(run.frd.hfrh, &xsd);
    grad_struc g{};
    if (hxmd && read_record(hxmd, xsd.vnum, &g)) {
        flags() = run.circular ? g.CirclDirection : g.PlainDirection;
        copy_text(stPlainDlg.dpi, sizeof stPlainDlg.dpi, std::to_string(g.dpi).c_str());
        if (!run.circular)
            copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, std::to_string(g.deg % 360).c_str());
        for (int i = 0; i < kSlots; ++i) {
            char* text = stPlainDlg.Color[i];
            if (g.descriptor[i] == 1) {
                // The name is searched because positions may have changed since the record was
                // written. If the entry is gone, the stored definition is shown as text instead,
                // so the slot keeps a colour.
                const LRESULT at =
                    SendMessageA(combo(dlg, i), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(g.Color[i]));
                if (at >= 0) {
                    run.Color[i] = int32_t(at);
                    continue;
                }
                coldef_to_string(0, &g.ColDef[i], text);
            } else if (coldef_to_string(g.system[i], &g.ColDef[i], text) < 0) {
                // The stored definition could not be written as text, so the display colour stands
                // in for it as an RGB definition.
                const RDEF& r = g.rgb_color[i];
                COLDEF cd{};
                cd.rgb = {0, r.red, r.green, r.blue};
                coldef_to_string(0, &cd, text);
            }
        }
        return;
    }
    // Without a record (or with one of another version) the frame starts from black; the record
    // itself is made at OK, so that Cancel leaves the frame as it was.
    if (!run.circular || hxmd)
        flags() = 0;
    const COLDEF zero{};
    for (int i = 0; i < kSlots; ++i)
        coldef_to_string(0, &zero, stPlainDlg.Color[i]);
}

// Writes the record, making it (or replacing one of another version) when needed.
int32_t store_record(int32_t hfrh)
{
    XSD xsd{};
    int32_t hxmd = find_record(hfrh, &xsd);
    grad_struc g{};
    int32_t r = 0;
    // A record that cannot be read is taken off the frame before it is deleted, and g goes back to
    // zeros so that nothing of it reaches the new one.
    if (hxmd && !read_record(hxmd, xsd.vnum, &g)) {
        if ((r = dsm_unlink(hxmd, hfrh)) < 0)
            return r;
        dsm_odelete(hxmd);
        hxmd = 0;
        g = grad_struc{};
    }
    bool fresh = false;
    if (!hxmd) {
        if ((r = dsm_ocreate(RK_XMD, 0, &hxmd)) < 0)
            return r;
        if ((r = emm_resz(hxmd, kRecordSize, nullptr)) < 0) {
            dsm_odelete(hxmd);
            return r;
        }
        fresh = true;
    }
    XMD head{};
    if ((r = emm_get(hxmd, 0, sizeof head, &head)) < 0)
        return r;
    head.id = int32_t(BLEND_ID);
    head.xid = 0;
    head.vnum = kVersion;
    head.hicn = 0;
    head.ctype = 2;
    head.nhand = 0;
    g.type = run.circular ? 1 : 0;
    g.no_col = 0;
    // Only the fields of the current kind are written. In an existing record the other kind's
    // direction, and for a circular blend the angle, stay as they were read.
    if (run.circular) {
        g.CirclDirection = stPlainDlg.CirclDirection;
    } else {
        g.PlainDirection = stPlainDlg.PlainDirection;
        g.deg = uint16_t(graduate.Deg);
    }
    g.dpi = graduate.dpi;
    for (int i = 0; i < kSlots; ++i) {
        std::memset(g.Color[i], 0, sizeof g.Color[i]);
        if (run.Color[i] >= 0) {
            // render has called read_slots before this, so a slot with a list position has a name
            // of at most 49 characters.
            SendMessageA(combo(run.dlg, i), CB_GETLBTEXT, WPARAM(run.Color[i]), LPARAM(g.Color[i]));
            g.Color[i][sizeof g.Color[i] - 1] = '\0';
            g.descriptor[i] = 1;
            g.system[i] = 0;
            g.ColDef[i] = COLDEF{};
            g.ColDef[i].rgb = {0, run.list_rd[i].red, run.list_rd[i].green, run.list_rd[i].blue};
            g.rgb_color[i] = run.list_rd[i];
        } else {
            g.descriptor[i] = 0;
            g.system[i] = graduate.system[i];
            g.ColDef[i] = graduate.ColDef[i];
            g.rgb_color[i] = graduate.rgb_color[i];
        }
    }
    // The steps run in this order and stop at the first failure. A fresh record is linked to the
    // frame only when header and body are both written, and is deleted otherwise, so the frame
    // never gets a half-written one.
    if ((r = emm_put(hxmd, 0, sizeof head, &head)) < 0 || (r = emm_put(hxmd, sizeof head, sizeof g, &g)) < 0 ||
        (fresh && (r = dsm_link(hxmd, hfrh)) < 0)) {
        if (fresh)
            dsm_odelete(hxmd);
        return r;
    }
    return 0;
}

// ---- OK ----

// A size in pixels from a measure; -1 when it is no size.
int64_t pixels(const char* text, long long dpi)
{
    // A signed measure is refused, and so is a percentage, which has nothing here to relate to.
    e_box m{};
    if (!ValidateVal(&m, text) || m.sign || std::strcmp(m.mes, "%") == 0)
        return -1;
    // Units other than cm and mm are left undivided, as inches are. "210 mm" at 72 dpi gives 72 *
    // 210 / 25.4 = 595.27, cut to 595.
    double v = double(dpi) * m.val;
    if (std::strcmp(m.mes, "cm") == 0)
        v /= 2.54;
    else if (std::strcmp(m.mes, "mm") == 0)
        v /= 25.4;
    // Written as a negation so that a value that is not a number fails as well. The upper limit
    // keeps the result within the 32 bits of graduate.dx and dy.
    if (!(v >= 0) || v > 4e9)
        return -1;
    return int64_t(v);
}

// The picture of the frame, made when the frame has none yet.
int32_t frame_picture(FRD* frd)
{
    if (frd->hdat)
        return 0;
    int32_t h = 0;
    int32_t r = dsm_ocreate(RK_BMH, 0, &h);
    if (r < 0)
        return r;
    // An object that cannot be linked is deleted again, as nothing would refer to it. On success
    // frd->hdat is set too, because render passes it on to pic_set.
    if ((r = dsm_link(h, frd->hfrh)) < 0) {
        dsm_odelete(h);
        return r;
    }
    frd->hdat = h;
    return 0;
}

// The linear blend's angle, a turn either way, and the resolution, 1 to 10000 dpi, hold whole
// numbers.
struct NumberField {
    int16_t id;
    int32_t lo, hi;
};
// Checked in this order when a button takes the values and, one at a time, when a field loses the
// focus.
constexpr NumberField kNumbers[] = {{IDC_ANGLE, -360, 360}, {IDC_RESOLUTION, 1, 10000}};

// The field holds a number of its range, or is not asked for (the circular blend has no angle);
// false after the value alert, which keeps the focus with its text selected.
bool number_taken(HWND dlg, const NumberField& f)
{
    if (f.id == IDC_ANGLE && run.circular)
        return true;
    const OVR_NUMBER o{OVT_NUMBER, f.id, 0, 0, 0};
    const FHRANGE range{f.id, f.lo, f.hi};
    return fom_chkvalue(dlg, &o, &range);
}

// The angle and, with `resolution`, the resolution are taken.
bool numbers_taken(HWND dlg, bool resolution)
{
    // Stops at the first refused field, so one press of a button raises one alert. The preview has
    // no use for the resolution and leaves it out.
    for (const NumberField& f : kNumbers)
        if ((resolution || f.id != IDC_RESOLUTION) && !number_taken(dlg, f))
            return false;
    return true;
}

// Renders the blend into a new raster part that becomes the frame's picture: 1 done, 0 the dialog
// stays open.
int32_t render(HWND dlg)
{
    // Comes before anything is read, so a refused number leaves the dialog state untouched.
    if (!numbers_taken(dlg, true))
        return 0;
    // Read into local copies first; the state takes them over only when the size has been
    // accepted.
    char width[20] = "", height[20] = "", dpi[20] = "", deg[4] = "";
    read_slots(dlg);
    GetDlgItemTextA(dlg, IDC_WIDTH, width, sizeof width);
    GetDlgItemTextA(dlg, IDC_HEIGHT, height, sizeof height);
    GetDlgItemTextA(dlg, IDC_RESOLUTION, dpi, sizeof dpi);
    if (!run.circular)
        GetDlgItemTextA(dlg, IDC_ANGLE, deg, sizeof deg);
    const long long res = decimal(dpi);
    const int64_t dx = pixels(width, res), dy = pixels(height, res);
    // 64-bit sizes: an empty raster or one the store cannot hold is refused like a bad measure.
    const uint64_t size = dx > 0 && dy > 0 ? 16 + uint64_t(dx) * uint64_t(dy) * 4 + uint64_t(dx) * 4 : 0;
    if (size == 0 || size > kMaxPart) {
        mst_alert(kAlertSize);
        return 0;
    }
    copy_text(stPlainDlg.Width, sizeof stPlainDlg.Width, width);
    copy_text(stPlainDlg.Height, sizeof stPlainDlg.Height, height);
    copy_text(stPlainDlg.dpi, sizeof stPlainDlg.dpi, dpi);
    if (!run.circular)
        copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, std::to_string(angle_of(deg)).c_str());
    // Loads graduate's colours for each slot. A typed text that parse refuses ends the attempt
    // with the dialog still open and before any part has been created.
    for (int i = 0; i < kSlots; ++i)
        if (get_list_color(dlg, run.Color, i))
            return 0;
    write_typed(dlg);
    state_to_graduate();
    graduate.dpi = uint16_t(res < 0 ? 0 : res > 65535 ? 65535 : res);
    // From here until the next repaint of the preview, graduate holds the size of the final
    // picture.
    graduate.dx = uint32_t(dx);
    graduate.dy = uint32_t(dy);

    FRD frd{};
    if (xmd_fframe(kPictureFrames, 0, &frd) != 0)
        return 0;
    // The progress displays are optional: 0 stands for one that could not be had, and the
    // rendering goes on without it.
    int16_t meter = 0, text = 0;
    if (sta_alloc(1, 200, 1, &meter) < 0)
        meter = 0;
    if (sta_alloc(0, 100, 1, &text) >= 0) {
        char s[80] = "";
        LoadStringA(inst, IDS_CALCULATING, s, sizeof s);
        sta_text(text, s);
    } else {
        text = 0;
    }
    auto end_status = [&] {
        if (meter)
            sta_rel(meter);
        if (text)
            sta_rel(text);
    };
    HCURSOR old = SetCursor(wait_cursor);
    int32_t hbmp = 0;
    void* p = nullptr;
    uint32_t got = 0;
    // The part is created, enlarged and opened for writing in turn. A failure at any step deletes
    // what exists, takes the status displays down and leaves the dialog open.
    int32_t r = dsm_ocreate(RK_BMP, 0, &hbmp);
    if (r >= 0 && (r = emm_resz(hbmp, uint32_t(size), nullptr)) >= 0)
        r = emm_write(hbmp, &p, &got);
    if (r < 0) {
        if (hbmp)
            dsm_odelete(hbmp);
        SetCursor(old);
        end_status();
        fom_stat(r);
        return 0;
    }
    calc = true;
    // The pixels start directly behind the BMP header. The pointer is used only until emm_ewrite
    // ends the write access.
    auto* px = static_cast<uint8_t*>(p) + sizeof(BMP);
    const int32_t done = run.circular ? MakeCFill(&graduate, px, meter) : GradFill(&graduate, px, meter);
    emm_ewrite(hbmp);
    calc = false;
    SetCursor(old);
    end_status();
    // The fill did not finish, so its part is dropped. The preview is invalidated because paints
    // during the computation drew nothing, and the repaint also gives graduate its preview size
    // again.
    if (!done) {
        dsm_odelete(hbmp);
        InvalidateRect(preview_of(dlg), nullptr, FALSE);
        return 0;
    }
    BMP head{};
    // The header is read, changed in three fields and written back, so its other fields keep what
    // they had on creation.
    if ((r = emm_get(hbmp, 0, sizeof head, &head)) >= 0) {
        head.esize = 3;
        head.ctype = 0;
        head.htlt = 0;
        r = emm_put(hbmp, 0, sizeof head, &head);
    }
    if (r >= 0)
        r = frame_picture(&frd);
    if (r >= 0)
        r = pic_set(frd.hdat, hbmp, graduate.dx, graduate.dy);
    // Reached from a failed header, frame_picture or pic_set, each of which runs only if the steps
    // before it succeeded. The new part does not become the picture then and is deleted.
    if (r < 0) {
        dsm_odelete(hbmp);
        fom_stat(r);
        return 0;
    }
    // A record that cannot be stored is reported but does not undo the blend: the picture is
    // already in the frame, which must still be marked as changed.
    if ((r = store_record(frd.hfrh)) < 0)
        fom_stat(r);
    dom_mark(frd.hfrh);
    pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
    return 1;
}

// ---- the dialog ----

void fill_colours(HWND dlg)
{
    int32_t list = 0;
    uint32_t n = 0;
    if (dom_collh(&list) < 0 || dom_ncolor(list, &n) < 0)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t entry = 0, c1 = 0, c2 = 0;
        char name[300] = "";
        // Entries that cannot be read, or for which dom_findcds gives a second handle, are not
        // offered.
        if (dsm_lstsub(list, i, &entry) < 0 || dom_findcds(entry, &c1, &c2) < 0 || c2 != 0 ||
            dom_colname(list, i, name) < 0)
            continue;
        for (int s = 0; s < kSlots; ++s) {
            const LRESULT at = SendMessageA(combo(dlg, s), CB_ADDSTRING, 0, LPARAM(name));
            // Positions in the box can differ from those in the colour list, as entries are
            // skipped above. The list index is kept with each item, and get_list_color reads it
            // from there.
            if (at >= 0)
                SendMessageA(combo(dlg, s), CB_SETITEMDATA, WPARAM(at), LPARAM(i));
        }
    }
}

void end_dialog(HWND dlg, int result)
{
    usi_sthwnd(run.owner);
    // Cleared before the dialog closes, so that mouse and paint messages still reaching the
    // preview no longer draw the pointer or write to the angle field.
    run.dlg = nullptr;
    EndDialog(dlg, result);
}

void init_dialog(HWND dlg)
{
    run.dlg = dlg;
    run.pointer = false;
    for (int32_t& c : run.Color)
        c = -1;
    fom_formadj(dlg, -1);
    // The former window is remembered before the first possible exit, since end_dialog hands it
    // back.
    run.owner = usi_sthwnd(dlg);
    if (xmd_fframe(kPictureFrames, 0, &run.frd) != 0) {
        end_dialog(dlg, 2);
        return;
    }
    // The preview never outgrows the buffer made for it at load.
    HWND preview = preview_of(dlg);
    RECT wr{}, cr{};
    GetWindowRect(preview, &wr);
    GetClientRect(preview, &cr);
    const int b = slot_buffer();
    // SetWindowPos takes the outer size, so the border is added to the limited client size. A
    // window 104 wide with a client area of 100 has fw = 4; with a buffer of 90 it becomes 94
    // wide.
    const int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
    if (cr.right > bufw[b] || cr.bottom > bufh[b]) {
        const int w = cr.right < bufw[b] ? cr.right : bufw[b], h = cr.bottom < bufh[b] ? cr.bottom : bufh[b];
        SetWindowPos(preview, nullptr, 0, 0, w + fw, h + fh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fill_colours(dlg);
    load_frame(dlg);
    FRH frh{};
    emm_get(run.frd.hfrh, 0, sizeof frh, &frh);
    // Taken from the frame itself, in whole millimetres: a width of 2105000 is shown as "210 mm".
    std::snprintf(stPlainDlg.Width, sizeof stPlainDlg.Width, "%u mm", frh.width / 10000);
    std::snprintf(stPlainDlg.Height, sizeof stPlainDlg.Height, "%u mm", frh.height / 10000);
    show_flags(dlg);
    for (int i = 0; i < kSlots; ++i) {
        SendMessageA(combo(dlg, i), CB_LIMITTEXT, 49, 0);
        if (run.Color[i] >= 0)
            SendMessageA(combo(dlg, i), CB_SETCURSEL, WPARAM(run.Color[i]), 0);
        else
            SetWindowTextA(combo(dlg, i), stPlainDlg.Color[i]);
        // Saved after load_frame, so Cancel brings back the texts this opening began with.
        copy_text(run.saved[i], sizeof run.saved[i], stPlainDlg.Color[i]);
    }
    copy_text(run.saved_deg, sizeof run.saved_deg, stPlainDlg.Deg);
    for (int id : {IDC_WIDTH, IDC_HEIGHT, IDC_RESOLUTION})
        SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 19, 0);
    SetDlgItemTextA(dlg, IDC_WIDTH, stPlainDlg.Width);
    SetDlgItemTextA(dlg, IDC_HEIGHT, stPlainDlg.Height);
    SetDlgItemTextA(dlg, IDC_RESOLUTION, stPlainDlg.dpi);
    if (!run.circular) {
        SendDlgItemMessageA(dlg, IDC_ANGLE, EM_LIMITTEXT, 3, 0);
        SetDlgItemTextA(dlg, IDC_ANGLE, stPlainDlg.Deg);
    }
    // The first preview is computed from the filled state, so this follows load_frame and precedes
    // compute_preview.
    state_to_graduate();
    compute_preview(dlg);
}

void command(HWND dlg, int id)
{
    uint32_t& f = flags();
    switch (id) {
    case IDOK:
        // On 0 the dialog stays open with the user's entries.
        if (render(dlg))
            end_dialog(dlg, 1);
        return;
    case IDCANCEL:
        for (int i = 0; i < kSlots; ++i)
            copy_text(stPlainDlg.Color[i], sizeof stPlainDlg.Color[i], run.saved[i]);
        copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, run.saved_deg);
        end_dialog(dlg, 2);
        return;
    case IDC_PREVIEWBTN: {
        if (!numbers_taken(dlg, false))
            return;
        read_slots(dlg);
        if (!run.circular) {
            char deg[4] = "";
            GetDlgItemTextA(dlg, IDC_ANGLE, deg, sizeof deg);
            // The field is brought into 0 to 359 and shown that way, so -90 turns into 270 in the
            // box as well.
            copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, std::to_string(angle_of(deg)).c_str());
            SetDlgItemTextA(dlg, IDC_ANGLE, stPlainDlg.Deg);
        }
        state_to_graduate();
        calc = false;
        compute_preview(dlg);
        write_typed(dlg);
        return;
    }
    // The flags lead and the boxes follow: each click changes a flag, and show_flags then sets the
    // controls from it. The preview is not recomputed until its button is pressed.
    case IDC_REVERSE: f ^= GRAD_REVERSE; break;
    // Two-way and three-step blends exclude each other, so switching one also clears the other.
    case IDC_BIDIR: f = (f ^ GRAD_BIDIR) & ~GRAD_TRISTEP; break;
    case IDC_TRISTEP: f = (f ^ GRAD_TRISTEP) & ~GRAD_BIDIR; break;
    case IDC_TYPE1:
    case IDC_TYPE2:
    // The type is the distance from the first button, so IDC_TYPE3 gives 22 - 20 = 2.
    case IDC_TYPE3: f = (f & ~GRAD_RTYPE) | uint32_t(id - IDC_TYPE1); break;
    case IDC_CREVERSE: f ^= GRAD_CREVERSE; break;
    default: return;
    }
    show_flags(dlg);
}

INT_PTR CALLBACK blend_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: init_dialog(dlg); return TRUE;
    case WM_COMMAND:
        // BN_CLICKED is 0, which is also the high word when Enter or Escape sends IDOK or
        // IDCANCEL, so the keys take the same path as the buttons.
        if (HIWORD(wp) == BN_CLICKED)
            command(dlg, LOWORD(wp));
        // A number is refused as its field is left, as well as by the buttons that take it.
        for (const NumberField& f : kNumbers)
            if (f.id == LOWORD(wp) && HIWORD(wp) == EN_KILLFOCUS)
                number_taken(dlg, f);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK about_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: fom_formadj(dlg, -1); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, 1);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void blend_reset()
{
    // Puts the dialog state and graduate back together, so neither keeps values from earlier use.
    // Black in each slot, 72 dpi and angle 0 are what a first opening finds.
    stPlainDlg = PLAINDLG{};
    for (int i = 0; i < 4; ++i)
        copy_text(stPlainDlg.Color[i], sizeof stPlainDlg.Color[i], "R0 G0 B0");
    copy_text(stPlainDlg.dpi, sizeof stPlainDlg.dpi, "72");
    copy_text(stPlainDlg.Deg, sizeof stPlainDlg.Deg, "0");
    graduate = GRADUATE{};
}

bool blend_startpreview(HINSTANCE hinst)
{
    inst = hinst;
    // Converts the preview sizes from dialog units, a quarter of the base width and an eighth of
    // the base height. Base units of 8 by 16 give 120 by 120 pixels for the linear preview and 152
    // by 108 for the circular one. A dialog font of another size can make the control larger,
    // which init_dialog corrects.
    const LONG units = GetDialogBaseUnits();
    const int x = LOWORD(units), y = HIWORD(units);
    bufw[0] = x * 60 / 4;
    bufh[0] = y * 60 / 8;
    bufw[1] = x * 76 / 4;
    bufh[1] = y * 54 / 8;
    bool ok = true;
    for (int b = 0; b < 2; ++b) {
        void* p = nullptr;
        const int32_t r = emm_alloc(uint32_t(bufw[b]) * uint32_t(bufh[b]) * 4, 0, &hbuf[b], &p);
        if (r < 0) {
            // Without its buffer the preview stays empty; the blend itself still works.
            fom_stat(r);
            hbuf[b] = 0;
            // A size of 0 makes preview_size return nothing to draw. The loop goes on, so the
            // other dialog can still have its preview.
            bufw[b] = bufh[b] = 0;
            ok = false;
            continue;
        }
        std::memset(p, 0, size_t(bufw[b]) * size_t(bufh[b]) * 4);
        emm_ewrite(hbuf[b]);
    }
    wait_cursor = LoadCursorA(nullptr, IDC_WAIT);
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = preview_graduation;
    wc.hInstance = hinst;
    wc.hCursor = LoadCursorA(hinst, "cross");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The class has to be registered before a dialog opens, as that is when Windows looks up the
    // class of each control.
    wc.lpszClassName = "Preview";
    registered = RegisterClassA(&wc) != 0;
    return ok;
}

int32_t blend_endpreview()
{
    int32_t result = 0;
    for (int b = 0; b < 2; ++b) {
        // A failed release is remembered, but the other buffer and the window class are still
        // given back. The handles are cleared, so a second call releases nothing twice.
        if (hbuf[b] && emm_rel(hbuf[b]) < 0 && result == 0)
            result = -1;
        hbuf[b] = 0;
    }
    if (registered)
        UnregisterClassA("Preview", inst);
    registered = false;
    return result;
}

int32_t blend_dialog(bool circular)
{
    // Each opening starts with fresh working data, while stPlainDlg carries the user's values
    // over.
    run = Running{};
    run.circular = circular;
    // The result is 1 after OK and 2 after Cancel or when no picture frame was found; if the
    // dialog cannot be created, it is what DialogBoxParamA returns for that.
    const INT_PTR r = DialogBoxParamA(inst, circular ? "Circle_Graduation" : "Plain_Graduation", usi_gthwnd(),
                                      blend_proc, 0);
    run.dlg = nullptr;
    return int32_t(r);
}

void blend_about() { DialogBoxParamA(inst, "About", usi_gthwnd(), about_proc, 0); }

int32_t get_list_color(HWND hDlg, const int32_t* Color, int counter)
{
    if (counter < 0 || counter >= kSlots)
        return 0;
    // A list colour goes into graduate as an RGB definition of its shown colour, and its own
    // colour is set aside in run.list_rd for store_record. A typed colour is left to parse, and 1
    // tells the caller that it was refused.
    if (Color[counter] >= 0) {
        const LRESULT idx = SendMessageA(combo(hDlg, counter), CB_GETITEMDATA, WPARAM(Color[counter]), 0);
        RDEF shown{}, own{};
        if (idx < 0 || !list_colour(uint32_t(idx), &shown, &own))
            return 0;
        graduate.system[counter] = 0;
        graduate.ColDef[counter] = COLDEF{};
        graduate.ColDef[counter].rgb = {0, shown.red, shown.green, shown.blue};
        graduate.rgb_color[counter] = shown;
        run.list_rd[counter] = own;
        return 0;
    }
    return parse(counter, stPlainDlg.Color[counter]) < 0 ? 1 : 0;
}

// Returns 0 when the buffer has been dealt with, 1 when a typed colour is refused and -1 when the
// buffer is absent or cannot be opened. The third colour is checked even while its box is
// disabled.
int32_t calc_preview(HWND hDlg, const int32_t* Color)
{
    int w = 0, h = 0;
    preview_size(preview_of(hDlg), &w, &h);
    graduate.dx = uint32_t(w);
    graduate.dy = uint32_t(h);
    for (int i = 0; i < kSlots; ++i)
        if (get_list_color(hDlg, Color, i))
            return 1;
    const int b = slot_buffer();
    void* p = nullptr;
    uint32_t size = 0;
    if (!hbuf[b] || emm_write(hbuf[b], &p, &size) < 0)
        return -1;
    // With no pixels to fill the buffer is still closed below, matching the emm_write above. The
    // last argument 0 means that no progress display is used.
    if (w > 0 && h > 0)
        run.circular ? MakeCFill(&graduate, static_cast<uint8_t*>(p), 0)
                     : GradFill(&graduate, static_cast<uint8_t*>(p), 0);
    emm_ewrite(hbuf[b]);
    return 0;
}
