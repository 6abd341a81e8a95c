// The internal clipboard: the clipboard documents that keep what modules cut or copied, and the
// built-in clipboard module 0 with its box of thumbnails.
//
// Store layout: a source document's module-data list holds, per module, a module-data object
// (subtype 128) holding a holder object (kind 6) holding the clipboard document: a copy of the
// source's DOC record whose lists are shared with the source, but whose master-page slot holds a
// list of the clipboard objects instead. The module-data objects are listed in clip_list too, so
// the clipboard outlives its source document. Module 0's obj_list holds the entries it shows;
// an object in a clipboard document that obj_list no longer holds is cleared away by clp_update.

#include "vxk/clipboard.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "resource.h"
#include "runtime/clip_seam.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/kutil.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"

namespace {

constexpr uint8_t XMD_CLIP = 128;   // subtype of the module-data object holding a clipboard
constexpr uint8_t DOC_CLIP = 255;   // subtype of a clipboard document
constexpr int16_t XMD_CTYPE = 5;
constexpr int16_t MRG_CLIP = 129;   // merge type: only what the pasted object references
constexpr int32_t CLP_ECANCEL = -380;
constexpr int32_t XMD_ENOTLOADED = -112;
constexpr uint16_t kNoRow = 0xFFFF;
constexpr int kRows = 5;            // visible rows of the box's list

int32_t clip_list = 0;
bool update_flag = false;
vxk_seam::ClipSend clip_send = nullptr;

bool same(int32_t a, int32_t b) { return (a | 2) == (b | 2); }

int32_t read_gsh(int32_t h, GSH* g) { return emm_get(h, 0, sizeof(GSH), g); }

int32_t read_doc(int32_t h, DOC* d)
{
    int32_t r = emm_get(h, 0, sizeof(DOC), d);
    return r < 0 ? r : d->hd.type == RK_DOC ? 0 : DSM_EKIND;
}

// A live store object of a known kind: what a module hands back as its new clipboard object.
bool store_object(int32_t h)
{
    GSH g{};
    return h != 0 && emm_size(h, nullptr) == 0 && read_gsh(h, &g) == 0 && g.type >= 1 && g.type <= RK_LAST;
}

// 1 when h is held by more than one owner.
int32_t shared_object(int32_t h, bool* shared)
{
    GSH g{}, o{};
    int32_t r = read_gsh(h, &g);
    if (r < 0)
        return r;
    *shared = false;
    if (g.own != 0) {
        if ((r = read_gsh(g.own, &o)) < 0)
            return r;
        *shared = o.type == RK_SBL;
    }
    return 0;
}

// Takes child out of parent and deletes it when nothing else owns it.
int32_t drop(int32_t child, int32_t parent) { return dsm_isodel(dsm_unlink(child, parent), child); }

// Deletes an object no longer linked anywhere.
int32_t drop_unowned(int32_t h)
{
    GSH g{};
    int32_t r = read_gsh(h, &g);
    return r < 0 || g.own != 0 ? r : dsm_odelete(h);
}

// Objects made along one operation, taken back in reverse order when it fails.
class Made {
public:
    void add(int32_t obj, int32_t parent) { items_[n_++] = {obj, parent}; }
    // r, or -16 when taking back fails too.
    int32_t undo(int32_t r)
    {
        while (n_ > 0) {
            const Item it = items_[--n_];
            const int32_t u = it.parent ? drop(it.obj, it.parent) : dsm_odelete(it.obj);
            if (u < 0)
                return DSM_ECLEANUP;
        }
        return r;
    }

private:
    struct Item {
        int32_t obj, parent;
    };
    Item items_[6]{};
    int n_ = 0;
};

int32_t make_linked(uint8_t kind, uint8_t stype, int32_t parent, int32_t* ph, Made& made)
{
    int32_t r = dsm_ocreate(kind, stype, ph);
    if (r < 0)
        return r;
    if ((r = dsm_link(*ph, parent)) < 0) {
        dsm_odelete(*ph);
        return r;
    }
    made.add(*ph, parent);
    return 0;
}

// The clipboard document of module modid for document hdoc, made where missing; *plist the list
// holding its objects.
int32_t clip_doc(int32_t modid, int32_t hdoc, int32_t* plist)
{
    DOC d{};
    int32_t r = read_doc(hdoc, &d);
    if (r < 0)
        return r;
    Made made;
    if (d.dxmdlst == 0) {
        int32_t h = 0;
        if ((r = make_linked(RK_GSL, RK_XMD, hdoc, &h, made)) < 0)
            return r;
        d.dxmdlst = h;
    }
    int32_t idx = -1;
    XSD xsd{};
    r = fre_xmd(d.dxmdlst, XMD_CLIP, modid, &idx, &xsd);
    int32_t hxmd = xsd.hxmd;
    if (r == FRE_NOFRAME) {
        if ((r = dsm_ocreate(RK_XMD, XMD_CLIP, &hxmd)) < 0)
            return made.undo(r);
        XMD x{};
        if ((r = emm_get(hxmd, 0, sizeof x, &x)) == 0) {
            x.id = modid;
            x.ctype = XMD_CTYPE;
            r = emm_put(hxmd, 0, sizeof x, &x);
        }
        if (r < 0 || (r = dsm_link(hxmd, d.dxmdlst)) < 0) {
            dsm_odelete(hxmd);
            return made.undo(r);
        }
        made.add(hxmd, d.dxmdlst);
    }
    if (r < 0)
        return made.undo(r);
    uint32_t at = 0;
    if ((r = dsm_lstidx(clip_list, hxmd, &at)) == DSM_ENOTFOUND) {
        if ((r = dsm_link(hxmd, clip_list)) >= 0)
            made.add(hxmd, clip_list);
    }
    if (r < 0)
        return made.undo(r);
    int32_t holder = 0;
    if ((r = dsm_lstsub(hxmd, 0, &holder)) == DSM_EINDEX)
        r = make_linked(RK_FNT, 0, hxmd, &holder, made);
    if (r < 0)
        return made.undo(r);
    int32_t hcd = 0;
    if ((r = dsm_lstsub(holder, 0, &hcd)) == DSM_EINDEX) {
        // The DOC alone, its lists shared; the page and module-data lists are the source's own.
        if ((r = dsm_ocopy(hdoc, &hcd, nullptr, CPT_TOP)) < 0)
            return made.undo(r);
        DOC c{};
        int32_t objs = 0;
        r = read_doc(hcd, &c);
        for (int32_t l : {c.lpglst, c.mpglst, c.dxmdlst})
            if (r >= 0 && l)
                r = dsm_unlink(l, hcd);
        if (r >= 0 && (r = dsm_ocreate(RK_GSL, 0, &objs)) >= 0 && (r = dsm_link(objs, hcd)) < 0)
            dsm_odelete(objs);
        if (r >= 0) {
            c.hd.stype = DOC_CLIP;
            r = emm_put(hcd, offsetof(GSH, stype), 1, &c.hd.stype);
        }
        if (r >= 0)
            r = dsm_link(hcd, holder);
        if (r < 0) {
            dsm_odelete(hcd);
            return made.undo(r);
        }
    }
    DOC c{};
    if (r < 0 || (r = read_doc(hcd, &c)) < 0)
        return made.undo(r);
    *plist = c.mpglst;
    return c.mpglst ? 0 : made.undo(DSM_EKIND);
}

int32_t report(int32_t r)
{
    if (r == CLP_EOBJECT)
        fom_alert(148);
    else if (r != CLP_EBROKEN)
        fom_stat(r);
    return 1;
}

int32_t doc_to_clp(const CLIPTAB* tab, int32_t hdoc, bool cut, ORD* pord, CLIPOBJ* pobj)
{
    int32_t (*take)(int32_t, ORD*, int32_t*) = cut ? tab->cut : tab->copy;
    if (!take)
        return EV_NOTCONSUMED;
    int32_t hlist = 0;
    int32_t r = clip_doc(tab->mod_id, hdoc, &hlist);
    if (r < 0)
        return report(r);
    pobj->hobj = 0;
    if ((r = take(hdoc, pord, &pobj->hobj)) != 0)
        return r;
    if (!store_object(pobj->hobj)) {
        // Nothing the store knows: there is nothing to keep and nothing to give back.
        pobj->hobj = 0;
        return report(DSM_EKIND);
    }
    if ((r = dsm_link(pobj->hobj, hlist)) >= 0)
        return 0;
    // A cut goes back where it came from; a copy is nobody's.
    const int32_t back = cut ? (tab->paste ? tab->paste(hdoc, pobj->hobj) : 1) : drop_unowned(pobj->hobj);
    pobj->hobj = 0;
    if (back != 0)
        return 1;  // the clean-up failed too: nothing more to show
    return report(r);
}

// Where a clipboard object came from: its clipboard document, and that document's source (0 when
// the source is gone). CLP_EOBJECT for an object of no clipboard of this module.
int32_t origin_doc(int32_t hobj, int32_t modid, int32_t* phcd, int32_t* phsrc)
{
    int32_t hcd = 0, hxmd = 0;
    if (!store_object(hobj) || dom_owner(hobj, uint16_t(RK_DOC << 8 | DOC_CLIP), &hcd, nullptr) < 0 ||
        dom_owner(hcd, uint16_t(RK_XMD << 8 | XMD_CLIP), &hxmd, nullptr) < 0)
        return CLP_EOBJECT;
    uint32_t at = 0;
    XMD x{};
    int32_t r = emm_get(hxmd, 0, sizeof x, &x);
    if (r < 0)
        return r;
    if (!clip_list || dsm_lstidx(clip_list, hxmd, &at) < 0 || x.id != modid)
        return CLP_EOBJECT;
    *phcd = hcd;
    if (dom_owner(hxmd, uint16_t(RK_DOC << 8), phsrc, nullptr) < 0)
        *phsrc = 0;
    return 0;
}

// The file name of font hfont in name list hfna; false when it has none.
bool font_file(int32_t hfna, int32_t hfont, std::string* name, uint16_t* flags)
{
    uint32_t off = 0;
    if (!hfna || dsm_fnafind(hfna, hfont, flags, &off) < 0)
        return false;
    void* p = nullptr;
    uint32_t size = 0;
    if (emm_read(hfna, &p, &size) < 0)
        return false;
    const bool ok = off < size;
    if (ok)
        name->assign(static_cast<const char*>(p) + off, strnlen(static_cast<const char*>(p) + off, size - off));
    emm_eread(hfna);
    return ok;
}

// Font idx of a font list and its file name: 1, or 0 when the name list has no name for it.
int32_t named_font(int32_t hlst, int32_t hfna, uint32_t idx, int32_t* phf, std::string* name, uint16_t* flags)
{
    const int32_t r = dsm_lstsub(hlst, idx, phf);
    return r < 0 ? r : font_file(hfna, *phf, name, flags) ? 1 : 0;
}

// Points the fonts of document htmp at the fonts of hdoc that carry the same file name.
int32_t update_fnt_ref(int32_t htmp, int32_t hdoc)
{
    DOC t{}, d{};
    int32_t r = read_doc(htmp, &t);
    if (r < 0 || (r = read_doc(hdoc, &d)) < 0)
        return r;
    uint32_t nt = 0, nd = 0;
    if (!t.fntlst || !d.fntlst || (r = dsm_lstnum(t.fntlst, &nt)) < 0 || (r = dsm_lstnum(d.fntlst, &nd)) < 0)
        return r;
    for (uint32_t i = 0; i < nt; ++i) {
        int32_t hf = 0;
        std::string name;
        uint16_t flags = 0;
        if ((r = named_font(t.fntlst, t.fnamlst, i, &hf, &name, &flags)) < 0)
            return r;
        if (r == 0)
            continue;
        for (uint32_t j = 0; j < nd; ++j) {
            int32_t hg = 0;
            std::string other;
            uint16_t oflags = 0;
            if ((r = named_font(d.fntlst, d.fnamlst, j, &hg, &other, &oflags)) < 0)
                return r;
            if (r == 0 || x_cistrcmp(name.c_str(), other.c_str()) != 0)
                continue;
            if (!same(hf, hg)) {
                const int32_t u = dsm_overlink(hf, hg, t.fntlst);
                if (u < 0)
                    return u;
                if ((r = dsm_fnaremove(t.fnamlst, hf)) < 0 || (r = dsm_fnains(t.fnamlst, hg, flags, name.c_str())) < 0 ||
                    (r = dsm_isodel(u, hf)) < 0)
                    return r;
            }
            break;
        }
    }
    return 0;
}

// Deletes those of the objects, in order, that are still there and nobody owns; r, or -16 when
// that fails.
int32_t discard(int32_t r, std::initializer_list<int32_t> objs)
{
    for (int32_t h : objs) {
        GSH g{};
        if (h && emm_size(h, nullptr) == 0 && read_gsh(h, &g) == 0 && g.own == 0 && dsm_odelete(h) < 0)
            r = DSM_ECLEANUP;
    }
    return r;
}

// A copy of clipboard object hobj with the resources it needs merged into hdoc, handed to the
// module's paste; *pans its answer.
int32_t paste_copy(const CLIPTAB* tab, int32_t hdoc, int32_t hcd, int32_t hobj, int32_t* pans)
{
    *pans = 0;
    int32_t hcopy = 0, htmp = 0;
    int32_t r = dsm_ocopy(hobj, &hcopy, &htmp, CPT_NOFONTS);
    if (r < 0)
        return r;
    if (!hcopy)
        return DSM_EKIND;
    // The document copy takes over the pair list, so that the object's copy and the copied lists
    // refer to the same copied entries.
    if ((r = dsm_dcopy(hcd, &htmp, CPT_NOFONTS, 0x1FFF | DCP_PAIRLIST)) < 0 || !htmp)
        return discard(r < 0 ? r : DSM_EKIND, {hcopy});
    // The temporary frame is held by a list of ours as well, so that the merge, which consumes
    // the temporary document, leaves it to us.
    DOC t{};
    int32_t keep = 0, hfrh = 0, huif = 0;
    if ((r = update_fnt_ref(htmp, hdoc)) >= 0 && (r = read_doc(htmp, &t)) >= 0 &&
        (r = dsm_ocreate(RK_GSL, 0, &keep)) >= 0 && (r = dsm_ocreate(RK_FRH, 1, &hfrh)) >= 0 &&
        (r = dsm_link(hfrh, keep)) >= 0 && (r = dsm_ocreate(RK_UIF, 0, &huif)) >= 0 &&
        (r = dsm_link(huif, hfrh)) >= 0 && (r = dsm_link(hcopy, huif)) >= 0)
        r = dsm_link(hfrh, t.mpglst);
    if (r < 0)
        return discard(r, {htmp, keep, hfrh, huif, hcopy});
    if ((r = mrg_doc(MRG_CLIP, hdoc, htmp, 0, 0)) != 0) {
        // A cancelled merge has consumed the temporary document; a failed one has not.
        if (r == MRG_CANCEL)
            return discard(CLP_ECANCEL, {keep, hfrh, huif, hcopy});
        return discard(r < 0 ? r : CLP_ECANCEL, {htmp, keep, hfrh, huif, hcopy});
    }
    if ((r = dsm_unlink(hcopy, huif)) < 0)
        return discard(r, {keep});
    *pans = tab->paste ? tab->paste(hdoc, hcopy) : EV_NOTCONSUMED;
    return *pans != 0 ? discard(0, {keep, hcopy}) : discard(0, {keep});
}

int32_t clp_to_doc(const CLIPTAB* tab, int32_t hdoc, bool move, int32_t hobj)
{
    int32_t hpg = 0, hcd = 0, hsrc = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, hdoc, -1, &hpg, nullptr);
    if (r >= 0)
        r = origin_doc(hobj, tab->mod_id, &hcd, &hsrc);
    if (r < 0)
        return report(r);
    if (hsrc && same(hsrc, hdoc)) {
        int32_t (*put)(int32_t, int32_t) = move ? tab->paste : tab->copypaste;
        if (!put)
            return EV_NOTCONSUMED;
        if ((r = put(hdoc, hobj)) != 0)
            return r;
    } else {
        int32_t ans = 0;
        if ((r = paste_copy(tab, hdoc, hcd, hobj, &ans)) < 0)
            return report(r);
        if (ans != 0)
            return ans;
    }
    if (move) {
        DOC c{};
        if ((r = read_doc(hcd, &c)) < 0 || (r = drop(hobj, c.mpglst)) < 0)
            return report(r);
        update_flag = true;
    }
    return 0;
}

