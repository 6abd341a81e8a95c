/*
 * Brings the kernel up once per process inside the scratch folder, then gives fuzz targets sample
 * documents and two ways to detect blocks a reader leaves behind. start_kernel has to run first,
 * since the rest works on the memory manager and the defaults it sets up. The simple check
 * compares counts of live blocks before and after; the other takes a list of handles as a mark,
 * follows handles from given memory through the newer blocks, and frees them all.
 */
#include "kernelkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "../../kernel/store/seam.h"
#include "fuzzkit.h"
#include "vxkernel.h"

namespace vxfuzz {

InScratch::InScratch() : back_(std::filesystem::current_path()) { std::filesystem::current_path(scratch()); }
InScratch::~InScratch()
{
    // With an error code the call does not throw, which would end the process if it happened in a
    // destructor; a failed return is ignored.
    std::error_code ec;
    std::filesystem::current_path(back_, ec);
}

void start_kernel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    namespace fs = std::filesystem;
    const fs::path& dir = scratch();
    fs::create_directories(dir / "FONTS");
    const fs::path font = fs::path(VX_SOURCE_DIR) / "kernel/text/tests/data/fixture.ttf";
    for (const char* name : {"ARIAL.TTF", "ARIALBD.TTF"})
        fs::copy_file(font, dir / "FONTS" / name, fs::copy_options::overwrite_existing);
    void* pres = nullptr;
    emm_init(0, 0, 0, &pres);
    std::free(pres);
    std::snprintf(set_spb()->paths[0], sizeof set_spb()->paths[0], "%s", dir.c_str());
    std::snprintf(set_mmpb()->set_fname, sizeof set_mmpb()->set_fname, "VELMORA.VSF");
    // Lives to the end of the function, so relative names resolve in the scratch folder throughout
    // the setup calls below.
    InScratch here;
    set_c_init();
    if (set_c_load() < 0) {
        std::fprintf(stderr, "the program defaults could not be made\n");
        std::abort();
    }
    // The default folders are relative: they keep naming the scratch folder wherever the fuzzer runs.
    for (auto& p : set_spb()->paths) {
        // Empty entries stay empty, as joining them would turn them into the scratch folder
        // itself. The joined path is built in its own string because snprintf may not read from
        // the buffer it writes.
        if (p[0] && !fs::path(p).is_absolute()) {
            const std::string abs = (dir / p).string();
            std::snprintf(p, sizeof p, "%s", abs.c_str());
        }
    }
    // The file information box stays open, as through a batch of files: each load still has the
    // box read its file, but updates the open window instead of opening and closing one, which
    // took nine tenths of a load.
    char path[FIM_PATHLEN];
    std::snprintf(path, sizeof path, "%s", (dir / "FONTS" / "ARIAL.TTF").c_str());
    int fh = -1;
    if (fim_fopen(path, FIM_READ, &fh) < 0 || fim_ftf(1, fh, path, 0) < 0) {
        std::fprintf(stderr, "the file information box could not be opened\n");
        std::abort();
    }
    fim_fclose(fh);
}

int32_t live_blocks() { return vxk_seam::live_blocks(); }

void expect_no_blocks_left(int32_t before, const char* what)
{
    const int32_t now = live_blocks();
    // Fewer blocks than before also abort: 40 before and 42 now prints 2, 39 now prints -1.
    if (now != before) {
        std::fprintf(stderr, "%s left %d blocks behind\n", what, now - before);
        std::abort();
    }
}

std::vector<int32_t> block_mark() { return vxk_seam::live_handles(); }

