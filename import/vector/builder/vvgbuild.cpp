// The vector-object builder: one packed object list grown in 64 KiB steps, normalised when it ends.

#include "vvgbuild.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/tree.h"

namespace {

constexpr uint32_t kGrowth = 65536;
constexpr int16_t kMax = 16384;
constexpr uint32_t kVoh = sizeof(VOH);

// Nonzero from vvg_alloc to vvg_rel, so also after vvg_eod, when the finished list waits to be
// copied.
int32_t hVvg = 0;
// While objects are being added, Offset + sizeleft == totalsize; whoever moves Offset must take
// the same amount from sizeleft.
uint32_t totalsize = 0;
uint32_t sizeleft = 0;
uint32_t Offset = 0;
// Start of the header whose nxtoff grows with each appended word; it means something only when
// noobj isn't 0.
uint32_t VohOffset = 0;
uint32_t noobj = 0;
uint8_t* pblock = nullptr;  // valid while the block is write-locked (after the first growth)
bool locked = false;

bool in_range(int v) { return v >= 0 && v <= kMax; }

// Worked out afresh at each use, because reserve() may get a new address for the block when it
// grows.
VOH* current() { return reinterpret_cast<VOH*>(pblock + VohOffset); }

// Room for n more bytes at the end of the list, the block locked for writing.
int32_t reserve(uint32_t n)
{
    // Space alone isn't enough: without the lock pblock is null, and emm_resz is then called even
    // if grow stays 0, to get the pointer.
    if (sizeleft >= n && locked)
        return 0;
    uint32_t grow = 0;
    while (sizeleft + grow < n)
        grow += kGrowth;
    // The sum is taken in 64 bits so it can't wrap before the comparison. A refusal leaves the
    // counters as they were.
    if (uint64_t(totalsize) + grow > 0x7FFF0000u)
        return EMM_ENOMEM;
    void* p = nullptr;
    const int32_t r = emm_resz(hVvg, totalsize + grow, &p);
    if (r < 0)
        return r;
    pblock = static_cast<uint8_t*>(p);
    locked = true;
    totalsize += grow;
    sizeleft += grow;
    return 0;
}

// n words at the end of the current object.
int32_t vvg_addspace(uint32_t n)
{
    const int32_t r = reserve(2 * n);
    if (r < 0)
        return r;
    Offset += 2 * n;
    sizeleft -= 2 * n;
    // The object's length follows every word at once, so its header is right at all times. A list
    // without objects has no header to update, as when VVG_LEND is its only word.
    if (noobj)
        current()->nxtoff += 2 * n;
    return 0;
}

int32_t vvg_insert(int16_t word)
{
    const int32_t r = vvg_addspace(1);
    // vvg_addspace has already moved Offset past the new word, hence the step back of 2 bytes.
    if (r == 0)
        std::memcpy(pblock + Offset - 2, &word, 2);
    return r;
}

// A path command with its operands, appended whole or not at all. Commands need an object.
int32_t command(int16_t word, std::initializer_list<int16_t> args)
{
    if (!hVvg || !noobj)
        return VVG_ENOBUILD;
    // Space for the command word and its operands is taken in one go, so a failure leaves no
    // partial command. A curve takes 7 words, 14 bytes.
    const int32_t r = vvg_addspace(uint32_t(1 + args.size()));
    if (r < 0)
        return r;
    auto* w = reinterpret_cast<int16_t*>(pblock + Offset) - (1 + args.size());
    *w++ = word;
    for (int16_t a : args)
        *w++ = a;
    return 0;
}

int32_t arc_command(int16_t word, int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t sa, int16_t ea)
{
    // The state is tested before the ranges, so a call out of order gets VVG_ENOBUILD whatever its
    // coordinates are.
    if (!hVvg || !noobj)
        return VVG_ENOBUILD;
    if (!in_range(x) || !in_range(y) || !in_range(dx) || !in_range(dy))
        return VVG_ERANGE;
    return command(word, {x, y, dx, dy, sa, ea});
}

int16_t* word_at(uint8_t* p, uint32_t off) { return reinterpret_cast<int16_t*>(p + off); }

// Operand counts of the path words; -1 for words that are skipped alone.
int operands(int16_t w)
{
    switch (w) {
    case VVG_MOVE:
    case VVG_LINE: return 2;
    case VVG_BEZ:
    case VVG_ARCC:
    case VVG_ARC: return 6;
    default: return -1;
    }
}

struct Box {
    // The box starts inside out, so the first point sets both corners: after (5, 5) it runs from 5
    // to 5 each way.
    int32_t x0 = kMax, y0 = kMax, x1 = 0, y1 = 0;
    bool any = false;
    void add(int32_t x, int32_t y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        any = true;
    }
};

// The path of the object at off ends at end (its next object or the list's end): calls f for
// each command word with its operands in place.
template <class F>
void walk_path(uint8_t* p, uint32_t off, uint32_t end, F f)
{
    uint32_t at = off + kVoh;
    while (at + 2 <= end) {
        int16_t* w = word_at(p, at);
        if (*w == VVG_PEND)
            return;
        const int n = operands(*w);
        // An unknown word, or a command whose operands would run past the object, is stepped over
        // as a single word, so f never gets operands from beyond end.
        if (n < 0 || at + 2 + 2 * uint32_t(n) > end) {
            at += 2;
            continue;
        }
        f(*w, w + 1);
        at += 2 + 2 * uint32_t(n);
    }
}

// Part of a box side in units of 16384: 5 of 10 gives 8192. The size must not be 0, which
// vvg_adjustobjects ensures by making flat boxes 2 wide or high.
int16_t scale(int32_t v, int32_t size) { return int16_t(mca_qmul(v, kMax, size)); }

}  // namespace

