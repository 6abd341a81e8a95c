// The raster-graphic frames' commands: the picture's colour depth changed, the frame sized so that
// a picture pixel falls on whole screen or printer dots, the picture fixed, freed or centred in its
// frame, and the picture cropped or given a border along a rectangle.

#include <algorithm>
#include <cstring>
#include <vector>

#include "frames.h"
#include "picopt.h"
#include "picparts.h"
#include "vxk/alert.h"
#include "vxk/blocks.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

using picparts::kCmykBits;
using picparts::new_part;
using picparts::raster;
using picparts::render_depth;

// Commands on raster pictures come in two forms here. modf_depth, modf_posize and modf_pmag hand a
// callback to fre_func, which runs it on the selected picture frames; the callback's result
// decides whether an alert or an error is shown afterwards. modf_pcp works on one given frame
// instead: it draws the frame into a new raster of the wanted box, makes that the picture's
// content and resets the frame to match. For this the picture's tables are taken off and must be
// linked again on every way out.
constexpr uint16_t kPictures = 0xF02;
constexpr uint16_t kFreePictures = 0x8F02;
constexpr int16_t kAlertLoss = 103;
constexpr int16_t kAlertEmpty = 64;
constexpr uint8_t kCentred = 0x40;      // picture header sstat
constexpr uint8_t kIndependent = 0x80;
constexpr uint8_t kMirrorBits = 0x06;   // frame header sstat
// Kinds are partly small numbers and partly characters: this one is the character's code 51, not
// the number 3.
constexpr int16_t kKindCmyk = '3';

// Entries of a lookup table by the element size of the picture's parts.
constexpr uint32_t lut_size[3] = {2, 256, 65536};

// The -1 defaults stand for values not read; modf_pcp refuses a picture whose esize is still
// negative.
struct Picture {
    int16_t esize = -1;
    int16_t kind = -1;
    uint32_t width = 0, height = 0;
};

int32_t read_picture(int32_t hbmh, Picture* p)
{
    return pic_info(hbmh, &p->esize, &p->kind, &p->width, &p->height);
}

// Marks a converted picture's frame and its copies changed and shows them anew.
int32_t converted(FFPB* p)
{
    int32_t r = dom_mark(p->d.hfrh);
    if (r >= 0)
        r = pgo_rdmark(nullptr);
    return r;
}

// A failed read gives -1, which matches none of the kinds the converters accept, so such a picture
// is passed over without an error.
int16_t kind_of(const FFPB* p)
{
    int16_t kind = -1;
    return pic_info(p->d.hdat, nullptr, &kind, nullptr, nullptr) < 0 ? -1 : kind;
}

// Pictures of other kinds are left alone. The question about the loss is asked inside
// conv_coltomono; declining it returns 0 here, so it does not count as an error.
int32_t pic_convmono(FFPB* p)
{
    const int16_t kind = kind_of(p);
    if (kind != 1 && kind != 16 && kind != 17 && kind != '0' && kind != '3' && kind != '?')
        return 0;
    const int32_t r = conv_coltomono(p->d.hdat);
    if (r == FRE_CANCEL)
        return 0;
    return r < 0 ? r : converted(p);
}

// Asks only for the kinds listed as lossy; kinds 0 and 1 are converted without a question and the
// rest, 16 among them, stay as they are.
int32_t pic_convgrey(FFPB* p)
{
    const int16_t kind = kind_of(p);
    const bool lossy = kind == 17 || kind == '0' || kind == '3' || kind == '?';
    if (!lossy && kind != 0 && kind != 1)
        return 0;
    if (lossy && modf_alert(kAlertLoss) != 1)
        return 0;
    const int32_t r = conv_coltogrey(p->d.hdat);
    return r < 0 ? r : converted(p);
}

// Only the lookup table, and tone tables where the picture has a list of them, are added; the
// pixels are not converted.
int32_t pic_convcol(FFPB* p)
{
    const int16_t kind = kind_of(p);
    if (kind == 0 || kind == 16)
        return append_lut(p->d.hdat, kind);
    return 0;
}

