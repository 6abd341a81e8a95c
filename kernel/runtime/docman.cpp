// The document manager, module '_DEM': its document windows, the File menu's document commands,
// the toolbar's view and page controls and the change bracket that every change of documents
// runs in.

#include "vxk/docman.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resource.h"
#include "vxwin.h"
#include "vxwin/path.h"
#include "interact/formint.h"
#include "runtime/doclist.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/debug.h"
#include "vxk/docframe.h"
#include "vxk/docfile.h"
#include "vxk/docinfo.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/merge.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/pdm.h"
#include "vxk/recent.h"
#include "vxk/screen.h"
#include "vxk/startup.h"
#include "vxk/status.h"
#include "vxk/ted.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxk/types.h"
#include "vxk/undo.h"
#include "vxk/window.h"

using vxk_store::Block;

namespace {

const int32_t kDEM = int32_t(vx_fourcc("_DEM"));
constexpr uint8_t kNoFile = 0x20;            // DOC sstat: the document has no file yet
constexpr uint32_t kFrameEditing = 0x40;     // MMPB.flags: the frame module has the mouse
constexpr uint32_t kMaxSize = 999999999;     // largest magnification, thousandths of a percent
constexpr int kViewSlots = 8;
constexpr uint32_t kPreview = vx_fourcc("xMP2");

// Statuses that the loader reports itself.
bool reported_by_loader(int32_t r) { return r == -25 || r == -18 || r == -300 || r == -303; }
constexpr int32_t kShown = -303;  // a refusal already shown to the user

// Document windows are the event system's owners 241..252.
constexpr int kMaxDocuments = 12;
constexpr int16_t kAlertTooMany = 240;
constexpr int16_t kAlertDamagedText = 243;

// True, after saying so, when no further document window can be opened.
bool documents_full()
{
    uint32_t n = 0;
    if (pgm_nvisdoc(&n) < 0 || n < uint32_t(kMaxDocuments))
        return false;
    fom_alert(kAlertTooMany, kMaxDocuments);
    return true;
}

MMPB* pmmpb = nullptr;
uint32_t doc_cnt = 1;
int32_t count = 0;
char doc_fname[FSEL_PATHLEN] = "";
IFSPB dfspb{};

MMPB* mm() { return pmmpb ? pmmpb : (pmmpb = set_mmpb()); }

// ---- the changed mark ----

// The documents changed since they were made, opened or last saved, by block (a handle may come
// with or without bit 1). Closing and quitting ask only about these.
std::vector<int32_t> changed_docs;
bool changing = false;  // the open bracket changes documents

int32_t doc_block(int32_t hdoc) { return hdoc >> 2; }

void set_changed(int32_t hdoc, bool on)
{
    if (!hdoc)
        return;
    const auto at = std::find(changed_docs.begin(), changed_docs.end(), doc_block(hdoc));
    if (on && at == changed_docs.end())
        changed_docs.push_back(doc_block(hdoc));
    else if (!on && at != changed_docs.end())
        changed_docs.erase(at);
}

// The change bracket; one that changes no document (showing, saving, closing, printing) leaves
// the changed marks alone.
int32_t bracket(int16_t mode, bool changes)
{
    const int32_t before = count;
    if (mode == -1) {
        if (count == 0)
            return 0;
        db_alert("WARNING! The last operation left the CHGDOC mechanism in an unsecure state (counter=%ld)!", count);
        count = 1;
        mode = 1;
    }
    if (mode == 0) {
        ++count;
        if (changes) {
            changing = true;
            set_changed(pgm_gchdoc(), true);
        }
    } else if (count > 0) {
        --count;
    }
    if ((before == 0) != (count == 0)) {
        EVD ev{};
        ev.t.type = EV_MODCHG;
        ev.t.spec2 = uint8_t(mode);
        evn_evopen(&ev);
    }
    if (before != 0 && count == 0) {
        // The change may have made another document current.
        if (changing)
            set_changed(pgm_gchdoc(), true);
        changing = false;
        pdm_disable();
        undo_register(0);
    }
    return 0;
}

// A fatal status is a damaged document structure; everything else goes to the status table.
int32_t force_stat(int32_t r)
{
    if (r < 0 && fom_die(r))
        fom_alert(3, int(-r));
    else
        fom_stat(r);
    return r;
}

// Reports what the loader has not reported already.
void report(int32_t r)
{
    if (r < 0 && !reported_by_loader(r))
        force_stat(r);
}

// The file-name part of a path.
const char* file_part(const char* path)
{
    const char* p = path;
    for (const char* s = path; *s; ++s)
        if (*s == '\\' || *s == '/' || *s == ':')
            p = s + 1;
    return p;
}

// ---- the document record ----

int32_t set_docname(int32_t hdoc, const char* name)
{
    return vxk_store::guarded([&] {
        Block b;
        int32_t r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), true);
        const uint32_t len = uint32_t(std::strlen(name));
        if (r < 0 || (r = b.resize(uint32_t(sizeof(DOC)) + len + 1)) < 0)
            return r;
        std::memcpy(b.p() + sizeof(DOC), name, len + 1);
        return 0;
    });
}

int32_t doc_sstat(int32_t hdoc, uint8_t* psstat)
{
    GSH g{};
    const int32_t r = vxk_store::read_gsh(hdoc, &g);
    *psstat = g.sstat;
    return r;
}

