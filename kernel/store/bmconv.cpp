// Base-measure conversion of object trees: every length of every record kind below an object,
// from one base measure to another.

#include <cstddef>
#include <cstring>

#include "access.h"
#include "lines.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxk/vector.h"

using vxk_store::Block;

namespace {

// Rescales the lengths in an object tree in place. The entry point puts the source and target
// measures into two shared measure slots, drops the caches and has convert_object called for the
// objects; that function picks the fields by record kind, and each length goes through cv, which
// reads the two slots. Plain records are driven by offset tables, while module data, formatted
// lines, text and object groups have their own walks. Helpers return 1 after converting, 0 when
// there is nothing to do and a negative code on failure. Nothing is rolled back, so a failure can
// leave earlier lengths already converted.
constexpr int32_t kDamaged = -25;

// Gives the right result only while MEA_BASE holds the source measure and MEA_BASE2 the target, as
// mca_bmobj sets them.
int32_t cv(int32_t v) { return mca_m(v, MEA_BASE, MEA_BASE2, 0, 0); }

// The lengths of each record kind: byte offsets of 32-bit fields.
constexpr uint32_t kPgh[] = {offsetof(PGH, minlwidth)};
constexpr uint32_t kUif[] = {offsetof(UIF, bestw), offsetof(UIF, besth)};
constexpr uint32_t kFrh[] = {offsetof(FRH, xpos),  offsetof(FRH, ypos),  offsetof(FRH, width),  offsetof(FRH, height),
                             offsetof(FRH, oxpos), offsetof(FRH, oypos), offsetof(FRH, owidth), offsetof(FRH, oheight)};
constexpr uint32_t kPlo[] = {offsetof(PLO, uwidth),  offsetof(PLO, uheight), offsetof(PLO, rulxoff), offsetof(PLO, rulyoff),
                             offsetof(PLO, rxoff),   offsetof(PLO, ryoff),   offsetof(PLO, rwidth),  offsetof(PLO, rheight),
                             offsetof(PLO, xspace),  offsetof(PLO, yspace),  offsetof(PLO, tmarg),   offsetof(PLO, bmarg),
                             offsetof(PLO, lmarg),   offsetof(PLO, rmarg),   offsetof(PLO, frsxoff), offsetof(PLO, frsyoff),
                             offsetof(PLO, pinx),    offsetof(PLO, piny)};
constexpr uint32_t kFtx[] = {offsetof(FTX, flowx), offsetof(FTX, flowy), offsetof(FTX, flowoff)};
constexpr uint32_t kBmh[] = {offsetof(BMH, xpos), offsetof(BMH, ypos), offsetof(BMH, magx), offsetof(BMH, magy)};
constexpr uint32_t kLif[] = {offsetof(LIF, lwidth), offsetof(LIF, shadx), offsetof(LIF, shady)};
constexpr uint32_t kRaf[] = {offsetof(RAF, lwidth), offsetof(RAF, shadx), offsetof(RAF, shady), offsetof(RAF, xrad),
                             offsetof(RAF, yrad)};
constexpr uint32_t kOgr[] = {offsetof(OGR, bestw), offsetof(OGR, besth)};
constexpr uint32_t kLds[] = {offsetof(LDS, fwidth), offsetof(LDS, fheight)};
constexpr uint32_t kStyHeight[] = {offsetof(STY, sd) + offsetof(STYD, fheight)};

// Style lengths converted only when the style's flags say they are absolute measures.
struct StyleLength {
    uint32_t off;
    uint32_t flag;
};
constexpr StyleLength kSty[] = {
    {offsetof(STY, sd) + offsetof(STYD, cspace), 0x100}, {offsetof(STY, sd) + offsetof(STYD, wspace), 0x200},
    {offsetof(STY, sd) + offsetof(STYD, shadx), 0x400},  {offsetof(STY, sd) + offsetof(STYD, shady), 0x800},
    {offsetof(STY, sd) + offsetof(STYD, owidth), 0x1000}, {offsetof(STY, sd) + offsetof(STYD, uoff), 0x2000},
    {offsetof(STY, sd) + offsetof(STYD, uwidth), 0x4000}, {offsetof(STY, sd) + offsetof(STYD, uover), 0x8000},
};

// The same bit of sstat has opposite effects in the two kinds: set in a UIF it keeps the sizes
// from being converted, set in an XMD it is what allows conversion.
constexpr uint8_t kUifOwnMeasures = 0x80;
constexpr uint8_t kXmdMeasures = 0x80;

// Does no bounds check; the caller must already know that the four bytes at off lie in the block.
void convert_at(Block& b, uint32_t off) { b.set_i32(off, cv(b.i32(off))); }

template <size_t N>
int32_t convert_fields(Block& b, uint32_t size, const uint32_t (&fields)[N])
{
    // One check of the whole record covers every offset in the table, since they all come from
    // offsetof on that record type. The 1 returned lets callers go on to the data behind the
    // record only after success.
    if (!b.has(0, size))
        return kDamaged;
    for (uint32_t off : fields)
        convert_at(b, off);
    return 1;
}

// n lengths from off, all inside the block.
int32_t convert_run(Block& b, uint64_t off, uint64_t n)
{
    if (!b.has(off, 4 * n))
        return kDamaged;
    for (uint64_t i = 0; i < n; ++i)
        convert_at(b, static_cast<uint32_t>(off + 4 * i));
    return 1;
}

// Module data that names its lengths: a count of lengths right behind the descriptor, then
// offsets (from the descriptor's end) of further lengths.
int32_t convert_xmd(Block& b)
{
    if (!b.has(0, sizeof(XMD)) || !(b.gsh()->sstat & kXmdMeasures))
        return 0;
    // The descriptor follows nhand four-byte slots. With nhand 2 it starts 8 bytes behind the XMD
    // and the data 16 bytes behind it; with nstatic 3 the offset table then starts at data + 12.
    const uint64_t mud = sizeof(XMD) + 4 * uint64_t{b.as<XMD>()->nhand};
    if (!b.has(mud, 8))
        return kDamaged;
    const uint32_t nstatic = b.u32(static_cast<uint32_t>(mud)), noff = b.u32(static_cast<uint32_t>(mud + 4));
    const uint64_t data = mud + 8;
    int32_t r = convert_run(b, data, nstatic);
    if (r < 0 || !b.has(data + 4 * uint64_t{nstatic}, 4 * uint64_t{noff}))
        return kDamaged;
    for (uint32_t i = 0; i < noff; ++i) {
        // The sum is kept in 64 bits so that a huge stored offset fails the check below instead of
        // wrapping back into the block.
        const uint64_t at = data + b.u32(static_cast<uint32_t>(data + 4 * (uint64_t{nstatic} + i)));
        if (!b.has(at, 4))
            return kDamaged;
        convert_at(b, static_cast<uint32_t>(at));
    }
    return 1;
}

// Every length of formatted lines converted as it stands: positions, moves and extents alike.
class LineConversion : public vxk_store::LineLengths {
public:
    void line(Block& b, uint32_t at) override
    {
        constexpr uint32_t kRects = 24, kBaseline = 72;
        // Twelve values from byte 24 end at byte 72, where the baseline stands. The result can be
        // ignored because walk_lines has checked the 80-byte descriptor before calling. The
        // character count at byte 76 must stay untouched, as the walk reads it afterwards.
        convert_run(b, at + kRects, 12);
        convert_at(b, at + kBaseline);
    }
    void step(Block& b, uint32_t at) override { convert_at(b, at); }
    void move(Block& b, uint32_t at) override { convert_at(b, at); }
    void extents(Block& b, uint32_t at) override { convert_run(b, at, 2); }
};

int32_t convert_subobject(OGRFPB* p)
{
    int16_t type;
    std::memcpy(&type, p->o, 2);
    // Only the low byte of the type decides; the high byte is ignored.
    if (static_cast<uint8_t>(type) != VO_SUBOBJECT)
        return 0;
    int32_t v;
    std::memcpy(&v, p->o + 28, 4);
    // Zero and negative values are left as they are, not treated as lengths.
    if (v >= 1) {
        v = cv(v);
        std::memcpy(p->o + 28, &v, 4);
    }
    return 0;
}

// Converts one object according to its record kind. Scaling is done in place and leaves no mark in
// most records, so running it twice on an object would scale its lengths twice. The block is
// released on every return by its destructor.
int32_t convert_object(DSFPB* pb)
{
    if (pb->tflag)
        return 0;
    Block b;
    int32_t r = b.open(pb->handle, true);
    if (r < 0)
        return r;
    const uint32_t size = b.size();
    switch (pb->type) {
    case RK_PGH: r = convert_fields(b, sizeof(PGH), kPgh); break;
    case RK_UIF:
        // The size is tested before sstat is read; a block too short for a UIF falls through to
        // convert_fields, which reports it as damaged.
        r = b.has(0, sizeof(UIF)) && (b.gsh()->sstat & kUifOwnMeasures) ? 0 : convert_fields(b, sizeof(UIF), kUif);
        break;
    case RK_FRH: r = convert_fields(b, sizeof(FRH), kFrh); break;
    case RK_PLO:
        // The guide lines behind the layout are positions on the page too.
        if ((r = convert_fields(b, sizeof(PLO), kPlo)) > 0)
            r = convert_run(b, sizeof(PLO), uint64_t{b.as<PLO>()->nxlines} + b.as<PLO>()->nylines);
        break;
    case RK_FTX: r = convert_fields(b, sizeof(FTX), kFtx); break;
    case RK_BMH: r = convert_fields(b, sizeof(BMH), kBmh); break;
    case RK_LIF: r = convert_fields(b, sizeof(LIF), kLif); break;
    case RK_RAF: r = convert_fields(b, sizeof(RAF), kRaf); break;
    case RK_LDS:
        if ((r = convert_fields(b, sizeof(LDS), kLds)) > 0) {
            LineConversion c;
            r = vxk_store::walk_lines(b, c);
        }
        break;
    case RK_STY:
        // The font height is converted for every style, the lengths in kSty only where their flag
        // is set.
        if ((r = convert_fields(b, sizeof(STY), kStyHeight)) > 0) {
            for (const StyleLength& l : kSty)
                if (b.as<STY>()->sd.flags & l.flag)
                    convert_at(b, l.off);
        }
        break;
    case RK_XMD: r = convert_xmd(b); break;
    case RK_DOC:
        if (!b.has(0, sizeof(DOC)))
            return kDamaged;
        // The document records its own base measure, so it must be given the target along with the
        // lengths.
        mca_mget(MEA_BASE2, &b.as<DOC>()->basem.mul, &b.as<DOC>()->basem.div);
        r = 1;
        break;
    case RK_OGR:
        if ((r = convert_fields(b, sizeof(OGR), kOgr)) > 0) {
            // ogr_func works on the same object by handle, so this object's lock is given up
            // first; b has no pointer from here on.
            b.close();
            if ((r = ogr_func(pb->handle, OGRF_GROUPS | OGRF_INVISIBLE, 2, 0, convert_subobject, nullptr)) == 0)
                r = 1;
        }
        break;
    case RK_TXT: {
        if (!b.has(0, sizeof(TXT)))
            return kDamaged;
        const uint64_t soff = sizeof(TXT) + 8 * uint64_t{b.as<TXT>()->nsty};
        // The text starts behind nsty entries of 8 bytes. Checking soff against the block first
        // keeps size - soff from wrapping, and the text is validated before mca_bmconv changes it.
        if (!b.has(soff, 0) || txt_validate(b.p() + soff, static_cast<uint32_t>(size - soff), b.as<TXT>()->nsty) < 0)
            return kDamaged;
        mca_bmconv(b.p() + soff, static_cast<int32_t>(size - soff));
        r = 1;
        break;
    }
    default: r = 0; break;
    }
    // The internal 1 for a converted record becomes 0 here, so callers see only success or an
    // error.
    return r < 0 ? r : 0;
}

}  // namespace

