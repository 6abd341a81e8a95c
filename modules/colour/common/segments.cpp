// Module-data segments: a module's settings as store objects of its own identity, linked to
// frames, pages, documents and the program's default list.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "colourlib.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/debug.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/resources.h"

namespace {

// Keeps a module's settings in store objects stamped with its identity, and wraps the file, alert
// and string services around them. xl_init has to come first, since the identity it puts into the
// shared state is what new segments are stamped with, searches compare, and files are saved and
// loaded under. A segment is then created, linked to a frame or module-data list, found again by
// subtype, opened and closed in pairs, and removed through its owner. Results pass through note,
// which feeds xl_status.
struct State {
    int32_t id = 0;
    int32_t xid = 0;
    uint16_t version = 0;
    void* pfnc = nullptr;
    bool ready = false;
    int32_t status = 0;
    char fname[FSEL_PATHLEN] = {};
    char ext[FSEL_PATHLEN] = {};
    char path[FSEL_PATHLEN] = {};
    char ring[256] = {};
    size_t fill = 0;
};
State st;

constexpr int32_t kNoOwner = -21;
constexpr int32_t kWrongType = -25;
constexpr int32_t kBadArg = -20;
constexpr int16_t kAlertSeveral = 21;
constexpr int16_t kAlertWrongFile = 18;
constexpr size_t kMaxString = 79;
constexpr uint16_t kWalkCtrl = FFC_DOC | FFC_GROUPS;

// Stores a status and hands it back, so one return statement does both. Nested library calls store
// theirs too, and the last one wins.
int32_t note(int32_t r) { return st.status = r; }

// Swaps the four bytes end for end: 0x12345678 becomes 0x78563412.
uint32_t reversed(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }

// The current page's header and the sub-page holding its frames, or -160 without a document.
int32_t current_page(int32_t* phmpgh, int32_t* phspgh = nullptr)
{
    *phmpgh = 0;
    if (!pgm_gchdoc())
        return XL_NOTHING;
    int32_t sub = 0;
    const int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, phmpgh, &sub);
    if (phspgh)
        *phspgh = sub;
    return r;
}

// Removes the module's segment of a frame during a page walk.
int32_t drop_frame_segment(FFPB* pp)
{
    const auto subtype = *static_cast<uint8_t*>(pp->par);
    int32_t seg = 0;
    // A frame without such a segment counts as done and is not marked as changed.
    if (xl_getxmd(pp->d.hfrh, &seg, subtype) < 0 || !seg)
        return 0;
    const int32_t r = xl_unlkdel(pp->d.hfrh, &seg);
    if (r < 0)
        return r;
    dom_mark(pp->d.hfrh);
    return 0;
}

}  // namespace

int32_t xl_init(int32_t mod_id, int32_t mod_xid, uint16_t mod_version, void* pfnc)
{
    st.id = mod_id;
    st.xid = mod_xid;
    st.version = mod_version;
    st.pfnc = pfnc;
    st.ready = true;
    // The string ring starts over, so texts handed out before this call may be overwritten by the
    // next ones.
    st.fill = 0;
    return note(0);
}

int32_t xl_exit()
{
    st.ready = false;
    return note(0);
}

int32_t xl_status() { return st.status; }

int32_t xl_newseg(int32_t* pnew, uint8_t subtype, uint8_t copytype)
{
    *pnew = 0;
    int32_t h = 0;
    int32_t r = dsm_ocreate(RK_XMD, subtype, &h);
    if (r < 0)
        return note(r);
    XMD x{};
    // The header made by dsm_ocreate is read back and only the module's own fields are changed,
    // which leaves its general part intact.
    if ((r = emm_get(h, 0, sizeof x, &x)) >= 0) {
        x.id = st.id;
        x.xid = st.xid;
        x.vnum = st.version;
        x.ctype = copytype;
        r = emm_put(h, 0, sizeof x, &x);
    }
    if (r < 0) {
        // Without its identity the object could not be found again, so it is deleted and *pnew
        // stays 0.
        dsm_odelete(h);
        return note(r);
    }
    *pnew = h;
    return note(0);
}

int32_t xl_delseg(int32_t* pseg)
{
    if (!*pseg)
        return note(0);
    const int32_t r = dsm_odelete(*pseg);
    if (r >= 0)
        *pseg = 0;
    return note(r < 0 ? r : 0);
}

// The store call takes the slave first, the reverse of the order here; the same holds for
// dsm_unlink.
int32_t xl_linkseg(int32_t master, int32_t slave) { return note(dsm_link(slave, master)); }