// A document has a file, or has none yet. The mark travels in the file too, so a document read
// from a file that was written with it set loses it here: it has its file now.
int32_t set_nofile(int32_t hdoc, bool nofile)
{
    Block b;
    int32_t r = vxk_store::open_record(b, hdoc, RK_DOC, sizeof(DOC), true);
    if (r == 0)
        b.gsh()->sstat = uint8_t(nofile ? b.gsh()->sstat | kNoFile : b.gsh()->sstat & ~kNoFile);
    return r;
}

// Deletes a document that could not be entered or opened; -16 when that fails too.
int32_t drop_doc(int32_t hdoc, int32_t r)
{
    pgm_rel(hdoc);
    return dsm_odelete(hdoc) < 0 ? EMM_ECLEANUP : r;
}

// ---- windows ----

int32_t open_doc(int32_t hdoc)
{
    mm()->flags &= ~kFrameEditing;
    HWND wh = nullptr;
    int32_t r = pgm_schdoc(hdoc);
    if (r >= 0)
        r = pgm_env(hdoc, 0);
    if (r >= 0)
        r = pgm_display(hdoc, -1, 1);
    if (r >= 0)
        r = pgm_wi(hdoc, &wh, nullptr);
    if (r >= 0)
        r = wim_open(wh, 0, 0, 0, 0);
    if (r >= 0)
        rul_update();
    pdm_disable();
    if (r < 0)
        fom_stat(r);
    return r;
}

// Enters a document with a window of its own and opens it, inside a change bracket; the document
// is deleted when that fails.
int32_t enter_doc(int32_t hdoc, const char* name, bool nofile)
{
    set_changed(hdoc, false);  // a block of a document closed before may come back
    dem_chgview(0);
    HWND wh = nullptr;
    int32_t r = pgm_alloc(kDEM, 0, hdoc, 0, &wh, nullptr);
    if (r < 0) {
        r = dsm_odelete(hdoc) < 0 ? EMM_ECLEANUP : r;
    } else {
        r = set_docname(hdoc, name);
        if (r >= 0)
            r = set_nofile(hdoc, nofile);
        if (r >= 0)
            r = open_doc(hdoc);
        if (r < 0)
            r = drop_doc(hdoc, r);
    }
    dem_chgview(1);
    return r;
}

// ---- the commands ----

int32_t new_doc()
{
    if (documents_full())
        return kShown;
    int32_t hdoc = 0;
    int32_t r = dom_crdoc(&hdoc, nullptr);
    if (r >= 0) {
        char name[FSEL_PATHLEN];
        std::snprintf(name, sizeof name, "%s%lu", fom_frstr(IDS_NONAME), static_cast<unsigned long>(doc_cnt));
        r = enter_doc(hdoc, name, true);
    }
    if (r >= 0)
        ++doc_cnt;
    return r;
}

// Loads a document file, with the alerts for a file of another kind or version.
int32_t load_file(char* path, int32_t* phdoc)
{
    *phdoc = 0;
    const int32_t r = dem_load(path, FT_DOCUMENT, 1, phdoc, nullptr);
    if (r == -25)
        fom_alert(17, file_part(path), fom_frstr(IDS_DOCUMENT));
    else if (r == -18)
        fom_alert(70, file_part(path));
    return r;
}

// The window of the open document kept in the file at path (however the path is spelt), null
// when there is none.
HWND window_of_file(const char* path)
{
    uint32_t n = 0;
    if (pgm_ndoc(&n) < 0)
        return nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t hdoc = 0;
        HWND wh = nullptr;
        uint8_t sstat = 0;
        char name[FSEL_PATHLEN] = "";
        if (pgm_hw(int32_t(i), &hdoc, &wh) >= 0 && wh && doc_sstat(hdoc, &sstat) >= 0 && !(sstat & kNoFile) &&
            dom_docname(hdoc, name) >= 0 && vxwin::same_file(name, path))
            return wh;
    }
    return nullptr;
}

int32_t load_func(FIFPB* pfi)
{
    char path[FSEL_PATHLEN];
    if (fim_abspath(pfi->pfspec, path) < 0)
        return -73;
    // A file open already is not opened twice, where the last save would silently win: its
    // window comes to the front.
    if (HWND wh = window_of_file(path)) {
        if (IsIconic(wh))
            SendMessageA(GetParent(wh), WM_MDIRESTORE, WPARAM(wh), 0);
        SendMessageA(GetParent(wh), WM_MDIACTIVATE, WPARAM(wh), 0);
        return 0;
    }
    if (documents_full())
        return kShown;
    int32_t hdoc = 0;
    int32_t r = load_file(path, &hdoc);
    if (r < 0)
        return r;
    r = enter_doc(hdoc, path, false);
    if (r >= 0)
        rfl_addfile(path);
    return r < 0 ? r : 0;
}

// The file selector for documents in variant xidx, proposing doc_fname; the choice into pfspec.
int32_t doc_selector(uint16_t flags, int16_t xidx, void* pfspec)
{
    dfspb.flags = flags;
    dfspb.pidx = FT_DOCUMENT;
    dfspb.xidx = xidx;
    dfspb.pfname = doc_fname;
    dfspb.pfspec = pfspec;
    return fim_ifsel(&dfspb);
}

// Several documents: the names chosen into *phlist.
int32_t choose_docs(int16_t xidx, int32_t* phlist)
{
    doc_fname[0] = 0;
    *phlist = 0;
    return doc_selector(IFS_MULTI, xidx, phlist);
}

