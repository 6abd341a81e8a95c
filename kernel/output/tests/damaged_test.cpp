// Damaged documents written from the sample document with a field or two changed: geometry that
// no page can hold is refused on load, and formatted lines whose positions lie beyond their frame
// are set again, so that the page draws as the undamaged document does.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../runtime/tests/deskdoc.h"
#include "../../store/loaded.h"
#include "memraster.h"
#include "printjob.h"
#include "vxk/format.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxtest/support.h"

namespace {

using namespace vxt;

constexpr uint32_t kDpi = 100000;
constexpr int kW = 827, kH = 1170;  // A4 at 100 dpi
const size_t kStride = ofx::mem_ord(kW, kH, kDpi).swidth / 4;

// A field of the n-th object of a record kind, in the order the file holds them.
struct Field {
    uint8_t kind;
    int nth;
    size_t off;
    uint32_t value;
    size_t size = 4;
};

// The bodies of a container file: offset and size of each, in file order.
std::vector<std::pair<size_t, size_t>> bodies(const std::string& f)
{
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, f.data() + at, 4);
        return v;
    };
    std::vector<std::pair<size_t, size_t>> v;
    size_t at = sizeof(DOCFHD);
    std::vector<uint32_t> sizes;
    for (; u32(at) != 0; at += 8)
        sizes.push_back(u32(at + 4));
    at += 4;
    for (uint32_t s : sizes) {
        v.emplace_back(at, s);
        at += s;
    }
    return v;
}

// Offset in the file of object n of `kind`.
size_t body_of(const std::string& f, uint8_t kind, int n)
{
    for (auto [at, size] : bodies(f))
        if (size && uint8_t(f[at]) == kind && n-- == 0)
            return at;
    ADD_FAILURE() << "no object " << n << " of kind " << int(kind);
    return 0;
}

// Offset of the first x-difference of the first line of formatted lines at lds.
size_t first_step(const std::string& f, size_t lds)
{
    size_t p = lds + sizeof(LDS) + sizeof(LDSD);
    auto word = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, f.data() + at, 4);
        return v;
    };
    while (p + 12 <= f.size()) {
        const int32_t n = word(p);
        if (n > 0)
            return p + 4;
        const int32_t kind = word(p + 4);
        p += 8;
        p += kind == 2 ? 8 + (size_t(word(p + 4)) + 3) / 4 * 4 : kind == 0 || kind == 1 ? 4 : 8;
    }
    ADD_FAILURE() << "no x-difference";
    return 0;
}

// Pixels of a page drawn at kDpi that are not white, inside the box of frame hfrh (or outside it)
// and unlike those of `other` when it is given.
int count(const std::vector<uint32_t>& px, int32_t hfrh, bool inside,
          const std::vector<uint32_t>* other = nullptr)
{
    const FRH f = read_rec<FRH>(hfrh);
    auto at = [](int64_t v) { return int(v * 100 / 254000); };
    const int x0 = at(f.xpos), y0 = at(f.ypos), x1 = at(int64_t{f.xpos} + f.width) + 1,
              y1 = at(int64_t{f.ypos} + f.height) + 1;
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kStride + size_t(x);
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            n += in == inside && (other ? px[i] != (*other)[i] : px[i] != 0xFFFFFF00u);
        }
    return n;
}

// The first text frame of the first page of hdoc and its data.
void first_text(int32_t hdoc, int32_t* phfrh, FTX* pftx)
{
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(0, hdoc, 0, nullptr, &sub), 0);
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(sub, &n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t f = 0, data = 0;
        uint8_t type = 0, stype = 0;
        ASSERT_EQ(dsm_lstsub(sub, i, &f), 0);
        if (dom_frtype(f, &type, &stype, &data) == 0 && type == RK_FTX) {
            *phfrh = f;
            ASSERT_EQ(emm_get(data, 0, sizeof *pftx, pftx), 0);
            return;
        }
    }
    FAIL() << "no text frame";
}

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DamagedDocument : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // The sample's text is set in the program's own font, beside it in the folder.
        if (std::string(VX_SANS_REGULAR).empty())
            GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
        ofx::start_scratch(scratch, 65536);
        std::filesystem::copy_file(VX_SANS_REGULAR, tmp / "ARIAL.TTF");
        ASSERT_TRUE(fonts = printjob::program_font(tmp / "ARIAL.TTF"));
        set_mmpb()->visible = 0x20FF;
        sample = read_file(VX_SAMPLE_DOC);
        ASSERT_FALSE(sample.empty());
    }
    void TearDown() override
    {
        ofx::end_scratch();
        if (fonts)
            ttf_close();
        DocWindowTest::TearDown();
    }

    // The sample with the fields changed, written beside the font; its path.
    std::filesystem::path write(const std::string& name, std::vector<Field> fields) const
    {
        std::string f = sample;
        for (const Field& c : fields) {
            const size_t at = body_of(f, c.kind, c.nth) + c.off;
            std::memcpy(f.data() + at, &c.value, c.size);
        }
        const std::filesystem::path p = tmp / name;
        std::ofstream(p, std::ios::binary) << f;
        return p;
    }

    static int32_t load(const std::filesystem::path& p)
    {
        std::string path = vxwin::path_from_native(p.string());
        path.resize(260);
        int32_t h = 0;
        return dem_load(path.data(), FT_DOCUMENT, 0, &h, nullptr);
    }

    // The first page of document hdoc (made current) drawn by page output into a device raster:
    // its pixels, kStride to a row.
    static std::vector<uint32_t> drawn(int32_t hdoc)
    {
        EXPECT_EQ(pgm_schdoc(hdoc), 0);
        ofx::Raster r(kW, kH, kDpi, 3, ORD_DEVICE);
        CLR clip{0, 0, uint32_t(kW), uint32_t(kH)};
        int32_t hpgh = 0;
        EXPECT_EQ(pgm_ghpgh(0, hdoc, 0, &hpgh, nullptr), 0);
        POPB pp{&r.o, &clip, hdoc, hpgh, 0, 0, 0, set_mmpb()->visible, 0, nullptr, 0};
        EXPECT_EQ(pgo_draw(&pp), 0);
        return r.px;
    }

    vxtest::TempDir tmp;
    std::vector<uint8_t> scratch;
    std::string sample;
    bool fonts = false;
};

