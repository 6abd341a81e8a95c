// Word for Windows files through the Word reader; seeds from the reader's test fixtures, and
// some with a lying header.
#include "../../import/text/word/tests/wordfix.h"
#include "textkit.h"
#include "wordread.h"

// Passes inputs of up to 0x40000 bytes (256 KiB) to vxfuzz::read_file with the header check and
// the import call; larger ones return 0 unread. seeds() adds to the fixtures altered copies of the
// second one, so samples() must hold at least two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= 0x40000)
        vxfuzz::read_file("word", data, size, word_head,
                          [](const FileBytes& in, TextSink& out) { return word_import(in, out, nullptr); });
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> s = sample_seeds(wordfix::samples(), 128);
    const std::string styled = wordfix::samples()[1].second;
    const struct {
        const char* name;
        size_t at;
        std::string v;
    } lies[] = {{"lying_cbmac", 32, wordfix::le32(0x10000)},
                {"lying_fcmac", 28, wordfix::le32(0x7FFFFFFF)},
                {"lying_ccptext", 52, wordfix::le32(5000)},
                {"lying_fonts", 182, wordfix::le16(0xFFFF)},
                {"lying_pages", 318, wordfix::le16(0xFFFF) + wordfix::le16(0xFFFF)}};
    for (const auto& l : lies) {
        // A fresh copy each time keeps every seed to one lie: lying_ccptext differs from the
        // fixture only by the 5000 written at offset 52.
        std::string f = styled;
        wordfix::put(f, l.at, l.v);
        s.push_back({l.name, f});
    }
    return s;
}
