// The frame module's text-flow outline over vector objects as a document holds them: the input's
// first four bytes choose an angle and a box, the rest are a vector group's packed objects. They
// are copied into a flow outline (fitted and turned), fitted where they stand, their arcs made
// into curves, and taken as a path of a shape of their own. Damaged objects are refused and
// leave the outline as it was; nothing is left behind.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "outline.h"
#include "vxkernel.h"

namespace {

constexpr uint32_t kHead = sizeof(OGR);
const std::string kEnd("\xff\0", 2);

int32_t group_of(const std::string& objects)
{
    int32_t h = 0;
    if (dsm_ocreate(RK_OGR, 0, &h) < 0 || emm_resz(h, uint32_t(kHead + objects.size() + 2), nullptr) < 0 ||
        emm_put(h, kHead, uint32_t(objects.size()), objects.data()) < 0 ||
        emm_put(h, uint32_t(kHead + objects.size()), 2, kEnd.data()) < 0)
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

std::string raw(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string object(int16_t type, const std::vector<int16_t>& path)
{
    VOH v{};
    v.type = type;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.xpos = 1000;
    v.ypos = 2000;
    v.width = 8000;
    v.height = 6000;
    return raw(&v, sizeof v) + raw(path.data(), 2 * path.size());
}

std::string group(const std::string& members, int16_t type)
{
    GVOH g{};
    g.type = type;
    g.nxtoff = uint32_t(sizeof g + members.size());
    g.width = g.height = 16384;
    g.visoff = sizeof g;
    return raw(&g, sizeof g) + members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    if (size < 4)
        return 0;
    const int32_t before = vxfuzz::live_blocks();
    const int32_t angle = int32_t((data[0] | data[1] << 8) % 36000);
    const CLR pf{int32_t(data[2]) * 1000 - 50000, int32_t(data[3]) * 1000 - 50000, 60000, 40000};
    const std::string objects(reinterpret_cast<const char*>(data) + 4, size - 4);

    // Copied into a flow outline.
    const int32_t hogr = group_of(objects);
    FLOWPB pb{};
    if (dsm_ocreate(RK_OGR, 0, &pb.hpol) < 0)
        std::abort();
    pb.datoff = kHead;
    pb.f = pb.rec = CLR{0, 0, 100000, 80000};
    const std::string empty = bytes(pb.hpol);
    const int32_t r = app_vec(&pb, hogr, &pf, angle);
    if (r == -25 && (bytes(pb.hpol) != empty || pb.datoff != kHead))
        std::abort();  // refused, yet something was appended

    // Fitted where they stand, then their arcs made into curves.
    int32_t n = int32_t(objects.size());
    const std::string kept = bytes(hogr);
    if (ogrfix(hogr, kHead, &n, &pb.rec, &pf) == -25 && bytes(hogr) != kept)
        std::abort();
    uint32_t added = 0;
    conv_arctobez(hogr, kHead, uint32_t(std::max(n, 0)), &added);

    // The same words as the path of a shape, closed behind by end codes.
    std::vector<int16_t> path((objects.size() / 2) + 8, 15);
    std::memcpy(path.data(), objects.data(), objects.size() / 2 * 2);
    app_path(&pb, path.data(), RDEF{}, RDEF{}, LDEF{}, 2000, &pf, angle);

    dsm_odelete(hogr);
    dsm_odelete(pb.hpol);
    vxfuzz::expect_no_blocks_left(before, "the flow outline");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::vector<int16_t> rect = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
    const std::vector<int16_t> arcs = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 270, 4, 8192, 8192, 4000, 4000, 45, 45, 15};
    GVOH sub{};
    sub.type = 31;
    sub.nxtoff = sizeof sub;
    sub.width = sub.height = 4096;
    const std::string quarter("\x28\x23\x00\x00", 4);  // 9000: a quarter turn, the box at (-15, -15) mm
    const std::string none("\x00\x00\x32\x32", 4);
    return {
        {"outline_rect", none + object(4, rect) + kEnd},
        {"outline_turned_arcs", quarter + object(4, arcs) + object(2, rect) + kEnd},
        {"outline_group", quarter + group(object(4, arcs) + raw(&sub, sizeof sub), 32) + kEnd},
        {"outline_framebox_group", none + group(object(4, rect), int16_t(32 | 0x4000)) + kEnd},
        {"outline_subframe", quarter + raw(&sub, sizeof sub) + kEnd},
    };
}
