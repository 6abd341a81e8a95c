// Colour table files (VFT) as the colour dialog loads them: the file read as a document of its
// type, its plane and colour lists merged into working copies of the program's lists, and all of
// it deleted again without a block left behind.
#include <cstdio>

#include "kernelkit.h"
#include "vxkernel.h"

namespace {

void load_and_merge(const std::string& path)
{
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    int32_t root = 0;
    if (dem_load(buf, FT_COLORTABLE, 0, &root, nullptr) != 0)
        return;
    const MMPB* mm = set_mmpb();
    int32_t fst = 0, pln = 0, pairs = 0;
    if (dsm_ocopy(mm->hplnlst, &pln, &pairs, CPT_ALL) == 0 && dsm_ocopy(mm->hfstlst, &fst, &pairs, CPT_ALL) == 0) {
        DOC d{};
        emm_get(root, 0, sizeof d, &d);
        const struct {
            int16_t kind;
            int32_t into, from;
        } merges[] = {{19, pln, d.plnlst}, {17, fst, d.fstlst}};
        for (const auto& m : merges) {
            if (!m.from)
                continue;
            BMFPB b{};
            b.hlold = m.into;
            b.hlnew = m.from;
            b.hdocnew = root;
            b.uflag = MRG_REPLACE;  // nobody to ask
            if (mrg_objlst(m.kind, &b, nullptr) < 0)
                break;
        }
    }
    dsm_pipe(pairs);
    for (int32_t h : {fst, pln, root})
        if (h)
            dsm_odelete(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VFT", data, size);
    load_and_merge(path);  // fonts named join the program's lists once
    const int32_t before = vxfuzz::live_blocks();
    load_and_merge(path);
    vxfuzz::expect_no_blocks_left(before, "a colour table load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    int32_t copy = 0;
    dsm_dcopy(vxfuzz::sample_document(), &copy, CPT_ALL, 0x1001);
    const std::string table = vxfuzz::saved_bytes("seed.vft", [&](const char* path) {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path);
        dem_save(buf, FT_COLORTABLE, copy, nullptr);
    });
    dsm_odelete(copy);
    return {{"table", table}};
}
