// The layout-page group's page commands: inserting empty pages or copies of a range's layouts,
// copying, moving and deleting ranges of pages, saving them as a page file and loading page files,
// keeping left and right pages alternating and spreads whole in facing documents.

#include <algorithm>
#include <vector>

#include "mstart.h"
#include "page.h"
#include "pagedlg.h"
#include "pageres.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/merge.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/spread.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace {

constexpr int16_t kBusy = 7, kArrow = 0;
constexpr int32_t kLeft = 0, kRight = 1;
enum Conflict : int16_t { kModify = 1, kInsert = 2 };

int32_t side_of(int32_t lpglst, int32_t idx)
{
    int32_t side = -1;
    pgdb_pos(lpglst, idx, &side, nullptr);
    return side;
}

int32_t first_sub(int32_t lpglst, int32_t idx, int32_t* sub)
{
    int32_t side = -1;
    return pgdb_pos(lpglst, idx, &side, sub);
}

// The user's choice where the flow of left and right pages from page first to last (counted from
// 1) breaks: kModify, kInsert, or 0 to cancel.
int16_t ask_conflict(int32_t first, int32_t last)
{
    const int16_t a = mst_alert(ALERT_CONFLICT, long(first), long(last));
    return a == kModify || a == kInsert ? a : 0;
}

// Whether pages idx and idx + 1 form a spread on one sub-page.
bool is_spread(int32_t lpglst, int32_t idx)
{
    int32_t a = 0, b = 0;
    return side_of(lpglst, idx) == kLeft && side_of(lpglst, idx + 1) == kRight && first_sub(lpglst, idx, &a) >= 0 &&
           first_sub(lpglst, idx + 1, &b) >= 0 && a == b;
}

// ---- the insert dialog ----

struct Insert {
    int32_t lpglst = 0;
    int16_t db = 0;
    int32_t pages = 1;  // N
    int32_t count = 1, page = 1, from = 1, to = 1;
    bool after = true;
    SELMPGPB sel{};
    char name[kNameLen] = "";
    DialogOwner owner;
};

bool copy_layout = false;  // kept from the last run

// The values of the dialog corrected as its check at OK corrects them: 0 none needed, else the
// module alert that tells of the correction.
int check_insert(Insert& s)
{
    int alert = 0;
    const int32_t n = s.pages;
    if (s.count < 1) {
        s.count = 1;
        alert = ALERT_WRONGPARAM;
    }
    int32_t i = s.after ? s.page : s.page - 1;
    if (i > n) {
        s.page = n, s.after = true;
        alert = ALERT_WRONGPARAM;
    } else if (i < 0) {
        s.page = 1, s.after = false;
        alert = ALERT_WRONGPARAM;
    }
    i = s.after ? s.page : s.page - 1;
    if (!copy_layout)
        return alert;
    // Only the field in error is corrected: an insertion point is weighed against a range the
    // user has seen, so a range put right leaves it as typed until the next OK.
    if (!test_range(1, n, &s.from, &s.to)) {
        alert = ALERT_WRONGPARAM;
    } else if (!alert && s.from <= i && i < s.to) {
        s.page = s.to, s.after = true;
        alert = ALERT_WRONGPARAM;
    }
    if (!s.db)
        return alert;
    // Copies of whole spreads only.
    const int32_t from = s.from, to = s.to;
    if (side_of(s.lpglst, s.from - 1) != kLeft && --s.from < 1)
        s.from = 2;
    if (side_of(s.lpglst, s.to - 1) != kRight && ++s.to > n)
        s.to = n - 1;
    if (s.from >= s.to) {
        if (n < s.from + 1) {
            if (s.to < 2)
                copy_layout = false;
            else
                s.from = 1;
        } else {
            s.to = s.from + 1;
        }
    }
    if (from != s.from || to != s.to || !copy_layout)
        alert = ALERT_SPREADS;
    return alert;
}

