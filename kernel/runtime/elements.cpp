// The element functions of module boxes: icon groups, line fields, the special keys, the clipboard
// box's thumbnails and colour swatches.

#include "vxk/elements.h"

#include <algorithm>
#include <iterator>

#include "runtime/managers.h"
#include "runtime/swatch.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/keycode.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/vector.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"
#include "vxwin/system.h"
#include "vxwin/window.h"

namespace {

// Items 0 to 20 take part in a group; pmo_rbut and the query of pmo_xrbut ignore higher bits of a
// mask.
constexpr int kItems = 21;  // item numbers of radio groups

void redraw(MB_HD* phd, int16_t dflag)
{
    if (dflag)
        DRAW_SM(phd);
}

// Line styles exist on Windows NT only; the layer reports NT.
bool line_styles() { return set_mmpb()->osvi.dwPlatformId == VER_PLATFORM_WIN32_NT; }

// Fits the field's decimals to its measure and writes value (base units) in it.
void show_width(TED* pted, int32_t value)
{
    fom_adjust(pted, pted->x);
    mca_mtoa(value, MEA_BASE, pted->x, pted);
}

// Preset i in base units: hundredths of unit mtype.
int32_t preset(size_t i, int16_t mtype) { return mca_m(PMO_PRESETS[i], mtype, MEA_BASE, 0, 0) / 100; }

// ---- thumbnails ----

constexpr uint32_t kThumbW = 87, kThumbH = 31;

// Shared template: o_set brings it up to date with the screen, and pmo_climg then copies it for
// its caller.
ORD o_cont = [] {
    ORD o{};
    o.width = kThumbW;
    o.height = kThumbH;
    o.nplanes = 1;
    o.dpix = o.dpiy = 80000;
    o.docplane = -1;
    return o;
}();

// The thumbnail raster takes the screen's pixel format.
void o_set()
{
    if (const ORD* s = ord_std()) {
        o_cont.nplanes = s->nplanes;
        o_cont.esize = s->esize;
        o_cont.dpix = s->dpix;
        o_cont.dpiy = s->dpiy;
        o_cont.mode = s->mode;
        // Only bits 4 to 6 follow the screen; the template's other flag bits stay its own.
        o_cont.flags = (o_cont.flags & ~0x70u) | (s->flags & 0x70u);
        o_cont.ioff = s->ioff;
        o_cont.poff = s->poff;
        o_cont.htlt = s->htlt;
        o_cont.resvd1 = s->resvd1;
        o_cont.resvd2 = s->resvd2;
    }
    // ord_swidth sees the width rounded up to a multiple of 16, (87 + 15) / 16 * 16 = 96; the
    // visible width of 87 is put back afterwards.
    o_cont.width = (kThumbW + 15) / 16 * 16;
    ord_swidth(&o_cont);
    o_cont.width = kThumbW;
}

// ---- deleting the selected frames ----

void delete_frames()
{
    // This first pass carries no callback, so it deletes nothing; its status decides whether the
    // user is asked at all.
    int32_t r = fre_func(0, FFC_DOC | FFC_REPORT, FRM_ALL, FRS_SELECTED, reinterpret_cast<HWND>(intptr_t(-1)), nullptr,
                         nullptr, nullptr);
    fom_stat(r);
    if (r == FRE_CANCEL || r < 0)
        return;
    if (fom_alert(214) != 1)
        return;
    HWND wh = nullptr;
    int32_t hpgh = 0;
    if ((r = pgm_wi(0, &wh, nullptr)) >= 0 && (r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &hpgh, nullptr)) >= 0) {
        CLR area{};
        // The page handle travels as the callback's par, where fre_delframe needs it for master
        // frames. The area filled here is what the repaint below covers.
        r = fre_func(0, FFC_OWNAREA, 0xFF7F, FRS_SELECTED, wh, fre_delframe, &hpgh, &area);
        // The repaint does not depend on r, since some frames may already be gone when a later one
        // fails.
        dem_redraw(wh, &area);
        pgo_rdmark(wh);
        // Close and Exit ask only about changed documents.
        if (r >= 0)
            dem_markchanged(0, true);
    }
    if (r != FRE_NOFRAME)
        fom_stat(r);
    // Protected frames were passed over: a frame still selected tells the user why it stayed.
    int32_t sub = 0, idx = -1;
    FRD left{};
    if ((r >= 0 || r == FRE_NOFRAME) && pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub) >= 0 &&
        fre_next(sub, FRM_ALL, FRS_SELECTED, &idx, &left) == 0)
        fom_alert(25);
}

