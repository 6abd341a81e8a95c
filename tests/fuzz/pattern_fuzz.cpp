// A hyphenation pattern file (VHP) as the start-up and the dictionary dialog load it, then used:
// an empty hyphenation dictionary made on its alphabet, words of that alphabet of every length
// hyphenated and entered with positions, and what was loaded saved and loaded again.
#include <cstdlib>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "text/dictint.h"
#include "vxk/spelling.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VHP", data, size);
    const int32_t before = vxfuzz::live_blocks();
    int32_t hp = 0;
    if (sph_pload(path.c_str(), &hp) == 0) {
        if (hp <= 0)
            std::abort();  // success without a table
        int32_t hd = 0;
        if (sph_dcreate(&hd, hp, 0) < 0)
            std::abort();
        uint8_t chars[128];
        sph_dctab(hd, nullptr, chars);
        std::string all;
        for (int c = 1; c < 128; ++c)
            if (chars[c] != 0xFF && chars[c] >= 32 && chars[c] != '!' && chars[c] != '-' && chars[c] != '+')
                all += char(chars[c]);
        int16_t l[SPH_LISTLEN], sw[SPH_LISTLEN], flag = 0;
        for (size_t from = 0; from < all.size(); ++from) {
            std::string word;
            for (size_t k = 0; k < size_t(kMaxWord); ++k) {
                word += all[(from + k * 7) % all.size()];
                const int32_t r = sph_xhword(hd, hp, word.c_str(), l, &flag, sw);
                if (r == 0 && (l[0] < 0 || l[0] > kMaxPositions))
                    std::abort();  // a count beyond the list
                if (r == 0)
                    for (int i = 1; i <= l[0]; ++i)
                        if (l[i] < 1 || l[i] >= int16_t(word.size()) || (i > 1 && l[i] <= l[i - 1]))
                            std::abort();  // a position outside the word or out of order
            }
            // Its first five characters entered with a hyphen after the second, unless the patterns
            // say so already (that asks the user to take note, for nothing here).
            const std::string five = word.substr(0, 5);
            if (five.size() == 5 && !(sph_hword(hd, hp, five.c_str(), l) == 0 && l[0] == 1 && l[1] == 2))
                sph_whadd(hd, hp, (five.substr(0, 2) + "-" + five.substr(2)).c_str());
        }

        // What was read can be written and read back, unless its blocks outgrow a hash table.
        std::vector<uint8_t> image;
        const int32_t saved = pt_to_bytes(hp, &image);
        if (saved >= 0) {
            const int32_t again = pt_from_bytes(image.data(), image.size());
            if (again <= 0)
                std::abort();
            sph_pdel(again);
        } else if (saved != SP_HASHOVF) {
            std::abort();
        }
        sph_ddel(hd);
        sph_pdel(hp);
    } else if (hp != 0) {
        std::abort();  // a failed load hands out a handle
    }
    vxfuzz::expect_no_blocks_left(before, "a pattern file");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto table = [](const char* letters, std::initializer_list<const char*> texts) {
        std::vector<PatternSource> ps;
        for (const char* t : texts)
            ps.push_back(pattern_of(t));
        const int32_t h = pt_build(sp_alphabet(letters), ps);
        std::vector<uint8_t> b;
        if (h <= 0 || pt_to_bytes(h, &b) < 0)
            std::abort();
        sph_pdel(h);
        return std::string(b.begin(), b.end());
    };
    const char* letters = "!'abcdefghijklmnopqrstuvwxyz";
    return {
        {"empty", table(letters, {})},
        {"small", table(letters, {".ab1c", "b1c", "b2d", "bc3d", "c1d.", "b1a", "a1n", "n1k"})},
        {"english_like", table(letters, {".hy3ph", "he2n", "hena4", "hen5at", "1na", "n2at", "1tio", "2io", "o2n",
                                         "4m1p", "1ta", "a1b", "3le.", "e1r", "1wa", "ter1m", "2l1l", ".un1", "'1s"})},
        {"accents", table("!abcdefghijklmnopqrstuvwxyz\xE0\xE9\xFC\xFF", {"\xE9" "1t\xE9", "1\xFC" "b", "\xFF" "1a", ".\xE0" "2"})},
    };
}
