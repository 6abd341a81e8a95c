// A spelling or hyphenation dictionary file (VWB) as the dictionary dialog and the start-up load
// it, then used: its words walked both ways, looked up and hyphenated by their own positions,
// words of its alphabet added and deleted, and what was loaded saved and loaded again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "text/dictint.h"
#include "vxk/spelling.h"

namespace {

constexpr int kMaxSteps = 3000;

// A pattern table without patterns on the dictionary's alphabet: its file image is the header and
// nothing else, so a word the dictionary lacks goes to patterns that never hyphenate.
int32_t empty_patterns(const std::vector<uint8_t>& dic_file)
{
    const size_t n = size_t(uint8_t(dic_file[0])) << 8 | uint8_t(dic_file[1]);
    std::vector<uint8_t> f(dic_file.begin(), dic_file.begin() + sizeof(dic_header));
    f.resize(f.size() + n * 4 + n * n * 2, 0xFF);
    const int32_t h = pt_from_bytes(f.data(), f.size());
    return h > 0 ? h : 0;
}

void use(int32_t hdic, int32_t hpat, const char* word)
{
    int16_t l[SPH_LISTLEN], sw[SPH_LISTLEN], flag = 0;
    sph_wfind(hdic, word, l);
    if (hpat)
        sph_xhword(hdic, hpat, word, l, &flag, sw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VWB", data, size);
    const int32_t before = vxfuzz::live_blocks();
    int32_t h = 0;
    if (sph_dload(path.c_str(), &h) == 0) {
        if (h <= 0)
            std::abort();  // success without a dictionary
        std::vector<uint8_t> image;
        if (dict_to_bytes(h, &image) < 0)
            std::abort();
        const int32_t hp = empty_patterns(image);
        char w[SPH_WORDLEN] = "", last[SPH_WORDLEN] = "";
        int steps = 0;
        for (int32_t r = sph_wfirst(h, w); r == 0 && steps < kMaxSteps; r = sph_wnext(h, w, w), ++steps) {
            if (std::strlen(w) > size_t(kMaxWord))
                std::abort();
            use(h, hp, w);
            std::strcpy(last, w);
        }
        std::strcpy(w, last);
        for (steps = 0; steps < kMaxSteps && sph_wprev(h, w, w) == 0; ++steps)
            use(h, hp, w);

        // Words of its own alphabet: every character once, and the first few repeated.
        uint8_t chars[128];
        sph_dctab(h, nullptr, chars);
        std::string all;
        for (int c = 1; c < 128; ++c)
            if (chars[c] != 0xFF && chars[c] >= 32 && chars[c] != '+')
                all += char(itoc(chars[c]));
        for (size_t len : {size_t(1), size_t(2), size_t(3), size_t(7), all.size()}) {
            const std::string word = all.substr(0, std::min<size_t>(len, kMaxWord));
            for (const std::string& v : {word, word + word.substr(0, 2), word.substr(0, 2) + word})
                if (!v.empty() && v.size() <= size_t(kMaxWord)) {
                    sph_wadd(h, v.c_str());
                    sph_setureq(h, v.c_str());
                    use(h, hp, v.c_str());
                    char next[SPH_WORDLEN];
                    sph_wnext(h, v.c_str(), next);
                    sph_wprev(h, v.c_str(), next);
                    sph_wdel(h, v.c_str());
                }
        }

        // What was read can be written and read back.
        if (dict_to_bytes(h, &image) < 0)
            std::abort();
        const int32_t again = dict_from_bytes(image.data(), image.size());
        if (again <= 0)
            std::abort();
        sph_ddel(again);
        if (hp)
            sph_pdel(hp);
        sph_ddel(h);
    } else if (h != 0) {
        std::abort();  // a failed load hands out a handle
    }
    vxfuzz::expect_no_blocks_left(before, "a dictionary file");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto image = [](int32_t h) {
        std::vector<uint8_t> b;
        if (dict_to_bytes(h, &b) < 0)
            std::abort();
        sph_ddel(h);
        return std::string(b.begin(), b.end());
    };
    auto made = [](int32_t hpat, int16_t backtrack, std::initializer_list<const char*> words) {
        int32_t h = 0;
        if (sph_dcreate(&h, hpat, backtrack) < 0)
            std::abort();
        for (const char* w : words)
            sph_wadd(h, w);
        return h;
    };
    // Most on the small alphabet of a pattern table, whose files are small.
    const int32_t hp = pt_build(sp_alphabet("!'abcdefghijklmnopqrstuvwxyz\xE9\xFF"), {});
    const int32_t empty = made(hp, 0, {});
    const int32_t words = made(0, 0, {"a", "ab", "bank", "banker", "bans", "Zebra", "caf\xE9", "don't"});
    const int32_t compounds = made(hp, 1, {"Blumen+topf+erde", "strand+korb", "Erde", "ab", "b", "\xFF\xE9t\xE9"});

    // Every letter the files carry, as the shipped dictionaries have them.
    const int32_t hl = pt_build(sp_alphabet("!'abcdefghijklmnopqrstuvwxyz\x9C\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8"
                                            "\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFF"),
                                {});
    const int32_t letters = made(hl, 0, {"Stra\xDF" "e", "na\xEFve", "Zo\xEB", "\x9Fvette", "c\x9Cur", "\xC6sir"});
    sph_pdel(hl);

    // A hyphenation dictionary with positions and questions.
    const int32_t hyph = made(hp, 0, {"table"});
    sph_whadd(hyph, hp, "hy-phen-ation");
    sph_whadd(hyph, hp, "wa-ter+mel-on");
    sph_setureq(hyph, "record");
    sph_pdel(hp);
    return {
        {"empty", image(empty)},
        {"words", image(words)},
        {"compounds", image(compounds)},
        {"hyphenation", image(hyph)},
        {"letters", image(letters)},
    };
}
