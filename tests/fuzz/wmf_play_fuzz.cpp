// A Windows metafile kept by the layer and played onto a memory DC, directly and wrapped as an
// enhanced metafile: whatever its records say, the playback ends, draws inside the bitmap and
// gives the DC back as it found it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "vxtest/wmfwriter.h"

// Aborts unless the metafile's bits come back byte for byte, then plays the records twice onto one
// 64 by 48 bitmap: directly, and through an enhanced copy made from the same bytes. Input that
// SetMetaFileBitsEx refuses ends the run at once. Both playbacks share one DC, whose mapping mode
// and save level are checked after each. seeds() supplies the starting files, with unmatched
// restores and an empty region among them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HMETAFILE mf = SetMetaFileBitsEx(UINT(size), data);
    if (!mf)
        return 0;
    std::vector<uint8_t> back(GetMetaFileBitsEx(mf, 0, nullptr));
    if (back.size() != size || GetMetaFileBitsEx(mf, UINT(size), back.data()) != size || std::memcmp(back.data(), data, size))
        std::abort();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(64, 48, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH);
    // The save level a SaveDC would give, leaving the stack as it is.
    auto depth = [dc] {
        // SaveDC returns the level it created and RestoreDC drops it again: on an empty stack n is
        // 1 each time, while a save left over from playback would make it 2.
        const int n = SaveDC(dc);
        RestoreDC(dc, n);
        return n;
    };
    const int level = depth();
    PlayMetaFile(dc, mf);
    if (GetCurrentObject(dc, OBJ_PEN) != pen || GetCurrentObject(dc, OBJ_BRUSH) != brush || GetMapMode(dc) != MM_TEXT ||
        depth() != level)
        std::abort();
    // Wrapped as an enhanced metafile and played through its conversion.
    const METAFILEPICT pict{MM_ANISOTROPIC, 1000, 800, nullptr};
    // The extents count hundredths of a millimetre, so the picture is 10 by 8 mm.
    // SetMetaFileBitsEx has already taken these bytes, so a null result here is a failure.
    HENHMETAFILE emf = SetWinMetaFileBits(UINT(size), data, nullptr, &pict);
    const RECT r{0, 0, 64, 48};
    if (!emf)
        std::abort();
    PlayEnhMetaFile(dc, emf, &r);
    if (GetMapMode(dc) != MM_TEXT || depth() != level)
        std::abort();
    DeleteEnhMetaFile(emf);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteMetaFile(mf);
    return 0;
}

// Metafiles of every record the player takes, from the tests' writer.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using wmfw::colour;
    auto seed = [](const char* name, const wmfw::Wmf& w) {
        const std::vector<uint8_t> b = w.bytes();
        return vxfuzz::Seed{name, std::string(b.begin(), b.end())};
    };
    std::vector<uint8_t> dib(40 + 16, 0);
    dib[0] = 40, dib[4] = 2, dib[8] = 2, dib[12] = 1, dib[14] = 32;
    std::vector<uint8_t> mono(40 + 8 + 16, 0);
    mono[0] = 40, mono[4] = 8, mono[8] = 8, mono[12] = 1, mono[14] = 1, mono[44] = 255, mono[45] = 255, mono[46] = 255;
    wmfw::Wmf shapes;
    shapes.rec(0x0103, {8}).window(0, 0, 200, 100).rec(0x020E, {48, 64}).rec(0x020D, {2, 2});
    shapes.pen(0, 3, colour(200, 0, 0)).select(0).brush(0, colour(0, 0, 220)).select(1).rect(5, 5, 60, 40);
    shapes.fillmode(2).polygon({0, 0, 100, 0, 50, 100}).polyline({0, 0, 199, 99}).moveto(0, 0).lineto(100, 50);
    shapes.ellipse(10, 10, 80, 60).pie(0, 0, 100, 100, 100, 50, 50, 0).rec(0x0817, {0, 0, 0, 0, 100, 100, 0, 0});
    shapes.rec(0x0830, {0, 0, 0, 0, 100, 100, 0, 0}).rec(0x061C, {10, 10, 90, 190, 10, 10});
    // Two polygons of four points each, then their 16 coordinates, the second lying inside the
    // first. Both objects are then deleted while still selected.
    shapes.rec(0x0538, {2, 4, 4, 70, 5, 130, 5, 130, 60, 70, 60, 85, 20, 115, 20, 115, 45, 85, 45}).del(0).del(1);
    wmfw::Wmf state;
    state.nobjects = 4;
    state.save().brush(1, colour(0, 0, 0)).select(0).save().rec(0x0104, {7}).rec(0x0102, {1}).rec(0x0201, colour(1, 2, 3));
    // Two saves meet three restores: the last has no save of the file's to undo and must leave the
    // DC's level alone.
    state.rec(0x0416, {50, 50, 0, 0}).rec(0x0415, {20, 20, 10, 10}).rect(0, 0, 60, 60).restore().restore().restore();
    state.rec(0x041F, {0, 0, 5, 5}).rec(0x061D, {0x0021, 0x00F0, 10, 10, 0, 0}).rec(0x00F7, {0x300, 0}).rec(0x06FF, {0});
    wmfw::Wmf pictures;
    pictures.stretchdib(0, 0, 40, 20, 0, 0, 2, 2, dib).rec(0x0142, {5, 0}).select(0).rect(0, 0, 30, 30);
    std::vector<int16_t> pat{5, 0};
    // Two parameter words, then the DIB as 16-bit words: 64 bytes make 32, so pat holds 34.
    pat.resize(2 + mono.size() / 2);
    std::memcpy(pat.data() + 2, mono.data(), mono.size());
    pictures.rec(0x0142, pat).select(1).rect(10, 10, 40, 40);
    std::vector<int16_t> blt{0x0020, 0x00CC, 2, 2, 0, 0, 10, 10, 5, 5};
    blt.resize(10 + dib.size() / 2);
    std::memcpy(blt.data() + 10, dib.data(), dib.size());
    pictures.rec(0x0B41, blt);
    wmfw::Wmf text;
    text.rec(0x0209, colour(0, 128, 0)).font(20, "Arial").select(0).align(24).textout(10, 30, "Metafile");
    text.font(-15, "").select(1).align(6).exttextout(30, 40, "centred");
    // Three characters fill two words, 0x4241 and 0x0043, low byte first and padded to a whole
    // word; the three 8s after them are one advance per character.
    text.rec(0x0A32, {40, 5, 3, 6, 0, 0, 60, 45, 0x4241, 0x0043, 8, 8, 8});
    wmfw::Wmf clips;
    clips.nobjects = 3;
    clips.brush(0, colour(0, 0, 220)).select(0).region({{0, 10, 5, 40}, {10, 30, 5, 15, 25, 40}}).clipregion(1);
    clips.rect(0, 0, 60, 40).save().offsetclip(7, 3).rect(0, 0, 60, 40).restore().select(1).del(1);
    // A new object takes the lowest free slot, so the region without rectangles lands in slot 1,
    // just deleted. Slot 2 is within nobjects but was never filled.
    clips.region({}).clipregion(1).clipregion(2).rect(0, 0, 10, 10);
    return {seed("shapes", shapes), seed("state", state), seed("pictures", pictures), seed("text", text), seed("clips", clips)};
}
