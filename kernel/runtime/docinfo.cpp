// Document information: the block of descriptive texts a document carries as module data, and
// the title that document windows show.

#include "vxk/docinfo.h"

#include <cstddef>
#include <cstring>

#include "store/access.h"
#include "store/docfield.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

// The information block of a document: the first module-data object with its id; -21 none.
int32_t find_docinfo(int32_t hdoc, int32_t* ph)
{
    int32_t lst = 0;
    int32_t r = doc_field(hdoc, offsetof(DOC, dxmdlst), &lst);
    if (r < 0)
        return r;
    uint32_t n = 0;
    if (lst == 0 || (r = dsm_lstnum(lst, &n)) < 0)
        return lst == 0 ? DSM_ENOTFOUND : r;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        if ((r = dsm_lstsub(lst, i, &h)) < 0)
            return r;
        vxk_store::Block b;
        if (vxk_store::open_record(b, h, RK_XMD, sizeof(XMD), false) == 0 && b.as<XMD>()->id == DNF_ID) {
            *ph = h;
            return 0;
        }
    }
    return DSM_ENOTFOUND;
}

// One text of the block; false when the block is too short for it or the text runs to its end
// without a terminating zero (a damaged file).
bool read_text(int32_t h, size_t field, char* dst)
{
    vxk_store::Block b;
    const uint64_t off = sizeof(XMD) + field;
    if (b.open(h, false) < 0 || !b.has(0, sizeof(XMD) + sizeof(DOCINF)))
        return false;
    const char* text = reinterpret_cast<const char*>(b.p() + off);
    const size_t len = strnlen(text, sizeof DOCINF::title);
    if (len == sizeof DOCINF::title)
        return false;
    std::memcpy(dst, text, len + 1);
    return true;
}

}  // namespace

int32_t dnf_doctitle(int32_t hdoc, char* dst)
{
    if (hdoc == 0 && (hdoc = pgm_gchdoc()) == 0)
        return DSM_ENOTFOUND;
    int32_t h = 0;
    if (find_docinfo(hdoc, &h) == 0 && read_text(h, offsetof(DOCINF, title), dst) && *dst)
        return 0;
    return dom_docname(hdoc, dst);
}
