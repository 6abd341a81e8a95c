// The scanner source manager over SANE, driven as the program drives it: the source chooser,
// opening the test backend's device, native transfer only, a source ready at once without its
// window, the notices of event processing, the image as a packed DIB, and the order of closing.
// Also the conversion of scanned rows into DIBs of every kind the sources deliver.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../twain/sanedib.h"
#include "vxwin.h"
#include "vxwin/testing.h"
#include "vxwin/twain.h"

namespace {

class SourceManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", VX_TEST_DATA_DIR "/sane", 1);
        vxwin_reset();
        lib = LoadLibraryA("TWAIN_32.DLL");
        ASSERT_NE(lib, nullptr);
        entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(lib, MAKEINTRESOURCEA(1)));
        ASSERT_NE(entry, nullptr);
        owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
        std::strcpy(app.ProductName, "Tester");
    }
    void TearDown() override
    {
        vxwin_reset();
        FreeLibrary(lib);
    }
    TW_UINT16 call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
    {
        return entry(&app, dest, dg, dat, msg, data);
    }
    TW_UINT16 set_mechanism(TW_IDENTITY* ds, TW_UINT16 cap, TW_UINT32 value)
    {
        TW_CAPABILITY c{cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
        auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer));
        *v = TW_ONEVALUE{TWTY_UINT16, value};
        GlobalUnlock(c.hContainer);
        const TW_UINT16 rc = call(ds, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
        GlobalFree(c.hContainer);
        return rc;
    }
    // The notice event processing gives for one message.
    TW_UINT16 notice(TW_IDENTITY* ds)
    {
        MSG m{};
        m.hwnd = owner;
        TW_EVENT ev{&m, 0xFFFF};
        EXPECT_EQ(call(ds, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_NOTDSEVENT);
        return ev.TWMessage;
    }

    HMODULE lib = nullptr;
    DSMENTRYPROC entry = nullptr;
    HWND owner = nullptr;
    TW_IDENTITY app{};
};

TEST_F(SourceManager, ChooserListsTheDevices)
{
    ASSERT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &owner), TWRC_SUCCESS);
    EXPECT_NE(app.Id, 0u);
    struct Seen {
        std::vector<std::string> rows;
        int button = IDCANCEL;
    } seen;
    vxwin_set_dialog_hook(
        [](void* ctx, const VxDialogInfo* info) {
            auto* s = static_cast<Seen*>(ctx);
            const HWND list = GetDlgItem(info->hwnd, 100);
            for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                char row[200] = "";
                SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(row));
                s->rows.push_back(row);
            }
            vxwin_dialog_press(info->hwnd, s->button);
        },
        &seen);
    TW_IDENTITY chosen{};
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_CANCEL);
    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_NE(seen.rows[0].find("(test:0)"), std::string::npos) << seen.rows[0];
    seen.button = IDOK;
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
    EXPECT_STREQ(chosen.ProductName, "test:0");
    EXPECT_EQ(chosen.SupportedGroups, DG_SUPPORTED);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &owner), TWRC_SUCCESS);
}

TEST_F(SourceManager, NativeTransferWithoutTheSourceWindow)
{
    ASSERT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &owner), TWRC_SUCCESS);
    TW_IDENTITY ds{};  // no name: the first device
    ASSERT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &ds), TWRC_SUCCESS);
    EXPECT_STREQ(ds.ProductName, "test:0");
    EXPECT_NE(ds.Id, 0u);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &owner), TWRC_FAILURE);  // a source is open

    EXPECT_EQ(set_mechanism(&ds, ICAP_XFERMECH, 1), TWRC_FAILURE);  // only native
    EXPECT_EQ(set_mechanism(&ds, 0x0101, TWSX_NATIVE), TWRC_FAILURE);
    ASSERT_EQ(set_mechanism(&ds, ICAP_XFERMECH, TWSX_NATIVE), TWRC_SUCCESS);
    TW_HANDLE image = nullptr;
    EXPECT_EQ(call(&ds, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_FAILURE);  // not ready yet

    TW_USERINTERFACE ui{0, 0, owner};
    ASSERT_EQ(call(&ds, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &ds), TWRC_FAILURE);  // still enabled
    EXPECT_EQ(notice(&ds), MSG_XFERREADY);
    EXPECT_EQ(notice(&ds), MSG_NULL);  // told once

    ASSERT_EQ(call(&ds, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_XFERDONE);
    ASSERT_NE(image, nullptr);
    const auto* bi = static_cast<const BITMAPINFOHEADER*>(GlobalLock(image));
    EXPECT_EQ(bi->biWidth, 78);
    EXPECT_EQ(bi->biHeight, 98);
    EXPECT_EQ(bi->biBitCount, 24);
    EXPECT_EQ(bi->biCompression, DWORD(BI_RGB));
    const size_t stride = (78 * 3 + 3) & ~size_t(3);
    ASSERT_EQ(GlobalSize(image), sizeof *bi + stride * 98);
    const auto* px = reinterpret_cast<const uint8_t*>(bi + 1);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[stride * 97 + 77 * 3 + 2], 255);  // white to the last pixel
    GlobalUnlock(image);
    GlobalFree(image);

    TW_PENDINGXFERS pending{7, 0};
    EXPECT_EQ(call(&ds, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(call(&ds, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &ds), TWRC_SUCCESS);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &owner), TWRC_SUCCESS);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &owner), TWRC_FAILURE);
}

