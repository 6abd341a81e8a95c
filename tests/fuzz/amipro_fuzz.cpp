// Ami Pro files through the Ami Pro reader; seeds from the reader's test fixtures.
#include "../../import/text/amipro/tests/amifix.h"
#include "amiread.h"
#include "textkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= 0x40000)
        vxfuzz::read_file("amipro", data, size, ami_head, ami_import);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds() { return sample_seeds(amifix::samples(), 16); }
