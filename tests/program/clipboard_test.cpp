// Edit > Cut, Copy and Paste through the system clipboard as a user meets them, the program started
// with its staged setup: text as plain text and in the private format that keeps its styles,
// pictures as DIBs and in the CYMK format, drawings as enhanced metafiles and in the private vector
// format; the Edit menu's states; a busy clipboard; blocks of other programs that lie; the
// desktop's clipboard under the SDL display, its text copied again winning over ours.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "../../modules/text/tests/picture.h"
#include "importuser.h"
#include "interact/tests/appwin.h"
#include "textuser.h"
#include "vxk/docfile.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxk/vector.h"
#include "vxwin/clipboard.h"
#include "vxwin/gdi.h"
#include "vxwin/memory.h"
#include "vxwin/metafile.h"
#include "vxwin/path.h"
#include "vxtest/xclip.h"
#include "vxtest/xvfb.h"

#include <SDL2/SDL.h>

namespace {

using program::Answers;
using program::Program;

constexpr int32_t kMm = 10000;

class Clipboard : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    }
    // The program on the sample document with the staged setup, the drag-and-drop option off.
    void open(Program& p)
    {
        ASSERT_EQ(p.open(vxwin::path_from_native((dir.path() / "SAMPLE.VDK").string())), 0);
        ASSERT_NE(evn_mfind(vx_fourcc("xCLP"), nullptr), 0) << "clipboard.vxm loaded";
        set_mmpb()->txtdrag &= ~1u;
    }
};

UINT vtx_format() { return RegisterClipboardFormatA("Velmora\xAE VTX Text Format"); }
UINT vvg_format() { return RegisterClipboardFormatA("Velmora\xAE VVG Format"); }
UINT vrg_format() { return RegisterClipboardFormatA("Velmora\xAE CYMK Image Format"); }

// A new frame of kind ftype (0 text, 1 picture, 2 vector) at x, y mm, the only one selected.
int32_t selected_frame(int16_t ftype, int32_t x, int32_t y, int32_t w = 60, int32_t h = 40)
{
    for (int32_t f : program::page_frames()) {
        FRH fh{};
        EXPECT_EQ(emm_get(f, 0, sizeof fh, &fh), 0);
        fh.hd.gstat &= uint8_t(~FRH_SELECTED);
        EXPECT_EQ(emm_put(f, 0, sizeof fh, &fh), 0);
    }
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    MMPB* m = set_mmpb();
    const int16_t kept = m->ftype;
    m->ftype = ftype;
    int32_t f = 0;
    EXPECT_EQ(dom_crframe(&f, x * kMm, y * kMm, w * kMm, h * kMm, m), 0);
    m->ftype = kept;
    EXPECT_GE(dsm_link(f, sub), 0);
    program::select_frame(f);
    return f;
}

void select_only(int32_t f)
{
    for (int32_t g : program::page_frames()) {
        FRH fh{};
        EXPECT_EQ(emm_get(g, 0, sizeof fh, &fh), 0);
        fh.hd.gstat = uint8_t(g == f ? fh.hd.gstat | FRH_SELECTED : fh.hd.gstat & ~FRH_SELECTED);
        EXPECT_EQ(emm_put(g, 0, sizeof fh, &fh), 0);
    }
}

int32_t data_of(int32_t f)
{
    int32_t h = 0;
    EXPECT_EQ(dom_frdata(f, &h), 0);
    return h;
}

// ---- the clipboard as another program sees it ----

void put_clip(const std::vector<std::pair<UINT, std::vector<uint8_t>>>& blocks)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : blocks) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        SetClipboardData(format, h);
    }
    CloseClipboard();
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> get_clip(UINT format)
{
    std::vector<uint8_t> v;
    EXPECT_TRUE(OpenClipboard(nullptr));
    if (const HANDLE h = GetClipboardData(format)) {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        v.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return v;
}

std::string clip_text()
{
    const std::vector<uint8_t> v = get_clip(CF_TEXT);
    return std::string(reinterpret_cast<const char*>(v.data()), strnlen(reinterpret_cast<const char*>(v.data()), v.size()));
}

bool offered(UINT format)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    const bool r = IsClipboardFormatAvailable(format);
    CloseClipboard();
    return r;
}

// ---- text ----

// The characters of a frame's text with tabs (9) and line and paragraph ends (23, 10); other
// control codes left out.
std::string characters(int32_t f)
{
    const std::string s = program::frame_stream(f);
    std::string out;
    for (size_t at = 0; at < s.size();) {
        const uint8_t c = uint8_t(s[at]);
        if (c == CC_SEOL) {
            // A blank at the end of a set line.
            out += ' ';
            ++at;
        } else if (c >= 32 || c == CC_TAB || c == CC_HEOL || c == CC_PARA) {
            out += char(c);
            ++at;
        } else {
            at += size_t(std::max(1, txt_cfskip(reinterpret_cast<const uint8_t*>(s.data()) + at)));
        }
    }
    return out;
}

