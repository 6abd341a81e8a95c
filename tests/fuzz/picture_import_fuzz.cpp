// Picture files brought in through File > Import as the program runs its drivers: the staged
// driver's import on the selected picture frame of a new document in its window, every dialog
// answered from the input, the page drawn, the picture exported by the same driver and imported
// again, the document closed. Whatever the file holds: an import that answers done named the
// frame after the file; one that did not left the frame as it was and said why (an alert) or was
// cancelled by the user; an export read back shows the same picture; nothing is left behind.
//
// An input: the driver's number (tiff, bmp, tga, esm, psd, pcd), a count of answer bytes and
// those bytes, then the file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "claims.h"
#include "importkit.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

struct Driver {
    const char* file;
    const char* ext;
    bool exports;
};
constexpr Driver kDrivers[] = {{"tiff.vxr", "tif", true}, {"bmp.vxr", "bmp", true}, {"tga.vxr", "tga", true},
                               {"esm.vxr", "esm", true},  {"psd.vxr", "psd", true}, {"pcd.vir", "pcd", false}};

// A picture as it shows: its size and the colour of every pixel (CMYK parts by their four
// bytes), and whether tone tables change it further.
struct Shown {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    bool toned = false;
    bool operator==(const Shown& o) const { return w == o.w && h == o.h && px == o.px; }
};

Shown shown(int32_t hfrh)
{
    Shown s;
    int32_t hbmh = 0;
    BMH b{};
    int32_t part = 0;
    if (dom_frdata(hfrh, &hbmh) < 0 || emm_get(hbmh, 0, sizeof b, &b) < 0 || b.nparts == 0 ||
        dsm_lstsub(hbmh, 0, &part) < 0)
        return s;
    pic_info(hbmh, nullptr, nullptr, &s.w, &s.h);
    s.toned = b.hltlt != 0;
    std::vector<uint32_t> lut;
    if (b.hlut) {
        uint32_t size = 0;
        emm_size(b.hlut, &size);
        for (uint32_t at = sizeof(TLT); at + 4 <= size; at += 4) {
            RDEF e{};
            emm_get(b.hlut, at, 4, &e);
            lut.push_back(uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue);
        }
    }
    uint32_t size = 0;
    emm_size(part, &size);
    std::vector<uint8_t> bytes(size);
    emm_get(part, 0, size, bytes.data());
    const auto* head = reinterpret_cast<const BMP*>(bytes.data());
    const bool cmyk = (head->hd.sstat & 3) == 3;
    const uint8_t esize = head->esize;
    const uint32_t stride = esize == 0 ? ((s.w + 7) / 8 + 3) & ~3u : esize == 1 ? (s.w + 3) & ~3u : 4 * s.w;
    if (uint64_t(stride) * s.h > size - sizeof(BMP))
        vxfuzz::fail("a picture's part is shorter than its rows");
    auto from = [&](uint32_t i, uint32_t plain) { return lut.empty() ? plain : i < lut.size() ? lut[i] : 0xFF000000u; };
    for (uint32_t y = 0; y < s.h; ++y) {
        const uint8_t* r = bytes.data() + sizeof(BMP) + size_t(y) * stride;
        for (uint32_t x = 0; x < s.w; ++x) {
            if (esize == 0) {
                const uint32_t bit = (r[x / 8] >> (7 - x % 8)) & 1;
                s.px.push_back(from(bit, bit ? 0xFFFFFF : 0));
            } else if (esize == 1) {
                s.px.push_back(from(r[x], uint32_t(r[x]) * 0x010101));
            } else {
                const uint8_t* p = r + 4 * size_t(x);
                s.px.push_back(cmyk ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                    : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
            }
        }
    }
    return s;
}

// The name the frame takes: the file's, cut to 31 characters.
std::string name_of(const std::string& path)
{
    const std::string n = path.substr(path.find_last_of('/') + 1);
    return n.substr(0, 31);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::Input in;
    if (!vxfuzz::split_input(data, size, &in))
        return 0;
    const Driver& d = kDrivers[in.driver % std::size(kDrivers)];
    vxfuzz::start_program(1);
    const intptr_t hmod = vxfuzz::loaded_driver(d.file);
    const int32_t before = vxfuzz::kept_blocks();
    vxfuzz::new_document();
    const int32_t frame = vxfuzz::selected_frame(1);
    const std::string empty = vxfuzz::frame_state(frame);
    const std::string path = vxfuzz::put_file(std::string("picture.") + d.ext, in.file);
    const vxfuzz::Run first = vxfuzz::run_driver(hmod, 0, path, in.answers);
    if (first.result == 0) {
        if (vxfuzz::frame_name(frame) != name_of(path))
            vxfuzz::fail("an import left the frame without the file's name");
    } else {
        if (vxfuzz::frame_state(frame) != empty)
            vxfuzz::fail("a refused import changed the frame");
        vxfuzz::expect_told(first, "import");
    }
    vxfuzz::draw_page();
    const Shown got = shown(frame);
    if (first.result == 0 && d.exports) {
        const std::string out = (vxfuzz::scratch() / (std::string("out.") + d.ext)).string();
        std::remove(out.c_str());
        const vxfuzz::Run exported = vxfuzz::run_driver(hmod, 1, out, in.answers);
        vxfuzz::expect_told(exported, "export");
        if (exported.result == 0 && !exported.alerted) {
            const vxfuzz::Run back = vxfuzz::run_driver(hmod, 0, out, in.answers);
            vxfuzz::expect_told(back, "import of the export");
            // Tone tables are applied on the way out: such a picture comes back as it shows.
            if (back.result == 0 && !got.toned && !(shown(frame) == got))
                vxfuzz::fail("an exported picture reads back other than it was");
        }
        vxfuzz::draw_page();
    }
    vxfuzz::close_document();
    if (vxfuzz::kept_blocks() != before)
        vxfuzz::fail("the closed document left blocks behind",
                     std::to_string(vxfuzz::kept_blocks() - before));
    return 0;
}

// Files claiming far more than they hold, for every driver and coding, and ESM files laid out as
// the format says (no other program writes them); the other seeds are other programs' files.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<Seed> out;
    for (const claims::File& c : claims::files()) {
        size_t k = 0;
        while (std::strcmp(kDrivers[k].file, c.driver) != 0)
            ++k;
        out.push_back({std::string("claims_") + c.name, join_input(uint8_t(k), {}, c.bytes)});
    }
    auto esm = [](uint16_t w, uint16_t h, uint16_t depth, uint16_t version, const std::string& pixels) {
        std::string f(version > 3 ? 812 : 44, '\0');
        f.replace(0, 4, std::string("TMS\0", 4));
        const uint16_t words[] = {uint16_t(f.size()), w, h, depth, 0, 0, 0, 0, 0, version, 72, 72};
        for (size_t i = 0; i < std::size(words); ++i)
            f[4 + 2 * i] = char(words[i] >> 8), f[5 + 2 * i] = char(words[i]);
        for (size_t i = 0; version > 3 && i < 768; ++i)
            f[36 + i] = char(255 - i % 256);
        return f + pixels;
    };
    out.push_back({"esm_grey", join_input(3, {}, esm(5, 3, 8, 3, std::string(24, '\x7F')))});
    out.push_back({"esm_rgb_v4", join_input(3, {}, esm(2, 2, 24, 4, "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0"))});
    out.push_back({"esm_bilevel", join_input(3, {}, esm(9, 2, 1, 3, std::string("\xF0\x0F\x00\x00\xAA\x55\x00\x00", 8)))});
    return out;
}
