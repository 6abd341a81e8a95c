// The container file under every store tree the program keeps on disk (documents, lists, key
// bindings): loaded, translated and deleted again without a block left behind.
#include <cstdio>

#include "kernelkit.h"
#include "vxkernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VXC", data, size);
    const int32_t before = vxfuzz::live_blocks();
    int32_t head = 0;
    if (dsm_xload(path.c_str(), 0, &head) == 0)
        dsm_odelete(head);
    vxfuzz::expect_no_blocks_left(before, "a container load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto save = [](int32_t head, const char (&tag)[5]) {
        return vxfuzz::saved_bytes("seed.vxc", [&](const char* path) { dsm_xsave(path, dsm_tag(tag), head); });
    };
    const MMPB* mm = set_mmpb();
    return {
        {"document", save(vxfuzz::sample_document(), " VDK")},
        {"planes", save(mm->hplnlst, " VPL")},
        {"styles", save(mm->hstylst, " VST")},
        {"colours", save(mm->hfstlst, " VCL")},
    };
}