// Adds stream bytes to the end of a frame's text.
void append_stream(int32_t f, const std::string& add)
{
    const program::FrameText t = program::frame_text(f);
    ASSERT_GE(emm_resz(t.text, t.off + t.size + uint32_t(add.size()), nullptr), 0);
    ASSERT_EQ(emm_put(t.text, t.off + t.size, uint32_t(add.size()), add.data()), 0);
}

TEST_F(Clipboard, PlainTextComesInAsItWasWritten)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        struct Case {
            const char* clip;
            std::string frame;
        };
        const Case cases[] = {
            {"a\tb", "a \tb"},                   // a blank before the tab
            {"a \tb", "a \tb"},                  // not twice
            {"\tb", "\tb"},                      // nor at a line start
            {"x\r\ny", std::string("x\x17y")},   // a line end; the carriage return goes
            {"e\xE9\x01z", "e\xE9z"},            // other control bytes go
        };
        for (const Case& c : cases) {
            const int32_t f = selected_frame(0, 20, 20);
            put_clip({{CF_TEXT, bytes_of(std::string(c.clip) + '\0')}});
            program::command(p, CM_PASTE);
            EXPECT_EQ(characters(f), c.frame) << c.clip;
        }
    });
}

TEST_F(Clipboard, PlainTextGoesOutAsOtherProgramsReadIt)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        const int32_t f = selected_frame(0, 20, 20);
        // A paragraph end, a soft hyphen, a line end, a hard space, a tab.
        append_stream(f, std::string("One\x0A") + "Hy\x03phen\x17" + "two\x05words\tend");
        program::command(p, CM_COPY);
        EXPECT_EQ(clip_text(), "One\r\nHyphen\r\ntwo words\tend");
        EXPECT_FALSE(offered(vtx_format())) << "the option is off";
        set_mmpb()->txtdrag |= 1;
        program::command(p, CM_COPY);
        EXPECT_EQ(clip_text(), "One\r\nHyphen\r\ntwo words\tend");
        EXPECT_TRUE(offered(vtx_format()));
        // Cut takes the whole text and leaves the frame empty, also with the option off.
        set_mmpb()->txtdrag &= ~1u;
        program::command(p, CM_CUT);
        EXPECT_EQ(clip_text(), "One\r\nHyphen\r\ntwo words\tend");
        EXPECT_EQ(characters(f), "");
        // And Paste brings it back.
        program::command(p, CM_PASTE);
        EXPECT_EQ(characters(f), "One\x17Hyphen\x17two words \tend");
    });
}

// The style of every style code in a frame's text: its font's name, its size and text colour.
std::vector<std::string> styles(int32_t f)
{
    std::vector<std::string> v;
    for (const program::StyleRun& r : program::style_runs(f))
        v.push_back(r.font + "/" + std::to_string(r.height) + "/" + std::to_string(r.colour[0]) + "," +
                    std::to_string(r.colour[1]) + "," + std::to_string(r.colour[2]));
    return v;
}

TEST_F(Clipboard, StyledTextKeepsItsStylesInAnotherDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        set_mmpb()->txtdrag |= 1;
        const int32_t source = program::chain_start();
        ASSERT_NE(source, 0);
        select_only(source);
        // A style of its own, which the new document lacks: larger, and red.
        {
            const program::FrameText t = program::frame_text(source);
            int32_t hsty = 0;
            ASSERT_EQ(emm_get(t.text, 28, 4, &hsty), 0);
            STY sty{};
            ASSERT_EQ(emm_get(hsty, 0, sizeof sty, &sty), 0);
            sty.sd.fheight = 51000;
            uint8_t red[4] = {uint8_t(sty.sd.trdef.view | sty.sd.trdef.spec << 4), 200, 10, 20};
            std::memcpy(&sty.sd.trdef, red, 4);
            ASSERT_EQ(emm_put(hsty, 0, sizeof sty, &sty), 0);
        }
        const std::vector<std::string> want = styles(source);
        ASSERT_EQ(want.back(), "Liberation Sans/51000/200,10,20");
        const std::string text = characters(source);
        ASSERT_FALSE(want.empty());
        program::command(p, CM_COPY);
        ASSERT_TRUE(offered(vtx_format()));
        program::new_document(p);
        const int32_t target = selected_frame(0, 20, 20, 80, 200);
        const std::vector<int32_t> frames = program::page_frames();
        program::command(p, CM_PASTE);
        EXPECT_EQ(characters(target), text);
        const std::vector<std::string> got = styles(target);
        // The target's own leading style comes first.
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(got.end() - long(want.size()), got.end()), want)
            << ::testing::PrintToString(got);
        // Nothing of the loaded frame stays on the page.
        EXPECT_EQ(program::page_frames(), frames);
    });
}

