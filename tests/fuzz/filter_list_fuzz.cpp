// Filter list files as the filter host reads them: any bytes give the paths or a refusal, never a
// read past the data; paths taken are written back to the bytes they came from.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fltlist.h"
#include "fuzzkit.h"

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::vector<uint8_t> two = fltlist::pack({"Z:\\velmora\\MODULES\\sharpen.vpf", "/opt/filters/emboss.vpf"});
    const std::string good(two.begin(), two.end());
    std::string version = good;
    version[6] = 2;
    return {{"own", good},
            {"version2", version},
            {"truncated", good.substr(0, good.size() - 3)},
            {"long", std::string(good.substr(0, 8)) + std::string(300, 'a') + '\0' + '\0'}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> paths;
    const int32_t r = fltlist::parse(data, size, paths);
    if (r != 0 && r != -1)
        std::abort();
    if (r == -1 && !paths.empty())
        std::abort();
    if (r == 0) {
        for (const std::string& p : paths)
            if (p.empty() || p.size() > fltlist::kMaxPath || p.find('\0') != std::string::npos)
                std::abort();
        // The file's bytes up to its empty path (or its end) are what the paths pack into.
        const std::vector<uint8_t> back = fltlist::pack(paths);
        if (size + 1 < back.size() || std::memcmp(back.data(), data, std::min(back.size(), size)) != 0)
            std::abort();
    }
    return 0;
}
