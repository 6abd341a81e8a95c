// Document files as the user opens and looks at them: loaded, the first page drawn at a small
// resolution, every text set, and the page drawn again. Whatever the file holds, a document that
// loads has text chains whose links agree, and once its texts are set no line of it is damaged.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernelkit.h"
#include "output/charout.h"
#include "vxk/pageout.h"
#include "vxkernel.h"

namespace {

// A4 at 12 dpi.
constexpr int kWidth = 99, kHeight = 140;
constexpr uint32_t kDpi = 12000;

// Page output as the program's start leaves it: scratch memory, raster modules, character output.
void start_output()
{
    static std::vector<uint8_t> scratch(65536);
    static bool started = false;
    if (started)
        return;
    started = true;
    G_pscrmem = scratch.data();
    G_sscrmem = uint32_t(scratch.size());
    set_pmpb()->pscale = 0;
    if (ras_update() < 0) {
        std::fprintf(stderr, "the raster modules could not be bound\n");
        std::abort();
    }
    pgo_chinit();
    set_mmpb()->visible = 0x20FF;  // every kind of frame shown
}

int32_t draw_first_page(int32_t hdoc)
{
    DOC d;
    int32_t page = 0;
    if (emm_get(hdoc, 0, sizeof d, &d) < 0 || dsm_lstsub(d.lpglst, 0, &page) < 0 || !page)
        return 0;
    std::vector<uint32_t> px(size_t(kWidth) * kHeight + 1, 0xFFFFFF00u);
    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    o.width = kWidth;
    o.height = kHeight;
    o.dpix = o.dpiy = kDpi;
    o.mode = 4;
    o.docplane = -1;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    o.pbase = px.data();
    CLR clip{0, 0, uint32_t(kWidth), uint32_t(kHeight)};
    POPB pp{&o, &clip, hdoc, page, 0, 0, 0, set_mmpb()->visible, 0, nullptr, 0};
    return pgo_draw(&pp);
}

// The frame whose text-frame data is hftx names `frame` as its previous (back) or next frame, or
// a frame showing the same data.
bool names_back(int32_t frame, bool back, int32_t hftx)
{
    int32_t data = 0;
    FTX f;
    if (dom_frdata(frame, &data) < 0 || !data || emm_get(data, 0, sizeof f, &f) < 0 || f.hd.type != RK_FTX)
        return false;
    const int32_t named = back ? f.pipe_ffrom : f.pipe_fto;
    int32_t named_data = 0;
    return named && dom_frdata(named, &named_data) == 0 && (named_data >> 2) == (hftx >> 2);
}

// Aborts when a text frame's neighbour does not name it back.
void expect_chains_agree(int32_t hdoc)
{
    dsm_func(
        hdoc,
        [](DSFPB* p) -> int32_t {
            FTX f;
            // Only the data a text frame shows takes part in chains: a frame of another kind may
            // hold a stray record whose links nothing reads.
            int32_t shown = 0;
            if (p->type != RK_FTX || emm_get(p->handle, 0, sizeof f, &f) < 0 || dom_frdata(p->hvown, &shown) < 0 ||
                (shown >> 2) != (p->handle >> 2))
                return 0;
            if ((f.pipe_ffrom && !names_back(f.pipe_ffrom, false, p->handle)) ||
                (f.pipe_fto && !names_back(f.pipe_fto, true, p->handle))) {
                std::fprintf(stderr, "a loaded chain link is held by one side only: data %d from %d to %d\n",
                             int(p->handle), int(f.pipe_ffrom), int(f.pipe_fto));
                std::abort();
            }
            return 0;
        },
        DSF_ONCE, nullptr);
}

int32_t load(const std::string& path, int32_t* phdoc)
{
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    *phdoc = 0;
    return dem_load(buf, FT_DOCUMENT, 0, phdoc, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    start_output();
    int32_t hdoc = 0;
    if (load(vxfuzz::put_file("FUZZ.VDK", data, size), &hdoc) != 0)
        return 0;
    expect_chains_agree(hdoc);
    draw_first_page(hdoc);
    if (docfix(hdoc, 1) == 0 && draw_first_page(hdoc) == TFM_EBADLINE) {
        std::fprintf(stderr, "a text set again still holds a damaged line\n");
        std::abort();
    }
    dsm_odelete(hdoc);
    return 0;
}

namespace {

std::string saved(int32_t hdoc, const char* name)
{
    return vxfuzz::saved_bytes(name, [&](const char* path) {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path);
        dem_save(buf, FT_DOCUMENT, hdoc, nullptr);
    });
}

// A document whose first page holds a chain of two text frames, the first holding paragraphs
// enough for both.
int32_t chain_document()
{
    int32_t hdoc = 0;
    if (dom_crdoc(&hdoc, nullptr) < 0)
        std::abort();
    DOC d;
    int32_t page = 0, sub = 0;
    emm_get(hdoc, 0, sizeof d, &d);
    dsm_lstsub(d.lpglst, 0, &page);
    emm_get(page, sizeof(PGH), 4, &sub);
    MMPB* mm = set_mmpb();
    const int16_t ftype = mm->ftype;
    mm->ftype = 0;
    int32_t frames[2] = {};
    for (int i = 0; i < 2; ++i)
        if (dom_crframe(&frames[i], 200000 + 900000 * i, 200000, 800000, 500000, nullptr) < 0 ||
            dsm_link(frames[i], sub) < 0)
            std::abort();
    mm->ftype = ftype;
    int32_t hftx = 0;
    FTX f;
    if (dom_frdata(frames[0], &hftx) < 0 || emm_get(hftx, 0, sizeof f, &f) < 0)
        std::abort();
    std::string body;
    for (int i = 0; i < 12; ++i)
        body += "Quick brown foxes jump over the lazy dogs, and the dogs sleep on." + std::string(1, char(CC_PARA));
    uint32_t tsize = 0, toff = 0;
    if (txt_info(f.text, &tsize, &toff) < 0 || emm_ins(f.text, toff + tsize, uint32_t(body.size()), nullptr) < 0 ||
        emm_put(f.text, toff + tsize, uint32_t(body.size()), body.data()) < 0 ||
        pip_link(frames[0], frames[1], PIP_BEHIND) < 0)
        std::abort();
    return hdoc;
}

}  // namespace

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    start_kernel();
    start_output();
    std::vector<Seed> out;
    const std::string sample = read_file(std::string(VX_SOURCE_DIR) + "/app/res/SAMPLE.VDK");
    out.push_back({"sample", sample});
    // Each document set and saved.
    auto set_and_save = [&](int32_t hdoc, const char* name) {
        if (docfix(hdoc, 1) < 0)
            std::abort();
        out.push_back({name, saved(hdoc, "seed.vdk")});
        dsm_odelete(hdoc);
    };
    int32_t hdoc = 0;
    if (load(put_file("SAMPLE.VDK", sample), &hdoc) != 0)
        std::abort();
    set_and_save(hdoc, "sample_set");
    set_and_save(sample_document(), "frames_set");
    set_and_save(chain_document(), "chain_set");
    return out;
}