int32_t load_doc()
{
    int32_t hlist = 0;
    int32_t r = choose_docs(0, &hlist);
    if (r != 0)
        return r < 0 ? force_stat(r) : 0;
    r = fim_func(hlist, load_func, nullptr);
    report(r);
    emm_rel(hlist);
    return r;
}

struct MergeAt {
    int32_t hdoc;
    uint32_t ins;    // where the next file's pages go
    uint32_t added;  // pages inserted so far
};

int32_t merge_func(FIFPB* pfi)
{
    auto* at = static_cast<MergeAt*>(pfi->par);
    int32_t hload = 0;
    int32_t r = load_file(pfi->pfspec, &hload);
    if (r < 0)
        return r;
    uint32_t n = 0;
    r = pgm_npgh(0, hload, &n);
    if (r >= 0)
        r = mrg_doc(FT_DOCUMENT, at->hdoc, hload, 0, int32_t(at->ins));
    if (r < 0) {
        // The merge consumes the loaded document only when it succeeds.
        dsm_odelete(hload);
        return r;
    }
    at->ins += n;
    at->added += n;
    return 0;
}

// Runs one of the module's dialogs over its overlays; the exit button.
int16_t run_form(int16_t tridx, int16_t ok, int16_t cancel, void** ovr, const FHRANGE* ranges = nullptr)
{
    FHPB fh{};
    fh.mode = FHM_RUN;
    fh.tridx = tridx;
    fh.defok = ok;
    fh.defcancel = cancel;
    fh.ovrlst = ovr;
    fh.rnglst = ranges;
    return fom_fhand(&fh);
}

int32_t merge_form(uint32_t* ppage, bool* pafter)
{
    int16_t radios[] = {3, 4, -1};
    OVR_RBUT where{OVT_RBUT, radios, int16_t(*pafter ? 1 : 0)};
    OVR_NUMBER page{OVT_NUMBER, 5, int32_t(*ppage), 0, 1};
    void* ovr[] = {&where, &page, nullptr};
    if (run_form(IDD_MERGEDOC, 6, 7, ovr) != 6)
        return 0;
    *ppage = uint32_t(std::max<int32_t>(page.num, 0));
    *pafter = where.sel == 1;
    return 1;
}

int32_t side_of(int32_t hdoc, uint32_t idx, PINFO* pi)
{
    int32_t hpg = 0;
    int32_t r = pgm_ghpgh(0, hdoc, int32_t(idx), &hpg, nullptr);
    return r < 0 ? r : pgm_pinfo(hpg, -1, pi);
}

int32_t merge_doc()
{
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 0;
    }
    int16_t pmode = 0;
    int32_t r = pgm_gpmode(hdoc, &pmode);
    if (r < 0)
        return force_stat(r);
    if (pmode != 0) {
        fom_alert(59);
        return 0;
    }
    uint32_t cur = 0;
    uint32_t npages = 0;
    if ((r = pgm_gipgh(0, hdoc, 0, &cur)) < 0 || (r = pgm_npgh(0, hdoc, &npages)) < 0)
        return force_stat(r);
    uint32_t page = cur + 1;
    bool after = true;
    if (!merge_form(&page, &after))
        return 0;
    page = std::clamp<uint32_t>(page, 1, std::max<uint32_t>(npages, 1));
    MergeAt at{hdoc, after ? page : page - 1, 0};
    const uint32_t ins = at.ins;

    int32_t hlist = 0;
    r = choose_docs(1, &hlist);
    if (r != 0)
        return r < 0 ? force_stat(r) : 0;
    PINFO before{};
    const bool sides = side_of(hdoc, cur, &before) >= 0 && before.dflag;
    dem_chgdoc(0);
    r = fim_func(hlist, merge_func, &at);
    int16_t flag = -1;
    uint32_t now = cur;
    if (ins <= cur && at.added) {
        now = cur + at.added;
        pgm_sipgh(0, hdoc, int32_t(now), nullptr, nullptr);
    }
    PINFO after_pi{};
    if (sides && side_of(hdoc, now, &after_pi) >= 0) {
        const bool was_last = cur + 1 == npages;
        if (after_pi.mpidx != before.mpidx || (was_last && before.mpidx == 0 && ins > cur) ||
            (cur == 0 && before.mpidx == 1 && ins <= cur))
            flag = 1;
    }
    pgm_display(0, flag, -1);
    emm_rel(hlist);
    report(r);
    dem_chgdoc(1);
    return r;
}

int32_t save_doc_as(int32_t idx);

// The text frames of a page's frame list (group members in their group's place) counted in list
// order up to the first whose text the kernel's text check refuses: its number, or 0 with *pseen
// the text frames seen.
int damaged_text_frame(int32_t hlist, int* pseen)
{
    uint32_t n = 0;
    if (dsm_lstnum(hlist, &n) < 0)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        GSH g{};
        if (dsm_lstsub(hlist, i, &h) < 0 || vxk_store::read_gsh(h, &g) < 0)
            continue;
        if (g.type == RK_FRH) {
            if (const int found = damaged_text_frame(h, pseen))
                return found;
        } else if (g.type == RK_FTX) {
            ++*pseen;
            FTX f{};
            if (emm_get(h, 0, sizeof f, &f) >= 0 && f.text && txt_tcheck(f.text) < 0)
                return *pseen;
        }
    }
    return 0;
}

