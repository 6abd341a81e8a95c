// The formatted lines of the middle frame of a chain, as a document brings them, set through the
// chain's formatter: from that frame, and from the frame behind it. Whatever the records hold,
// every frame's records walk cleanly afterwards and from the frame set on each frame's text
// follows on from the one before.
#include <cstdio>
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

// Three frames of one text: paragraphs in two styles with a drop capital, hyphenation points and
// a pipe to the next frame.
struct Chain {
    int32_t text = 0;
    int32_t frames[3] = {};
    int32_t lds[3] = {};
};

constexpr uint32_t kWidth = 60000, kHeight = 40000;

void set_width(int32_t hfrh, uint32_t w)
{
    if (emm_put(hfrh, offsetof(FRH, width), 4, &w) < 0)
        std::abort();
}

Chain make_chain()
{
    Chain c;
    auto new_style = [](uint32_t size) {
        STYD sd{};
        sd.flags = KRN_ZONES;
        sd.fheight = size;
        sd.confac = 100000;
        int32_t h = 0;
        if (dsm_ocreate(RK_STY, 1, &h) < 0 || emm_put(h, sizeof(GSH), sizeof sd, &sd) < 0)
            std::abort();
        return h;
    };
    if (dsm_ocreate(RK_TXT, 0, &c.text) < 0)
        std::abort();
    for (uint32_t size : {4000u, 9000u}) {
        uint32_t idx = 0;
        if (dsm_alink(new_style(size), c.text, &idx) < 0)
            std::abort();
    }
    std::string ruler = be16(0xFE | RUL_HPB) + be16(0);
    for (int i = 0; i < 6; ++i)
        ruler += be32(0);
    ruler += be16(0) + be32(0) + be32(0) + be16(1) + be16(1) + be16(2) + be16(1) + be32(0) + be32(0);
    std::string stream = code(CC_RULER) + '\0' + be16(uint32_t(4 + ruler.size())) + ruler + style(0) +
                         code(CC_RESVD1) + '\0' + be16(8) + '\2' + '\0' + be32(0) + be32(400);
    for (int p = 0; p < 6; ++p) {
        for (int w = 0; w < 12; ++w)
            stream += std::string(w ? " " : "") + "Ver" + code(CC_HYPH) + "bum" + (w % 5 == 4 ? style(1) + "Q" + style(0) : "");
        stream += code(p == 2 ? CC_PIPE : CC_PARA);
    }
    uint32_t size = 0;
    if (emm_size(c.text, &size) < 0 || emm_ins(c.text, size, uint32_t(stream.size()), nullptr) < 0 ||
        emm_put(c.text, size, uint32_t(stream.size()), stream.data()) < 0)
        std::abort();
    for (int i = 0; i < 3; ++i) {
        int32_t f = 0, ftx = 0;
        if (dsm_ocreate(RK_FRH, 1, &f) < 0 || dsm_ocreate(RK_FTX, 1, &ftx) < 0 || dsm_link(ftx, f) < 0 ||
            dsm_link(c.text, ftx) < 0 || dsm_ocreate(RK_LDS, 0, &c.lds[i]) < 0 || dsm_link(c.lds[i], ftx) < 0)
            std::abort();
        set_width(f, kWidth);
        if (emm_put(f, offsetof(FRH, height), 4, &kHeight) < 0)
            std::abort();
        c.frames[i] = f;
        if (i) {
            int32_t prev = 0;
            if (dom_frdata(c.frames[i - 1], &prev) < 0 || emm_put(prev, offsetof(FTX, pipe_fto), 4, &f) < 0 ||
                emm_put(ftx, offsetof(FTX, pipe_ffrom), 4, &c.frames[i - 1]) < 0)
                std::abort();
        }
    }
    return c;
}

Chain& chain()
{
    static Chain c = make_chain();
    return c;
}

int32_t set_chain(int32_t from)
{
    FCD fcd{};
    return tfm_format(nullptr, from, 0, -1, -1, -1, 0, &fcd, nullptr, nullptr);
}

// Every frame's lines as the formatter set them on the sound chain. Each input starts from them,
// so that no outcome depends on what earlier inputs left behind.
struct Clean {
    std::string lines[3];
};

std::string block_bytes(int32_t h)
{
    uint32_t n = 0;
    if (emm_size(h, &n) < 0)
        std::abort();
    std::string b(n, '\0');
    if (n && emm_get(h, 0, n, b.data()) < 0)
        std::abort();
    return b;
}

