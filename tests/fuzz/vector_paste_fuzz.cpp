// The vector editor reading its clipboard block on Paste: the input's first byte gives the number
// of linked sub-objects of the frame pasted into, the rest is the block. A block is taken whole or
// refused; what is taken is a run of whole records that fills exactly the count the block states.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "vector.h"
#include "vxkernel.h"

namespace {

std::string raw(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string object(const std::vector<int16_t>& path)
{
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.width = v.height = 16384;
    return raw(&v, sizeof v) + raw(path.data(), 2 * path.size());
}

std::string block(const std::string& records)
{
    const uint32_t n = uint32_t(records.size());
    return raw(&n, 4) + records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    if (size < 1)
        return 0;
    const uint32_t nsub = data[0] % 4;
    std::vector<uint8_t> recs;
    if (vec::clip_records(data + 1, size - 1, nsub, &recs) == 0) {
        uint32_t n = 0;
        std::memcpy(&n, data + 1, 4);
        if (recs.size() != n || std::memcmp(recs.data(), data + 5, n) != 0)
            std::abort();  // taken as it stands, no more and no less
        std::vector<uint8_t> again;
        if (vec::clip_records(data + 1, size - 1, nsub, &again) != 0 || again != recs)
            std::abort();
    }
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::vector<int16_t> rect = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
    GVOH g{};
    g.type = 32;
    const std::string member = object(rect);
    g.nxtoff = uint32_t(sizeof g + member.size());
    g.visoff = sizeof g;
    g.width = g.height = 8192;
    GVOH sub{};
    sub.type = 31;
    sub.nxtoff = sizeof sub;
    sub.width = sub.height = 4096;
    const std::string none("\x00", 1), one("\x01", 1);
    return {
        {"vector_paste_two", none + block(object(rect) + object(rect))},
        {"vector_paste_group", none + block(raw(&g, sizeof g) + member)},
        {"vector_paste_sub", one + block(raw(&sub, sizeof sub) + object(rect))},
    };
}
