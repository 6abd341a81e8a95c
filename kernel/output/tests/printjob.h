#pragma once
// A print job as File, Print Document starts it once its dialog is closed: the selected printer's
// device context, the job's parameters and print_pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../runtime/modload.h"
#include "../charout.h"
#include "../prnint.h"
#include "memraster.h"
#include "vxk/pageout.h"
#include "vxk/events.h"
#include "vxk/font.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/store.h"
#include "vxk/ttf.h"
#include "vxwin.h"
#include "vxwin/path.h"

namespace printjob {

// Copies a module built for the tests into dir under a file name of its own and loads it,
// starting the module manager on first use (`started`); its id. `context` goes with a failure.
inline int32_t load_module(bool& started, const std::filesystem::path& dir, const char* built, const char* name,
                           uint32_t xid, const std::string& context = {})
{
    if (!started) {
        EXPECT_EQ(xmd_init(), 0);
    }
    started = true;
    const std::filesystem::path to = dir / name;
    std::filesystem::copy_file(built, to, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(load_mod(to.string().c_str(), 0, 0, 1, 0), 1) << name << ' ' << context;
    return evn_mfind(xid, nullptr);
}

// The print settings a job starts from: one copy of each page at full size, upright, in page
// order, every frame kind printed, and memory enough for one band a page.
inline void default_settings()
{
    *set_pmpb() = PMPB{};
    set_pmpb()->ncopies = 1;
    set_pmpb()->size = 100000;
    set_pmpb()->rot = 1;
    set_pmpb()->sort = 1;
    set_mmpb()->visible = 0xFFFFFFFF;
    vxk_prn::set_free_memory(0);
}

// Prints pages from..to of document hdoc in `copies` copies (plane 0: separated), through the
// printer-driver module drvid if it is not 0; the result of print_pages.
inline int32_t print(int32_t hdoc, uint32_t from, uint32_t to, uint32_t copies = 1, int16_t plane = -1,
                     int32_t drvid = 0)
{
    set_pmpb()->ncopies = int16_t(copies);
    OUT_PRNINFO b{};
    // Without a printer only a printer-driver module can take the job.
    const bool have = get_printerblock(&b) == 0;
    EXPECT_TRUE(have || drvid);
    DEVMODEA dm{};
    std::memcpy(&dm, b.dev, sizeof dm);
    if (dm.dmFields & DM_COPIES)
        dm.dmCopies = int16_t(copies);
    PDP pdp{};
    pdp.ncopy = int32_t(copies);
    pdp.scale = 100000;
    pdp.plane = plane;
    pdp.frompg = from;
    pdp.topg = to;
    pdp.drvid = drvid;
    pdp.hdc = drvid ? nullptr : CreateDCA(nullptr, b.prnName, nullptr, &dm);
    EXPECT_TRUE(drvid || pdp.hdc);
    pdp.color =
        int16_t(pdp.hdc && GetDeviceCaps(pdp.hdc, NUMCOLORS) != 2 && GetDeviceCaps(pdp.hdc, BITSPIXEL) > 1);
    PDPB pdpb{};
    pdpb.hdoc = hdoc;
    pdpb.visible = set_mmpb()->visible;
    pdpb.psize = CLR{int32_t(b.form.xoffset), int32_t(b.form.yoffset), b.form.prnwidth * 10000,
                     b.form.prnheight * 10000};
    const int32_t r = print_pages(&pdp, &pdpb, 0);
    if (pdp.hdc)
        DeleteDC(pdp.hdc);
    return r;
}

// Character output and the font manager started as the program starts them, with the font file
// ttf as the only font, so that documents opened afterwards set and draw their text in it; false
// when it cannot be loaded. ttf_close ends it.
inline bool program_font(const std::filesystem::path& ttf)
{
    pgo_chinit();
    ttf_init(nullptr);
    fnt_init();
    MMPB* mm = set_mmpb();
    int32_t fonts = 0, names = 0, f = 0;
    if (dsm_ocreate(RK_GSL, RK_FNT, &fonts) < 0 || dsm_ocreate(RK_FNA, 0, &names) < 0)
        return false;
    mm->hfntlst = fonts;
    mm->hfnalst = names;
    char path[260] = {};
    std::strncpy(path, vxwin::path_from_native(ttf.string()).c_str(), sizeof path - 1);
    return fnt_load(path, 0, &f, nullptr) == 0 && dsm_link(f, fonts) >= 0;
}

// Whether a command-line tool is installed.
inline bool have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The next number of a PBM or PPM header, past blanks and comments.
inline int header_number(std::istream& in)
{
    for (;;) {
        const int c = in.peek();
        if (c == '#')
            in.ignore(1 << 20, '\n');
        else if (std::isspace(c))
            in.get();
        else
            break;
    }
    int v = -1;
    in >> v;
    return v;
}

// A binary PPM as the tools write it, as 0x00RRGGBB pixels, top row first.
inline std::vector<uint32_t> read_ppm(const std::filesystem::path& file, int* w, int* h)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    *w = header_number(in);
    *h = header_number(in);
    const int maxval = header_number(in);
    in.get();
    if (magic != "P6" || maxval != 255 || *w <= 0 || *h <= 0 || !in)
        return {};
    std::vector<unsigned char> raw(size_t(*w) * size_t(*h) * 3);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    std::vector<uint32_t> px(size_t(*w) * size_t(*h));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (uint32_t(raw[3 * i]) << 16) | (uint32_t(raw[3 * i + 1]) << 8) | raw[3 * i + 2];
    return px;
}

// The page as page output draws it at dpi into a device raster of w x h (or, with flags 0, a
// screen raster), as 0x00RRGGBB pixels.
inline std::vector<uint32_t> drawn_rgb(int32_t doc, int32_t page, int dpi, int w, int h,
                                       uint32_t visible = 0xFFFFFFFF, uint32_t flags = ORD_DEVICE)
{
    ofx::Raster r(w, h, uint32_t(dpi) * 1000, 3, flags);
    r.o.mode = 0;
    CLR clip{0, 0, uint32_t(w), uint32_t(h)};
    POPB pp{&r.o, &clip, doc, page, 0, 0, 0, visible, 0, nullptr, 0};
    EXPECT_EQ(pgo_draw(&pp), 0);
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = r.at(x, y);  // blue, green, red from the top byte down
            out[size_t(y) * size_t(w) + size_t(x)] = ((p >> 8) & 0xFF) << 16 | ((p >> 16) & 0xFF) << 8 | p >> 24;
        }
    return out;
}

