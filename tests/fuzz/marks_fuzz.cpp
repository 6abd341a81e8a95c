// The printer's marks list a document keeps (its '_VEL' module data: "LPVF", a count and the
// records), drawn around a page upright and turned with an overlap edge. Whatever the block
// holds, the marks are drawn from it or from the default list, the marks' own document goes, the
// document current before is current again and nothing is left behind.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "output/tests/memraster.h"
#include "vxkernel.h"
#include "vxk/printer.h"

namespace {

constexpr int kW = 120, kH = 150;       // 50 dpi: a pixel is 0.508 mm
constexpr int32_t kMm = 10000;          // base units
constexpr CLR kPage{25, 25, 70, 100};  // bands of about 12 mm

struct Setup {
    int32_t hdoc = 0, hfplo = 0, hplnlst = 0, hxmd = 0;
    std::vector<uint8_t> scratch;
};

void must(bool ok)
{
    if (!ok)
        std::abort();
}

Setup& setup()
{
    static Setup s = [] {
        Setup s;
        vxfuzz::start_kernel();
        must(pgm_init() == 0);
        s.hdoc = vxfuzz::sample_document();
        must(pgm_nwalloc(int32_t(vx_fourcc("_DEM")), 0, s.hdoc, 0, nullptr) >= 0);
        must(pgm_schdoc(s.hdoc) >= 0 && pgm_env(s.hdoc, 0) >= 0);
        int32_t page = 0;
        must(pgm_ghpgh(0, s.hdoc, 0, &page, nullptr) >= 0 && pgm_hplo(page, &s.hfplo, nullptr) >= 0);
        PLO p{};
        must(emm_get(s.hfplo, 0, sizeof p, &p) >= 0);
        p.lmarg = p.rmarg = p.tmarg = p.bmarg = 12 * kMm;
        p.xspace = 6 * kMm;
        p.yspace = 1500;
        p.frsxoff = 0;
        p.hd.sstat = uint8_t((p.hd.sstat & 0x80) | 0x0F);  // every kind of mark shown
        must(emm_put(s.hfplo, 0, sizeof p, &p) >= 0);
        DOC d{};
        must(emm_get(s.hdoc, 0, sizeof d, &d) >= 0);
        s.hplnlst = d.plnlst;
        must(dsm_ocreate(RK_XMD, 0, &s.hxmd) >= 0);
        XMD x{};
        must(emm_get(s.hxmd, 0, sizeof x, &x) >= 0);
        x.id = int32_t(vx_fourcc("_VEL"));
        x.ctype = 2;
        must(emm_put(s.hxmd, 0, sizeof x, &x) >= 0 && dsm_link(s.hxmd, d.dxmdlst) >= 0);
        // Page output draws in the program's scratch memory.
        ofx::start_scratch(s.scratch, 262144);
        return s;
    }();
    return s;
}

// The module data's body after its header becomes the input.
void put_block(const uint8_t* data, size_t size)
{
    const Setup& s = setup();
    must(emm_resz(s.hxmd, uint32_t(sizeof(XMD) + size), nullptr) >= 0);
    must(!size || emm_put(s.hxmd, sizeof(XMD), uint32_t(size), data) >= 0);
}

void draw(uint32_t vis, uint32_t flags)
{
    const Setup& s = setup();
    ofx::Raster target(kW, kH, 50000);
    CLR clip{0, 0, kW, kH}, area = kPage;
    const int32_t r = pgo_border(s.hfplo, s.hplnlst, &target.o, &clip, &area, vis, 0, flags, nullptr);
    uint32_t n = 0;
    int32_t current = 0;
    // The marks list drawn or refused for the defaults: no failure of its own; the marks' document
    // is gone and the page's document current again.
    must(r == 0 && pgm_ndoc(&n) >= 0 && n == 1 && pgm_hw(-1, &current, nullptr) >= 0 && current == s.hdoc);
}

void run(const uint8_t* data, size_t size)
{
    put_block(data, size);
    draw(0x40FFF | 0x30000 | 0x1000, 0);  // upright, the overlap edge at the top
    draw(0x40FFF | 0x30000 | 0x4000, 1);  // turned, the overlap edge at the right
}

std::string block(const std::vector<LAYITEM>& items, int32_t count)
{
    std::string b("LPVF", 4);
    b.append(reinterpret_cast<const char*>(&count), 4);
    b.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(LAYITEM));
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    // A first drawing makes the caches that stay (fonts, glyphs): they are not the list's.
    static const bool warm = [] {
        run(nullptr, 0);
        return true;
    }();
    (void)warm;
    const int32_t before = vxfuzz::live_blocks();
    run(data, size);
    vxfuzz::expect_no_blocks_left(before, "printer's marks");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<LAYITEM> every;
    for (int s = 0; s < 8; ++s)
        every.push_back(LAYITEM{1, s * 60000, -100000, s < 4 ? s : 4 + s % 6, s, ""});
    for (int f = 0; f < 10; ++f)
        every.push_back(LAYITEM{2, 200000 + f * 30000, f % 2 ? -40000 : 500000, f, 0, ""});
    every.push_back(LAYITEM{3, -90000, 100000, 1, 0, ""});
    every.push_back(LAYITEM{3, 100000, -60000, 0, 0, ""});
    every.push_back(LAYITEM{4, 300000, -45000, 0, 0, "%D %T %F %N %X %"});
    every.push_back(LAYITEM{4, 640000, 300000, 1, 0, "Side"});
    LAYITEM full = LAYITEM{4, 100000, 760000, 0, 0, ""};
    std::memset(full.label, '%', sizeof full.label);  // no ending zero, every character a field sign
    every.push_back(full);
    std::vector<LAYITEM> defaults;
    for (int32_t type : {1, 2})
        for (int32_t corner = 0; corner < 4; ++corner)
            defaults.push_back(LAYITEM{type, 0, 0, corner, type == 1, ""});
    return {
        {"defaults", block(defaults, int32_t(defaults.size()))},
        {"every_kind", block(every, int32_t(every.size()))},
        {"count_beyond_block", block({LAYITEM{1, 0, 0, 0, 3, ""}}, 2)},
        {"negative_count", block({}, -1)},
        {"no_magic", std::string("LPVX\1\0\0\0", 8) + std::string(sizeof(LAYITEM), '\1')},
        {"short", std::string("LPV", 3)},
    };
}