const Clean& clean()
{
    static const Clean k = [] {
        const Chain& c = chain();
        if (set_chain(c.frames[0]) < 0)
            std::abort();
        Clean k;
        for (int i = 0; i < 3; ++i)
            k.lines[i] = block_bytes(c.lds[i]);
        return k;
    }();
    return k;
}

void restore_lines()
{
    for (int i = 0; i < 3; ++i) {
        const std::string& b = clean().lines[i];
        const int32_t h = chain().lds[i];
        if (emm_resz(h, uint32_t(b.size()), nullptr) < 0 || emm_put(h, 0, uint32_t(b.size()), b.data()) < 0)
            std::abort();
    }
}

// The records of the middle frame replaced by the input, behind their store header.
void put_lines(const uint8_t* data, size_t size)
{
    const int32_t h = chain().lds[1];
    if (emm_resz(h, uint32_t(sizeof(GSH) + size), nullptr) < 0)
        std::abort();
    if (size && emm_put(h, sizeof(GSH), uint32_t(size), data) < 0)
        std::abort();
}

int32_t text_start(int i)
{
    LDS l{};
    return emm_get(chain().lds[i], 0, sizeof l, &l) < 0 ? -1 : l.txtstart;
}

// Every frame's records walk to their block's end, and from the frame set first on each frame's
// text starts where the one before it ended, or, for a frame behind the one set first, where it
// started before: the formatter stops where a frame ends where its records said it did, and
// damaged records may say anything. Frames before the one set first are not the formatter's to
// mend, so that frame follows its predecessor only when the formatter set that one (frame 0, set
// before the input went into frame 1).
void check_chain(int from, const int32_t (&was)[3], const char* what)
{
    const Chain& c = chain();
    int64_t at = -1;
    for (int i = 0; i < 3; ++i) {
        uint32_t n = 0;
        LDS l{};
        if (txt_nlines(c.lds[i], &n) != 0 || emm_get(c.lds[i], 0, sizeof l, &l) < 0) {
            std::fprintf(stderr, "frame %d: damaged records after setting %s\n", i, what);
            std::abort();
        }
        const bool follows = i > from || (i == from && from == 1);
        const bool kept = i > from && l.txtstart == was[i];
        if (follows && !kept && at >= 0 && l.txtstart >= 0 && l.txtstart != at) {
            std::fprintf(stderr, "frame %d starts at %d, not %lld, after setting %s\n", i, l.txtstart,
                         static_cast<long long>(at), what);
            std::abort();
        }
        at = l.txtstart >= 0 ? int64_t{l.txtstart} + l.txtsize : -1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const Chain& c = chain();
    restore_lines();
    const int32_t before = vxfuzz::live_blocks();
    uint32_t n = 0;
    for (int from : {1, 2}) {
        put_lines(data, size);
        txt_nlines(c.lds[1], &n);
        const int32_t was[3] = {text_start(0), text_start(1), text_start(2)};
        set_chain(c.frames[from]);
        check_chain(from, was, from == 1 ? "from the frame" : "from the frame behind it");
    }
    vxfuzz::expect_no_blocks_left(before, "a chain's lines");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    start_kernel();
    const Chain& c = chain();
    std::vector<Seed> out;
    auto take = [&](const std::string& name) { out.push_back({name, block_bytes(c.lds[1]).substr(sizeof(GSH))}); };
    // The middle frame's lines at two widths, and with a line marked to be set again.
    for (uint32_t w : {kWidth, kWidth / 2}) {
        set_width(c.frames[1], w);
        set_chain(c.frames[0]);
        take("chain_" + std::to_string(w));
    }
    set_width(c.frames[1], kWidth);
    set_chain(c.frames[0]);
    LDS l{};
    LDSD d{};
    emm_get(c.lds[1], 0, sizeof l, &l);
    emm_get(c.lds[1], sizeof l, sizeof d, &d);
    l.hd.sstat |= 0x80;
    d.flags |= 0x1;
    emm_put(c.lds[1], 0, sizeof l, &l);
    emm_put(c.lds[1], sizeof l, sizeof d, &d);
    take("chain_marked");
    // A header cut short.
    out.push_back({"chain_cut", out.front().bytes.substr(0, 14)});
    return out;
}
