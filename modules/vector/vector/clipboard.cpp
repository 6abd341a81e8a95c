// The editor's objects on the process's clipboard: one block of a byte count and the selected
// records as they lie in the object block, in selection order.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/memory.h"
#include "vxk/screen.h"
#include "vxwin/clipboard.h"
#include "vxwin/input.h"
#include "vxwin/memory.h"

namespace vec {

namespace {

// The edited frame's linked frames, which embedded-frame records name by index.
uint32_t frame_subs()
{
    OGR g{};
    if (!fr.hdat || emm_get(fr.hdat, 0, sizeof g, &g) < 0)
        return 0;
    return g.nsub;
}

}  // namespace

int32_t clipboard_add(UINT id, int copy)
{
    // Embedded frames name sub-objects of their own frame only.
    skip_subframes();
    if (!sel_count() || !OpenClipboard(usi_gthwnd()))
        return 0;
    const Waiting w;
    std::vector<uint8_t> b(4);
    for (int32_t i = 0; i < sel_count(); ++i) {
        const uint8_t* p = obj_at(sob.psvoh[i]);
        uint32_t len;
        std::memcpy(&len, p + offsetof(VOH, nxtoff), 4);
        b.insert(b.end(), p, p + len);
    }
    const uint32_t n = uint32_t(b.size() - 4);
    std::memcpy(b.data(), &n, 4);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, b.size());
    void* q = h ? GlobalLock(h) : nullptr;
    if (!q) {
        if (h)
            GlobalFree(h);
        CloseClipboard();
        return -1;
    }
    std::memcpy(q, b.data(), b.size());
    GlobalUnlock(h);
    // The editor owns the clipboard now: data of other formats would be stale beside it.
    EmptyClipboard();
    if (!SetClipboardData(id, h)) {
        GlobalFree(h);
        CloseClipboard();
        return -1;
    }
    CloseClipboard();
    if (!copy)
        return DelObjects(0);
    return 0;
}

int32_t clipboard_paste(UINT id)
{
    if (!OpenClipboard(usi_gthwnd()))
        return 0;
    const Waiting w;
    std::vector<uint8_t> recs;
    int32_t r = -1;
    HANDLE h = GetClipboardData(id);
    if (const void* p = h ? GlobalLock(h) : nullptr) {
        r = clip_records(static_cast<const uint8_t*>(p), GlobalSize(h), frame_subs(), &recs);
        GlobalUnlock(h);
    }
    CloseClipboard();
    if (r < 0)
        return 0;
    // The records behind the last object, in place of the end word.
    const std::vector<uint32_t> objs = top_objects();
    std::vector<uint32_t> sel(sob.psvoh, sob.psvoh + sel_count());
    uint32_t at = 0;
    if (!objs.empty()) {
        uint32_t len;
        std::memcpy(&len, obj_at(objs.back()) + offsetof(VOH, nxtoff), 4);
        at = objs.back() + len;
    }
    std::vector<uint32_t> added;
    for (uint32_t off = 0; off < recs.size();) {
        added.push_back(at + off);
        uint32_t len;
        std::memcpy(&len, recs.data() + off + offsetof(VOH, nxtoff), 4);
        off += len;
    }
    sel.insert(sel.end(), added.begin(), added.end());
    // The new selection first, so a refusal of either leaves everything as it was.
    int32_t hs = 0;
    void* ps = nullptr;
    if ((r = emm_alloc(uint32_t(4 * sel.size()), 0, &hs, &ps)) < 0)
        return r;
    std::memcpy(ps, sel.data(), 4 * sel.size());
    void* addr = nullptr;
    const uint32_t total = at + uint32_t(recs.size()) + 2;
    if ((r = emm_resz(hPathmem, std::max(total, size_path), &addr)) < 0) {
        emm_ewrite(hs);
        emm_rel(hs);
        return r;
    }
    pVvg = static_cast<int16_t*>(addr);
    std::memcpy(obj_at(at), recs.data(), recs.size());
    const int16_t e = VO_END;
    std::memcpy(obj_at(at + uint32_t(recs.size())), &e, 2);
    size_path = std::max(total, size_path);
    sel_adopt(hs, ps, int32_t(sel.size()));
    for (uint32_t off : added) {
        if (ord._sys.hwnd) {
            RECT rc;
            get_objsize(reinterpret_cast<const VOH*>(obj_at(off)), &rc, 1);
            InvalidateRect(ord._sys.hwnd, &rc, TRUE);
        }
    }
    ob.chimage = 1;
    return 0;
}

}  // namespace vec