void redraw_page(int16_t mode)
{
    // This runs for every mode; only the repaint below needs mode 0 and a current document.
    ras_scrdrv();
    if (mode != 0 || !pgm_gchdoc())
        return;
    HWND wh = nullptr;
    int32_t r = pgm_wi(0, &wh, nullptr);
    if (r >= 0)
        r = wim_redraw(wh, reinterpret_cast<CLR*>(intptr_t(-1)));
    usi_mset(0);
    usi_mshow(0);
    fom_stat(r);
}

// The key converter's flags as the setup keeps them; without dead keys the upper half is off.
void store_key_flags()
{
    const MMPB* mm = set_mmpb();
    nkc_set(mm->nkcc_dkflag ? mm->nkcc_flags : mm->nkcc_flags & 0xFFFFu);
}

// Fractions of the character size of the character-sized blanks, in 1/100000.
constexpr uint32_t kBlankFactors[] = {100000, 50000, 33333, 25000, 3125};

}  // namespace

// ---- swatches ----

int32_t draw_swatch(ORD* pord, int x, int y, int w, int h, RDEF colour)
{
    // A closed unit square.
    static int16_t box_path[] = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
    // The clip is the whole raster, whatever the swatch's own rectangle; fr below gives the unit
    // square its place and size.
    CLR clip{0, 0, pord->width, pord->height};
    GOP g{};
    g.pord = pord;
    g.pclr = &clip;
    g.pdat = box_path;
    g.ardef = colour;
    g.ldef.ftype = 4;  // no outline
    g.wrmode = 3;
    g.fr = CLR{x, y, uint32_t(w), uint32_t(h)};
    g.mtypxy = g.mtypwh = -1;
    g.xoff = g.yoff = 8192;
    g.tm[0] = g.tm[3] = 0x10000;
    return pol_draw(&g);
}

RDEF list_colour(uint32_t index)
{
    // With spec 1 the three bytes carry an index into the colour list, not a mixture: index 300
    // (0x12C) gives red 0, green 1, blue 44. Bits above the lowest 24 are dropped.
    RDEF c{};
    c.spec = 1;
    c.red = uint8_t(index >> 16);
    c.green = uint8_t(index >> 8);
    c.blue = uint8_t(index);
    return c;
}

// ---- icons ----

void pmo_sel(MB_HD* phd, uint8_t n, int16_t dflag)
{
    // The mask keeps the shift within the 32 bits of icmask, so item 33 would act on bit 1.
    phd->icmask |= 1u << (n & 31);
    redraw(phd, dflag);
}

void pmo_desel(MB_HD* phd, uint8_t n, int16_t dflag)
{
    phd->icmask &= ~(1u << (n & 31));
    redraw(phd, dflag);
}

void pmo_set(MB_HD* phd, int16_t n, int16_t cond, int16_t dflag)
{
    if (cond)
        pmo_sel(phd, uint8_t(n), dflag);
    else
        pmo_desel(phd, uint8_t(n), dflag);
}

int16_t pmo_toggle(MB_HD* phd, int16_t n, int16_t dflag)
{
    // The result is the state after the flip: 1 when the item is now on.
    phd->icmask ^= 1u << (n & 31);
    redraw(phd, dflag);
    return (phd->icmask & (1u << (n & 31))) ? 1 : 0;
}