void show_insert(HWND dlg, const Insert& s)
{
    SetDlgItemInt(dlg, IDC_INS_COUNT, UINT(s.count), TRUE);
    SetDlgItemInt(dlg, IDC_INS_PAGE, UINT(s.page), TRUE);
    CheckRadioButton(dlg, IDC_INS_BEFORE, IDC_INS_AFTER, s.after ? IDC_INS_AFTER : IDC_INS_BEFORE);
    SetDlgItemInt(dlg, IDC_INS_FROM, UINT(s.from), TRUE);
    SetDlgItemInt(dlg, IDC_INS_TO, UINT(s.to), TRUE);
    CheckDlgButton(dlg, IDC_INS_COPY, copy_layout ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(GetDlgItem(dlg, IDC_INS_MASTER), copy_layout ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(dlg, IDC_INS_COPYFROM), copy_layout ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(dlg, IDC_INS_FROM), copy_layout);
    EnableWindow(GetDlgItem(dlg, IDC_INS_TO), copy_layout);
}

void read_insert(HWND dlg, Insert& s)
{
    s.count = int32_t(GetDlgItemInt(dlg, IDC_INS_COUNT, nullptr, TRUE));
    s.page = int32_t(GetDlgItemInt(dlg, IDC_INS_PAGE, nullptr, TRUE));
    s.after = IsDlgButtonChecked(dlg, IDC_INS_AFTER) == BST_CHECKED;
    s.from = int32_t(GetDlgItemInt(dlg, IDC_INS_FROM, nullptr, TRUE));
    s.to = int32_t(GetDlgItemInt(dlg, IDC_INS_TO, nullptr, TRUE));
    copy_layout = IsDlgButtonChecked(dlg, IDC_INS_COPY) == BST_CHECKED;
}

INT_PTR CALLBACK dlg_pgins(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* s = dialog_state<Insert>(dlg, msg, lp);
    if (msg == WM_INITDIALOG) {
        SetDlgItemTextA(dlg, IDC_INS_MASTER, s->name);
        show_insert(dlg, *s);
        return TRUE;
    }
    if (!s || msg != WM_COMMAND)
        return FALSE;
    if (page_dismissed(msg, wp) || LOWORD(wp) == IDC_INS_CANCEL) {
        s->owner.end(dlg, IDC_INS_CANCEL);
    } else if (LOWORD(wp) == IDC_INS_MASTER && HIWORD(wp) == STN_CLICKED) {
        choose_into(&s->sel, dlg, IDC_INS_MASTER);
    } else if (LOWORD(wp) == IDC_INS_COPY) {
        read_insert(dlg, *s);
        show_insert(dlg, *s);
    } else if (LOWORD(wp) == IDC_INS_OK) {
        // A field that holds no number is refused with the value alert; numbers out of place are
        // corrected below.
        for (int id : {IDC_INS_COUNT, IDC_INS_PAGE, IDC_INS_FROM, IDC_INS_TO}) {
            const OVR_NUMBER o{OVT_NUMBER, int16_t(id), 0, 0, 0};
            if (!fom_chkvalue(dlg, &o, nullptr))
                return TRUE;
        }
        read_insert(dlg, *s);
        if (const int alert = check_insert(*s)) {
            // The corrected values are shown; a further OK takes them.
            mst_alert(alert);
            show_insert(dlg, *s);
        } else {
            s->owner.end(dlg, IDC_INS_OK);
        }
    } else {
        return FALSE;
    }
    return TRUE;
}

// ---- the insertion ----

// New layout pages at index i of the list: made empty on master page sel, or copied in turn from
// the source pages; in facing documents sides alternate from `side`, and a right page shares the
// sub-page of the left one before it. subs: each new sub-page in order.
struct Block {
    int32_t lpglst = 0;
    int16_t db = 0;
    int32_t i = 0, n = 0, side = -1;
    std::vector<int32_t> subs;
};

int32_t insert_empty(Block& b, const SELMPGPB& sel, int32_t pages)
{
    int32_t sub = 0, r = 0;
    if (b.db && b.side == kRight && b.i > 0)
        r = first_sub(b.lpglst, b.i - 1, &sub);
    int32_t side = b.side;
    for (int32_t k = 0; r >= 0 && k < b.n; ++k, side = b.db ? 1 - side : -1) {
        if (side != kRight)
            sub = 0;
        // The block's last left page takes the sub-page of the right page behind it.
        if (side == kLeft && k == b.n - 1 && b.i < pages && side_of(b.lpglst, b.i + k) == kRight &&
            (r = first_sub(b.lpglst, b.i + k, &sub)) < 0)
            break;
        int32_t page = 0;
        const int32_t master = side == kRight ? sel.mpage[1] : sel.mpage[0];
        const bool fresh = sub == 0;
        if ((r = dom_crpgh(0, side, &page, &sub, master, 0, nullptr, nullptr)) < 0)
            break;
        if ((r = dsm_glink(uint32_t(b.i + k), page, b.lpglst)) < 0) {
            dsm_odelete(page);
            break;
        }
        if (fresh)
            b.subs.push_back(sub);
    }
    return r;
}

int32_t insert_copies(Block& b, const std::vector<int32_t>& sources)
{
    const int32_t spec = 5 | (b.db ? 0x10000 : 0);
    const size_t first = b.db && b.side == kRight && sources.size() > 1 ? 1 : 0;
    int32_t r = 0, pipes = 0, sub = 0, side = b.side;
    for (int32_t k = 0; r >= 0 && k < b.n; ++k, side = b.db ? 1 - side : -1) {
        const size_t at = (first + size_t(k)) % sources.size();
        if (side != kRight || k == 0)
            sub = 0;
        const bool fresh = sub == 0;
        int32_t page = 0, lplo = 0;
        r = new_copypage(sources[at], &page, spec, &sub, &pipes, k == b.n - 1, &lplo, nullptr);
        if (r >= 0 && (r = dsm_glink(uint32_t(b.i + k), page, b.lpglst)) < 0)
            dsm_odelete(page);
        if (r >= 0 && fresh)
            b.subs.push_back(sub);
        if (!b.db)
            sub = 0;
        // Chains within a cycle of copies are their own; the cycles are joined below.
        if (at == sources.size() - 1 || k == b.n - 1) {
            const int32_t piped = dsm_pipe(pipes);
            pipes = 0;
            if (r >= 0)
                r = piped;
        }
    }
    if (pipes)
        dsm_pipe(pipes);
    if (r < 0)
        return r;
    // The open chains run on from the page before the block through the new pages.
    int32_t before = 0;
    if (b.i > 0 && (r = first_sub(b.lpglst, b.i - 1, &before)) < 0)
        return r;
    int32_t prev = 0;
    if (before && (r = pipe_dconnect(0, before, 0)) >= 0)
        prev = before;
    for (int32_t s : b.subs) {
        if (r < 0 || s == prev)
            continue;
        r = pipe_dconnect(prev, s, 0);
        prev = s;
    }
    return r;
}

int32_t insert_pages(const Doc& doc, Insert& s)
{
    Block b;
    b.lpglst = doc.d.lpglst;
    b.db = doc.db;
    b.i = s.after ? s.page : s.page - 1;
    b.n = s.count;
    const int32_t i = b.i, n0 = s.pages;
    uint32_t cur = 0;
    int32_t r = pgm_gipgh(0, 0, 0, &cur);
    if (r < 0)
        return r;
    bool cut = false, disturbed = false;
    if (b.db) {
        if (i == 0) {
            const bool even = b.n % 2 == 0;
            b.side = side_of(b.lpglst, 0) == kRight ? (even ? kRight : kLeft) : (even ? kLeft : kRight);
        } else {
            b.side = side_of(b.lpglst, i - 1) == kLeft ? kRight : kLeft;
        }
        cut = i > 0 && i < n0 && side_of(b.lpglst, i) == kRight && side_of(b.lpglst, i - 1) == kLeft;
        disturbed = b.n % 2 == 1 && i > 0 && i < n0;
    }
    int16_t repair = 0;
    if (disturbed) {
        if (!(repair = ask_conflict(i + 1, n0)))
            return 0;
        if (repair == kInsert)
            ++b.n;
    }
    std::vector<int32_t> sources;
    if (copy_layout) {
        std::vector<int32_t> pages;
        if ((r = layout_pages(doc, &pages)) < 0)
            return r;
        sources.assign(pages.begin() + (s.from - 1), pages.begin() + s.to);
    }
    const int32_t c = int32_t(cur);
    const bool bracket = copy_layout || (cut && (c == i - 1 || c == i)) || (repair == kModify && c >= i) ||
                         c == i - 1 || c == i;
    usi_mset(kBusy);
    // The bracket concerns the page shown; the document changes wherever the pages go.
    dem_markchanged(0, true);
    if (bracket)
        dem_chgdoc(0);
    if (cut)
        r = pgm_dbcut(b.lpglst, i - 1, nullptr, nullptr);
    if (r >= 0)
        r = copy_layout ? insert_copies(b, sources) : insert_empty(b, s.sel, n0);
    const int32_t total = n0 + b.n;
    const int32_t last = i + b.n - 1;
    const int32_t last_side = b.db ? side_of(b.lpglst, last) : -1;
    if (r >= 0 && copy_layout && b.db) {
        if (i > 0 && side_of(b.lpglst, i - 1) == kLeft)
            r = pgm_dbpaste(b.lpglst, i - 1);
        if (r >= 0 && last_side == kLeft && last + 1 < total && side_of(b.lpglst, last + 1) == kRight)
            r = pgm_dbpaste(b.lpglst, last);
    }
    // Re-pairing starts at a left page: the block's last one when it ends on the left.
    if (r >= 0 && repair == kModify)
        r = pgm_sublshift(b.lpglst, doc.d.mpglst, last_side == kLeft ? last : last + 1, total - 1);
    if (r >= 0 && !copy_layout)
        r = pgm_sipgh(1, 0, s.sel.idx, nullptr, nullptr);
    if (r >= 0 && c >= i)
        r = pgm_sipgh(0, 0, c + b.n, nullptr, nullptr);
    if (bracket)
        dem_chgdoc(1);
    pgm_display(0, 1, -1);
    usi_mset(kArrow);
    return r;
}

// ---- the repair of a broken flow ----

// What the copy and move tables decide: the disturbed range rs..re (none when !disturbed), a
// spread to join before the repair (-1 none) and the join bits.
struct Flow {
    bool disturbed = false;
    int32_t rs = 0, re = 0, join = -1;
    int bits = 0;
    std::vector<int32_t> added;  // where partner pages went, in turn
    void range(int32_t s, int32_t e) { disturbed = true, rs = s, re = e; }
    // Index idx of the list before partner pages went in, as it is now.
    int32_t now(int32_t idx) const
    {
        for (int32_t a : added)
            idx += a <= idx ? 1 : 0;
        return idx;
    }
};

// A position before which pages go lies between two spreads.
bool at_boundary(int32_t lst, int32_t t, int32_t n)
{
    return (t > 0 && side_of(lst, t - 1) == kRight) || (t < n && side_of(lst, t) == kLeft);
}

// Pages idx and idx + 1 made one spread, unless they are one already or not a left and a right
// page.
int32_t join_at(int32_t lst, int32_t idx)
{
    int32_t a = 0, b = 0;
    if (idx < 0 || side_of(lst, idx) != kLeft || side_of(lst, idx + 1) != kRight)
        return 0;
    if (first_sub(lst, idx, &a) >= 0 && first_sub(lst, idx + 1, &b) >= 0 && a == b)
        return 0;
    return pgm_dbpaste(lst, idx);
}

// A page of a facing document without the partner its side asks for.
bool lone(int32_t lst, int32_t idx, int32_t n)
{
    const int32_t side = side_of(lst, idx);
    if (side == kLeft)
        return idx + 1 < n && !is_spread(lst, idx);
    return side == kRight && idx > 0 && !is_spread(lst, idx - 1);
}

// The user's repair of the disturbed range: Modify re-pairs it, Insert gives the pages at its open
// ends partners. The join of the table comes first.
int32_t repair_flow(const Doc& doc, Flow& f, int16_t answer, int32_t n)
{
    const int32_t lst = doc.d.lpglst;
    int32_t r = 0;
    if (f.join >= 0 && f.join < n - 1 && (r = join_at(lst, f.join)) < 0)
        return r;
    if (!f.disturbed)
        return 0;
    if (answer == kModify)
        return pgm_sublshift(lst, doc.d.mpglst, f.rs, f.re);
    f.bits &= ~(0x01 | 0x04 | 0x10);
    // A partner goes behind a left page and before a right one.
    auto partner = [&](int32_t at) {
        const int32_t side = side_of(lst, at);
        const int32_t made = pgm_inspgh(doc.h, at);
        if (made > 0)
            f.added.push_back(side == kLeft ? at + 1 : at);
        return made;
    };
    if (f.rs >= 0 && lone(lst, f.rs, n))
        r = partner(f.rs);
    const int32_t e = f.now(f.re);
    for (int32_t at : {e, e + 1}) {
        if (r >= 0 && lone(lst, at, n + int32_t(f.added.size()))) {
            r = partner(at);
            break;
        }
    }
    return r;
}

// ---- copying ----

// The copy table: how copies of pages with sides first and last inserted at t break the flow.
Flow copy_flow(int32_t first, int32_t last, bool boundary, int32_t t, int32_t n, int32_t total)
{
    Flow f;
    const int32_t end = total + n - 1;
    if (first == kLeft && last == kRight) {
        if (!boundary)
            f.range(t - 1, t + n - 1), f.bits = 0x10;
    } else if (first == kRight && last == kLeft) {
        if (boundary)
            f.range(t, t + n - 1);
        else
            f.bits = 0x28;
    } else if (first == kRight) {
        if (boundary && t != 0)
            f.range(t, end);
        else if (!boundary && t == 0)
            f.range(0, n - 1), f.bits = 0x10;
        else if (!boundary) {
            if (t != total)
                f.range(t + n, end);
            f.bits = 0x08;
        }
    } else if (boundary) {
        if (t == 0)
            f.range(-1, n - 1);
        else if (t != total)
            f.range(t + n - 1, end);
    } else if (t == 0) {
        f.bits = 0x20;
    } else {
        f.range(t - 1, end);
        if (t != total)
            f.join = t + n - 1;
    }
    return f;
}

// The number of the first page the conflict question names.
int32_t first_named(int32_t rs, int32_t side_at_t)
{
    return rs < 1 ? 1 : rs + 1 + (side_at_t < 0 ? 0 : side_at_t);
}

struct Placed {
    int32_t from = 1, to = 1, page = 1;
    int16_t after = 1;
};

// Copies of pages from..to (indexes) placed before index t; in facing documents a right copy
// shares the sub-page of the left copy before it.
int32_t place_copies(const Doc& doc, const std::vector<int32_t>& pages, int32_t from, int32_t to, int32_t t,
                     int32_t lst, int32_t type)
{
    const int32_t spec = (type & 0xFFFF) | (doc.db ? 0x10000 : 0);
    int32_t r = 0, pipes = 0, sub = 0, prev = -1;
    for (int32_t k = 0; r >= 0 && k <= to - from; ++k) {
        const int32_t src = pages[size_t(from + k)];
        int32_t side = -1;
        PGH pg;
        if ((r = emm_get(src, 0, sizeof pg, &pg)) < 0)
            break;
        side = pg.mpidx;
        if (!doc.db || side != kRight || prev != kLeft)
            sub = 0;
        int32_t copy = 0, lplo = 0;
        if ((r = new_copypage(src, &copy, spec, &sub, &pipes, from + k == to, &lplo, nullptr)) >= 0 &&
            (r = dsm_glink(uint32_t(t + k), copy, lst)) < 0)
            dsm_odelete(copy);
        prev = side;
    }
    const int32_t piped = dsm_pipe(pipes);
    return r < 0 ? r : piped;
}

// The layout pages and the current one, which a command finds again by its handle.
struct Pages {
    int32_t lst = 0;
    std::vector<int32_t> list;
    int32_t current = 0;
};

int32_t read_pages(const Doc& doc, Pages* p)
{
    uint32_t cur = 0;
    p->lst = doc.d.lpglst;
    int32_t r = layout_pages(doc, &p->list);
    if (r >= 0 && (r = pgm_gipgh(0, 0, 0, &cur)) >= 0)
        p->current = cur < p->list.size() ? p->list[cur] : 0;
    return r;
}

int32_t copy_pages(const Doc& doc, const Placed& p)
{
    Pages pg;
    int32_t r = read_pages(doc, &pg);
    if (r < 0)
        return r;
    const int32_t lst = pg.lst, current = pg.current;
    const std::vector<int32_t>& pages = pg.list;
    const int32_t total = int32_t(pages.size()), from = p.from - 1, to = p.to - 1;
    const int32_t n = to - from + 1, t = p.after ? p.page : p.page - 1;
    Flow f;
    int16_t answer = 0;
    if (doc.db) {
        f = copy_flow(side_of(lst, from), side_of(lst, to), at_boundary(lst, t, total), t, n, total);
        if (f.disturbed && !(answer = ask_conflict(first_named(f.rs, side_of(lst, t)), f.re + 1)))
            return 0;
    }
    usi_mset(kBusy);
    Change change;
    if (t > 0 && t < total && is_spread(lst, t - 1))
        r = pgm_dbcut(lst, t - 1, nullptr, nullptr);
    if (r >= 0)
        r = place_copies(doc, pages, from, to, t, lst, pmmpb->cpspec);
    uint32_t now = 0;
    if (r >= 0 && doc.db && (r = dsm_lstnum(lst, &now)) >= 0)
        r = repair_flow(doc, f, answer, int32_t(now));
    if (r >= 0 && (r = dsm_lstnum(lst, &now)) >= 0) {
        if (f.bits & 0x0c)
            r = join_at(lst, f.now(t - 1));
        if (r >= 0 && (f.bits & 0x30) && f.now(t + n - 1) < int32_t(now) - 1)
            r = join_at(lst, f.now(t + n - 1));
    }
    uint32_t idx = 0;
    if (r >= 0 && dsm_lstidx(lst, current, &idx) >= 0)
        r = pgm_sipgh(0, 0, int32_t(idx), nullptr, nullptr);
    usi_mset(kArrow);
    return r;
}

// ---- moving ----

// The move table: how pages from..to with sides first and last, moved before index t, break the
// flow.
Flow move_flow(int32_t first, int32_t last, bool boundary, int32_t t, int32_t from, int32_t to, int32_t total)
{
    Flow f;
    const int32_t n = to - from + 1;
    const bool ahead = t < from;
    const bool whole_front = t == 0 && to == total - 1, whole_back = from == 0 && t == total;
    if (first == kLeft && last == kRight) {
        if (!boundary)
            ahead ? f.range(t - 1, t + n - 1) : f.range(t - 1 - n, t - 1), f.bits = 0x10;
    } else if (first == kRight && last == kLeft) {
        if (boundary)
            ahead ? f.range(t, t + n - 1) : f.range(t - n, t - 1), f.bits = 0x02;
        else
            f.bits = 0x2a;
    } else if (first == kRight) {
        if (boundary && ahead) {
            if (!whole_front)
                f.range(t, to);
        } else if (boundary) {
            if (whole_back)
                f.range(t - n, total - 1);
            else
                f.range(from - 1, t - 1 - n), f.bits = 0x04;
        } else if (ahead) {
            if (whole_front)
                f.range(0, n - 1), f.bits = 0x10;
            else
                f.range(t + n, to), f.bits = 0x08;
        } else if (whole_back) {
            f.bits = 0x04;
        } else {
            f.range(from - 1, t - 1), f.join = t - 1 - n, f.bits = 0x10;
        }
    } else if (boundary && ahead) {
        if (whole_front)
            f.range(-1, n - 1);
        else
            f.range(t - 1 + n, to), f.bits = 0x01;
    } else if (boundary) {
        if (!whole_back)
            f.range(from, t - 1);
    } else if (ahead) {
        if (whole_front)
            f.bits = 0x20;
        else
            f.range(t - 1, to), f.join = t - 1 + n, f.bits = 0x01;
    } else if (whole_back) {
        f.range(t - 1 - n, total - 1);
    } else {
        f.range(from, t - 1 - n), f.bits = 0x20;
    }
    return f;
}

int32_t move_pages(const Doc& doc, int32_t from, int32_t to, int32_t t)
{
    Pages pg;
    int32_t r = read_pages(doc, &pg);
    if (r < 0)
        return r;
    const int32_t lst = pg.lst, total = int32_t(pg.list.size()), n = to - from + 1;
    const int32_t first = side_of(lst, from), last = side_of(lst, to);
    Flow f;
    int16_t answer = 0;
    if (doc.db) {
        f = move_flow(first, last, at_boundary(lst, t, total), t, from, to, total);
        const int32_t before = t > 0 ? side_of(lst, t - 1) : -1;
        const int32_t named = f.rs < 1 ? 1 : before < 0 ? f.rs + 1 : f.rs + 2 - before;
        if (f.disturbed && !(answer = ask_conflict(named, f.re + 1)))
            return 0;
    }
    usi_mset(kBusy);
    Change change;
    // The spreads the move cuts.
    for (int32_t at : {first == kRight ? from - 1 : -1, last == kLeft && to + 1 < total ? to : -1,
                       t > 0 && t < total ? t - 1 : -1}) {
        if (r >= 0 && at >= 0 && is_spread(lst, at))
            r = pgm_dbcut(lst, at, nullptr, nullptr);
    }
    if (r >= 0)
        r = move_gslseg(lst, from, n, t);
    if (r >= 0 && doc.db)
        r = repair_flow(doc, f, answer, total);
    uint32_t now = 0;
    if (r >= 0 && (r = dsm_lstnum(lst, &now)) >= 0) {
        const int32_t end = int32_t(now) - 1;
        const int32_t j1 = f.now(t < from ? to : from - 1), j2 = f.now(t < from ? t - 1 : t - n - 1),
                      j3 = f.now(t < from ? t + n - 1 : t - 1);
        if ((f.bits & 0x03) && j1 < end)
            r = join_at(lst, j1);
        if (r >= 0 && (f.bits & 0x0c) && j2 >= 0)
            r = join_at(lst, j2);
        if (r >= 0 && (f.bits & 0x30) && j3 < end)
            r = join_at(lst, j3);
    }
    uint32_t idx = 0;
    if (r >= 0 && dsm_lstidx(lst, pg.current, &idx) >= 0)
        r = pgm_sipgh(0, 0, int32_t(idx), nullptr, nullptr);
    usi_mset(kArrow);
    return r;
}

// ---- page files ----

char page_file[FSEL_PATHLEN] = "";  // the name proposed for loading and saving

// Pages from..to (indexes) saved as a page file: copies of them in a list of their own, with a
// master list of exactly the master pages they use (both entries of a pair in facing documents).
int32_t save_pages(const Doc& doc, int32_t from, int32_t to, char* path)
{
    Pages pg;
    int32_t r = read_pages(doc, &pg);
    GSH ml;
    if (r < 0 || (r = emm_get(doc.d.mpglst, 0, sizeof ml, &ml)) < 0)
        return r;
    int32_t copies = 0, masters = 0;
    if ((r = dsm_ocreate(RK_GSL, 3, &copies)) < 0)
        return r;
    if ((r = dsm_ocreate(RK_GSL, ml.stype, &masters)) < 0) {
        dsm_odelete(copies);
        return r;
    }
    r = place_copies(doc, pg.list, from, to, 0, copies, 0);
    std::vector<uint32_t> used;
    for (int32_t k = from; r >= 0 && k <= to; ++k) {
        PGH p;
        uint32_t idx = 0;
        if ((r = emm_get(pg.list[size_t(k)], 0, sizeof p, &p)) < 0 || (r = dsm_lstidx(doc.d.mpglst, p.hmpg, &idx)) < 0)
            break;
        if (doc.db)
            idx &= ~1u;
        for (uint32_t e = idx; e <= idx + (doc.db ? 1 : 0); ++e)
            if (std::find(used.begin(), used.end(), e) == used.end())
                used.push_back(e);
    }
    std::sort(used.begin(), used.end());
    for (uint32_t e : used) {
        int32_t m = 0;
        if (r >= 0 && (r = dsm_lstsub(doc.d.mpglst, e, &m)) >= 0)
            r = dsm_link(m, masters);
    }
    usi_mset(kBusy);
    if (r >= 0)
        r = save_swapped(doc.h, copies, masters, path, FT_PAGE);
    usi_mset(kArrow);
    const int32_t a = dsm_odelete(masters), b = dsm_odelete(copies);
    return r < 0 ? r : a < 0 ? a : b;
}

// A loaded page file that is not merged goes again; when even that fails the user is told to end
// the program.
void discard(int32_t loaded)
{
    if (dsm_odelete(loaded) < 0)
        mst_alert(ALERT_FATAL);
}

int32_t load_pages(const Doc& doc, int32_t loaded, int32_t at)
{
    Pages pg;
    int32_t r = read_pages(doc, &pg);
    if (r < 0) {
        discard(loaded);
        return r;
    }
    uint32_t cur = 0;
    pgm_gipgh(0, 0, 0, &cur);
    usi_mset(kBusy);
    Change change;
    if ((r = mrg_doc(FT_PAGE, doc.h, loaded, 1, at)) < 0)
        discard(loaded);
    uint32_t idx = 0;
    if (r >= 0 && int32_t(cur) >= at && dsm_lstidx(pg.lst, pg.current, &idx) >= 0)
        r = pgm_sipgh(0, 0, int32_t(idx), nullptr, nullptr);
    usi_mset(kArrow);
    return r;
}

// ---- deleting ----

int32_t delete_pages(const Doc& doc, int32_t from, int32_t to)
{
    const int32_t lst = doc.d.lpglst;
    uint32_t n = 0, cur = 0;
    int32_t r = pgm_npgh(0, 0, &n);
    if (r < 0 || (r = pgm_gipgh(0, 0, 0, &cur)) < 0)
        return r;
    const int32_t count = to - from + 1, c = int32_t(cur), total = int32_t(n);
    const int32_t before = doc.db ? side_of(lst, from - 1) : -1, after = doc.db ? side_of(lst, to + 1) : -1;
    int16_t repair = 0;
    if (before >= 0 && before == after && !(repair = ask_conflict(to + 2, total)))
        return 0;
    const bool bracket = (c >= from && c <= to) || (c == from - 1 && before == kLeft) || (c == to + 1 && after == kRight);
    int32_t next = c > to ? c - count : c >= from ? (to + 1 < total ? from : from - 1) : c;
    std::vector<int32_t> pages;
    if ((r = layout_pages(doc, &pages)) < 0)
        return r;
    usi_mset(kBusy);
    dem_markchanged(0, true);  // as for an insert away from the page shown
    if (bracket)
        dem_chgdoc(0);
    // The pages beside the range lose their partners.
    const bool cut_before = from > 0 && is_spread(lst, from - 1), cut_after = to + 1 < total && is_spread(lst, to);
    if (cut_before)
        r = pgm_dbcut(lst, from - 1, nullptr, nullptr);
    if (r >= 0 && cut_after)
        r = pgm_dbcut(lst, to, nullptr, nullptr);
    for (int32_t i = from; r >= 0 && i <= to; ++i)
        r = dsm_isodel(dsm_unlink(pages[size_t(i)], lst), pages[size_t(i)]);
    const int32_t left = total - count;
    if (r >= 0 && repair == kModify) {
        r = pgm_sublshift(lst, doc.d.mpglst, before == kRight ? from : from - 1, left - 1);
    } else if (r >= 0 && repair == kInsert) {
        const int32_t at = from + before - 1;
        if ((r = pgm_inspgh(doc.h, at)) > 0 && next >= at)
            ++next;
    } else if (r >= 0 && before == kLeft && after == kRight) {
        r = pgm_dbpaste(lst, from - 1);
    }
    // A document never stays without layout pages.
    if (r >= 0 && left == 0) {
        uint32_t m = 0;
        int32_t master = 0, page = 0;
        if ((r = current_master(doc, &m)) >= 0 && (r = dsm_lstsub(doc.d.mpglst, m + (doc.db ? 1 : 0), &master)) >= 0 &&
            (r = dom_crpgh(0, doc.db ? kRight : -1, &page, nullptr, master, 0, nullptr, nullptr)) >= 0 &&
            (r = dsm_link(page, lst)) < 0)
            dsm_odelete(page);
        next = 0;
    }
    if (r >= 0)
        r = pgm_sipgh(0, 0, next, nullptr, nullptr);
    if (bracket)
        dem_chgdoc(1);
    pgm_display(0, 1, -1);
    usi_mset(kArrow);
    return r < 0 ? r : 0;
}

// Where the range commands start: the current document, its number of layout pages and the
// current spread as the range fields from_id and to_id propose it.
struct Start {
    Doc doc;
    int32_t pages = 0;
    OVR_NUMBER from{}, to{};
};

int32_t range_start(Start* s, int16_t from_id, int16_t to_id)
{
    uint32_t n = 0;
    int32_t l = 1, rp = 1;
    int32_t r = current_doc(&s->doc);
    if (r >= 0 && (r = get_doubpgs(&l, &rp)) >= 0 && (r = pgm_npgh(0, 0, &n)) >= 0)
        s->pages = int32_t(n);
    s->from = OVR_NUMBER{OVT_NUMBER, from_id, l, 0, 1};
    s->to = OVR_NUMBER{OVT_NUMBER, to_id, rp, 0, 1};
    return r;
}

// The range form of Delete Pages and Save Pages: a negative status when the command cannot start,
// else the exit.
int32_t range_form(int id, Start* st)
{
    if (const int32_t r = range_start(st, IDC_PDL_FROM, IDC_PDL_TO); r < 0)
        return r;
    void* overlays[] = {&st->from, &st->to, nullptr};
    FHPB pb = page_fhpb(IDC_PDL_FROM, IDC_PDL_OK, IDC_PDL_CANCEL, overlays);
    return page_form(pb, id, [&](int16_t) { return range_corrected(st->pages, &st->from.num, &st->to.num); });
}

}  // namespace