int32_t del_obj(const CLIPTAB* tab, int32_t hdoc, int16_t query)
{
    const int32_t r = tab->del ? tab->del(hdoc, query) : EV_NOTCONSUMED;
    if (r == EV_NOTCONSUMED)
        update_flag = true;
    return r;
}

// ---- module 0 ----

struct clip_mbox {
    MB_HD hd;
    MB_CLIP clip;
};

VX_MBOX_PACKED_BEGIN
struct ClipDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[6];
};
VX_MBOX_PACKED_END

const ClipDef mdef = {
    {MBOX_VERSION, 1, IDS_CLIPBOARD, 110, 281, IDS_CLIPBOARD_HELP},
    {0, 6, 2, 2, 25, 21, IDB_CLIPBOX, IDB_CLIPBOX_SEL, IDS_CLIPBOARD_HELP + 1},
    {sizeof(_SMDEF) + 6 * sizeof(_MITEM)},
    {{MIT_CLIP, 0, 2, 25, 106, 180, IDS_CLIPBOARD_HELP + 10},
     {MIT_ICON, CLP_CUT, 0, 208, 36, 36, IDS_CLIPBOARD_HELP + 2},
     {MIT_ICON, CLP_COPY, 37, 208, 36, 36, IDS_CLIPBOARD_HELP + 3},
     {MIT_ICON, CLP_MOVE, 0, 245, 36, 36, IDS_CLIPBOARD_HELP + 4},
     {MIT_ICON, CLP_PASTE, 37, 245, 36, 36, IDS_CLIPBOARD_HELP + 5},
     {MIT_ICON, CLP_DELETE, 74, 245, 36, 36, IDS_CLIPBOARD_HELP + 6}},
};

