// The import, export and module dialogs over the loaded modules, and the services drivers call
// while they run: their frame, the insertion point of imported text, the range of exported text
// and the hyphenation of imported text.

#include "vxk/drvdlg.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "resource.h"
#include "runtime/modload.h"
#include "store/access.h"
#include "text/walk.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/dialogs.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/spelling.h"
#include "vxk/store.h"
#include "vxk/text.h"

namespace {

constexpr int16_t kAlertNoFrame = 19;
constexpr int16_t kAlertNoDocument = 43;
constexpr int16_t kAlertFrameEmpty = 64;
constexpr int16_t kCancelled = 1;
constexpr int16_t kArrow = 0;

// The first visible row of each dialog, from one opening to the next.
int32_t first_import = 0;
int32_t first_export = 0;
int32_t first_module = 0;

// What the import question chose to replace: it goes only when the imported text goes in, so
// that a cancelled or refused import leaves the frame's text as it was.
struct Replaced {
    int32_t htxt = 0, start = 0, end = 0, hfrh = 0;
} replaced;

// The last answers other than Cancel, offered as the default next time.
int16_t last_import = IDC_TIMPORT_ADD;
int16_t last_export = IDC_TEXPORT_ENTIRE;

// Titles and kind bits by the selected frame's data.
struct Column {
    uint8_t data;
    uint16_t import_title;
    int32_t import_kinds;
    uint16_t export_title;
    int32_t export_kinds;
};
constexpr Column columns[] = {
    {RK_FTX, IDS_OP_ITEXT, MK_ITEXT, IDS_OP_ETEXT, MK_ETEXT},
    {RK_BMH, IDS_OP_IRASTER, MK_IRASTER, IDS_OP_ERASTER, MK_ERASTER},
    {RK_OGR, IDS_OP_IVECTOR, MK_IVECTOR, IDS_OP_EVECTOR, MK_EVECTOR},
};

// The topmost selected frame of type mask on the current page; without a document or such a
// frame the user is told. 0, or the status shown.
int32_t topmost_selected(uint16_t mask, FRD* pfrd)
{
    if (pgm_gchdoc() == 0) {
        fom_alert(kAlertNoDocument);
        return FRE_CANCEL;
    }
    int32_t sub = 0, idx = -1;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub);
    if (r >= 0)
        r = fre_next(sub, mask, FRS_SELECTED, &idx, pfrd);
    if (r == FRE_NOFRAME)
        fom_alert(kAlertNoFrame);
    else if (r < 0)
        fom_stat(r);
    return r;
}

// The topmost selected text, picture or vector frame for the dialogs.
bool selected_frame(FRD* pfrd)
{
    return topmost_selected(FRM_TEXT | FRM_PICTURE | FRM_VECTOR | 0x0F00, pfrd) == 0;
}

// The use list refilled with the modules of kind bits k: every module for k negative, extension
// modules for 0, else those whose kind shares a bit with k. The module kind is its file's:
// modules loaded at start-up carry no kind bits of their own.
int32_t fill_use(int32_t hlist, int32_t huse, int32_t count, int32_t k, int32_t* pn)
{
    std::vector<int32_t> use;
    {
        vxk_store::Block b;
        int32_t r = b.open(hlist, false);
        if (r < 0)
            return r;
        const auto* e = b.as<MLE>();
        const int32_t n = std::min<int32_t>(count, int32_t(b.size() / sizeof(MLE)));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t kind = xmd_kind(e[i].fname);
            if (k < 0 || (k == 0 && kind == MK_EXTENSION) || (k > 0 && kind > 0 && (kind & k)))
                use.push_back(i);
        }
    }
    void* p = nullptr;
    int32_t r = emm_resz(huse, uint32_t(use.size() * 4), &p);
    if (r >= 0 && !use.empty())
        r = emm_put(huse, 0, uint32_t(use.size() * 4), use.data());
    *pn = int32_t(use.size());
    return r < 0 ? r : 0;
}

void run_dialog(int32_t kinds, uint16_t title, uint16_t button, int16_t source, int32_t* first)
{
    int32_t hlist = 0, huse = 0;
    int32_t* pcount = nullptr;
    xmd_lists(&hlist, &huse, &pcount);
    if (!hlist || !huse)
        return;
    int32_t nuse = 0;
    const int32_t r = vxk_store::guarded([&] { return fill_use(hlist, huse, *pcount, kinds, &nuse); });
    if (r < 0) {
        fom_stat(r);
        return;
    }
    winExtMod(hlist, huse, first, title, button, &nuse, pcount, source, kinds);
}

