// Painting into a picture frame's picture: painting mode entered on a click, the working copy of
// the frame's visible part, dabs drawn into it and on screen while the left button is held, the
// brush preview, the variable brush's band, colours picked with Shift, undo, write-back, and new
// pictures for empty frames.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brush.h"
#include "brushres.h"
#include "mstart.h"
#include "picparts.h"
#include "rasdrv.h"
#include "vxk/alert.h"
#include "vxk/blocks.h"
#include "vxk/colour.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/frmed.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/store.h"
#include "vxk/vector.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr uint16_t kPictureFrames = 0x0F02;
constexpr int16_t kMono0 = 0, kMono1 = 1, kGrey = 16, kPalette = 17, kRgb = '0', kCmyk = '3', kMixed = '?';
constexpr int16_t kArea = 4, kLine = 2;
constexpr uint8_t kMirrorBits = 0x06, kViewBits = 0xC0, kNamed = 0x80;
constexpr uint32_t kInverted = 0x10, kPaletteFlag = 0x40, kDevice = 0x08;

// The brush shapes, as vector paths in the 0..16384 box.
const int16_t kRect[] = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
const int16_t kFalling[] = {0, 0, 0, 1, 16384, 16384, 15};
const int16_t kRising[] = {0, 0, 16384, 1, 16384, 0, 15};
const int16_t kCircle[] = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15};

struct BrushDef {
    uint16_t w, h;
    const int16_t* path;
    int16_t ftype;
};
// Indexed by brush number, so the order must match the buttons of the box. The last entry is the
// variable brush: only its path and fill type count, because its size comes from ps.vw and ps.vh.
const BrushDef kTable[kBrushes] = {
    {1, 1, kRect, kArea},     {2, 1, kRect, kArea},     {1, 2, kRect, kArea},      {2, 2, kRect, kArea},
    {4, 1, kRect, kArea},     {1, 4, kRect, kArea},     {4, 4, kRect, kArea},      {4, 2, kRect, kArea},
    {2, 4, kRect, kArea},     {6, 6, kRect, kArea},     {6, 3, kRect, kArea},      {3, 6, kRect, kArea},
    {1, 8, kRect, kArea},     {8, 1, kRect, kArea},     {8, 8, kFalling, kLine},   {8, 8, kRising, kLine},
    {16, 16, kFalling, kLine}, {16, 16, kRising, kLine}, {10, 10, kCircle, kArea}, {1, 1, kRect, kArea},
};

const BrushDef& current() { return kTable[ps.brush]; }

bool inside(const CLR& c, int32_t x, int32_t y)
{
    // The right and bottom edges lie outside: x = 10 with w = 5 takes in 10 to 14. The sums are
    // made in 64 bits, so a rectangle near the end of the 32-bit range cannot wrap.
    return x >= c.x && y >= c.y && int64_t{x} < int64_t{c.x} + c.w && int64_t{y} < int64_t{c.y} + c.h;
}

POINT cursor()
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(ps.wh, &p);
    return p;
}

void hide_pointer()
{
    // The flag keeps usi_mhide and usi_mshow strictly paired, however often the mouse and stroke
    // code asks for the same state.
    if (!ps.hidden) {
        usi_mhide();
        ps.hidden = true;
    }
}

void show_pointer()
{
    if (ps.hidden) {
        usi_mshow(0);
        ps.hidden = false;
    }
}

// The rows of a raster of w elements of esize, as the kernel pads them.
uint64_t stride(uint32_t w, int16_t esize)
{
    // One-bit rows fill whole 32-bit words and byte rows are padded to four: 33 pixels take 8
    // bytes at esize 0, 5 pixels take 8 bytes at esize 1. The 64-bit result lets callers test a
    // product with the height before it is cut to 32 bits.
    switch (esize) {
    case 0: return (uint64_t{w} + 31) / 32 * 4;
    case 1: return (uint64_t{w} + 3) / 4 * 4;
    default: return uint64_t{w} * 4;
    }
}

// ---- the working copy ----

void release_copy()
{
    // Handles are zeroed after release, so the failure paths of setup and a later reset may both
    // call this.
    if (ps.hpice)
        emm_rel(ps.hpice);
    if (ps.htlt)
        emm_rel(ps.htlt);
    ps.hpice = ps.htlt = 0;
}

// The working copy's pixels complemented (monochrome: set bits are ink while painting).
int32_t invert_copy(int32_t h, uint32_t skip)
{
    // Other depths look the same in both forms. Complementing twice gives the old bits back, so
    // whole_part and raw_pixels can share this step, with skip keeping the header out of it.
    if (ps.esize != 0)
        return 0;
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_write(h, &p, &size);
    if (r < 0)
        return r;
    if (size > skip)
        INVERT(size - skip, static_cast<uint8_t*>(p) + skip);
    return emm_ewrite(h);
}

// The header back in front of the pixels and the stored convention restored: a whole part.
int32_t whole_part()
{
    // Space for the header is opened first and filled from ps.head, which setup saved when it cut
    // the part. Only then are the pixels complemented, past the header; raw_pixels undoes the two
    // steps in the opposite order.
    int32_t r = emm_ins(ps.hpice, 0, sizeof(BMP), nullptr);
    if (r >= 0 && (r = emm_put(ps.hpice, 0, sizeof(BMP), &ps.head)) >= 0)
        r = invert_copy(ps.hpice, sizeof(BMP));
    return r;
}

// Back to raw pixels for painting.
int32_t raw_pixels()
{
    int32_t r = invert_copy(ps.hpice, sizeof(BMP));
    if (r >= 0)
        r = emm_del(ps.hpice, 0, sizeof(BMP));
    return r;
}

// The working copy pasted into the picture at its place; it stays a whole part.
int32_t paste_copy(int32_t hpart, const CLR& at)
{
    // The target is ps.hbmh and not a parameter, which is why b_undo exchanges that field for the
    // length of the call. hpart must be a whole part with its header, and `at` gives both its size
    // and its place in picture pixels.
    PPASTE pp{};
    pp.hpic = ps.hbmh;
    pp.hbmp = hpart;
    pp.bmp_w = at.w;
    pp.bmp_h = at.h;
    pp.area = CLR{0, 0, at.w, at.h};
    pp.pro = at;
    pp.wrmode = RAS_WM_REPLACE;
    return pic_paste(&pp);
}