int32_t xl_unlkseg(int32_t master, int32_t slave) { return note(dsm_unlink(slave, master)); }

int32_t xl_unlkdel(int32_t master, int32_t* pslave)
{
    int32_t r = dsm_unlink(*pslave, master);
    if (r < 0)
        return note(r);
    // The result of dsm_unlink is an input to dsm_isodel, so it must reach this call unchanged. If
    // this step fails the link is already gone, but *pslave still holds the handle.
    if ((r = dsm_isodel(r, *pslave)) < 0)
        return note(r);
    *pslave = 0;
    return note(0);
}

int32_t xl_xdel(int32_t* pseg)
{
    GSH g{};
    int32_t r = emm_get(*pseg, 0, sizeof g, &g);
    if (r < 0)
        return note(r);
    if (!g.own)
        return xl_delseg(pseg);
    GSH o{};
    if ((r = emm_get(g.own, 0, sizeof o, &o)) < 0)
        return note(r);
    int32_t owner = g.own;
    if (o.type == RK_SBL) {
        // An owner list names its first owner in its header and the others behind it.
        uint32_t size = 0;
        if ((r = emm_size(g.own, &size)) < 0)
            return note(r);
        // Anything behind the fixed part of the list is a further owner, so a larger size means
        // the segment is shared.
        if (size > sizeof(SBL))
            return note(XL_SHARED);
        // With a single entry, the unlinking has to name the real owner and not the list that
        // stands between.
        owner = o.own;
    }
    return xl_unlkdel(owner, pseg);
}

int32_t xl_read(int32_t* pseg, uint32_t* psize, void** ploc)
{
    *psize = 0;
    *ploc = nullptr;
    void* p = nullptr;
    uint32_t size = 0;
    const int32_t r = emm_read(*pseg, &p, &size);
    if (r < 0)
        return note(r);
    if (size < XL_HEAD) {
        // The access is closed here because the caller gets no pointer and must not end it itself.
        // A segment of exactly 32 bytes passes, with a size of 0 and a valid position behind the
        // header.
        emm_eread(*pseg);
        return note(kWrongType);
    }
    *ploc = static_cast<uint8_t*>(p) + XL_HEAD;
    *psize = size - XL_HEAD;
    return note(0);
}

int32_t xl_write(int32_t* pseg, uint32_t* psize, void** ploc)
{
    *psize = 0;
    *ploc = nullptr;
    void* p = nullptr;
    uint32_t size = 0;
    const int32_t r = emm_write(*pseg, &p, &size);
    if (r < 0)
        return note(r);
    if (size < XL_HEAD) {
        emm_ewrite(*pseg);
        return note(kWrongType);
    }
    *ploc = static_cast<uint8_t*>(p) + XL_HEAD;
    *psize = size - XL_HEAD;
    return note(0);
}

// Since success clears *pseg, a caller that still needs the segment passes a copy of its handle.
// xl_ewrite does the same.
int32_t xl_eread(int32_t* pseg)
{
    const int32_t r = emm_eread(*pseg);
    if (r >= 0)
        *pseg = 0;
    return note(r < 0 ? r : 0);
}

int32_t xl_ewrite(int32_t* pseg)
{
    const int32_t r = emm_ewrite(*pseg);
    if (r >= 0)
        *pseg = 0;
    return note(r < 0 ? r : 0);
}

int32_t xl_insbytes(int32_t seg, uint32_t num, uint32_t offs, const void* src)
{
    uint32_t size = 0;
    int32_t r = emm_size(seg, &size);
    if (r < 0)
        return note(r);
    // An offset equal to the size of the contents is allowed and appends: in a segment of 100
    // bytes, 68 is accepted and 69 refused.
    if (offs > size - XL_HEAD)
        return note(kBadArg);
    // Opens the gap without a source; the put after it fills the gap from src.
    if ((r = emm_ins(seg, XL_HEAD + offs, num, nullptr)) < 0)
        return note(r);
    return note(emm_put(seg, XL_HEAD + offs, num, src));
}

int32_t xl_getbytes()
{
    db_outstr("FEHLER in xlIB:\nFunktion GETBYTES nicht implementiert!");
    return note(-1);
}

int32_t xl_delbytes()
{
    db_outstr("FEHLER in xlIB:\nFunktion DELBYTES nicht implementiert!");
    return note(-1);
}

