// The rulers beside a document window's work area.

#include "vxk/output.h"

namespace {

constexpr uint32_t kPageRuler = 20;
constexpr uint32_t kTextRuler = 10;

}  // namespace

void pgo_rulsize(ORD*, uint32_t* prw, uint32_t* prh, uint32_t* ptrh)
{
    if (prw)
        *prw = kPageRuler;
    if (prh)
        *prh = kPageRuler;
    if (ptrh)
        *ptrh = kTextRuler;
}
