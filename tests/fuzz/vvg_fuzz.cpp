// A file of the own vector format read as the VVG driver reads it: records, the object walk with
// its groups and dropped entries, old colours and stored objects. What it takes is written again
// by the writer and read back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "vvgfile.h"
#include "vxk/vector.h"

namespace {

const PatternColour kPattern = [](uint32_t index, bool black, RDEF* out) {
    *out = RDEF{};
    out->spec = 1;
    out->red = uint8_t(index), out->green = black;
    return 0;
};

template <class T>
void put(std::string& s, const T& v)
{
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VvgDrawing d;
    int16_t alert = 0;
    if (vvg_read(data, size, "VELMORA", kPattern, d, &alert) != 0)
        return 0;
    std::vector<uint8_t> file;
    if (vvg_write(d.objects.data(), uint32_t(d.objects.size()), d.width, d.height, "VELMORA", file) != 0)
        std::abort();
    VvgDrawing back;
    if (vvg_read(file.data(), file.size(), "VELMORA", kPattern, back, &alert) != 0)
        std::abort();
    return 0;
}

// A drawing of a path and a group, written by our writer, and as a version-1000 and a
// version-1200 file; one whose paths run to their records' ends without an end word.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::string objects;
    const int16_t path[] = {0, 0, 0, 1, 16384, 16384, 3, 8192, 8192, 4096, 4096, 0, 360, 15};
    VOH v{};
    v.type = 4, v.nxtoff = sizeof v + sizeof path, v.width = v.height = 16384;
    v.ardef.red = 255, v.ldef.width = 20;
    GVOH g{};
    g.type = 32, g.nxtoff = sizeof g + v.nxtoff, g.visoff = sizeof g, g.width = g.height = 8192;
    put(objects, v), put(objects, path), put(objects, g), put(objects, v), put(objects, path);
    put(objects, int16_t(255));
    std::vector<uint8_t> file;
    vvg_write(reinterpret_cast<const uint8_t*>(objects.data()), uint32_t(objects.size()), 7200, 3600, "VELMORA", file);
    std::string ours(file.begin(), file.end());
    std::string old = ours;
    old[10] = 0x03, old[11] = char(0xE8);  // 1000: the colours in the old format
    std::string raw = ours.substr(0, 12);
    raw[10] = 0x04, raw[11] = char(0xB0);  // 1200: the objects as they are in memory
    const uint32_t len = uint32_t(objects.size() + 4);
    raw += std::string{0, 3, char(len >> 24), char(len >> 16), char(len >> 8), char(len), 0x1C, 0x20, 0x0E, 0x10};
    raw += objects + std::string{char(0xFF), char(0xFF)};
    // A path that its record ends before an end word, as the importer takes it.
    std::string open_path;
    const int16_t line[] = {0, 0, 0, 1, 16384, 16384};
    v.nxtoff = sizeof v + sizeof line;
    g.nxtoff = sizeof g + v.nxtoff;
    put(open_path, v), put(open_path, line), put(open_path, g), put(open_path, v), put(open_path, line);
    put(open_path, int16_t(255));
    std::vector<uint8_t> unended;
    vvg_write(reinterpret_cast<const uint8_t*>(open_path.data()), uint32_t(open_path.size()), 7200, 3600, "VELMORA",
              unended);
    return {{"ours", ours},
            {"version1000", old},
            {"version1200", raw},
            {"open_path", std::string(unended.begin(), unended.end())}};
}