void frame_changed()
{
    dom_mark(ps.hfrh);
    dem_markchanged(0, true);
}

// A changed working copy written into the picture, painting going on with it.
int32_t write_back()
{
    if (!ps.changed || !ps.hpice)
        return 0;
    int32_t r = whole_part();
    if (r < 0)
        return r;
    // The paste's status is held back until the copy is raw again, because the next dab draws into
    // it without a header whether or not the paste worked. On failure `changed` stays set, so the
    // strokes are tried again later.
    const int32_t pasted = paste_copy(ps.hpice, ps.pvis);
    if ((r = raw_pixels()) < 0)
        return r;
    if (pasted < 0)
        return pasted;
    ps.changed = false;
    frame_changed();
    return 0;
}

// The palette picture's inverse colour table as a tone-table block.
int32_t make_ctlt()
{
    BMH h{};
    int32_t r = emm_get(ps.hbmh, 0, sizeof h, &h);
    if (r < 0)
        return r;
    uint8_t lut[1024] = {};
    uint32_t n = 0, size = 0;
    // The entries follow the TLT header, four bytes each, and no more than 256 are read. A picture
    // without a colour table leaves n at 0, and b_ctlt then maps every colour to entry 0.
    if (h.hlut && emm_size(h.hlut, &size) >= 0 && size > sizeof(TLT)) {
        n = std::min<uint32_t>((size - uint32_t(sizeof(TLT))) / 4, 256);
        if ((r = emm_get(h.hlut, sizeof(TLT), n * 4, lut)) < 0)
            return r;
    }
    uint8_t table[sizeof(TLT) + 256] = {};
    brush::b_ctlt(lut, n, table + sizeof(TLT));
    // The block carries a zeroed TLT header in front of the 256 bytes. If the put fails, the
    // handle is already in ps.htlt, where setup's release_copy finds it.
    if ((r = emm_alloc(sizeof table, 0, &ps.htlt, nullptr)) < 0)
        return r;
    return emm_put(ps.htlt, 0, sizeof table, table);
}

