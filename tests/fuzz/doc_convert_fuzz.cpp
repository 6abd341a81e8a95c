// Documents of the other byte order and of version 1.10 as the user opens them: the container read, its records
// brought over by the staged converter module, then translated and checked as any document. A
// load that fails leaves no block behind; one that succeeds gives a document that deletes whole.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bigendian.h"
#include "kernelkit.h"
#include "runtime/modload.h"
#include "vxk/modules.h"
#include "v110.h"
#include "vxkernel.h"

namespace {

// Once per process: the module table and the converter, loaded as the program loads it.
void start_converter()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    vxfuzz::start_kernel();
    if (evn_init() < 0 || xmd_init() < 0)
        std::abort();
    const std::string file = std::string(VX_MODULE_DIR) + "/converter.vxm";
    if (load_mod(file.c_str(), 0, 0, 1, 0) != 1 || !evn_mfind(vx_fourcc("xDCN"), nullptr))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_converter();
    const std::string path = vxfuzz::put_file("FUZZ.VDK", data, size);
    // As for documents of this order: the fonts named join the program's lists on the first load.
    vxfuzz::load_and_delete(path);
    const int32_t before = vxfuzz::live_blocks();
    vxfuzz::load_and_delete(path);
    vxfuzz::expect_no_blocks_left(before, "a converted document load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto save = [](int32_t hdoc) { return bigendian::to_big_endian(vxfuzz::saved_document(hdoc)); };
    int32_t empty = 0;
    dom_crdoc(&empty, nullptr);
    const std::string frames = vxfuzz::saved_document(vxfuzz::sample_document());
    v110::Colour tint;
    tint.rfg[0] = 0x08;
    tint.rfg[1] = 255;
    tint.flags = 0x20 | 0x40;
    tint.name = "Tint";
    const std::string old = v110::document(frames, 4, 0x3F, {tint});
    return {{"empty", save(empty)},
            {"frames", bigendian::to_big_endian(frames)},
            {"old", old},
            {"oldbig", bigendian::to_big_endian(v110::document(frames, 19, 0, {tint}))},
            {"oldcolours", v110::colour_table(frames, {tint}, 0x01)}};
}
