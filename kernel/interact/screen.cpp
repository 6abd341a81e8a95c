// Screen primitives over a raster descriptor's device context, the mouse forms, the screen's
// raster descriptor and palette, screen colour indexes and the owner window of kernel dialogs.

#include "vxk/screen.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/instance.h"
#include "vxk/alert.h"
#include "vxk/form.h"
#include "vxk/mdiwin.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

namespace {

// ---- colours and write modes ----

constexpr COLORREF kColours[16] = {
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(0, 0, 255),     RGB(0, 255, 255),   RGB(255, 255, 0),   RGB(255, 0, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 128, 128), RGB(128, 255, 128),
    RGB(128, 128, 255), RGB(128, 255, 255), RGB(255, 255, 128), RGB(255, 128, 255),
};

constexpr RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }

// The standard colours as usi_adjcol looks them up on a single-plane screen.
constexpr RDEF kStdcol[16] = {
    rgb(255, 255, 255), rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),
    rgb(0, 0, 128),     rgb(0, 128, 128),   rgb(128, 128, 0), rgb(128, 0, 128),
    rgb(224, 224, 224), rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),
    rgb(0, 0, 255),     rgb(0, 255, 255),   rgb(255, 255, 0), rgb(255, 0, 255),
};

// The standard colours on a multi-plane screen.
constexpr int32_t kTtTrans[16] = {0, 8, 13, 15, 14, 10, 12, 11, 9, 9, 5, 7, 6, 2, 4, 3};

// Write mode -> binary raster operation of pens and path fills.
constexpr int kRop2[16] = {
    R2_BLACK,       R2_MASKPEN,    R2_MASKPENNOT,  R2_COPYPEN,     R2_MASKNOTPEN, R2_NOP,
    R2_XORPEN,      R2_MERGEPEN,   R2_NOTMERGEPEN, R2_NOTXORPEN,   R2_NOT,        R2_MERGEPENNOT,
    R2_NOTCOPYPEN,  R2_MERGENOTPEN, R2_NOTMASKPEN, R2_WHITE,
};

// Write mode -> pattern operation of usi_box (the same logic over brush and destination).
constexpr DWORD kPatRop[16] = {
    0x00000042, 0x00A000C9, 0x00500325, 0x00F00021, 0x000A0329, 0x00AA0029, 0x005A0049, 0x00FA0089,
    0x000500A9, 0x00A50065, 0x00550009, 0x00F50225, 0x000F0001, 0x00AF0229, 0x005F00E9, 0x00FF0062,
};

// Both range ends are tested because the mode is signed and then indexes the 16-entry tables kRop2
// and kPatRop directly.
bool valid_mode(int16_t wrmode) { return wrmode >= 0 && wrmode < 16; }

// The standard colour of a pen or brush; black becomes white in XOR so that the XOR shows.
bool std_colour(int32_t color, int16_t wrmode, COLORREF* out)
{
    // Checked before kColours is indexed; on false *out stays unset, so callers must not use it.
    if (color < 0 || color > 15 || !valid_mode(wrmode))
        return false;
    *out = kColours[wrmode == USI_WM_XOR && color == USI_BLACK ? USI_WHITE : color];
    return true;
}

