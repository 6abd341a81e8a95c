// Document planes and the process plates they stand for.

#include <cstddef>

#include "colourlib.h"
#include "vxk/screens.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

// Translates between positions in a document's plane list, plane handles and process plates. Every
// look-up fetches the list through plane_list first; transcol then goes from position through name
// to plate, while getinde_pl runs the other way and searches the list for a name. A name of 0
// stands for a plane that is no process colour. Failures come back as negative statuses, except in
// transcol, which reports them through stat.
constexpr uint8_t kProcessPlane = 0x10;  // CDS gstat
constexpr int32_t kBadIndex = -6;
constexpr int32_t kNotFound = -21;

int32_t plane_list(int32_t hdoc, int32_t* plist)
{
    if (!hdoc)
        return dom_plnlh(plist);
    return emm_get(hdoc, offsetof(DOC, plnlst), sizeof(int32_t), plist);
}

// The name of a plane's CDS: its colour bytes big-endian for a process plane, else 0.
int32_t name_of(int32_t hpln, uint32_t* name)
{
    CDS c{};
    const int32_t r = emm_get(hpln, 0, sizeof c, &c);
    if (r < 0)
        return r;
    *name = (c.hd.gstat & kProcessPlane) ? uint32_t(c.cd.bytes[0]) << 24 | uint32_t(c.cd.bytes[1]) << 16 |
                                               uint32_t(c.cd.bytes[2]) << 8 | c.cd.bytes[3]
                                         : 0;
    return 0;
}

}  // namespace

int32_t process_name(int32_t cinx, int32_t hdoc, uint32_t* name, int32_t* hpln)
{
    *name = 0;
    *hpln = 0;
    // Checked before the cast below, which would turn -1 into a huge position.
    if (cinx < 0)
        return kBadIndex;
    int32_t list = 0;
    int32_t r = plane_list(hdoc, &list);
    if (r < 0)
        return r;
    if ((r = dsm_lstsub(list, uint32_t(cinx), hpln)) < 0)
        return r;
    return name_of(*hpln, name);
}

int32_t transcol(int32_t colinx, int32_t hdoc, uint32_t mode, int32_t* stat)
{
    *stat = 0;
    if (colinx < 0)
        return -1;
    uint32_t name = 0;
    int32_t hpln = 0;
    if (const int32_t r = process_name(colinx, hdoc, &name, &hpln); r < 0) {
        *stat = r;
        // A failed look-up and a plane without a plate both give -1; only a nonzero *stat tells
        // them apart.
        return -1;
    }
    return process_plate(name, mode);
}

int32_t getinde_pl(uint32_t color, int32_t hdoc, uint32_t* colinx, int32_t* hcol)
{
    *colinx = 0;
    *hcol = 0;
    int32_t list = 0;
    int32_t r = plane_list(hdoc, &list);
    uint32_t n = 0;
    if (r < 0 || (r = dsm_lstnum(list, &n)) < 0)
        return r;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        uint32_t name = 0;
        // A plane that cannot be read ends the search with its status, even if a later one would
        // match.
        if ((r = dsm_lstsub(list, i, &h)) < 0 || (r = name_of(h, &name)) < 0)
            return r;
        // The test for 0 keeps a search for color 0 from matching a plane that is no process
        // colour.
        if (name && name == color) {
            *colinx = i;
            *hcol = h;
            return 0;
        }
    }
    return kNotFound;
}

int32_t dest_plane(int32_t hdoc, int32_t hplan, uint32_t* idx)
{
    *idx = 0;
    int32_t list = 0;
    const int32_t r = plane_list(hdoc, &list);
    return r < 0 ? r : dsm_lstidx(list, hplan, idx);
}