// A document that was not saved because one of its texts is damaged names the first text frame
// that shows a damaged text, by its page and its number among the page's text frames; any other
// failure, or a damaged text that no frame shows, is reported by its status.
void report_unsaved(int32_t hdoc, int32_t r)
{
    for (uint16_t mode = 0; r == DSM_ETEXT && mode < 2; ++mode) {
        uint32_t npages = 0;
        if (pgm_npgh(mode, hdoc, &npages) < 0)
            continue;
        for (uint32_t i = 0; i < npages; ++i) {
            int32_t hsub = 0;
            int seen = 0;
            if (pgm_ghpgh(mode, hdoc, int32_t(i), nullptr, &hsub) < 0)
                continue;
            if (const int frame = damaged_text_frame(hsub, &seen)) {
                std::string page = vxk_docs::page_label(hdoc, mode, int32_t(i));
                page.erase(0, page.find_first_not_of(' '));
                fom_alert(kAlertDamagedText, frame, page.c_str());
                return;
            }
        }
    }
    force_stat(r);
}

// Writes a document under its file name; the answer is 1 when it was saved.
int32_t write_doc(int32_t hdoc, const char* name, bool bracket)
{
    char path[FSEL_PATHLEN];
    std::snprintf(path, sizeof path, "%s", name);
    int32_t r = dnf_update(hdoc);
    if (bracket)
        dem_chgview(0);
    if (r >= 0)
        r = dem_save(path, FT_DOCUMENT, hdoc, nullptr);
    if (bracket)
        dem_chgview(1);
    if (r < 0)
        report_unsaved(hdoc, r);
    else
        set_changed(hdoc, false);
    return r >= 0 ? 1 : 0;
}

int32_t save_doc(int32_t idx)
{
    int32_t hdoc = 0;
    int32_t r = pgm_hw(idx, &hdoc, nullptr);
    uint8_t sstat = 0;
    if (r >= 0)
        r = doc_sstat(hdoc, &sstat);
    if (r < 0) {
        force_stat(r);
        return 0;
    }
    if (sstat & kNoFile)
        return save_doc_as(idx);
    char name[FSEL_PATHLEN];
    if ((r = dom_docname(hdoc, name)) < 0) {
        force_stat(r);
        return 0;
    }
    return write_doc(hdoc, name, idx < 0);
}

int32_t save_doc_as(int32_t idx)
{
    int32_t hdoc = 0;
    int32_t r = pgm_hw(idx, &hdoc, nullptr);
    char current[FSEL_PATHLEN] = "";
    if (r >= 0)
        r = dom_docname(hdoc, current);
    if (r < 0) {
        force_stat(r);
        return 0;
    }
    char path[FSEL_PATHLEN] = "";
    std::snprintf(doc_fname, sizeof doc_fname, "%s", file_part(current));
    const uint16_t flags = IFS_SAVE | ((mm()->flags & MMPB_AUTOBACKUP) ? IFS_NOEXIST : 0);
    const bool asked = !(flags & IFS_NOEXIST);  // the selector asks before overwriting then
    r = doc_selector(flags, 0, path);
    if (r < 0)
        force_stat(r);
    if (r != 0 || !doc_fname[0])
        return 0;
    if (!asked && vxwin::path_exists_as_written(path) && fom_alert(32) != 1)
        return 0;
    // The file holds its own name, so the name goes in before the writing; a document that could
    // not be written keeps its old name, and the title shows the new one only once it is saved.
    if ((r = set_docname(hdoc, path)) < 0) {
        force_stat(r);
        return 0;
    }
    if (!write_doc(hdoc, path, idx < 0)) {
        if ((r = set_docname(hdoc, current)) < 0)
            force_stat(r);
        return 0;
    }
    if ((r = pgm_display(hdoc, -1, -1)) < 0)
        force_stat(r);
    return 1;
}

// The current document's window, else wh.
int32_t close_doc(HWND wh, bool query)
{
    int32_t hdoc = 0;
    uint32_t idx = 0;
    int32_t r = pgm_hi(wh ? wh : reinterpret_cast<HWND>(intptr_t(-1)), &hdoc, &idx);
    if (r < 0 || !hdoc) {
        if (r < 0)
            force_stat(r);
        return 0;
    }
    // An editor or mode holding work in the document ends it first, with its own question.
    if (!dem_endwork(hdoc))
        return 0;
    // A document without changes since it was saved has nothing to lose: it closes at once.
    if (query && dem_ischanged(hdoc)) {
        switch (fom_alert(35)) {
        case 1:
            if (!save_doc(int32_t(idx)))
                return 0;
            break;
        case 2:
            break;
        default:
            return 0;
        }
    }
    set_changed(hdoc, false);
    if (hdoc != pgm_gchdoc()) {
        usi_mset(USI_BUSY);
        pgm_rel(hdoc);
        r = dsm_odelete(hdoc);
        usi_mset(USI_ARROW);
        return r < 0 ? (force_stat(r), 0) : 1;
    }
    dem_chgview(0);
    mm()->flags &= ~kFrameEditing;
    usi_mset(USI_BUSY);
    r = pgm_rel(hdoc);
    const int32_t rd = dsm_odelete(hdoc);
    if (r >= 0)
        r = rd;
    usi_mset(USI_ARROW);
    uint32_t left = 0;
    int32_t next = -1;
    if (pgm_nvisdoc(&left) >= 0 && left) {
        HWND w = reinterpret_cast<HWND>(intptr_t(-1));
        while (wim_next(w, &w) >= 0 && w != reinterpret_cast<HWND>(intptr_t(-1))) {
            int32_t h = 0;
            if (pgm_hi(w, &h, nullptr) >= 0 && h) {
                const int32_t rs = pgm_scwdoc(w);
                if (r >= 0)
                    r = rs;
                next = h;
                break;
            }
        }
    }
    pgm_env(next, 0);
    if (next != -1)
        pgm_display(0, -1, 0);
    pdm_disable();
    dem_chgview(1);
    if (r < 0) {
        force_stat(r);
        return 0;
    }
    return 1;
}