// The window's descriptor, the frame and its visible part; 0, or BR_QUIET when none of it shows.
int32_t geometry()
{
    int32_t r = pgm_ord(ps.hdoc, &ps.ord, &ps.wid);
    if (r < 0)
        return r;
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    if ((r = mca_frsize(&ps.ord, ps.hfrh, &x, &y, &w, &h, 0)) < 0)
        return r;
    // mca_frsize answers without the window's origin and scroll offsets, so both are added here;
    // b_mdraw subtracts the same sums from the mouse point before it looks for a frame.
    ps.fr = CLR{x + ps.wid.cox + ps.wid.rxoff, y + ps.wid.coy + ps.wid.ryoff, w, h};
    ps.vis = ps.fr;
    if (!w || !h || !mca_inter(&ps.wid.wsize, &ps.vis) || !ps.vis.w || !ps.vis.h)
        return BR_QUIET;
    // Picture pixels of the visible part, rounded and clipped to the picture.
    const auto to_pic = [](int64_t v, uint32_t pic, uint32_t frm) {
        // A picture 100 pixels wide shown 400 wide: window offset 130 gives (130 * 100 + 200) /
        // 400 = 33. Frame sizes of zero have been turned away above, so the division holds.
        return std::clamp<int64_t>((v * pic + frm / 2) / frm, 0, pic);
    };
    const int64_t x0 = to_pic(ps.vis.x - ps.fr.x, ps.wp, w), x1 = to_pic(ps.vis.x + int64_t{ps.vis.w} - ps.fr.x, ps.wp, w);
    const int64_t y0 = to_pic(ps.vis.y - ps.fr.y, ps.hp, h), y1 = to_pic(ps.vis.y + int64_t{ps.vis.h} - ps.fr.y, ps.hp, h);
    // A sliver of a much enlarged picture can round to no picture pixel at all; there is then
    // nothing to cut out or paint on.
    if (x1 <= x0 || y1 <= y0)
        return BR_QUIET;
    ps.pvis = CLR{int32_t(x0), int32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
    return 0;
}

void brushes()
{
    // Depends on the frame's size in the window, the picture's size and the chosen brush, so it
    // has to run again after any of them changes. The variable brush passes its measured rectangle
    // in place of the table's size.
    const brush::Scale s{ps.fr.w, ps.fr.h, ps.wp, ps.hp};
    const bool variable = ps.brush == kVariable;
    brush::m_zoom(variable ? ps.vw : ps.bw, variable ? ps.vh : ps.bh, variable, s, &ps.s_brush, &ps.p_brush);
}

// Steps 5 to 7 of entering painting mode, for the frame and picture in ps.
int32_t end_work(int32_t hdoc);

int32_t setup()
{
    // Expects ps.hdoc, ps.wh, ps.hfrh and ps.hbmh to be set. ps.action is set only near the end,
    // when nothing more can fail, so an error on the way leaves the module idle with the working
    // copy released.
    int32_t r = pic_info(ps.hbmh, &ps.esize, &ps.kind, &ps.wp, &ps.hp);
    if (r < 0)
        return r;
    if (ps.kind == kCmyk || ps.kind == kMixed)
        return BR_ECMYK;
    if (ps.kind != kMono0 && ps.kind != kMono1 && ps.kind != kGrey && ps.kind != kPalette && ps.kind != kRgb)
        return BR_EKIND;
    if (!ps.wp || !ps.hp)
        return BR_EKIND;
    // The strokes go back into the picture's single part: a picture made of several parts (as
    // older documents hold) could be painted but never take the painting back.
    BMH head{};
    if ((r = emm_get(ps.hbmh, 0, sizeof head, &head)) < 0)
        return r;
    if (head.nparts != 1)
        return BR_EKIND;
    if ((r = geometry()) < 0)
        return r;
    // whole_part later puts a header in front of these pixels, and block sizes are 32-bit, so room
    // for it is kept in the limit.
    if (stride(ps.pvis.w, ps.esize) * ps.pvis.h > UINT32_MAX - 2 * sizeof(BMP))
        return BR_ENOMEM;
    ORD& o = ps.word;
    // Describes the working copy as a drawing target of its own. pbase stays null here, because
    // the address is known only while b_pgen holds the block open for writing.
    o = *ord_std();
    o.bufh = 0;
    o.pbase = nullptr;
    o._sys = ORDSYS{};
    o.nplanes = 1;
    o.docplane = -1;
    o.width = ps.pvis.w;
    o.height = ps.pvis.h;
    o.esize = uint8_t(ps.esize);
    o.flags = kDevice;
    o.htlt = 0;
    o.ioff = 0x7FFFFFFE;
    // The resolution follows the scale at which the picture is shown: 1000 picture pixels across
    // 500 window pixels at 96 dpi make 192 dpi.
    o.dpix = mca_uqmul(ps.ord.dpix, int32_t(ps.wp), int32_t(ps.fr.w));
    o.dpiy = mca_uqmul(ps.ord.dpiy, int32_t(ps.hp), int32_t(ps.fr.h));
    if (ps.kind == kMono0 || ps.kind == kMono1) {
        o.flags |= kInverted;
        o.mode = 4;
    } else if (ps.kind == kGrey) {
        o.mode = 4;
    } else if (ps.kind == kPalette) {
        o.flags |= kPaletteFlag;
        o.mode = 1;
        // Needed before drawing, since colours have to be turned into palette indexes. The table
        // lives as long as the working copy and is released with it.
        if ((r = make_ctlt()) < 0) {
            release_copy();
            return r;
        }
        o.htlt = ps.htlt;
    }
    ord_swidth(&o);
    if ((r = pic_cut(ps.hbmh, &ps.hpice, ps.pvis.x, ps.pvis.y, ps.pvis.w, ps.pvis.h)) < 0) {
        release_copy();
        return r == -4 ? BR_ENOMEM : r;
    }
    // The undo copy: the part as it was cut.
    b_freeundo();
    // Duplicated while the part still has its header and stored bits, so that b_undo can paste it
    // without preparing it first.
    if ((r = emm_dup(ps.hpice, &ps.hundo)) < 0) {
        ps.hundo = 0;
        release_copy();
        return BR_ENOMEM;
    }
    // The undo copy outlives painting mode, and a later attempt to paint can overwrite pvis and
    // hbmh and then fail before this copy is replaced. Its place and picture are therefore kept in
    // fields of their own.
    ps.upos = ps.pvis;
    ps.hundo_pic = ps.hbmh;
    if ((r = emm_get(ps.hpice, 0, sizeof(BMP), &ps.head)) < 0 || (r = raw_pixels()) < 0) {
        release_copy();
        return r;
    }
    ps.changed = false;
    brushes();
    // Brush 0 becomes 1 because 0 stands for idle. The variable brush, 19, is the same number as
    // kChoosing, so painting with it begins by choosing its rectangle. The shape is looked up
    // through ps.brush, not through this value.
    ps.action = ps.brush == 0 ? 1 : ps.brush;
    // From here on the kernel can ask end_work before it closes the document; reset withdraws this
    // and the evn_asc call.
    dem_holdwork(end_work, 1);
    evn_asc(1);
    if (ps.brush == kVariable) {
        usi_mset(USI_DRAW);
        ps.corner = ps.band = false;
    } else {
        hide_pointer();
    }
    return 0;
}

// Step 3: frames that cannot be painted, shared contents; the frame selected.
int32_t fr_test(FRD* frd)
{
    FRH f{};
    int32_t r = emm_get(frd->hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // Tested before fre_change and the selection, so a mirrored or turned frame is refused with
    // neither of them done. Angle 0 and whole multiples of 36000 pass.
    if ((f.hd.sstat & kMirrorBits) || (f.angle % 36000) != 0)
        return BR_ESTYLE;
    if ((r = fre_change(frd)) < 0)
        return r;
    if (r == 160)
        return BR_QUIET;
    GSH g{};
    if ((r = emm_get(frd->hdat, 0, sizeof g, &g)) < 0)
        return r;
    if (g.sstat & kViewBits)
        return BR_EVIEW;
    fre_frsel(ps.wh, ps.hpgh, 0, FRM_ALL, 1, nullptr);
    fre_frsel(ps.wh, ps.hpgh, frd->hfrh, 0, 0, nullptr);
    return 0;
}

// ---- new pictures ----

struct NewImage {
    // 32 characters and the terminator; the dialog's text limit and b_pname's cut use the same 32.
    char name[33] = "";
    uint32_t w = 0, h = 0;
    int type = 0;  // 0 monochrome, 1 grey, 2 true colour
};

INT_PTR CALLBACK dlg_create(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    // The NewImage comes in with WM_INITDIALOG and is kept in the window's user data for the later
    // messages. Before that message the pointer is null, so only the command branch for creating
    // may rely on it.
    auto* ni = reinterpret_cast<NewImage*>(GetWindowLongPtr(d, GWLP_USERDATA));
    switch (msg) {
    case WM_INITDIALOG:
        ni = reinterpret_cast<NewImage*>(lp);
        SetWindowLongPtr(d, GWLP_USERDATA, lp);
        SendDlgItemMessageA(d, IDC_NAME, EM_LIMITTEXT, 32, 0);
        SetDlgItemTextA(d, IDC_NAME, ni->name);
        SetDlgItemInt(d, IDC_WIDTH, ni->w, FALSE);
        SetDlgItemInt(d, IDC_HEIGHT, ni->h, FALSE);
        CheckRadioButton(d, IDC_MONO, IDC_TRUE, IDC_MONO);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_CREATE:
        case IDOK:
            GetDlgItemTextA(d, IDC_NAME, ni->name, sizeof ni->name);
            // Text that is not a number reads as 0. The dialog does not object to that: b_create
            // refuses a zero width or height with BR_ESIZE, after the dialog has closed.
            ni->w = GetDlgItemInt(d, IDC_WIDTH, nullptr, FALSE);
            ni->h = GetDlgItemInt(d, IDC_HEIGHT, nullptr, FALSE);
            ni->type = IsDlgButtonChecked(d, IDC_TRUE) ? 2 : IsDlgButtonChecked(d, IDC_GREY) ? 1 : 0;
            EndDialog(d, IDC_CREATE);
            return TRUE;
        case IDC_CANCEL:
        case IDCANCEL: EndDialog(d, IDC_CANCEL); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// The Image Creation dialog; false when cancelled.
bool b_dialog(int32_t hfrh, NewImage* ni)
{
    LoadStringA(_hModule, IDS_NEWIMAGE, ni->name, sizeof ni->name);
    uint32_t w = 0, h = 0;
    const ORD* screen = usi_pstdord();
    // Proposes the frame's own size at screen resolution. If the frame cannot be measured the
    // fields start at 0, and a negative result is raised to 0 so that it cannot turn into a huge
    // unsigned size.
    if (mca_frsize(nullptr, hfrh, nullptr, nullptr, &w, &h, FRSIZE_BASE) >= 0) {
        ni->w = uint32_t(std::max(0, mca_m(int32_t(w), MEA_BASE, MEA_PIXEL, 0, screen->dpix)));
        ni->h = uint32_t(std::max(0, mca_m(int32_t(h), MEA_BASE, MEA_PIXEL, 0, screen->dpiy)));
    }
    return DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_CREATE), usi_gthwnd(), dlg_create, LPARAM(ni)) ==
           IDC_CREATE;
}

// The frame's name after its handles; an empty name clears it.
int32_t b_pname(int32_t hfrh, const char* name)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // The name lies behind the frame record and its nsub four-byte handles. With two handles the
    // base is sizeof(FRH) + 8, and the name "Sky" then makes the block base + 4 bytes long with
    // its terminator.
    const uint32_t base = uint32_t(sizeof(FRH) + 4 * uint64_t{f.nsub});
    const size_t n = strnlen(name, 32);
    if (n == 0) {
        f.hd.sstat &= uint8_t(~kNamed);
        r = emm_resz(hfrh, base, nullptr);
    } else {
        f.hd.sstat |= kNamed;
        const std::string s(name, n);
        if ((r = emm_resz(hfrh, uint32_t(base + n + 1), nullptr)) >= 0)
            r = emm_put(hfrh, base, uint32_t(n + 1), s.c_str());
    }
    // The state byte is stored last and by itself, so the flag changes only once the name has
    // really been written or removed, and the rest of the record is left as it was.
    return r < 0 ? r : emm_put(hfrh, offsetof(GSH, sstat), 1, &f.hd.sstat);
}

}  // namespace