MBHAND mbh{};
clip_mbox mbox0{};
int32_t obj_list = 0;
int32_t obj_dum = 0;
int32_t img_list = 0;  // HBITMAP per entry, 4 bytes
int32_t msr_list = 0;  // the three values of each entry's object record, 12 bytes
int32_t sel_obj = -1;
HBITMAP img_dum = nullptr;
int32_t (*icon_command)(int16_t) = nullptr;

SLD& sld() { return mbox0.clip.sld; }
bool no_row() { return uint16_t(mbox0.clip.sel) == kNoRow; }

void draw_clipboard(ORD* ord, int16_t)
{
    pmo_cldraw(ord, &mbox0.clip, img_list);
}

// The thumbnail's bitmap taken out of its memory device context, which goes.
HBITMAP take_thumbnail(ORD& ord)
{
    HDC dc = ord._sys.hdc;
    if (!dc)
        return nullptr;
    auto* bm = static_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(intptr_t(ord.bufh))));
    DeleteDC(dc);
    ord._sys.hdc = nullptr;
    return bm;
}

// The selected row after scrolling: the selected entry's row when it is visible, else none.
void follow_selection()
{
    const SLD& s = sld();
    mbox0.clip.sel = sel_obj >= s.slindex && sel_obj < s.slindex + kRows ? int16_t(sel_obj - s.slindex) : int16_t(kNoRow);
}