int32_t abandon_doc()
{
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 0;
    }
    if (fom_alert(99) != 1)
        return 0;
    char name[FSEL_PATHLEN] = "";
    uint8_t sstat = 0;
    int32_t r = dom_docname(hdoc, name);
    if (r >= 0)
        r = doc_sstat(hdoc, &sstat);
    if (r < 0)
        return force_stat(r);
    // A document that never reached its file has nothing to go back to.
    if (sstat & kNoFile) {
        if (!close_doc(nullptr, false))
            return 0;
        r = new_doc();
        report(r);
        return r;
    }
    // The saved version is read before the document goes: a file deleted or damaged since then
    // is reported and the document stays open, to be saved elsewhere.
    int32_t hsaved = 0;
    if ((r = load_file(name, &hsaved)) < 0) {
        report(r);
        return r;
    }
    if (!close_doc(nullptr, false)) {
        dsm_odelete(hsaved);
        return 0;
    }
    r = enter_doc(hsaved, name, false);
    if (r >= 0)
        rfl_addfile(name);
    report(r);
    return r;
}

int32_t select_all()
{
    int32_t hpg = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hpg);
    if (r < 0)
        return r;
    uint16_t found = 0;
    for (;;) {
        int32_t pos = -1;
        FRD frd{};
        const uint16_t want = uint16_t(FRM_ALL & ~found);
        if (!want || fre_next(hpg, want, FRS_SELECTED, &pos, &frd) < 0)
            break;
        const uint16_t bits = uint16_t(frd.mask & FRM_ALL & ~found);
        if (!bits)
            break;
        found |= bits | 0x0F00;
    }
    const uint16_t mask = found ? uint16_t(found & FRM_ALL) : FRM_ALL;
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    int32_t pos = -1;
    FRD frd{};
    while ((r = fre_next(hpg, mask, FRS_UNSELECTED, &pos, &frd)) >= 0) {
        const int32_t rs = fre_frsel(wh, hpg, frd.hfrh, FRM_ALL, 0, nullptr);
        if (rs < 0) {
            r = rs;
            break;
        }
    }
    pdm_disable();
    return r == FRE_NOFRAME ? 0 : r;
}

int32_t open_recent(int idx)
{
    char path[FSEL_PATHLEN];
    int32_t r = rfl_get(idx, path, sizeof path);
    if (r >= 0) {
        FIFPB fi{path, nullptr};
        r = load_func(&fi);
    }
    report(r);
    return r;
}

int32_t ev_pdmenu(EVD* evd)
{
    const int id = evd->t.spec2;
    const bool need_doc = id == 22 || id == 23 || id == 25 || id == 55;
    if (need_doc && !pgm_gchdoc()) {
        fom_alert(43);
        return 0;
    }
    int32_t r = 0;
    switch (id) {
    case 18: report(new_doc()); break;
    case 19: load_doc(); break;
    case 20: merge_doc(); break;
    case 22: close_doc(nullptr, true); break;
    case 23: save_doc(-1); break;
    case 24: dem_svall(); break;
    case 25: save_doc_as(-1); break;
    case 26: abandon_doc(); break;
    case 55:
        if ((r = select_all()) < 0)
            force_stat(r);
        break;
    default:
        if (id >= 150 && id <= 159)
            open_recent(id - 150);
        break;
    }
    return 0;
}

// ---- the toolbar's view and page controls ----

void press_button(int16_t v) { DRAW_DM2(&v); }