// A fill colour at intensity grey: 10000 the colour, 0 white.
COLORREF fill_colour(COLORREF c, uint16_t grey)
{
    // Capped at USI_FULL, since a larger intensity would take the mix below 0 and wrap in the
    // BYTE.
    const uint32_t g = grey > USI_FULL ? USI_FULL : grey;
    // Scales the distance from white: a component of 0 at intensity 5000 gives 255 - 255 * 5000 /
    // 10000 = 128, while a component of 255 stays 255 at any intensity.
    auto mix = [g](uint32_t v) { return static_cast<BYTE>(255 - (255 - v) * g / USI_FULL); };
    return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// Only these exact 16-bit patterns have a dashed pen; any other value, 0xAAAA for example, draws
// solid.
int pen_style(uint16_t lstyle)
{
    switch (lstyle) {
    case 0x5555:
    case 0xF2F2:
    case 0x1111: return PS_DOT;
    case 0xCCCC: return PS_DASHDOT;
    case 0xDEDE: return PS_DASHDOTDOT;
    case 0xEEEE: return PS_DASH;
    default: return PS_SOLID;
    }
}

// One drawing call on a descriptor's device context: the clip, the raster operation, the
// background mode and the selected objects last as long as the call and are put back after it.
class Canvas {
public:
    // A null descriptor leaves hdc_ null. Callers find that out through operator bool before they
    // draw, and the destructor then has nothing to undo.
    Canvas(ORD* pord, const CLR* pclip) : hdc_(pord ? pord->_sys.hdc : nullptr)
    {
        if (hdc_ && pclip)
            clip(*pclip);
    }
    ~Canvas()
    {
        // Undone in reverse order, so that of two objects of one kind the context's original comes
        // back last. Each object is deselected before it is deleted, because GDI does not properly
        // delete an object still selected in a context.
        for (int i = nsel_ - 1; i >= 0; --i) {
            SelectObject(hdc_, sel_[i].old);
            if (sel_[i].owned)
                DeleteObject(sel_[i].obj);
        }
        // The R2_ codes start at 1, so 0 can stand for "never changed".
        if (rop_)
            SetROP2(hdc_, rop_);
        if (bk_)
            SetBkMode(hdc_, bk_);
        // A null region takes the clip off the context; this is done only if clip() put one there.
        if (clipped_)
            SelectClipRgn(hdc_, nullptr);
    }
    // A copy would restore the context and delete the owned objects a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    explicit operator bool() const { return hdc_ != nullptr; }
    HDC dc() const { return hdc_; }

    void clip(const CLR& r)
    {
        // The region leaves out its right and bottom edges: x = 10 with w = 5 covers pixels 10 to
        // 14.
        HRGN rgn = CreateRectRgn(r.x, r.y, r.x + static_cast<int>(r.w), r.y + static_cast<int>(r.h));
        if (!rgn)
            return;
        // The context takes a copy of the region, so the handle can be deleted straight away.
        SelectClipRgn(hdc_, rgn);
        DeleteObject(rgn);
        clipped_ = true;
    }
    void rop2(int16_t wrmode)
    {
        // The mode is not checked here: it must already have passed valid_mode, directly or
        // through std_colour.
        const int old = SetROP2(hdc_, kRop2[wrmode]);
        // Only the first old value is kept, so that a second change within the same call would
        // still restore what the context had at the start.
        if (!rop_)
            rop_ = old;
    }
    void transparent()
    {
        const int old = SetBkMode(hdc_, TRANSPARENT);
        if (!bk_)
            bk_ = old;
    }
    // Selects an object for this call (owned: made for it, deleted after it); false when there
    // is none.
    bool select(HGDIOBJ obj, bool owned = true)
    {
        // Creation calls pass their result straight in, so a failed CreatePen, CreateSolidBrush or
        // CreateFontA ends up here as false.
        if (!obj)
            return false;
        // An owned object is taken over even when it is refused: deleting it here saves callers
        // from cleaning up after a false result.
        if (nsel_ == kMaxSel) {
            if (owned)
                DeleteObject(obj);
            return false;
        }
        sel_[nsel_++] = {SelectObject(hdc_, obj), obj, owned};
        return true;
    }
    // The width must stay 1: GDI draws the dotted and dashed styles of CreatePen only with pens no
    // wider than one device unit.
    bool pen(int style, COLORREF c) { return select(CreatePen(style, 1, c)); }
    bool brush(COLORREF c) { return select(CreateSolidBrush(c)); }
    // A stock object is shared by the system, hence not owned and not deleted.
    void hollow() { select(GetStockObject(NULL_BRUSH), false); }

private:
    // The largest need here is two, the pen and the hollow brush of usi_rframe. A call that
    // selects more than three objects needs a higher limit.
    static constexpr int kMaxSel = 3;
    struct Sel {
        HGDIOBJ old;
        HGDIOBJ obj;
        bool owned;
    };
    HDC hdc_;
    bool clipped_ = false;
    int rop_ = 0;
    int bk_ = 0;
    Sel sel_[kMaxSel] = {};
    int nsel_ = 0;
};

// A pen drawing in a standard colour with the mode's raster operation.
bool outline(Canvas& c, int16_t wrmode, int32_t color, int style)
{
    COLORREF ink;
    // The context is tested first, and nothing on it is changed until the colour and mode have
    // passed as well. After false the caller must skip its drawing.
    if (!c || !std_colour(color, wrmode, &ink))
        return false;
    c.rop2(wrmode);
    // The gaps of a dotted or dashed pen then leave the destination alone instead of being filled
    // with the background colour.
    c.transparent();
    return c.pen(style, ink);
}

// A line from (x1, y1) towards (x2, y2), the end point left out.
void line(ORD* pord, CLR* pclip, int16_t wrmode, COLORREF ink, uint16_t lstyle, int32_t x1, int32_t y1, int32_t x2,
          int32_t y2)
{
    Canvas c(pord, pclip);
    if (!c)
        return;
    // The callers have checked the mode: usi_line through std_colour, usi_lineex through
    // valid_mode.
    c.rop2(wrmode);
    c.transparent();
    if (!c.pen(pen_style(lstyle), ink))
        return;
    MoveToEx(c.dc(), x1, y1, nullptr);
    LineTo(c.dc(), x2, y2);
}

// A brush filling in a standard colour at an intensity with the mode's raster operation.
bool filling(Canvas& c, int16_t wrmode, int32_t color, uint16_t grey)
{
    COLORREF ink;
    if (!c || !std_colour(color, wrmode, &ink))
        return false;
    c.rop2(wrmode);
    // The intensity is applied after the XOR exchange in std_colour. Black in XOR mode has become
    // white by then, and white stays white at every intensity, so grey makes no difference there.
    return c.brush(fill_colour(ink, grey));
}

// Builds a path with draw, closes it and fills it with the brush selected.
template <class F>
void fill_path(HDC dc, F draw)
{
    // Between BeginPath and EndPath the calls of draw are recorded, not drawn. FillPath then
    // paints the interior with the brush and the current raster operation and uses up the path; no
    // pen is involved, so there is no outline.
    BeginPath(dc);
    draw();
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
}

bool points(int32_t nc, const int32_t* ca, std::vector<POINT>* pts)
{
    // Success therefore means at least one point, which usi_polygon relies on when it reads
    // pts[0].
    if (nc <= 0 || !ca)
        return false;
    try {
        pts->resize(static_cast<size_t>(nc));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // ca holds x and y in turn, 2 * nc values in all: point 1 comes from ca[2] and ca[3].
    for (int32_t i = 0; i < nc; ++i)
        (*pts)[i] = {ca[2 * i], ca[2 * i + 1]};
    return true;
}

// The point at angle a (1/100 degree, anticlockwise from the right) of an ellipse.
POINT on_ellipse(int32_t x, int32_t y, int32_t xrad, int32_t yrad, int32_t a)
{
    // 18000 hundredths of a degree are half a turn.
    const double r = a * M_PI / 18000.0;
    // Device y grows downwards, so the sine is subtracted: a = 9000 with both radii 50 around
    // (100, 100) gives (100, 50).
    return {x + static_cast<LONG>(std::trunc(xrad * std::cos(r))), y - static_cast<LONG>(std::trunc(yrad * std::sin(r)))};
}

void text(ORD* pord, CLR* pclip, int16_t font, int weight, bool italic, bool underline, const COLORREF* colour,
          const char* ptxt, int32_t x, int32_t y)
{
    static constexpr int kHeights[3] = {10, 14, 16};
    // The font number indexes kHeights, so it is checked before anything is created.
    if (font < 0 || font > 2 || !ptxt)
        return;
    Canvas c(pord, pclip);
    // Positive heights ask for the cell height, internal leading included. A missing context stops
    // the test before a font is made.
    if (!c || !c.select(CreateFontA(kHeights[font], 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, "Arial")))
        return;
    c.transparent();
    COLORREF old = 0;
    // Without a colour the text takes whatever text colour the context already has.
    if (colour)
        old = SetTextColor(c.dc(), *colour);
    TextOutA(c.dc(), x, y, ptxt, static_cast<int>(std::strlen(ptxt)));
    // Canvas does not keep track of the text colour, so it is put back by hand.
    if (colour)
        SetTextColor(c.dc(), old);
}

// The focus rectangle of a dotted frame; a negative width or height spans back from x or y.
void focus_frame(ORD* pord, CLR* pclip, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Canvas c(pord, pclip);
    if (!c)
        return;
    RECT r;
    // For x = 20, w = 5 gives left 20 and right 25, while w = -5 gives left 16 and right 20, so
    // left stays below right as the rectangle needs.
    r.left = w < 0 ? x + w + 1 : x;
    r.right = w < 0 ? x : x + w;
    r.top = h < 0 ? y + h + 1 : y;
    r.bottom = h < 0 ? y : y + h;
    // DrawFocusRect works by XOR, so drawing the same frame a second time removes it.
    DrawFocusRect(c.dc(), &r);
}

// The outline of a box: the focus rectangle for the dotted style, else four lines, each leaving its
// end point to the next, so that XOR sets every pixel once.
template <class Line>
void box_outline(ORD* pord, CLR* pclip, uint16_t lstyle, int32_t x, int32_t y, int32_t w, int32_t h, Line line)
{
    // The line callback is not called here, so colour and write mode play no part in a dotted
    // frame.
    if (lstyle == USI_DOTTED)
        return focus_frame(pord, pclip, x, y, w, h);
    // The last pixel inside the box: x = 10 with w = 5 gives r = 14. The top line then covers 10
    // to 13, and the right side starts at 14.
    const int32_t r = x + w - 1, b = y + h - 1;
    line(x, y, r, y);
    line(r, y, r, b);
    line(r, b, x, b);
    line(x, b, x, y);
}

// ---- mouse forms ----

constexpr int kForms = 34;

struct MouseForms {
    // An empty slot means that the form has no cursor of its own; apply shows the arrow for it.
    HCURSOR mforms[kForms] = {};
    bool loaded = false;
    // The form last set through usi_mset; -1 when there is none or usi_mform has put another
    // cursor in its place.
    int16_t lastform = -1;
    // Goes up with USI_HAIRUP and down with USI_HAIRDOWN; nothing here keeps it from going below
    // 0.
    int16_t hcon = 0;
};

MouseForms& forms()
{
    static MouseForms f;
    return f;
}

// Loaded on first use as well, so that forms set before the screen layer starts do not take the
// pointer away.
void load_forms()
{
    MouseForms& f = forms();
    if (f.loaded)
        return;
    // A null instance loads the system's predefined cursors; own takes them from the kernel
    // module's resources.
    auto sys = [](LPCSTR id) { return LoadCursorA(nullptr, id); };
    auto own = [](int id) { return LoadCursorA(vxk_rt::kernel_instance(), MAKEINTRESOURCE(id)); };
    HCURSOR* m = f.mforms;
    m[0] = m[1] = sys(IDC_ARROW);
    m[2] = own(1002);
    m[3] = m[4] = m[12] = m[13] = own(1013);
    m[5] = own(1005);
    m[6] = sys(IDC_IBEAM);
    m[7] = m[8] = m[15] = m[23] = sys(IDC_WAIT);
    m[9] = own(1009);
    m[10] = own(1010);
    m[11] = own(1011);
    m[14] = own(1014);
    m[16] = sys(IDC_SIZEWE);
    m[17] = sys(IDC_SIZENS);
    m[24] = own(1024);
    // Set even if some cursors failed to load: those are not tried again and show as the arrow.
    // Slots 18 to 22 and 25 to 33 are not filled at all.
    f.loaded = true;
}

void apply(int16_t form)
{
    load_forms();
    const HCURSOR* m = forms().mforms;
    // The form indexes the table unchecked, so callers must pass a valid slot; usi_mset lets only
    // 0 to 31 through.
    SetCursor(m[form] ? m[form] : m[0]);
}

// ---- the screen ----

struct Screen {
    ORD stdord{};
    int init = 0;
    HPALETTE hpal = nullptr;
    HWND whtop = nullptr;
};

Screen& screen()
{
    static Screen s;
    return s;
}

HPALETTE make_palette()
{
    // LOGPALETTE declares a single entry, so the 255 that follow it make room for the 256
    // announced in palNumEntries.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[255];
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 256;
    PALETTEENTRY* e = lp.head.palPalEntry;
    // A colour cube with six steps of 51 per component: r = 5, g = 0, b = 2 lands at index 182 as
    // (255, 0, 102).
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                e[36 * r + 6 * g + b] = {BYTE(51 * r), BYTE(51 * g), BYTE(51 * b), 0};
    // Entry 215 is the cube's white corner, so the last index is white too.
    e[255] = e[215];  // 216..254 stay black
    return CreatePalette(&lp.head);
}

}  // namespace

// ---- drawing ----

void usi_box(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y, int32_t w,
             int32_t h)
{
    Canvas c(pord, pclip);
    // PatBlt takes its operation from kPatRop rather than from the raster mode set on the context.
    // The index is in range because filling has accepted the mode.
    if (filling(c, wrmode, color, grey))
        PatBlt(c.dc(), x, y, w, h, kPatRop[wrmode]);
}

void usi_line(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x1, int32_t y1,
              int32_t x2, int32_t y2)
{
    COLORREF ink;
    if (std_colour(color, wrmode, &ink))
        line(pord, pclip, wrmode, ink, lstyle, x1, y1, x2, y2);
}

void usi_lineex(ORD* pord, CLR* pclip, int16_t wrmode, RDEF color, uint16_t lstyle, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2)
{
    if (valid_mode(wrmode))
        line(pord, pclip, wrmode == USI_WM_XOR ? USI_WM_XNOR : wrmode, RGB(color.red, color.green, color.blue),
             lstyle, x1, y1, x2, y2);
}

void usi_frame(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x, int32_t y,
               int32_t w, int32_t h)
{
    // Each side is a usi_line call of its own, which sets up and restores the context and the clip
    // for that side.
    box_outline(pord, pclip, lstyle, x, y, w, h, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        usi_line(pord, pclip, wrmode, color, lstyle, x1, y1, x2, y2);
    });
}

