// The line records of a formatted-lines object, as a document brings them, analysed against a text
// the way page output and a frame's covered area read them: every record with every table asked
// for, walking by the records' own lengths.
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "vxkernel.h"

namespace {

std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v); }
std::string code(uint8_t c) { return std::string(1, char(c)); }
std::string style(uint32_t i) { return code(CC_STYLE) + '\0' + be32(i); }

// A ruler with a plain and a leader tab stop, dots as leaders and hyphenation between c and k.
std::string ruler()
{
    std::string body = be16(0xFE | RUL_HPB) + be16(0);
    for (int i = 0; i < 6; ++i)
        body += be32(0);
    body += be16(2) + be32(0) + be32(0) + be32(20000) + be32(uint32_t(~60000)) + "." + be16(0) + be16(0) + be16(0) +
            be16(0) + be32(1) + be32(0);
    return code(CC_RULER) + '\1' + be16(uint32_t(4 + body.size())) + body;
}

// Every kind of element the line setter writes records for: styles with underline, shadow and
// right-to-left runs, tabs and leaders, a hyphenation point between c and k, a drop capital and an
// inline frame.
struct Sample {
    int32_t text = 0;
    int32_t frame = 0;
};

Sample make_sample()
{
    Sample s;
    int32_t fntlst = 0;
    dom_fntlh(&fntlst, nullptr);
    auto new_style = [](uint32_t flags, uint32_t size) {
        STYD sd{};
        sd.flags = flags | KRN_ZONES;
        sd.fheight = size;
        sd.confac = 100000;
        sd.uwidth = 300;
        sd.shadx = sd.shady = 500;
        sd.shdir = 8;
        int32_t h = 0;
        if (dsm_ocreate(RK_STY, 1, &h) < 0)
            std::abort();
        emm_put(h, sizeof(GSH), sizeof sd, &sd);
        return h;
    };
    const std::vector<int32_t> links = {new_style(0, 4000), new_style(STF_UNDERLINE | STF_SHADOW | STF_OUTLINE, 4000),
                                        new_style(0x20000, 4000), new_style(STF_UNDERLINE | 0x10000, 12000)};
    if (dsm_ocreate(RK_FRH, 1, &s.frame) < 0 || dsm_ocreate(RK_TXT, 0, &s.text) < 0)
        std::abort();
    for (int32_t l : links) {
        uint32_t idx = 0;
        dsm_alink(l, s.text, &idx);
    }
    uint32_t idx = 0;
    dsm_alink(s.frame, s.text, &idx);
    const std::string frame = code(CC_FRAME) + '\0' + be32(4) + be32(0) + be32(3000) + be32(0);
    const std::string stream = ruler() + style(3) + code(CC_RESVD1) + '\0' + be16(8) + '\2' + '\0' + be32(0) +
                               be32(400) + "AB" + style(0) + "Zuc" + code(CC_HYPH) + "ker AB \t12 " + style(1) +
                               "MT\tA" + style(2) + "Vo" + style(0) + " 3" + code(CC_PARA) + "T" + frame;
    uint32_t size = 0;
    emm_size(s.text, &size);
    emm_ins(s.text, size, uint32_t(stream.size()), nullptr);
    emm_put(s.text, size, uint32_t(stream.size()), stream.data());
    return s;
}

Sample& sample()
{
    static Sample s = make_sample();
    return s;
}

LFPB block(int32_t hlds, uint32_t width)
{
    LFPB p{};
    p.box = CLR{0, 0, width, 0x7FFFFFFF};
    p.htxt = sample().text;
    p.hlds = hlds;
    p.fr_width = int32_t(width);
    dom_fntlh(&p.hfntlst, nullptr);
    p.roffset = p.soffset = p.lastrul = p.laststy = -1;
    p.loffset = sizeof(LDS);
    p.lflags = LF_PARAEND;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const Sample& s = sample();
    const int32_t before = vxfuzz::live_blocks();
    // The input is the object behind its store header.
    int32_t hlds = 0;
    if (dsm_ocreate(RK_LDS, 0, &hlds) < 0 || emm_resz(hlds, uint32_t(sizeof(GSH) + size), nullptr) < 0)
        std::abort();
    if (size)
        emm_put(hlds, sizeof(GSH), uint32_t(size), data);
    void* pl = nullptr;
    uint32_t ls = 0;
    uint8_t* pt = nullptr;
    if (emm_write(hlds, &pl, &ls) < 0 || x_txtinfo(s.text, &pt, nullptr, nullptr, 0) < 0)
        std::abort();
    LFPB lf = block(hlds, 0);
    auto* base = static_cast<uint8_t*>(pl);
    uint32_t flags = LNS_BOXES | LNS_SHADOW | LNS_CHARS | LNS_UNDERLINES | LNS_INLINE;
    for (uint32_t pos = sizeof(LDS); ls >= sizeof(LDS) && pos + sizeof(LDSD) <= ls;) {
        uint32_t len;
        std::memcpy(&len, base + pos, 4);
        if (len < sizeof(LDSD) || len > ls - pos)
            break;
        LNSEP sep;
        CHRS last;
        if (tfm_lnsep(static_cast<LDS*>(pl), reinterpret_cast<LDSD*>(base + pos), pt, flags, &lf, &last, &sep,
                      nullptr) == 0)
            for (int32_t h : {sep.hchrtab, sep.hbulst, sep.hfulst, sep.hsflst})
                if (h)
                    emm_rel(h);
        flags ^= LNS_SHADOWED;
        pos += len;
    }
    emm_eread(s.text);
    emm_ewrite(hlds);
    dsm_odelete(hlds);
    vxfuzz::expect_no_blocks_left(before, "a line record");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    start_kernel();
    std::vector<Seed> out;
    // The sample text set by the line setter at three widths.
    for (uint32_t width : {400000u, 40000u, 12000u}) {
        int32_t hlds = 0;
        const int32_t start = 0;
        if (dsm_ocreate(RK_LDS, 0, &hlds) < 0 || emm_put(hlds, offsetof(LDS, txtstart), 4, &start) < 0)
            std::abort();
        LFPB p = block(hlds, width);
        for (int i = 0; i < 50; ++i) {
            p.lflags |= LF_ROWSTART;
            // Over-long words are cut, so that narrow widths still give lines.
            if (tfm_line(&p, [](CCHPB*) { return int32_t{0}; }, nullptr) != 0)
                break;
        }
        uint32_t n = 0;
        emm_size(hlds, &n);
        std::string b(n, '\0');
        emm_get(hlds, 0, n, b.data());
        out.push_back({"lines_" + std::to_string(width), b.substr(sizeof(GSH))});
        dsm_odelete(hlds);
    }
    return out;
}
