#pragma once
// OLE frames as the tests make them: objects in the OLE 1 layout from the tests' writer, read
// into Rirorozo frames by the staged OLE module as a document's load reads them.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "olemod.h"
#include "printui.h"
#include "user.h"
#include "vxk/container.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/module.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxtest/ole1writer.h"
#include "vxtest/wmfwriter.h"
#include "vxwin/ole.h"
#include "vxwin/path.h"

namespace oleuser {

constexpr uint32_t kOle = vx_fourcc("_OLE");
constexpr int32_t kMm = 10000;

inline std::vector<uint8_t> metafile_object()
{
    wmfw::Wmf w;
    w.window(0, 0, 100, 50).brush(0, wmfw::colour(220, 0, 0)).select(0).rect(0, 0, 50, 50);
    w.brush(0, wmfw::colour(0, 0, 200)).select(1).ellipse(50, 0, 100, 50);
    return ole1w::with_metafile("SketchPad", {1, 2, 3, 4}, 6000, 3000, w.bytes(), 100, 50);
}

inline std::vector<uint8_t> dib_object()
{
    const std::vector<uint8_t> dib = ole1w::dib24(8, 4, [](int x, int y) {
        return y < 2 ? (x < 4 ? 0xFF0000u : 0x00C000u) : (x < 4 ? 0x0000FFu : 0xFFD000u);
    });
    return ole1w::with_dib("PaintBrush", std::vector<uint8_t>(300, 7), 4000, 2000, dib);
}

// A Rirorozo frame on the current page whose object is read by the OLE module from a file that
// frames it as a document does (its length first).
inline int32_t ole_frame(const std::filesystem::path& dir, int32_t x, int32_t y, uint32_t w, uint32_t h,
                  const std::vector<uint8_t>& stream, const char* server)
{
    MMPB* mm = set_mmpb();
    const int16_t kind = mm->ftype;
    mm->ftype = 8;
    int32_t f = 0, sub = 0, huif = 0;
    EXPECT_EQ(dom_crframe(&f, x, y, int32_t(w), int32_t(h), mm), 0);
    mm->ftype = kind;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    EXPECT_GE(dsm_link(f, sub), 0);
    EXPECT_EQ(dom_frdata(f, &huif), 0);
    EXPECT_GE(emm_resz(huif, sizeof(ole::OLEFRAME), nullptr), 0);
    UIF u{};
    EXPECT_EQ(emm_get(huif, 0, sizeof u, &u), 0);
    u.handler = int32_t(kOle);
    u.flags |= 1;
    EXPECT_EQ(emm_put(huif, 0, sizeof u, &u), 0);
    ole::OLEITEM it{};
    std::snprintf(it.servername, sizeof it.servername, "%s", server);
    it.itype = 3;
    it.ures = 100;
    EXPECT_EQ(emm_put(huif, sizeof(UIF), sizeof it, &it), 0);

    const std::filesystem::path file = dir / "object.bin";
    std::vector<uint8_t> bytes;
    ole1w::u32(bytes, uint32_t(stream.size()));
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    vxtest::write_file(file, std::string(bytes.begin(), bytes.end()));
    int fh = -1;
    std::string name = file.string();
    EXPECT_EQ(fim_fopen(name.data(), FIM_READ, &fh), 0);
    EXPECT_EQ(fim_fseek(fh, 4, FIM_SEEK_SET), 0);
    MXFP_UN_SVLD p{pgm_gchdoc(), huif, fh, 0, DSM_LITTLE, 0};
    EXPECT_EQ(xmd_xfunc(kOle, XFN_UN_SVLD, &p), 0);
    fim_fclose(fh);
    dom_mark(f);
    return f;
}

// The frame's data object.
inline int32_t data_of(int32_t f)
{
    int32_t h = 0;
    EXPECT_EQ(dom_frdata(f, &h), 0);
    return h;
}

inline std::string file_bytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The object's stream stands in the file behind its 4-byte length.
inline bool holds_stream(const std::string& file, const std::vector<uint8_t>& stream)
{
    std::string framed;
    for (int i = 0; i < 4; ++i)
        framed.push_back(char(uint8_t(stream.size() >> (8 * i))));
    framed.append(stream.begin(), stream.end());
    return file.find(framed) != std::string::npos;
}

inline void select_only(int32_t f)
{
    for (int32_t g : program::page_frames()) {
        GSH h{};
        emm_get(g, 0, sizeof h, &h);
        h.gstat = uint8_t(g == f ? h.gstat | FRH_SELECTED : h.gstat & ~FRH_SELECTED);
        emm_put(g, 0, sizeof h, &h);
    }
}

// The document at its actual size, page corner in the window's corner.
inline void show_page(program::Program& p)
{
    const int32_t hdoc = pgm_gchdoc();
    ASSERT_EQ(pgm_sview(hdoc, PGM_VACTUAL), 0);
    ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
    p.pump();
}

}  // namespace oleuser
