// VTX files through the VTX reader.
#include <string>

#include "../../import/text/vtx/tests/vtxfix.h"
#include "textkit.h"
#include "vtxread.h"

// Feeds the input to the head check and, if that accepts it, to the importer, which writes into a
// new document's temporary text. import_text then aborts on an invalid stream or a leftover block.
// The seeds are built from one sample, altered or cut short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000)
        return 0;
    const FileBytes in{data, size};
    vxfuzz::import_text("vtx", [&](TextSink& out) {
        // The import's result is ignored: even after a refused head or a failed import the stream
        // must finish and check as valid.
        if (vtx_head(in, "FUZZ.VTX") == 0)
            vtx_import(in, out, nullptr);
    }, [](const std::string&) {});
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using vtxfix::be16;
    using vtxfix::be32;
    using vtxfix::chunk;
    const std::string text = vtxfix::sample_text();
    const std::string sample = vtxfix::vtx_file(vtxfix::chunk(5, "0123456789") + chunk(0, text) + chunk(0, "Bye"));
    std::vector<vxfuzz::Seed> s = {
        {"sample", sample},
        {"version_1001", vtxfix::vtx_file(chunk(0, "x"), 1001)},
        {"deep", vtxfix::vtx_file(chunk(0, [] {
             std::string d = "x";
             // Each round wraps the last in four bytes, and the length counts only the inner part:
             // 1, 5, 9 and so on, ending at 49 bytes.
             for (int i = 0; i < 12; ++i)
                 d = "\x14" + be16(uint32_t(d.size())) + d + std::string(1, '\0');
             return d;
         }()))},
    };
    // Counts and lengths of the sample set to 0, 1, 0xFFFF and 0xFFFFFFFF: the skipped chunk's
    // and the text chunk's length, and the old ruler's tab count.
    const size_t text_at = 12 + 6 + 10 + 6;
    const size_t ruler_at = text_at + text.find('\x0C');
    const struct {
        const char* name;
        size_t at;
        size_t width;
    } fields[] = {{"skipped_len", 14, 4}, {"text_len", text_at - 4, 4}, {"ntabs", ruler_at + 19, 2}};
    for (const auto& f : fields)
        for (uint32_t v : {0u, 1u, 0xFFFFu, 0xFFFFFFFFu}) {
            std::string m = sample;
            m.replace(f.at, f.width, f.width == 4 ? be32(v) : be16(v));
            s.push_back({std::string(f.name) + "_" + std::to_string(v), m});
        }
    for (size_t n = 0; n < sample.size(); n += 11)
        s.push_back({"sample_cut_" + std::to_string(n), sample.substr(0, n)});
    return s;
}
