// Plain text files through the plain-text driver: the first byte gives the settings' line and
// hyphen bits, the second the file format and the third the export's line length; the rest is
// the file, whose byte-order mark may choose another format. What is imported is exported again
// with the same settings.
#include <string>

#include "asciitext.h"
#include "textkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 0x40000)
        return 0;
    const uint32_t flags = data[0] | uint32_t(data[0] & 0x70) << 8;
    const uint8_t type = data[1] % AS_FORMATS, cpl = data[2];
    const FileBytes in{data + 3, size - 3};
    vxfuzz::import_text("ascii", [&](TextSink& out) {
        if (insert_top(out) == 0)
            ascii_walk(in, flags, type, out, nullptr);
    }, [&](const std::string& stream) {
        std::string file;
        ascii_write(reinterpret_cast<const uint8_t*>(stream.data()), 0, uint32_t(stream.size()), flags, cpl, type,
                    [&] { return (data[0] & 1) != 0; }, &file, nullptr);
    });
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::string defaults = "\x1A\x00\xFF";
    return {
        {"paragraphs", defaults + "one\n\ntwo\r\n  three  \n"},
        {"hyphens", std::string("\x3A\x00\x0A", 3) + "pro-\ngram\xAD\nme a-b\f\tend"},
        {"line_feeds", std::string("\x87\x00\x0A", 3) + "a\nb\fc\x01\x1a d"},
        {"code_page_437", std::string("\x1A\x01\x14", 3) + "caf\x82 \xB3\xC4\xF7\xF9 na\xEFve"},
        {"atari", std::string("\x1A\x06\x14", 3) + "\x9E\xB0\xDD\xE1\xFF"},
        {"utf8", std::string("\x1A\x07\x08", 3) + "caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\x83 \xF0\x9F\x98\x80 \xC3"},
        {"long_word", std::string("\x1B\x00\x0A", 3) + std::string(40, 'w') + " x"},
        {"utf16le_mark", std::string("\x1A\x00\x14\xFF\xFE" "a\0\xE9\0=\xD8\x00\xDE\n\0\x3D\xD8", 17)},
        {"utf16be_mark", std::string("\x1A\x01\x14\xFE\xFF\0a\x20\xAC\xDC\x00\0\n\0", 14)},
        {"utf8_mark", std::string("\x1A\x00\x14\xEF\xBB\xBF" "caf\xC3\xA9\n", 12)},
        // Lines ended by CR alone, by CR LF and by a CR as the file's last byte.
        {"cr_lines", defaults + "one\r\rtwo  \rpro-\rgram\r\nend\r"},
        {"utf16le_cr_lines", std::string("\x1B\x00\x14\xFF\xFE" "a\0\r\0b\0\r\0\n\0\r\0", 17)},
    };
}
