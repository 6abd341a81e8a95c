// Clipboard text as the text module reads it for its preview: the bytes are the stream of a text
// object without links. A damaged stream is refused; any other is drawn into a clipboard
// thumbnail without reading past its end.
#include <cstdlib>
#include <string>

#include "kernelkit.h"
#include "text.h"
#include "vxk/elements.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxwin/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    if (size > 0x10000)
        return 0;
    static ORD thumb = [] {
        ORD o{};
        pmo_climg(&o);
        return o;
    }();
    const int32_t before = vxfuzz::live_blocks();
    int32_t h = 0;
    uint32_t head = 0;
    if (dsm_ocreate(RK_TXT, 0, &h) < 0 || emm_size(h, &head) < 0 || emm_resz(h, head + uint32_t(size), nullptr) < 0 ||
        (size && emm_put(h, head, uint32_t(size), data) < 0))
        std::abort();
    const int32_t r = text_image(h, &thumb);
    if (r < 0 && r != TXT_EBADSTREAM)
        std::abort();
    if (dsm_odelete(h) < 0)
        std::abort();
    vxfuzz::expect_no_blocks_left(before, "the preview");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::string ruler = std::string(1, char(CC_RULER)) + std::string(1, '\0') + std::string(1, '\0') +
                              std::string(1, char(42)) + std::string(38, '\0');
    return {
        {"plain", "Plain text." + std::string(1, char(CC_PARA)) + "Second line"},
        {"ruler", ruler},
        {"ends", "a" + std::string(1, char(CC_SEOL)) + "b" + std::string(1, char(CC_HEOL)) + "c" +
                     std::string(1, char(CC_VPARA)) + "d" + std::string(1, char(CC_TAB)) + "e"},
        {"long", std::string(200, 'x')},
        {"damaged", ruler + std::string(1, char(CC_PGNUM))},
    };
}
