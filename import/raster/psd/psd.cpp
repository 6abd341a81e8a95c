// The Photoshop driver: Photoshop pictures into the selected picture frame and out of it.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "psdcore.h"
#include "psdres.h"
#include "rasdrv.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"

namespace {

// Loads a Photoshop file into the selected picture frame or saves that frame's picture as one,
// putting alerts, cursor shapes and progress around a codec that works on bytes alone. On import
// the file is mapped, its header is checked, the user may be asked about CMYK, and only then does
// make_part get a callback that decodes the rows. On export the whole file is built in memory and
// written by one call at the end, so a refused picture never reaches the disk. mod_exec picks the
// direction.
constexpr char kExt[] = "PSD";
constexpr int kCannotRead = 6;             // the kernel's alert for a file it cannot read

// The file read-only in memory while it is decoded.
class View {
public:
    ~View()
    {
        if (data_)
            UnmapViewOfFile(data_);
    }
    // 0, or -1 when the file cannot be opened or mapped; an empty file maps to no bytes.
    int open(const char* path)
    {
        HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return -1;
        DWORD high = 0;
        const DWORD low = GetFileSize(f, &high);
        size_ = uint64_t(high) << 32 | low;
        // Windows refuses to map a zero-length file, so an empty one skips the mapping and open
        // still returns 0; openPSD then refuses it as too short.
        HANDLE m = size_ ? CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
        if (m)
            data_ = static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
        // Both handles can go at once, because a mapped view keeps its mapping alive until
        // UnmapViewOfFile in the destructor.
        if (m)
            CloseHandle(m);
        CloseHandle(f);
        return size_ == 0 || data_ ? 0 : -1;
    }
    // The span points into the mapping and is good only while this View lives.
    std::span<const uint8_t> bytes() const { return {data_, data_ ? size_t(size_) : 0}; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

int32_t importPSD(char* path, ras::NewPart& part)
{
    ras::Status status(true);
    View view;
    if (view.open(path) != 0) {
        usi_mset(USI_ARROW);
        fom_alert(kCannotRead);
        return 100;
    }
    const auto file = view.bytes();
    vxpsd::PSDINF inf;
    int32_t r = vxpsd::openPSD(file, &inf);
    if (r != 0)
        return ras::refuse(r);
    if (inf.psfh.mode == 4 && evn_mfind(vx_fourcc("xCOL"), nullptr) == 0) {
        usi_mset(USI_ARROW);
        if (ras::alert(vxpsd::kAskCmyk) != 1)
            return 100;
    }
    ras::Image shape = vxpsd::geometry(inf.psfh);
    // openPSD lets mode 2 through only with exactly 768 bytes of colour data inside the file,
    // which is what createLUT reads.
    if (inf.psfh.mode == 2)
        shape.lut = vxpsd::createLUT(file.data() + inf.colourAt);
    usi_mset(USI_BUSYLIST);
    // No percentage equals -1, so the first 0 is shown; afterwards the meter moves only when the
    // value changes, not for each row.
    int32_t last = -1;
    vxpsd::Progress progress{[&](int16_t s) { status.set_text(s); },
                             [&](int32_t pct) {
                                 if (pct != last)
                                     status.meter(last = pct);
                             }};
    return ras::make_part(shape, [&](uint8_t* rows) { return vxpsd::importPSD(file, inf, shape, rows, progress); },
                          part);
}

// A failed export: its own alert when it has one, then the general one; -1.
int32_t export_failed(int32_t alert)
{
    usi_mset(USI_ARROW);
    if (alert != vxpsd::kExportError)
        ras::alert(alert);
    ras::alert(vxpsd::kExportError);
    return -1;
}

int32_t exportPSD(const FRD& frd, const char* pfspec)
{
    BMH bmh{};
    int32_t r = emm_get(frd.hdat, 0, sizeof bmh, &bmh);
    if (r < 0)
        return ras::onError(r, 0, 0);
    if (bmh.nparts != 1)
        return export_failed(vxpsd::kExportFormat);
    ras::Picture pic;
    if ((r = pic.open(frd.hdat)) < 0)
        return ras::onError(r, 0, 0);
    const ras::PictureIn in = pic.in();
    vxpsd::PSDINF inf;
    r = vxpsd::FillHeader(in, &inf);
    if (r == vxpsd::kAskMono && ras::alert(vxpsd::kAskMono) == 1)
        r = 0;
    if (r != 0)
        return export_failed(r);
    usi_mset(USI_BUSY);
    std::vector<uint8_t> file;
    if ((r = vxpsd::WriteHeader(file, inf, in)) != 0)
        return export_failed(r);
    {
        // The block destroys status before the file is written. The empty second member leaves
        // exportPSD without a meter.
        ras::Status status;
        vxpsd::exportPSD(file, inf, in, {[&](int16_t s) { status.set_text(s); }, {}});
    }
    if (ras::write_bytes(pfspec, file) != 0)
        return export_failed(vxpsd::kExportError);
    usi_mset(USI_ARROW);
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initdrv(xm); }

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    if (source == 0)
        return ras::import_picture(IDS_IMPORT_TITLE, kExt, ras::FrameName::A, importPSD);
    return ras::export_picture(IDS_EXPORT_TITLE, kExt, 0, nullptr, exportPSD);
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