// Gives the picture hbmh a new part with every bit set, a tone list unless it is monochrome, and
// the frame its name. A type outside 0 to 2 is moved to the nearest of them.
int32_t b_create(int32_t hfrh, int32_t hbmh, const char* name, uint32_t w, uint32_t h, int type)
{
    if (w == 0 || h == 0)
        return BR_ESIZE;
    static const uint8_t esizes[3] = {0, 1, 3};
    const uint8_t esize = esizes[std::clamp(type, 0, 2)];
    // A monochrome width is rounded up to whole 32-bit words, and the rounded figure is what the
    // picture gets: 100 asked for becomes 128.
    const uint32_t width = esize == 0 ? uint32_t(std::min<uint64_t>((uint64_t{w} + 31) / 32 * 32, UINT32_MAX)) : w;
    if (stride(width, esize) * h > UINT32_MAX - 2 * sizeof(BMP) || width < w)
        return BR_ENOMEM;
    const ORD* screen = usi_pstdord();
    ORD o = picparts::raster(width, h, esize, screen->dpix, screen->dpiy, esize == 3 ? 0 : 4, 0);
    int32_t part = 0;
    int32_t r = picparts::new_part(&o, esize, 0, &part, [](ORD* t, uint32_t size) {
        FILL(-1, size, t->pbase);
        return 0;
    }, picparts::Start::Written);
    if (r < 0)
        return r == -4 ? BR_ENOMEM : r;
    int32_t list = 0;
    std::array<uint8_t, 256> identity;
    // Each value maps to itself, so the tone list leaves the picture's tones unchanged: one table
    // for grey, three for true colour.
    for (int v = 0; v < 256; ++v)
        identity[size_t(v)] = uint8_t(v);
    if (esize != 0 && (r = ras::make_tone_list(std::vector(esize == 1 ? 1 : 3, identity), &list)) < 0) {
        dsm_odelete(part);
        return r;
    }
    // Until pic_set succeeds, the part and the list belong to this function and must be deleted on
    // failure. Afterwards the part is the picture's, and only the list is still to be given away.
    if ((r = pic_set(hbmh, part, width, h)) < 0) {
        dsm_odelete(part);
        if (list)
            dsm_odelete(list);
        return r;
    }
    if (list && (r = dsm_link(list, hbmh)) < 0) {
        dsm_odelete(list);
        return r;
    }
    if ((r = b_pname(hfrh, name)) < 0)
        return r;
    dom_mark(hfrh);
    dem_markchanged(0, true);
    return 0;
}

// The palette picture of the frame drawn into a new 32-bit picture that takes its place.
int32_t b_pconv(FRD* frd)
{
    // The new picture is built completely before the frame is touched, so a failure up to the
    // relinking leaves the frame with its palette picture.
    const int32_t old = frd->hdat;
    uint32_t w = 0, h = 0;
    int32_t r = pic_info(old, nullptr, nullptr, &w, &h);
    if (r < 0)
        return r;
    if (stride(w, 3) * h > UINT32_MAX - 2 * sizeof(BMP))
        return BR_ENOMEM;
    const ORD* screen = usi_pstdord();
    ORD o = picparts::raster(w, h, 3, screen->dpix, screen->dpiy, 0, ORD_DEVICE);
    int32_t part = 0;
    r = picparts::new_part(&o, 3, 0, &part, [&](ORD* t, uint32_t size) {
        FILL(-1, size, t->pbase);
        CLR all{0, 0, w, h};
        CLR clip = all;
        return pic_draw(old, 0, 0, t, &clip, nullptr, &all);
    }, picparts::Start::Written);
    if (r < 0)
        return r == -4 ? BR_ENOMEM : r;
    BMH was{};
    int32_t pic = 0;
    if ((r = emm_get(old, 0, sizeof was, &was)) >= 0 && (r = dsm_ocreate(RK_BMH, 0, &pic)) >= 0) {
        // Magnification, position, ratio and state are taken from the old header, so that the new
        // picture sits in the frame as the old one did.
        BMH now{};
        if ((r = emm_get(pic, 0, sizeof now, &now)) >= 0) {
            now.magx = was.magx;
            now.magy = was.magy;
            now.xpos = was.xpos;
            now.ypos = was.ypos;
            now.ratiom = was.ratiom;
            now.ratiod = was.ratiod;
            now.hd.sstat = was.hd.sstat;
            r = emm_put(pic, 0, sizeof now, &now);
        }
        if (r >= 0)
            r = pic_set(pic, part, w, h);
    }
    // The failures gathered here all happen before the part belongs to the picture, so both are
    // deleted one by one. Further down, deleting the picture is enough.
    if (r < 0) {
        dsm_odelete(part);
        if (pic)
            dsm_odelete(pic);
        return r;
    }
    if ((r = dsm_overlink(old, pic, frd->hfrh)) < 0) {
        dsm_odelete(pic);
        return r;
    }
    // b_mdraw reads ps.hbmh from this record afterwards; without the new handle, painting would go
    // to the picture that has just been replaced.
    frd->hdat = pic;
    dsm_isodel(r, old);
    dom_mark(frd->hfrh);
    dem_markchanged(0, true);
    return 0;
}

