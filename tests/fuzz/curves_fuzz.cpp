// Curve files and separation settings, read by the colour modules: the first byte chooses the
// reader, the rest is its input.
//   0  the default separation curves file, read when the separation module starts;
//   1  the output curves file, read when the linearisation module starts, then handed over;
//   2  a separation settings segment as a document holds it, used to separate a pixel and a colour.
// The modules are the staged ones, loaded through the kernel as the program loads them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernelkit.h"
#include "runtime/modload.h"
#include "vxkernel.h"
#include "vxk/container.h"
#include "vxk/modules.h"
#include "vxk/raster.h"

namespace {

constexpr int kColourTablePath = 17, kOutputCurvePath = 9;
constexpr uint32_t kSeparation = 0x78434F4C;  // 'xCOL'
constexpr uint32_t kLinear = 0x78544C54;      // 'xTLT'

void run(uint8_t which, const uint8_t* data, size_t size);

// Once per process: the module table (for the linearisation module's bar place), the curve paths
// in the scratch folder, and the module list (the setup's modules are not staged there); each
// run then loads its modules and ends them all.
void start_modules()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    vxfuzz::start_kernel();
    if (evn_init() < 0)
        std::abort();
    SPB* spb = set_spb();
    for (int p : {kColourTablePath, kOutputCurvePath})
        std::snprintf(spb->paths[p], sizeof spb->paths[p], "%s", vxfuzz::scratch().c_str());
    if (xmd_init() < 0)
        std::abort();
    xmd_exit();
    // The kernel's tables for modules and their output curves grow on first use and stay.
    for (uint8_t which = 0; which < 3; ++which)
        run(which, nullptr, 0);
}

int32_t load(const char* file, uint32_t xid)
{
    if (load_mod((std::string(VX_MODULE_DIR) + "/" + file).c_str(), 0, 0, 1, 0) != 1)
        return 0;
    return evn_mfind(xid, nullptr);
}

// The module's plate value of one pixel and of one colour with the settings seg.
void separate(int32_t sep, int32_t seg)
{
    uint8_t pix[8] = {0, 200, 120, 60, 0, 10, 20, 30}, out[8] = {};
    ORD o{};
    o.mode = 3;
    o.flags = 8;
    MXFP_CS_SEP s{};
    s.hfxmd = seg;
    s.pord = &o;
    s.src = reinterpret_cast<COLDEF*>(pix);
    s.swidth = 8;
    s.window = CLR{0, 0, 2, 1};
    s.dst = out;
    for (int32_t plate : {0, 3}) {
        o.docplane = plate;
        xmd_xfunc(sep, 1, &s);
    }
    int32_t hcds = 0;
    if (dsm_ocreate(RK_CDS, 0, &hcds) < 0)
        return;
    s.hcds = hcds;
    xmd_xfunc(sep, 1, &s);
    dsm_odelete(hcds);
}

// The default settings the separation module made at its start.
int32_t default_settings()
{
    int32_t seg = 0;
    return dsm_lstsub(set_mmpb()->dxmdlst, 0, &seg) >= 0 ? seg : 0;
}

// Reader `which` over the input: the modules loaded, used and ended again.
void run(uint8_t which, const uint8_t* data, size_t size)
{
    std::remove((vxfuzz::scratch() / "COL_SEP.VK7").c_str());
    std::remove((vxfuzz::scratch() / "DEFLIN.VK4").c_str());
    if (which == 0)
        vxfuzz::put_file("COL_SEP.VK7", data, size);
    else if (which == 1)
        vxfuzz::put_file("DEFLIN.VK4", data, size);
    const int32_t sep = load("separation.vxm", kSeparation);
    if (!sep)
        std::abort();
    if (which == 0) {
        separate(sep, default_settings());
    } else if (which == 1) {
        const int32_t lin = load("linear.vxm", kLinear);
        if (!lin)
            std::abort();
        MXFP_TLTLIST q{3, -1, 0};
        xmd_xfunc(lin, 1, &q);
        ras_update();
        separate(sep, 0);
    } else {
        const std::string path = vxfuzz::put_file("SETTINGS.VXC", data, size);
        int32_t seg = 0;
        if (dsm_xload(path.c_str(), 0, &seg) == 0) {
            separate(sep, seg);
            dsm_odelete(seg);
        }
    }
    xmd_exit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    start_modules();
    const int32_t before = vxfuzz::live_blocks();
    run(data[0] % 3, data + 1, size - 1);
    vxfuzz::expect_no_blocks_left(before, "the colour modules");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    start_modules();
    // A list of n tone tables, table i falling by i + 1; one with its curve points behind it.
    auto curves = [](int n) {
        int32_t list = 0;
        dsm_ocreate(RK_GSL, RK_TLT, &list);
        for (int i = 0; i < n; ++i) {
            int32_t c = 0;
            dsm_ocreate(RK_TLT, 0, &c);
            uint8_t e[256];
            for (int v = 0; v < 256; ++v)
                e[v] = uint8_t(255 - v / (i + 1));
            emm_put(c, sizeof(TLT), sizeof e, e);
            if (i == 1) {
                const uint8_t ext[12] = {0, 0, 64, 70, 195, 190, 255, 255, 0, 0, 1, 0};
                emm_resz(c, sizeof(TLT) + 256 + 12, nullptr);
                emm_put(c, sizeof(TLT) + 256, sizeof ext, ext);
                TLT t{};
                emm_get(c, 0, sizeof t, &t);
                t.hd.sstat |= 0x80;
                emm_put(c, 0, sizeof t, &t);
            }
            dsm_link(c, list);
        }
        return list;
    };
    auto bytes = [](char which, int32_t root, uint32_t tag) {
        const std::string saved =
            vxfuzz::saved_bytes("seed.vxc", [&](const char* path) { dsm_xsave(path, tag, root); });
        dsm_odelete(root);
        return std::string(1, which) + saved;
    };
    std::vector<vxfuzz::Seed> out;
    out.push_back({"separation_curves", bytes(0, curves(7), 0x374B5346)});
    out.push_back({"output_curves", bytes(1, curves(4), 0x564B4C34)});
    // The settings a document carries: the module's default segment holding the seven curves.
    vxfuzz::put_file("COL_SEP.VK7", out[0].bytes.substr(1));
    if (load("separation.vxm", kSeparation)) {
        int32_t copy = 0;
        if (dsm_ocopy(default_settings(), &copy, nullptr, 4) >= 0)
            out.push_back({"settings", bytes(2, copy, 0x53434F53)});
    }
    xmd_exit();
    std::remove((vxfuzz::scratch() / "COL_SEP.VK7").c_str());
    return out;
}