// ---- the Edit menu ----

bool enabled(Program& p, int id)
{
    SendMessageA(p.frame(), WM_INITMENU, WPARAM(GetMenu(p.frame())), 0);
    const UINT s = GetMenuState(GetMenu(p.frame()), UINT(id), MF_BYCOMMAND);
    EXPECT_NE(s, UINT(-1)) << id;
    return !(s & MF_GRAYED);
}

std::string states(Program& p)
{
    std::string s;
    for (int id : {CM_CUT, CM_COPY, CM_PASTE})
        s += enabled(p, id) ? '1' : '0';
    return s;
}

TEST_F(Clipboard, TheEditMenuFollowsTheFrameAndTheClipboard)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        put_clip({{CF_TEXT, bytes_of(std::string("t") + '\0')}});
        const int32_t text = selected_frame(0, 20, 20);
        EXPECT_EQ(states(p), "001") << "an empty text frame";
        append_stream(text, "words");
        EXPECT_EQ(states(p), "111");
        const int32_t picture = selected_frame(1, 20, 80);
        EXPECT_EQ(states(p), "110") << "no picture on the clipboard";
        const int32_t vector = selected_frame(2, 20, 140);
        EXPECT_EQ(states(p), "110");
        select_only(0);
        EXPECT_EQ(states(p), "000") << "nothing selected";
        // A picture on the clipboard: paste is offered to picture frames only.
        std::vector<uint8_t> dib(40 + 8 + 4);
        const uint32_t head[] = {40, 1, 1, 0x10001, 0, 4, 0, 0, 0, 0};
        std::memcpy(dib.data(), head, 40);
        put_clip({{CF_DIB, dib}});
        select_only(picture);
        EXPECT_EQ(states(p), "111");
        select_only(text);
        EXPECT_EQ(states(p), "110");
        select_only(vector);
        EXPECT_EQ(states(p), "110");
    });
}

TEST_F(Clipboard, RetryWhileAnotherWindowHoldsTheClipboard)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        const int32_t f = selected_frame(0, 20, 20);
        append_stream(f, "held");
        ASSERT_TRUE(OpenClipboard(GetDesktopWindow()));
        Answers answers;
        answers.then([](HWND d) {
            // The other window lets go; Retry then succeeds.
            CloseClipboard();
            vxwin_dialog_press(d, 1);
        });
        program::command(p, CM_COPY);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Error Opening Clipboard"});
        EXPECT_EQ(clip_text(), "held");
        // Cancel leaves the text where it is.
        ASSERT_TRUE(OpenClipboard(GetDesktopWindow()));
        answers.then(program::press(2));
        program::command(p, CM_CUT);
        CloseClipboard();
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Error Opening Clipboard"});
        EXPECT_EQ(characters(f), "held");
    });
}

// ---- pictures ----

struct Pic {
    uint8_t esize = 0;
    bool cymk = false;
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> head, rows;
};

void set_picture(int32_t f, uint8_t esize, uint32_t w, uint32_t h, const std::vector<uint8_t>& rows, bool cymk = false)
{
    int32_t part = 0;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
    ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
    BMP b{};
    ASSERT_EQ(emm_get(part, 0, sizeof b, &b), 0);
    b.esize = esize;
    if (cymk)
        b.hd.sstat |= 3;
    ASSERT_EQ(emm_put(part, 0, sizeof b, &b), 0);
    ASSERT_EQ(emm_put(part, sizeof b, uint32_t(rows.size()), rows.data()), 0);
    ASSERT_EQ(pic_set(data_of(f), part, w, h), 0);
}

Pic picture_of(int32_t f)
{
    Pic pic;
    const int32_t hbmh = data_of(f);
    int32_t part = 0;
    if (pic_info(hbmh, nullptr, nullptr, &pic.w, &pic.h) < 0 || dsm_lstsub(hbmh, 0, &part) < 0 || !part)
        return pic;
    uint32_t size = 0;
    EXPECT_EQ(emm_size(part, &size), 0);
    std::vector<uint8_t> all(size);
    EXPECT_EQ(emm_get(part, 0, size, all.data()), 0);
    BMP b{};
    std::memcpy(&b, all.data(), sizeof b);
    pic.esize = b.esize;
    pic.cymk = (b.hd.sstat & 3) == 3;
    pic.head.assign(all.begin(), all.begin() + sizeof b);
    pic.rows.assign(all.begin() + sizeof b, all.end());
    return pic;
}

