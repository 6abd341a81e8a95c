// A filter plug-in for the host's tests: it writes each call into the file VX_FILTER_LOG names
// ("<file>:<operation>" a line), paints its button one colour, and filters by complementing the
// bytes of part 0 -- unless VX_FILTER_ANSWER gives another answer for operation 1.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fltapi.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxwin/library.h"

namespace {

// Stays null until FLT_INIT hands over the handle; record() needs it to find the plug-in's own
// file name.
HMODULE self = nullptr;

void record(int16_t fnc)
{
    const char* log = std::getenv("VX_FILTER_LOG");
    if (!log)
        return;
    char path[300] = "";
    GetModuleFileNameA(self, path, sizeof path);
    std::string name = path;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // kept as the name.
    name = name.substr(name.find_last_of("/\\") + 1);
    // Opened for append and closed on each call, so earlier lines stay and each line is written
    // out before the operation itself runs.
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s:%d\n", name.c_str(), fnc);
        std::fclose(f);
    }
}

void paint(ORD* o)
{
    void* adr = nullptr;
    uint32_t size = 0;
    if (!o || !o->bufh || emm_write(o->bufh, &adr, &size) < 0)
        return;
    auto* p = static_cast<uint8_t*>(adr);
    // Four bytes a pixel, the first one zero; a tail shorter than a pixel is left alone, so a size
    // of 10 paints bytes 0 to 7.
    for (uint32_t i = 0; i + 4 <= size; i += 4) {
        p[i] = 0;
        p[i + 1] = uint8_t(REC_RED);
        p[i + 2] = uint8_t(REC_GREEN);
        p[i + 3] = uint8_t(REC_BLUE);
    }
    emm_ewrite(o->bufh);
}

int32_t complement(int32_t hbmh)
{
    int32_t part = 0;
    void* adr = nullptr;
    uint32_t size = 0;
    // The handle of part 0 is the 4-byte value directly behind the BMH header.
    int32_t r = emm_get(hbmh, sizeof(BMH), 4, &part);
    if (r < 0 || (r = emm_write(part, &adr, &size)) < 0)
        return -2;
    auto* p = static_cast<uint8_t*>(adr);
    // Starting behind the BMP header keeps its fields intact; a pixel byte 0x0F becomes 0xF0.
    for (uint32_t i = sizeof(BMP); i < size; ++i)
        p[i] = uint8_t(~p[i]);
    emm_ewrite(part);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t filter_entry(int16_t fnc, void* block)
{
    // Must come before record(), or the line for FLT_INIT itself would be written without the
    // plug-in's handle.
    if (fnc == FLT_INIT && block)
        self = static_cast<FIPB*>(block)->hinstFilter;
    record(fnc);
    switch (fnc) {
    case FLT_INIT: {
        auto* pb = static_cast<FIPB*>(block);
        pb->flt_id = REC_ID;
        paint(pb->pord);
        return 0;
    }
    case FLT_EXEC: {
        // The forced answer returns before the picture is touched; text that is not a number gives
        // 0.
        if (const char* a = std::getenv("VX_FILTER_ANSWER"))
            return std::atoi(a);
        return complement(static_cast<FDPB*>(block)->hbmh);
    }
    case FLT_INFO:
    case FLT_EXIT: return 0;
    default: return -2;
    }
}
