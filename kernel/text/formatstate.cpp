// The format state of text frames: whether a frame's lines are set, and the first frame of a chain
// that needs setting.

#include "vxk/format.h"

#include <vector>

#include "store/access.h"
#include "store/frames.h"
#include "vxk/chain.h"
#include "vxk/store.h"

using vxk_store::guarded;
using vxk_store::same_handle;
using vxk_store::stored;

namespace {

constexpr uint8_t kFrameChanged = 0x20;
constexpr uint8_t kLinesMarked = 0x80;

}  // namespace

// Starts from TFM_UNSET and improves on it only when the changed bit is clear and a whole LDS
// record can be read, so a frame without line records is unset, not an error. Either output may be
// null.
int32_t tfm_dirty(int32_t hfrh, int16_t* dirty, TXTSEG* pseg)
{
    int32_t hftx;
    FTX ftx;
    FRH frh;
    int32_t r = frame_ftx(hfrh, &hftx, &ftx);
    if (r < 0 || (r = emm_get(hfrh, 0, sizeof(FRH), &frh)) < 0)
        return r;
    int16_t state = TFM_UNSET;
    uint32_t size = 0;
    if (ftx.lds != 0 && (r = emm_size(ftx.lds, &size)) < 0)
        return r;
    // Records whose header is cut short were never set as they stand.
    if (!(frh.hd.sstat & kFrameChanged) && ftx.lds != 0 && size >= sizeof(LDS)) {
        LDS lds;
        if ((r = emm_get(ftx.lds, 0, sizeof(LDS), &lds)) < 0)
            return r;
        const bool never_set = lds.txtstart < 0 || lds.txtsize < 0 || lds.roffset < 0 || lds.soffset < 0;
        if (!never_set)
            state = (lds.hd.sstat & kLinesMarked) ? TFM_LINESMARKED : TFM_CLEAN;
    }
    if (dirty)
        *dirty = state;
    // Filled for unset frames too, so ftx.lds may be 0 here.
    if (pseg)
        *pseg = {stored(hfrh), hftx, ftx.text, ftx.lds, ftx.flowpoly};
    return 0;
}

// Walks the chain from its start and stops at the first frame that is not clean. It returns 0
// whether or not one is found; *phfirst stays 0 when there is none.
int32_t tfm_findmod(int32_t hfrh, int32_t* phfirst, int16_t* pbflag)
{
    if (phfirst)
        *phfirst = 0;
    if (pbflag)
        *pbflag = 0;
    return guarded([&]() -> int32_t {
        int32_t cur;
        int32_t r = pip_start(hfrh, &cur, nullptr);
        if (r < 0)
            return r;
        bool before = true;  // until hfrh has been passed
        std::vector<int32_t> seen;
        for (;;) {
            // A chain that loops back on itself ends the walk here, as if nothing needed setting.
            for (int32_t s : seen)
                if (same_handle(s, cur))
                    return 0;
            seen.push_back(cur);
            int16_t state;
            if ((r = tfm_dirty(cur, &state, nullptr)) < 0)
                return r;
            if (state != TFM_CLEAN) {
                if (phfirst)
                    *phfirst = cur;
                // hfrh itself still counts as before, because the flag drops only after this test.
                if (pbflag)
                    *pbflag = before ? 1 : 0;
                return 0;
            }
            if (same_handle(cur, hfrh))
                before = false;
            r = pip_next(cur, &cur, nullptr);
            // The chain's end is success, so it is tested ahead of the errors.
            if (r == PIP_END)
                return 0;
            if (r < 0)
                return r;
        }
    });
}