// A DIB of the given depth and rows (bottom-up, as stored), colours n entries of grey.
std::vector<uint8_t> dib(int32_t w, int32_t h, uint16_t bits, const std::vector<uint8_t>& rows, uint32_t ncolours = 0,
                         uint32_t compression = BI_RGB, uint32_t clrused = 0)
{
    std::vector<uint8_t> v(40 + 4 * ncolours);
    BITMAPINFOHEADER bh{};
    bh.biSize = 40;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = bits;
    bh.biCompression = compression;
    bh.biSizeImage = uint32_t(rows.size());
    bh.biClrUsed = clrused;
    std::memcpy(v.data(), &bh, 40);
    for (uint32_t i = 0; i < ncolours; ++i)
        v[40 + 4 * i] = v[41 + 4 * i] = v[42 + 4 * i] = uint8_t(i * 16);
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

std::vector<uint8_t> le32(std::initializer_list<uint32_t> vals)
{
    std::vector<uint8_t> v;
    for (uint32_t x : vals)
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    return v;
}

TEST_F(Clipboard, PicturesGoOutAsDibsOfTheirDepth)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        struct Case {
            const char* what;
            uint8_t esize;
            uint32_t w;
            std::vector<uint8_t> rows;  // two rows, top first
            uint16_t bits;
            std::vector<uint8_t> colours;  // the first two entries
            uint32_t ncolours;
            std::vector<uint8_t> dib_rows;  // bottom first
        };
        const Case cases[] = {
            {"8-bit grey ramp", 1, 3, {1, 2, 3, 0, 4, 5, 6, 0}, 8, {0, 0, 0, 0, 1, 1, 1, 0}, 256,
             {4, 5, 6, 0, 1, 2, 3, 0}},
            {"black and white", 0, 9, {0xAA, 0x80, 0, 0, 0x55, 0, 0, 0}, 1, {0, 0, 0, 0, 255, 255, 255, 0}, 2,
             {0x55, 0, 0, 0, 0xAA, 0x80, 0, 0}},
            {"32-bit 3 pixels in rows of 12 bytes", 3, 3,
             {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19}, 24, {}, 0,
             {13, 12, 11, 16, 15, 14, 19, 18, 17, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}},
        };
        for (const Case& c : cases) {
            const int32_t f = selected_frame(1, 20, 20);
            set_picture(f, c.esize, c.w, 2, c.rows);
            program::command(p, CM_COPY);
            const std::vector<uint8_t> got = get_clip(CF_DIB);
            ASSERT_EQ(got.size(), 40 + 4 * c.ncolours + c.dib_rows.size()) << c.what;
            BITMAPINFOHEADER bh{};
            std::memcpy(&bh, got.data(), 40);
            EXPECT_EQ(bh.biBitCount, c.bits) << c.what;
            EXPECT_EQ(bh.biWidth, int32_t(c.w));
            EXPECT_EQ(bh.biHeight, 2);
            EXPECT_EQ(bh.biSizeImage, c.dib_rows.size());
            EXPECT_EQ(std::vector<uint8_t>(got.begin() + 40, got.begin() + 40 + long(c.colours.size())), c.colours)
                << c.what;
            if (c.ncolours == 256) {
                EXPECT_EQ(got[40 + 4 * 255], 255);
            }
            EXPECT_EQ(std::vector<uint8_t>(got.end() - long(c.dib_rows.size()), got.end()), c.dib_rows) << c.what;
        }
    });
}

TEST_F(Clipboard, DibsOfEveryDepthComeInAsPictures)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        struct Case {
            const char* what;
            std::vector<uint8_t> block;
            uint8_t esize;
            uint32_t w;
            std::vector<uint8_t> rows;  // top first
        };
        const Case cases[] = {
            {"4-bit 9 pixels in rows of 12 bytes",
             dib(9, 2, 4, {0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0, 0xFE, 0xDC, 0xBA, 0x98, 0x70, 0, 0, 0}, 16), 1, 9,
             {15, 14, 13, 12, 11, 10, 9, 8, 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
            {"24-bit 5 pixels", dib(5, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}), 3, 5,
             {0, 3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 0, 15, 14, 13}},
            {"16-bit 5-5-5", dib(2, 1, 16, {0x00, 0x7C, 0xFF, 0x03}), 3, 2, {0, 255, 0, 0, 0, 0, 255, 255}},
            {"32-bit", dib(1, 1, 32, {1, 2, 3, 4}), 3, 1, {0, 3, 2, 1}},
        };
        for (const Case& c : cases) {
            const int32_t f = selected_frame(1, 20, 20);
            put_clip({{CF_DIB, c.block}});
            program::command(p, CM_PASTE);
            const Pic got = picture_of(f);
            EXPECT_EQ(got.esize, c.esize) << c.what;
            EXPECT_EQ(got.w, c.w) << c.what;
            EXPECT_EQ(got.rows, c.rows) << c.what;
        }
    });
}