int32_t error(int32_t r)
{
    switch (r) {
    case BR_ECMYK:
    case BR_EKIND:
    case PIC_EPART: mst_alert(3); break;  // a picture that cannot take the painting back
    case BR_EVIEW: mst_alert(2); break;
    case BR_ESTYLE: mst_alert(1); break;
    case BR_ESIZE: mst_alert(4); break;
    case BR_ENOUNDO: mst_alert(0); break;
    case BR_ENOMEM:
    case -4: fom_alert(1); break;
    case BR_ENODOC: fom_alert(43); break;
    // Shows nothing, yet the negative status is still answered, so a caller can tell that painting
    // did not start.
    case BR_QUIET: break;
    default:
        if (r < 0)
            fom_stat(r);
        break;
    }
    return r;
}

namespace {

// ---- entering painting mode ----

// Steps 1 to 7 at window point (mx, my).
int32_t b_mdraw(int32_t mx, int32_t my)
{
    ps.hdoc = pgm_gchdoc();
    if (!ps.hdoc)
        return BR_ENODOC;
    int32_t r = pgm_wi(ps.hdoc, &ps.wh, nullptr);
    int32_t hmpgh = 0;
    if (r >= 0)
        r = pgm_ghpgh(PGM_OWNMODE, ps.hdoc, -1, &hmpgh, &ps.hpgh);
    if (r >= 0)
        r = pgm_ord(ps.hdoc, &ps.ord, &ps.wid);
    if (r < 0)
        return r == -21 ? BR_ENODOC : r;
    FRD frd{};
    int32_t idx = -1;
    uint16_t dir = 0;
    // The mouse point is freed of the window's origin and scroll offsets for the search. A click
    // that finds no picture frame is no error and is ignored.
    if (fre_mouse(ps.hpgh, kPictureFrames, FRS_ALL, &idx, &frd, mx - ps.wid.cox - ps.wid.rxoff,
                  my - ps.wid.coy - ps.wid.ryoff, ps.wh, &dir) < 0)
        return 0;
    if ((r = dom_echeck(frd.hfrh)) < 0)
        return r;
    // An empty frame gets a picture first, if the user agrees. Declining the question or the
    // dialog ends the attempt without a further alert.
    if (r == 1) {
        if (mst_alert(6) != 1)
            return BR_QUIET;
        NewImage ni;
        if (!b_dialog(frd.hfrh, &ni))
            return BR_QUIET;
        if ((r = b_create(frd.hfrh, frd.hdat, ni.name, ni.w, ni.h, ni.type)) < 0)
            return r;
    }
    // Runs after the creation, so a frame that has just been given its picture goes through the
    // same tests as any other.
    if ((r = fr_test(&frd)) < 0)
        return r;
    int16_t kind = 0;
    if ((r = pic_info(frd.hdat, nullptr, &kind, nullptr, nullptr)) < 0)
        return r;
    // Answer 1 converts the picture to 32-bit pixels. With another answer it stays a palette
    // picture, and setup builds the inverse colour table for it.
    if (kind == kPalette && mst_alert(5) == 1 && (r = b_pconv(&frd)) < 0)
        return r;
    ps.hfrh = frd.hfrh;
    ps.hbmh = frd.hdat;
    return setup();
}

// ---- dabs ----

int32_t line_width(uint32_t num, uint32_t den) { return int32_t(std::max<uint32_t>(1, den ? (num + den / 2) / den : 1)); }

// One dab at window point (mx, my): into the working copy (not while a modifier key is held) and
// on screen. Screen dabs only with `screen_only`.
void b_pgen(int32_t mx, int32_t my, bool screen_only)
{
    const BrushDef& b = ps.action == kPaintVariable ? kTable[kVariable] : current();
    GOP g{};
    g.pdat = const_cast<int16_t*>(b.path);
    g.ardef = g.lrdef = ps.rast;
    g.ldef.ftype = uint32_t(b.ftype);
    g.wrmode = RAS_WM_REPLACE;
    g.mtypxy = g.mtypwh = -1;
    g.tm[0] = g.tm[3] = 0x10000;
    // Read when the dab is made, so a key pressed in the middle of a stroke stops the painting
    // into the copy from that dab on.
    const bool modifier =
        (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000);
    if (!screen_only && !modifier && ps.hpice) {
        // The window point becomes a picture pixel and then a pixel of the working copy. With fr.x
        // = 20, 100 picture pixels shown 400 wide and pvis.x = 10, mx = 150 gives 130 * 100 / 400
        // - 10 = 22. Points outside the visible part are left to the clip rectangle.
        const int64_t px = (int64_t{mx} - ps.fr.x) * ps.wp / ps.fr.w - ps.pvis.x;
        const int64_t py = (int64_t{my} - ps.fr.y) * ps.hp / ps.fr.h - ps.pvis.y;
        CLR clip{0, 0, ps.pvis.w, ps.pvis.h};
        void* adr = nullptr;
        uint32_t size = 0;
        if (emm_write(ps.hpice, &adr, &size) >= 0) {
            // The address is good only between emm_write and emm_ewrite, so it is put in just for
            // the drawing call and taken out again.
            ps.word.pbase = adr;
            g.pord = &ps.word;
            g.pclr = &clip;
            g.fr = CLR{int32_t(px), int32_t(py), ps.p_brush.w, ps.p_brush.h};
            g.lwidth = uint32_t(line_width(ps.wp, ps.fr.w));
            pol_draw(&g);
            ps.word.pbase = nullptr;
            emm_ewrite(ps.hpice);
            ps.changed = true;
        }
    }
    CLR clip = ps.vis;
    HDC dc = GetDC(ps.wh);
    // Drawn through a copy of the descriptor, so that the device context, which is released below,
    // does not stay behind in ps.
    ORD o = ps.ord;
    o._sys.hdc = dc;
    o._sys.hwnd = ps.wh;
    g.pord = &o;
    g.pclr = &clip;
    g.rxoff = ps.wid.rxoff;
    g.ryoff = ps.wid.ryoff;
    g.fr = CLR{mx, my, ps.s_brush.w, ps.s_brush.h};
    g.lwidth = uint32_t(line_width(ps.fr.w, ps.wp));
    pol_draw(&g);
    ReleaseDC(ps.wh, dc);
}

// ---- the brush preview ----

void preview_off()
{
    // A null handle means that no preview is shown, so this can be called at any time. It has to
    // run before new dabs reach the window, or the old background would be put back over them.
    if (!ps.saved)
        return;
    HDC dc = GetDC(ps.wh);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(mem, ps.saved);
    BitBlt(dc, ps.saved_at.x, ps.saved_at.y, int(ps.saved_at.w), int(ps.saved_at.h), mem, 0, 0, SRCCOPY);
    // The old bitmap is selected again first, because GDI does not delete a bitmap that is still
    // selected into a device context.
    SelectObject(mem, was);
    DeleteDC(mem);
    ReleaseDC(ps.wh, dc);
    DeleteObject(ps.saved);
    ps.saved = nullptr;
}

// The dab shown at the mouse, the screen beneath kept for putting back at the next event.
void preview_on(int32_t mx, int32_t my)
{
    // Eight pixels are added on each side of the brush, so that lines reaching past its rectangle
    // are restored too. b_mpos compares this corner, mouse minus 8, to see whether the mouse has
    // moved.
    CLR at{mx - 8, my - 8, ps.s_brush.w + 16, ps.s_brush.h + 16};
    if (!mca_inter(&ps.vis, &at))
        return;
    HDC dc = GetDC(ps.wh);
    ps.saved = CreateCompatibleBitmap(dc, int(at.w), int(at.h));
    if (ps.saved) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ was = SelectObject(mem, ps.saved);
        BitBlt(mem, 0, 0, int(at.w), int(at.h), dc, at.x, at.y, SRCCOPY);
        SelectObject(mem, was);
        DeleteDC(mem);
        ps.saved_at = at;
    }
    ReleaseDC(ps.wh, dc);
    // Without a saved background the dab could not be taken away again, so none is drawn.
    if (ps.saved)
        b_pgen(mx, my, true);
}

