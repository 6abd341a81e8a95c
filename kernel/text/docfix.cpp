// Document clean-up: every text set or marked for setting, empty pages removed, and the master
// pages, text styles, fonts, colours and colour planes that nothing uses removed.

#include <algorithm>
#include <vector>

#include "store/access.h"
#include "store/frames.h"
#include "text/pagetexts.h"
#include "vxk/chain.h"
#include "vxk/container.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::guarded;

namespace {

constexpr uint32_t kFormat = 0x1;
constexpr uint32_t kMark = 0x2;
constexpr uint32_t kPages = 0x80;

int32_t layout_pages(int32_t hdoc, int32_t* plst, std::vector<int32_t>* pages)
{
    DOC d;
    int32_t r = emm_get(hdoc, 0, sizeof(DOC), &d);
    uint32_t n = 0;
    if (r < 0 || (r = dsm_lstnum(d.lpglst, &n)) < 0)
        return r;
    *plst = d.lpglst;
    pages->resize(n);
    for (uint32_t i = 0; i < n; ++i)
        if ((r = dsm_lstsub(d.lpglst, i, &(*pages)[i])) < 0)
            return r;
    return 0;
}

// The frame-holding sub-page of a page, 0 when it has none.
// A chain holding a line record that cannot be read (a damaged file's, which loading could not
// tell) is set again from its first frame: lines go on from the state the earlier frames' records
// hold, so none of them can be trusted.
int32_t mark_unreadable_chain(int32_t hfrh)
{
    int32_t first = 0;
    int32_t r = pip_start(hfrh, &first, nullptr);
    if (r < 0 || !first)
        return r;
    int32_t cur = first;
    for (uint32_t n = 0; cur && n < 1u << 20; ++n) {
        int32_t hftx = 0;
        LDS head;
        if (frame_ftx(cur, &hftx, nullptr) == 0) {
            const int32_t r = frame_lines(cur, hftx, &head, [](const LNSEP&) {});
            if (r == TFM_EBADLINE || r == DSM_EFORMAT)
                return dom_mark(first);
        }
        if (pip_next(cur, &cur, nullptr) != 0)
            break;
    }
    return 0;
}

int32_t sub_page(int32_t hpgh, int32_t* psub)
{
    *psub = 0;
    PGH pg;
    int32_t r = emm_get(hpgh, 0, sizeof(PGH), &pg);
    if (r < 0 || pg.nsub == 0)
        return r;
    return emm_get(hpgh, sizeof(PGH), 4, psub);
}

// Every text on the layout pages set (format) or marked for setting, each once. A text that fails
// does not stop the others; the first failure is the result.
int32_t textfix(int32_t hdoc, bool format)
{
    int32_t lst = 0;
    std::vector<int32_t> pages;
    int32_t r = layout_pages(hdoc, &lst, &pages);
    if (r < 0)
        return r;
    std::vector<vxk_text::PageText> texts;
    for (int32_t page : pages) {
        int32_t sub = 0;
        if ((r = sub_page(page, &sub)) < 0)
            return r;
        if (sub == 0)
            continue;
        if ((r = vxk_text::page_texts(sub, false, &texts)) < 0)
            return r;
    }
    int32_t first_failure = 0;
    for (const vxk_text::PageText& f : texts) {
        int32_t first = 0;
        int16_t before = 0;
        if (format) {
            r = mark_unreadable_chain(f.hfrh);
            if (r >= 0)
                r = tfm_findmod(f.hfrh, &first, &before);
            if (r >= 0 && first)
                r = tfm_format(nullptr, first, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr);
        } else {
            r = pip_start(f.hfrh, &first, nullptr);
            if (r >= 0)
                r = dom_mark(first);
        }
        if (r < 0 && first_failure == 0)
            first_failure = r;
    }
    return first_failure;
}

// Removes the layout pages whose sub-page holds nothing but its master frame; the first page stays
// when all are empty. The current page stays current when pages before it go; when it goes itself,
// the page that takes its place becomes current.
int32_t pagefix(int32_t hdoc)
{
    uint32_t cur = 0;
    const bool open = pgm_gipgh(0, hdoc, 0, &cur) == 0;
    int32_t lst = 0;
    std::vector<int32_t> pages;
    int32_t r = layout_pages(hdoc, &lst, &pages);
    if (r < 0)
        return r;
    std::vector<uint32_t> empty;
    for (uint32_t i = 0; i < pages.size(); ++i) {
        int32_t sub = 0;
        PGH sp{};
        if ((r = sub_page(pages[i], &sub)) < 0 || (sub && (r = emm_get(sub, 0, sizeof(PGH), &sp)) < 0))
            return r;
        if (sub == 0 || sp.nsub < 2)
            empty.push_back(i);
    }
    if (!empty.empty() && empty.size() == pages.size())
        empty.erase(empty.begin());
    bool current_gone = false;
    uint32_t before = 0;
    for (uint32_t i : empty) {
        current_gone = current_gone || i == cur;
        before += i < cur ? 1 : 0;
    }
    for (uint32_t i : empty) {
        if ((r = dsm_unlink(pages[i], lst)) < 0)
            return r;
        if (r == DSM_NOOWNER && (r = dsm_odelete(pages[i])) < 0)
            return r;
    }
    if (!open || empty.empty())
        return 0;
    const uint32_t left = static_cast<uint32_t>(pages.size() - empty.size());
    const uint32_t now = std::min(cur - before, left - 1);
    if ((r = pgm_sipgh(0, hdoc, static_cast<int32_t>(now), nullptr, nullptr)) < 0 ||
        (r = pgm_display(hdoc, -1, 1)) < 0)
        return r;
    if (current_gone && (r = dem_redraw(reinterpret_cast<HWND>(intptr_t{-1}), nullptr)) < 0)
        return r;
    return 0;
}

}  // namespace

int32_t docfix(int32_t hdoc, uint32_t whattodo)
{
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        if ((whattodo & kFormat) && (r = textfix(hdoc, true)) < 0)
            return r;
        if ((whattodo & kMark) && (r = textfix(hdoc, false)) < 0)
            return r;
        if ((whattodo & kPages) && (r = pagefix(hdoc)) < 0)
            return r;
        struct Step {
            uint32_t bit;
            int16_t kind;
            int32_t DOC::*list;
        };
        static const Step steps[] = {{0x40, 3, &DOC::mpglst},
                                     {0x20, 13, &DOC::stylst},
                                     {0x10, 5, &DOC::fntlst},
                                     {0x100, 17, &DOC::fstlst},
                                     {0x200, 19, &DOC::plnlst}};
        for (const Step& s : steps) {
            if (!(whattodo & s.bit))
                continue;
            DOC d;
            if ((r = emm_get(hdoc, 0, sizeof(DOC), &d)) < 0 || (r = mrg_unused(s.kind, d.*s.list, hdoc)) < 0)
                return r;
        }
        return 0;
    });
}
