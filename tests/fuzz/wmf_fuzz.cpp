// A Windows metafile converted by the metafile library: whatever its records say, the walk ends,
// a result is a well-formed vector group, and nothing is left behind. Every question is answered
// Proceed and every missing face with the font the dialog offers.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "metafile.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxwin.h"
#include "vxwin/testing.h"
#include "vxtest/wmfwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    static const bool screen = [] {
        ras_scrdrv();
        vxwin_set_dialog_hook([](void*, const VxDialogInfo* info) { vxwin_dialog_press(info->hwnd, IDOK); }, nullptr);
        return true;
    }();
    (void)screen;
    const int32_t before = vxfuzz::live_blocks();
    std::vector<uint8_t> bytes(data, data + size);
    int32_t h = 0;
    const int32_t r = parse_wmf(bytes.data(), uint32_t(size / 2), &h, XCLR{});
    if (r == 0) {
        uint32_t n = 0;
        int16_t end = 0;
        if (emm_size(h, &n) < 0 || n < 28 || n % 4 || emm_get(h, n - 4, 2, &end) < 0 || end != 255)
            std::abort();
        emm_rel(h);
    } else if (h != 0) {
        std::abort();
    }
    vxfuzz::expect_no_blocks_left(before, "a metafile conversion");
    return 0;
}

// Metafiles of every record the interpreter takes, from the tests' writer.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using wmfw::colour;
    auto seed = [](const char* name, const wmfw::Wmf& w) {
        const std::vector<uint8_t> b = w.bytes();
        return vxfuzz::Seed{name, std::string(b.begin(), b.end())};
    };
    wmfw::Wmf shapes;
    shapes.window(0, 0, 1000, 500).pen(0, 10, colour(255, 0, 0)).select(0).brush(0, colour(0, 0, 255)).select(1);
    shapes.fillmode(2).rect(0, 0, 1000, 500).polygon({0, 0, 100, 0, 50, 100}).polyline({0, 0, 999, 499});
    shapes.moveto(0, 0).lineto(500, 250).lineto(1000, 0).ellipse(10, 10, 200, 100).pie(0, 0, 100, 100, 100, 50, 50, 0);
    shapes.rec(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30}).del(0).del(1);
    wmfw::Wmf state;
    state.nobjects = 4;
    state.window(0, 0, 100, 100).save().brush(1, colour(0, 0, 0)).select(0).save().rec(0x0103, {8}).pen(5, 0, colour(0, 0, 0));
    state.select(1).polygon({0, 0, 10, 10, 0, 10}).restore().restore().restore().rec(0x00F7, {0x300, 0}).rec(0x06FF, {0});
    state.rec(0x0416, {50, 50, 0, 0}).pattern(1, 2, 3).select(2).rect(0, 0, 10, 10).rec(0x0F43, {0, 0, 0, 0});
    wmfw::Wmf text;
    text.ext(2000, 2000).rec(0x0209, colour(0, 128, 0)).font(200, "Arial").select(0).align(24).textout(10, 500, "Metafile");
    text.font(-150, "").select(1).align(6).exttextout(1000, 1000, "centred").rec(0x062F, {0, 4, 100, 0, 200, 0, 300, 0, 0, 0, 0x4241, 0x4443});
    return {seed("shapes", shapes), seed("state", state), seed("text", text)};
}
