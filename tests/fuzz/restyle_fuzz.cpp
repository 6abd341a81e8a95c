// Restyling as the style module and the text module's macros do it: the first part of the input
// builds a styled text (letters, paragraph ends, hyphenation points and style codes of up to four
// styles), the rest is a series of style changes, each a block (snapped to element boundaries),
// a style (one of six, so new entries come and old ones leave the table) and sometimes a refused
// allocation. After every change the text must pass the kernel's own text check and its link
// table must count exactly the codes that name each entry; a refused change leaves it byte for
// byte as it was.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../kernel/store/tests/fixture.h"
#include "../../kernel/text/tests/textfix.h"
#include "fuzzkit.h"
#include "restyle.h"
#include "vxk/text.h"

namespace {

using tx::code;
using tx::string;

constexpr int kStyles = 6;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "restyle: %s\n", what);
    std::abort();
}

// The element boundaries of a stream, its end included.
std::vector<int32_t> boundaries(const string& s)
{
    std::vector<int32_t> v;
    int32_t at = 0;
    while (at < int32_t(s.size())) {
        v.push_back(at);
        const int32_t k = txt_fskip(tx::u8(s) + at);
        if (k <= 0)
            fail("a checked text does not step");
        at += k;
    }
    v.push_back(at);
    return v;
}

void check(int32_t t)
{
    if (txt_tcheck(t) != 0)
        fail("the text check refuses the restyled text");
    const tx::LinkTable lt = tx::links_of(t);
    std::vector<uint32_t> use(lt.n.size());
    tx::count_codes(tx::stream_of(t), use);
    if (use != lt.n)
        fail("the link table does not count the codes");
    for (uint32_t n : lt.n)
        if (n == 0)
            fail("an entry of the link table is used by nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    void* scratch = nullptr;
    if (emm_init(0, 0, 0, &scratch) < 0)
        return 0;
    std::free(scratch);
    vxt::fail_allocation(0);

    int32_t sty[kStyles];
    for (int32_t& h : sty)
        if (dsm_ocreate(RK_STY, 0, &h) < 0)
            return 0;

    // The text: one byte an element, up to the first 0xFF.
    const uint32_t nlinks = 1 + data[0] % 4;
    size_t i = 1;
    string body;
    for (; i < size && data[i] != 0xFF; ++i) {
        const uint8_t b = data[i];
        switch (b % 8) {
        case 4: body += code(CC_PARA); break;
        case 5: body += tx::style((b >> 3) % nlinks); break;
        case 6: body += code(CC_HYPH); break;
        case 7: body += ' '; break;
        default: body += char('a' + b % 4); break;
        }
    }
    ++i;
    // Every entry named by at least one code, as texts come from the kernel.
    for (uint32_t k = 1; k < nlinks; ++k)
        body += tx::style(k) + "z";
    const std::vector<int32_t> links(sty, sty + nlinks);
    const int32_t t = tx::make_text(tx::ruler() + tx::style(0) + body, links);
    check(t);

    for (; i + 3 <= size; i += 3) {
        const string before = tx::stream_of(t);
        const tx::LinkTable links_before = tx::links_of(t);
        const std::vector<int32_t> at = boundaries(before);
        const size_t a = data[i] % at.size();
        const size_t b = a + data[i + 1] % (at.size() - a);
        const int32_t h = sty[(data[i + 2] & 0x7F) % kStyles];
        // A high bit refuses one of the next few allocations, to take the way back.
        if (data[i + 2] & 0x80)
            vxt::fail_allocation(1 + data[i + 1] % 8);
        MXFP_LE_CHANGE chg{};
        const int32_t r = restyle(t, at[a], at[b], -1, h, &chg);
        vxt::fail_allocation(0);
        if (r < 0) {
            if (tx::stream_of(t) != before || tx::links_of(t).h != links_before.h ||
                tx::links_of(t).n != links_before.n)
                fail("a refused change left the text changed");
        } else if (int32_t(tx::stream_of(t).size()) - int32_t(before.size()) != chg.nsize - chg.osize) {
            fail("the change record does not span the change");
        }
        check(t);
    }
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // Text bytes: 0 'a', 4 paragraph end, 5 | k << 3 style k, 6 hyphenation point, 7 blank.
    auto text = [](std::initializer_list<int> v) {
        string s;
        for (int b : v)
            s += char(b);
        return s + char(0xFF);
    };
    auto step = [](int a, int b, int style) { return string{char(a), char(b), char(style)}; };
    return {
        // A heading and a paragraph; the heading changed twice, the second block over the first's
        // closing code.
        {"two_changes", char(0) + text({0, 1, 2, 7, 3, 0, 4, 1, 2, 3, 0}) + step(2, 5, 1) + step(2, 6, 2)},
        // A paragraph with one word in a second style, changed whole.
        {"bold_word", char(1) + text({0, 7, 5 | 1 << 3, 1, 2, 5, 7, 3, 4, 0}) + step(2, 9, 2)},
        // Changes that fail on their way and are taken back.
        {"refused", char(2) + text({0, 5 | 1 << 3, 1, 5 | 2 << 3, 2, 5, 3, 4, 0}) + step(2, 8, 0x83) + step(1, 9, 0x84)},
        {"hyphens", char(0) + text({0, 6, 1, 6, 2, 7, 5, 3}) + step(3, 4, 1) + step(0, 9, 1) + step(4, 0, 3)},
    };
}