int32_t set_size(int32_t hdoc, uint32_t slot)
{
    static int16_t radios[] = {20, 18, 16, 14, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
    constexpr int16_t kFields[5] = {13, 15, 17, 19, 21};  // size indices -1 .. -5
    MMPB* m = mm();
    OVR_RBUT size{OVT_RBUT, radios, int16_t(std::clamp<int>(m->sz_idx[slot] + 5, 0, 13))};
    OVR_NUMBER value[5];
    void* ovr[7] = {&size};
    // Only the custom sizes are taken back, so only they are checked; zoom and printer sizes are
    // the program's own.
    FHRANGE ranges[4];
    for (int i = 0; i < 5; ++i) {
        // Shown as OK keeps it: a size the setup left at 0 would otherwise be refused untouched.
        const auto shown = std::clamp<uint32_t>(m->sz_var[slot][i], 1, kMaxSize);
        value[i] = OVR_NUMBER{OVT_NUMBER, kFields[i], int32_t(shown), 3, 1};
        ovr[i + 1] = &value[i];
        if (i < 3)
            ranges[i] = FHRANGE{kFields[i], 1, int32_t(kMaxSize)};
    }
    ovr[6] = nullptr;
    ranges[3] = FHRANGE{-1, 0, 0};
    press_button(1);
    int32_t r = 0;
    if (run_form(IDD_SETSIZE, 22, 23, ovr, ranges) == 22) {
        for (int i = 0; i < 3; ++i)
            m->sz_var[slot][i] = uint32_t(std::max<int32_t>(value[i].num, 0));
        m->sz_idx[slot] = int16_t(size.sel - 5);
        for (uint32_t& v : m->sz_var[slot])
            v = std::clamp<uint32_t>(v, 1, kMaxSize);
        // The magnification set is the one shown: another view mode gives way to it.
        int16_t view = 0;
        if ((r = pgm_gview(hdoc, &view)) >= 0) {
            const bool changed = view != PGM_VSLOT;
            if (changed)
                r = pgm_sview(hdoc, PGM_VSLOT);
            if (r >= 0) {
                dem_chgview(0);
                r = pgm_display(hdoc, 1, changed ? -2 : -1);
                dem_chgview(1);
            }
        }
    }
    press_button(-1);
    return r;
}

// Runs f with the document shown in window wh made the current one (and its environment set),
// the current one restored afterwards.
template <typename F>
int32_t with_window_document(HWND wh, F f)
{
    int32_t hdoc = 0;
    int32_t r = pgm_hi(wh, &hdoc, nullptr);
    if (r < 0)
        return r;
    const int32_t cur = pgm_gchdoc();
    const bool other = hdoc != cur;
    if (other && ((r = pgm_schdoc(hdoc)) < 0 || (r = pgm_env(hdoc, 0)) < 0))
        return r;
    r = f(hdoc);
    if (other && ((cur && pgm_schdoc(cur) < 0) || pgm_env(cur ? cur : -1, 0) < 0))
        r = EMM_ECLEANUP;
    return r;
}

// A view mode set on the document: its view, drawn anew.
int32_t view_mode(int32_t hdoc, int code)
{
    int16_t view = 0;
    int32_t r = pgm_gview(hdoc, &view);
    if (r < 0)
        return r;
    const bool changed = view != code;
    dem_chgview(0);
    if (changed)
        r = pgm_sview(hdoc, int16_t(code));
    if (r >= 0)
        r = pgm_display(hdoc, 1, changed ? -2 : 1);
    dem_chgview(1);
    return r;
}

int32_t ev_display(EVD* evd)
{
    const int code = evd->t.spec2;
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc && code != 5) {
        fom_alert(43);
        return 0;
    }
    uint32_t idx = 0;
    int32_t r = 0;
    switch (code) {
    case 0:
    case 1:
    case 2: {
        // A window that was sized shows its own document anew, current or not (the tiled ones).
        int32_t shown = 0;
        if (evd->hwnd && pgm_hi(evd->hwnd, &shown, nullptr) >= 0 && shown != hdoc)
            r = with_window_document(evd->hwnd, [code](int32_t h) { return view_mode(h, code); });
        else
            r = view_mode(hdoc, code);
        break;
    }
    case 4: {
        int32_t h = 0;
        if ((r = pgm_hi(nullptr, &h, &idx)) >= 0)
            r = set_size(hdoc, std::min<uint32_t>(idx, kViewSlots - 1));
        break;
    }
    case 5:
        if (const int32_t id = evn_mfind(kPreview, nullptr))
            r = xmd_xfunc(id, 1, nullptr);
        else
            fom_alert(71);
        break;
    case 6:
        dem_magnifier((mm()->xflags & MMPB_X_MAGNIFIER) ? 0 : 1);
        break;
    default:
        break;
    }
    fom_stat(r);
    return 0;
}

// The display flag of a page turn: the other side of the same spread needs no full redraw.
int16_t turn_flag(int32_t oldsub, int32_t newsub) { return oldsub == newsub ? -1 : 1; }

int32_t turn_to(int32_t hdoc, uint32_t from, uint32_t to, int turn)
{
    int32_t oldsub = 0;
    int32_t newsub = 0;
    int32_t r = pgm_ghpgh(0, hdoc, int32_t(from), nullptr, &oldsub);
    if (r < 0)
        return r;
    dem_chgview(0);
    if (turn >= 0)
        pgm_scroll(int16_t(turn), 1);
    r = pgm_sipgh(0, hdoc, int32_t(to), nullptr, &newsub);
    if (r >= 0)
        r = pgm_display(hdoc, turn_flag(oldsub, newsub), -1);
    if (turn >= 0)
        pgm_scroll(int16_t(turn), 0);
    dem_chgview(1);
    return r;
}

// The page field of the go-to-page edit: four digits, a number of the document's n pages.
int32_t ask_page(uint32_t* ppage, uint32_t n)
{
    char text[5];
    char tmpl[] = "____";
    char valid[] = "9";
    std::snprintf(text, sizeof text, "%4u", std::min<uint32_t>(*ppage, 9999));
    TED ted{};
    ted.ptext = text;
    ted.ptmplt = tmpl;
    ted.pvalid = valid;
    ted.txtlen = 4;
    ted.tmplen = 4;
    ted.x = int16_t(0x8000 | (4 << 8));  // a plain number of four digits, no decimals
    ted.n = int32_t(*ppage);
    const FHRANGE pages{0, 1, int32_t(std::min<uint32_t>(n, 9999))};
    if (vxk_form::edit_field(&ted, -1, &pages) != 1)
        return 0;
    *ppage = uint32_t(std::max<int32_t>(ted.n, 0));
    return 1;
}

