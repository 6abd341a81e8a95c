// Text streams as files and modules hand them in: the first byte gives the size of the link table
// (0..3), the rest is the stream. A stream that passes txt_validate must be safe for the functions
// that trust a validated stream: stepping element by element lands exactly on its end.
#include <cstdlib>
#include <vector>

#include "../../kernel/text/tests/textfix.h"
#include "fuzzkit.h"
#include "vxk/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    const uint32_t nsty = data[0] % 4;
    const uint8_t* p = data + 1;
    const uint32_t n = static_cast<uint32_t>(size - 1);
    if (txt_validate(p, n, nsty) != 0)
        return 0;
    for (uint32_t off = 0; off < n;) {
        const int32_t k = txt_fskip(p + off);
        if (k <= 0 || uint32_t(k) > n - off || txt_cfskip(p + off) > k || txt_asize(p + off) > k)
            std::abort();  // a validated stream stepped past its end
        txt_isize(p + off);
        txt_ctasc(p + off);
        txt_sty_depend(p + off, 0xFFFFFFFF);
        txt_rul_depend(p + off, 0xFFFFFFFF);
        off += uint32_t(k);
    }
    for (int32_t at = 0; at < int32_t(n); at = txt_chnext(p, at, int32_t(n))) {
        int32_t soff = 0;
        txt_analyze(p, at, 0, &soff);
        if (txt_chnext(p, at, int32_t(n)) <= at)
            break;
    }
    std::vector<char> buf(n + 1);
    int32_t len = 0;
    for (int32_t at = 0; at < int32_t(n) && len >= 0;) {
        txt_separate(p, at, int32_t(n), SEP_PARA | SEP_TAB | SEP_BYELEMENT | SEP_CPARA, buf.data(), &len);
        if (len <= 0)
            break;
        at += len;
    }
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using namespace tx;
    tx::Ruler full;
    full.tabs = {1000, ~2000};
    full.leaders = ".-.";
    full.hpb = true;
    const std::string two(1, '\2'), one(1, '\1');
    return {
        {"plain", one + "Plain text." + code(CC_PARA)},
        {"ruler_style", one + ruler() + style(0) + "Heading" + code(CC_PARA) + "Body" + code(CC_TAB) + "x"},
        {"full_ruler", one + full.bytes() + style(0) + "Tabs"},
        {"fields", one + field(CC_PGNUM, "12") + field(CC_DATE, "1.1.95") + code(CC_HYPH) + code(CC_HSPACE)},
        {"kerning", one + "A" + kern(1, 5, -5) + "V"},
        {"footnote", one + "Text" + footnote(style(0) + "note", "1") + "more"},
        {"index", one + index_entry(style(0) + "entry") + "word"},
        {"frames", two + style(0) + frame(1, 1000, 2000) + code(CC_PIPE)},
    };
}
