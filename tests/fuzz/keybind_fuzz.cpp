// Key-binding files (key table, macro data, names) as the setup names them: a file that loads is
// written back and loads again the same way, and its record frees whole.
#include <cstdio>
#include <cstdlib>

#include "../../kernel/runtime/keytable.h"
#include "kernelkit.h"
#include "vxkernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    const std::string path = vxfuzz::put_file("FUZZ.VKT", data, size);
    const int32_t before = vxfuzz::live_blocks();
    int32_t rec = 0;
    if (evn_mload(path.c_str(), &rec) == 0) {
        const std::string again = vxfuzz::scratch_path("AGAIN.VKT");
        int32_t rec2 = 0;
        if (evn_msave(again.c_str(), rec) != 0 || evn_mload(again.c_str(), &rec2) != 0)
            std::abort();  // what was read could not be written and read back
        vxk_keys::free_record(rec2);
        vxk_keys::free_record(rec);
    }
    vxfuzz::expect_no_blocks_left(before, "a key-binding file");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    vxfuzz::start_kernel();
    vxk_keys::reset();  // the empty table of a start
    evn_evdis();
    const int32_t rec = set_mmpb()->hckt;
    auto save = [&] {
        return vxfuzz::saved_bytes("seed.vkt", [&](const char* path) {
            if (const int32_t r = evn_msave(path, rec); r != 0)
                std::fprintf(stderr, "the key bindings could not be saved (%d)\n", r);
        });
    };
    std::vector<vxfuzz::Seed> out{{"empty", save()}};
    const char macro[] = "\x01\x02\x03\x04macro bytes";
    put_macro(0, 0x0141, sizeof macro, macro, "First");
    put_macro(1, 0x2142, 4, "wxyz", "Second binding with a longer name");
    put_macro(2, 0x0870, 0, "", "");
    out.push_back({"three", save()});
    return out;
}
