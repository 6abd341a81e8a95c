// Change marking: frames whose contents changed are redrawn (dom_mark) or reformatted
// (dom_touch); every frame that shows the same data is marked with them.

#include "frames.h"
#include "recedit.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::edit_record;

namespace {

constexpr uint8_t kEdited = 0x02;      // gstat: cleared whenever the frame changes
// Both mirror bits together, 0x02 for x and 0x04 for y, so either one alone makes a test against
// it true.
constexpr uint8_t kMirrored = 0x06;    // sstat
constexpr uint8_t kChanged = 0x20;     // sstat: to be drawn again
constexpr uint8_t kLinesMarked = 0x80; // LDS sstat: to be set again
constexpr uint16_t kKeepTextCaches = 1;

// Takes the frame's own cache list away; it goes when nothing else owns it.
int32_t drop_cache_list(int32_t hfrh)
{
    FRH f;
    int32_t r = emm_get(hfrh, 0, sizeof(FRH), &f);
    // A frame without a list ends here with 0, which callers take as success.
    if (r < 0 || f.hcache == 0)
        return r;
    r = dsm_unlink(f.hcache, hfrh);
    return r < 0 ? r : dsm_isodel(r, f.hcache);
}

int32_t mark_step(VCFPB* p)
{
    int32_t r = edit_record<FRH>(p->hfrh, RK_FRH, [](FRH& f) {
        f.hd.gstat &= ~kEdited;
        f.hd.sstat |= kChanged;
        // A zero width or height makes frame_size work out the covered area afresh instead of
        // returning the stored one.
        f.owidth = f.oheight = 0;
    });
    if (r == 0)
        r = drop_cache_list(p->hfrh);
    return r < 0 ? r : 0;
}

int32_t touch_step(int32_t hfrh)
{
    int16_t dirty = 0;
    TXTSEG seg{};
    int32_t r = tfm_dirty(hfrh, &dirty, &seg);
    // DSM_EKIND only says that the frame holds no text lines to set; it is then marked for drawing
    // below.
    if (r < 0 && r != DSM_EKIND)
        return r;
    const bool text = r == 0;
    bool keep = false;
    r = edit_record<FRH>(hfrh, RK_FRH, [&](FRH& f) {
        // The lambda runs on the record being edited, so keep is decided from the sstat found
        // there. A text frame with sstat 0x04 is mirrored and loses its cache list, as does one
        // rotated or still marked kChanged from before.
        f.hd.gstat &= ~kEdited;
        f.owidth = f.oheight = 0;
        if (!text)
            f.hd.sstat |= kChanged;
        else
            keep = !(f.hd.sstat & (kMirrored | kChanged)) && f.angle == 0 && (set_mmpb()->flags & MMPB_CACHE_TEXT);
    });
    if (r < 0)
        return r;
    // The line record is marked only when tfm_dirty reports TFM_CLEAN, and a failure here leaves
    // the frame already edited.
    if (text && dirty == TFM_CLEAN &&
        (r = edit_record<LDS>(seg.hlds, RK_LDS, [](LDS& l) { l.hd.sstat |= kLinesMarked; })) < 0)
        return r;
    return keep ? 0 : drop_cache_list(hfrh);
}

int32_t touch_cb(VCFPB* p)
{
    int32_t r = touch_step(p->hfrh);
    return r < 0 ? r : 0;
}

int32_t cache_cb(VCFPB* p)
{
    int32_t r = drop_cache_list(p->hfrh);
    return r < 0 ? r : 0;
}

int32_t touch_walk(int32_t hfrh, uint32_t flags)
{
    int32_t r = cma_ocldel(hfrh, kKeepTextCaches, nullptr);
    return r < 0 ? r : fre_vcfunc(hfrh, touch_cb, flags, nullptr);
}

}  // namespace

void vxk_store::note_change(int32_t hfrh)
{
    // Finding no owning document is no error: the change is then noted nowhere and the caller goes
    // on.
    int32_t hdoc = 0;
    if (hfrh > 0 && dom_owner(hfrh, uint16_t(RK_DOC << 8), &hdoc, nullptr) == 0)
        dem_markchanged(hdoc, true);
}

int32_t vxk_store::mark_shown(int32_t hfrh)
{
    int32_t r = cma_ocldel(hfrh, 0, nullptr);
    return r < 0 ? r : fre_vcfunc(hfrh, mark_step, VCF_PAGES | VCF_CONTENT, nullptr);
}

int32_t dom_mark(int32_t hfrh)
{
    vxk_store::note_change(hfrh);
    return vxk_store::mark_shown(hfrh);
}

int32_t dom_touch(int32_t hfrh)
{
    vxk_store::note_change(hfrh);
    return touch_walk(hfrh, VCF_PAGES | VCF_CONTENT | VCF_FRAME);
}

int32_t dom_touchftx(int32_t hfrh)
{
    vxk_store::note_change(hfrh);
    return touch_walk(hfrh, VCF_PAGES | VCF_CONTENT);
}

// Only hfrh itself is touched; a nonzero cdel also drops the cache lists of the frames the walk
// reaches, without marking them.
int32_t dom_tframe(int32_t hfrh, int16_t cdel)
{
    vxk_store::note_change(hfrh);
    int32_t r = touch_step(hfrh);
    if (r < 0 || !cdel)
        return r < 0 ? r : 0;
    return fre_vcfunc(hfrh, cache_cb, VCF_PAGES | VCF_CONTENT | VCF_FRAME, nullptr);
}