void free_blocks_since(const std::vector<int32_t>& mark, std::initializer_list<std::string_view> roots,
                       const char* what)
{
    std::vector<int32_t> made;
    const std::vector<int32_t> now = vxk_seam::live_handles();
    // Both lists must be in ascending order, for set_difference here and for the binary search in
    // made below.
    std::set_difference(now.begin(), now.end(), mark.begin(), mark.end(), std::back_inserter(made));
    // A block counts as named wherever four bytes hold its handle, stored with bit 1 or without;
    // bytes that look like a handle by chance can only hide a block left behind, never blame one.
    std::vector<bool> reached(made.size());
    std::vector<size_t> todo;
    auto scan = [&](std::string_view bytes) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
            int32_t v;
            std::memcpy(&v, bytes.data() + i, 4);
            // Handles are looked up with both low bits set: 0x45 and 0x47 both become 0x47, while
            // an even value such as 0x44 cannot be one. Every byte offset is tried, so a handle
            // need not be aligned.
            if (!(v & 1))
                continue;
            const auto it = std::lower_bound(made.begin(), made.end(), v | 3);
            // A block is queued only the first time it is reached, so blocks that name each other
            // do not keep the loop below running.
            if (it != made.end() && *it == (v | 3) && !reached[size_t(it - made.begin())]) {
                reached[size_t(it - made.begin())] = true;
                todo.push_back(size_t(it - made.begin()));
            }
        }
    };
    for (std::string_view r : roots)
        scan(r);
    std::string bytes;
    while (!todo.empty()) {
        const int32_t h = made[todo.back()];
        todo.pop_back();
        uint32_t size = 0;
        emm_size(h, &size);
        bytes.assign(size, '\0');
        if (size)
            emm_get(h, 0, size, bytes.data());
        scan(bytes);
    }
    int32_t lost = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        if (!reached[i]) {
            uint32_t size = 0;
            emm_size(made[i], &size);
            std::fprintf(stderr, "%s left block %d (%u bytes) behind\n", what, made[i], size);
            ++lost;
        }
        // Reached or not, every new block is freed, and the abort waits until all the lost ones
        // are printed. Two lost blocks that name only each other are both reported.
        emm_rel(made[i]);
    }
    if (lost)
        std::abort();
}

std::string file_bytes(const std::string& path) { return read_file(path); }

int32_t sample_document(int pages)
{
    MMPB* mm = set_mmpb();
    NEWCOL c{};
    c.fg.rd.red = 10;
    c.fg.rd.green = 20;
    c.fg.rd.blue = 30;
    RDEF rd{};
    dom_colfind(&c, "Sea", 0, &rd);
    int32_t hdoc = 0;
    if (dom_crdoc(&hdoc, nullptr) < 0)
        std::abort();
    DOC d;
    emm_get(hdoc, 0, sizeof d, &d);
    std::vector<int32_t> subs;
    uint32_t n = 0;
    dsm_lstnum(d.lpglst, &n);
    int32_t page = 0;
    if (n)
        emm_get(d.lpglst, sizeof(GSL), 4, &page);
    // The first round uses the page the new document already has; later rounds create one from the
    // first master page and link it into the page list.
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            int32_t master = 0;
            emm_get(d.mpglst, sizeof(GSL), 4, &master);
            if (dom_crpgh(0, -1, &page, nullptr, master, 0, nullptr, nullptr) < 0 || dsm_link(page, d.lpglst) < 0)
                std::abort();
        }
        int32_t sub = 0;
        emm_get(page, sizeof(PGH), 4, &sub);
        subs.push_back(sub);
    }
    const struct {
        int16_t ftype;
        int page;
    } frames[] = {{0, 0}, {0, 1}, {1, 0}, {3, 1}, {4, 2}, {6, 2}};
    // dom_crframe takes no kind as an argument, so the kind is set in the shared parameter block
    // for each frame and the old value put back at the end.
    const int16_t ftype = mm->ftype;
    int32_t x = 0;
    // Only full groups of three pages get frames: with 7 pages, base is 0 and 3, and the seventh
    // page stays without any.
    for (int base = 0; base + 3 <= pages; base += 3) {
        for (const auto& f : frames) {
            mm->ftype = f.ftype;
            int32_t h = 0;
            if (dom_crframe(&h, x, 500, 20000, 30000, nullptr) < 0 || dsm_link(h, subs[size_t(base + f.page)]) < 0)
                std::abort();
            x += 1000;
        }
        x = 0;
    }
    mm->ftype = ftype;
    return hdoc;
}

std::string saved_document(int32_t hdoc)
{
    return saved_bytes("seed.vdk", [&](const char* path) {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path);
        dem_save(buf, FT_DOCUMENT, hdoc, nullptr);
    });
}

void load_and_delete(const std::string& path)
{
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    int32_t hdoc = 0;
    // hdoc is deleted only after a load that answered 0; blocks left by a refused load are for the
    // caller's check to find.
    if (dem_load(buf, FT_DOCUMENT, 0, &hdoc, nullptr) == 0)
        dsm_odelete(hdoc);
}

}  // namespace vxfuzz
