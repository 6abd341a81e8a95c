// Screen settings as documents and settings files hold them, read by the halftone module: the first
// byte says whether the configuration is in the current layout (bit 0) or the older big-endian one;
// the rest are screen bodies, each a length byte and that many bytes. The configuration is
// converted, previewed as the settings dialog does, and each plate's tile is made, which the
// kernel's fill rasters must then accept.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colourlib.h"
#include "halftone.h"
#include "kernelkit.h"
#include "module_stubs.h"
#include "output/fills.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

int32_t body_segment(const uint8_t* p, size_t n)
{
    int32_t s = 0;
    if (xl_newseg(&s, FGE_SCREEN, 1) < 0)
        return 0;
    if (n && xl_insbytes(s, uint32_t(n), 0, p) < 0) {
        xl_delseg(&s);
        return 0;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    if (size == 0)
        return 0;
    xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
    const int32_t before = vxfuzz::live_blocks();
    int32_t config = 0, cache = 0;
    if (xl_newseg(&config, FGE_CONFIG, 1) < 0 || dsm_ocreate(RK_OCL, 0, &cache) < 0)
        std::abort();
    const uint32_t keys = FGE_KEYSIZE;
    emm_put(cache, offsetof(OCL, size), sizeof keys, &keys);
    if (data[0] & 1) {
        GSH g{};
        emm_get(config, 0, sizeof g, &g);
        g.sstat |= FGE_CURRENT;
        emm_put(config, 0, sizeof g, &g);
    }
    for (size_t at = 1; at < size;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        if (const int32_t s = body_segment(data + at + 1, n))
            xl_linkseg(config, s);
        at += 1 + n;
    }
    if (platform_adjust(config) >= 0) {
        uint32_t screens = 0;
        dsm_lstnum(config, &screens);
        for (uint32_t i = 0; i < screens; ++i) {
            int32_t s = 0;
            FilterDescr fd{};
            uint32_t bytes = 0;
            if (dsm_lstsub(config, i, &s) < 0 || emm_size(s, &bytes) < 0 || bytes < XL_HEAD + sizeof fd)
                continue;
            emm_get(s, XL_HEAD, sizeof fd, &fd);
            make(fd.dichte, fd.xaufl / 2.54, fd.yaufl / 2.54, fd.winkel, fd.arciter, fd.witer, fd.bias, nullptr, 0,
                 fd.xoffs, fd.yoffs, fd.pform, nullptr);
        }
        fillst = cache;
        ORD o{};
        o.dpix = o.dpiy = 600000;
        o.flags = ORD_DEVICE;
        o.mode = 3;
        MXFP_FGEN pb{};
        pb.hfxmd = config;
        pb.pord = &o;
        for (int32_t plate = 0; plate < 6; ++plate) {
            o.docplane = plate;
            if (plate_tile(&pb) < 0 || !pb.hfilter)
                continue;
            uint32_t n = 0;
            emm_size(pb.hfilter, &n);
            std::vector<uint8_t> blk(n);
            emm_get(pb.hfilter, 0, n, blk.data());
            RFID tile{};
            if (tile_from_block(blk.data(), n, &tile) < 0)
                std::abort();  // a tile of ours that the fill rasters refuse
        }
        fillst = 0;
    }
    dsm_odelete(config);
    dsm_odelete(cache);
    xl_exit();
    vxfuzz::expect_no_blocks_left(before, "screens");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<Seed> out;
    auto current = [](double angle, double ruling) {
        FilterDescr d = default_screen(angle);
        d.dichte = ruling;
        std::string b(1, char(sizeof d));
        b.append(reinterpret_cast<const char*>(&d), sizeof d);
        return b;
    };
    // The built-in screens; a coarse and a fine one; a body of another size.
    std::string defaults(1, '\1');
    for (double a : {45.0, 15.0, 0.0, 75.0, 45.0})
        defaults += current(a, 28);
    out.push_back({"defaults", defaults});
    out.push_back({"coarse_fine", "\1" + current(30, 2) + current(60, 200)});
    out.push_back({"short_body", std::string("\1\x10") + std::string(16, '\x7F')});
    // The older layout: 80-bit reals, big-endian fields.
    std::string old(1, '\0');
    for (int i = 0; i < 6; ++i) {
        std::string b(FGE_OLDSIZE, '\0');
        const uint8_t angle[10] = {0x40, 0x04, 0xB4, 0, 0, 0, 0, 0, 0, 0};   // 45
        const uint8_t dpi[10] = {0x40, 0x07, 0x96, 0, 0, 0, 0, 0, 0, 0};     // 300
        const uint8_t one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};     // 1
        const uint8_t ruling[10] = {0x40, 0x03, 0xE0, 0, 0, 0, 0, 0, 0, 0};  // 28
        const uint8_t* reals[5] = {angle, dpi, dpi, one, ruling};
        for (int k = 0; k < 5; ++k)
            std::memcpy(b.data() + 10 * k, reals[k], 10);
        b[53] = 2;  // arciter
        b[57] = 1;  // witer
        b[61] = 1;  // rounded
        std::memcpy(b.data() + 78, "Old", 3);
        old += char(FGE_OLDSIZE) + b;
    }
    out.push_back({"older_layout", old});
    return out;
}