// ---- the variable brush's band ----

// Window pixels shown in the toolbar's coordinate fields, in the page's measure.
void show_xy(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t mask)
{
    const auto base = [](int32_t v, uint32_t dpi) { return mca_m(v, MEA_PIXEL, MEA_BASE, dpi, 0); };
    int32_t fr[4] = {base(x - ps.wid.cox - ps.wid.rxoff, ps.ord.dpix), base(y - ps.wid.coy - ps.wid.ryoff, ps.ord.dpiy),
                     base(w, ps.ord.dpix), base(h, ps.ord.dpiy)};
    usi_codraw(mask, MEA_BASE, MEA_PAGE, fr);
}

void band(bool on)
{
    // The frame is drawn in XOR mode, so drawing it a second time removes it. This works only if
    // c0 and c1 are the same both times: switch the band off before changing them, as b_mpos does.
    if (ps.band == on)
        return;
    const int32_t x = std::min(ps.c0.x, ps.c1.x), y = std::min(ps.c0.y, ps.c1.y);
    const int32_t w = std::max(1L, std::labs(long(ps.c1.x - ps.c0.x))), h = std::max(1L, std::labs(long(ps.c1.y - ps.c0.y)));
    HDC dc = GetDC(ps.wh);
    ORD o = ps.ord;
    o._sys.hdc = dc;
    o._sys.hwnd = ps.wh;
    usi_frame(&o, &ps.vis, USI_WM_XOR, USI_BLACK, USI_DOTTED, x, y, w, h);
    ReleaseDC(ps.wh, dc);
    ps.band = on;
    show_xy(x, y, w, h, 0xFF);
}

// ---- colours from the picture ----

RDEF get_pixel(int32_t mx, int32_t my)
{
    RDEF c{};
    const int64_t px = (int64_t{mx} - ps.fr.x) * ps.wp / ps.fr.w - ps.pvis.x;
    const int64_t py = (int64_t{my} - ps.fr.y) * ps.hp / ps.fr.h - ps.pvis.y;
    // Outside the working copy there is no pixel to read, and the present colour is kept.
    if (px < 0 || py < 0 || px >= ps.pvis.w || py >= ps.pvis.h)
        return ps.rast;
    const uint64_t at = uint64_t(py) * ps.word.swidth;
    uint8_t v[4] = {};
    switch (ps.esize) {
    case 0: {
        emm_get(ps.hpice, uint32_t(at + uint64_t(px) / 8), 1, v);
        // While painting, set bits are ink, so a 1 reads as black. Pixel 10 lies in byte 1, at
        // shift 7 - 10 % 8 = 5.
        const uint8_t g = (v[0] >> (7 - px % 8)) & 1 ? 0 : 255;
        c.red = c.green = c.blue = g;
        break;
    }
    case 1:
        emm_get(ps.hpice, uint32_t(at + uint64_t(px)), 1, v);
        // The stored byte is an index; the colour comes from the picture's own table, behind the
        // TLT header. If that table cannot be read, the entry stays zero and the colour is black.
        if (ps.kind == kPalette) {
            BMH h{};
            uint8_t e[4] = {};
            if (emm_get(ps.hbmh, 0, sizeof h, &h) >= 0 && h.hlut)
                emm_get(h.hlut, uint32_t(sizeof(TLT) + 4 * v[0]), 4, e);
            c.red = e[1], c.green = e[2], c.blue = e[3];
        } else {
            c.red = c.green = c.blue = v[0];
        }
        break;
    default:
        emm_get(ps.hpice, uint32_t(at + 4 * uint64_t(px)), 4, v);
        c.red = v[1], c.green = v[2], c.blue = v[3];
        break;
    }
    return c;
}