int32_t vvg_alloc()
{
    if (hVvg)
        return VVG_EOPEN;
    // The block starts with no bytes and no lock; the first reserve() brings both.
    Offset = VohOffset = noobj = totalsize = sizeleft = 0;
    pblock = nullptr;
    locked = false;
    return emm_alloc(0, 0, &hVvg, nullptr);
}

int32_t vvg_rel()
{
    if (!hVvg)
        return VVG_ENOBUILD;
    if (locked)
        emm_ewrite(hVvg);
    const int32_t r = emm_rel(hVvg);
    // The handle is cleared even when emm_rel fails, so a new build can be started. Offset stays,
    // and vvg_size still gives the last size.
    hVvg = 0;
    pblock = nullptr;
    locked = false;
    return r;
}

int32_t vvg_addnew(VOH voh)
{
    if (!hVvg)
        return VVG_ENOBUILD;
    int32_t r = 0;
    if (noobj && (r = vvg_insert(VVG_PEND)) < 0)
        return r;
    // 14 bytes of path after a header that ends on a 4-byte boundary leave Offset 2 past one, so
    // pad is 2.
    const uint32_t pad = Offset % 4;
    if ((r = reserve(kVoh + pad)) < 0)
        return r;
    if (noobj && pad) {
        std::memset(pblock + Offset, 0, pad);
        // The padding belongs to the object before, so that its start plus nxtoff lands on the new
        // header.
        current()->nxtoff += pad;
    }
    Offset += pad;
    sizeleft -= pad;
    VohOffset = Offset;
    // Whatever length the template carries is replaced; vvg_addspace adds the path to it later.
    voh.nxtoff = kVoh;
    std::memcpy(pblock + Offset, &voh, kVoh);
    Offset += kVoh;
    sizeleft -= kVoh;
    ++noobj;
    return 0;
}

int32_t vvg_changevoh(VOH voh)
{
    if (!hVvg || !noobj)
        return VVG_ENOBUILD;
    // The length belongs to the path already written, so it is kept while the rest of the header
    // is replaced.
    voh.nxtoff = current()->nxtoff;
    std::memcpy(current(), &voh, kVoh);
    return 0;
}

