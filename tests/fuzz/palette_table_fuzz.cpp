// Palette tables as a palette module reads them at start: refused whole, or read into colours
// whose names decode within their bound and which write back to the same table.
#include <cstdlib>
#include <cstring>

#include "fuzzkit.h"
#include "paltable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PalTable t;
    if (pal_read(data, size, &t) != 0) {
        if (!t.colours.empty() || !t.display.empty())
            std::abort();  // a refused table leaves nothing behind
        return 0;
    }
    for (const PalColour& c : t.colours) {
        char name[PAL_NAMEMAX + 1];
        cl_decode(name, c.stored.data(), c.stored.size());
        if (std::strlen(name) > PAL_NAMEMAX)
            std::abort();
    }
    const std::vector<uint8_t> again = pal_write(t);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();  // what was read is what the file holds
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto bytes = [](const PalTable& t) {
        const std::vector<uint8_t> v = pal_write(t);
        return std::string(v.begin(), v.end());
    };
    PalTable small = pal_generate('B');
    small.colours.resize(3);
    return {{"table_a", bytes(pal_generate('A'))}, {"table_b", bytes(pal_generate('B'))}, {"small", bytes(small)}};
}
