// dictconv: makes the dictionaries of a fresh installation with the kernel's own engine, at build
// time: a word list (one word a line, UTF-8) becomes the spelling dictionary, and hyphenation
// patterns (digits between letters, "." at the word's ends, UTF-8) the pattern table beside an
// empty hyphenation dictionary. Both dictionaries share the table's alphabet.
//
// Usage: dictconv WORDLIST PATTERNS FOLDER

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "text/dictint.h"
#include "vxk/memory.h"
#include "vxk/spelling.h"
#include "vxwin/strings.h"

namespace {

// "!", the apostrophe and every letter of code page 1252 that the dictionary files can carry: the
// files hold their characters in the Atari ST set, which has no s or z with caron, eth, thorn or y
// with acute. A letter's capital shares its code; the letters beyond z follow in code page order.
const char kLetters[] = "!'abcdefghijklmnopqrstuvwxyz"
                        "\x9C\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                        "\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFF";

// A line of UTF-8 in code page 1252; false for a line with characters the code page lacks.
bool to_cp1252(const std::string& line, std::string* out)
{
    *out = vxwin::utf8_to_cp1252(line, '\0');
    return out->find('\0') == std::string::npos;
}

bool in_alphabet(const dic_header& h, char c) { return sph_charcode(h.codetable, uint8_t(c)) != kNoChar; }

std::string path_in(const std::string& folder, const char* name) { return folder + "/" + name; }

int fail(const char* what, int32_t code)
{
    std::fprintf(stderr, "dictconv: %s failed (%d)\n", what, int(code));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dictconv WORDLIST PATTERNS FOLDER\n");
        return 2;
    }
    void* scratch = nullptr;
    if (emm_init(0, 0, 0, &scratch) < 0)
        return fail("the memory manager", -4);
    std::free(scratch);
    const dic_header h = sp_alphabet(kLetters);
    const std::string folder = argv[3];

    std::ifstream pin(argv[2]);
    if (!pin)
        return fail("reading the patterns", -72);
    std::vector<PatternSource> patterns;
    std::string line, text;
    int dropped = 0;
    int hyphenmin[2] = {0, 0};
    // The first line names the file's character set.
    for (bool first = true; std::getline(pin, line); first = false) {
        // The least characters before and after a hyphen that the patterns were made for.
        for (int i = 0; i < 2; ++i) {
            const std::string key = i == 0 ? "LEFTHYPHENMIN " : "RIGHTHYPHENMIN ";
            if (line.compare(0, key.size(), key) == 0)
                hyphenmin[i] = std::clamp(std::atoi(line.c_str() + key.size()), 0, 63);
        }
        if (first || line.empty() || line.find(' ') != std::string::npos || line[0] == '%')
            continue;
        PatternSource p;
        bool ok = to_cp1252(line, &text);
        if (ok) {
            p = pattern_of(text);
            ok = std::all_of(p.chars.begin(), p.chars.end(), [&](char c) { return in_alphabet(h, c); });
        }
        if (ok && p.chars.size() >= 2)
            patterns.push_back(std::move(p));
        else
            ++dropped;
    }
    const size_t npatterns = patterns.size();
    const int32_t hpat = pt_build(h, std::move(patterns));
    if (hpat < 0)
        return fail("building the pattern table", hpat);
    int32_t r = pt_sethyphenmin(hpat, uint8_t(hyphenmin[0]), uint8_t(hyphenmin[1]));
    if (r >= 0)
        r = sph_psave(path_in(folder, "english.VHP").c_str(), hpat);
    if (r < 0)
        return fail("saving english.VHP", r);

    int32_t hdic = 0;
    if ((r = sph_dcreate(&hdic, hpat, 0)) < 0 || (r = sph_dsave(path_in(folder, "english.vwb").c_str(), hdic)) < 0)
        return fail("making english.vwb", r);

    int32_t hspell = 0;
    if ((r = sph_dcreate(&hspell, hpat, 0)) < 0)
        return fail("making the spelling dictionary", r);
    std::ifstream win(argv[1]);
    if (!win)
        return fail("reading the word list", -72);
    int words = 0, refused = 0;
    while (std::getline(win, line)) {
        if (line.empty())
            continue;
        if (to_cp1252(line, &text) && sph_wadd(hspell, text.c_str()) == 0)
            ++words;
        else
            ++refused;
    }
    if ((r = sph_dsave(path_in(folder, "english-spelling.vwb").c_str(), hspell)) < 0)
        return fail("saving english-spelling.vwb", r);
    sph_ddel(hspell);
    sph_ddel(hdic);
    sph_pdel(hpat);
    std::printf("dictconv: %zu patterns (%d dropped), %d words (%d refused)\n", npatterns, dropped, words, refused);
    return 0;
}