int32_t vvg_moveto(int16_t x, int16_t y)
{
    // Ranges are tested only when an object is open; otherwise command() gets to answer
    // VVG_ENOBUILD.
    if (hVvg && noobj && (!in_range(x) || !in_range(y)))
        return VVG_ERANGE;
    return command(VVG_MOVE, {x, y});
}

int32_t vvg_lineto(int16_t x, int16_t y)
{
    if (hVvg && noobj && (!in_range(x) || !in_range(y)))
        return VVG_ERANGE;
    return command(VVG_LINE, {x, y});
}

int32_t vvg_bez(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x, int16_t y)
{
    if (hVvg && noobj)
        for (int16_t v : {x1, y1, x2, y2, x, y})
            if (!in_range(v))
                return VVG_ERANGE;
    return command(VVG_BEZ, {x1, y1, x2, y2, x, y});
}

int32_t vvg_arc(int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t sa, int16_t ea)
{
    // Only angles above 360 are brought down: 720 ends as 360, 360 stays, and negative angles pass
    // unchanged.
    while (sa > 360)
        sa = int16_t(sa - 360);
    while (ea > 360)
        ea = int16_t(ea - 360);
    return arc_command(VVG_ARC, x, y, dx, dy, sa, ea);
}

int32_t vvg_arcc(int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t sa, int16_t ea)
{
    return arc_command(VVG_ARCC, x, y, dx, dy, sa, ea);
}

int32_t vvg_cir(int16_t x, int16_t y, int16_t r)
{
    // The path first moves to the point r to the right of the centre. The sum is capped before the
    // cast to 16 bits, so 32000 + 1000 becomes 32767, which the range check refuses.
    const int32_t s = vvg_moveto(int16_t(std::min<int32_t>(x + r, 32767)), y);
    if (s < 0)
        return s;
    return vvg_arcc(x, y, r, r, 0, 360);
}

int32_t vvg_eod()
{
    if (!hVvg)
        return VVG_ENOBUILD;
    if (noobj)
        vvg_insert(VVG_PEND);
    const int32_t r = vvg_insert(VVG_LEND);
    if (r < 0)
        return r;
    // vvg_insert counted VVG_LEND to the last object; its 2 bytes are taken off again because it
    // closes the list.
    if (noobj)
        current()->nxtoff -= 2;
    if (locked) {
        // The build's own write lock must end first, because vvg_adjustobjects takes the block
        // anew with emm_write.
        emm_ewrite(hVvg);
        locked = false;
        pblock = nullptr;
    }
    vvg_adjustobjects();
    return 0;
}

uint32_t vvg_size() { return Offset; }

int32_t vvg_copy(void* dst)
{
    if (!hVvg)
        return VVG_ENOBUILD;
    void* p = nullptr;
    int32_t r = emm_read(hVvg, &p, nullptr);
    // EMM_ELOCK means the build is still open for writing. It is ended for good and read again;
    // Offset may change, so dst needs room for the two end words beyond the earlier vvg_size().
    if (r == EMM_ELOCK) {
        if ((r = vvg_eod()) < 0)
            return r;
        r = emm_read(hVvg, &p, nullptr);
    }
    if (r < 0)
        return r;
    std::memcpy(dst, p, Offset);
    return emm_eread(hVvg);
}