int32_t xl_getxmd(int32_t hdl, int32_t* xmdseg, uint8_t subtype)
{
    *xmdseg = 0;
    XSD x{};
    int32_t idx = -1;
    int32_t r = fre_xmd(hdl, subtype, st.id, &idx, &x);
    // Only "nothing found" leads to the second search; other failures are returned as they are.
    if (r == XL_NOTHING) {
        // Documents of the other byte order hold the id turned round.
        idx = -1;
        r = fre_xmd(hdl, subtype, int32_t(reversed(uint32_t(st.id))), &idx, &x);
    }
    if (r < 0)
        return note(r);
    *xmdseg = x.hxmd;
    return note(0);
}

int32_t xl_settings(int32_t hdoc, int32_t hmpgh, int32_t hfrh, int32_t* hdxmd, int32_t* hfxmd, uint8_t subtype,
                    const char* nodoc)
{
    int32_t seg = 0;
    if (hfrh) {
        // *hdxmd is an input on this path, so the call without a frame has to come first to fill
        // it. The fallback is stored even when the look-up fails.
        const int32_t r = xl_getxmd(hfrh, &seg, subtype);
        *hfxmd = seg ? seg : *hdxmd;
        return r == XL_NOTHING ? 0 : r < 0 ? r : 0;
    }
    auto list_of = [](int32_t h, uint32_t offset) {
        int32_t list = 0;
        // A list that cannot be read is treated like a missing one, so the search falls through to
        // the next place.
        return h && emm_get(h, offset, sizeof list, &list) >= 0 ? list : 0;
    };
    *hdxmd = 0;
    const int32_t page = list_of(hmpgh, offsetof(PGH, pxmdlst));
    const int32_t doc = list_of(hdoc, offsetof(DOC, dxmdlst));
    if (hdoc && !doc && nodoc)
        db_outstr("%s", nodoc);
    // The page is asked first, so its settings hide those of the document.
    if (page && xl_getxmd(page, &seg, subtype) >= 0 && seg)
        *hdxmd = seg;
    else if (doc && xl_getxmd(doc, &seg, subtype) >= 0 && seg)
        *hdxmd = seg;
    return 0;
}

int32_t xl_getframe(int32_t* frl)
{
    *frl = 0;
    int32_t hmpgh = 0, sub = 0;
    int32_t r = current_page(&hmpgh, &sub);
    if (r < 0)
        return note(r);
    FRD d{};
    r = fre_one(sub, FRM_ALL, FRS_SELECTED, &d);
    if (r == FRE_MANY) {
        fom_alert(kAlertSeveral);
        return note(kNoOwner);
    }
    if (r < 0)
        return note(r);
    *frl = d.hfrh;
    return note(0);
}

int32_t xl_getall(int32_t* frl, uint16_t mask)
{
    *frl = 0;
    int32_t hmpgh = 0, sub = 0;
    int32_t r = current_page(&hmpgh, &sub);
    if (r < 0)
        return note(r);
    int32_t h = 0;
    if ((r = dsm_ocreate(RK_GSL, 0, &h)) < 0)
        return note(r);
    uint32_t n = 0;
    int32_t idx = -1;
    FRD d{};
    while ((r = fre_next(sub, mask, FRS_SELECTED, &idx, &d)) >= 0) {
        uint32_t size = 0;
        // Each handle goes at the old end of the list, which grows by 4 bytes per frame.
        if ((r = emm_size(h, &size)) < 0 || (r = emm_resz(h, size + 4, nullptr)) < 0 ||
            (r = emm_put(h, size, 4, &d.hfrh)) < 0)
            break;
        ++n;
    }
    // XL_NOTHING is the normal end of the walk. Any other status means a failure midway, and then
    // the partial list is dropped, as is an empty one.
    if (r != XL_NOTHING || n == 0) {
        emm_rel(h);
        return note(r < 0 ? r : XL_NOTHING);
    }
    // The count is written once, after the handles are in place. The caller owns the list and
    // releases it with emm_rel.
    emm_put(h, offsetof(GSL, nobj), 4, &n);
    *frl = h;
    return note(0);
}

int32_t xl_getpage(int32_t* pgl)
{
    *pgl = 0;
    int32_t hmpgh = 0;
    int32_t r = current_page(&hmpgh);
    if (r < 0 || (r = emm_get(hmpgh, offsetof(PGH, pxmdlst), 4, pgl)) < 0)
        return note(r);
    // An object that exists but has no list yet also gives -160, with *pgl at 0.
    return note(*pgl ? 0 : XL_NOTHING);
}