void pmo_rbut(MB_HD* phd, int16_t n, uint32_t mask, int16_t dflag)
{
    // Only bits named in mask change, so several groups can share icmask. With icmask 1011, mask
    // 1110 and n 2, bits 1 and 3 go off, bit 2 goes on and bit 0 stays: 0101. An n outside the
    // mask switches the whole group off.
    for (int i = 0; i < kItems; ++i)
        if (mask & (1u << i))
            phd->icmask = i == n ? phd->icmask | (1u << i) : phd->icmask & ~(1u << i);
    redraw(phd, dflag);
}

int16_t pmo_xrbut(MB_HD* phd, int16_t n, uint32_t mask, int16_t dflag)
{
    // A negative n only asks: the result is the lowest item of the group that is on, or -1, and
    // nothing is changed or redrawn.
    if (n < 0) {
        for (int16_t i = 0; i < kItems; ++i)
            if (mask & phd->icmask & (1u << i))
                return i;
        return -1;
    }
    // Unlike pmo_rbut, choosing the item that is already on switches it off, so the group can end
    // up empty; the result 0 tells this from a new choice.
    if (phd->icmask & (1u << (n & 31))) {
        pmo_desel(phd, uint8_t(n), dflag);
        return 0;
    }
    pmo_rbut(phd, n, mask, dflag);
    return 1;
}

// ---- lines ----

void pmo_ltom(LDEF ldef, uint32_t lwidth, MB_LINE* pline, MB_LENDS* pends, TED* pted)
{
    pline->ssel = line_styles() ? int16_t(ldef.lstyle) : 0;
    if (pends) {
        pends->ssel = int16_t(ldef.lstart);
        pends->esel = int16_t(ldef.lend);
    }
    // -1 stands for a width that is no preset; it also remains when there is no field to compare.
    pline->wsel = -1;
    if (!pted)
        return;
    pted->n = int32_t(lwidth);
    show_width(pted, int32_t(lwidth));
    // The text just written is read back in the field's own unit and compared with the presets, so
    // a width that matches one only after rounding to the shown decimals still marks it.
    const int32_t shown = mca_atom(pted->x, pted->x, pted);
    const auto* p = std::find(std::begin(PMO_PRESETS), std::end(PMO_PRESETS), shown);
    if (p != std::end(PMO_PRESETS))
        pline->wsel = int16_t(p - std::begin(PMO_PRESETS));
}

LDEF pmo_mtol(uint32_t* plwidth, MB_LINE* pline, MB_LENDS* pends, TED* pted)
{
    LDEF l{};
    l.lstyle = line_styles() ? uint32_t(pline->ssel & 127) : 0;
    l.ftype = 1;
    if (pends) {
        l.lstart = uint32_t(pends->ssel & 3);
        l.lend = uint32_t(pends->esel & 3);
    }
    // The field outranks the marked preset, as it can hold widths that no preset has. Without a
    // field the preset counts in MEA_LINE units, and no valid preset gives width 0.
    if (pted)
        *plwidth = uint32_t(pted->n);
    else if (pline->wsel >= 0 && pline->wsel < 8)
        *plwidth = uint32_t(preset(size_t(pline->wsel), MEA_LINE));
    else
        *plwidth = 0;
    return l;
}

int16_t pmo_line(MBHAND*, MB_LINE* pline, TED* pted, int16_t sub)
{
    // Sub-items 0 to 7 are the preset widths and those from 8 on the line styles, so 10 selects
    // style 2. The result is 1 only when the selection changed.
    if (sub >= 0 && sub < 8) {
        if (pline->wsel == sub)
            return 0;
        pline->wsel = sub;
        if (pted) {
            // The same preset number means a different width in each unit: it is taken in the
            // field's unit x, then kept in base units in n.
            pted->n = preset(size_t(sub), pted->x);
            show_width(pted, pted->n);
        }
        return 1;
    }
    if (sub < 8 || !line_styles() || pline->ssel == sub - 8)
        return 0;
    pline->ssel = int16_t(sub - 8);
    return 1;
}