void clamp_window()
{
    SLD& s = sld();
    s.slindex = std::clamp(s.slindex, 0, std::max(0, s.nentry - kRows));
}

// After a command: a selected entry without a row gets a window around it.
void place_window()
{
    SLD& s = sld();
    if (sel_obj >= s.nentry)
        sel_obj = s.nentry - 1;
    if (no_row() && sel_obj >= 0) {
        if (sel_obj < 3 || s.nentry < kRows)
            s.slindex = 0;
        else if (s.nentry - 1 - sel_obj < 3)
            s.slindex = s.nentry - kRows;
        else
            s.slindex = sel_obj - 2;
    }
    clamp_window();
    follow_selection();
}

// Sends a clipboard event to the module that owns the top document window.
int32_t call_top_window(EVD* ev)
{
    HWND wh = wim_top();
    if (!wh) {
        fom_alert(500);
        return 0;
    }
    int32_t id = 0, xid = 0;
    if (wim_own(wh, &id, &xid) < 0 || (id == 0 && xid == 0))
        return 0;
    if (id == 0)
        id = evn_mfind(uint32_t(xid), nullptr);
    const int32_t r = clip_send ? clip_send(id, ev) : evn_event(id, ev);
    return r == XMD_ENOTLOADED ? DSM_ECLEANUP : r;
}

