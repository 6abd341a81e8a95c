// The setup file as a start of the program reads it (VELMORA.VSF), loaded into fresh program
// defaults and written back, which keeps every byte the setup does not own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kernelkit.h"
#include "vxkernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    void* pres = nullptr;
    emm_init(0, 0, 0, &pres);
    std::free(pres);
    *set_mmpb() = MMPB{};
    *set_pmpb() = PMPB{};
    *set_spb() = SPB{};
    std::snprintf(set_spb()->paths[0], sizeof set_spb()->paths[0], "%s", vxfuzz::scratch().c_str());
    std::strcpy(set_mmpb()->set_fname, "VELMORA.VSF");
    vxfuzz::put_file("VELMORA.VSF", data, size);
    vxfuzz::InScratch here;
    set_c_init();
    if (set_c_load() == 0)
        set_c_save(SET_S_ALL);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::filesystem::path src(VX_SOURCE_DIR);
    return {
        {"program_default", vxfuzz::read_file(src / "kernel/res/VELMORA.VSF")},
        {"builtin_defaults", vxfuzz::read_file(src / "kernel/store/tests/data/defaults.vsf")},
    };
}