int32_t modp_pgdel(uint16_t)
{
    Start st;
    if (const int32_t exit = range_form(IDD_PGDEL, &st); exit != IDC_PDL_OK)
        return exit < 0 ? done(exit) : 0;
    return done(delete_pages(st.doc, st.from.num - 1, st.to.num - 1));
}

int16_t place_objs[] = {IDC_PCP_BEFORE, IDC_PCP_AFTER, -1};
int16_t load_objs[] = {IDC_PLD_BEFORE, IDC_PLD_AFTER, -1};

int32_t modp_pgsave(uint16_t)
{
    Start st;
    int32_t r = range_form(IDD_PGSAVE, &st);
    char path[FSEL_PATHLEN] = "";
    if (r != IDC_PDL_OK || (r = choose_typed(FT_PAGE, IFS_SAVE, page_file, path)) <= 0)
        return done(r);
    return done(save_pages(st.doc, st.from.num - 1, st.to.num - 1, path));
}

int32_t modp_pgload(uint16_t)
{
    Start st;
    char path[FSEL_PATHLEN] = "";
    int32_t r = range_start(&st, 0, 0), loaded = 0;
    if (r < 0 || (r = choose_typed(FT_PAGE, 0, page_file, path)) <= 0)
        return done(r);
    if ((r = dem_load(path, FT_PAGE, 1, &loaded, nullptr)) < 0 || !loaded)
        return done(r);
    const int32_t total = st.pages;
    OVR_NUMBER page{OVT_NUMBER, IDC_PLD_PAGE, st.to.num, 0, 1};
    OVR_RBUT where{OVT_RBUT, load_objs, 1};
    void* overlays[] = {&where, &page, nullptr};
    FHPB pb = page_fhpb(IDC_PLD_PAGE, IDC_PLD_OK, IDC_PLD_CANCEL, overlays);
    const int16_t exit = page_form(pb, IDD_PGLOAD, [&](int16_t) {
        const int32_t at = where.sel ? page.num : page.num - 1;
        if (at > total)
            where.sel = 1, page.num = total;
        else if (at < 0)
            where.sel = 0, page.num = 1;
        else
            return false;
        mst_alert(ALERT_WRONGPARAM);
        return true;
    });
    if (exit != IDC_PLD_OK) {
        discard(loaded);
        return 0;
    }
    return done(load_pages(st.doc, loaded, where.sel ? page.num : page.num - 1));
}

