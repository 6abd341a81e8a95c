// Pieces the page writers share: the rows of a layer, the bounding box of an EPS file, and the
// fake printers of the tests, which keep their pages in memory.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "print_internal.h"
#include "vxwin/epsfile.h"
#include "vxwin/testing.h"

namespace vxwin::print {

// The surface is captured by reference and must outlive the returned rows. Each row points
// straight into it, so scratch stays unused: with a box at left 100, top 50, row 0 starts at
// surface pixel (100, 50).
LayerRows surface_rows(const gdi::Surface& s, const RECT& box) {
    LayerRows l;
    l.box = box;
    l.row = [&s, box](int y, uint32_t*) { return s.row(box.top + y) + box.left; };
    return l;
}

namespace {

// Goes through unsigned char so that bytes above 0x7F don't sign-extend, and widens the last byte
// before its shift so that it can't run into an int's sign bit. The bytes C5 D0 D3 C6 give
// 0xC6D3D0C5 on any machine.
uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}

constexpr double kEpsMaxCoord = 1e6;     // points: about 350 metres
constexpr double kEpsMinExtent = 1e-3;  // points

// The four numbers after "%%BoundingBox:" on the line at p; false for "(atend)" or a bad line.
bool parse_box(const char* p, const char* end, EpsBox& box) {
    double v[4];
    for (double& d : v) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        // Each number is copied out because strtod needs a terminating zero, which the file's data
        // doesn't have.
        char buf[40];
        size_t n = 0;
        while (p < end && n + 1 < sizeof buf && (std::isdigit(static_cast<unsigned char>(*p)) || std::strchr("+-.eE", *p)))
            buf[n++] = *p++;
        buf[n] = 0;
        char* stop = nullptr;
        d = std::strtod(buf, &stop);
        // No characters means a missing number or other text such as "(atend)". A partly read one,
        // like "1-2", is refused as well, since strtod stops before the end of what was collected.
        if (n == 0 || stop != buf + n || !std::isfinite(d)) return false;
    }
    // A box far beyond any page, or too small to scale up from, has no placement PostScript can be
    // given in numbers it reads.
    for (double d : v)
        if (std::abs(d) > kEpsMaxCoord) return false;
    // Also refuses a box whose corners are swapped: "100 0 0 50" has a width of -100.
    if (v[2] - v[0] < kEpsMinExtent || v[3] - v[1] < kEpsMinExtent) return false;
    box.llx = v[0], box.lly = v[1], box.urx = v[2], box.ury = v[3];
    return true;
}

}  // namespace

int eps_locate_box(const char* data, size_t size, EpsBox& out) {
    EpsBox box;
    box.offset = 0, box.size = size;
    // A DOS EPS file: a binary header naming where its PostScript lies.
    if (size >= 30 && le32(data) == 0xC6D3D0C5u) {
        const uint32_t off = le32(data + 4), len = le32(data + 8);
        // The offset is checked first, so size - off can't wrap around. In a file of 1000 bytes,
        // offset 30 with length 980 is damaged, because only 970 bytes follow the offset.
        if (off > size || len > size - off) return VXWIN_EPS_DAMAGED;
        box.offset = off, box.size = len;
    }
    // Stored before the search so that the caller learns where the PostScript lies even when no
    // box is found. A damaged header returns earlier and leaves out unchanged.
    out.offset = box.offset, out.size = box.size;
    const char* p = data + box.offset;
    const char* end = p + box.size;
    static constexpr char kKey[] = "%%BoundingBox:";
    const size_t klen = sizeof kKey - 1;
    bool found = false, atend = false;
    for (const char* line = p; line < end;) {
        const char* eol = line;
        while (eol < end && *eol != '\n' && *eol != '\r') ++eol;
        if (size_t(eol - line) >= klen && std::memcmp(line, kKey, klen) == 0) {
            // The first box counts, unless it defers to the trailer: then the last one does.
            const std::string_view rest(line + klen, size_t(eol - line) - klen);
            // Starts as a copy of box so that the PostScript's offset and size survive when the
            // parsed box replaces it.
            EpsBox b = box;
            if (rest.find("(atend)") != std::string_view::npos) {
                atend = true;
            } else if (parse_box(rest.data(), rest.data() + rest.size(), b)) {
                box = b;
                found = true;
                // A box in the header ends the search at once. After "(atend)" the scan runs to
                // the end, each good box replacing the one before; lines that don't parse are
                // skipped.
                if (!atend) break;
            }
        }
        line = eol;
        while (line < end && (*line == '\n' || *line == '\r')) ++line;
    }
    if (!found) return VXWIN_EPS_NOBOX;
    out = box;
    return VXWIN_EPS_BOX;
}

// Works on a local box, so out changes only on success, unlike with eps_locate_box.
bool eps_bounding_box(const char* data, size_t size, EpsBox& out) {
    EpsBox box;
    if (eps_locate_box(data, size, box) != VXWIN_EPS_BOX) return false;
    out = box;
    return true;
}

// ---------------------------------------------------------------- fake printers

namespace {

struct KeptInsert {
    int escape = 0;
    std::string data;
    POINTL pts[3]{};
};

// The pixels cover the whole paper, margins included, not just the printable area.
struct KeptPage {
    std::string printer, document;
    int job = 0, copies = 1;
    PageGeometry g;
    std::vector<DWORD> pixels;
    std::vector<KeptInsert> inserts;
};

struct Kept {
    std::mutex m;
    std::vector<KeptPage> pages;
};

Kept& kept() {
    static Kept k;
    return k;
}

// Collects a document's pages privately and hands them to the shared store in finish. begin_page
// must come before layer, passthrough or eps, as these work on the last page begun.
class FakeSink : public PageSink {
public:
    FakeSink(std::string printer, std::string document, int job, int copies)
        : printer_(std::move(printer)), document_(std::move(document)), job_(job), copies_(copies) {}