int32_t mca_bmobj(int32_t hobj, MEASURE msrc, MEASURE mdst, int16_t)
{
    // The parts are compared, not the ratio: 1/2 and 2/4 count as different and go through the
    // conversion.
    if (msrc.mul == mdst.mul && msrc.div == mdst.div)
        return 0;
    MeasureSlotGuard base(MEA_BASE), second(MEA_BASE2);
    mca_mset(MEA_BASE, msrc.mul, msrc.div);
    mca_mset(MEA_BASE2, mdst.mul, mdst.div);
    // The caches hold lengths of the old measure.
    int32_t r = cma_ocldel(hobj, 0, nullptr);
    // Stopping here leaves the tree unconverted, since no length has been touched yet.
    if (r < 0)
        return r;
    return dsm_func(hobj, convert_object, DSF_ONCE, nullptr);
}

// Walks the lines behind the LDS header and hands the visitor the offset of each length, after
// checking that it lies inside its line. Visitors may change the lengths in place but must leave
// counts, escape codes and the block size alone, because the walk reads them as it goes. Returns 1
// at the end of the block; damage may be found only after earlier lines were visited.
int32_t vxk_store::walk_lines(Block& b, LineLengths& v)
{
    constexpr uint32_t kDesc = 80, kChars = 76;
    uint64_t at = sizeof(LDS);
    while (at < b.size()) {
        if (!b.has(at, kDesc))
            return kDamaged;
        const uint32_t len = b.u32(static_cast<uint32_t>(at));
        // A line shorter than its descriptor is refused, which also ensures that the walk moves
        // forward.
        if (len < kDesc || !b.has(at, len))
            return kDamaged;
        const uint64_t end = at + len;
        v.line(b, static_cast<uint32_t>(at));
        // Entries: runs of x-differences, and escapes with their operands.
        uint64_t due = uint64_t{b.u32(static_cast<uint32_t>(at + kChars))} + 1;
        uint64_t p = at + kDesc;
        auto word = [&](uint64_t n) { return p + 4 * n <= end; };
        while (due > 0) {
            if (!word(1))
                return kDamaged;
            const int32_t n = b.i32(static_cast<uint32_t>(p));
            p += 4;
            if (n > 0) {
                if (!word(static_cast<uint64_t>(n)))
                    return kDamaged;
                const uint64_t now = due < static_cast<uint64_t>(n) ? due : static_cast<uint64_t>(n);
                for (uint64_t i = 0; i < now; ++i)
                    v.step(b, static_cast<uint32_t>(p + 4 * i));
                due -= now;
                p += 4 * uint64_t(n);
                continue;
            }
            // Zero introduces an escape, whose kind is in the next word; a negative count has no
            // meaning.
            if (n < 0 || !word(1))
                return kDamaged;
            const int32_t kind = b.i32(static_cast<uint32_t>(p));
            p += 4;
            uint64_t skip = 0;
            switch (kind) {
            case 0:  // a vertical move
                if (!word(1))
                    return kDamaged;
                v.move(b, static_cast<uint32_t>(p));
                skip = 1;
                break;
            case 1: skip = 1; break;  // characters not shown
            case 2: {                 // inserted characters: a count, a byte size and the bytes
                if (!word(2))
                    return kDamaged;
                // The bytes are padded to whole words: 5 bytes take 2 words, so with the count and
                // the size 4 words are skipped.
                skip = 2 + (uint64_t{b.u32(static_cast<uint32_t>(p + 4))} + 3) / 4;
                break;
            }
            case 3:  // the extents of the next element
            case 4:  // the box of a drop capital
                if (!word(2))
                    return kDamaged;
                v.extents(b, static_cast<uint32_t>(p));
                skip = 2;
                break;
            default: return kDamaged;
            }
            if (!word(skip))
                return kDamaged;
            p += 4 * skip;
        }
        // Words left over after the last difference are skipped, as the next line is found by the
        // stored length.
        at = end;
    }
    return 1;
}