void usi_frameex(ORD* pord, CLR* pclip, int16_t wrmode, RDEF color, uint16_t lstyle, int32_t x, int32_t y,
                 int32_t w, int32_t h)
{
    box_outline(pord, pclip, lstyle, x, y, w, h, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        usi_lineex(pord, pclip, wrmode, color, lstyle, x1, y1, x2, y2);
    });
}

void usi_rframe(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x, int32_t y,
                int32_t w, int32_t h)
{
    Canvas c(pord, pclip);
    if (!outline(c, wrmode, color, pen_style(lstyle)))
        return;
    // RoundRect also fills its inside with the current brush; the hollow one leaves it untouched.
    c.hollow();
    // The corner ellipses measure an eighth of the box: w = 80 gives corners 10 wide.
    RoundRect(c.dc(), x, y, x + w, y + h, w / 8, h / 8);
}

void usi_rbox(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y, int32_t w,
              int32_t h)
{
    Canvas c(pord, pclip);
    if (filling(c, wrmode, color, grey))
        fill_path(c.dc(), [&] { RoundRect(c.dc(), x, y, x + w, y + h, w / 8, h / 8); });
}

void usi_ellipse(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t, int32_t x, int32_t y, int32_t xrad,
                 int32_t yrad)
{
    Canvas c(pord, pclip);
    // Arc draws the whole ellipse when its start and end points coincide, so one corner of the
    // bounding box serves as both.
    if (outline(c, wrmode, color, PS_SOLID))
        Arc(c.dc(), x - xrad, y - yrad, x + xrad, y + yrad, x + xrad, y + yrad, x + xrad, y + yrad);
}