EVD clip_event(uint8_t cmd, ORD* ord, CLIPOBJ* rec)
{
    EVD ev{};
    ev.t = EVT{EV_CLIP, 0, MN_CLIP, cmd, 0};
    ev.x.p[0] = ord;
    ev.x.p[1] = rec;
    return ev;
}

int32_t delete_clipobj(int32_t index)
{
    int32_t hobj = 0, r = 0;
    int32_t ulk = dsm_lstsub(obj_list, uint32_t(index), &hobj);
    if (ulk >= 0)
        ulk = dsm_unlink(hobj, obj_list);
    if (ulk < 0)
        return fom_stat(ulk), CLP_EOBJECT;
    const uint32_t off4 = uint32_t(index) * 4, off12 = uint32_t(index) * 12;
    int32_t bm = 0;
    bool broken = false;
    if ((r = emm_get(img_list, off4, 4, &bm)) >= 0 && (r = emm_del(img_list, off4, 4)) >= 0 &&
        (r = emm_del(msr_list, off12, 12)) < 0) {
        // The thumbnail slot comes back so that the entry blocks stay in step.
        broken = emm_ins(img_list, off4, 4, nullptr) < 0 || emm_put(img_list, off4, 4, &bm) < 0;
    }
    if (r < 0) {
        if (broken || dsm_glink(uint32_t(index), hobj, obj_list) < 0)
            return CLP_EBROKEN;
        return fom_stat(r), CLP_EOBJECT;
    }
    --sld().nentry;
    if (bm)
        DeleteObject(reinterpret_cast<HGDIOBJ>(intptr_t(bm)));
    if ((r = dsm_isodel(ulk, hobj)) < 0)
        return fom_stat(r), CLP_EOBJECT;
    return 0;
}