int32_t xl_getdoc(int32_t* docl)
{
    *docl = 0;
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc)
        return note(XL_NOTHING);
    const int32_t r = emm_get(hdoc, offsetof(DOC, dxmdlst), 4, docl);
    if (r < 0)
        return note(r);
    return note(*docl ? 0 : XL_NOTHING);
}

int32_t xl_delpxmd(int32_t pgh, uint8_t subtype)
{
    int32_t sub = 0;
    // The frames hang on the page's first sub-object, not on the page header itself.
    int32_t r = dsm_lstsub(pgh, 0, &sub);
    if (r < 0)
        return note(r);
    // The subtype travels by address to drop_frame_segment, which reads it back as a uint8_t; the
    // two types must stay the same.
    r = fre_func(sub, kWalkCtrl, FRM_ALL, FRS_ALL, nullptr, drop_frame_segment, &subtype, nullptr);
    return note(r == XL_NOTHING ? 0 : r);
}

int32_t xl_deldxmd(int32_t doc, uint8_t subtype)
{
    int32_t pages = 0;
    int32_t r = emm_get(doc, offsetof(DOC, lpglst), 4, &pages);
    uint32_t n = 0;
    if (r < 0 || (r = dsm_lstnum(pages, &n)) < 0)
        return note(r);
    int32_t last = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t pgh = 0, list = 0, seg = 0;
        if ((r = dsm_lstsub(pages, i, &pgh)) < 0 || (r = emm_get(pgh, offsetof(PGH, pxmdlst), 4, &list)) < 0) {
            // A failing page does not stop the others. The last failure is remembered and stored
            // at the end, because the calls in between overwrite the library's status.
            last = r;
            continue;
        }
        // A page without a segment of its own is no error; its frames are still cleared below.
        if (list && xl_getxmd(list, &seg, subtype) >= 0 && seg && (r = xl_unlkdel(list, &seg)) < 0)
            last = r;
        if ((r = xl_delpxmd(pgh, subtype)) < 0)
            last = r;
    }
    return note(last);
}

int16_t xl_alert(int16_t type, const char* headline, const char* string, const char* buttons)
{
    // The module's generic alert (its resource 32000 + 99) shows the headline, the text and the
    // buttons given; the type picks the icon the template names.
    const void* tmpl = mst_alerttmpl(99 + type);
    if (!tmpl)
        tmpl = mst_alerttmpl(99);
    const char* b = buttons && *buttons ? buttons : "STOP";
    std::string names[3];
    int n = 0;
    // Cuts the text at each bar: "Yes|No" fills two names and leaves the third empty, and whatever
    // follows a third name is ignored.
    for (const char* s = b; *s && n < 3; ++n) {
        const char* e = std::strchr(s, '|');
        names[n].assign(s, e ? size_t(e - s) : std::strlen(s));
        s = e ? e + 1 : s + std::strlen(s);
    }
    return tmpl ? fom_alert(-1, tmpl, headline ? headline : "", string ? string : "", names[0].c_str(),
                            names[1].c_str(), names[2].c_str())
                : 0;
}

void xx_getext(const char* fname, char* ext)
{
    ext[0] = '\0';
    const size_t n = strnlen(fname, 9);
    // The point must be at index 7 or lower: "ABCDEFG.TXT" gives "TXT", while "ABCDEFGH.TXT" gives
    // an empty extension.
    const char* dot = static_cast<const char*>(std::memchr(fname, '.', std::min<size_t>(n, 8)));
    if (!dot)
        return;
    size_t i = 0;
    for (const char* s = dot + 1; *s && i < 3; ++s)
        ext[i++] = *s;
    ext[i] = '\0';
}

int32_t xl_select(int16_t saveflag, const char* title, const char* defnam, char* selected, int16_t pathinx)
{
    SPB* spb = set_spb();
    // The selector gets pointers to the name, extension and path, so they are kept in the module's
    // state.
    std::snprintf(st.fname, sizeof st.fname, "%s", defnam ? defnam : "");
    char ext[4];
    xx_getext(st.fname, ext);
    std::snprintf(st.ext, sizeof st.ext, "%s", ext);
    st.path[0] = '\0';
    XFSPB x{};
    x.flags = saveflag ? IFS_SAVE : 0;
    x.pfname = st.fname;
    x.npaths = 1;
    x.ppath = &st.path;
    // Outside 1 to 31 the path stays empty and no sort mode is read or written back.
    if (pathinx >= 1 && pathinx < 32) {
        std::snprintf(st.path, sizeof st.path, "%s", spb->paths[pathinx]);
        x.sort = spb->sort[pathinx];
    }
    x.pdefext = st.ext;
    x.phd = const_cast<char*>(title ? title : "");
    x.pfspec = selected;
    // With an extension it is offered as the one filter; without one, the list is empty and all
    // files are chosen instead.
    x.next = ext[0] ? 1 : 0;
    x.sext = ext[0] ? 0 : FSEL_SEXT_ALL;
    x.pext = &st.ext;
    const int32_t r = fim_xfsel(&x);
    if (r == 0 && pathinx >= 1 && pathinx < 32)
        spb->sort[pathinx] = x.sort;
    return note(r);
}

