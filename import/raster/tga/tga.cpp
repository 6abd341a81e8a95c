// The Targa driver: Targa pictures into the selected picture frame and out of it.

#include <vector>

#include "mstart.h"
#include "rasdrv.h"
#include "tgacore.h"
#include "tgares.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/picture.h"
#include "vxk/screen.h"

namespace {

// Moves Targa pictures between files and a picture frame, with decoding and encoding done in
// memory by the vxtga functions. mod_exec picks the direction and hands the callbacks here to the
// shared ras import and export routines. Both directions share one remembered percentage, so each
// run resets it before its work starts.
constexpr char kExt[] = "TGA";

// The percentage shown last: the meter moves only when it changes.
uint8_t oldpct = 0;

// Zero only resets the memory; without that, a value left from the last run could suppress an
// equal one in the next. At 10000 rows the reader reports every 50, so rows 100 and 150 both give
// 1 and the second is dropped.
void set_meter(ras::Status& status, uint8_t pct)
{
    if (pct == 0) {
        oldpct = 0;
        return;
    }
    if (pct != oldpct)
        status.meter(pct);
    oldpct = pct;
}

int32_t importTGA(char* path, ras::NewPart& part)
{
    ras::Status status(true);
    std::vector<uint8_t> data;
    int32_t r = ras::load_file(path, data);
    if (r < 0)
        return r;
    vxtga::TGAHEAD th{};
    ras::Image shape;
    // Header and colour map are checked before make_part, so a refused file never gets that far.
    // Refusals here are positive alert ids, unlike load_file's negative errors.
    if ((r = vxtga::openTGA(data, &th)) != 0 || (r = vxtga::createLUT(data, th, &shape)) != 0)
        return ras::refuse(r);
    status.set_text(IDS_UNPACKING);
    set_meter(status, 0);
    return ras::make_part(shape, [&](uint8_t* rows) {
        return vxtga::importTGA(data, th, shape, rows, [&](int pct) { set_meter(status, uint8_t(pct)); });
    }, part);
}

// Pictures a Targa file cannot hold, told before a file is chosen.
int32_t check_export(const FRD& frd)
{
    ras::Picture pic;
    const int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    // A nonzero result is the alert's resource id, shown here and turned into -1.
    if (const int32_t a = vxtga::check_picture(pic.esize, pic.cmyk, pic.width, pic.height)) {
        ras::alert(a);
        return -1;
    }
    return 0;
}

int32_t export_tga(const FRD& frd, const char* pfspec)
{
    ras::Picture pic;
    int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    usi_mset(USI_BUSY);
    std::vector<uint8_t> file;
    {
        // The inner block destroys the status object before save_export runs.
        ras::Status status(true);
        status.set_text(IDS_EXPORTING);
        set_meter(status, 0);
        r = vxtga::export_tga(pic.in(), file, [&](int pct) { set_meter(status, uint8_t(pct)); });
    }
    return ras::save_export(r, pfspec, file);
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source == 0)
        return ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::A, importTGA);
    if (source == 1)
        return ras::export_picture(IDS_EXPORT_TITLE, kExt, 1, check_export, export_tga);
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