// The selection after its entry went: the entry before it.
void select_previous()
{
    sel_obj = sld().nentry == 0 ? -1 : std::max(sel_obj - 1, 0);
    mbox0.clip.sel = int16_t(kNoRow);
}

// An entry out of view: "Yes" goes on; "Show" only scrolls it into view.
bool confirm_hidden(int16_t alert)
{
    if (!no_row())
        return true;
    const int16_t a = fom_alert(alert);
    if (a == 2)
        place_window();
    return a == 1;
}

int32_t to_clipboard(uint8_t cmd)
{
    if (!wim_top()) {
        fom_alert(500);
        return 0;
    }
    const uint32_t idx = uint32_t(sel_obj + 1);
    int32_t r = dsm_glink(idx, obj_dum, obj_list);
    if (r < 0)
        return fom_stat(r), 0;
    // The placeholder shows the blank thumbnail while the module works.
    const int32_t zero[3] = {};
    const int32_t dum = int32_t(reinterpret_cast<intptr_t>(img_dum));
    if ((r = emm_ins(img_list, idx * 4, 4, nullptr)) < 0 || (r = emm_put(img_list, idx * 4, 4, &dum)) < 0) {
        dsm_unlink(obj_dum, obj_list);
        return fom_stat(r), 0;
    }
    if ((r = emm_ins(msr_list, idx * 12, 12, nullptr)) < 0 || (r = emm_put(msr_list, idx * 12, 12, zero)) < 0) {
        emm_del(img_list, idx * 4, 4);
        dsm_unlink(obj_dum, obj_list);
        return fom_stat(r), 0;
    }
    ORD ord{};
    pmo_climg(&ord);
    // The module draws into the thumbnail as into any raster: its buffer handle, which holds the
    // memory DC's own bitmap, is no pixel block for the raster output to lock.
    ORD drawn = ord;
    drawn.bufh = 0;
    CLIPOBJ rec{};
    EVD ev = clip_event(cmd, &drawn, &rec);
    r = call_top_window(&ev);
    HBITMAP bm = take_thumbnail(ord);
    if (r == 0 && store_object(rec.hobj)) {
        const int32_t bmh = int32_t(reinterpret_cast<intptr_t>(bm));
        if ((r = dsm_overlink(obj_dum, rec.hobj, obj_list)) >= 0) {
            if ((r = emm_put(img_list, idx * 4, 4, &bmh)) >= 0 && (r = emm_put(msr_list, idx * 12, 12, rec.val)) >= 0) {
                SLD& s = sld();
                ++s.nentry;
                if (!no_row()) {
                    if (mbox0.clip.sel == kRows - 1)
                        ++s.slindex;
                    else
                        ++mbox0.clip.sel;
                    sel_obj = s.slindex + mbox0.clip.sel;
                } else {
                    sel_obj = int32_t(idx);
                }
                return 0;
            }
            if (dsm_overlink(rec.hobj, obj_dum, obj_list) < 0)
                r = CLP_EBROKEN;
        }
    }
    // The slots go again; a copy nobody holds goes with its thumbnail.
    dsm_unlink(obj_dum, obj_list);
    emm_del(img_list, idx * 4, 4);
    emm_del(msr_list, idx * 12, 12);
    if (bm)
        DeleteObject(bm);
    if (cmd == CLP_COPY && rec.hobj && store_object(rec.hobj))
        drop_unowned(rec.hobj);
    if (r == EV_NOTCONSUMED)
        fom_alert(501);
    else if (r < 0 && r != CLP_EBROKEN)
        fom_stat(r);
    return 0;
}

int32_t from_clipboard(uint8_t cmd)
{
    if (sel_obj < 0) {
        fom_alert(502);
        return 0;
    }
    if (!confirm_hidden(cmd == CLP_MOVE ? 505 : 506))
        return 0;
    CLIPOBJ rec{};
    int32_t r = dsm_lstsub(obj_list, uint32_t(sel_obj), &rec.hobj);
    if (r >= 0)
        r = emm_get(msr_list, uint32_t(sel_obj) * 12, 12, rec.val);
    if (r < 0)
        return fom_stat(r), 0;
    EVD ev = clip_event(cmd, nullptr, &rec);
    r = call_top_window(&ev);
    if (r == EV_NOTCONSUMED) {
        fom_alert(501);
    } else if (r == 0 && cmd == CLP_MOVE) {
        if (delete_clipobj(sel_obj) == 0)
            select_previous();
    } else if (r < 0) {
        fom_stat(r);
    }
    return 0;
}