int32_t xl_save(int32_t seg, const char* fspec)
{
    // The tag written here is the one xl_load asks for, so a module has to load under the id it
    // saved with.
    const int32_t r = dsm_xsave(fspec, uint32_t(st.id), seg);
    if (r < 0)
        fom_stat(r);
    return note(r);
}

int32_t xl_load(int32_t* hdl, const char* fspec, const char* formname)
{
    *hdl = 0;
    const int32_t r = dsm_xload(fspec, uint32_t(st.id), hdl);
    // Only these two statuses bring up the alert; other failures are just returned, and the caller
    // has to report them.
    if (r == kWrongType || r == kBadArg) {
        char name[FIM_PATHLEN] = {}, dir[FIM_PATHLEN] = {};
        fim_fssplit(fspec, dir, name);
        fom_alert(kAlertWrongFile, name, formname ? formname : "");
    }
    return note(r);
}

int32_t xl_initmem(int32_t* mem) { return xl_newseg(mem, XL_MEMSEG, 0); }

// Allocates a block and appends its handle to the memory segment, where xl_relmem finds it. The
// block stays open for writing until then, so the pointer is used without further calls.
void* xl_malloc(int32_t mem, uint32_t size)
{
    int32_t h = 0;
    void* p = nullptr;
    int32_t r = emm_alloc(size, 0, &h, &p);
    if (r < 0) {
        note(r);
        return nullptr;
    }
    uint32_t seg = 0;
    XMD x{};
    if ((r = emm_size(mem, &seg)) < 0 || (r = emm_get(mem, 0, sizeof x, &x)) < 0 ||
        (r = emm_resz(mem, seg + 4, nullptr)) < 0 || (r = emm_put(mem, seg, 4, &h)) < 0) {
        // A block that could not be entered in the segment would never be released, so it is
        // closed and given back at once.
        emm_ewrite(h);
        emm_rel(h);
        note(r);
        return nullptr;
    }
    // The count goes up only after the handle is stored, so it covers nothing but valid entries.
    ++x.nhand;
    emm_put(mem, 0, sizeof x, &x);
    note(0);
    return p;
}

int32_t xl_relmem(int32_t* mem)
{
    XMD x{};
    int32_t r = emm_get(*mem, 0, sizeof x, &x);
    if (r < 0)
        return note(r);
    int32_t last = 0;
    for (uint32_t i = 0; i < x.nhand; ++i) {
        int32_t h = 0;
        // Handles follow the header in 4-byte steps, the third one at offset 40. If one cannot be
        // read the loop ends, but the segment is still deleted below.
        if ((r = emm_get(*mem, XL_HEAD + 4 * i, 4, &h)) < 0) {
            last = r;
            break;
        }
        // Ends the access xl_malloc left open, before the block is released.
        emm_ewrite(h);
        if ((r = emm_rel(h)) < 0)
            last = r;
    }
    // The blocks are gone: the segment must not delete them again.
    x.nhand = 0;
    emm_put(*mem, 0, sizeof x, &x);
    emm_resz(*mem, XL_HEAD, nullptr);
    if ((r = xl_delseg(mem)) < 0)
        last = r;
    return note(last);
}

const char* _frstr(int16_t inx)
{
    char s[kMaxString + 1] = {};
    // The cast through uint16_t keeps a negative index from being sign-extended: -1 asks for
    // 65535.
    if (LoadStringA(_hModule, uint32_t(uint16_t(inx)), s, sizeof s) <= 0)
        std::snprintf(s, sizeof s, "%s", "String not found!");
    const size_t len = std::strlen(s) + 1;
    // A text that does not fit in the rest of the ring goes to its start, over the oldest ones:
    // with 200 bytes filled, one of 60 bytes begins at 0.
    if (st.fill + len > sizeof st.ring)
        st.fill = 0;
    char* out = st.ring + st.fill;
    std::memcpy(out, s, len);
    st.fill += len;
    return out;
}
