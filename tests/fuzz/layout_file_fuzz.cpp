// Print-marks layout files ("LPVF", a count and the records), read as "Page Layout Settings" loads
// them. Whatever the file holds, it is refused or read whole; what is read is written again and
// reads back the same; nothing is read past the file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "kernelkit.h"
#include "laymarks.h"

namespace {

void must(bool ok)
{
    if (!ok)
        std::abort();
}

std::string file(const std::vector<LAYITEM>& items, int32_t count)
{
    std::string b("LPVF", 4);
    b.append(reinterpret_cast<const char*>(&count), 4);
    b.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(LAYITEM));
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        vxfuzz::start_kernel();
        return true;
    }();
    (void)started;
    const std::string path = vxfuzz::put_file("input.vpl", data, size);
    std::vector<LAYITEM> items;
    const int32_t r = lay_readfile(path.c_str(), &items);
    must(r == 0 || r == LAY_WRONGFILE);
    if (r != 0) {
        must(items.empty());
        return 0;
    }
    must(size >= 8 + items.size() * sizeof(LAYITEM));
    for (const LAYITEM& it : items)
        must((it.type & ~0xFFFF) == 0 && std::memchr(it.label, 0, sizeof it.label));
    // Written and read again: the same records, the kinds' reserved halves 0.
    const std::string again = (vxfuzz::scratch() / "again.vpl").string();
    must(lay_writefile(again.c_str(), items.data(), int32_t(items.size())) == 0);
    std::vector<LAYITEM> back;
    must(lay_readfile(again.c_str(), &back) == 0 && back.size() == items.size());
    must(items.empty() || std::memcmp(back.data(), items.data(), items.size() * sizeof(LAYITEM)) == 0);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<LAYITEM> every;
    for (int s = 0; s < 8; ++s)
        every.push_back(LAYITEM{1, s * 60000, -100000, s < 4 ? s : 4, s, ""});
    every.push_back(LAYITEM{2, 200000, -40000, 4, 0, ""});
    every.push_back(LAYITEM{3, -90000, 100000, 1, 0, ""});
    every.push_back(LAYITEM{4, 300000, -45000, 0, 0, "Proof"});
    LAYITEM full{int32_t(0xFFFF0004), 100000, 760000, 0, 0, ""};
    std::memset(full.label, 'x', sizeof full.label);  // no ending zero, a kind with its high half set
    every.push_back(full);
    return {
        {"every_kind", file(every, int32_t(every.size()))},
        {"empty", file({}, 0)},
        {"count_beyond_file", file({LAYITEM{1, 0, 0, 0, 3, ""}}, 2)},
        {"negative_count", file({}, -1)},
        {"huge_count", file({}, 0x7FFFFFFF)},
        {"no_magic", std::string("LPVX\1\0\0\0", 8) + std::string(sizeof(LAYITEM), '\1')},
        {"short", std::string("LPV", 3)},
        {"trailing", file({LAYITEM{2, 0, 0, 1, 0, ""}}, 1) + "extra"},
    };
}