TEST_F(DamagedDocument, GeometryNoPageCanHoldIsRefused)
{
    constexpr uint32_t kFar = 0x80000000u, kReach = uint32_t(vxk_store::kPageReach);
    // The sample's frames in file order: 3 is a raster area on the page, 9 the first text frame.
    // Damage in a file of our own type is called damage (the incomplete or damaged file alert).
    struct Case {
        const char* what;
        std::vector<Field> fields;
        int32_t status;
    };
    const Case cases[] = {
        {"a raster area's shadow of 2^31", {{RK_RAF, 1, offsetof(RAF, shadx), kFar}}, FIM_EEOF},
        {"a line width of 2^31", {{RK_LIF, 0, offsetof(LIF, lwidth), kFar}}, FIM_EEOF},
        {"a frame moved far off the page and turned by 0.61 degrees",
         {{RK_FRH, 3, offsetof(FRH, xpos), 0x7FFF0000u}, {RK_FRH, 3, offsetof(FRH, angle), 61, 2}},
         FIM_EEOF},
        {"a text frame of huge height", {{RK_FRH, 9, offsetof(FRH, height), 0xF0000000u}}, FIM_EEOF},
        {"a page layout's snap offset below the reach",
         {{RK_PLO, 0, offsetof(PLO, frsxoff), 0u - kReach - 1}},
         FIM_EEOF},
        // As far as the reach goes, a document loads.
        {"a frame at the reach", {{RK_FRH, 3, offsetof(FRH, xpos), 0u - kReach}}, 0},
        {"a shadow as long as the reach", {{RK_RAF, 1, offsetof(RAF, shady), kReach}}, 0},
        {"the sample itself", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(write("damaged.vdk", c.fields)), c.status) << c.what;
        std::filesystem::remove(tmp / "damaged.vdk");
    }
}

TEST_F(DamagedDocument, LinesBeyondTheirFrameAreSetAgain)
{
    const int32_t hgood = load_doc(write("sample.vdk", {}));
    ASSERT_NE(hgood, 0);
    const std::vector<uint32_t> want = drawn(hgood);
    int32_t hfrh = 0;
    FTX ftx{};
    first_text(hgood, &hfrh, &ftx);
    ASSERT_GT(count(want, hfrh, true), 1000) << "the text shows";
    // The sample's text runs through two frames; the second's lines are damaged as well.
    auto step = [&](int n) {
        const size_t lds = body_of(sample, RK_LDS, n);
        return first_step(sample, lds) - lds;
    };
    struct Case {
        const char* what;
        Field field;
    };
    const Case cases[] = {
        {"a first character at the end of the range", {RK_LDS, 0, step(0), 0x7FFFFFFFu}},
        {"a line's top far below its frame", {RK_LDS, 0, sizeof(LDS) + offsetof(LDSD, lsize.y), 0x7FFFFF00u}},
        {"a character of the chain's second frame far left", {RK_LDS, 1, step(1), 0x80000000u}},
    };
    for (const Case& c : cases) {
        const int32_t h = load_doc(write(std::string("lines.vdk"), {c.field}));
        ASSERT_NE(h, 0) << c.what;
        const std::vector<uint32_t> got = drawn(h);
        EXPECT_EQ(count(got, hfrh, true, &want) + count(got, hfrh, false, &want), 0) << c.what;
        std::filesystem::remove(tmp / "lines.vdk");
    }
}

TEST_F(DamagedDocument, SaturatedCharacterPositionsStayOffThePage)
{
    // Lines damaged in memory, where no load checks them: the characters the analysis puts at
    // the end of the range are drawn nowhere, and the rest of the page as before.
    const int32_t hdoc = load_doc(write("sample.vdk", {}));
    ASSERT_NE(hdoc, 0);
    const std::vector<uint32_t> want = drawn(hdoc);
    FTX ftx{};
    int32_t hfrh = 0;
    first_text(hdoc, &hfrh, &ftx);
    const auto step = uint32_t(first_step(bytes_of(ftx.lds), 0));
    for (int32_t dx : {INT32_MAX, INT32_MIN}) {
        ASSERT_EQ(emm_put(ftx.lds, step, 4, &dx), 0);
        const std::vector<uint32_t> got = drawn(hdoc);
        // The damaged line's characters are gone; outside the frame nothing changed.
        EXPECT_GT(count(got, hfrh, true, &want), 0) << dx;
        EXPECT_EQ(count(got, hfrh, false, &want), 0) << dx;
    }
}

}  // namespace
