// A screening module's threshold tile block as the fill rasters take it: a tile that is taken
// screens tones and a small picture through it, as halftone cells are made, so that every
// threshold the screening reads must lie inside the block.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "output/fills.h"
#include "output/rasterint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The block exactly as large as the input, so that the sanitizer sees any read past it.
    std::unique_ptr<uint8_t[]> blk(new uint8_t[size ? size : 1]);
    std::memcpy(blk.get(), data, size);
    RFID tile;
    if (tile_from_block(blk.get(), static_cast<uint32_t>(size), &tile) < 0)
        return 0;
    if (tile.pbase < blk.get() || tile.pbase >= blk.get() + size)
        std::abort();
    // As a halftone cell is made: the tile's own origin ignored, its width doubled to whole 16-bit
    // words, cells beyond what the cache takes refused.
    tile.xoff = tile.yoff = 0;
    uint64_t w = static_cast<uint32_t>(tile.width);
    while (w % 16)
        w *= 2;
    // Cells of more than a million pixels are taken, but take a fuzzer more time than they are worth.
    if (w / 8 > 0xFFFF || tile.lines > 0xFFFF || w * static_cast<uint64_t>(tile.lines) > (1u << 20))
        return 0;
    const auto cw = static_cast<int32_t>(w);
    std::vector<uint8_t> cell(w / 8 * static_cast<size_t>(tile.lines));
    RBMD dst{cell.data(), 0, cw, tile.lines, 0, 0, cw, tile.lines, 0, 0, cw, tile.lines};
    for (uint8_t v : {uint8_t(1), uint8_t(128), uint8_t(254)})
        ras_gen(0, 7, 0, 3, 0, &tile, reinterpret_cast<RBMD*>(uintptr_t{v}), &dst, nullptr);
    // A picture scaled, mirrored and turned onto the cell, anchored far out on the page.
    uint8_t picture[5 * 3] = {0, 40, 80, 120, 160, 200, 240, 255, 10, 70, 130, 190, 250, 5, 99};
    RBMD src{picture, 1, 5, 3, 0, 0, 5, 3, 0, 0, 0, 0};
    ras_gen(RAS_EXCHANGE | RAS_MIRRORX, -2000001, 1000003, 6, RAS_GEN_RASTER, &tile, &src, &dst, nullptr);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // The built-in tiles as a module would hand them over, with entries before the tile or not, and
    // one that shifts at each vertical repetition.
    auto block = [](RFID f, uint32_t entries) {
        std::string b(32 + 4 * size_t{entries}, '\0');
        std::memcpy(b.data() + 28, &entries, 4);
        for (uint32_t i = 0; i < entries; ++i)
            b[32 + 4 * i] = char(i + 1);
        const uint8_t* rows = f.pbase;
        const size_t n = size_t(f.lines - 1) * size_t(f.lsize) + size_t(f.width);
        const FilterHead h{32, f.esize, uint32_t(f.width), uint32_t(f.lines), uint32_t(f.xoff), uint32_t(f.yoff),
                           uint32_t(f.toff), uint32_t(f.ntiles), uint32_t(f.lsize)};
        b.append(reinterpret_cast<const char*>(&h), sizeof h);
        b.append(reinterpret_cast<const char*>(rows), n);
        return b;
    };
    RFID shifted = SCRFIL;
    shifted.toff = 3;
    return {
        {"screen", block(SCRFIL, 0)},
        {"printer", block(PRNFIL, 2)},
        {"screen_shifted", block(shifted, 1)},
    };
}
