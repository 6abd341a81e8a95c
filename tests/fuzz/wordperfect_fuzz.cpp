// WordPerfect files through the WordPerfect reader; seeds from the reader's test fixtures.
#include "../../import/text/wordperfect/tests/wpfix.h"
#include "textkit.h"
#include "wpread.h"

// Passes inputs of up to 0x40000 bytes to vxfuzz::read_file and skips larger ones; seeds() adds
// two hand-built files to the fixtures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= 0x40000)
        vxfuzz::read_file("wordperfect", data, size, wp_head,
                          [](const FileBytes& in, TextSink& out) { return wp_import(in, out, nullptr); });
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> s = sample_seeds(wpfix::samples(), 16);
    // Here and in the next seed a letter comes first, so the reader has met text before the code
    // that follows.
    s.push_back({"short_length", wpfix::file("a" + wpfix::var(0xD1, 1, 1))});
    s.push_back({"closing_length", wpfix::file("a" + wpfix::closed(0xD0, 11, 10, 12))});
    return s;
}
