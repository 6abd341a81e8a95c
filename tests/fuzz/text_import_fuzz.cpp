// Text files brought in through File > Import as the program runs its drivers: the staged
// driver's import into the selected text frame of a new document in its window (empty, or holding
// text already, so that the kernel asks where the new text goes), every dialog answered from the
// input, the page drawn; a text that came in is exported by the same driver and imported into a
// frame of its own; the document closed. Whatever the file holds: the frame's text stays a valid
// stream; an import that did not answer done left the frame's text as it was and said why or was
// cancelled by the user; an export read back gives the same characters; nothing is left behind.
//
// An input: the driver's number (rtf, write, ascii, wordperfect, amipro, word, vtx), a count of
// answer bytes and those bytes (the first one's low bit: text in the frame before), the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "importkit.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/text.h"

namespace {

struct Driver {
    const char* file;
    const char* ext;
    bool exports;
    bool keeps;  // its export read back keeps the characters (plain text, by its settings, breaks
                 // long lines and joins lines ending in a hyphen)
};
constexpr Driver kDrivers[] = {{"rtf.vxt", "rtf", true, true},       {"write.vxt", "wri", true, true},
                               {"ascii.vxt", "txt", true, false},    {"wordperfect.vit", "wp", false, false},
                               {"amipro.vit", "sam", false, false},  {"word.vit", "doc", false, false},
                               {"vtx.vit", "vtx", false, false}};

int32_t text_of(int32_t hfrh)
{
    int32_t data = 0;
    FTX t{};
    if (dom_frdata(hfrh, &data) < 0 || !data || emm_get(data, 0, sizeof t, &t) < 0)
        vxfuzz::fail("a text frame without its text");
    return t.text;
}

// The characters of the frame's text, its control codes left out and a run of blanks taken as
// one (the RTF and Write readers put a blank before each tab, which their writers do not drop);
// the text must be valid.
std::string characters(int32_t hfrh)
{
    const int32_t htxt = text_of(hfrh);
    if (txt_tcheck(htxt) != 0)
        vxfuzz::fail("a frame's text is no valid stream");
    uint8_t* p = nullptr;
    uint32_t size = 0, off = 0;
    if (x_txtinfo(htxt, &p, &size, &off, 0) < 0)
        vxfuzz::fail("a frame's text cannot be read");
    std::string s;
    for (uint32_t i = 0; i < size;) {
        if (p[i] >= 32) {
            if (p[i] != ' ' || s.empty() || s.back() != ' ')
                s += char(p[i]);
            ++i;
        } else {
            const int32_t n = txt_fskip(p + i);
            i += uint32_t(n > 0 ? n : 1);
        }
    }
    emm_eread(htxt);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::Input in;
    if (!vxfuzz::split_input(data, size, &in))
        return 0;
    const Driver& d = kDrivers[in.driver % std::size(kDrivers)];
    vxfuzz::start_program(0);
    const intptr_t hmod = vxfuzz::loaded_driver(d.file);
    const intptr_t ascii = vxfuzz::loaded_driver("ascii.vxt");
    const std::vector<uint8_t> plain(8, 0);  // OK to every question, no choice made
    const int32_t before = vxfuzz::kept_blocks();
    vxfuzz::new_document();
    const int32_t frame = vxfuzz::selected_frame(0);
    if (!in.answers.empty() && (in.answers[0] & 1)) {
        const std::string there = vxfuzz::put_file("there.txt", "Text that was there first.\r\n");
        if (vxfuzz::run_driver(ascii, 0, there, plain).result != 0)
            vxfuzz::fail("plain text did not come in");
    }
    const std::string was = vxfuzz::frame_state(frame);
    const std::string path = vxfuzz::put_file(std::string("text.") + d.ext, in.file);
    const vxfuzz::Run first = vxfuzz::run_driver(hmod, 0, path, in.answers);
    const std::string chars = characters(frame);
    if (first.result != 0) {
        if (vxfuzz::frame_state(frame) != was)
            vxfuzz::fail("a refused import changed the frame's text");
        vxfuzz::expect_told(first, "import");
    }
    vxfuzz::draw_page();
    if (first.result == 0 && d.exports) {
        const std::string out = (vxfuzz::scratch() / (std::string("out.") + d.ext)).string();
        std::remove(out.c_str());
        const vxfuzz::Run exported = vxfuzz::run_driver(hmod, 1, out, plain);
        vxfuzz::expect_told(exported, "export");
        if (exported.result == 0) {
            const int32_t copy = vxfuzz::selected_frame(0);
            const vxfuzz::Run back = vxfuzz::run_driver(hmod, 0, out, plain);
            vxfuzz::expect_told(back, "import of the export");
            if (back.result == 0 && d.keeps && characters(copy) != chars)
                vxfuzz::fail("an exported text reads back with other characters", chars + "\n---\n" + characters(copy));
        }
        vxfuzz::draw_page();
    }
    vxfuzz::close_document();
    if (vxfuzz::kept_blocks() != before)
        vxfuzz::fail("the closed document left blocks behind", std::to_string(vxfuzz::kept_blocks() - before));
    return 0;
}

// Texts laid out here: an RTF font table entry without a name, and plain text; the other seeds
// are other programs' files.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    return {
        {"rtf_nameless_font", vxfuzz::join_input(0, {1}, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0;}{\\f1\\fswiss;}}\\f0 Hello \\f1\\b world\\par}")},
        {"ascii_lines", vxfuzz::join_input(2, {0}, "First line\r\nSecond\tline\r\n\r\nThird.\r\n")},
    };
}
