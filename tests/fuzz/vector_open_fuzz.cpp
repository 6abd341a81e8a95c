// The vector editor opening a frame of arbitrary object bytes: the input's first byte gives the
// number of linked sub-objects, the rest are a vector group's packed objects. They are made ready
// for editing as a copy and in their block; a damaged group is refused and the block left as it
// was, an accepted one holds no arc, pads every record but the last of a list, comes out the
// same when made ready again, and equals what the block's two walks (arcs, then padding) give.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "vector.h"
#include "vxkernel.h"

namespace {

constexpr uint32_t kHead = sizeof(OGR);
const std::string kEnd("\xff\0", 2);

std::string raw(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string object(const std::vector<int16_t>& path)
{
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.width = v.height = 16384;
    return raw(&v, sizeof v) + raw(path.data(), 2 * path.size());
}

std::string group(const std::string& invisible, const std::string& visible)
{
    GVOH g{};
    g.type = 32;
    g.nxtoff = uint32_t(sizeof g + invisible.size() + visible.size());
    g.invoff = invisible.empty() ? 0 : int32_t(sizeof g);
    g.visoff = uint32_t(sizeof g + invisible.size());
    g.width = g.height = 16384;
    return raw(&g, sizeof g) + invisible + visible;
}

int32_t block_of(const std::string& objects)
{
    int32_t h = 0;
    if (emm_alloc(uint32_t(kHead + objects.size()), 0, &h, nullptr) < 0 ||
        (!objects.empty() && emm_put(h, kHead, uint32_t(objects.size()), objects.data()) < 0))
        std::abort();
    return h;
}

std::string bytes(int32_t h)
{
    uint32_t size = 0;
    if (emm_size(h, &size) < 0)
        std::abort();
    std::string s(size, '\0');
    if (size && emm_get(h, 0, size, s.data()) < 0)
        std::abort();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    if (size < 1)
        return 0;
    const int32_t before = vxfuzz::live_blocks();
    const uint32_t nsub = data[0] % 4;
    std::vector<uint8_t> b(data + 1, data + size);
    const bool opened = vec::prepare_objects(b, nsub) == 0;
    if (opened) {
        std::vector<uint8_t> again = b;
        if (vec::prepare_objects(again, nsub) != 0 || again != b)
            std::abort();  // what opening accepted must stand as it is
    }

    // The same walks over a block, as they run on the object block.
    const std::string objects(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int32_t h = block_of(objects);
    const std::string kept = bytes(h);
    uint32_t added = 0;
    const int32_t converted = vec::ConvArcToBez(h, kHead, uint32_t(objects.size()), &added);
    if (converted == -25 && bytes(h) != kept)
        std::abort();
    const std::string arcs = bytes(h);
    const int32_t aligned = vec::align_image(h, kHead, uint32_t(arcs.size() - kHead), &added);
    if (aligned == -25 && bytes(h) != arcs)
        std::abort();
    // Opening does both in one pass: what it gives is what arcs then padding give, up to the end
    // mark (an opening that sub-objects counted may refuse what the block's walks accept).
    const std::string walked = bytes(h);
    if (opened && (converted != 0 || aligned != 0 ||
                   walked.compare(kHead, b.size(), reinterpret_cast<const char*>(b.data()), b.size()) != 0))
        std::abort();
    emm_rel(h);
    vxfuzz::expect_no_blocks_left(before, "the vector editor's opening");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::vector<int16_t> rect = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
    const std::vector<int16_t> arcs = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 180, 4, 8192, 8192, 4000, 2000, 45, 45, 15};
    const std::vector<int16_t> flat = {0, 0, 0, 3, 100, 100, 0, 100, 0, 90, 1, 10, 10, 15};
    GVOH sub{};
    sub.type = 31;
    sub.nxtoff = sizeof sub;
    sub.width = sub.height = 4096;
    const std::string odd = object({0, 0, 0, 1, 100, 100, 15});  // 42 bytes, padded when followed
    const std::string one("\x01", 1), none("\x00", 1);
    return {
        {"vector_open_rect", none + object(rect) + kEnd},
        {"vector_open_arcs", none + object(arcs) + object(flat) + kEnd},
        {"vector_open_groups", one + group(object(arcs), object(rect) + raw(&sub, sizeof sub)) + object(arcs) + kEnd},
        {"vector_open_empty", none + kEnd},
        // Odd-sized records to pad, one the last member of a list closed by its own end mark.
        {"vector_open_padded", none + group(odd, odd + kEnd) + odd + object(flat) + kEnd},
        // Paths that their records end before an end word, one on an arc, one cut short, in a group.
        {"vector_open_open_paths",
         none + object({0, 0, 0, 1, 100, 100}) + group("", object({0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 180})) +
             object({0, 0, 0, 1, 5}) + kEnd},
    };
}