// ---- special keys ----

int16_t pmo_key(int16_t mode, uint16_t* pkcode, uint8_t* pvtx)
{
    MMPB* mm = set_mmpb();
    // Each match that produces a code becomes the code compared with the remaining entries, so one
    // special key can lead to another further down the table. Entries already passed are not tried
    // again. A result of 0 means the key was used up here; 1 leaves *pkcode for the caller to
    // handle.
    int16_t compared = int16_t(*pkcode);
    uint16_t c = 0;
    bool found = false;
    for (int i = 0; i < 24; ++i) {
        if (!nkc_cmp(mm->fkey[i], compared))
            continue;
        bool produced = true;
        switch (i) {
        case 0: c = 3; break;
        case 1: c = mm->rawconv ? 0xFFFC : 0xFFAD; break;
        case 2: c = mm->rawconv ? 0xFFFD : 0xFF96; break;
        case 3: c = mm->rawconv ? 0xFFFE : 0xFF97; break;
        case 4:
            mm->nkcc_dkflag = mm->nkcc_dkflag ? 0 : 1;
            store_key_flags();
            return 0;
        case 5:
            // Bit 0 lies in the lower half of the flags, so store_key_flags passes it on even
            // while dead keys are off.
            mm->nkcc_flags ^= 1;
            store_key_flags();
            return 0;
        case 6:
        case 7:
        case 8: c = mm->quote[i - 6]; break;
        case 9:
            *pkcode = mm->quote[3];
            // The replacement goes on through the remaining entries but does not count as
            // produced; if none of them matches, it is returned as an ordinary character.
            compared = int16_t(*pkcode);
            produced = false;
            break;
        case 10: c = 5; break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // A blank needs its size as well as its code, so without a buffer the key is dropped.
            // The buffer must hold a SPLITUL from its third byte on; entry 13, for example, stores
            // 33333, a third of the character size.
            if (!pvtx)
                return 0;
            c = 24;
            pvtx[0] = 24;
            mca_ulsplit(kBlankFactors[i - 11], reinterpret_cast<SPLITUL*>(pvtx + 2));
            break;
        case 16:
            redraw_page(mode);
            return 0;
        case 17: c = 27; break;
        case 18: c = 23; break;
        case 19: c = 10; break;
        case 20: c = 29; break;
        case 21: produced = false; break;
        case 22:
            delete_frames();
            return 0;
        default:
            fom_stat(fre_frsel(reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, FRM_ALL, FRS_UNSELECTED, nullptr));
            return 0;
        }
        if (produced) {
            found = true;
            compared = int16_t(c);
        }
    }
    if (!found) {
        if (pvtx)
            *pvtx = 255;
        return 1;
    }
    // The signed comparison also counts the codes from 0x8000 up as control codes: 0xFFAD is -83,
    // so *pvtx receives 0xAD. For a mode other than 0 such codes are not written to *pkcode.
    const bool control = int16_t(c) < 32;
    if (mode != 0 && control)
        return 1;
    *pkcode = uint16_t((*pkcode & NKC_CASE) | c);
    if (pvtx)
        *pvtx = control ? uint8_t(c) : 255;
    return 1;
}

// ---- the clipboard box and colour swatches ----

