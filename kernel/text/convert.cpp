// Measure conversion inside text streams: the absolute lengths that control codes carry go from
// one base measure to another.

#include <cstddef>

#include "vxk/measure.h"
#include "walk.h"

using namespace vxk_text;

namespace {

// A length stored big-endian at p, converted from slot 0 to slot 4.
void convert_at(uint8_t* p)
{
    int32_t v = static_cast<int32_t>(be32(p));
    put_be32(p, static_cast<uint32_t>(mca_m(v, MEA_BASE, MEA_BASE2, 0, 0)));
}

// Ruler fields by the flag that makes them absolute measures.
struct RulerField {
    uint16_t flag;
    uint32_t off;
};
constexpr RulerField ml_ruler[] = {
    {RUL_LOFF, offsetof(CCS_RULER, loff)}, {RUL_LMG, offsetof(CCS_RULER, lmg)},   {RUL_RMG, offsetof(CCS_RULER, rmg)},
    {RUL_LIMG, offsetof(CCS_RULER, limg)}, {RUL_RIMG, offsetof(CCS_RULER, rimg)}, {RUL_PLOFF, offsetof(CCS_RULER, ploff)}};

}  // namespace

void mca_bmconv(uint8_t* ptxt, int32_t size)
{
    if (!ptxt || size <= 0)
        return;
    each_code(ptxt, static_cast<uint32_t>(size), [](uint8_t* q, uint32_t n) {
        switch (q[0]) {
        case CC_MANKERN:
            if (q[1] & 0x1)
                convert_at(q + offsetof(CCS_MANKERN, hkern));
            if (q[1] & 0x2)
                convert_at(q + offsetof(CCS_MANKERN, vkern));
            break;
        case CC_RULER: {
            if (n < sizeof(CCS_RULER))
                break;
            uint16_t flags = static_cast<uint16_t>(be16(q + offsetof(CCS_RULER, flags)));
            for (const RulerField& f : ml_ruler) {
                if (flags & f.flag)
                    convert_at(q + f.off);
            }
            if (flags & RUL_TABS) {
                // A leader tab's complemented position is converted as it stands.
                uint32_t ntabs = be16(q + offsetof(CCS_RULER, ntabs));
                for (uint32_t i = 0; i < ntabs && sizeof(CCS_RULER) + 4 * (i + 1) <= n; ++i)
                    convert_at(q + sizeof(CCS_RULER) + 4 * i);
            }
            break;
        }
        case CC_FRAME:
            convert_at(q + offsetof(CCS_FRAME, width));
            convert_at(q + offsetof(CCS_FRAME, height));
            break;
        default: break;
        }
    });
}

void mca_bmtxt(uint8_t* ptxt, int32_t size, MEASURE msrc, MEASURE mdst)
{
    if (msrc.mul == mdst.mul && msrc.div == mdst.div)
        return;
    MeasureSlotGuard base(MEA_BASE), second(MEA_BASE2);
    mca_mset(MEA_BASE, msrc.mul, msrc.div);
    mca_mset(MEA_BASE2, mdst.mul, mdst.div);
    mca_bmconv(ptxt, size);
}