void usi_disc(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y,
              int32_t xrad, int32_t yrad)
{
    Canvas c(pord, pclip);
    if (filling(c, wrmode, color, grey))
        fill_path(c.dc(), [&] {
            Arc(c.dc(), x - xrad, y - yrad, x + xrad, y + yrad, x + xrad, y + yrad, x + xrad, y + yrad);
        });
}

void usi_arc(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t, int32_t x, int32_t y, int32_t xrad,
             int32_t yrad, int32_t sang, int32_t eang)
{
    Canvas c(pord, pclip);
    if (!outline(c, wrmode, color, PS_SOLID))
        return;
    const POINT s = on_ellipse(x, y, xrad, yrad, sang), e = on_ellipse(x, y, xrad, yrad, eang);
    // Matches the direction in which on_ellipse counts its angles: sang 0 and eang 9000 draw the
    // upper right quarter.
    SetArcDirection(c.dc(), AD_COUNTERCLOCKWISE);
    Arc(c.dc(), x - xrad, y - yrad, x + xrad, y + yrad, s.x, s.y, e.x, e.y);
}

void usi_polyline(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t nc,
                  const int32_t* ca)
{
    std::vector<POINT> pts;
    // The points are read before the Canvas exists, so bad input leaves the context untouched.
    if (!points(nc, ca, &pts))
        return;
    Canvas c(pord, pclip);
    if (outline(c, wrmode, color, pen_style(lstyle)))
        Polyline(c.dc(), pts.data(), nc);
}

