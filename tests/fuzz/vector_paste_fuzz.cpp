// The vector editor reading its clipboard block on Paste: the input's first byte gives the number
// of linked sub-objects of the frame pasted into, the rest is the block. A block is taken whole or
// refused; what is taken is a run of whole records that fills exactly the count the block states,
// each path given its end word where its record ended it.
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

// Whether every path of the records [off, end) of p, in groups too, has its end word inside its
// record (records as clip_records took them).
bool paths_ended(const uint8_t* p, uint32_t off, uint32_t end)
{
    while (off < end) {
        VOBJ o;
        if (read_object(p, off, end, UINT32_MAX, &o) < 0 || o.kind == VO_END)
            return true;
        bool ended = true;
        if (o.kind < VO_SUBOBJECT)
            vec_pathlen(p + off + sizeof(VOH), o.size - uint32_t(sizeof(VOH)), &ended);
        if (!ended || (o.vis && !paths_ended(p, off + o.vis, off + o.size)) ||
            (o.inv && !paths_ended(p, off + o.inv, off + (o.vis ? o.vis : o.size))))
            return false;
        off += o.size;
    }
    return true;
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
        if (!paths_ended(recs.data(), 0, uint32_t(recs.size())))
            std::abort();  // every path taken ends with its end word
        const bool as_it_stands = recs.size() == n && std::memcmp(recs.data(), data + 5, n) == 0;
        if (!as_it_stands && paths_ended(data + 5, 0, n))
            std::abort();  // taken as it stands, no more and no less, unless a path was ended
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
        // A path that its record ends, one with an element cut short.
        {"vector_paste_open_path", none + block(object({0, 0, 0, 1, 100, 100}) + object({0, 0, 0, 1, 5}) + object(rect))},
    };
}
