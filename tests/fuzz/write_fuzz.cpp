// Write documents through the Write reader; what is imported is exported again by the writer.
#include <string>

#include "../../import/text/write/tests/writefix.h"
#include "textkit.h"
#include "writefile.h"
#include "vxk/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000)
        return 0;
    const FileBytes in{data, size};
    vxfuzz::import_text("write", [&](TextSink& out) {
        if (wri_head(in) == 0 && wri_import(in, out, nullptr) == 0 && out.finish() == 0) {
            uint8_t* p = nullptr;
            uint32_t n = 0, off = 0;
            if (x_txtinfo(out.handle(), &p, &n, &off, 0) == 0) {
                std::string file;
                wri_write(out.handle(), p, 0, n, &file, nullptr);
                emm_eread(out.handle());
            }
        }
    }, [](const std::string&) {});
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using wrifix::le16;
    using wrifix::le32;
    wrifix::WriFile plain;
    plain.text = "Hello\nworld";
    const std::string sample = wrifix::sample().bytes();
    std::vector<vxfuzz::Seed> s = {{"plain", plain.bytes()}, {"sample", sample}};
    // Counts and offsets of the sample set to 0, 1, 0xFFFF and 0xFFFFFFFF: the header's page
    // numbers and fcMac, the character page's cfod, first bfprop and first cch, the font table's
    // count and first entry length.
    const struct {
        const char* name;
        size_t at;
        size_t width;
    } fields[] = {{"fcMac", 14, 4}, {"pnPara", 18, 2}, {"pnFntb", 20, 2}, {"pnFfntb", 28, 2}, {"pnMac", 96, 2},
                  {"cfod", 2 * 128 + 127, 1}, {"bfprop", 2 * 128 + 8, 2}, {"cch", 2 * 128 + 120, 1},
                  {"fonts", 4 * 128, 2}, {"font_len", 4 * 128 + 2, 2}};
    for (const auto& f : fields)
        for (uint32_t v : {0u, 1u, 0xFFFFu, 0xFFFFFFFFu}) {
            std::string m = sample;
            const std::string bytes = f.width == 4 ? le32(v) : f.width == 2 ? le16(v) : std::string(1, char(v));
            m.replace(f.at, f.width, bytes);
            s.push_back({std::string(f.name) + "_" + std::to_string(v), m});
        }
    for (size_t n = 0; n < sample.size(); n += 37)
        s.push_back({"sample_cut_" + std::to_string(n), sample.substr(0, n)});
    return s;
}
