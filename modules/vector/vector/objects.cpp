// The objects of the edited frame made ready for editing: checked, their arcs made into Bezier
// curves and their records padded to 4 bytes, in one pass over one copy that replaces the block
// in one step.

#include <algorithm>
#include <cstring>

#include "vecarc.h"
#include "vector.h"

namespace vec {

namespace {

using namespace vecobj;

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
        uint32_t end = uint32_t(std::min<size_t>(b.size(), UINT32_MAX));
        const int32_t r = convert_list(b, 0, end, nsub, Conversion{true, true, NoPiece::drop, true});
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
    return on_range(hogr, off, size, soff, [](Bytes& b, uint32_t& end) {
        return convert_list(b, 0, end, kAnySub, Conversion{false, true, NoPiece::drop, false});
    });
}

}  // namespace vec
