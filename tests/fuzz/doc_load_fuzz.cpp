// Document files as the user opens them: the container read, its handles translated, the text
// streams checked and the fonts found again. A load that fails leaves no block behind; one that
// succeeds gives a document that deletes whole (the fonts it names stay in the program's lists).
#include <cstdio>
#include <cstdlib>

#include "kernelkit.h"
#include "vxkernel.h"

namespace {

// What the image modules leave in documents: a mask group of a picture, its mask and the frame
// that inverts it (marked by its module record), and a turned picture keeping its source.
int32_t masked_document()
{
    int32_t hdoc = 0;
    if (dom_crdoc(&hdoc, nullptr) < 0)
        std::abort();
    DOC d;
    int32_t page = 0, sub = 0;
    emm_get(hdoc, 0, sizeof d, &d);
    emm_get(d.lpglst, sizeof(GSL), 4, &page);
    emm_get(page, sizeof(PGH), 4, &sub);
    MMPB* mm = set_mmpb();
    const int16_t ftype = mm->ftype;
    auto frame = [&](int16_t kind, int32_t x) {
        mm->ftype = kind;
        int32_t h = 0, hbmh = 0, part = 0;
        if (dom_crframe(&h, x, 500, 2000, 1000, nullptr) < 0)
            std::abort();
        if (kind == 1 && (dom_frdata(h, &hbmh) < 0 || dsm_ocreate(RK_BMP, 0, &part) < 0 ||
                          emm_resz(part, sizeof(BMP) + 4, nullptr) < 0 || pic_set(hbmh, part, 1, 1) < 0))
            std::abort();
        return h;
    };
    auto record = [](const char (&id)[5], uint16_t vnum, int16_t ctype) {
        int32_t h = 0;
        XMD x{};
        if (dsm_ocreate(RK_XMD, 0, &h) < 0 || emm_get(h, 0, sizeof x, &x) < 0)
            std::abort();
        x.id = int32_t(vx_fourcc(id));
        x.vnum = vnum;
        x.ctype = ctype;
        emm_put(h, 0, sizeof x, &x);
        return h;
    };
    const int32_t group = frame(6, 0);
    GSH g{};
    emm_get(group, 0, sizeof g, &g);
    g.stype = 4;
    emm_put(group, 0, sizeof g, &g);
    const int32_t inverting = frame(1, 0);
    const int32_t turned = frame(1, 3000), kept = record("TURN", 0x100, 2);
    if (dsm_link(frame(1, 0), group) < 0 || dsm_link(frame(1, 0), group) < 0 ||
        dsm_link(record("MASK", 1, 4), inverting) < 0 || dsm_link(inverting, group) < 0 || dsm_link(group, sub) < 0 ||
        dsm_link(frame(1, 3000), kept) < 0 || dsm_link(kept, turned) < 0 || dsm_link(turned, sub) < 0)
        std::abort();
    mm->ftype = ftype;
    return hdoc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VDK", data, size);
    // The fonts a document names join the program's lists on its first load and stay: the second
    // load must leave the count of blocks as it found it.
    vxfuzz::load_and_delete(path);
    const int32_t before = vxfuzz::live_blocks();
    vxfuzz::load_and_delete(path);
    vxfuzz::expect_no_blocks_left(before, "a document load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto save = vxfuzz::saved_document;
    int32_t empty = 0;
    dom_crdoc(&empty, nullptr);
    return {{"empty", save(empty)}, {"frames", save(vxfuzz::sample_document())}, {"masked", save(masked_document())}};
}
