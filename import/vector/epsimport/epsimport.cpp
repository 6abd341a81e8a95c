// The bitmap-EPS driver: the bitmap of an EPS file of either writer into the selected picture
// frame, its clipping path, when the user wants it, a vector mask over the picture.

#include <cstring>
#include <vector>

#include "epsread.h"
#include "epsres.h"
#include "mstart.h"
#include "picopt.h"
#include "rasdrv.h"
#include "vvgbuild.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

constexpr uint16_t kPictureFrame = 0x0F02, kFreePictures = 0x8F02;
constexpr int16_t kVectorPath = 7;  // the HPGL driver's folder, as the two share their selector
constexpr char kExt[] = "EPS";
constexpr int16_t kGroupKind = 6, kVectorKind = 2;
constexpr uint8_t kMaskGroup = 4;
constexpr int16_t kPrinter = 1, kScreen = 3;

// The clipping path after the pixels: the picture frame and a new vector frame holding the path
// put together into a mask group in the frame's place. 0 without mask or when skipped, else a
// status (everything linked so far undone).
int32_t get_mask(eps::EpsFile& f, eps::EPSINF& inf, FRD frame)
{
    usi_mset(USI_BUSY);
    const bool found = eps::find_mask(f);
    usi_mset(USI_ARROW);
    // No path found and a user who declines both return 0, so the caller sees no failure and the
    // picture stays as imported.
    if (!found || ras::alert(eps::kAskMask) != 1)
        return 0;
    const int16_t opt = ras::alert(eps::kOptimize);
    // Any other answer leaves the picture's resolution alone.
    if (opt == kPrinter || opt == kScreen) {
        picparts::OptRes res{};
        if (opt == kScreen)
            res = picparts::OptRes{ord_std()->dpix, ord_std()->dpiy};
        else
            prn_res(&res.dpix, &res.dpiy);
        fre_func(0, FFC_DOC | FFC_REDRAW | FFC_OWNAREA, kFreePictures, FRS_SELECTED, nullptr, picparts::pic_opt_size,
                 &res, nullptr);
    }
    ras::Status status;
    status.set_text(IDS_LOADING_MASK);
    eps::skip_sep(f);
    FRH fh{};
    int32_t r = emm_get(frame.hfrh, 0, sizeof fh, &fh);
    if (r < 0)
        return r;
    inf.x = uint32_t(fh.xpos), inf.y = uint32_t(fh.ypos), inf.width = fh.width, inf.height = fh.height;
    std::vector<uint8_t> objects;
    // The whole path is read before a frame is created, so an unreadable one returns with nothing
    // to undo in the page's structure.
    if ((r = eps::get_path(f, objects)) < 0)
        return r;
    int32_t sub = 0;
    if ((r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub)) < 0)
        return r;
    MMPB* mm = set_mmpb();
    // The frame kind in these settings is borrowed for the two new frames. It is put back before r
    // is looked at, so a failed creation restores it too.
    const int16_t kind = mm->ftype;
    int32_t g = 0, v = 0, hogr = 0;
    mm->ftype = kGroupKind;
    r = dom_crframe(&g, fh.xpos, fh.ypos, int32_t(fh.width), int32_t(fh.height), mm);
    if (r >= 0) {
        mm->ftype = kVectorKind;
        r = dom_crframe(&v, fh.xpos, fh.ypos, int32_t(fh.width), int32_t(fh.height), mm);
    }
    mm->ftype = kind;  // the user's frame kind stays his
    GSH hd{};
    // The group's header is read, changed in one field and written back, which keeps what
    // dom_crframe put there.
    if (r >= 0 && (r = emm_get(g, 0, sizeof hd, &hd)) >= 0) {
        hd.stype = kMaskGroup;
        r = emm_put(g, 0, sizeof hd, &hd);
    }
    if (r >= 0 && (r = dom_frdata(v, &hogr)) >= 0)
        r = vvg_put_group(hogr, objects.data(), uint32_t(objects.size()), nullptr, nullptr);
    // The picture first, the path second; the group takes the picture's place on the page.
    int linked = 0;
    // Each ++linked runs only after its link succeeded and is never 0, so it counts without
    // stopping the chain. The picture frame joins the group before it leaves sub, so it always has
    // a parent; if that last unlink fails, linked is 3.
    if (r >= 0 && (r = dsm_link(frame.hfrh, g)) >= 0 && ++linked && (r = dsm_link(v, g)) >= 0 && ++linked &&
        (r = dsm_link(g, sub)) >= 0 && ++linked && (r = dsm_unlink(frame.hfrh, sub)) >= 0) {
        dom_mark(g);
        return 0;
    }
    // Undoes in reverse order exactly the links that were made. The call stands left of && clean,
    // so a failed step doesn't keep the later ones from running.
    bool clean = true;
    if (linked >= 3)
        clean = dsm_unlink(g, sub) >= 0 && clean;
    if (linked >= 2)
        clean = dsm_unlink(v, g) >= 0 && clean;
    if (linked >= 1)
        clean = dsm_unlink(frame.hfrh, g) >= 0 && clean;
    // The path's frame goes before its group; a handle still 0 was never created.
    for (int32_t h : {v, g})
        if (h)
            clean = dsm_odelete(h) >= 0 && clean;
    // The first error is reported if everything could be undone, otherwise EMM_ECLEANUP takes its
    // place.
    return clean ? r : EMM_ECLEANUP;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    // 1 means nothing was begun: another source, no picture frame, or no file chosen. A refused
    // file or a stop by the user gives -1.
    if (source != 0)
        return 1;
    FRD frd{};
    if (xmd_fframe(kPictureFrame, 0, &frd) != 0)
        return 1;
    char path[FSEL_PATHLEN] = "";
    if (ras::selectFile(IDS_IMPORT_TITLE, path, kExt, false, nullptr, nullptr, kVectorPath) != 0)
        return 1;
    usi_mset(USI_BUSY);
    std::vector<uint8_t> file;
    int32_t r = ras::load_file(path, file);
    if (r < 0)
        return ras::onError(r, 0, 0);
    // f only points into file, which must therefore live until get_mask has read the path. Its
    // position moves on from the header to the pixels and then to the path, so the reading steps
    // can't be swapped.
    eps::EpsFile f{file.data(), file.size()};
    eps::EPSINF inf;
    if ((r = eps::readheader(f, inf)) != 0) {
        ras::refuse(r);
        return -1;
    }
    eps::Shape shape;
    if ((r = eps::shape_of(inf, f.size - f.pos, shape)) != 0) {
        ras::refuse(r);
        return -1;
    }
    // The question comes up only for a CMYK image when evn_mfind returns 0; any answer but 1 ends
    // the import before pixels are read.
    if (shape.cmyk && evn_mfind(vx_fourcc("xCOL"), nullptr) == 0 && ras::alert(eps::kNoSeparation) != 1) {
        usi_mset(USI_ARROW);
        return -1;
    }
    // Declared outside the block because it outlives the status display and the scratch buffer,
    // which are gone before the result is examined.
    ras::NewPart part;
    {
        ras::Status status(true);
        status.set_text(IDS_LOADING);
        ras::Image img;
        img.width = inf.width, img.height = inf.height, img.alignWidth = shape.alignWidth;
        img.esize = shape.esize, img.cmyk = shape.cmyk;
        std::vector<uint8_t> scratch(size_t(shape.alignWidth) * shape.scratch);
        r = ras::make_part(img, [&](uint8_t* rows) {
            const int32_t read = eps::read_pixels(f, inf, shape, rows, scratch.data(), [&](uint32_t y) {
                // Percent done, multiplied in 64 bits so that tall images don't overflow: row 49
                // of 200 gives 25, and the last row gives 100.
                status.meter(int32_t(uint64_t(y + 1) * 100 / inf.height));
            });
            return read == 0 ? 0 : eps::kNoImage;
        }, part);
    }
    // 100 ends the import without a message; the frame hasn't been touched yet.
    if (r == 100) {
        usi_mset(USI_ARROW);
        return -1;
    }
    if (r < 0)
        return ras::onError(r, 0, 0);
    // Only this failure hands the bitmap to onError, as the frame hasn't taken it. Later failures
    // pass 0 because the picture holds it by then.
    if ((r = pic_set(frd.hdat, part.hbmp, part.width, part.height)) < 0)
        return ras::onError(r, 0, part.hbmp);
    if ((r = dom_mark(frd.hfrh)) < 0 || (r = ras::set_frame_name(frd.hfrh, path, ras::FrameName::A)) < 0)
        return ras::onError(r, 0, 0);
    // The picture is already in place here, so a failed mask brings a message but the import still
    // returns 0.
    if (inf.mask > 2 && get_mask(f, inf, frd) < 0)
        ras::alert(eps::kMaskFailed);
    usi_mset(USI_ARROW);
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