void usi_polygon(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t nc, const int32_t* ca)
{
    std::vector<POINT> pts;
    if (!points(nc, ca, &pts))
        return;
    Canvas c(pord, pclip);
    if (filling(c, wrmode, color, grey))
        fill_path(c.dc(), [&] {
            // The first point is the start, and PolylineTo adds the other nc - 1. CloseFigure in
            // fill_path draws the last side, so callers need not repeat the first point.
            MoveToEx(c.dc(), pts[0].x, pts[0].y, nullptr);
            PolylineTo(c.dc(), pts.data() + 1, static_cast<DWORD>(nc - 1));
        });
}

void usi_text(ORD* pord, CLR* pclip, int16_t, int32_t, int16_t font, const char* ptxt, int32_t x, int32_t y)
{
    // The mode and colour arguments are ignored: the text appears in the context's own text
    // colour.
    text(pord, pclip, font, FW_NORMAL, false, false, nullptr, ptxt, x, y);
}

void usi_teffects(ORD* pord, CLR* pclip, int16_t, int32_t color, int16_t font, uint16_t effects, const char* ptxt,
                  int32_t x, int32_t y)
{
    // Needed because kColours is indexed directly below, without std_colour and its XOR exchange.
    if (color < 0 || color > 15)
        return;
    // Bit 1 is bold, 4 italic and 8 underline, so effects = 5 gives bold italic; other bits have
    // no effect.
    text(pord, pclip, font, (effects & 1) ? FW_BOLD : FW_NORMAL, (effects & 4) != 0, (effects & 8) != 0,
         &kColours[color], ptxt, x, y);
}

