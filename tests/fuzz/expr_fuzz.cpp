// Arithmetic typed into numeric fields: the first byte gives the decimals (0..6), the next four the
// field's current value, the rest is the text.
#include <cstring>
#include <string>

#include "fuzzkit.h"
#include "vxk/expr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 4096)
        return 0;
    int32_t initval;
    std::memcpy(&initval, data + 1, 4);
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    int32_t v = 0;
    exp_parse(text.c_str(), initval, data[0] % 7, &v);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto seed = [](const char* name, uint8_t digits, int32_t init, const std::string& text) {
        std::string b(1, char(digits));
        b.append(reinterpret_cast<const char*>(&init), 4);
        return vxfuzz::Seed{name, b + text};
    };
    return {
        seed("sum", 0, 0, "12+30-4"),
        seed("product", 2, 0, "2.5*(3+1.25)"),
        seed("percent", 1, 1000, "50%+10%"),
        seed("unary", 3, -5, "-(-7.125)*-2"),
        seed("nested", 0, 100, "((((1+2)*3)-4)*5)%"),
        seed("decimals_refused", 0, 0, "1.5"),
        seed("open_paren", 2, 0, "(1+2"),
        seed("overflow", 0, 0, "2147483647+1"),
    };
}
