// Document files as the user opens them: the container read, its handles translated, the text
// streams checked and the fonts found again. A load that fails leaves no block behind; one that
// succeeds gives a document that deletes whole (the fonts it names stay in the program's lists).
#include <cstdio>

#include "kernelkit.h"
#include "vxkernel.h"

namespace {

void load_and_delete(const std::string& path)
{
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    int32_t hdoc = 0;
    if (dem_load(buf, FT_DOCUMENT, 0, &hdoc, nullptr) == 0)
        dsm_odelete(hdoc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VDK", data, size);
    // The fonts a document names join the program's lists on its first load and stay: the second
    // load must leave the count of blocks as it found it.
    load_and_delete(path);
    const int32_t before = vxfuzz::live_blocks();
    load_and_delete(path);
    vxfuzz::expect_no_blocks_left(before, "a document load");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    auto save = [](int32_t hdoc) {
        return vxfuzz::saved_bytes("seed.vdk", [&](const char* path) {
            char buf[FIM_PATHLEN];
            std::snprintf(buf, sizeof buf, "%s", path);
            dem_save(buf, FT_DOCUMENT, hdoc, nullptr);
        });
    };
    int32_t empty = 0;
    dom_crdoc(&empty, nullptr);
    return {{"empty", save(empty)}, {"frames", save(vxfuzz::sample_document())}};
}