int32_t master_mode(int32_t hdoc, int16_t pmode)
{
    int32_t r = 0;
    if (pmode == 0) {
        PINFO layout{};
        PINFO master{};
        if ((r = pgm_pinfo(0, -1, &layout)) >= 0 && layout.hmpgr &&
            (r = pgm_pinfo(layout.hmpgr, 0, &master)) >= 0)
            r = pgm_shpgh(1, hdoc, master.hpgh, nullptr);
    }
    dem_chgview(0);
    if (r >= 0)
        r = pgm_spmode(hdoc, pmode ? 0 : 1);
    if (r >= 0)
        r = pgm_display(hdoc, 1, -1);
    dem_chgview(1);
    return r;
}

int32_t ev_pgnum(EVD* evd)
{
    const int code = evd->t.spec2;
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 0;
    }
    int16_t pmode = 0;
    uint32_t cur = 0;
    uint32_t n = 0;
    int32_t r = pgm_gpmode(hdoc, &pmode);
    if (r >= 0 && code != 3 && pmode == 0 && (r = pgm_gipgh(0, hdoc, 0, &cur)) >= 0)
        r = pgm_npgh(0, hdoc, &n);
    if (r >= 0) {
        switch (code) {
        case 0:
            if (pmode == 0 && cur > 0)
                r = turn_to(hdoc, cur, cur - 1, 0);
            break;
        case 4:
            if (pmode == 0 && cur + 1 < n)
                r = turn_to(hdoc, cur, cur + 1, 1);
            break;
        case 3:
            r = master_mode(hdoc, pmode);
            break;
        case 5: {
            uint32_t page = cur + 1;
            if (pmode == 0 && n && ask_page(&page, n)) {
                page = std::clamp<uint32_t>(page, 1, n);
                if (page - 1 != cur)
                    r = turn_to(hdoc, cur, page - 1, -1);
            }
            break;
        }
        default:
            break;
        }
    }
    fom_stat(r);
    return 0;
}

int32_t ev_keybd(EVD* evd)
{
    uint16_t kcode = uint16_t(evd->kcode);
    uint8_t vtx = 255;
    pmo_key(0, &kcode, &vtx);
    return 0;
}

// ---- notices of the window manager ----

int32_t draw(EVD* evd)
{
    return with_window_document(evd->hwnd, [evd](int32_t) {
        WFPB pb{evd->hwnd, nullptr,
                CLR{evd->x.par[0], evd->x.par[1], uint32_t(uint16_t(evd->x.par[2])), uint32_t(uint16_t(evd->x.par[3]))}};
        return pgo_wind(&pb);
    });
}

int32_t topped(EVD* evd)
{
    dem_chgview(0);
    mm()->flags &= ~kFrameEditing;
    int32_t hdoc = 0;
    int32_t r = pgm_scwdoc(evd->hwnd);
    if (r >= 0)
        r = pgm_hi(evd->hwnd, &hdoc, nullptr);
    if (r >= 0)
        r = pgm_env(hdoc, 0);
    if (r >= 0)
        r = pgm_display(0, -1, -1);
    dem_chgview(1);
    return r;
}

int32_t ev_intern(EVD* evd)
{
    const int notice = evd->t.spec1;
    char tag[] = "DEMI ";
    tag[4] = char('A' + notice);
    fom_debug(tag);
    int32_t r = 0;
    switch (notice) {
    case WIM_NDRAW:
        r = draw(evd);
        if (r < 0 && fom_die(r)) {
            fom_alert(3, int(-r));
            r = 0;
        }
        break;
    case WIM_NTOPPED:
        if ((r = topped(evd)) >= 0)
            rul_update();
        break;
    case WIM_NOVERLAY:
    case WIM_NBEFORE:
        r = ev_frintern(evd);
        break;
    case WIM_NAFTER:
        if ((r = ev_frintern(evd)) >= 0)
            rul_update();
        break;
    case 9:
        rul_update();
        break;
    case 6:
        close_doc(evd->hwnd, true);
        break;
    default:
        break;
    }
    fom_stat(r);
    return 0;
}

using Handler = int32_t (*)(EVD*);
const Handler pf[16] = {ev_frame, ev_frame,  ev_frame, nullptr,   ev_display, ev_pgnum, ev_frame, nullptr,
                        nullptr,  ev_keybd,  ev_intern, nullptr, ev_pdmenu, nullptr, nullptr, nullptr};

}  // namespace

int32_t dem_init()
{
    pmmpb = set_mmpb();
    pmmpb->xflags &= ~MMPB_X_MAGNIFIER;
    return 0;
}

int32_t dem_message(EVD* evd)
{
    if (!evd)
        return 0;
    const uint8_t type = evd->t.type;
    if (type == EV_INTERN) {
        if (!evd->hwnd)
            return 0;
        ev_intern(evd);
        if (evd->t.spec1 == 9)
            return 0;
    }
    int32_t r = EV_NOTCONSUMED;
    const bool mouse = type <= EV_MCLICK;
    // Nobody to offer it to while no module is active.
    if (!(mouse && (mm()->xflags & MMPB_X_MAGNIFIER)) && evn_active() != 0) {
        evd->t.modnum = MN_NONE;
        r = evn_event(-1, evd);
        if (r < 0)
            r = EV_NOTCONSUMED;
    }
    if (r == EV_NOTCONSUMED && type != EV_INTERN && pf[type]) {
        char tag[] = "DEM  ";
        tag[4] = char('A' + type);
        fom_debug(tag);
        r = pf[type](evd);
    }
    return (type == EV_WINDOW || type == EV_CLIP || type == 11) ? r : 0;
}

int32_t dem_chgdoc(int16_t mode) { return bracket(mode, true); }

