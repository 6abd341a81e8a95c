// Drawings through the clipboard: the frame drawn into an enhanced metafile, which other programs
// read, and the private vector format, a vector document of one frame that comes back identical.

#include <algorithm>
#include <cstring>
#include <string>

#include "clipboard.h"
#include "metafile.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"
#include "vxwin/metafile.h"

namespace clip {
namespace {

constexpr uint32_t kMetaDpi = 1270000;      // 1270 dpi
constexpr uint32_t kVvgLists = 0x80001883;  // colours, patterns, layout pages, master pages, planes
constexpr uint32_t kVvgSubLists = 0x135B;   // and what sub-objects refer to
constexpr uint16_t kOutput = 4;

}  // namespace

int32_t exportWMF(const FRD& frd)
{
    ORD o = *ord_std();
    o.dpix = o.dpiy = kMetaDpi;
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    int32_t r = mca_frsize(&o, frd.hfrh, &x, &y, &w, &h, 1);
    if (r < 0)
        return r;
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    if (!dc)
        return EMM_ENOMEM;
    r = draw_frame_meta(dc, frd.hfrh, kMetaDpi, x, y, w, h, kOutput);
    const HENHMETAFILE meta = CloseEnhMetaFile(dc);
    if (!meta)
        return r < 0 ? r : EMM_ENOMEM;
    if (r < 0 || !SetClipboardData(CF_ENHMETAFILE, meta)) {
        DeleteEnhMetaFile(meta);
        return r < 0 ? r : EMM_ENOMEM;
    }
    return 0;
}

int32_t exportVvg(const FRD& frd)
{
    OGR g{};
    int32_t r = emm_get(frd.hdat, 0, sizeof g, &g);
    int32_t hdoc = 0, copied = 0;
    // A copy goes into the temporary document: the frame itself stays where it is.
    if (r >= 0)
        r = frame_document(frd.hfrh, kVvgLists | (g.nsub ? kVvgSubLists : 0), CPT_PHYSICAL, &hdoc, &copied);
    return r < 0 ? reported(r) : place_document(vvg_id, FT_VECTOR, hdoc);
}

int32_t import_wmf(FRD* frd, HANDLE meta)
{
    if (!meta)
        return 0;
    usi_mset(USI_BUSY);
    int32_t hogr = 0;
    int32_t r = parse_metafile(meta, &hogr);
    uint32_t size = 0;
    std::string group;
    if (r == 0 && (r = emm_size(hogr, &size)) >= 0 && size < sizeof(OGR))
        r = DSM_EKIND;
    if (r >= 0) {
        group.resize(size);
        r = emm_get(hogr, 0, size, group.data());
    }
    if (hogr)
        emm_rel(hogr);
    // The new group takes the place of the old one, which goes with everything it owned.
    if (r >= 0 && (r = dsm_empty(frd->hdat)) >= 0 && (r = emm_resz(frd->hdat, size, nullptr)) >= 0)
        r = emm_put(frd->hdat, sizeof(GSH), size - uint32_t(sizeof(GSH)), group.data() + sizeof(GSH));
    usi_mset(USI_ARROW);
    if (r == WMF_CANCEL)
        return 0;
    return r < 0 ? reported(r) : 0;
}

int32_t importVvg(FRD* frd, const uint8_t* block, size_t size)
{
    int32_t hdoc = 0;
    int32_t r = load_private(FT_VECTOR, block, size, &hdoc);
    if (r < 0)
        return r;
    // Loaded first: a block that does not load leaves the frame as it was.
    dom_mark(frd->hfrh);
    if ((r = dsm_empty(frd->hdat)) < 0) {
        dsm_odelete(hdoc);
        return reported(r);
    }
    if ((r = mrg_doc(FT_VECTOR, pgm_gchdoc(), hdoc, MRG_REFERENCED, frd->hfrh)) < 0) {
        dsm_odelete(hdoc);
        return reported(r);
    }
    return 0;
}

}  // namespace clip