TEST_F(Clipboard, CymkPicturesRoundTripAndAskWhenBothFormatsAreThere)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
        const int32_t source = selected_frame(1, 20, 20);
        set_picture(source, 3, 3, 2, pixels, true);
        const Pic before = picture_of(source);
        Answers answers;
        answers.then(program::press(1));  // Continue
        program::command(p, CM_COPY);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"CYMK Image Format"});
        EXPECT_FALSE(offered(CF_DIB));
        const std::vector<uint8_t> block = get_clip(vrg_format());
        ASSERT_EQ(block.size(), 24 + pixels.size());
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 8), le32({3, 2}));
        // Only the CYMK format: no question.
        const int32_t target = selected_frame(1, 20, 80);
        program::command(p, CM_PASTE);
        EXPECT_TRUE(answers.seen().empty());
        const Pic got = picture_of(target);
        EXPECT_TRUE(got.cymk);
        EXPECT_EQ(got.esize, 3);
        EXPECT_EQ(got.rows, pixels);
        EXPECT_EQ(got.w, 3u);
        EXPECT_EQ(got.h, 2u);
        // Both formats: the user chooses; "Windows" takes the DIB.
        put_clip({{vrg_format(), block}, {CF_DIB, dib(1, 1, 24, {9, 8, 7, 0})}});
        answers.then(program::press(2));
        program::command(p, CM_PASTE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Multiple Formats Registered"});
        EXPECT_EQ(picture_of(target).rows, (std::vector<uint8_t>{0, 7, 8, 9}));
        EXPECT_FALSE(picture_of(target).cymk);
        // Abandon at the CYMK question: the cut changes nothing, the clipboard keeps what it had.
        put_clip({{CF_TEXT, bytes_of(std::string("kept") + '\0')}});
        select_only(source);
        answers.then(program::press(2));
        program::command(p, CM_CUT);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"CYMK Image Format"});
        EXPECT_EQ(picture_of(source).rows, before.rows);
        EXPECT_EQ(clip_text(), "kept");
        EXPECT_TRUE(answers.all_used());
    });
}

TEST_F(Clipboard, ASharedPictureAsksFirstAndCancelChangesNothing)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        const int32_t f = selected_frame(1, 20, 20);
        set_picture(f, 1, 4, 1, {1, 2, 3, 4});
        int32_t twin = 0, sub = 0;
        ASSERT_EQ(dsm_ocopy(f, &twin, nullptr, CPT_VIRTUAL), 0);
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
        ASSERT_GE(dsm_link(twin, sub), 0);
        select_only(f);
        put_clip({{CF_DIB, dib(1, 1, 24, {9, 8, 7, 0})}});
        Answers answers;
        answers.then(program::press(3));  // Cancel
        program::command(p, CM_PASTE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Contents Duplicated"});
        EXPECT_EQ(picture_of(f).rows, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(picture_of(twin).rows, (std::vector<uint8_t>{1, 2, 3, 4}));
    });
}