int32_t pmo_climg(ORD* pord)
{
    o_set();
    *pord = o_cont;
    HWND app = wind_getapp();
    HDC wdc = GetDC(app);
    HDC mem = CreateCompatibleDC(wdc);
    HPALETTE pal = usi_ghpal();
    if (mem) {
        SetGraphicsMode(mem, GM_ADVANCED);
        HBITMAP hbm = CreateCompatibleBitmap(wdc, int(kThumbW), int(kThumbH));
        // GDI handles keep to 32 bits, as the buffer-handle field does.
        pord->bufh = int32_t(reinterpret_cast<intptr_t>(SelectObject(mem, hbm)));
        if (pal) {
            SelectPalette(mem, pal, FALSE);
            RealizePalette(mem);
        }
        RECT r{0, 0, int(kThumbW), int(kThumbH)};
        FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    // Only the window's context is released; the memory context, with the thumbnail bitmap
    // selected, passes to the caller through pord. It is null if it could not be created, and
    // DrawBitmap then returns at once.
    ReleaseDC(app, wdc);
    pord->_sys.hdc = mem;
    return 0;
}

int32_t pmo_cldraw(ORD* pord, MB_CLIP* clip, int32_t hlist)
{
    o_set();
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_read(hlist, &p, &size);
    if (r >= 0) {
        const auto* handles = static_cast<const int32_t*>(p);
        for (int32_t i = 0; i < 5; ++i) {
            // Widened to 64 bits so that neither the sum nor the byte count below can overflow.
            // The block's size limits the list as well as nentry does: 12 bytes hold three
            // handles, so entry 3, which needs 16, ends the loop.
            const int64_t entry = int64_t(clip->sld.slindex) + i;
            if (entry < 0 || entry >= clip->sld.nentry || (entry + 1) * 4 > int64_t(size))
                break;
            // Rows start at 27, 63, 99, 135 and 171; the step of 36 leaves 5 pixels between
            // thumbnails 31 high.
            DrawBitmap(pord->_sys.hdc, reinterpret_cast<HBITMAP>(intptr_t(handles[entry])), 19, 27 + 36 * i, SRCCOPY);
        }
        // The handles are used straight from the block, so it is released only after the last one
        // is drawn, and only when emm_read succeeded.
        emm_eread(hlist);
    }
    return fom_stat(r);
}

int32_t pmo_rdraw(ORD* pord, MB_COLOR* color)
{
    // The current colour goes on top; below it come up to 16 list colours at y 51 to 171, 8 apart.
    // The first failure ends the drawing and is the status reported.
    int32_t r = draw_swatch(pord, 20, 31, 10, 7, color->col[0]);
    uint32_t n = 0;
    if (r >= 0)
        r = dom_ncolor(0, &n);
    for (int32_t i = 0; r >= 0 && i < 16; ++i) {
        const int64_t entry = int64_t(color->sld.slindex) + i;
        if (entry < 0 || entry >= int64_t(n))
            break;
        r = draw_swatch(pord, 20, 51 + 8 * i, 10, 7, list_colour(uint32_t(entry)));
    }
    return fom_stat(r);
}

int32_t fre_delframe(FFPB* p)
{
    // A master frame is not deleted: it is unselected and bit 0x40 of the page's sstat is cleared,
    // with the rest of the record written back as read. par must therefore point to the page's
    // handle.
    if (p->d.mask & FRM_MASTER) {
        fre_frsel(reinterpret_cast<HWND>(intptr_t(-1)), 0, p->d.hfrh, FRM_MASTER, FRS_UNSELECTED, nullptr);
        const int32_t hpgh = *static_cast<int32_t*>(p->par);
        GSH g{};
        int32_t r = emm_get(hpgh, 0, sizeof g, &g);
        if (r < 0)
            return r;
        g.sstat = uint8_t(g.sstat & ~0x40);
        return emm_put(hpgh, 0, sizeof g, &g);
    }
    const int32_t r = dsm_isodel(dsm_unlink(p->d.hfrh, p->hpgh), p->d.hfrh);
    if (r < 0)
        return r;
    // The handle no longer names a frame after the deletion, so the descriptor handed back must
    // not keep it.
    p->d.hfrh = 0;
    return 0;
}