    bool begin_page(const PageGeometry& g) override {
        KeptPage p;
        p.printer = printer_, p.document = document_, p.job = job_, p.copies = copies_, p.g = g;
        p.pixels.assign(size_t(g.paper_w) * size_t(g.paper_h), gdi::kWhitePixel);
        pages_.push_back(std::move(p));
        return true;
    }
    bool layer(const LayerRows& l, bool masked) override {
        KeptPage& p = pages_.back();
        std::vector<uint32_t> scratch(size_t(l.width()));
        for (int y = 0; y < l.height(); ++y) {
            const uint32_t* row = l.row(y, scratch.data());
            // Shifts the layer from printable-area to paper coordinates. With paper 2480 wide,
            // offsets 50 and 60, and a box at left 10, top 0, the first row starts at index 60 *
            // 2480 + 60 = 148860. The layer must lie within the paper; nothing is clipped here.
            DWORD* out = p.pixels.data() + size_t(l.box.top + y + p.g.off_y) * size_t(p.g.paper_w) +
                         size_t(p.g.off_x + l.box.left);
            for (int x = 0; x < l.width(); ++x) {
                // In a masked layer, untouched pixels keep what earlier layers left; in an
                // unmasked one they become white and cover it.
                if (masked && !painted(row[x])) continue;
                const uint32_t v = painted(row[x]) ? row[x] & gdi::kPixelMask : gdi::kWhitePixel;
                // Multiplying copies the grey into all three channels: pure red gives grey 76
                // (0x4C), stored as 0x4C4C4C.
                out[x] = p.g.color ? v : print_grey(v) * 0x010101u;
            }
        }
        return true;
    }
    bool passthrough(const char* data, size_t size) override {
        // Copied with its length, as the data may contain zero bytes and need not outlive the
        // call.
        pages_.back().inserts.push_back({PASSTHROUGH, std::string(data, size), {}});
        return true;
    }
    bool eps(const char* data, size_t size, const POINTL pts[3]) override {
        KeptInsert k{ENCAPSULATED_POSTSCRIPT, std::string(data, size), {pts[0], pts[1], pts[2]}};
        pages_.back().inserts.push_back(std::move(k));
        return true;
    }
    bool end_page() override { return true; }
    bool finish() override {
        Kept& k = kept();
        std::lock_guard g(k.m);
        // All pages are added under one lock, so documents finishing at the same time don't mix
        // their pages.
        for (KeptPage& p : pages_) k.pages.push_back(std::move(p));
        pages_.clear();
        return true;
    }

private:
    std::string printer_, document_;
    int job_, copies_;
    std::vector<KeptPage> pages_;
};

}  // namespace

std::unique_ptr<PageSink> make_fake_sink(const std::string& printer, const std::string& document, int job, int copies) {
    return std::make_unique<FakeSink>(printer, document, job, copies);
}

void clear_printed_pages() {
    Kept& k = kept();
    std::lock_guard g(k.m);
    k.pages.clear();
}

}  // namespace vxwin::print

int vxwin_eps_bounding_box(const char* data, size_t size, VXWIN_EPSBOX* box) {
    if (!data || !box) return VXWIN_EPS_DAMAGED;
    vxwin::print::EpsBox b;
    const int r = vxwin::print::eps_locate_box(data, size, b);
    // Without a box, the caller still gets the PostScript's offset and size, with all four corners
    // 0. Damaged input leaves the caller's structure untouched.
    if (r == VXWIN_EPS_DAMAGED) return r;
    *box = VXWIN_EPSBOX{b.offset, b.size, b.llx, b.lly, b.urx, b.ury};
    return r;
}

using namespace vxwin::print;

int vxwin_printed_page_count() {
    Kept& k = kept();
    std::lock_guard g(k.m);
    return static_cast<int>(k.pages.size());
}

BOOL vxwin_printed_page(int index, VxPrintedPage* page) {
    Kept& k = kept();
    std::lock_guard g(k.m);
    if (!page || index < 0 || size_t(index) >= k.pages.size()) return FALSE;
    // The strings and pixels handed out belong to the kept page and aren't copied. Use them before
    // another document finishes or the pages are cleared, which setting the test printers or
    // returning to the system's also does.
    const KeptPage& p = k.pages[size_t(index)];
    *page = {p.printer.c_str(), p.document.c_str(), p.job, p.g.paper_w, p.g.paper_h, p.g.res.x, p.g.res.y,
             p.g.color,        p.copies,           p.pixels.data(), static_cast<int>(p.inserts.size())};
    return TRUE;
}

BOOL vxwin_printed_insert(int page, int index, VxPrintedInsert* insert) {
    Kept& k = kept();
    std::lock_guard g(k.m);
    if (!insert || page < 0 || size_t(page) >= k.pages.size()) return FALSE;
    // Inserts are numbered in the order the page received them, pass-through data and EPS files
    // together; the escape tells them apart.
    const auto& ins = k.pages[size_t(page)].inserts;
    if (index < 0 || size_t(index) >= ins.size()) return FALSE;
    const KeptInsert& i = ins[size_t(index)];
    *insert = {i.escape, i.data.data(), static_cast<int>(i.data.size()), {i.pts[0], i.pts[1], i.pts[2]}};
    return TRUE;
}