int32_t delete_command()
{
    if (sel_obj < 0) {
        EVD ev = clip_event(CLP_DELETE, nullptr, nullptr);
        const int32_t r = call_top_window(&ev);
        if (r == EV_NOTCONSUMED)
            fom_alert(503);
        else if (r < 0)
            fom_stat(r);
        return 0;
    }
    EVD ev = clip_event(CLP_QDELETE, nullptr, nullptr);
    const int32_t r = call_top_window(&ev);
    if (r != EV_NOTCONSUMED) {
        if (r < 0)
            fom_stat(r);
        return 0;
    }
    if (!confirm_hidden(504))
        return 0;
    if (delete_clipobj(sel_obj) == 0)
        select_previous();
    return 0;
}

int32_t ev_mbox0_icon(int16_t command)
{
    int32_t r = 0;
    switch (command) {
    case CLP_CUT:
    case CLP_COPY: r = to_clipboard(uint8_t(command)); break;
    case CLP_MOVE:
    case CLP_PASTE: r = from_clipboard(uint8_t(command)); break;
    case CLP_DELETE: r = delete_command(); break;
    default: return 0;
    }
    place_window();
    return r;
}

void ev_list(EVD* evd)
{
    SLD& s = sld();
    const int v = evd->t.spec2;
    if (v == MBS_UP) {
        if (s.slindex > 0)
            --s.slindex;
    } else if (v == MBS_DOWN) {
        if (s.nentry > kRows && s.slindex + kRows < s.nentry)
            ++s.slindex;
        else if (s.nentry <= kRows)
            s.slindex = 0;
    } else if (v == MBS_SLIDER || v == MBS_PAGEUP || v == MBS_PAGEDOWN) {
        // A page step has moved the window already and reports where it now starts.
        s.slindex = evd->slpos;
    } else {
        const int row = v - 3;
        if (row != mbox0.clip.sel && s.slindex + row < s.nentry) {
            mbox0.clip.sel = int16_t(row);
            sel_obj = s.slindex + row;
        } else {
            mbox0.clip.sel = int16_t(kNoRow);
            sel_obj = -1;
        }
        DRAW_SM(&mbox0.hd);
        return;
    }
    clamp_window();
    follow_selection();
    DRAW_SM(&mbox0.hd);
}

int32_t ev_mbox(EVD* evd)
{
    if (evd->t.spec1 == MIT_ICON) {
        const uint8_t n = uint8_t(evd->t.spec2);
        pmo_sel(&mbox0.hd, n, 1);
        if (icon_command)
            icon_command(int16_t(n));
        pmo_desel(&mbox0.hd, n, 1);
        clp_update();
    } else if (evd->t.spec1 == MIT_CLIP) {
        ev_list(evd);
    }
    return 0;
}

int32_t ev_key(EVD* evd)
{
    uint16_t kcode = uint16_t(evd->kcode);
    uint8_t vtx = 255;
    pmo_key(0, &kcode, &vtx);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mbh.modnum) {
        mbh.actsub = evd->actsub;
        DRAW_SM(&mbox0.hd);
    }
    return 0;
}

}  // namespace

namespace vxk_seam {
void set_clip_send(ClipSend send) { clip_send = send; }
ClipState clip_state() { return ClipState{mbox0.clip, sel_obj, obj_list, img_list, msr_list, clip_list}; }
}  // namespace vxk_seam

int32_t clp_event(EVD* evd, CLIPTAB* tab, int32_t hdoc)
{
    if (!clip_list) {
        int32_t r = dsm_ocreate(RK_GSL, RK_XMD, &clip_list);
        if (r < 0) {
            clip_list = 0;
            return report(r);
        }
    }
    if (!evd || evd->t.type != EV_CLIP)
        return EV_NOTCONSUMED;
    if (!tab || tab->mod_id == 0)
        return EV_NOTCONSUMED;
    if (hdoc == 0 && (hdoc = pgm_gchdoc()) == 0) {
        fom_alert(43);
        return 1;
    }
    CLIPOBJ scratch{};
    auto* rec = static_cast<CLIPOBJ*>(evd->x.p[1]);
    switch (evd->t.spec1) {
    case CLP_CUT:
    case CLP_COPY:
        return doc_to_clp(tab, hdoc, evd->t.spec1 == CLP_CUT, static_cast<ORD*>(evd->x.p[0]), rec ? rec : &scratch);
    case CLP_MOVE:
    case CLP_PASTE:
        if (!rec)
            return report(CLP_EOBJECT);
        return clp_to_doc(tab, hdoc, evd->t.spec1 == CLP_MOVE, rec->hobj);
    case CLP_DELETE: return del_obj(tab, hdoc, 0);
    case CLP_QDELETE: return del_obj(tab, hdoc, 1);
    default: return EV_NOTCONSUMED;
    }
}

