// The VTX reader: old elements converted byte for byte, the head and chunks, damaged files refused,
// and the staged driver keeping a frame's name. Files are written here to the format's layout.

#include "../../../../formats/text/tests/textdesk.h"
#include "../../../../modules/colour/tests/module_stubs.h"
#include "vtxfix.h"
#include "vtxread.h"
#include "vxk/files.h"

namespace {

using std::string;
using tx::be16;
using tx::be32;

using vtxfix::chunk;
using vtxfix::old_ruler;
using vtxfix::vtx_file;

// Runs the reader at three levels. The first tests feed bare old elements to txt_trace and compare
// the resulting stream and style record. The next two wrap them in complete files and go through
// vtx_head and vtx_import, checking result code, alerts and leftover blocks. The last one drives
// the loaded module through its dialogs and looks at the frame that results. Both fixture helpers
// leave the result code in r, so a test reads r right after the call it belongs to.
const string kOldStyle = vtxfix::kOldStyle;

// Every style code replaced by "S".
string masked(const string& s)
{
    // A style code's index depends on what the sink has stored, so comparing streams needs it
    // hidden. The length comes from txt_fskip and is raised to at least 1, which keeps the loop
    // moving when no usable length comes back.
    string o;
    for (size_t at = 0; at < s.size();) {
        const size_t n = size_t(std::max(1, txt_fskip(tx::u8(s) + at)));
        o += s[at] == char(CC_STYLE) ? string("S") : s.substr(at, n);
        at += n;
    }
    return o;
}

class Vtx : public tdesk::TextDesk {
protected:
    // The old stream converted; the stream, the result in r.
    string convert(const string& old)
    {
        // Each call starts with a fresh running style, so no spacing or font carries over from one
        // table case to the next.
        return read_with([&](TextSink& out) {
            STYD s{};
            TCIB ctx{};
            EXPECT_EQ(vtx_start(&s, &ctx), 0);
            return txt_trace(&s, &ctx, tx::u8(old), old.size(), out, nullptr);
        }, &r);
    }
    string import(const string& file)
    {
        const FileBytes in{tx::u8(file), file.size()};
        // The head is checked first and any nonzero result ends the import there, the order
        // vtx_import relies on. No progress display is passed.
        return read_with([&](TextSink& out) {
            const int32_t h = vtx_head(in, "OLD.VTX");
            return h != 0 ? h : vtx_import(in, out, nullptr);
        }, &r);
    }
    int32_t r = 0;
};

TEST_F(Vtx, OldElementsByteForByte)
{
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    CCS_HPB hpb{};
    ASSERT_EQ(get_default_hpb(&hpb), 0);
    const string hpb_bytes(reinterpret_cast<const char*>(&hpb), sizeof hpb);
    // The expected new form of old_ruler(5, {100, -200}). Its size is 58 + 4 * 2 = 66, the 16-bit
    // measures are widened with their sign, and the tab -200 ends as 0xFFFF7F38 because bit 15 is
    // cleared. The default hpb block closes the ruler.
    const string ruler66 = tx::code(CC_RULER) + '\0' + be16(66) + be16(0x10FE) + be16(1) + be32(10) + be32(20) +
                           be32(30) + be32(uint32_t(-40)) + be32(0) + be32(50) + be16(2) + be32(0) + be32(0) +
                           be32(100) + be32(0xFFFF0000u | (uint16_t(-200) & 0x7FFF)) + hpb_bytes;
    // The ruler cases turn on spacing: conversion starts at 0, so a cspace of 5 is a change and
    // needs a style before text, while 0 needs none. At the end of the stream, or before a style
    // element, no extra style is written. The footnote grows from 3 to 4 bytes because its tab
    // gains a blank, and the index entry shrinks from 2 to 1 because its zero byte goes.
    const struct {
        const char* name;
        string old;
        string now;  // with "S" for a style code of any index
    } cases[] = {
        {"zero bytes removed", string("a\0b\0\0", 5), "ab"},
        {"kerning", string("\x07\xFF\xF6\x00\x05", 5) + "x", tx::kern(3, -10, 5) + "x"},
        {"tab after a letter, at the start, after a blank", "\ta\tb \tc", "\ta \tb \tc"},
        {"single codes kept", "a\x04" "b\x0A\x0B\x0D", "a\x04" "b\x0A\x0B\x0D"},
        {"chapter number", "\x06\x01\x02" "12x", string("\x06\x01\x02\x00", 4) + "12x"},
        {"Atari characters", "\x84\x8F\xA7\xA9\xAA\xAB\xFC\xFD\xFE", "\xE4\xC0\xB0 \xAC\xBD \xB2\xB3"},
        {"ruler at the end", old_ruler(5, {100, -200}), ruler66},
        {"ruler before a style", old_ruler(5, {100, -200}) + kOldStyle, ruler66 + "S"},
        {"ruler with other spacing before text", old_ruler(5, {100, -200}) + "x", ruler66 + "Sx"},
        {"ruler with the same spacing", old_ruler(0, {100, -200}) + "x", ruler66 + "x"},
        {"footnote grows with its text", "\x14" + be16(3) + "a\tb" + '\1' + "7",
         tx::code(CC_FNOTE) + '\0' + be16(4) + "a \tb" + '\1' + "7"},
        {"index entry", "\x11" + be16(2) + string("\xE1\0", 2), tx::code(CC_INDEX) + '\0' + be16(1) + "\xDF"},
        {"current codes copied", tx::field(CC_DATE, "1.1.") + tx::code(CC_HSPACE), tx::field(CC_DATE, "1.1.") + tx::code(CC_HSPACE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(masked(convert(c.old)), c.now);
        EXPECT_EQ(r, 0);
    }
}

// Colour 0, 1200/7200 inch, underline and outline, font 2 in a document of two fonts.
TEST_F(Vtx, StyleElement)
{
    // The element asks for font 2 while valid numbers are 0 and 1, which exercises the clamp.
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    TextSink out;
    ASSERT_EQ(out.create(), 0);
    STYD s{};
    TCIB ctx{};
    ASSERT_EQ(vtx_start(&s, &ctx), 0);
    ASSERT_EQ(txt_trace(&s, &ctx, tx::u8(kOldStyle), kOldStyle.size(), out, nullptr), 0);
    ASSERT_EQ(out.finish(), 0);
    EXPECT_EQ(tx::stream_of(out.handle()), tx::style(0));
    // The stream holds only the style's index, so the values are read from the record behind the
    // first link.
    const STYD d = vxt::read_rec<STY>(tx::links_of(out.handle()).h.at(0)).sd;
    // Font 2 is not below the count of 2, so the last font, 2 - 1 = 1, is taken.
    EXPECT_EQ(d.fntnum, 1);
    // 0x60EF00 is set for every style and the effects byte 0x03 is added to it. Bit 0x1000 comes
    // from the default style and is expected to be clear here.
    EXPECT_EQ(d.flags & 0xFFFFFF, 0x60EF03u);
    // The bytes 04 B0 are 1200, doubled to 2400 tenths of a twip, which is 240 twips or 12 points.
    EXPECT_EQ(d.fheight, uint32_t(td_twips(2400)));
    EXPECT_EQ(d.ordef.red, 255);  // white outline
    EXPECT_EQ(d.trdef.red, 0);    // black text
    EXPECT_EQ(d.trdef.view, 4);

    // A document without fonts: the conversion stops.
    tdesk::set_fonts(doc, {});
    // Starting succeeds with no fonts at all; the error comes only when a style element is
    // reached.
    ASSERT_EQ(vtx_start(&s, &ctx), 0);
    EXPECT_EQ(txt_trace(&s, &ctx, tx::u8(kOldStyle), kOldStyle.size(), out, nullptr), VTX_ENOFONTS);
}

TEST_F(Vtx, HeadAndChunks)
{
    const string text = chunk(0, "Hello");
    // A bad identification or a newer version raises an alert and gives TD_FAILED. A file that
    // ends too early gives FIM_EEOF with no alert. The length 0xFFFFFFFF checks that the bounds
    // test does not wrap around.
    const struct {
        const char* name;
        string file;
        int32_t result;
        std::vector<int> alerts;
        string stream;
    } cases[] = {
        {"version 1000", vtx_file(text), 0, {}, "Hello"},
        {"version 1001", vtx_file(text, 1001), TD_FAILED, {70}, ""},
        {"wrong word", "XELMORAVTX" + be16(1) + text, TD_FAILED, {17}, ""},
        {"not VTX", vtx_file(text).replace(7, 3, "VTY"), TD_FAILED, {17}, ""},
        {"short", "VEL", TD_FAILED, {17}, ""},
        {"other chunk skipped, second text never read", vtx_file(chunk(5, "0123456789") + text + chunk(0, "Bye")), 0, {}, "Hello"},
        {"no text chunk", vtx_file(chunk(5, "x")), FIM_EEOF, {}, ""},
        {"chunk past the end", vtx_file(be16(0) + be32(0xFFFFFFFF) + "abc"), FIM_EEOF, {}, ""},
        {"skipped chunk past the end", vtx_file(be16(5) + be32(0xFFFF) + "abc"), FIM_EEOF, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        // The count must be the same after the import, whether it succeeded or failed.
        const int before = tx::live_blocks();
        const string got = import(c.file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(alerts, c.alerts);
        // After a failure only the code, the alerts and the block count matter, so the stream is
        // not compared.
        if (r == 0) {
            EXPECT_EQ(got, c.stream);
        }
        EXPECT_EQ(tx::live_blocks(), before);
    }
}

// Elements that run past their text, nesting too deep: "Wrong File Format", nothing pasted.
TEST_F(Vtx, DamagedStreamsAreRefused)
{
    tdesk::set_fonts(doc, {"Arial"});
    // Nine footnotes wrapped around one letter, each with a correct size and an attached count of
    // 0, so depth is all that can be refused. The innermost is met at depth 8 and would need depth
    // 9.
    string deep = "x";
    for (int i = 0; i < 9; ++i)
        deep = "\x14" + be16(uint32_t(deep.size())) + deep + string(1, '\0');
    // Most cases cut an element just short of what it declares. A ruler with two tabs needs 21 + 4
    // = 25 bytes and gets 23; one claiming 0xFFFF tabs would need 131091.
    const struct {
        const char* name;
        string old;
    } cases[] = {
        {"kerning cut", "\x07\xFF"},
        {"style cut", kOldStyle.substr(0, 5)},
        {"ruler head cut", old_ruler(0, {}).substr(0, 20)},
        {"ruler tabs past the end", old_ruler(0, {1, 2}).substr(0, 23)},
        {"ruler with 0xFFFF tabs", old_ruler(0, {}).replace(19, 2, be16(0xFFFF))},
        {"chapter characters past the end", "\x06\x01\x05" "ab"},
        {"chapter with a code attached", string("\x06\x01\x01\x09", 4)},
        {"footnote size past the end", "\x14" + be16(0xFFFF) + "ab"},
        {"footnote without its count", "\x14" + be16(1) + "a"},
        {"index entry cut", "\x11\x00"},
        {"nested too deep", deep},
        {"current code past the end", tx::code(CC_REMARK) + '\0' + be16(50) + "ab"},
        {"frame naming no link", tx::frame(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        const int before = tx::live_blocks();
        import(vtx_file(chunk(0, c.old)));
        EXPECT_EQ(r, TD_FAILED);
        // Exactly one alert per file: the conversion itself only returns a code, and vtx_import
        // turns it into the message.
        EXPECT_EQ(alerts, std::vector<int>{17});
        EXPECT_EQ(tx::live_blocks(), before);
    }
}

// The staged driver: the text pasted into the frame, whose name stays when it has one.
TEST_F(Vtx, ImportKeepsAFramesName)
{
    ASSERT_EQ(xmd_init(), 0);
    const intptr_t vtx = load_driver("vtx.vit");
    const auto file = write("OLD.VTX", vtx_file(chunk(0, "Old text")));
    // The answers are queued before exec, which opens the dialogs and waits for them.
    answer_dialogs({{"Import VTX File", choose(file)}});
    // The frame starts with only a ruler and a style, so the first import is scripted without the
    // insert question. The second finds text there and needs an answer to it.
    const int32_t f = text_frame(tx::ruler() + tx::style(0));
    EXPECT_EQ(exec(vtx, 0), TD_DONE);
    EXPECT_EQ(frame_name(f), "OLD.VTX");
    EXPECT_NE(frame_text(f).find("Old text"), string::npos);

    // With a name already set, the second import replaces the text but must leave the name alone.
    ASSERT_EQ(set_frame_name(f, "Mine"), 0);
    answer_dialogs({{"Import VTX File", choose(file)}, {kInsertQuestion, [](HWND d) { vxwin_dialog_press(d, IDC_TIMPORT_REPLACE); }}});
    EXPECT_EQ(exec(vtx, 1), TD_DONE);  // every sub-operation imports
    EXPECT_EQ(frame_name(f), "Mine");
    xmd_exit();
}

}  // namespace