// The first page of a PDF (pdftoppm) or PostScript file (Ghostscript) rendered at dpi, rendered
// into scratch files beside it; empty when the tool fails.
inline std::vector<uint32_t> rendered(const std::filesystem::path& file, int dpi, int* w, int* h)
{
    const std::filesystem::path ppm = file.string() + ".ppm";
    const std::string cmd =
        file.extension() == ".pdf"
            ? "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + file.string() + "' '" +
                  file.string() + "'"
            : "gs -q -dNOPAUSE -dBATCH -dSAFER -dNOINTERPOLATE -dLastPage=1 -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                  " -sOutputFile='" + ppm.string() + "' '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::vector<uint32_t> px = read_ppm(ppm, w, h);
    std::filesystem::remove(ppm);
    return px;
}

// Dark pixels (all of red, green and blue below 96) in x, y, w, h mm of a page of width pw pixels
// at dpi, 0x00RRGGBB.
inline int dark_in(const std::vector<uint32_t>& px, int pw, int dpi, int x, int y, int w, int h)
{
    auto at = [dpi](int mm) { return int(int64_t(mm) * dpi * 10 / 254); };
    const int ph = pw ? int(px.size()) / pw : 0;
    int n = 0;
    for (int yy = at(y); yy < std::min(at(y + h), ph); ++yy)
        for (int xx = at(x); xx < std::min(at(x + w), pw); ++xx) {
            const uint32_t c = px[size_t(yy) * size_t(pw) + size_t(xx)];
            n += (c >> 16) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96;
        }
    return n;
}

}  // namespace printjob
