// Packed DIBs into picture frames: every depth and both run-length codings into the expected
// rows and tone table, depths and compressions refused, damaged headers, tables and runs refused
// with the frame's picture kept; and a picture scanned from SANE's test backend through the source
// manager into the selected picture frame, or nothing left open when the user closes the source.

#include <cstring>
#include <string>
#include <vector>

#include "deskdoc.h"
#include "vxk/acquire.h"
#include "vxk/picture.h"
#include "vxwin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A packed DIB: header, colour table, then rows or runs as given.
struct Dib {
    int32_t width = 1, height = 1;
    uint16_t bits = 8;
    uint32_t compression = BI_RGB;
    uint32_t clrused = 0;
    uint32_t size = 40;   // biSize
    uint16_t planes = 1;
    Bytes colours;        // RGBQUADs
    Bytes data;
    Bytes packed() const
    {
        BITMAPINFOHEADER h{};
        h.biSize = size;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = planes;
        h.biBitCount = bits;
        h.biCompression = compression;
        h.biClrUsed = clrused;
        Bytes b(size, 0);
        std::memcpy(b.data(), &h, std::min<size_t>(sizeof h, size));
        b.insert(b.end(), colours.begin(), colours.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// n palette entries with colour i = (i, 2i, 3i).
Bytes palette(int n)
{
    Bytes p;
    for (int i = 0; i < n; ++i) {
        const uint8_t r = uint8_t(i), g = uint8_t(2 * i), b = uint8_t(3 * i);
        p.insert(p.end(), {b, g, r, 0});
    }
    return p;
}

class Paste : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        open_doc();
        frame = vxt::make_frame(page_sub(), 0, 0, 200000, 200000, RK_BMH);
        select(frame);
        frd = FRD{frame, RK_BMH, 1, vxt::data_of(frame), 1, FRM_PICTURE};
    }
    int32_t paste(const Bytes& b)
    {
        return dib_paste(&frd, reinterpret_cast<const BITMAPINFO*>(b.data()), uint32_t(b.size()));
    }
    BMH header() const { return vxt::read_rec<BMH>(frd.hdat); }
    int32_t part() const { return vxt::u32_at(frd.hdat, sizeof(BMH)); }
    // The rows of the picture's part, and its tone table's entries (empty without one).
    Bytes rows() const
    {
        const std::string b = vxt::bytes_of(part());
        return Bytes(b.begin() + 16, b.end());
    }
    Bytes table() const
    {
        const int32_t t = header().hlut;
        if (!t)
            return {};
        const std::string b = vxt::bytes_of(t);
        return Bytes(b.begin() + 16, b.end());
    }
    BMHD placement() const
    {
        BMHD d{};
        EXPECT_EQ(emm_get(frd.hdat, sizeof(BMH) + 4 * header().nparts, sizeof d, &d), 0);
        return d;
    }
    int32_t frame = 0;
    FRD frd{};
};

TEST_F(Paste, EveryDepthIntoRowsAndToneTable)
{
    const struct {
        const char* name;
        Dib dib;
        uint8_t esize;
        Bytes rows;       // stored rows, top row first
        size_t entries;   // tone table entries, 0 none
        size_t filled;    // of them from the DIB
    } cases[] = {
        {"1 bit", {10, 2, 1, BI_RGB, 0, 40, 1, palette(2), {0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0}}, 0,
         {0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0}, 2, 2},
        {"1 bit, one colour", {3, 1, 1, BI_RGB, 1, 40, 1, palette(1), {0xA0, 0, 0, 0}}, 0, {0xA0, 0, 0, 0}, 1, 1},
        {"4 bits", {5, 2, 4, BI_RGB, 3, 40, 1, palette(3), {0x12, 0x01, 0x20, 0, 0x00, 0x11, 0x20, 0}}, 1,
         {0, 0, 1, 1, 2, 0, 0, 0, 1, 2, 0, 1, 2, 0, 0, 0}, 256, 3},
        {"8 bits", {3, 2, 8, BI_RGB, 0, 40, 1, palette(256), {7, 8, 9, 0, 1, 2, 3, 0}}, 1,
         {1, 2, 3, 0, 7, 8, 9, 0}, 256, 256},
        {"8 bits top-down", {3, -2, 8, BI_RGB, 0, 40, 1, palette(256), {7, 8, 9, 0, 1, 2, 3, 0}}, 1,
         {7, 8, 9, 0, 1, 2, 3, 0}, 256, 256},
        {"24 bits, one row", {2, 1, 24, BI_RGB, 0, 40, 1, {}, {1, 2, 3, 4, 5, 6, 0, 0}}, 3,
         {0, 3, 2, 1, 0, 6, 5, 4}, 0, 0},
        {"header of 108 bytes", {2, 1, 24, BI_RGB, 0, 108, 1, {}, {1, 2, 3, 4, 5, 6, 0, 0}}, 3,
         {0, 3, 2, 1, 0, 6, 5, 4}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(paste(c.dib.packed()), 0);
        EXPECT_EQ(header().nparts, 1u);
        EXPECT_EQ(vxt::read_rec<BMP>(part()).esize, c.esize);
        EXPECT_EQ(vxt::read_rec<BMP>(part()).ctype, 0);
        EXPECT_EQ(rows(), c.rows);
        const BMHD d = placement();
        EXPECT_EQ(d.width, uint32_t(c.dib.width));
        EXPECT_EQ(d.height, uint32_t(std::abs(c.dib.height)));
        const Bytes t = table();
        ASSERT_EQ(t.size(), 4 * c.entries);
        if (c.entries) {
            EXPECT_EQ(vxt::read_rec<TLT>(header().hlut).esize, 3);
        }
        for (size_t i = 0; i < c.entries; ++i) {
            const Bytes want = i < c.filled ? Bytes{0, uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)} : Bytes{0, 0, 0, 0};
            ASSERT_EQ(Bytes(t.begin() + 4 * i, t.begin() + 4 * i + 4), want) << "entry " << i;
        }
    }
}

TEST_F(Paste, RunLengthCodes)
{
    // RLE8, 6 x 3: a run, an absolute run that fills the row (the end of line after it closes
    // that row), a delta to (1, 2), a run cut at the row's end, end of bitmap.
    Dib rle8{6, 3, 8, BI_RLE8, 16, 40, 1, palette(16), {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 9, 9, 0, 1}};
    ASSERT_EQ(paste(rle8.packed()), 0);
    const Bytes r8 = rows();
    ASSERT_EQ(r8.size(), 24u);
    EXPECT_EQ(Bytes(r8.begin() + 16, r8.begin() + 22), (Bytes{7, 7, 7, 1, 2, 3}));  // DIB row 0 at the bottom
    EXPECT_EQ(Bytes(r8.begin() + 8, r8.begin() + 14), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(r8.begin(), r8.begin() + 6), (Bytes{0, 9, 9, 9, 9, 9}));

    // RLE4, 5 x 2: a run of alternating nibbles, an end of line inside the row, an absolute run
    // of three nibbles padded to a word.
    Dib rle4{5, 2, 4, BI_RLE4, 0, 40, 1, palette(16), {3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}};
    ASSERT_EQ(paste(rle4.packed()), 0);
    EXPECT_EQ(rows(), (Bytes{3, 4, 5, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(table().size(), 4u * 256);

    // A delta far beyond the picture and a run past the last row write nothing outside it.
    Dib wild{4, 2, 8, BI_RLE8, 4, 40, 1, palette(4), {0, 2, 200, 0, 4, 5, 0, 2, 0, 200, 8, 6, 0, 1}};
    ASSERT_EQ(paste(wild.packed()), 0);
    EXPECT_EQ(rows(), Bytes(8, 0));
}

TEST_F(Paste, RefusedPicturesKeepTheOldOne)
{
    ASSERT_EQ(paste(Dib{2, 2, 8, BI_RGB, 0, 40, 1, palette(256), Bytes(8, 5)}.packed()), 0);
    const int32_t kept = part();
    Dib truncated_runs{4, 2, 8, BI_RLE8, 0, 40, 1, palette(4), {2, 1, 0}};
    Dib short_rows{4, 2, 8, BI_RGB, 0, 40, 1, palette(256), Bytes(7, 0)};
    const struct {
        const char* name;
        Bytes dib;
    } cases[] = {
        {"16-bit rows past the end", Dib{2, 2, 16, BI_RGB, 0, 40, 1, {}, Bytes(7, 0)}.packed()},
        {"16 bits without their bit fields", Dib{2, 2, 16, BI_BITFIELDS, 0, 40, 1, {}, Bytes(8, 0)}.packed()},
        {"bit fields of 24 bits", Dib{2, 2, 24, BI_BITFIELDS, 0, 40, 1, {}, Bytes(16, 0)}.packed()},
        {"2 bits", Dib{2, 2, 2, BI_RGB, 0, 40, 1, palette(4), Bytes(8, 0)}.packed()},
        {"RLE8 of 4 bits", Dib{2, 2, 4, BI_RLE8, 0, 40, 1, palette(16), {0, 1}}.packed()},
        {"top-down runs", Dib{2, -2, 8, BI_RLE8, 0, 40, 1, palette(256), {0, 1}}.packed()},
        {"257 colours", Dib{2, 2, 8, BI_RGB, 257, 40, 1, palette(257), Bytes(8, 0)}.packed()},
        {"3 colours of 1 bit", Dib{2, 2, 1, BI_RGB, 3, 40, 1, palette(3), Bytes(8, 0)}.packed()},
        {"table past the end", Dib{2, 2, 8, BI_RGB, 0, 40, 1, palette(100), {}}.packed()},
        {"rows past the end", short_rows.packed()},
        {"runs past the end", truncated_runs.packed()},
        {"more rows than runs can code", Dib{16000, 16000, 8, BI_RLE8, 0, 40, 1, palette(4), {0, 0, 0, 1}}.packed()},
        {"no width", Dib{0, 2, 8, BI_RGB, 0, 40, 1, palette(256), {}}.packed()},
        {"no height", Dib{2, 0, 8, BI_RGB, 0, 40, 1, palette(256), {}}.packed()},
        {"two planes", Dib{2, 2, 8, BI_RGB, 0, 40, 2, palette(256), Bytes(8, 0)}.packed()},
        {"core header", Dib{2, 2, 8, BI_RGB, 0, 12, 1, palette(256), Bytes(8, 0)}.packed()},
        {"header larger than the DIB", Dib{2, 2, 8, BI_RGB, 0, 4000, 1, {}, {}}.packed()},
        {"too large", Dib{0x7FFFFFF, 0x7FFFFFF, 24, BI_RGB, 0, 40, 1, {}, {}}.packed()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paste(c.dib), DIB_EFORMAT) << c.name;
        EXPECT_EQ(header().nparts, 1u) << c.name;
        EXPECT_EQ(part() | 2, kept | 2) << c.name;
    }
    EXPECT_EQ(paste(Bytes(20, 0)), DIB_EFORMAT);  // shorter than a header
}

TEST(DibSizes, RowWidthsOfTheStoredPicture)
{
    const struct {
        uint16_t bits;
        int32_t width, height;
        uint32_t swidth;
        int32_t memsize;
    } cases[] = {
        {1, 33, 2, 8, 16}, {4, 5, -3, 8, 24}, {8, 4, 1, 4, 4}, {24, 3, 2, 12, 24}, {16, 3, 2, 12, 24},
        {32, 3, 2, 12, 24}, {2, 3, 2, 0, DIB_EFORMAT},
        {24, 0x10000, 0x10000, 0x40000, DIB_EFORMAT},
    };
    for (const auto& c : cases) {
        BITMAPINFO bi{};
        bi.bmiHeader.biBitCount = c.bits;
        bi.bmiHeader.biWidth = c.width;
        bi.bmiHeader.biHeight = c.height;
        EXPECT_EQ(dib_swidth(&bi), c.swidth) << c.bits << " " << c.width;
        EXPECT_EQ(dib_memsize(&bi), c.memsize) << c.bits << " " << c.width;
    }
}

// The frame window as the main program has it: an acquired DIB goes into the selected picture.
class Acquire : public Paste {
protected:
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", VX_SANE_CONFIG, 1);
        Paste::SetUp();
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = owner_proc;
            wc.lpszClassName = "AcquireOwner";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        owner = CreateWindowExA(0, "AcquireOwner", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        current = this;
        pasted = 1;
    }
    static LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m != WM_PASTEDIB)
            return DefWindowProcA(h, m, wp, lp);
        const HGLOBAL g = reinterpret_cast<HGLOBAL>(lp);
        const auto* bi = static_cast<const BITMAPINFO*>(GlobalLock(g));
        current->pasted = dib_paste(&current->frd, bi, uint32_t(GlobalSize(g)));
        GlobalUnlock(g);
        GlobalFree(g);
        return 0;
    }
    // The message loop of the main program, until nothing is left to do.
    void run_loop()
    {
        for (int idle = 0; idle < 3;) {
            MSG m;
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                ++idle;
                vxwin_run_for(10);
                continue;
            }
            idle = 0;
            if (!tw_processmsg(owner, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    static HWND source_window() { return FindWindowA(nullptr, "Scanner"); }

    static inline Acquire* current = nullptr;
    HWND owner = nullptr;
    int32_t pasted = 1;
};

TEST_F(Acquire, ScannedIntoTheSelectedFrame)
{
    std::string listed;
    on_dialog = [&](HWND dlg) {
        char row[200] = "";
        SendDlgItemMessageA(dlg, 100, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
        listed = row;
        vxwin_dialog_press(dlg, IDOK);
    };
    ASSERT_EQ(tw_select(owner), 0);
    EXPECT_NE(listed.find("test:0"), std::string::npos);

    ASSERT_EQ(tw_acquire(owner, 1), 0);
    const HWND src = source_window();
    ASSERT_NE(src, nullptr);
    vxwin_dialog_press(src, IDOK);
    run_loop();
    EXPECT_FALSE(IsWindow(src));
    ASSERT_EQ(pasted, 0);
    const BMHD d = placement();
    EXPECT_EQ(d.width, 78u);
    EXPECT_EQ(d.height, 98u);
    const Bytes r = rows();
    ASSERT_EQ(r.size(), 78u * 4 * 98);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), (Bytes{0, 255, 255, 255}));
    EXPECT_EQ(table().size(), 0u);
}

TEST_F(Acquire, ClosingTheSourceLeavesNothingOpen)
{
    for (int button : {IDCANCEL, IDOK}) {
        ASSERT_EQ(tw_acquire(owner, 1), 0) << button;  // opens again: nothing was left open
        const HWND src = source_window();
        ASSERT_NE(src, nullptr);
        if (button == IDCANCEL) {
            vxwin_dialog_press(src, IDCANCEL);
            run_loop();
            EXPECT_FALSE(IsWindow(src));
            EXPECT_EQ(pasted, 1);  // no image
            MSG m{};
            m.hwnd = owner;
            EXPECT_EQ(tw_processmsg(owner, &m), 0);
        } else {
            vxwin_dialog_press(src, IDOK);
            run_loop();
            EXPECT_EQ(pasted, 0);
        }
    }
}

}  // namespace
