// Text styles of a text: finding or making a style in the document's style list, linking it to the
// text, and the automatic style name.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "store/access.h"
#include "store/docfield.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "walk.h"

using vxk_store::Block;

namespace {

constexpr size_t kNameMax = 260;

// Stores a name behind the 88-byte STY record.
int32_t put_name(int32_t hsty, const char* name)
{
    size_t len = std::strlen(name);
    if (len > kNameMax - 1)
        len = kNameMax - 1;
    Block b;
    int32_t r = b.open(hsty, true);
    if (r < 0 || (r = b.resize(static_cast<uint32_t>(sizeof(STY) + len + 1))) < 0)
        return r;
    std::memcpy(b.p() + sizeof(STY), name, len);
    b.p()[sizeof(STY) + len] = 0;
    return 0;
}

int32_t read_styd(int32_t hsty, STYD* sd)
{
    GSH g;
    int32_t r = vxk_store::read_gsh(hsty, &g);
    if (r < 0)
        return r;
    if (g.type != RK_STY)
        return DSM_EKIND;
    return emm_get(hsty, sizeof(GSH), sizeof(STYD), sd);
}

// The automatic name of a style whose fonts and colours are those of document hdoc (0: the
// current document).
int32_t name_style(int32_t hsty, int32_t hstylst, int32_t hdoc, const char* pid)
{
    STYD sd;
    int32_t r = read_styd(hsty, &sd);
    if (r < 0)
        return r;
    if (hstylst && dom_owner(hstylst, uint16_t{RK_DOC} << 8, &hdoc, nullptr) < 0)
        hdoc = 0;
    std::string name;
    if (pid) {
        name += pid;
        name += ' ';
    }
    char buf[kNameMax] = "";
    if ((r = dom_fntname(hdoc, sd.fntnum, nullptr, buf)) < 0)
        return r;
    if (char* dot = std::strchr(buf, '.'))
        *dot = 0;
    name += buf;
    name += ' ';
    int64_t h100 = int64_t{sd.fheight} * 100;
    int32_t size = mca_m(static_cast<int32_t>(h100 > INT32_MAX ? INT32_MAX : h100), MEA_BASE, MEA_FONT, 0, 0);
    std::snprintf(buf, sizeof buf, "%ld.%02ld ", static_cast<long>(size / 100), static_cast<long>(size % 100));
    name += buf;
    static const char* const tags[] = {"Udl ", "Out ", "Shd ", "Sup ", "Sub ", "Cnd ", "Skw "};
    for (int i = 0; i < 7; ++i) {
        if (sd.flags & (1u << i))
            name += tags[i];
    }
    // The colour is named from the document's colour list when the document is known.
    int32_t hfst = 0;
    if (hdoc > 0 && doc_field(hdoc, offsetof(DOC, fstlst), &hfst) < 0)
        hfst = 0;
    buf[0] = 0;
    if ((r = pmo_coltxt(sd.trdef, hfst, buf)) < 0)
        return r;
    name += buf;

    char out[kNameMax];
    std::snprintf(out, sizeof out, "%s", name.c_str());
    if (hstylst) {
        uint32_t n = 0, idx = 0;
        if ((r = dsm_lstnum(hstylst, &n)) < 0)
            return r;
        r = dsm_lstidx(hstylst, hsty, &idx);
        if (r < 0 && r != DSM_ENOTFOUND)
            return r;
        if ((r = mrg_uniq(hstylst, n, r < 0 ? -1 : static_cast<int32_t>(idx), dom_styname, out)) < 0)
            return r;
    }
    return put_name(hsty, out);
}

// The style list of a document and the last style in it whose definition is *pstyd; 0 if none.
int32_t find_style(int32_t hlst, const STYD* pstyd, int32_t* phsty)
{
    *phsty = 0;
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    if (r < 0)
        return r;
    for (uint32_t i = n; i-- > 0;) {
        int32_t h;
        STYD sd;
        if ((r = dsm_lstsub(hlst, i, &h)) < 0)
            return r;
        if (read_styd(h, &sd) < 0)
            continue;
        if (std::memcmp(&sd, pstyd, sizeof(STYD)) == 0) {
            *phsty = h;
            return 0;
        }
    }
    return 0;
}

// A new style in the document's list, named pname or automatically.
int32_t make_style(int32_t hlst, int32_t hdoc, const STYD* pstyd, const char* pname, const char* pid, int32_t* phsty)
{
    int32_t h;
    int32_t r = dsm_ocreate(RK_STY, (set_mmpb()->sflags & 0x2) ? 2 : 1, &h);
    if (r < 0)
        return r;
    if ((r = emm_put(h, sizeof(GSH), sizeof(STYD), pstyd)) == 0)
        r = pname ? put_name(h, pname) : name_style(h, 0, hdoc, pid);
    if (r == 0)
        r = dsm_link(h, hlst);
    if (r < 0)
        return dsm_odelete(h) < 0 ? DSM_ECLEANUP : r;
    *phsty = h;
    return 0;
}

// The caller's write lock on the text, given back for the store calls and taken again.
int32_t relock(int32_t htxt, uint8_t** pptxt, uint32_t* poff)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_write(htxt, &p, &size);
    if (r < 0)
        return r;
    const TXT* t = static_cast<const TXT*>(p);
    if (pptxt)
        *pptxt = static_cast<uint8_t*>(p);
    if (poff)
        *poff = static_cast<uint32_t>(sizeof(TXT) + 8 * (size >= sizeof(TXT) ? t->nsty : 0));
    return 0;
}

}  // namespace

int32_t txt_sname(int32_t hsty, int32_t hstylst, const char* pid)
{
    return vxk_text::guarded([&] { return name_style(hsty, hstylst, 0, pid); });
}

int32_t txt_style(int32_t htxt, const STYD* pstyd, const char* pname, int32_t hdoc, uint8_t** pptxt,
                  uint32_t* poff, uint32_t* pnum, const char* pid)
{
    // The text stays locked until the style is found or made: only the link needs it unlocked.
    int32_t h = 0, hlst = 0;
    bool made = false;
    int32_t r = vxk_text::guarded([&] {
        if (hdoc == 0)
            hdoc = pgm_gchdoc();
        int32_t r = doc_field(hdoc, offsetof(DOC, stylst), &hlst);
        if (r == 0)
            r = find_style(hlst, pstyd, &h);
        if (r == 0 && h == 0) {
            r = make_style(hlst, hdoc, pstyd, pname, pid, &h);
            made = r == 0;
        }
        return r;
    });
    if (r < 0)
        return r;
    emm_ewrite(htxt);
    uint32_t idx = 0;
    r = dsm_alink(h, htxt, &idx);
    if (r >= 0) {
        if (pnum)
            *pnum = idx;
        r = relock(htxt, pptxt, poff);
        if (r >= 0)
            return 0;
        if (dsm_aunlink(h, htxt) < 0)
            r = DSM_ECLEANUP;
    }
    if (made && (dsm_unlink(h, hlst) < 0 || dsm_odelete(h) < 0))
        r = DSM_ECLEANUP;
    relock(htxt, pptxt, poff);
    return r;
}