int32_t dem_chgview(int16_t mode) { return bracket(mode, false); }

void dem_markchanged(int32_t hdoc, bool changed) { set_changed(hdoc ? hdoc : pgm_gchdoc(), changed); }

bool dem_unsaved()
{
    uint32_t n = 0;
    if (pgm_ndoc(&n) < 0)
        return true;  // what cannot be read is asked about
    for (uint32_t i = 0; i < n; ++i) {
        int32_t hdoc = 0;
        if (pgm_hw(int32_t(i), &hdoc, nullptr) < 0 || dem_ischanged(hdoc))
            return true;
    }
    return false;
}

bool dem_ischanged(int32_t hdoc)
{
    hdoc = hdoc ? hdoc : pgm_gchdoc();
    return hdoc && std::find(changed_docs.begin(), changed_docs.end(), doc_block(hdoc)) != changed_docs.end();
}

int32_t dem_svall()
{
    dem_chgview(0);
    uint32_t n = 0;
    int32_t ok = pgm_ndoc(&n) < 0 ? 0 : 1;
    for (uint32_t i = 0; ok && i < n; ++i) {
        HWND wh = nullptr;
        int32_t hdoc = 0;
        if (pgm_hw(int32_t(i), &hdoc, &wh) >= 0 && wh && !save_doc(int32_t(i)))
            ok = 0;
    }
    dem_chgview(1);
    return ok;
}

namespace {
std::vector<DEM_ENDWORK> work_holders;
}

void dem_holdwork(DEM_ENDWORK fn, int16_t on)
{
    if (!fn)
        return;
    auto at = std::find(work_holders.begin(), work_holders.end(), fn);
    if (on && at == work_holders.end())
        work_holders.push_back(fn);
    else if (!on && at != work_holders.end())
        work_holders.erase(at);
}

int32_t dem_endwork(int32_t hdoc)
{
    // A holder unregisters as it ends: the list is walked on a copy, the newest first.
    const std::vector<DEM_ENDWORK> holders(work_holders.rbegin(), work_holders.rend());
    for (DEM_ENDWORK fn : holders)
        if (std::find(work_holders.begin(), work_holders.end(), fn) != work_holders.end() && !fn(hdoc))
            return 0;
    return 1;
}

int32_t dem_queryend()
{
    if (!dem_endwork(0))
        return 0;
    if (!pgm_gchdoc() || !dem_unsaved())
        return 1;
    switch (fom_alert(38)) {
    case 1:
        return dem_svall() == 1 ? 1 : 0;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int32_t dem_loaddoc(const char* pfspec)
{
    if (!pfspec)
        return -73;
    char path[FSEL_PATHLEN];
    if (std::strlen(pfspec) >= sizeof path) {
        fom_stat(-73);
        return -73;
    }
    std::strcpy(path, pfspec);
    FIFPB fi{path, nullptr};
    const int32_t r = load_func(&fi);
    report(r);
    return r < 0 ? r : 0;
}

namespace {

// A name given on the command line: one that does not start from a root is looked up in the
// folder the program was started in; where that holds no such file, it is taken from the current
// folder, the setup's (so the program's own sample opens by its bare name from anywhere).
std::string command_line_file(const std::string& arg)
{
    if (vxwin::path_is_absolute(arg) || !*startup_folder())
        return arg;
    const std::string there = vxwin::path_join(startup_folder(), arg);
    return GetFileAttributesA(there.c_str()) != INVALID_FILE_ATTRIBUTES ? there : arg;
}

}  // namespace

int32_t dem_autodoc()
{
    int32_t hcmd = 0;
    x_cmdline(&hcmd);
    if (!hcmd)
        return 0;
    uint32_t size = 0;
    int32_t r = emm_size(hcmd, &size);
    if (r < 0)
        return force_stat(r);
    std::string block(size, '\0');
    if (size && (r = emm_get(hcmd, 0, size, block.data())) < 0)
        return force_stat(r);
    // The strings that stay: the program and the files that did not open.
    std::string kept;
    int32_t last = 0;
    size_t at = 0;
    for (int i = 0; at < block.size(); ++i) {
        size_t end = block.find('\0', at);
        if (end == std::string::npos)
            end = block.size();
        const std::string arg = block.substr(at, end - at);
        at = end + 1;
        bool opened = false;
        if (i > 0 && !arg.empty()) {
            char path[FSEL_PATHLEN];
            const std::string file = command_line_file(arg);
            if (file.size() >= sizeof path) {
                last = -73;
            } else {
                std::memcpy(path, file.c_str(), file.size() + 1);
                FIFPB fi{path, nullptr};
                last = load_func(&fi);
                opened = last >= 0;
            }
            // Each file that does not open is reported, as Open reports it, not only the last.
            report(last);
        }
        if (!opened)
            kept.append(arg).push_back('\0');
    }
    if (kept.size() != block.size() && (r = emm_resz(hcmd, uint32_t(kept.size()), nullptr)) >= 0 && !kept.empty())
        r = emm_put(hcmd, 0, uint32_t(kept.size()), kept.data());
    if (r < 0)
        last = force_stat(r);
    return last;
}

int32_t dem_redraw(HWND wh, CLR* pclr)
{
    if (!wh || wh == reinterpret_cast<HWND>(intptr_t(-1))) {
        const int32_t r = pgm_wi(0, &wh, nullptr);
        if (r < 0)
            return r;
    }
    return wim_redraw(wh, pclr);
}

