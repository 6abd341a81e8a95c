// The kerning tables of an outline-font file (zone table, pair tables) read into a converted font,
// then asked for the distances of character pairs, so that tables that were taken are also used.
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "vxkernel.h"
#include "vxwin.h"

namespace {

// A converted font as measuring leaves it: metric lines set, no tables yet.
int32_t measured_font()
{
    FNT f{};
    f.hd.type = RK_FNT;
    f.hd.stype = 1;
    f.hd.sstat = FNT_SLOADED | FNT_SCONVERTED;
    f.nchr = 224;
    f.dheight = 16000;
    f.baseline = 12000;
    // The two names lie straight behind the FNT, each with its closing zero: sizeof names is 10,
    // five bytes for "Face" and five for "file".
    f.anoff = sizeof(FNT);
    const char names[] = "Face\0file";
    int32_t h = 0;
    void* p = nullptr;
    if (dsm_ocreate(RK_FNT, 1, &h) < 0 || emm_resz(h, sizeof f + sizeof names, &p) < 0)
        std::abort();
    // Starts at offset 0 and so replaces the header dsm_ocreate wrote, which is why the hd fields
    // are filled in by hand above.
    emm_put(h, 0, sizeof f, &f);
    emm_put(h, sizeof f, sizeof names, names);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    // One entry for each of the font's 224 characters. Origins run from 0 to 12000, the font's
    // baseline, and box heights from 0 to 4200; as 13 and 7 share no factor, 91 different pairs
    // come before the first repeat.
    static std::vector<GLYPHMETRICS> gm = [] {
        std::vector<GLYPHMETRICS> v(224);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i].gmptGlyphOrigin.y = LONG(1000 * (i % 13));
            v[i].gmBlackBoxY = UINT(700 * (i % 7));
        }
        return v;
    }();
    const std::string path = vxfuzz::put_file("FUZZ.VFN", data, size);
    // Counted before the font is made, so the font and whatever reading the tables allocated must
    // be gone again at the check below.
    const int32_t before = vxfuzz::live_blocks();
    const int32_t h = measured_font();
    if (vfn_gkerntab(h, path.c_str(), gm.data()) == 0) {
        for (uint8_t a : {uint8_t('A'), uint8_t('V'), uint8_t('1'), uint8_t('2'), uint8_t(' '), uint8_t(0xFF)})
            for (uint8_t b : {uint8_t('A'), uint8_t('V'), uint8_t('!'), uint8_t('2')})
                for (uint32_t mode : {KRN_ZONES, KRN_ZONES | KRN_NUMERIC, KRN_EXTENTS, 0u}) {
                    // Characters go in as their distance from the space: ' ' is 0, 'A' is 33 and
                    // 0xFF is 223, the last of 224, so both ends of the range are asked for.
                    FKD l{int16_t(a - 32), h, 256, 256, 0}, r{int16_t(b - 32), h, 256, 256, 0};
                    int32_t d = 0;
                    fnt_kern(&l, &r, mode, &d);
                }
    }
    dsm_odelete(h);
    vxfuzz::expect_no_blocks_left(before, "a kerning table");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto be16 = [](uint32_t v) { return std::string{char(v >> 8), char(v)}; };
    auto be32 = [&](uint32_t v) { return be16(v >> 16) + be16(v); };
    auto vfn = [&](const std::string& records) { return std::string(16, 'h') + be32(0) + records; };
    const std::string head = be16(0) + be16(3) + be16(0) + be16(100) + be16(1) + std::string(112, 'x') + be16(2) + be16(0) +
                             be16(16) + be16(3) + "bitmap" + be16(3) + be16(1000) + be16(0) + be16(1) + be16(2) + be16(0) +
                             be16(3) + std::string(10, 'y') + be16(1) + std::string(8, 'z') + be16(0);
    // The 3 matches the three groups of 16 bytes that follow; the first holds 10 to 17 and 68 to
    // 75.
    std::string zones = be16(4) + be16(3);
    for (int g = 0; g < 3; ++g)
        for (int z = 0; z < 16; ++z)
            zones += char(z < 8 ? 10 + g * 5 + z : 60 + g * 10 + z);
    const std::string glyphs = be16(5) + be32(0) + be16(3) + be32(0) + be32(0xFFFFFFFF) + be32(10) + be16(6) + be16(0) +
                               be32(4) + "data";
    // The byte strings need their explicit lengths: without them the first would end at its
    // leading zero and add nothing, and the second would lose its last two bytes.
    const std::string pairs = be16(8) + be16(3) + be16(0) + be16(0xFFFF) + be16(3) + be16(3) + std::string("\0\5\0", 3) +
                              be16(4) + std::string("\5\310\0\0", 4);
    const std::string empty_pairs = be16(8) + be16(0) + be16(0) + be16(0);
    const std::string end = be16(0xFFFF);
    return {
        {"head", vfn(head + end)},
        {"zones", vfn(head + zones + end)},
        {"all_tables", vfn(head + zones + glyphs + be16(7) + be16(2) + "abcd" + be16(9) + be16(0) + pairs + end)},
        {"empty_pair_tables", vfn(head + zones + empty_pairs + end)},
    };
}
