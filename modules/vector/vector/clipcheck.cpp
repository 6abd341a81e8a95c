// The check of a clipboard block before Paste takes anything from it: the block comes from
// outside the edited frame, so every record is checked, and its paths ended, as the opening checks
// and ends a frame's objects.

#include <cstring>
#include <new>
#include <vector>

#include "vecarc.h"
#include "vector.h"

namespace vec {

namespace {

using namespace vecobj;

// The records of a list and of every group in it, each checked against the range it lies in.
int32_t check_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, int depth)
{
    return walk_list(b, off, end, nsub, depth, [&](uint32_t at, Obj& o) -> int32_t {
        if (o.kind <= VO_SUBOBJECT)
            return 0;
        return into_group(b, at, o, [&](uint32_t s, uint32_t& e) { return check_list(b, s, e, nsub, depth + 1); });
    });
}

}  // namespace

int32_t clip_records(const uint8_t* blk, size_t blksize, uint32_t nsub, std::vector<uint8_t>* recs)
{
    uint32_t n = 0;
    if (blksize < 4)
        return OGR_EDAMAGED;
    std::memcpy(&n, blk, 4);
    if (n == 0 || n > blksize - 4)
        return OGR_EDAMAGED;
    try {
        Bytes b(blk + 4, blk + 4 + n);
        uint32_t end = n, seen = 0;
        const int32_t r = check_list(b, 0, end, nsub, 0);
        if (r < 0)
            return r;
        // The records fill the count exactly: a record of the end kind stops the walk short.
        for (uint32_t off = 0; off < n;) {
            Obj o;
            if (read_obj(b, off, n, nsub, &o) < 0 || o.kind == VO_END || o.size == 0)
                return OGR_EDAMAGED;
            off += o.size;
            seen = off;
        }
        if (seen != n)
            return OGR_EDAMAGED;
        // A path that its record ends before its end word is taken as opening takes it.
        if (const int32_t c = convert_list(b, 0, end, nsub, Conversion{false, false, NoPiece::drop, false}); c < 0)
            return c;
        *recs = std::move(b);
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
    return 0;
}

}  // namespace vec