void drop_mouse_messages(UINT first, UINT last)
{
    MSG m;
    while (PeekMessageA(&m, ps.wh, first, last, PM_REMOVE)) {
    }
}

// Shift held over the painted area: a left click takes the colour under the mouse.
// The pixel under (x, y) of the painted area becomes the painting colour.
void pick_at(int32_t x, int32_t y)
{
    if (!inside(ps.vis, x, y))
        return;
    // The painting colour and the colour element are changed together, so the box shows what the
    // next dab will use.
    ps.rast = get_pixel(x, y);
    pmo_rtom(ps.rast, &mbox_colour.col);
    DRAW_SM(&mbox_colour.hd);
}

void get_color()
{
    usi_mset(USI_DRAW);
    show_pointer();
    for (;;) {
        // The button and Shift are polled, as this loop handles no messages itself. It ends with a
        // click, with Shift released or with the pointer leaving the visible part.
        if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
            const POINT p = cursor();
            pick_at(p.x, p.y);
            // The click has been used here; left in the queue, it would arrive a second time as an
            // ordinary click.
            drop_mouse_messages(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK);
            break;
        }
        if (!(GetAsyncKeyState(VK_SHIFT) & 0x8000))
            break;
        const POINT p = cursor();
        if (!inside(ps.vis, p.x, p.y))
            break;
        // Moves are read from the cursor: left queued, they would end every wait at once.
        drop_mouse_messages(WM_MOUSEMOVE, WM_MOUSEMOVE);
        WaitMessage();
    }
    hide_pointer();
}

// Asked before the program ends or the painted picture's document closes: the painting so far
// goes into the picture, as when the module is left.
int32_t end_work(int32_t hdoc)
{
    // 1 lets the closing go on, 0 holds it up. hdoc 0 stands for no particular document and so
    // also concerns the one being painted in.
    if (!ps.action || (hdoc && hdoc != ps.hdoc))
        return 1;
    // A failed write-back keeps painting mode and the strokes, and the answer 0 keeps the document
    // open with them.
    return b_leave(true, true) >= 0 ? 1 : 0;
}

void reset()
{
    // Takes back what setup arranged. The brush, the frame and picture handles and the undo copy
    // are left alone: b_undo works after painting has ended, and b_redraw starts again from them.
    dem_holdwork(end_work, 0);
    release_copy();
    ps.action = 0;
    ps.changed = false;
    ps.corner = ps.band = false;
    show_pointer();
    usi_mset(USI_ARROW);
    evn_asc(-1);
}

}  // namespace

void b_freeundo()
{
    if (ps.hundo)
        emm_rel(ps.hundo);
    ps.hundo = 0;
}

int32_t b_leave(bool write_back, bool keep_on_failure)
{
    if (!ps.action)
        return 0;
    // Preview and band are only on the screen and are removed while the window's state in ps still
    // fits them, before an alert can appear.
    preview_off();
    band(false);
    int32_t r = 0;
    if (write_back && ps.changed && ps.hpice) {
        if ((r = whole_part()) >= 0)
            r = paste_copy(ps.hpice, ps.pvis);
        if (r < 0) {
            error(r);
            if (keep_on_failure) {
                // Painting goes on after the failure, so the copy has to lose its header again and
                // return to the painting form.
                raw_pixels();
                return r;
            }
        } else {
            frame_changed();
        }
    }
    pgo_rdmark(ps.wh);
    reset();
    return r;
}

void b_sbrush(int n)
{
    // The variable brush needs its rectangle chosen first, a phase that only setup begins, so it
    // cannot be taken up in the middle of painting.
    if (n == kVariable && ps.action)
        return;
    ps.brush = n;
    if (n != kVariable) {
        ps.bw = kTable[n].w;
        ps.bh = kTable[n].h;
    }
    // A fixed brush can be changed while painting; its rectangles are worked out anew, and the
    // action number is mapped as in setup.
    if (ps.action) {
        brushes();
        ps.action = n == 0 ? 1 : n;
    }
    pmo_rbut(&mbox_brush.hd, int16_t(n), 0xFFFFF, 1);
}

bool shift_alone(uint16_t s)
{
    return pmmpb && pmmpb->osvi.dwPlatformId == 2 ? (s == 0x200 || s == 0x100) : s == 0x300;
}

int32_t b_mpos(EVD* evd)
{
    if (!ps.action || evd->hwnd != ps.wh)
        return EV_NOTCONSUMED;
    const int32_t mx = evd->mousex, my = evd->mousey;
    // The pointer standing still keeps its preview.
    if (ps.saved && ps.saved_at.x == mx - 8 && ps.saved_at.y == my - 8 && evd->shift == 0)
        return EV_NOTCONSUMED;
    preview_off();
    // Outside the visible part the normal pointer comes back, and no preview is shown.
    if (!inside(ps.vis, mx, my)) {
        show_pointer();
        return EV_NOTCONSUMED;
    }
    if (ps.action == kChoosing) {
        if (ps.corner) {
            // Off, move the corner, on: the XOR frame must be erased with the old corner.
            band(false);
            ps.c1 = POINT{mx, my};
            band(true);
        }
        return EV_NOTCONSUMED;
    }
    const bool nt = pmmpb && pmmpb->osvi.dwPlatformId == 2;
    if (evd->shift == (nt ? 0x200 : 0x300)) {
        get_color();
        return EV_NOTCONSUMED;
    }
    hide_pointer();
    preview_on(mx, my);
    return EV_NOTCONSUMED;
}