TEST_F(Clipboard, BlocksThatLieAreRefusedAndChangeNothing)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        std::vector<uint8_t> rle = dib(2, 1, 8, {0, 10, 1, 2}, 256, BI_RLE8);  // 10 bytes announced, 2 there
        std::vector<uint8_t> fields = dib(2, 1, 16, {0, 0, 0, 0}, 0, BI_BITFIELDS);
        struct Case {
            const char* what;
            int16_t ftype;
            UINT format;
            std::vector<uint8_t> block;
        };
        const Case cases[] = {
            {"a short DIB", 1, CF_DIB, std::vector<uint8_t>(20, 0)},
            {"DIB rows beyond the block", 1, CF_DIB, dib(100, 100, 8, {1, 2, 3, 4}, 256)},
            {"1,000 colours", 1, CF_DIB, dib(2, 1, 8, {1, 2, 0, 0}, 256, BI_RGB, 1000)},
            {"lying run lengths", 1, CF_DIB, rle},
            {"bit fields without their masks", 1, CF_DIB, fields},
            {"a short CYMK block", 1, vrg_format(), le32({1, 1})},
            {"CYMK rows beyond the block", 1, vrg_format(), le32({2, 2, 0, 0, 0, 0, 1, 2})},
            {"CYMK width x height overflowing", 1, vrg_format(), le32({0x10000, 0x10000, 0, 0, 0, 0, 1})},
            {"private text n too large", 0, vtx_format(), le32({1000, 1})},
            {"private text shorter than its length", 0, vtx_format(), {8}},
            {"private vector n too large", 2, vvg_format(), le32({1000, 1})},
        };
        for (const Case& c : cases) {
            const int32_t f = selected_frame(c.ftype, 20, 20);
            if (c.ftype == 0)
                append_stream(f, "mine");
            if (c.ftype == 1)
                set_picture(f, 1, 4, 1, {1, 2, 3, 4});
            const Pic pic = picture_of(f);
            const std::string text = c.ftype == 0 ? characters(f) : "";
            put_clip({{c.format, c.block}});
            Answers answers;
            answers.then(program::press(1));
            program::command(p, CM_PASTE);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Error Retrieving Clipboard Data"}) << c.what;
            if (c.ftype == 1) {
                EXPECT_EQ(picture_of(f).rows, pic.rows) << c.what;
                EXPECT_EQ(picture_of(f).w, pic.w) << c.what;
            }
            if (c.ftype == 0) {
                EXPECT_EQ(characters(f), text) << c.what;
            }
        }
    });
}

// ---- drawings ----

// The vector group of a frame, its header's handles left out.
std::vector<uint8_t> group_of(int32_t f)
{
    const int32_t h = data_of(f);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(h, &size), 0);
    std::vector<uint8_t> v(size);
    EXPECT_EQ(emm_get(h, 0, size, v.data()), 0);
    return std::vector<uint8_t>(v.begin() + sizeof(GSH), v.end());
}

TEST_F(Clipboard, DrawingsComeInFromMetafilesAndBackIdentical)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        program::new_document(p);
        // A drawing of another program: a filled rectangle, an ellipse and a word.
        const RECT bounds{0, 0, 6000, 4000};
        HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &bounds, nullptr);
        ASSERT_NE(dc, nullptr);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 600, 400, nullptr);
        SetViewportExtEx(dc, 600, 400, nullptr);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        SelectObject(dc, blue);
        Rectangle(dc, 20, 20, 300, 200);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        SelectObject(dc, red);
        Ellipse(dc, 320, 60, 560, 360);
        HFONT font = CreateFontA(80, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        SelectObject(dc, font);
        TextOutA(dc, 40, 260, "Clip", 4);
        HENHMETAFILE emf = CloseEnhMetaFile(dc);
        DeleteObject(blue);
        DeleteObject(red);
        DeleteObject(font);
        ASSERT_NE(emf, nullptr);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_ENHMETAFILE, emf);
        CloseClipboard();
        const int32_t f = selected_frame(2, 20, 20, 60, 40);
        // The document lacks the drawing's face: the first of its own stands in.
        Answers answers;
        answers.then([](HWND d) {
            SendMessageA(GetDlgItem(d, 100), LB_SETCURSEL, 0, 0);
            vxwin_dialog_press(d, IDOK);
        });
        program::command(p, CM_PASTE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Choose Font"});
        OGR g{};
        ASSERT_EQ(emm_get(data_of(f), 0, sizeof g, &g), 0);
        const std::vector<uint8_t> drawn = group_of(f);
        EXPECT_GT(drawn.size(), sizeof(OGR) - sizeof(GSH) + 16) << "objects came in";
        select_only(0);
        program::show_page(p);
        program::shot("clipboard-metafile");
        kwin::expect_picture(program::doc_window(), "clipboard_metafile", {});
        // Through the private format the objects come back as they were.
        select_only(f);
        program::command(p, CM_COPY);
        EXPECT_TRUE(offered(vvg_format()));
        EXPECT_TRUE(offered(CF_ENHMETAFILE));
        const int32_t back = selected_frame(2, 100, 20, 60, 40);
        program::command(p, CM_PASTE);
        EXPECT_EQ(group_of(back), drawn);
        // Cut empties the frame.
        select_only(f);
        program::command(p, CM_CUT);
        OGR emptied{};
        ASSERT_EQ(emm_get(data_of(f), 0, sizeof emptied, &emptied), 0);
        EXPECT_LT(group_of(f).size(), drawn.size());
    });
}

