// Colour values typed as text ("C10 Y20 M30 K40", "R100 G50", "50"): parsed, and a parsed value
// written back in its canonical form parses again to the same colour.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../kernel/interact/colset.h"
#include "kernelkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256)
        return 0;
    vxfuzz::start_kernel();
    const std::string text(reinterpret_cast<const char*>(data), size);
    RDEF rd{};
    if (analyze_col(text.c_str(), &rd, 0) != 0)
        return 0;
    char shown[96] = {};
    RDEF again{};
    if (rdef_to_txt(shown, rd, sizeof shown - 1, 0) < 0 || analyze_col(shown, &again, 0) != 0 ||
        std::memcmp(&again, &rd, sizeof rd) != 0)
        std::abort();  // the canonical text of a colour is no longer that colour
    char buf[300];
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    col_txtcol(buf, &rd, sizeof buf - 1, 0);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    std::vector<vxfuzz::Seed> out;
    const uint8_t values[][4] = {{0, 0, 0, 0}, {0, 255, 128, 1}, {4, 200, 200, 200}, {4, 7, 7, 7}};
    for (const auto& v : values) {
        RDEF rd{};
        rd.view = v[0];
        rd.red = v[1];
        rd.green = v[2];
        rd.blue = v[3];
        char t[96] = {};
        rdef_to_txt(t, rd, sizeof t - 1, 0);
        out.push_back({"shown_" + std::to_string(out.size()), t});
    }
    out.push_back({"cymk", "C10 Y20 M30 K40"});
    out.push_back({"partial", "R100 G50"});
    out.push_back({"grey", "50"});
    return out;
}