int32_t b_paint(EVD* evd)
{
    const bool right = evd->mbut == 2;
    // A Shift click picks a colour while painting, whether or not the pointer's move started
    // picking; it paints nothing and starts nothing.
    if (shift_alone(evd->shift)) {
        if (ps.action && ps.action != kChoosing && evd->mbut == 1 && evd->hwnd == ps.wh) {
            preview_off();
            pick_at(evd->mousex, evd->mousey);
        }
        return 0;
    }
    // The first click only enters painting mode; the dabs begin with the next one.
    if (!ps.action) {
        if (!right && evd->mbut == 1)
            error(b_mdraw(evd->mousex, evd->mousey));
        return 0;
    }
    preview_off();
    // The right button ends painting from any window. Should the write-back fail, the mode stays
    // and the strokes are not lost.
    if (right) {
        // The variable brush's choice is dropped with nothing painted.
        b_leave(ps.action != kChoosing, true);
        return 0;
    }
    if (evd->mbut != 1 || evd->hwnd != ps.wh)
        return 0;
    if (ps.action == kChoosing) {
        // The rectangle takes two clicks: the first fixes a corner, the second gives the opposite
        // one and turns to painting.
        if (!ps.corner) {
            ps.corner = true;
            ps.c0 = ps.c1 = POINT{evd->mousex, evd->mousey};
            usi_mset(USI_RESIZE);
            band(true);
            return 0;
        }
        band(false);
        ps.c1 = POINT{evd->mousex, evd->mousey};
        const uint32_t w = uint32_t(std::max(1L, std::labs(long(ps.c1.x - ps.c0.x))));
        const uint32_t h = uint32_t(std::max(1L, std::labs(long(ps.c1.y - ps.c0.y))));
        // The band was measured in window pixels but the brush is kept in picture pixels: 80 wide,
        // with 100 picture pixels shown 400 wide, gives 20. At least one pixel remains, even if
        // both clicks fall on the same point.
        ps.vw = std::max<uint32_t>(1, mca_uqmul(w, int32_t(ps.wp), int32_t(ps.fr.w)));
        ps.vh = std::max<uint32_t>(1, mca_uqmul(h, int32_t(ps.hp), int32_t(ps.fr.h)));
        brushes();
        ps.action = kPaintVariable;
        ps.corner = false;
        usi_mset(USI_ARROW);
        hide_pointer();
        return 0;
    }
    int32_t mx = evd->mousex, my = evd->mousey;
    // The dab comes before the button is tested, so even the shortest click leaves one. Each pass
    // draws one dab at the position just polled and joins nothing, so a quick movement leaves
    // gaps.
    for (;;) {
        b_pgen(mx, my, false);
        const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        const POINT p = cursor();
        mx = p.x;
        my = p.y;
        show_xy(mx, my, 0, 0, 0x33);
        if (inside(ps.vis, mx, my))
            hide_pointer();
        else
            show_pointer();
        if (!held)
            break;
    }
    // The stroke's moves and its release were taken by polling.
    drop_mouse_messages(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
    return 0;
}

int32_t b_undo()
{
    pmo_sel(&mbox_brush.hd, kUndo, 1);
    int32_t r = 0;
    if (!ps.hundo) {
        r = BR_ENOUNDO;
    } else {
        const int32_t hbmh = ps.hundo_pic;
        const int32_t keep = ps.hbmh;
        // paste_copy writes into ps.hbmh, which may by now name a different picture from the one
        // the undo copy was cut from; the field is put back straight after.
        ps.hbmh = hbmh;
        r = paste_copy(ps.hundo, ps.upos);
        ps.hbmh = keep;
        if (r >= 0) {
            if (ps.action && ps.hpice && ps.hbmh == hbmh) {
                // The working copy cut again from the picture as it now stands.
                emm_rel(ps.hpice);
                // Cleared first, so that a cut that fails leaves no released handle behind. Only
                // the pixels are renewed: the inverse colour table still fits and ps.word still
                // refers to it.
                ps.hpice = 0;
                if ((r = pic_cut(ps.hbmh, &ps.hpice, ps.pvis.x, ps.pvis.y, ps.pvis.w, ps.pvis.h)) >= 0)
                    r = raw_pixels();
                // The new copy matches the picture, and strokes not yet written back are gone with
                // the old one. The undo copy itself is kept, so Undo can be used again.
                ps.changed = false;
            }
            int32_t hfrh = ps.hfrh;
            if (hfrh) {
                dom_mark(hfrh);
                pgo_rdfr(ps.wh, nullptr, hfrh);
            }
            dem_markchanged(0, true);
            pgo_rdmark(ps.wh);
        }
    }
    pmo_desel(&mbox_brush.hd, kUndo, 1);
    return r;
}

int32_t b_redraw(EVD* evd, bool internal)
{
    // The preview's saved screen is stale once the window repaints.
    if (ps.saved) {
        DeleteObject(ps.saved);
        ps.saved = nullptr;
    }
    // The repaint has wiped the band off the screen, so only its flag is cleared; drawing it in
    // XOR mode now would make it appear.
    ps.band = false;
    WID now{};
    // Read into a local, so that ps.wid still holds the offsets under which the working copy was
    // cut, for the comparison below.
    if (pgm_ord(ps.hdoc, nullptr, &now) < 0)
        return 0;
    // Must come before the reset, which throws the working copy away. If it fails, painting stays
    // as it was with the strokes still marked as changed.
    int32_t r = write_back();
    if (r < 0) {
        error(r);
        return r;
    }
    if (now.rxoff == ps.wid.rxoff && now.ryoff == ps.wid.ryoff && now.cox == ps.wid.cox && now.coy == ps.wid.coy)
        return 0;
    // Scrolled: painting set up again for the part that now shows.
    const int32_t hfrh = ps.hfrh, hbmh = ps.hbmh;
    const int brush = ps.brush;
    // The setup that follows cuts a new undo copy, so after scrolling Undo goes back to the
    // picture as it was at the scroll, not to the start of painting.
    reset();
    ps.brush = brush;
    // An internal redraw returns to the same frame and picture. The other kind searches under the
    // event's mouse point and may find another frame, or none, and then painting stays ended.
    if (internal) {
        ps.hfrh = hfrh;
        ps.hbmh = hbmh;
        r = setup();
    } else {
        r = b_mdraw(evd->mousex, evd->mousey);
    }
    return error(r);
}
