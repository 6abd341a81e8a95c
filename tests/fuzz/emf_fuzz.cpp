// An enhanced metafile kept by the layer, converted into a Windows metafile and played onto a
// memory DC: whatever its records say, the conversion is a metafile the layer takes back, and the
// playback ends with the DC as it was.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "vxtest/emfwriter.h"

// Bytes that the layer does not accept as an enhanced metafile end the run early. The rest are
// converted first and then played, both from the same handle, and an abort marks a broken promise.
// The seeds below are built record by record, so the fuzzer starts from input that gets past the
// first check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
    if (!emf)
        return 0;
    // The call without a buffer gives the size needed. The second call must then write exactly
    // that many bytes, and a size of zero counts as a failed conversion.
    std::vector<uint8_t> wmf(GetWinMetaFileBits(emf, 0, nullptr, MM_TEXT, nullptr));
    if (wmf.empty() || GetWinMetaFileBits(emf, UINT(wmf.size()), wmf.data(), MM_TEXT, nullptr) != wmf.size())
        std::abort();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
    if (!mf)
        std::abort();
    DeleteMetaFile(mf);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(64, 48, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    // The save level a SaveDC would give, leaving the stack as it is.
    auto depth = [dc] {
        // SaveDC returns the level it saved, and restoring to that level pops it again. A fresh DC
        // gives 1 each time; a playback that left one save behind would make the second reading 2.
        const int n = SaveDC(dc);
        RestoreDC(dc, n);
        return n;
    };
    const int level = depth();
    const RECT r{0, 0, 64, 48};
    PlayEnhMetaFile(dc, emf, &r);
    if (GetMapMode(dc) != MM_TEXT || depth() != level)
        std::abort();
    // A bitmap cannot be deleted while a DC holds it, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    return 0;
}

// Enhanced metafiles of every record the conversion takes, from the tests' writer.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto seed = [](const char* name, const emfw::Emf& e) {
        const std::vector<uint8_t> b = e.bytes();
        return vxfuzz::Seed{name, std::string(b.begin(), b.end())};
    };
    // A 40-byte header and 2 by 2 pixels of 4 bytes each, hence 16 more.
    std::vector<uint8_t> dib(40 + 16, 0);
    dib[0] = 40, dib[4] = 2, dib[8] = 2, dib[12] = 1, dib[14] = 32;
    emfw::Emf shapes;
    shapes.pen(1, 0, 2, 0x0000C8).brush(2, 0, 0xDC0000).select(1).select(2).rect(40, 20, 90, 45).fillmode(1);
    shapes.polypolygon16({{100, 15, 150, 15, 150, 60, 100, 60}, {112, 27, 138, 27, 138, 48, 112, 48}});
    shapes.poly16(85, {40, 80, 60, 50, 90, 100, 110, 70}).poly16(86, {0, 0, 10, 0, 5, 9}).poly16(87, {0, 0, 30, 30});
    shapes.ellipse(0, 0, 40, 20).rec(47, {0, 0, 40, 40, 40, 20, 20, 0}).rec(44, {0, 0, 50, 50, 10, 10});
    shapes.rec(27, {5, 5}).rec(54, {50, 50}).rec(88, {0, 0, 0, 0, 3, 0x00100010, 0x00200030, 0x00050040});
    // The high bit names a stock object. Selecting stock ones first leaves handles 1 and 2
    // unselected when they are deleted.
    shapes.stretchdib(120, 70, 30, 20, 2, 2, dib).select(0x80000005).select(0x80000008).del(1).del(2);
    emfw::Emf turned;
    turned.world(0.866f, 0.5f, -0.5f, 0.866f, 30, -20).rec(33, {}).brush(1, 0, 0x00A000).select(1).rect(10, 10, 80, 40);
    turned.rec(36, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0, 2}).ellipse(0, 0, 30, 30).rec(34, {-1});
    // Mode 8 is anisotropic; the extents set after it would be ignored in MM_TEXT. Nothing
    // restores the mode later, so the playback itself must.
    turned.rec(30, {0, 0, 100, 100}).rec(29, {10, 10, 20, 20}).rec(17, {8}).rec(9, {100, 100}).rec(10, {0, 0});
    turned.rec(11, {64, 48}).rec(12, {0, 0}).rec(18, {1}).rec(25, {0xFFFFFF}).rec(20, {13}).rec(21, {3}).rec(15, {3, 3, 0xFF});
    emfw::Emf paths;
    paths.brush(1, 0, 0x0000FF).select(1).path(59).rec(27, {10, 10}).rec(54, {60, 10}).rec(54, {60, 40}).path(61);
    paths.rect(70, 10, 90, 30).ellipse(0, 50, 30, 80).path(60).path(62).path(59).poly16(87, {0, 0, 50, 50}).path(60);
    paths.path(64).path(59).poly16(86, {0, 0, 10, 0, 5, 9}).path(60).path(63).path(59).path(68);
    paths.rec(57, {2}).path(59).rec(27, {0, 0}).rec(55, {0, 0, 40, 40, 40, 20, 20, 0}).path(60).path(62);
    paths.rec(57, {1}).rec(55, {10, 10, 50, 30, 50, 20, 10, 20});
    emfw::Emf text;
    text.font(1, 16, "Arial").select(1).textcolour(0x800080).align(24).text(60, 95, "Meta").world(0, 1, -1, 0, 100, 0);
    // The string offset 76 counts from the record's start: 8 bytes of type and size, then 17
    // values of 4. The fourth character only pads the string to a multiple of four.
    text.text(10, 10, "turned").rec(83, {0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 76, 6, 0, 0, 40, 40, 0}, {'a', 'b', 'c', 0});
    // Clip regions: rectangles in device units after a 32-byte head, a clip path and a move.
    emfw::Emf clips;
    const std::vector<int32_t> rgn{32, 1, 2, 32, 0, 0, 60, 40, 0, 0, 60, 20, 10, 20, 40, 40};
    std::vector<uint8_t> rgn_bytes(rgn.size() * 4);
    std::memcpy(rgn_bytes.data(), rgn.data(), rgn_bytes.size());
    clips.rec(75, {int32_t(rgn_bytes.size()), 5}, rgn_bytes).rect(0, 0, 64, 48).rec(26, {5, 3}).rec(33, {});
    // A region size of 0 with copy mode 5 removes the clipping before the path is built.
    clips.rec(75, {int32_t(rgn_bytes.size()), 1}, rgn_bytes).rec(75, {0, 5}).path(59).ellipse(0, 0, 60, 40).path(60);
    clips.rec(67, {3}).rect(0, 0, 64, 48).rec(34, {-1}).rec(17, {8}).rec(9, {2, 2}).rec(11, {1, 1}).rec(75, {int32_t(rgn_bytes.size()), 4}, rgn_bytes);
    clips.world(0.866f, 0.5f, -0.5f, 0.866f, 0, 0).rec(30, {0, 0, 30, 30}).rec(29, {5, 5, 10, 10}).rect(0, 0, 64, 48);
    return {seed("shapes", shapes), seed("turned", turned), seed("paths", paths), seed("text", text), seed("clips", clips)};
}