// Sets the fixed, free or centred state from the flag byte in par. Without kIndependent the
// picture follows its frame and its own size and position are zeroed.
int32_t pic_mag(FFPB* p)
{
    const uint8_t flags = *static_cast<const uint8_t*>(p->par);
    BMH bmh{};
    FRH f{};
    int32_t r = emm_get(p->d.hdat, 0, sizeof bmh, &bmh);
    if (r < 0 || (r = emm_get(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    // A positive result, which report_walk turns into the alert for an empty picture.
    if (bmh.nparts == 0)
        return 1;
    const uint8_t old = bmh.hd.sstat;
    bool redraw = false;
    if (!(flags & kIndependent)) {
        bmh.xpos = bmh.ypos = 0;
        bmh.magx = bmh.magy = 0;
        // Drawing again is needed only when the picture had a size of its own until now.
        redraw = (old & kIndependent) != 0;
    } else if (!(old & kIndependent)) {
        // The picture keeps the size it has now.
        bmh.magx = f.width;
        bmh.magy = f.height;
        bmh.xpos = (flags & kCentred) ? int32_t(f.width / 2) : 0;
        bmh.ypos = (flags & kCentred) ? int32_t(f.height / 2) : 0;
    } else if ((old ^ flags) & kCentred) {
        // The same formula serves both directions, as it undoes itself: in a frame 3000 wide an
        // xpos of 200 becomes 1300, and 1300 becomes 200 again.
        bmh.xpos = int32_t(f.width / 2) - bmh.xpos;
        bmh.ypos = int32_t(f.height / 2) - bmh.ypos;
    }
    // Takes the two upper bits, kCentred and kIndependent, from the flags and keeps the lower six.
    bmh.hd.sstat = uint8_t((old & 0x3F) | (flags & 0xC0));
    if ((r = emm_put(p->d.hdat, 0, sizeof bmh, &bmh)) < 0)
        return r;
    if (!redraw) {
        // Takes the frame out of the walk's redrawing.
        p->d.hfrh = -1;
        return 0;
    }
    return dom_mark(p->d.hfrh);
}

// Positive results of the commands' walks: a picture without parts stopped them.
void report_walk(int32_t r)
{
    if (r > 0 && r != FRE_CANCEL)
        fom_alert(kAlertEmpty);
    else
        modf_report(r);
}

// The lookup table and tone-table list held apart from a picture while it is drawn raw; put back
// by relink.
struct Tables {
    // The picture and the handles taken from it; 0 means there is nothing to put back.
    int32_t hbmh = 0, hlut = 0, hltlt = 0;

    // Each handle is noted only once its unlink has succeeded. After a failure half way, relink
    // therefore puts back just what was really taken off.
    int32_t unlink()
    {
        BMH b{};
        int32_t r = emm_get(hbmh, 0, sizeof b, &b);
        if (r < 0)
            return r;
        if (b.hlut && (r = dsm_unlink(b.hlut, hbmh)) < 0)
            return r;
        hlut = b.hlut;
        if (b.hltlt && (r = dsm_unlink(b.hltlt, hbmh)) < 0)
            return r;
        hltlt = b.hltlt;
        return 0;
    }
    // Tries both tables even if the first fails and returns the first error. The handles are
    // cleared, so a second call does nothing.
    int32_t relink()
    {
        int32_t r = 0;
        for (int32_t* h : {&hlut, &hltlt}) {
            if (*h) {
                const int32_t e = dsm_link(*h, hbmh);
                if (e < 0 && r >= 0)
                    r = e;
                *h = 0;
            }
        }
        return r;
    }
};

}  // namespace

// Finds the table entry nearest to white and gives a 32-bit fill pattern of its inverted index.
// modf_pcp inverts the raster after drawing, which brings the plain index back.
int32_t fill_pattern(int32_t hlut, uint32_t nentry, int32_t* pfpat)
{
    uint32_t size = 0;
    int32_t r = emm_size(hlut, &size);
    if (r < 0)
        return r;
    // Only the entries the table holds, whatever the element size promises.
    const uint32_t held = size >= sizeof(TLT) ? (size - uint32_t(sizeof(TLT))) / 4 : 0;
    const uint32_t n = std::min(nentry, held);
    if (n == 0)
        return DSM_EINDEX;
    std::vector<uint32_t> e(n);
    if ((r = emm_get(hlut, sizeof(TLT), n * 4, e.data())) < 0)
        return r;
    uint32_t best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is taken at
    // once. The strict comparison below keeps the earlier of two equal entries.
    int64_t bound = 16777216;
    for (uint32_t i = 0; i < n; ++i) {
        // Red, green and blue lie in the three upper bytes of an entry; the lowest is ignored.
        const int64_t red = 255 - int64_t((e[i] >> 8) & 0xFF);
        const int64_t green = 255 - int64_t((e[i] >> 16) & 0xFF);
        const int64_t blue = 255 - int64_t((e[i] >> 24) & 0xFF);
        const int64_t d = red * red + green * green + blue * blue;
        if (d < bound) {
            bound = d;
            best = i;
        }
    }
    // With two entries a pixel is one bit: index 0 inverted is all ones. Otherwise the inverted
    // index is repeated in four bytes, so entry 3 gives 252 and 0xFCFCFCFC.
    if (nentry == 2)
        *pfpat = best == 0 ? int32_t(0xFFFFFFFF) : 0;
    else
        *pfpat = int32_t(uint32_t(255 - std::min<uint32_t>(best, 255)) * 0x01010101u);
    return 0;
}

int32_t conv_coltomono(int32_t hbmh)
{
    if (modf_alert(kAlertLoss) != 1)
        return FRE_CANCEL;
    return render_depth(hbmh, 0);
}

// Does not ask about the loss, unlike conv_coltomono; pic_convgrey does so before the call.
int32_t conv_coltogrey(int32_t hbmh) { return render_depth(hbmh, 1); }

// Gives the picture a colour lookup table: black and white for type 0, otherwise 256 greys. A
// failure after the header was read may leave tone tables already added, and most of them are
// returned as DSM_ECLEANUP.
int32_t append_lut(int32_t hbmh, int16_t type)
{
    BMH b{};
    int32_t r = emm_get(hbmh, 0, sizeof b, &b);
    if (r < 0)
        return r;
    // Two more copies of the first tone table, one for each added colour channel.
    if (b.hltlt) {
        int32_t first = 0;
        if ((r = dsm_lstsub(b.hltlt, 0, &first)) >= 0) {
            for (int k = 0; k < 2 && r >= 0; ++k) {
                int32_t copy = 0;
                if ((r = dsm_ocopy(first, &copy, nullptr, CPT_PHYSICAL)) < 0)
                    break;
                // Until it is linked to the list the copy belongs to nobody else, so a failed link
                // has to delete it.
                if ((r = dsm_glink(1, copy, b.hltlt)) < 0 && dsm_odelete(copy) < 0)
                    return DSM_ECLEANUP;
            }
            if (r < 0)
                return DSM_ECLEANUP;
        }
    }
    const uint32_t n = type == 0 ? 2 : 256;
    int32_t lut = 0;
    if ((r = dsm_ocreate(RK_TLT, 0, &lut)) < 0)
        return DSM_ECLEANUP;
    std::vector<uint32_t> e(n);
    // Each step adds one to red, green and blue alike: entry 128 is 0x80808000, a middle grey.
    for (uint32_t i = 0; i < n; ++i)
        e[i] = type == 0 ? (i ? 0xFFFFFF00u : 0u) : i * 0x01010100u;
    TLT t{};
    // The header is read back after resizing so that its other fields survive. Linking comes last:
    // the picture gets the table only when it is filled.
    if ((r = emm_resz(lut, uint32_t(sizeof t + 4 * n), nullptr)) >= 0 && (r = emm_get(lut, 0, sizeof t, &t)) >= 0) {
        t.esize = 3;
        if ((r = emm_put(lut, 0, sizeof t, &t)) >= 0 && (r = emm_put(lut, sizeof t, 4 * n, e.data())) >= 0)
            r = dsm_link(lut, hbmh);
    }
    if (r < 0) {
        dsm_odelete(lut);
        return DSM_ECLEANUP;
    }
    return 0;
}

// icn picks the converter: 0 mono, 1 grey, 2 colour. Other values do nothing, and errors are
// reported here, not returned.
int32_t modf_depth(int16_t icn)
{
    if (!pgm_gchdoc() || icn < 0 || icn > 2)
        return 0;
    static constexpr FFUNC convert[3] = {pic_convmono, pic_convgrey, pic_convcol};
    const int16_t form = usi_mcur();
    usi_mset(USI_BUSY);
    const int32_t r = fre_func(0, 0, kPictures, FRS_SELECTED, nullptr, convert[icn], nullptr, nullptr);
    usi_mset(form);
    modf_report(r);
    return 0;
}

// icn 0 fits the frames to the screen's resolution, any other value to the printer's.
int32_t modf_posize(int16_t icn)
{
    if (!modf_selchk(nullptr, kPictures))
        return 0;
    picparts::OptRes res{};
    if (icn == 0) {
        const ORD* screen = ord_std();
        res = picparts::OptRes{screen->dpix, screen->dpiy};
    } else {
        prn_res(&res.dpix, &res.dpiy);
    }
    const int32_t r = fre_func(0, FFC_DOC | FFC_REPORT | FFC_REDRAW | FFC_OWNAREA, kFreePictures, FRS_SELECTED,
                               nullptr, picparts::pic_opt_size, &res, nullptr);
    // FRE_NOFRAME stays silent below because FFC_REPORT already lets the walk show its alert for a
    // missing selection.
    if (r > 0 && r != FRE_CANCEL)
        fom_alert(kAlertEmpty);
    else if (r != FRE_NOFRAME && r != FRE_CANCEL)
        prn_error(0, r, 0);
    return 0;
}

int32_t modf_pmag(uint8_t sstat)
{
    if (!pgm_gchdoc())
        return 0;
    const int32_t r =
        fre_func(0, FFC_REDRAW | FFC_OWNAREA, kPictures, FRS_SELECTED, nullptr, pic_mag, &sstat, nullptr);
    report_walk(r);
    return 0;
}

// prec is the frame's new box, smaller for a crop or larger for a border. The drawing takes in the
// frame's turn and mirroring, so both are cleared in the header afterwards.
int32_t modf_pcp(ORD* doc_ord, FRD* pfrd, CLR* prec)
{
    const int32_t hbmh = pfrd->hdat, hfrh = pfrd->hfrh;
    Picture p;
    BMH bmh{};
    uint8_t ctype = 0;
    uint32_t fw = 0, fh = 0;
    int32_t r = read_picture(hbmh, &p);
    if (r >= 0 && (r = emm_get(hbmh, 0, sizeof bmh, &bmh)) >= 0 && bmh.nparts) {
        int32_t first = 0;
        BMP part{};
        // The compression of the first part decides further down whether the new part is
        // compressed too.
        if ((r = emm_get(hbmh, sizeof bmh, 4, &first)) >= 0 && (r = emm_get(first, 0, sizeof part, &part)) >= 0)
            ctype = part.ctype;
    }
    if (r >= 0)
        r = mca_frsize(doc_ord, hfrh, nullptr, nullptr, &fw, &fh, 0);
    // The frame's extents are divisors below, and an empty prec would leave nothing to draw.
    if (r >= 0 && (bmh.nparts == 0 || p.esize < 0 || p.esize > 3 || fw == 0 || fh == 0 || prec->w == 0 || prec->h == 0))
        r = PIC_EPART;
    if (r < 0) {
        fom_stat(r);
        return r;
    }
    const uint8_t esize = uint8_t(p.esize);
    int32_t fill = 0;
    // lut_size has no entry for element size 3, hence the limit. The pattern is found while the
    // table is still linked.
    if (bmh.hlut && (r = fill_pattern(bmh.hlut, lut_size[std::min<int16_t>(p.esize, 2)], &fill)) < 0) {
        fom_stat(r);
        return r;
    }
    Tables tables{hbmh};
    // From here on the tables are off the picture, so there must be no return before relink has
    // run.
    if ((r = tables.unlink()) < 0) {
        if (tables.relink() < 0)
            r = DSM_ECLEANUP;
        fom_stat(r);
        return r;
    }

    // The resolution at which one picture pixel meets one raster dot: 600 pixels across a frame
    // 1200 dots wide at 300 dpi give 150 dpi.
    const uint32_t dpix = mca_uqmul(doc_ord->dpix, int32_t(p.width), int32_t(fw));
    const uint32_t dpiy = mca_uqmul(doc_ord->dpiy, int32_t(p.height), int32_t(fh));
    // Even a very narrow box gets a raster of at least one dot each way.
    const uint32_t w = std::max<uint32_t>(mca_mu(prec->w, MEA_BASE, MEA_PIXEL, 0, dpix), 1);
    const uint32_t h = std::max<uint32_t>(mca_mu(prec->h, MEA_BASE, MEA_PIXEL, 0, dpiy), 1);
    const bool cmyk = p.kind == kKindCmyk;
    ORD o = raster(w, h, esize, dpix, dpiy, cmyk ? 3 : 4, esize == 3 ? 0 : ORD_INVERTED);
    const int16_t form = usi_mcur();
    usi_mset(USI_BUSY);
    if (!bmh.hlut)
        fill = cmyk ? -1 : ras_back(&o);
    int32_t part = 0;
    int32_t hmpgh = 0;
    r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, nullptr);
    if (r >= 0) {
        r = new_part(&o, esize, cmyk ? kCmykBits : 0, &part, [&](ORD* t, uint32_t size) {
            // Filled before the frame is drawn over it, so a border outside the old frame shows
            // this pattern.
            FILL(fill, size, t->pbase);
            CLR clip{0, 0, w, h};
            POPB pb{};
            pb.pord = t;
            pb.pclr = &clip;
            pb.hdoc = pgm_gchdoc();
            pb.hpgh = hmpgh;
            // Negative, so that the upper left corner of prec falls on the raster's origin.
            pb.rxoff = -mca_m(prec->x, MEA_BASE, MEA_PIXEL, 0, dpix);
            pb.ryoff = -mca_m(prec->y, MEA_BASE, MEA_PIXEL, 0, dpiy);
            pb.vflags = 2;
            const int32_t e = pgo_frame(hfrh, &pb);
            // The raster was set up with ORD_INVERTED for these element sizes; this turns drawing
            // and fill back to plain values.
            if (e >= 0 && esize != 3)
                INVERT(size, t->pbase);
            return e;
        }, picparts::Start::Written);
    }
    if (r >= 0 && esize == 0 && ctype != 0) {
        // The width is rounded up to a multiple of 16, so 100 becomes 112. A part that could not
        // be compressed is deleted, and the error keeps pic_set from being called.
        if ((r = pic_comp(part, (w + 15) & ~15u, h, nullptr)) < 0 && dsm_odelete(part) < 0)
            r = DSM_ECLEANUP;
    }
    // The new part is this function's to delete until pic_set has taken it.
    if (r >= 0 && (r = pic_set(hbmh, part, w, h)) < 0 && dsm_odelete(part) < 0)
        r = DSM_ECLEANUP;
    usi_mset(form);
    // Runs whether or not the drawing succeeded; if both failed, DSM_ECLEANUP is returned.
    const int32_t e = tables.relink();
    if (e < 0)
        r = r < 0 ? DSM_ECLEANUP : e;
    if (r >= 0) {
        // Called with the old box still in the header; the second call at the end covers the new
        // one.
        pgo_vredraw(nullptr, hfrh, nullptr);
        FRH f{};
        if ((r = emm_get(hfrh, 0, sizeof f, &f)) >= 0) {
            f.xpos = prec->x;
            f.ypos = prec->y;
            f.width = prec->w;
            f.height = prec->h;
            f.owidth = 0;
            f.angle = 0;
            f.hd.sstat &= uint8_t(~kMirrorBits);
            r = emm_put(hfrh, 0, sizeof f, &f);
        }
        // Read anew because pic_set has worked on the picture since the first copy was taken;
        // writing that copy back could undo its changes.
        if (r >= 0 && (r = emm_get(hbmh, 0, sizeof bmh, &bmh)) >= 0) {
            // The new content has just the frame's extent, so the picture is tied to its frame
            // again.
            bmh.hd.sstat &= uint8_t(~(kCentred | kIndependent));
            bmh.magx = bmh.magy = 0;
            bmh.xpos = bmh.ypos = 0;
            r = emm_put(hbmh, 0, sizeof bmh, &bmh);
        }
        if (r >= 0 && (r = dom_mark(hfrh)) >= 0)
            r = pgo_vredraw(nullptr, hfrh, nullptr);
    }
    fom_stat(r);
    return r;
}
