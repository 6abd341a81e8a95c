#pragma once
// Drawing the module's marks on the document window: its own context when the raster descriptor
// has none, the mouse pointer hidden meanwhile; and base units as window pixels.

#include "text.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/screen.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

namespace ltx {

class Canvas {
public:
    explicit Canvas(ORD* pord) : o_(*pord)
    {
        if (!o_._sys.hdc && wh_doc) {
            o_._sys.hdc = wim_gethdc(wh_doc);
            if (!o_._sys.hdc) {
                own_ = o_._sys.hdc = GetDC(wh_doc);
                SetGraphicsMode(own_, GM_ADVANCED);
            }
            o_._sys.hwnd = wh_doc;
        }
        usi_mhide();
    }
    ~Canvas()
    {
        usi_mshow(1);
        if (own_)
            ReleaseDC(wh_doc, own_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ORD* ord() { return &o_; }

private:
    ORD o_;
    HDC own_ = nullptr;
};

inline int32_t px_x(int32_t v) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, o_doc.dpix); }
inline int32_t px_y(int32_t v) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy); }

}  // namespace ltx
