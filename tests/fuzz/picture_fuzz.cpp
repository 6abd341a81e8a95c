// Pictures as documents hold them: a placement tree after the part handles and parts whose rows
// may be run-length packets. Whatever the tree and the packets say, drawing and expanding read
// nothing outside the blocks and leave no block behind.
//
// Input: element size (0, 1 or 3 by the byte mod 3), compression (0 none, 1 the kernel's, 2 a
// module's), width and height (1..64), parts (1..3), placement records n (0..8), then n records of
// 20 bytes, then the data every part holds.
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "output/imageout.h"
#include "vxkernel.h"
#include "vxk/picture.h"

namespace {

constexpr size_t kHead = 6;

// A 32-bit or 1-bit target of 20 x 20 pixels with its pixels.
struct Target {
    explicit Target(uint8_t esize)
    {
        o.esize = esize;
        o.nplanes = 1;
        o.width = o.height = 20;
        o.docplane = -1;
        o.mode = esize == 3 ? 0 : 4;
        o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        o.width = 20;
        o.ioff = int32_t(o.swidth * 20);
        px.assign(size_t(o.swidth) * 20, 0);
        o.pbase = px.data();
    }
    std::vector<uint8_t> px;
    ORD o{};
};

int32_t make_part(uint8_t esize, uint8_t ctype, const uint8_t* data, size_t size)
{
    int32_t h = 0;
    void* a = nullptr;
    if (dsm_ocreate(RK_BMP, 0, &h) < 0 || emm_resz(h, uint32_t(sizeof(BMP) + size), &a) < 0)
        std::abort();
    BMP b{};
    emm_get(h, 0, sizeof b, &b);
    b.esize = esize;
    b.ctype = ctype;
    emm_put(h, 0, sizeof b, &b);
    if (size)
        emm_put(h, sizeof(BMP), uint32_t(size), data);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    vxfuzz::start_kernel();
    const uint8_t esize = uint8_t(data[0] % 3 == 2 ? 3 : data[0] % 3);
    const uint8_t ctype = uint8_t(data[1] % 3);
    const uint32_t w = data[2] % 64 + 1u, h = data[3] % 64 + 1u;
    const uint32_t nparts = data[4] % 3 + 1u;
    const size_t tree = size_t(data[5] % 9) * sizeof(BMHD);
    if (size < kHead + tree)
        return 0;
    const uint8_t* rest = data + kHead + tree;
    const size_t nrest = size - kHead - tree;
    const int32_t before = vxfuzz::live_blocks();

    int32_t hp = 0;
    if (dsm_ocreate(RK_BMH, 0, &hp) < 0)
        std::abort();
    std::vector<int32_t> parts;
    for (uint32_t i = 0; i < nparts; ++i) {
        parts.push_back(make_part(esize, ctype, rest, nrest));
        if (dsm_link(parts.back(), hp) < 0)
            std::abort();
    }
    uint32_t bytes = 0;
    void* a = nullptr;
    emm_size(hp, &bytes);
    if (tree && (emm_ins(hp, bytes, uint32_t(tree), &a) < 0 || emm_put(hp, bytes, uint32_t(tree), data + kHead) < 0))
        std::abort();

    int16_t es = 0, kind = 0;
    uint32_t pw = 0, ph = 0;
    pic_info(hp, &es, &kind, &pw, &ph);
    for (uint8_t t : {3, 0}) {
        Target tg(t);
        CLR pro{-3, 2, 25, 14};
        PICOUT out{};
        out.hpic = hp;
        out.pord = &tg.o;
        out.ppro = &pro;
        out.wrmode = 3;
        out.tm[0] = t ? 0x10000 : -0x10000;
        out.tm[3] = 0x10000;
        pic_output(&out);
    }
    int32_t copy = 0;
    CLR rect{1, 1, w / 2, h / 2};
    if (pic_decomp(parts[0], w, h, &copy, &rect) == 0)
        dsm_odelete(copy);
    if (pic_decomp(parts[0], w, h, &copy, nullptr) == 0)
        dsm_odelete(copy);
    dsm_odelete(hp);
    vxfuzz::expect_no_blocks_left(before, "a picture");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // Pictures of every element size compressed by the kernel, one of two parts side by side, one
    // uncompressed.
    vxfuzz::start_kernel();
    std::vector<vxfuzz::Seed> out;
    auto seed = [&](const std::string& name, uint8_t esize, uint8_t ctype, uint32_t w, uint32_t h,
                    const std::vector<BMHD>& tree, uint32_t nparts) {
        const uint32_t rb = pic_swidth(esize, w);
        std::vector<uint8_t> rows(size_t(rb) * h);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(i % 7 < 3 ? 0xFF : i * 13);
        std::string stream(reinterpret_cast<const char*>(rows.data()), rows.size());
        if (ctype == 1) {
            const int32_t p = make_part(esize, 0, rows.data(), rows.size());
            int32_t c = 0;
            if (pic_comp(p, w, h, &c) < 0)
                std::abort();
            uint32_t n = 0;
            emm_size(c, &n);
            stream.assign(n - sizeof(BMP), '\0');
            emm_get(c, sizeof(BMP), uint32_t(stream.size()), stream.data());
            dsm_odelete(p);
            dsm_odelete(c);
        }
        std::string b{char(esize), char(ctype), char(w - 1), char(h - 1), char(nparts - 1), char(tree.size())};
        b.append(reinterpret_cast<const char*>(tree.data()), tree.size() * sizeof(BMHD));
        out.push_back({name, b + stream});
    };
    seed("bits", 0, 1, 37, 9, {{0, 0, 37, 9, 0}}, 1);
    seed("grey", 1, 1, 13, 11, {{0, 0, 13, 11, 0}}, 1);
    seed("rgb", 3, 1, 6, 5, {{0, 0, 6, 5, 0}}, 1);
    seed("two_parts", 1, 1, 8, 4, {{0, 0, 16, 4, 40}, {0, 0, 8, 4, 0}, {8, 0, 8, 4, -1}}, 2);
    seed("plain", 1, 0, 10, 10, {{0, 0, 10, 10, 0}}, 1);
    return out;
}
