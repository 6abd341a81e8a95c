// The BMP driver: Windows bitmaps into the selected picture frame and out of it.

#include <vector>

#include "bmpcore.h"
#include "bmpres.h"
#include "mstart.h"
#include "rasdrv.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/picture.h"
#include "vxk/screen.h"

namespace {

constexpr char kExt[] = "BMP";
constexpr int kFrameEmpty = 64;  // kernel alert
constexpr int kDiskFull = 5;

int32_t importBMP(char* path, ras::NewPart& part)
{
    ras::Status status(true);
    status.set_text(IDS_LOADING);
    std::vector<uint8_t> data;
    int32_t r = ras::load_file(path, data);
    if (r < 0)
        return r;
    vxbmp::BMPINF bmp;
    ras::Image shape;
    // createLUT reads the colour table without checks of its own, so it may run only after openBMP
    // has accepted the file.
    if ((r = vxbmp::openBMP(data, &bmp)) != 0 || (r = vxbmp::createLUT(data, bmp, &shape)) != 0)
        return ras::refuse(r);
    status.set_text(bmp.compression == 1 || bmp.compression == 2 ? IDS_UNPACKING : IDS_LOADING);
    // The callback decodes straight into the memory it is handed. It uses data, bmp and shape by
    // reference, and needs the monoInvers that createLUT may have set in bmp.
    return ras::make_part(shape, [&](uint8_t* rows) { return vxbmp::importBMP(data, bmp, shape, rows); }, part);
}

// An empty frame, and parts the writer does not take, told before a file is chosen.
int32_t check_export(const FRD& frd)
{
    ras::Picture pic;
    const int32_t r = pic.open(frd.hdat);
    if (r == PIC_EPART) {
        fom_alert(kFrameEmpty);
        return 1;
    }
    if (r < 0)
        return ras::onError(r, 0, 0);
    // A refusal is itself the number of the alert to show.
    if (const int32_t a = vxbmp::check_part(pic.esize, pic.ctype, pic.cmyk)) {
        mst_alert(a);
        return -1;
    }
    return 0;
}

// A failed export answers 1: its alert has been shown.
int32_t bmp_export(const FRD& frd, const char* pfspec)
{
    ras::Picture pic;
    int32_t r = pic.open(frd.hdat);
    if (r < 0) {
        ras::onError(r, 0, 0);
        return 1;
    }
    usi_mset(USI_BUSY);
    std::vector<uint8_t> file;
    {
        ras::Status status(true);
        status.set_text(IDS_EXPORTING);
        // The product is formed in 64 bits, since row 50,000,000 times 100 would overflow 32. The
        // last row is n - 1, so the meter stays below 100.
        r = vxbmp::bmp_export(pic.in(), file, [&](uint32_t k, uint32_t n) { status.meter(int32_t(uint64_t(k) * 100 / n)); });
    }
    if (r != 0) {
        usi_mset(USI_ARROW);
        mst_alert(r);
        return 1;
    }
    // The bitmap is complete in memory by now, so a refused part never gets as far as creating a
    // file.
    r = ras::write_bytes(pfspec, file);
    usi_mset(USI_ARROW);
    // A full disk has its own kernel alert; other write errors show kCreate. Either way the caller
    // gets 1 and shows nothing more.
    if (r == FIM_EFULL)
        fom_alert(kDiskFull);
    else if (r < 0)
        mst_alert(vxbmp::kCreate);
    return r < 0 ? 1 : 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source == 0)
        return ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::A, importBMP);
    if (source == 1)
        return ras::export_picture(IDS_EXPORT_TITLE, kExt, 0, check_export, bmp_export);
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