// A drawing whose shapes run over its frame goes to the clipboard as a metafile of the area it
// covers, drawn inside a clip of that area: played back, it fills the rectangle it is played onto
// and leaves everything around it alone.
TEST_F(Clipboard, ACopiedDrawingPlaysBackOntoItsRectangle)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        program::new_document(p);
        // Another program's drawing whose disc it clipped at the picture's edge: pasted, the disc
        // runs over the frame's right edge.
        HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        SelectObject(dc, yellow);
        Rectangle(dc, 0, 0, 600, 400);
        HRGN picture = CreateRectRgn(0, 0, 600, 400);
        SelectClipRgn(dc, picture);
        DeleteObject(picture);
        SelectObject(dc, blue);
        Ellipse(dc, 450, 100, 750, 300);
        SelectClipRgn(dc, nullptr);
        HENHMETAFILE emf = CloseEnhMetaFile(dc);
        DeleteObject(yellow);
        DeleteObject(blue);
        ASSERT_NE(emf, nullptr);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_ENHMETAFILE, emf);
        CloseClipboard();
        const int32_t f = selected_frame(2, 20, 20, 60, 40);
        program::command(p, CM_PASTE);
        OGR g{};
        VOH disc{};
        ASSERT_EQ(emm_get(data_of(f), 0, sizeof g, &g), 0);
        uint32_t size = 0;
        ASSERT_EQ(emm_size(data_of(f), &size), 0);
        std::vector<uint8_t> group(size);
        ASSERT_EQ(emm_get(data_of(f), 0, size, group.data()), 0);
        VOH first{};
        std::memcpy(&first, group.data() + sizeof(OGR), sizeof first);
        ASSERT_LE(sizeof(OGR) + first.nxtoff + sizeof(VOH), size);
        std::memcpy(&disc, group.data() + sizeof(OGR) + first.nxtoff, sizeof disc);
        EXPECT_GT(disc.xpos + disc.width, 16384) << "the disc runs over the frame";
        select_only(f);
        program::command(p, CM_COPY);
        ASSERT_TRUE(OpenClipboard(nullptr));
        const HENHMETAFILE copied = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        ASSERT_NE(copied, nullptr);
        // Onto a white picture with a margin that the metafile leaves alone.
        constexpr int kW = 280, kH = 200;
        HDC mem = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        PatBlt(mem, 0, 0, kW, kH, WHITENESS);
        // At the picture's own proportions.
        std::vector<uint8_t> head(GetEnhMetaFileBits(copied, 0, nullptr));
        ASSERT_GE(head.size(), 88u);
        GetEnhMetaFileBits(copied, UINT(head.size()), head.data());
        int32_t b[4];
        std::memcpy(b, head.data() + 8, 16);
        ASSERT_GT(b[2], b[0]);
        const RECT onto{20, 20, 260, 20 + 240 * (b[3] - b[1]) / (b[2] - b[0])};
        EXPECT_TRUE(PlayEnhMetaFile(mem, copied, &onto));
        CloseClipboard();
        std::vector<uint32_t> px(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + kW * kH);
        for (uint32_t& c : px)
            c &= 0xFFFFFF;
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        auto at = [&](int x, int y) { return px[size_t(y) * kW + size_t(x)]; };
        EXPECT_EQ(at(250, 84), 0x0000FFu) << "the disc reaches the rectangle's right edge";
        EXPECT_EQ(at(40, 84), 0xFFFF00u);
        for (auto [x, y] : {std::pair{10, 84}, {270, 84}, {140, 10}, {140, int(onto.bottom) + 5}})
            EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << ", " << y << " outside the rectangle";
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/clipboard_metafile_copied.png", kW, kH, px);
    });
}

// ---- the desktop ----

// Under the SDL display on an X server of its own, copied text reaches the desktop's clipboard as
// UTF-8 and the desktop's text pastes into a frame.
TEST_F(Clipboard, TextMeetsTheDesktopsClipboard)
{
    if (vxtest::find_program("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed";
    vxtest::SdlOnXvfb server;
    ASSERT_FALSE(server.display().empty());
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        const int32_t f = selected_frame(0, 20, 20);
        append_stream(f, "Caf\xE9\x0A" "cr\xE8me");
        program::command(p, CM_COPY);
        char* theirs = SDL_GetClipboardText();
        EXPECT_STREQ(theirs, "Caf\xC3\xA9\ncr\xC3\xA8me");
        SDL_free(theirs);
        SDL_SetClipboardText("na\xC3\xAFve\ttab");
        const int32_t g = selected_frame(0, 20, 80);
        program::command(p, CM_PASTE);
        EXPECT_EQ(characters(g), "na\xEFve \ttab");
    });
}