int32_t move_gslseg(int32_t hgsl, int32_t from, int32_t size, int32_t to)
{
    std::vector<int32_t> moved(size_t(size > 0 ? size : 0));
    int32_t r = 0;
    for (int32_t k = 0; r >= 0 && k < size; ++k)
        r = dsm_lstsub(hgsl, uint32_t(from + k), &moved[size_t(k)]);
    if (r < 0)
        return r;
    // Out of the list and back in at the new place; unlinked pages live on meanwhile.
    const int32_t at = to > from ? to - size : to;
    for (int32_t h : moved)
        if ((r = dsm_unlink(h, hgsl)) < 0)
            return r;
    for (int32_t k = 0; r >= 0 && k < size; ++k)
        r = dsm_glink(uint32_t(at + k), moved[size_t(k)], hgsl);
    return r;
}

// The copy and move form: the range and where the pages go, corrected (each correction told) by
// `correct`, which answers whether it kept the place, until the user confirms them.
// A negative status when the command cannot start; else the exit. page0 0: the spread's last page.
template <class F>
int32_t place_form(int id, int32_t page0, int16_t after0, Start& st, Placed* out, F correct)
{
    if (const int32_t r = range_start(&st, IDC_PCP_FROM, IDC_PCP_TO); r < 0)
        return r;
    OVR_NUMBER page{OVT_NUMBER, IDC_PCP_PAGE, page0 ? page0 : st.to.num, 0, 1};
    OVR_RBUT where{OVT_RBUT, place_objs, after0};
    void* overlays[] = {&st.from, &st.to, &where, &page, nullptr};
    FHPB pb = page_fhpb(IDC_PCP_FROM, IDC_PCP_OK, IDC_PCP_CANCEL, overlays);
    const int16_t exit = page_form(pb, id, [&](int16_t) {
        // Only the field in error is corrected: a place is weighed against a range the user has
        // seen, so a range put right leaves the place as typed until the next OK.
        const bool kept = test_range(1, st.pages, &st.from.num, &st.to.num) &&
                          correct(st.from.num, st.to.num, &where.sel, &page.num);
        if (!kept)
            mst_alert(ALERT_WRONGPARAM);
        return !kept;
    });
    *out = Placed{st.from.num, st.to.num, page.num, where.sel};
    return exit;
}

