// Redrawing document windows before page output exists: a window's whole area is invalidated and
// its next paint shows what there is; there are no selection marks to draw, and a new frame is not
// drawn at once. Page output replaces this file.

#include "vxk/keycode.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/window.h"

int32_t pgo_redraw(HWND wh)
{
    if (wh && wh != reinterpret_cast<HWND>(intptr_t(-1)))
        return wim_redraw(wh, nullptr);
    if (!wh) {
        HWND cur = nullptr;
        const int32_t r = pgm_wi(0, &cur, nullptr);
        return r < 0 ? r : wim_redraw(cur, nullptr);
    }
    for (int32_t i = 1;; ++i) {
        HWND w = wim_gethnd(i);
        if (!w)
            return 0;
        if (w != reinterpret_cast<HWND>(intptr_t(-1)))
            wim_redraw(w, nullptr);
    }
}

int32_t pgo_rdmark(HWND) { return 0; }

// Nothing to draw into a document window's content yet.
int32_t pgo_wind(WFPB*) { return 0; }

int32_t pgo_frame(int32_t, POPB*) { return 0; }

// Long operations stop while the user holds the left Shift, Ctrl and Alt keys together.
int16_t pgo_abort()
{
    constexpr uint16_t kAbortKeys = NKC_LSHIFT | NKC_CTRL | NKC_ALT;
    return (nkc_kstate() & kAbortKeys) == kAbortKeys ? 1 : 0;
}