void usi_bitblit(ORD* psrc, ORD* pdst, CLR* pclip, int16_t wrmode, int32_t srcx, int32_t srcy, int32_t srcw,
                 int32_t srch, int32_t dstx, int32_t dsty)
{
    // Sizes must be positive before the casts below, which would turn a negative one into a huge
    // unsigned width or height.
    if (!psrc || !pdst || srcw <= 0 || srch <= 0)
        return;
    CLR sarea{srcx, srcy, static_cast<uint32_t>(srcw), static_cast<uint32_t>(srch)};
    CLR darea{dstx, dsty, sarea.w, sarea.h};
    // Without a clip the whole destination area is drawn.
    CLR clip = pclip ? *pclip : darea;
    // The block points at the local areas and the local clip, so it is good only until this
    // function returns.
    PANIC p{psrc, pdst, &clip, &sarea, &darea, wrmode, 0, nullptr};
    ras_panic(&p, nullptr, nullptr);
}

// ---- mouse forms and the pointer ----

void usi_mset(int16_t form)
{
    MouseForms& f = forms();
    // The hair codes are handled before the range test and only count: neither the pointer nor
    // lastform changes.
    if (form == USI_HAIRUP) {
        ++f.hcon;
    } else if (form == USI_HAIRDOWN) {
        // The comparison with lastform also catches -1 while no form is set, so apply is not
        // called with -1 as its index.
        --f.hcon;
    } else if (form == f.lastform || form < -1 || form >= 32) {
        return;
    } else if (form == -1) {
        // Puts the last form back on the pointer, for instance after other code has set a cursor
        // of its own.
        apply(f.lastform);
    } else {
        f.lastform = form;
        apply(form);
    }
}

void usi_mform(HCURSOR hcur)
{
    SetCursor(hcur);
    // Forgetting the form lets the next usi_mset take effect even if it names the form shown
    // before; otherwise it would be dropped as unchanged.
    forms().lastform = -1;
}

void usi_mshow(int16_t count)
{
    // ShowCursor returns the new display count, and the pointer is visible from 0 upwards. A
    // nonzero argument stops after this one step.
    int n = ShowCursor(TRUE);
    if (count != 0)
        return;
    // Zero brings the count to exactly 0: from -3 the first call gives -2 and this loop goes on to
    // 0; from 2 it gives 3 and the next loop counts down.
    while (n < 0)
        n = ShowCursor(TRUE);
    while (n > 0)
        n = ShowCursor(FALSE);
}