// The last move's position, as the dialog shows it again.
int16_t move_after = 0;
int32_t move_page = 1;

int32_t modp_pgmove(uint16_t)
{
    Start st;
    Placed p;
    const int32_t exit = place_form(IDD_PGMOVE, move_page, move_after, st, &p,
                                    [&](int32_t from, int32_t to, int16_t* after, int32_t* page) {
        const int32_t total = st.pages;
        const int32_t k = *after ? *page + 1 : *page;
        if (k > total + 1)
            *after = 1, *page = total;
        else if (k >= from && k <= to + 1)
            *after = 1, *page = 1;
        else if (k < 1)
            *after = 0, *page = 1;
        else
            return true;
        return false;
    });
    if (exit != IDC_PCP_OK)
        return exit < 0 ? done(exit) : 0;
    move_after = p.after;
    move_page = p.page;
    const int32_t t = (p.after ? p.page + 1 : p.page) - 1;
    return done(move_pages(st.doc, p.from - 1, p.to - 1, t));
}

int32_t modp_pgcopy(uint16_t)
{
    Start st;
    Placed p;
    const int32_t exit = place_form(IDD_PGCOPY, 0, 1, st, &p, [&](int32_t from, int32_t to, int16_t* after, int32_t* page) {
        const int32_t total = st.pages;
        const int32_t f = *after ? *page : *page - 1;
        if (f > total)
            *after = 1, *page = total;
        else if ((from <= f && f < to) || f < 0)
            *after = 0, *page = 1;
        else
            return true;
        return false;
    });
    if (exit != IDC_PCP_OK)
        return exit < 0 ? done(exit) : 0;
    return done(copy_pages(st.doc, p));
}

int32_t modp_pgins(uint16_t)
{
    Doc doc;
    Insert s;
    s.sel.pname = s.name;
    uint32_t cur = 0, n = 0;
    int32_t l = 0, rp = 0;
    int32_t r = current_doc(&doc);
    if (r < 0 || (r = current_master(doc, &cur)) < 0 || (r = mpg_describe(int32_t(cur), &s.sel)) < 0 ||
        (r = get_doubpgs(&l, &rp)) < 0 || (r = pgm_npgh(0, 0, &n)) < 0)
        return done(r);
    s.lpglst = doc.d.lpglst;
    s.db = doc.db;
    s.pages = int32_t(n);
    s.count = rp - l + 1;
    s.page = rp;
    s.from = l;
    s.to = rp;
    const bool alone = doc.db && l == rp;
    s.after = !(alone && l == 1);
    if (alone)
        copy_layout = false;
    if (run_dialog(IDD_PGINS, dlg_pgins, &s) != IDC_INS_OK)
        return 0;
    return done(insert_pages(doc, s));
}