int32_t clp_update()
{
    if (!update_flag || !clip_list)
        return 0;
    update_flag = false;
    uint32_t n = 0;
    int32_t r = dsm_lstnum(clip_list, &n);
    for (uint32_t i = n; r >= 0 && i-- > 0;) {
        int32_t hxmd = 0, holder = 0, hcd = 0;
        DOC c{};
        uint32_t m = 0;
        if ((r = dsm_lstsub(clip_list, i, &hxmd)) < 0)
            break;
        if (dsm_lstsub(hxmd, 0, &holder) >= 0 && dsm_lstsub(holder, 0, &hcd) >= 0) {
            if ((r = read_doc(hcd, &c)) < 0 || (r = dsm_lstnum(c.mpglst, &m)) < 0)
                break;
            for (uint32_t j = m; r >= 0 && j-- > 0;) {
                int32_t h = 0;
                bool shared = false;
                if ((r = dsm_lstsub(c.mpglst, j, &h)) >= 0 && (r = shared_object(h, &shared)) >= 0 && !shared) {
                    r = drop(h, c.mpglst);
                    --m;
                }
            }
            if (r < 0 || m > 0)
                continue;
        }
        // Nothing left: the module-data object leaves the clipboard and its document.
        if ((r = dsm_unlink(hxmd, clip_list)) < 0)
            break;
        GSH g{};
        if ((r = read_gsh(hxmd, &g)) >= 0)
            r = g.own ? drop(hxmd, g.own) : dsm_odelete(hxmd);
    }
    return r < 0 ? fom_stat(r) : 0;
}

int32_t mod_c_init()
{
    clip_list = 0;
    update_flag = false;
    icon_command = ev_mbox0_icon;
    const HINSTANCE inst = vxk_rt::kernel_instance();
    HBITMAP sel = LoadBitmapA(inst, "SelClip");
    HBITMAP nrm = LoadBitmapA(inst, "NrmClip");
    sel_obj = -1;
    obj_list = obj_dum = img_list = msr_list = 0;
    int32_t r = dsm_ocreate(RK_GSL, 0, &obj_list);
    if (r >= 0 && (r = dsm_ocreate(RK_GSL, 0, &obj_dum)) >= 0 && (r = emm_alloc(0, 0, &img_list, nullptr)) >= 0)
        r = emm_alloc(0, 0, &msr_list, nullptr);
    if (r >= 0) {
        ORD ord{};
        pmo_climg(&ord);
        img_dum = take_thumbnail(ord);
        mbox0 = clip_mbox{};
        mbox0.clip.sld = SLD{kRows, 0, 0};
        mbox0.clip.sel = int16_t(kNoRow);
        mbh = MBHAND{};
        mbh.id = vx_fourcc("_CLP");
        mbh.modnum = 0xFF;
        mbh.flags = MBF_TEMPORARY;
        mbh.selbmp = sel;
        mbh.nrmbmp = nrm;
        mbh.pmbdata = &mdef;
        mbh.pd = draw_clipboard;
        mbh.pmbox[0] = &mbox0.hd;
        r = pmo_alloc(&mbh, 0);
        if (r < 0 && img_dum) {
            DeleteObject(img_dum);
            img_dum = nullptr;
        }
    }
    if (r < 0) {
        for (int32_t h : {msr_list, img_list})
            if (h)
                emm_rel(h);
        for (int32_t h : {obj_dum, obj_list})
            if (h)
                dsm_odelete(h);
        obj_list = obj_dum = img_list = msr_list = 0;
        for (HBITMAP b : {nrm, sel})
            if (b)
                DeleteObject(b);
    }
    return r;
}

int32_t mod_c_evh(EVD* evd)
{
    if (!evd)
        return EV_NOTCONSUMED;
    switch (evd->t.type) {
    case EV_KEY: return ev_key(evd);
    case EV_MODCHG: return ev_modchg(evd);
    case EV_MBOX: return ev_mbox(evd);
    default: return EV_NOTCONSUMED;
    }
}