void usi_mhide() { ShowCursor(FALSE); }

int16_t usi_qhc() { return forms().hcon; }

int16_t usi_mcur() { return forms().lastform; }

// ---- screen ----

ORD* usi_pstdord()
{
    Screen& s = screen();
    // Once built, the descriptor is handed out as it stands, without asking the device again.
    if (s.init)
        return &s.stdord;
    ORD& o = s.stdord;
    o = ORD{};
    const HWND app = wind_getapp();
    HDC dc = GetDC(app);
    // init stays 0, so the next call tries again; until then the caller gets a zeroed descriptor,
    // not null.
    if (!dc)
        return &o;  // built once there is a screen to describe
    o.width = static_cast<uint32_t>(GetDeviceCaps(dc, HORZRES));
    o.height = static_cast<uint32_t>(GetDeviceCaps(dc, VERTRES));
    // Resolutions are held in thousandths of a dot per inch: 96 dpi becomes 96000.
    o.dpix = static_cast<uint32_t>(GetDeviceCaps(dc, LOGPIXELSX)) * 1000;
    o.dpiy = static_cast<uint32_t>(GetDeviceCaps(dc, LOGPIXELSY)) * 1000;
    // The same resolution goes into the parameter block, so the first successful call also updates
    // that shared state.
    MMPB* mp = set_mmpb();
    mp->sys_xres = static_cast<int32_t>(o.dpix);
    mp->scrxres = o.dpix;
    mp->sys_yres = static_cast<int32_t>(o.dpiy);
    mp->scryres = o.dpiy;
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    if (bits == 1) {
        o.esize = 0;
    } else if (bits == 16 || bits == 24 || bits == 32) {
        o.esize = 3;
    } else {
        // Every remaining depth, 8 bits for example, counts as a palette screen.
        o.esize = 1;
        o.flags = ORD_PALETTE;
    }
    o.nplanes = static_cast<uint8_t>(GetDeviceCaps(dc, PLANES));
    o.docplane = -1;
    ord_swidth(&o);
    ReleaseDC(app, dc);
    // Set last, when every field has its value.
    s.init = 1;
    return &o;
}

int32_t usi_sginit()
{
    load_forms();
    Screen& s = screen();
    // A repeated start keeps the palette it has. If creation fails, hpal stays null and the
    // function still returns 0.
    if (!s.hpal)
        s.hpal = make_palette();
    fom_init(0, 0);
    ras_scrdrv();
    return 0;
}

void usi_sgexit()
{
    Screen& s = screen();
    if (s.hpal)
        DeleteObject(s.hpal);
    // Cleared so that usi_ghpal does not hand out a deleted handle and a later usi_sginit makes a
    // new palette.
    s.hpal = nullptr;
}

HPALETTE usi_ghpal() { return screen().hpal; }

int32_t usi_cindex(RDEF stdcol)
{
    int32_t idx = 0;
    const int32_t r = ras_color(stdcol, usi_pstdord(), 0, &idx);
    if (r < 0) {
        // An error is reported through fom_stat and answered with 0, which a caller cannot tell
        // from index 0.
        fom_stat(r);
        return 0;
    }
    return -idx;
}

int32_t usi_adjcol(int32_t cidx)
{
    // A negative value is a device index as usi_cindex returns it: -37 gives 37.
    if (cidx < 0)
        return -cidx;
    if (cidx > 15)
        return cidx;  // not a standard colour: nothing to look up
    if (usi_pstdord()->nplanes > 1)
        return kTtTrans[cidx];
    // White and black keep their numbers 0 and 1 without a lookup.
    if (cidx <= 1)
        return cidx;
    // usi_cindex answers the negated index, so the minus makes it positive again.
    return -usi_cindex(kStdcol[cidx]);
}

HWND usi_sthwnd(HWND hwnd)
{
    // The previous owner is returned so that a caller can put it back when its dialog is done.
    HWND old = screen().whtop;
    screen().whtop = hwnd;
    return old;
}

HWND usi_gthwnd() { return screen().whtop; }

void usi_mon(int16_t) {}
void usi_moff() {}
void usi_mget(void*) {}
void usi_xmset(void*) {}
void usi_manimate() {}
void usi_mrlock(int16_t) {}
int16_t usi_setclip(CLR*) { return 1; }