TEST_F(SourceManager, AnUnknownSourceDoesNotOpen)
{
    ASSERT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &owner), TWRC_SUCCESS);
    TW_IDENTITY ds{};
    std::strcpy(ds.ProductName, "nosuch:0");
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &ds), TWRC_FAILURE);
    EXPECT_EQ(call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &owner), TWRC_SUCCESS);
}

// Scanned rows as the backends deliver them.
std::vector<uint8_t> convert(SANE_Frame format, int depth, int width, int bpl, const std::vector<uint8_t>& raw)
{
    SANE_Parameters p{};
    p.format = format;
    p.last_frame = SANE_TRUE;
    p.depth = depth;
    p.pixels_per_line = width;
    p.bytes_per_line = bpl;
    p.lines = -1;
    return twain::dib_from_scan(p, raw);
}

const BITMAPINFOHEADER& header(const std::vector<uint8_t>& dib)
{
    return *reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
}

TEST(ScanToDib, EveryKindOfRow)
{
    // Grey: a grey palette, the first row scanned the last in the DIB.
    auto grey = convert(SANE_FRAME_GRAY, 8, 3, 3, {1, 2, 3, 4, 5, 6});
    ASSERT_FALSE(grey.empty());
    EXPECT_EQ(header(grey).biBitCount, 8);
    EXPECT_EQ(header(grey).biClrUsed, 256u);
    const uint8_t* pal = grey.data() + 40;
    EXPECT_EQ(pal[4 * 200], 200);
    EXPECT_EQ(pal[4 * 200 + 2], 200);
    const uint8_t* g = pal + 1024;
    EXPECT_EQ(std::vector<uint8_t>(g, g + 8), (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));

    // Line art: a set bit is black, the bits as they are.
    auto art = convert(SANE_FRAME_GRAY, 1, 10, 2, {0xC0, 0x40});
    ASSERT_FALSE(art.empty());
    EXPECT_EQ(header(art).biBitCount, 1);
    EXPECT_EQ(art[40], 255);      // colour 0 white
    EXPECT_EQ(art[44 + 1], 0);    // colour 1 black
    EXPECT_EQ(art[48], 0xC0);
    EXPECT_EQ(art[49], 0x40);

    // Colour of 16 bits a sample: the high bytes, blue first.
    std::vector<uint8_t> rgb16(6);
    const uint16_t s[3] = {0x1234, 0x5678, 0x9ABC};
    std::memcpy(rgb16.data(), s, 6);
    auto colour = convert(SANE_FRAME_RGB, 16, 1, 6, rgb16);
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(header(colour).biBitCount, 24);
    EXPECT_EQ(std::vector<uint8_t>(colour.begin() + 40, colour.begin() + 43), (std::vector<uint8_t>{0x9A, 0x56, 0x12}));

    // Frames of one colour, rows too short for their pixels, and no whole row give nothing.
    EXPECT_TRUE(convert(SANE_FRAME_RED, 8, 3, 3, {1, 2, 3}).empty());
    EXPECT_TRUE(convert(SANE_FRAME_RGB, 8, 3, 6, std::vector<uint8_t>(12)).empty());
    EXPECT_TRUE(convert(SANE_FRAME_GRAY, 8, 3, 3, {1, 2}).empty());
    EXPECT_TRUE(convert(SANE_FRAME_GRAY, 4, 3, 3, {1, 2, 3}).empty());
}

}  // namespace
