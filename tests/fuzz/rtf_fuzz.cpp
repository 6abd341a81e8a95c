// RTF files through the RTF reader: the first byte gives the settings (hidden text, strike-
// through, page and column breaks), the rest is the file.
#include <string>

#include "rtfread.h"
#include "textkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least the settings byte must be there, or size - 1 below would wrap around to a huge
    // length.
    if (size < 1 || size > 0x40000)
        return 0;
    // Only the low five bits count, so 0x25 gives the same settings as 0x05.
    const uint32_t flags = data[0] & 0x1F;
    const FileBytes in{data + 1, size - 1};
    // The import runs only when rtf_head returns 0 for the file; otherwise nothing is written to
    // the sink. The resulting string is ignored, as the target looks for faults in reading and not
    // for particular text.
    vxfuzz::import_text("rtf", [&](TextSink& out) {
        if (rtf_head(in) == 0)
            rtf_import(in, &flags, out, nullptr, nullptr);
    }, [](const std::string&) {});
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // Sets bits 1, 2 and 3 of the settings. The "remark" seed uses 0x0C instead, which differs
    // from this in bit 1 alone, over the same file as "formatting".
    const std::string d(1, '\x0E');
    const std::string hello =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fmodern Courier;}}{\\stylesheet{\\s0 Normal;}"
        "{\\s1\\sbasedon0\\f1\\fs40\\li720 Heading;}}\\s1\\b\\'e9 Hello\\par\\pard\\tx720 a\\tab b{\\v hidden}\\page}";
    // The "deep" seed, with its 100000 open braces, stays below the 0x40000 limit, so the target
    // does not drop it.
    std::vector<vxfuzz::Seed> s = {
        {"hello", d + "{\\rtf1\\ansi Hello}"},
        {"formatting", d + hello},
        {"remark", std::string(1, '\x0C') + hello},
        {"pc", d + "{\\rtf1\\pc \\'82\\'e1}"},
        {"current", d + "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                        "{\\*\\generator Writer;}\\uc1\\pard\\sa200\\f0\\fs22 Caf\\u233\\'e9\\par"
                        "\\trowd\\cellx1000 \\pard\\intbl one\\cell\\row}"},
        {"code_page", d + "{\\rtf1\\ansi\\cpg1251 x}"},
        {"long_token", d + "{\\rtf1\\ansi " + std::string(5000, 'a') + "\\" + std::string(5000, 'b') + " x}"},
        {"deep", d + "{\\rtf1\\ansi " + std::string(100000, '{') + "x}"},
        {"self_based", d + "{\\rtf1\\ansi{\\stylesheet{\\s3\\sbasedon3 Loop;}}\\s3 x}"},
        {"font_999", d + "{\\rtf1\\ansi\\f999 x{\\fonttbl{\\f999 X;}}}"},
        {"style_2000000000", d + "{\\rtf1\\ansi\\s2000000000 x}"},
    };
    // Cut after every byte: 18 characters give the lengths 0 to 17, the first being a settings
    // byte with an empty file.
    const std::string plain = "{\\rtf1\\ansi Hello}";
    for (size_t n = 0; n < plain.size(); ++n)
        s.push_back({"hello_cut_" + std::to_string(n), d + plain.substr(0, n)});
    // The longer file is cut every 20 bytes to keep the number of seeds small; length 0 would only
    // repeat hello_cut_0.
    for (size_t n = 20; n < hello.size(); n += 20)
        s.push_back({"formatting_cut_" + std::to_string(n), d + hello.substr(0, n)});
    return s;
}
