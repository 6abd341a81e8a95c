// 2x2 transforms in 16.16 fixed point.

#include <cmath>

#include "vxk/output.h"

namespace {

// Builds an object's matrix by starting from the identity and multiplying in one step after
// another: skew, mirroring, rotation, then the axis flags of the output target. The order matters,
// since each step acts on the result of those before it.
constexpr int32_t kOne = 0x10000;

// A 16.16 product sum, halves rounded up.
int32_t fix_round(int64_t sum) {
    return static_cast<int32_t>((sum + 0x8000) >> 16);
}

int32_t round_away(double v) {
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

void merge(int32_t* pm, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t m[4] = {a, b, c, d};
    ploc_mergetm(m, pm);
}

}  // namespace

// The product takes effect as ptm1 first, then ptm2, and replaces ptm1. The old values are copied
// because each is needed after its place is overwritten; ptm2 must not overlap ptm1.
void ploc_mergetm(const int32_t* ptm2, int32_t* ptm1) {
    const int64_t t0 = ptm1[0], t1 = ptm1[1], t2 = ptm1[2], t3 = ptm1[3];
    ptm1[0] = fix_round(t0 * ptm2[0] + t2 * ptm2[1]);
    ptm1[1] = fix_round(t1 * ptm2[0] + t3 * ptm2[1]);
    ptm1[2] = fix_round(t0 * ptm2[2] + t2 * ptm2[3]);
    ptm1[3] = fix_round(t1 * ptm2[2] + t3 * ptm2[3]);
}

void pgo_tmatrix(ORD* pord, uint16_t angle, uint16_t mirror, int32_t hskew, int32_t vskew, int32_t* pm) {
    pm[0] = kOne;
    pm[1] = 0;
    pm[2] = 0;
    pm[3] = kOne;
    if (hskew != 0 || vskew != 0)
        merge(pm, kOne, static_cast<int32_t>(int64_t{hskew} * kOne / 100000),
              static_cast<int32_t>(int64_t{vskew} * kOne / 100000), kOne);
    if (mirror & 6) merge(pm, (mirror & 2) ? -kOne : kOne, 0, 0, (mirror & 4) ? -kOne : kOne);
    switch (angle) {
        case 0:
            break;
        // Quarter turns exactly, so that right angles stay right.
        case 9000:
            merge(pm, 0, kOne, -kOne, 0);
            break;
        case 18000:
            merge(pm, -kOne, 0, 0, -kOne);
            break;
        case 27000:
            merge(pm, 0, -kOne, kOne, 0);
            break;
        default: {
            const double r = angle / 5729.5779513082325;  // hundredths of a degree per radian
            // At 4500 both c and s are 46341.
            const int32_t c = round_away(65536.0 * std::cos(r));
            const int32_t s = round_away(65536.0 * std::sin(r));
            merge(pm, c, s, -s, c);
            break;
        }
    }
    if (pord) {
        // The swap precedes the mirroring, so the flags mirror the axes as they are after it.
        if (pord->flags & ORD_SWAPXY) merge(pm, 0, kOne, kOne, 0);
        if (pord->flags & (ORD_MIRRORX | ORD_MIRRORY))
            merge(pm, (pord->flags & ORD_MIRRORX) ? -kOne : kOne, 0, 0,
                  (pord->flags & ORD_MIRRORY) ? -kOne : kOne);
    }
}