// Measures each path, writes its box into the header and rescales the path to that box, all in
// place. It is meant for paths in drawing coordinates: run on a finished list, it would measure
// box units and lose the positions.
int32_t vvg_adjustobjects()
{
    if (!hVvg)
        return VVG_ENOBUILD;
    void* pv = nullptr;
    uint32_t size = 0;
    int32_t r = emm_write(hVvg, &pv, &size);
    if (r < 0)
        return r;
    auto* p = static_cast<uint8_t*>(pv);
    // Objects without a point are dropped: their box would be undefined. The rest move up over
    // them, whole objects of 4-byte multiples, so alignment holds.
    uint32_t in = 0, out = 0, last = 0;
    bool kept = false;
    const uint32_t end = std::min(Offset, size);
    while (in + 2 <= end && *word_at(p, in) != VVG_LEND && in + kVoh <= end) {
        VOH h;
        std::memcpy(&h, p + in, kVoh);
        // A length below the header size is raised to it, so the loop always moves on, and the
        // result is capped at the list's end.
        const uint32_t next = std::min<uint64_t>(uint64_t(in) + std::max<uint32_t>(h.nxtoff, kVoh), end);
        Box b;
        walk_path(p, in, next, [&](int16_t w, int16_t* a) {
            if (w == VVG_MOVE || w == VVG_LINE)
                b.add(a[0], a[1]);
            else if (w == VVG_BEZ)
                for (int i = 0; i < 6; i += 2)
                    b.add(a[i], a[i + 1]);
            else {
                // An arc counts with its full ellipse whatever its angles: centre 100 and radius
                // 50 give 50 to 150. The edges may lie outside 0..16384.
                b.add(a[0] - a[2], a[1] - a[3]);
                b.add(a[0] + a[2], a[1] + a[3]);
            }
        });
        if (b.any) {
            const int32_t w = b.x1 - b.x0 ? b.x1 - b.x0 : 2, hh = b.y1 - b.y0 ? b.y1 - b.y0 : 2;
            h.xpos = int16_t(b.x0);
            h.ypos = int16_t(b.y0);
            h.width = uint16_t(w);
            h.height = uint16_t(hh);
            std::memcpy(p + in, &h, kVoh);
            walk_path(p, in, next, [&](int16_t c, int16_t* a) {
                if (c == VVG_ARCC || c == VVG_ARC) {
                    a[0] = scale(a[0] - b.x0, w);
                    a[1] = scale(a[1] - b.y0, hh);
                    // Radii are lengths, so they are scaled without subtracting the box's corner;
                    // the two angles after them stay.
                    a[2] = scale(a[2], w);
                    a[3] = scale(a[3], hh);
                    return;
                }
                for (int i = 0; i < (c == VVG_BEZ ? 6 : 2); i += 2) {
                    a[i] = scale(a[i] - b.x0, w);
                    a[i + 1] = scale(a[i + 1] - b.y0, hh);
                }
            });
            // The ranges can overlap when a short object was dropped before a longer one, so
            // memmove is needed.
            if (out != in)
                std::memmove(p + out, p + in, next - in);
            last = out;
            kept = true;
            out += next - in;
        }
        in = next;
    }
    if (kept) {
        // The last object kept ends the list: its length no longer counts padding or the objects
        // dropped after it.
        VOH h;
        std::memcpy(&h, p + last, kVoh);
        uint32_t stop = last + kVoh;
        // Steps over commands with their operands, so an operand that happens to be 15 isn't taken
        // for VVG_PEND.
        while (stop + 2 <= out && *word_at(p, stop) != VVG_PEND)
            stop += 2 + (operands(*word_at(p, stop)) < 0 ? 0 : 2 * uint32_t(operands(*word_at(p, stop))));
        out = std::min(stop + 2, out);
        h.nxtoff = out - last;
        std::memcpy(p + last, &h, kVoh);
    }
    const int16_t endw = VVG_LEND;
    std::memcpy(p + out, &endw, 2);
    // With no object kept, the list is VVG_LEND alone and Offset is 2.
    Offset = out + 2;
    VohOffset = last;
    return emm_ewrite(hVvg);
}

int32_t vvg_put_group(int32_t hogr, const uint8_t* objects, uint32_t size, const uint32_t* bestw, const uint32_t* besth)
{
    int32_t r = dsm_empty(hogr);
    void* p = nullptr;
    if (r < 0 || (r = emm_resz(hogr, uint32_t(sizeof(OGR) + size), &p)) < 0)
        return r;
    auto* g = static_cast<OGR*>(p);
    // A null pointer leaves the size in the group's header as it is.
    if (bestw)
        g->bestw = *bestw;
    if (besth)
        g->besth = *besth;
    if (size)
        std::memcpy(static_cast<uint8_t*>(p) + sizeof(OGR), objects, size);
    return emm_ewrite(hogr);
}