void driver_dialog(bool import)
{
    FRD d{};
    if (!selected_frame(&d))
        return;
    for (const Column& c : columns) {
        if (c.data != d.type)
            continue;
        if (import)
            run_dialog(c.import_kinds, c.import_title, IDS_IMPORT, XEXEC_IMPORT, &first_import);
        else
            run_dialog(c.export_kinds, c.export_title, IDS_EXPORT, XEXEC_EXPORT, &first_export);
    }
}

// A text's stream: its size and the code and size of each element, read under one lock.
struct Stream {
    int32_t htxt = 0;
    uint8_t* p = nullptr;
    uint32_t size = 0;
    int32_t open(int32_t h)
    {
        htxt = h;
        uint32_t off = 0;
        return x_txtinfo(h, &p, &size, &off, 0);
    }
    ~Stream()
    {
        if (p)
            emm_eread(htxt);
    }
    // The size of the element at off, 0 at the end or where the stream is broken; never read
    // beyond the stream, whatever its sequences announce.
    uint32_t element(uint32_t off) const { return off < size ? vxk_text::elem_size(p + off, size - off) : 0; }
};

// The hiding rules for the choices that do not apply (a choice and its text).
struct Hidden {
    FHOMR rules[7];
    int n = 0;
    void hide(int16_t obj)
    {
        rules[n++] = FHOMR{FHC_SETFLAG, obj, FHF_HIDDEN, 0, 0, 0};
        rules[n++] = FHOMR{FHC_SETFLAG, int16_t(obj + 1), FHF_HIDDEN, 0, 0, 0};
    }
    FHOMR* list()
    {
        rules[n] = FHOMR{FHOMR_END, 0, 0, 0, 0, 0};
        return rules;
    }
};

// Asks form tridx for one of the choices; absent ones are hidden and never the default, which is
// the last answer given. The choice, or cancel.
int16_t ask(int16_t tridx, std::initializer_list<std::pair<int16_t, bool>> choices, int16_t cancel,
            int16_t* last)
{
    Hidden hidden;
    int16_t exits[6];
    int ne = 0;
    int16_t def = choices.begin()->first;
    for (auto [id, present] : choices) {
        if (!present)
            hidden.hide(id);
        else
            exits[ne++] = id;
        if (present && id == *last)
            def = *last;
    }
    exits[ne] = -1;
    usi_mset(kArrow);
    usi_mshow(0);
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = tridx;
    pb.defok = def;  // the remembered answer
    pb.defcancel = cancel;
    pb.omropen = hidden.list();
    pb.exlst = exits;
    const int16_t r = fom_fhand(&pb);
    for (int i = 0; i < ne; ++i) {
        if (exits[i] == r) {
            *last = r;
            return r;
        }
    }
    return cancel;
}

// The style (8) or ruler (12) code in force at start: the last one at or before it, else the
// first one before end. -1 for none.
int32_t code_in_force(const Stream& s, uint8_t code, uint32_t start, uint32_t end)
{
    int32_t found = -1;
    for (uint32_t off = 0, n; (n = s.element(off)) != 0 && off < std::max(start + 1, end); off += n) {
        if (s.p[off] != code)
            continue;
        if (off <= start)
            found = int32_t(off);
        else if (found < 0)
            return int32_t(off);
    }
    return found;
}

}  // namespace

void xmd_dimport() { driver_dialog(true); }
void xmd_dexport() { driver_dialog(false); }

void xmd_dmodule()
{
    run_dialog(MK_EXTENSION, IDS_MODULES_TITLE, IDS_EXECUTE, 2, &first_module);
}

int16_t xmd_fframe(uint16_t mask, int16_t xflag, FRD* pfrd)
{
    int32_t r = topmost_selected(mask, pfrd);
    if (r != 0)
        return 1;
    if ((r = fre_change(pfrd)) != 0) {
        if (r < 0)
            fom_stat(r);
        return 1;
    }
    if (!xflag)
        return 0;
    r = dom_echeck(pfrd->hfrh);
    if (r == 1)
        fom_alert(kAlertFrameEmpty);
    else if (r < 0)
        fom_stat(r);
    return r == 0 ? 0 : 1;
}

