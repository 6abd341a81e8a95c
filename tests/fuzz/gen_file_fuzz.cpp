// Generic filter matrix files as the plug-in's Load reads them: any bytes give a record, a wrong
// file or a short one, and a record taken is written back to the same 64 bytes it came from.
#include <cstdlib>
#include <cstring>

#include "fltcore.h"
#include "fuzzkit.h"

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    fltcore::GNLST rec{fltcore::kGenId, -3, 16, {}};
    for (int i = 0; i < 25; ++i)
        rec.matrix[i] = int16_t(i % 5 == 2 || i / 5 == 2 ? 2 : -1);
    uint8_t bytes[fltcore::kGenSize];
    fltcore::pack_gen(rec, bytes);
    std::string good(reinterpret_cast<const char*>(bytes), sizeof bytes);
    std::string foreign = good;
    std::memcpy(foreign.data(), "FGEN", 4);
    return {{"own", good}, {"foreign", foreign}, {"short", good.substr(0, 30)}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fltcore::GNLST rec{};
    const int32_t r = fltcore::parse_gen(data, size, &rec);
    if (r != 0 && r != fltcore::kGenShort && r != fltcore::kGenWrongId)
        std::abort();
    if (r == 0) {
        uint8_t back[fltcore::kGenSize];
        fltcore::pack_gen(rec, back);
        // The padding is not kept; everything else is.
        if (std::memcmp(back, data, 62) != 0)
            std::abort();
    }
    return 0;
}
