// The staged HPGL driver on the kernel's document desk: a plot of plotutils drawn by page output
// against hp2xx's rendering of it, the pen dialog, and imports that fail or stop keeping the
// drawing.

#include "drvdesk.h"
#include "output/tests/memraster.h"

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/raster.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string data_file(const char* name)
{
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A colour's three channels.
std::array<int, 3> rgb(const RDEF& c) { return {c.red, c.green, c.blue}; }

// Ink as a grid of booleans.
struct Ink {
    int w = 0, h = 0;
    std::vector<bool> px;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[size_t(y) * w + x]; }
    // The box of the ink.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void box()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y))
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

Ink from_pbm(const std::string& f)
{
    Ink k;
    std::istringstream in(f);
    std::string magic;
    in >> magic >> k.w >> k.h;
    in.get();
    const size_t row = size_t(k.w + 7) / 8, start = size_t(in.tellg());
    k.px.resize(size_t(k.w) * k.h);
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x)
            k.px[size_t(y) * k.w + x] = (uint8_t(f[start + y * row + x / 8]) >> (7 - x % 8)) & 1;
    k.box();
    return k;
}

// Share of a's ink with no ink of b within 3 pixels, both boxes laid over each other.
double apart(const Ink& a, const Ink& b)
{
    int n = 0, miss = 0;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x) {
            if (!a.at(x, y))
                continue;
            ++n;
            const int bx = b.x0 + (x - a.x0) * (b.x1 - b.x0) / std::max(a.x1 - a.x0, 1);
            const int by = b.y0 + (y - a.y0) * (b.y1 - b.y0) / std::max(a.y1 - a.y0, 1);
            bool near = false;
            for (int dy = -3; dy <= 3 && !near; ++dy)
                for (int dx = -3; dx <= 3 && !near; ++dx)
                    near = b.at(bx + dx, by + dy);
            miss += !near;
        }
    return n ? double(miss) / n : 1.0;
}

class HpglDriver : public drvdesk::DriverTest {
protected:
    HpglDriver() : DriverTest("hpgl.viv", MK_IVECTOR, RK_OGR) {}

    Bytes group() const { return data_bytes(); }
    // The file chosen, then the pen dialog answered with button.
    int32_t import(const std::string& name, const std::string& plot, int button = IDOK,
                   std::function<void(HWND)> in_dialog = {})
    {
        captions.clear();
        answer_selector(write(name, Bytes(plot.begin(), plot.end())), {[this, in_dialog, button](HWND dlg) {
                            char s[64] = "";
                            GetWindowTextA(dlg, s, sizeof s);
                            pen_dialog = s;
                            if (in_dialog)
                                in_dialog(dlg);
                            vxwin_dialog_press(dlg, button);
                        }});
        pen_dialog.clear();
        return exec(0);
    }
    // The frame drawn alone by page output in black and white at 200 dpi of its 40 x 40 mm.
    Ink drawn()
    {
        FRH f{};
        emm_get(frame_, 0, sizeof f, &f);
        f.width = f.height = 400000;
        emm_put(frame_, 0, sizeof f, &f);
        ORD o{};
        o.dpix = o.dpiy = 200000;
        o.width = o.height = 315;
        o.nplanes = 1;
        o.esize = 1;
        o.docplane = -1;
        ord_swidth(&o);
        std::vector<uint8_t> px(ord_memsize(&o), uint8_t(ras_back(&o)));
        o.pbase = px.data();
        CLR clip{0, 0, o.width, o.height};
        POPB pb{};
        pb.pord = &o;
        pb.pclr = &clip;
        pb.hdoc = pgm_gchdoc();
        EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &pb.hpgh, nullptr), 0);
        pb.vflags = 0x20FF;
        std::vector<uint8_t> scratch;
        ofx::use_scratch(scratch, 65536);  // the vector output's buffer, as the program's start gives it
        EXPECT_EQ(pgo_frame(frame_, &pb), 0);
        ofx::end_scratch();
        Ink k;
        k.w = int(o.width), k.h = int(o.height);
        k.px.resize(size_t(k.w) * k.h);
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
                k.px[size_t(y) * k.w + x] = px[size_t(y) * o.swidth + x] < 128;
        k.box();
        return k;
    }
    std::string pen_dialog;
};

TEST_F(HpglDriver, APlotOfPlotutilsLooksAsHp2xxDrawsIt)
{
    ASSERT_EQ(import("graph.plt", data_file("graph.hpgl")), 0);
    EXPECT_EQ(pen_dialog, "HPGL Import");
    EXPECT_EQ(selector_title, "Import HPGL File");
    EXPECT_TRUE(captions.empty());
    EXPECT_TRUE(frame_name().ends_with("graph.plt")) << frame_name();
    OGR g;
    std::memcpy(&g, group().data(), sizeof g);
    EXPECT_EQ(g.bestw, 8000u * 250);  // the extent 0..8000 plotter units of 1/40 mm
    const Ink ours = drawn(), oracle = from_pbm(data_file("graph.pbm"));
    ASSERT_GT(ours.x1, ours.x0);
    EXPECT_LT(apart(ours, oracle), 0.02);
    EXPECT_LT(apart(oracle, ours), 0.02);
}

TEST_F(HpglDriver, PenColoursComeFromTheDialog)
{
    // Pen 1 given each entry of its list in turn draws in that colour, all three channels.
    const std::array<int, 3> colours[8] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {127, 63, 0}};
    VOH v;
    for (int entry = 0; entry < 8; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_EQ(import("a.plt", "IN;SP1;PU0,0;PD10,10;", IDOK,
                         [entry](HWND dlg) { SendDlgItemMessageA(dlg, 100, CB_SETCURSEL, WPARAM(entry), 0); }),
                  0);
        std::memcpy(&v, group().data() + sizeof(OGR), sizeof v);
        EXPECT_EQ(v.lrdef.spec, 0);
        EXPECT_EQ(rgb(v.lrdef), colours[entry]);
    }
    // Kept while the driver is loaded: the next import starts from the last choice (brown), and
    // Reset gives pen 1 black again.
    ASSERT_EQ(import("b.plt", "IN;SP1;PU0,0;PD10,10;", IDOK, [](HWND dlg) {
                  EXPECT_EQ(SendDlgItemMessageA(dlg, 100, CB_GETCURSEL, 0, 0), 7);
                  SendMessageA(dlg, WM_COMMAND, 150, 0);
              }),
              0);
    std::memcpy(&v, group().data() + sizeof(OGR), sizeof v);
    EXPECT_EQ(rgb(v.lrdef), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(HpglDriver, FailedAndStoppedImportsKeepTheDrawing)
{
    ASSERT_EQ(import("first.plt", "IN;PU0,0;PD10,10,20,0;"), 0);
    const Bytes before = group();
    const struct {
        const char* name;
        std::string plot;
        int button;
        int32_t result;
        bool asked;
        std::vector<std::string> alerts;
    } cases[] = {
        {"not HP-GL first", "SP1;PU0,0;PD10,10;", IDOK, -1, false, {"Invalid HPGL File"}},
        {"pens cancelled", "IN;PU0,0;PD5,5;", IDCANCEL, 1, true, {}},
        {"an unknown command", "IN;PU0,0;PD5,5;ZZ;", IDOK, -1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import("x.plt", c.plot, c.button), c.result);
        EXPECT_EQ(!pen_dialog.empty(), c.asked);
        if (!c.alerts.empty()) {
            EXPECT_EQ(captions, c.alerts);
        }
        EXPECT_EQ(group(), before);
        EXPECT_TRUE(frame_name().ends_with("first.plt"));
    }
}

}  // namespace
