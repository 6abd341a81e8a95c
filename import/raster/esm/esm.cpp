// The ESM driver: ESM pictures into the selected picture frame and out of it.

#include <cstdio>
#include <string>
#include <vector>

#include "esmcore.h"
#include "esmres.h"
#include "mstart.h"
#include "rasdrv.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"

namespace {

constexpr char kExt[] = "ESM";
constexpr int32_t kPointsPerInch = 254000;  // internal units in an inch

// The failure exit: the failed step kept for the internal-error alert, the file and the object
// released, the status or the module alert shown; -1.
int32_t error(int32_t stat, int fh, int32_t mh, const char* msg)
{
    if (msg)
        fom_debug(msg);
    usi_mset(USI_ARROW);
    if (fh)
        fim_fclose(fh);
    if (mh)
        dsm_odelete(mh);
    if (stat < 0)
        fom_stat(stat);
    else
        ras::alert(stat);
    return -1;
}

// Each failure is reported here with its step; the skeleton is told it was (100).
int32_t import(char* path, ras::NewPart& part)
{
    ras::Status status;
    status.set_text(IDS_IMPORTING);
    std::vector<uint8_t> data;
    int32_t r = ras::load_file(path, data);
    if (r < 0) {
        error(r, 0, 0, "fim_fopen");
        return 100;
    }
    vxesm::ESM_HEADERTYP head{};
    ras::Image shape;
    if ((r = vxesm::open_esm(data, &head, &shape)) != 0) {
        error(r, 0, 0, r == vxesm::kInvalid ? "Headerfehler" : nullptr);
        return 100;
    }
    r = ras::make_part(shape, [&](uint8_t* rows) {
        vxesm::import_rows(data, head, shape, rows);
        return 0;
    }, part);
    if (r < 0) {
        error(r, 0, 0, "dsm_ocreate");
        return 100;
    }
    return r;
}

// The frame's stored name, or "NONAME.___".
std::string frame_getname(int32_t frhdl)
{
    FRH f{};
    uint32_t size = 0;
    if (!frhdl || emm_get(frhdl, 0, sizeof f, &f) < 0 || !(f.hd.sstat & 0x80) || emm_size(frhdl, &size) < 0)
        return "NONAME.___";
    const uint64_t at = sizeof f + uint64_t(f.nsub) * 4;
    if (size <= at)
        return "NONAME.___";
    std::string s(size - at, '\0');
    emm_get(frhdl, uint32_t(at), uint32_t(s.size()), s.data());
    return s.c_str();
}

// Kinds of picture an ESM file cannot hold, told before a file is chosen.
int32_t check_export(const FRD& frd)
{
    ras::Picture pic;
    const int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    const int32_t depth = vxesm::depth_of(pic.esize, pic.cmyk, !pic.lut.empty(), pic.width, pic.height);
    if (depth < 0) {
        ras::alert(-depth);
        return -1;
    }
    return 0;
}

// The resolution at which pixels span a frame length in internal units.
uint16_t dpi(uint32_t pixels, uint32_t length)
{
    if (length == 0)
        return 72;
    return uint16_t(std::min<uint64_t>((uint64_t(pixels) * kPointsPerInch + length / 2) / length, 65535));
}

int32_t export_esm(const FRD& frd, const char* pfspec)
{
    ras::Picture pic;
    int32_t r = pic.open(frd.hdat);
    if (r < 0)
        return ras::onError(r, 0, 0);
    FRH f{};
    if ((r = emm_get(frd.hfrh, 0, sizeof f, &f)) < 0)
        return ras::onError(r, 0, 0);
    usi_mset(USI_BUSY);
    std::vector<uint8_t> file;
    ras::Status status(true);
    status.set_text(IDS_EXPORTING);
    r = vxesm::esm_exp(pic.in(), dpi(pic.width, f.width), dpi(pic.height, f.height), file,
                       [&](int pct) { status.meter(pct); });
    if (r == 0)
        status.set_text(IDS_WRITING);
    return ras::save_export(r, pfspec, file);
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    const int32_t r = source == 0 ? ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::B, import)
                                  : ras::export_picture(IDS_EXPORT_TITLE, kExt, 1, check_export, export_esm,
                                                        [](const FRD& frd) { return vxesm::default_name(frame_getname(frd.hfrh)); });
    return r < 0 ? -1 : r;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::snprintf(buf, XM_NAMELEN, "ESM [Velmora]");
    return 0;
}
