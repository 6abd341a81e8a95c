// The setup file as a start of the program reads it (VELMORA.VSF), loaded into fresh program
// defaults and written back, which keeps every byte the setup does not own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "kernelkit.h"
#include "vxkernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    // Each input starts from the program defaults of a start, and a load that fails or succeeds
    // takes back exactly what it made: what the parameter blocks do not lead to was left behind.
    static const MMPB mm0 = *set_mmpb();
    static const PMPB pm0 = *set_pmpb();
    static const SPB sp0 = *set_spb();
    const std::vector<int32_t> mark = vxfuzz::block_mark();
    *set_mmpb() = MMPB{};
    *set_pmpb() = PMPB{};
    *set_spb() = SPB{};
    std::snprintf(set_spb()->paths[0], sizeof set_spb()->paths[0], "%s", vxfuzz::scratch().c_str());
    std::strcpy(set_mmpb()->set_fname, "VELMORA.VSF");
    vxfuzz::put_file("VELMORA.VSF", data, size);
    {
        vxfuzz::InScratch here;
        set_c_init();
        if (set_c_load() == 0)
            set_c_save(SET_S_ALL);
    }
    // The module list a load hands on to the start-up stays with the module manager until then.
    // A list of no modules takes its place, as the next load's will, and stays across inputs.
    std::vector<int32_t> kept = mark;
    {
        int32_t none = 0;
        void* p = nullptr;
        if (emm_alloc(2, 0, &none, &p) < 0)
            std::abort();
        std::memcpy(p, "[]", 2);
        emm_ewrite(none);
        const std::vector<int32_t> before = vxfuzz::block_mark();
        uint32_t at = 0;
        xmd_setup(0, none, &at);
        emm_rel(none);
        const std::vector<int32_t> after = vxfuzz::block_mark();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(kept));
        std::sort(kept.begin(), kept.end());
    }
    auto bytes = [](const auto* p) { return std::string_view(reinterpret_cast<const char*>(p), sizeof *p); };
    vxfuzz::free_blocks_since(kept, {bytes(set_mmpb()), bytes(set_pmpb()), bytes(set_spb())}, "the setup load");
    *set_mmpb() = mm0;
    *set_pmpb() = pm0;
    *set_spb() = sp0;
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
