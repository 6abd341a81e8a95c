#pragma once
// Documents built by hand from store objects: page layouts, master pages, layout pages sharing
// sub-pages, and frames of every kind.

#include <ostream>
#include <vector>

#include "fixture.h"
#include "vxk/measure.h"

// Found by argument lookup, so beside CLR itself.
inline bool operator==(const CLR& a, const CLR& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline std::ostream& operator<<(std::ostream& os, const CLR& c) {
    return os << "{" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << "}";
}

namespace vxt {

constexpr uint32_t kA4W = 2100000, kA4H = 2970000;

// Changes a record in place.
template <class T, class F>
void edit(int32_t h, F change) {
    T t = read_rec<T>(h);
    change(t);
    ASSERT_EQ(emm_put(h, 0, sizeof(T), &t), 0);
}

inline void link(int32_t child, int32_t parent) {
    ASSERT_GE(dsm_link(child, parent), 0);
}

// A page format layout (subtype 1) of a paper format, or of a user size with format -1.
inline int32_t make_layout(int16_t format, uint32_t w = 0, uint32_t h = 0, bool landscape = false) {
    int32_t plo = make(RK_PLO, 1);
    edit<PLO>(plo, [&](PLO& p) {
        p.format = format;
        p.uwidth = w;
        p.uheight = h;
        if (landscape) p.hd.sstat |= 0x80;
    });
    return plo;
}

inline int32_t make_subpage() {
    return make(RK_PGH, 2);
}

inline void set_side(int32_t page, uint8_t stype, int32_t side) {
    edit<PGH>(page, [&](PGH& p) {
        p.hd.stype = stype;
        p.mpidx = side;
    });
}

// A master page: single (side -1) or one side of a master spread.
inline int32_t make_master(int32_t side, int32_t sub, int32_t fplo) {
    int32_t m = make(RK_PGH, side < 0 ? 1 : 3);
    set_side(m, side < 0 ? 1 : 3, side);
    edit<PGH>(m, [](PGH& p) { p.hd.sstat |= 0x80; });
    link(sub, m);
    link(fplo, m);
    return m;
}

inline int32_t make_page(int32_t side, int32_t master, int32_t sub) {
    int32_t p = make(RK_PGH, side < 0 ? 1 : 3);
    set_side(p, side < 0 ? 1 : 3, side);
    link(sub, p);
    link(master, p);
    return p;
}

// A frame on sub-page `sub` (0: none) with a new data record of kind `data` (0: none).
inline int32_t make_frame(int32_t sub, int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t data,
                          uint8_t stype = 1, uint8_t dstype = 1) {
    int32_t f = make(RK_FRH, stype);
    edit<FRH>(f, [&](FRH& r) {
        r.xpos = x;
        r.ypos = y;
        r.width = w;
        r.height = h;
    });
    if (data) link(make(data, dstype), f);
    if (sub) link(f, sub);
    return f;
}

inline int32_t data_of(int32_t hfrh) {
    int32_t h = 0;
    EXPECT_EQ(dom_frdata(hfrh, &h), 0);
    return h;
}

inline FRH frame(int32_t h) {
    return read_rec<FRH>(h);
}
inline PGH page(int32_t h) {
    return read_rec<PGH>(h);
}

inline int32_t first_sub(int32_t page) {
    return u32_at(page, sizeof(PGH));
}

// The entries of a page's or frame's inline list.
inline std::vector<int32_t> inline_list(int32_t h) {
    GSH g = read_rec<GSH>(h);
    uint32_t fixed = g.type == RK_PGH ? sizeof(PGH) : sizeof(FRH);
    uint32_t n = g.type == RK_PGH ? read_rec<PGH>(h).nsub : read_rec<FRH>(h).nsub;
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(u32_at(h, fixed + 4 * i));
    return v;
}

// A document with empty layout and master page lists.
struct Doc {
    int32_t doc = 0, lpg = 0, mpg = 0;
    void add_page(int32_t p) { link(p, lpg); }
    void add_master(int32_t m) { link(m, mpg); }
    std::vector<int32_t> pages() const { return list(lpg); }
    std::vector<int32_t> masters() const { return list(mpg); }
    static std::vector<int32_t> list(int32_t gsl) {
        std::vector<int32_t> v;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(gsl, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            int32_t h = 0;
            EXPECT_EQ(dsm_lstsub(gsl, i, &h), 0);
            v.push_back(h);
        }
        return v;
    }
};

inline Doc make_doc() {
    Doc d;
    d.doc = make(RK_DOC, 1);
    d.lpg = make(RK_GSL, 3);
    d.mpg = make(RK_GSL, 0);
    link(d.lpg, d.doc);
    link(d.mpg, d.doc);
    return d;
}

// Every test works in the default base measure, 0.1 micrometre.
class DocTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        mca_mset(MEA_BASE, 1, 10000);
    }
};

}  // namespace vxt
