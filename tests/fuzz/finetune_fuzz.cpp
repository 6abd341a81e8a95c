// RGB fine-tuning files as a palette module loads its default one at start: a file it refuses
// leaves the palette's own screen values, one it takes gives a value for every colour, and the
// module ends without a block left behind.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../modules/colour/palette/palette.h"
#include "kernelkit.h"
#include "paltable.h"
#include "runtime/modload.h"
#include "vxkernel.h"

namespace {

constexpr uint32_t kId = 0x56484B53;  // the module whose file this is

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vxfuzz::start_kernel();
    std::snprintf(set_spb()->paths[9], sizeof set_spb()->paths[9], "%s", vxfuzz::scratch().c_str());
    const std::vector<uint8_t> table = pal_write(pal_generate('B'));
    vxfuzz::put_file("HKS.VPT", std::string(table.begin(), table.end()));
    if (xmd_init() != 0)
        std::abort();
}

int32_t load_module()
{
    if (load_mod(VX_MODULE_DIR "/hks.vxm", 0, 0, 1, 0) != 1)
        std::abort();
    return evn_mfind(0x78434C53, nullptr);
}

void load_and_ask()
{
    const int32_t id = load_module();
    for (uint32_t i = 0; i <= 84; ++i) {
        MXFP_CL_SEP q{0, i, {}};
        const int32_t r = xmd_xfunc(id, 2, &q);
        if ((i < 84) != (r == 0))
            std::abort();  // every colour has a screen value, none beyond them
    }
    xmd_exit();  // ends the module, whose exit releases its fine-tuning
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    vxfuzz::put_file("HKS.VTT", data, size);
    const int32_t before = vxfuzz::live_blocks();
    load_and_ask();
    vxfuzz::expect_no_blocks_left(before, "a fine-tuning load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    setup();
    // The module's own table as it saves it, and one of another module's size.
    auto file = [](uint32_t tag, uint32_t count) {
        return vxfuzz::saved_bytes("seed.vtt", [&](const char* path) {
            int32_t h = 0;
            dsm_ocreate(RK_XMD, 0, &h);
            XMD x{};
            emm_get(h, 0, sizeof x, &x);
            x.id = int32_t(tag);
            x.xid = 0x78434C53;
            x.ctype = 4;
            emm_put(h, 0, sizeof x, &x);
            std::vector<uint32_t> t(2 + count, 0x00808080);
            t[0] = tag;
            t[1] = count;
            emm_resz(h, uint32_t(32 + 4 * t.size()), nullptr);
            emm_put(h, 32, uint32_t(4 * t.size()), t.data());
            dsm_xsave(path, tag, h);
            dsm_odelete(h);
        });
    };
    return {{"own", file(kId, 84)}, {"short", file(kId, 83)}, {"other", file(0x56464353, 823)}};
}