// Under the SDL display on an X server of its own: 5 MB of text that xclip offers (so large that it
// comes in the incremental transfer) is what Paste puts into a frame; once xclip has ended, the
// clipboard holds nothing and Paste adds nothing; an owner that stopped answering makes Paste say
// that the clipboard could not be read, and paste nothing.
TEST_F(Clipboard, TheDesktopsLargeTextAndItsOwnersComingAndGoing)
{
    if (vxtest::find_program("Xvfb").empty() || vxtest::find_program("xclip").empty())
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    vxtest::SdlOnXvfb server;
    ASSERT_FALSE(server.display().empty());
    std::string utf8, want;
    for (int i = 0; utf8.size() < 5u << 20; ++i) {
        const std::string line = "Line " + std::to_string(i) + " of a large text, caf\xC3\xA9 au lait";
        utf8 += line + "\n";
        want += std::string(line).replace(line.find("\xC3\xA9"), 2, "\xE9") + "\r\n";
    }
    vxtest::write_file(dir / "large.txt", utf8);
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        vxtest::Xclip xclip(dir / "large.txt");
        ASSERT_TRUE(vxtest::wait_until(true, vxtest::desktop_offers_text)) << "xclip offers the text";
        EXPECT_EQ(clip_text(), want);
        const int32_t f = selected_frame(0, 20, 20);
        program::command(p, CM_PASTE);
        // Every line, its line end a hard one.
        std::string lines = want;
        for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos;)
            lines.replace(at, 2, "\x17");
        const std::string pasted = characters(f);
        EXPECT_EQ(pasted.size(), lines.size());
        EXPECT_TRUE(pasted == lines) << pasted.substr(0, 200);

        xclip.end();
        ASSERT_TRUE(vxtest::wait_until(false, vxtest::desktop_offers_text)) << "xclip has left";
        EXPECT_FALSE(offered(CF_TEXT)) << "its text left with it";
        const int32_t g = selected_frame(0, 20, 80);
        const std::string before = characters(g);
        program::command(p, CM_PASTE);
        EXPECT_EQ(characters(g), before);

        // An owner that has stopped answering.
        vxtest::Xclip stalled(dir / "large.txt");
        ASSERT_TRUE(vxtest::wait_until(true, vxtest::desktop_offers_text));
        stalled.stop();
        Answers answers;
        answers.then(program::press(IDOK));
        select_only(g);
        program::command(p, CM_PASTE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Error Retrieving Clipboard Data"});
        EXPECT_EQ(characters(g), before) << "nothing pasted";
    });
}

// Under the SDL display on an X server of its own, as a user goes: a word copied in another
// program is pasted into a frame; a picture frame copied in the program takes the clipboard; the
// same word copied again in the other program wins over the picture, and Paste puts it into a
// second frame, which the saved document keeps when the program opens it again.
TEST_F(Clipboard, AWordCopiedAgainElsewhereWinsOverAPictureCopiedHere)
{
    if (vxtest::find_program("Xvfb").empty() || vxtest::find_program("xclip").empty())
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    vxtest::write_file(dir / "word.txt", "Harvest");
    const std::filesystem::path kept = vxtest::shared_dir();
    const std::string saved = vxwin::path_from_native((kept / "harvest.vdk").string());
    {
        vxtest::SdlOnXvfb server;
        ASSERT_FALSE(server.display().empty());
        vxtest::in_own_process([&] {
            Program p;
            open(p);
            vxtest::Xclip first(dir / "word.txt");
            ASSERT_TRUE(vxtest::wait_until(true, vxtest::desktop_offers_text)) << "xclip offers the word";
            const int32_t f = selected_frame(0, 20, 20);
            program::command(p, CM_PASTE);
            EXPECT_EQ(characters(f), "Harvest");

            set_picture(selected_frame(1, 20, 70), 1, 3, 2, {1, 2, 3, 0, 4, 5, 6, 0});
            program::command(p, CM_COPY);
            EXPECT_TRUE(offered(CF_DIB));
            EXPECT_FALSE(offered(CF_TEXT));

            vxtest::Xclip again(dir / "word.txt");
            ASSERT_TRUE(first.gone_within(5000)) << "the second copy took the clipboard";
            const int32_t g = selected_frame(0, 20, 120);
            program::command(p, CM_PASTE);
            EXPECT_EQ(characters(g), "Harvest");
            EXPECT_EQ(clip_text(), "Harvest");
            EXPECT_FALSE(offered(CF_DIB)) << "the picture gave way to the word";
            std::string path = saved;
            ASSERT_EQ(dem_save(path.data(), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        });
    }
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(saved), 0);
        int pasted = 0;
        for (int32_t f : program::page_frames()) {
            uint8_t type = 0;
            ASSERT_EQ(dom_frtype(f, &type, nullptr, nullptr), 0);
            pasted += type == RK_FTX && characters(f) == "Harvest";
        }
        EXPECT_EQ(pasted, 2);
    });
}

}  // namespace