int16_t xmd_timport(int32_t hfrh, int32_t* phtxt, int32_t* poff, int16_t fflag)
{
    int32_t htxt = 0, bs = -1, be = -1, cp = -1, rs = -1, re = -1;
    int32_t r = txt_edcheck(hfrh, &htxt, &bs, &be, &cp, &rs, &re);
    if (r < 0) {
        fom_stat(r);
        return -1;
    }
    *phtxt = htxt;
    if (!fflag && rs == 0)
        rs = re = -1;
    uint32_t size = 0, lowest = 0;
    {
        Stream s;
        if ((r = s.open(htxt)) < 0) {
            fom_stat(r);
            return -1;
        }
        size = s.size;
        if (!fflag) {
            const uint32_t first = s.element(0);
            lowest = first + (first ? s.element(first) : 0);
        }
    }
    const int32_t empty = size <= lowest ? 1 : dom_echeck(hfrh);
    if (empty < 0) {
        fom_stat(empty);
        return -1;
    }
    if (empty) {
        *poff = int32_t(lowest);
        return 0;
    }
    const int16_t answer = ask(IDD_TIMPORT,
                               {{IDC_TIMPORT_ADD, true},
                                {IDC_TIMPORT_REPLACE, true},
                                {IDC_TIMPORT_MERGE, cp >= 0},
                                {IDC_TIMPORT_BLOCK, bs >= 0 && be >= 0},
                                {IDC_TIMPORT_RULER, rs >= 0 && re >= 0}},
                               IDC_TIMPORT_CANCEL, &last_import);
    int32_t start = 0, end = 0;
    switch (answer) {
    case IDC_TIMPORT_ADD: *poff = int32_t(size); return 0;
    case IDC_TIMPORT_MERGE: *poff = cp; return 0;
    case IDC_TIMPORT_REPLACE: end = int32_t(size); break;
    case IDC_TIMPORT_BLOCK: start = bs; end = be; break;
    case IDC_TIMPORT_RULER: start = rs; end = re; break;
    default: return kCancelled;
    }
    start = std::max(start, int32_t(lowest));
    *poff = start;
    if (end > start)
        replaced = Replaced{htxt, start, end, hfrh};
    return 0;
}

int32_t xmd_tpaste(int32_t hfrh, int32_t hdst, int32_t htmp, int32_t insoff)
{
    const Replaced rep = replaced;
    replaced = Replaced{};
    int32_t first = 0;
    if (pip_start(hfrh, &first, nullptr) < 0)
        first = hfrh;  // a frame alone is its own chain
    int32_t r = pip_mark(first, 0);
    if (r < 0)
        return r;
    if (!rep.htxt || !vxk_store::same_handle(rep.htxt, hdst))
        return txt_paste(hdst, htmp, insoff, 0, -1, TXE_DELETE);
    // The new text goes in behind the old, which goes only once it is in.
    if ((r = txt_paste(hdst, htmp, rep.end, 0, -1, TXE_DELETE)) >= 0)
        r = txt_del(hdst, rep.start, rep.end, 0);
    return r;
}

void xmd_tforget() { replaced = Replaced{}; }

int16_t xmd_texport(int32_t hfrh, int32_t* phtxt, int32_t* pbs, int32_t* pbe, int32_t* psty, int32_t* prul)
{
    int32_t htxt = 0, bs = -1, be = -1, rs = -1, re = -1;
    int32_t r = txt_edcheck(hfrh, &htxt, &bs, &be, nullptr, &rs, &re);
    if (r < 0) {
        fom_stat(r);
        return kCancelled;
    }
    *phtxt = htxt;
    Stream s;
    if ((r = s.open(htxt)) < 0) {
        fom_stat(r);
        return kCancelled;
    }
    const bool block = bs >= 0 && be >= 0;
    const bool ruler = rs >= 0 && re >= 0;
    int32_t start = 0, end = int32_t(s.size);
    if (block || ruler) {
        const int16_t answer = ask(IDD_TEXPORT,
                                   {{IDC_TEXPORT_ENTIRE, true}, {IDC_TEXPORT_BLOCK, block}, {IDC_TEXPORT_RULER, ruler}},
                                   IDC_TEXPORT_CANCEL, &last_export);
        switch (answer) {
        case IDC_TEXPORT_ENTIRE: break;
        case IDC_TEXPORT_BLOCK: start = bs; end = be; break;
        case IDC_TEXPORT_RULER: start = rs; end = re; break;
        default: return kCancelled;
        }
    }
    *pbs = start;
    *pbe = end;
    *psty = code_in_force(s, CC_STYLE, uint32_t(start), uint32_t(end));
    *prul = code_in_force(s, CC_RULER, uint32_t(start), uint32_t(end));
    if (*psty < 0 || *prul < 0) {
        fom_stat(DSM_ENOTFOUND);
        return kCancelled;
    }
    return 0;
}

int16_t xmd_thyphen(int32_t htxt, int32_t start, int32_t end)
{
    if (!(set_mmpb()->flags & MMPB_AUTOHYPHIMPORT))
        return 0;
    int32_t change = 0;
    // Nothing to hyphenate is no failure.
    return sph_htext(0, 0, htxt, start, end, &change, 2, -1, -1, nullptr) < 0 ? -1 : 0;
}
