// An OLE 1 object stream read by the layer's object store: whatever the bytes, a stream it takes
// is written back unchanged and its picture drawn without reading past it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "vxwin.h"
#include "vxwin/ole.h"
#include "vxtest/ole1writer.h"
#include "vxtest/wmfwriter.h"

namespace {

// Feeds the input to the OLE loader through an in-memory stream, saves the loaded object into the
// same stream's output buffer, compares the two and draws the object into a small bitmap. The
// callbacks cast the stream pointer back to Mem for its data. Reading advances pos while writing
// only appends to out, so after the save pos still tells how much the load consumed.
struct Mem : OLESTREAM {
    const uint8_t* data;
    size_t size, pos = 0;
    std::vector<uint8_t> out;
    static DWORD get(LPOLESTREAM s, void* buf, DWORD n)
    {
        auto* m = static_cast<Mem*>(s);
        // A short read fails whole and consumes nothing: with size 10 and pos 8, asking for 4
        // returns 0 and pos stays 8. As pos never passes size, the subtraction cannot wrap.
        if (n > m->size - m->pos)
            return 0;
        std::memcpy(buf, m->data + m->pos, n);
        m->pos += n;
        return n;
    }
    static DWORD put(LPOLESTREAM s, const void* buf, DWORD n)
    {
        auto* m = static_cast<Mem*>(s);
        m->out.insert(m->out.end(), static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + n);
        return n;
    }
    OLESTREAMVTBL tbl{get, put};
    // lpstbl points into this very object, so a copied Mem would still use the original's table.
    Mem(const uint8_t* d, size_t n) : data(d), size(n) { lpstbl = &tbl; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LHCLIENTDOC doc = [] {
        LHCLIENTDOC d = 0;
        OleRegisterClientDoc("Velmora", "fuzz", 0, &d);
        return d;
    }();
    Mem s(data, size);
    LPOLEOBJECT o = nullptr;
    if (OleLoadFromStream(&s, "StdFileEditing", nullptr, doc, "fuzz", &o) != OLE_OK)
        return 0;
    // Compared up to pos, not size, because bytes may follow the object in the input. The length
    // test comes first and keeps memcmp inside out.
    if (OleSaveToStream(o, &s) != OLE_OK || s.out.size() != s.pos || std::memcmp(s.out.data(), data, s.pos) != 0)
        std::abort();
    RECT r{};
    OleQueryBounds(o, &r);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(32, 24, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const RECT box{2, 2, 30, 22};
    OleDraw(o, dc, &box, nullptr, nullptr);
    // A metafile may set a mapping mode of its own, which must not outlast the drawing.
    if (GetMapMode(dc) != MM_TEXT)
        std::abort();
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    OleRelease(o);
    return 0;
}

// Objects of each presentation the store reads, from the tests' writer.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto seed = [](const char* name, const std::vector<uint8_t>& b) {
        return vxfuzz::Seed{name, std::string(b.begin(), b.end())};
    };
    wmfw::Wmf w;
    w.window(0, 0, 100, 50).brush(0, wmfw::colour(255, 0, 0)).select(0).rect(0, 0, 50, 50).ellipse(40, 10, 90, 40);
    // Each pixel gets its own colour, (2, 1) being 0xA00050, so swapped rows or columns would
    // show.
    const std::vector<uint8_t> dib = ole1w::dib24(3, 2, [](int x, int y) { return uint32_t(x * 0x500000 + y * 0x50); });
    std::vector<uint8_t> stat;
    ole1w::u32(stat, ole1w::kVersion), ole1w::u32(stat, 3), ole1w::name(stat, "DIB");
    ole1w::u32(stat, 300), ole1w::u32(stat, 200), ole1w::u32(stat, uint32_t(dib.size()));
    stat.insert(stat.end(), dib.begin(), dib.end());
    std::vector<uint8_t> bare = ole1w::embedded("Chart", "t", "i", {1, 2});
    // Only a version and a zero follow the embedded data, with no picture after them.
    ole1w::u32(bare, ole1w::kVersion), ole1w::u32(bare, 0);
    return {
        seed("metafile.ole", ole1w::with_metafile("Sketch", {1, 2, 3}, 2540, -1270, w.bytes(), 100, 50)),
        seed("dib.ole", ole1w::with_dib("Paint", {4, 5}, 300, 200, dib)),
        seed("static.ole", stat),
        seed("bare.ole", bare),
    };
}
