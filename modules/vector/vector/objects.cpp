// The objects of the edited frame made ready for editing: checked, their arcs made into Bezier
// curves and their records padded to 4 bytes, all on one copy that replaces the block in one
// step.

#include <cstring>

#include "vecarc.h"
#include "vector.h"

namespace vec {

namespace {

using namespace vecobj;

// Pads the record at `at` by pad zero bytes at its end. A group's bytes after its last member
// would be read as one more member, so the pad goes to the end of its last member instead (of
// its visible list, else its invisible one), and every size on the way grows.
void pad_record(Bytes& b, uint32_t at, uint16_t pad, uint8_t kind, uint32_t nsub)
{
    const uint32_t size = ld<uint32_t>(b, at + offsetof(VOH, nxtoff));
    uint32_t inner = 0;
    uint8_t inner_kind = 0;
    if (kind > VO_SUBOBJECT) {
        uint32_t vis = ld<uint32_t>(b, at + offsetof(GVOH, visoff));
        int32_t inv = ld<int32_t>(b, at + offsetof(GVOH, invoff));
        // An empty list at the group's end is no list: the pad must not fall into it.
        if (vis == size)
            st(b, at + offsetof(GVOH, visoff), vis = 0);
        if (!vis && uint32_t(inv) == size)
            st(b, at + offsetof(GVOH, invoff), inv = 0);
        const uint32_t from = vis ? vis : uint32_t(inv), to = size;
        // The last member of the list that ends the group.
        for (uint32_t m = at + from; from && m < at + to;) {
            Obj o;
            if (read_obj(b, m, at + to, nsub, &o) < 0 || o.kind == VO_END)
                break;
            inner = m;
            inner_kind = o.kind;
            m += o.size;
        }
    }
    if (inner)
        pad_record(b, inner, pad, inner_kind, nsub);
    else
        b.insert(b.begin() + at + size, pad, 0);
    st(b, at + offsetof(VOH, nxtoff), uint32_t(size + pad));
}

// Pads every record of list [off, end) that another record follows to a multiple of 4 bytes,
// the members of groups too.
int32_t align_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, int depth)
{
    return walk_list(b, off, end, nsub, depth, [&](uint32_t at, Obj& o) -> int32_t {
        const uint32_t before = o.size;
        if (o.kind > VO_SUBOBJECT) {
            const int32_t r =
                into_group(b, at, o, [&](uint32_t s, uint32_t& e) { return align_list(b, s, e, nsub, depth + 1); });
            if (r < 0)
                return r;
        }
        // The last record of a list is not padded: the list's end or its end mark follows it.
        const uint32_t next = at + o.size;
        const uint64_t list_end = int64_t{end} + o.size - before;
        if (next + uint64_t{2} > list_end || b[next] == VO_END)
            return 0;
        const uint16_t pad = uint16_t(((o.size + 3) & ~3u) - o.size);
        if (pad == 0)
            return 0;
        pad_record(b, at, pad, o.kind, nsub);
        o.size += pad;
        return 0;
    });
}

// Where the top-level list's end mark lies; -25 when the list has none.
int64_t end_mark(const Bytes& b, uint32_t nsub)
{
    uint32_t off = 0;
    for (;;) {
        Obj o;
        if (read_obj(b, off, uint32_t(b.size()), nsub, &o) < 0)
            return OGR_EDAMAGED;
        if (o.kind == VO_END)
            return off;
        off += o.size;
    }
}

// Runs step over [off, off + size) of block hogr, its change written back in one resize.
template <class F>
int32_t on_range(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff, F&& step)
{
    return guarded([&] {
        *soff = 0;
        Bytes b;
        int32_t r = get_range(hogr, off, size, b);
        uint32_t end = size;
        if (r >= 0 && (r = step(b, end)) >= 0 && (r = put_range(hogr, off, size, b)) >= 0)
            *soff = uint32_t(b.size() - size);
        return r;
    });
}

}  // namespace

int32_t prepare_objects(std::vector<uint8_t>& b, uint32_t nsub)
{
    return guarded([&] {
        int64_t mark = end_mark(b, nsub);
        if (mark < 0)
            return int32_t(mark);
        uint32_t end = uint32_t(mark);
        int32_t r = arcs_list(b, 0, end, nsub, NoPiece::drop);
        if (r >= 0)
            r = align_list(b, 0, end, nsub, 0);
        if (r < 0)
            return r;
        // Bytes behind the end mark belong to no object.
        b.resize(end + 2);
        return 0;
    });
}

int32_t ConvArcToBez(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff)
{
    return on_range(hogr, off, size, soff,
                    [](Bytes& b, uint32_t& end) { return arcs_list(b, 0, end, kAnySub, NoPiece::drop); });
}

int32_t align_image(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff)
{
    return on_range(hogr, off, size, soff, [](Bytes& b, uint32_t& end) { return align_list(b, 0, end, kAnySub, 0); });
}

}  // namespace vec
