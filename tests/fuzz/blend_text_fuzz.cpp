// The blend module's typed texts: the first byte picks a colour text ("r50g0b100", "C20 K10",
// "35") or a measure ("21,0 cm"). A colour that was read rewrites its field in canonical form,
// which reads again as the same colour; the text then stays as it is, except that a typed value
// too small for a byte shows as "0.0" once and as "0" from the next reading on.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../modules/colour/tests/module_stubs.h"
#include "fuzzkit.h"
#include "grad.h"

namespace {

// The text a canonical text becomes when read again: its "0.0" values are typed zeros then.
std::string settled(std::string s)
{
    for (size_t at = 0; (at = s.find("0.0", at)) != std::string::npos;) {
        const bool value = at > 0 && std::isalpha(uint8_t(s[at - 1])) && (at + 3 == s.size() || s[at + 3] == ' ');
        if (value)
            s.replace(at, 3, "0");
        else
            ++at;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 256)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        e_box m{};
        if (ValidateVal(&m, text.c_str()) == 1 && std::strcmp(m.mes, "cm") && std::strcmp(m.mes, "mm") &&
            std::strcmp(m.mes, "in") && std::strcmp(m.mes, "%"))
            std::abort();  // a measure without a unit
        return 0;
    }
    // The field is the dialog's: 50 bytes, whatever was typed.
    char field[GRAD_TEXTLEN] = {};
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
    const int32_t r = parse(0, field);
    if (r < 0)
        return 0;
    const GRADUATE first = graduate;
    char again[GRAD_TEXTLEN];
    std::memcpy(again, field, sizeof again);
    if (parse(0, again) != r || again != settled(field) || graduate.system[0] != first.system[0] ||
        std::memcmp(&graduate.ColDef[0], &first.ColDef[0], sizeof(COLDEF)) != 0)
        std::abort();  // the canonical text is no longer the colour it came from
    char third[GRAD_TEXTLEN];
    std::memcpy(third, again, sizeof third);
    if (parse(0, third) != r || std::strcmp(third, again) != 0 ||
        std::memcmp(&graduate.ColDef[0], &first.ColDef[0], sizeof(COLDEF)) != 0)
        std::abort();  // a settled canonical text changes when read again
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (const char* t : {"r50g0b100", "50 0 100", "K35", "35", "C20 K10", "c 20 m 100 y5", "R2", "", "R1 X2",
                          "R1 R2", "R10 C5", "35 70", "I5 H3 S2"})
        out.push_back({"colour_" + std::to_string(out.size()), std::string(1, '\0') + t});
    for (const char* t : {"21 cm", "210mm", "8.27 in", "21,0 cm", "+21 cm", "21 %", "21 c"})
        out.push_back({"measure_" + std::to_string(out.size()), std::string(1, '\1') + t});
    return out;
}
