#pragma once
// The vector editor's library in the kernel with a document open in its window: frames made on
// the current page and taken up as the editor takes them.

#include <gtest/gtest.h>

#include "bardesk.h"
#include "store/seam.h"
#include "vector.h"
#include "vxk/frames.h"
#include "vxk/records.h"

namespace vectest {

class Desk : public layouttest::BarModules {
protected:
    Desk() : BarModules({}) {}

    // A frame on the current page with new data of kind `data`.
    int32_t frame(int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t data, bool sel = true)
    {
        const int32_t f = vxt::make_frame(page_sub(), x, y, w, h, data);
        if (sel)
            select(f);
        return f;
    }
    // The frame taken up as the editor's frame.
    static void take(int32_t f)
    {
        FRD d{};
        d.hfrh = f;
        EXPECT_EQ(dom_frtype(f, &d.type, &d.stype, &d.hdat), 0);
        vec::fr = d;
    }
    template <class T>
    static T rec(int32_t h, uint32_t off = 0)
    {
        T v{};
        EXPECT_EQ(emm_get(h, off, sizeof v, &v), 0);
        return v;
    }
    template <class T>
    static void put(int32_t h, const T& v, uint32_t off = 0)
    {
        EXPECT_EQ(emm_put(h, off, sizeof v, &v), 0);
    }
};

}  // namespace vectest
