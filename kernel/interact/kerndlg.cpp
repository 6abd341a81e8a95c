// The kernel's small dialogs: "Modules" (list, load, replace, delete and run the loaded modules or
// drivers), "Set Copy Options", "Font Loading Error" and "Drag & Drop Settings"; and the two calls
// modules use for their own dialogs, dialog templates and strings out of their resources and one
// radio button of a range.
//
// Each dialog is placed by the setup's placement and owns nested dialogs and alerts while it is
// open.

#include "vxk/dialogs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interact/dlgkit.h"
#include "interact/formint.h"
#include "interact/modlist.h"
#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "runtime/modload.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/docman.h"
#include "vxk/drvdlg.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxwin.h"

using vxk_dlgkit::block_of;
using vxk_dlgkit::OwnerTurn;

namespace vxk_modlist {

// Takes position pos out of the display list and returns the module index it held, or -1 when pos
// lies outside the list. The caller must erase that index from the module list too, because the
// higher indexes are lowered here to match. With use {2, 0, 1} and pos 1, index 0 is returned, use
// becomes {1, 0} and a pending position 2 becomes 1.
int32_t cut_position(std::vector<int32_t>& use, int32_t pos, std::vector<int32_t>& pending)
{
    if (pos < 0 || static_cast<size_t>(pos) >= use.size())
        return -1;
    const int32_t idx = use[static_cast<size_t>(pos)];
    use.erase(use.begin() + pos);
    for (int32_t& u : use)
        if (u > idx)
            --u;
    // Rows behind the gap move up by one, so the positions still waiting keep naming the same
    // modules.
    for (int32_t& p : pending)
        if (p > pos)
            --p;
    return idx;
}

// Pairs the files in their order with the selected positions, lowest first. Files beyond the
// selection keep -1 and are appended; selected positions beyond the files are left alone.
// Positions {5, 2} and three files give {2, 5, -1}.
std::vector<int32_t> replace_plan(std::vector<int32_t> selected, size_t nfiles)
{
    std::sort(selected.begin(), selected.end());
    std::vector<int32_t> plan(nfiles, -1);
    for (size_t i = 0; i < nfiles && i < selected.size(); ++i)
        plan[i] = selected[i];
    return plan;
}

}  // namespace vxk_modlist

namespace {

// ---- the Modules dialog ----

constexpr int16_t kAlertDeleteSelected = 45;
constexpr int16_t kAlertNoneSelected = 46;
constexpr int16_t kAlertNoneToRun = 52;
constexpr int16_t kAlertOneToRun = 53;
constexpr int16_t kAlertDeleteAll = 216;
constexpr int16_t kSourceModules = 2;
constexpr int16_t kTypeModules = 9;   // file types of the selector
constexpr int16_t kTypeDrivers = 14;

// The dialog's block.
struct MPB {
    int32_t hmodlst;   // MLE per module, in load order
    int32_t huselst;   // list indexes in display order
    int16_t source;    // 2 extension modules, else drivers (exec source of Execute)
    uint16_t header;   // kernel string of the caption, 0 none
    uint16_t execute;  // kernel string of the Execute button, 0 none
    int32_t first;     // the list's top row, in and out
    int32_t tflags;    // kind bits of the modules loaded
    // The caller's count of display entries; may be null.
    int32_t* puse_cnt;
    // The caller's count of modules, or a local one of winExtMod when the caller passes none, so
    // read_lists can dereference it untested.
    int32_t* pnmod;
    OwnerTurn owner;
};

// The two lists as the dialog reads them.
struct Lists {
    std::vector<MLE> mods;
    // Indexes into mods. The code below tests each value against the size of mods before it shows
    // or uses a module through it.
    std::vector<int32_t> use;
};

// Copies both lists out of their blocks, so no block stays open while a module is called or a
// dialog runs. The copies go stale as soon as modules are loaded or removed, which is why each
// operation reads them anew. Returns a negative error, or 0.
int32_t read_lists(const MPB& m, Lists* l)
{
    return vxk_store::guarded([&] {
        vxk_store::Block b;
        int32_t r = b.open(m.hmodlst, false);
        if (r < 0)
            return r;
        // The counter is held down to what the block really contains, and a negative counter reads
        // as no modules.
        const size_t n = std::min(static_cast<size_t>(std::max(*m.pnmod, 0)), b.size() / sizeof(MLE));
        l->mods.assign(b.as<MLE>(), b.as<MLE>() + n);
        // Closed first, because the same Block object opens the second list.
        b.close();
        if ((r = b.open(m.huselst, false)) < 0)
            return r;
        l->use.assign(b.as<int32_t>(), b.as<int32_t>() + b.size() / 4);
        return 0;
    });
}

// Writes the sel flags of the modules back into the module list.
int32_t write_sel(const MPB& m, const Lists& l)
{
    for (size_t i = 0; i < l.mods.size(); ++i) {
        // Writes the one byte at i * sizeof(MLE) plus the offset of sel, so the other fields in
        // the block are not overwritten from the copy.
        const int32_t r = emm_put(m.hmodlst, static_cast<uint32_t>(i * sizeof(MLE) + offsetof(MLE, sel)), 1,
                                  &l.mods[i].sel);
        if (r < 0)
            return r;
    }
    return 0;
}

HWND list_of(HWND dlg) { return GetDlgItem(dlg, IDC_MOD_LIST); }

// The display positions of the selected rows, in row order.
std::vector<int32_t> selected_positions(HWND dlg)
{
    const HWND lb = list_of(dlg);
    // No selection gives 0 and an error gives a negative count; both return an empty list.
    const auto n = static_cast<int>(SendMessageA(lb, LB_GETSELCOUNT, 0, 0));
    std::vector<int32_t> pos;
    if (n <= 0)
        return pos;
    std::vector<int> rows(static_cast<size_t>(n));
    const auto got = static_cast<int>(SendMessageA(lb, LB_GETSELITEMS, static_cast<WPARAM>(n),
                                                   reinterpret_cast<LPARAM>(rows.data())));
    // A row number need not be the display position, since the list box may sort its rows; the
    // position is kept as the row's data. The result is therefore not in ascending order of
    // positions, and callers that need that order must sort.
    for (int i = 0; i < got; ++i)
        pos.push_back(static_cast<int32_t>(SendMessageA(lb, LB_GETITEMDATA, static_cast<WPARAM>(rows[static_cast<size_t>(i)]), 0)));
    return pos;
}

// Delete and Replace work on one or more modules, Execute on exactly one. fill_list has to call
// this itself, because selecting rows with LB_SETSEL sends no LBN_SELCHANGE.
void update_buttons(HWND dlg)
{
    const auto n = SendMessageA(list_of(dlg), LB_GETSELCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dlg, IDC_MOD_DELETE), n >= 1);
    EnableWindow(GetDlgItem(dlg, IDC_MOD_REPLACE), n >= 1);
    EnableWindow(GetDlgItem(dlg, IDC_MOD_EXECUTE), n == 1);
}

// Stores the selection into the modules' sel flags.
void store_selection(HWND dlg, const MPB& m)
{
    // The flags carry the selection over a rebuild of the list: fill_list empties the list box and
    // selects again from sel. So this must run before modules are loaded or deleted, and before
    // the dialog ends.
    Lists l;
    if (read_lists(m, &l) < 0)
        return;
    for (MLE& e : l.mods)
        e.sel = 0;
    for (int32_t pos : selected_positions(dlg))
        if (pos >= 0 && static_cast<size_t>(pos) < l.use.size() && l.use[static_cast<size_t>(pos)] >= 0 &&
            static_cast<size_t>(l.use[static_cast<size_t>(pos)]) < l.mods.size())
            l.mods[static_cast<size_t>(l.use[static_cast<size_t>(pos)])].sel = 1;
    write_sel(m, l);
}

// Fills the list in display order (each row's data its position), selects again the modules
// whose sel flag is set and sets the buttons.
void fill_list(HWND dlg, MPB& m)
{
    const HWND lb = list_of(dlg);
    Lists l;
    const int32_t r = read_lists(m, &l);
    if (r < 0)
        fom_stat(r);
    // Drawing is held back while the rows are built and is switched on again at the end. Switching
    // it on repaints nothing by itself, hence the InvalidateRect there.
    SendMessageA(lb, WM_SETREDRAW, FALSE, 0);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    for (size_t pos = 0; pos < l.use.size(); ++pos) {
        const int32_t idx = l.use[pos];
        // An entry that names no module gets no row. The other rows are not disturbed, since each
        // carries its own position.
        if (idx < 0 || static_cast<size_t>(idx) >= l.mods.size())
            continue;
        char name[XM_NAMELEN];
        std::memcpy(name, l.mods[static_cast<size_t>(idx)].name, sizeof name);
        // Ends the copy even when the name fills its whole field.
        name[XM_NAMELEN - 1] = 0;
        // In a sorting list box the new row can land anywhere, so the data must go to the row
        // number returned here.
        const LRESULT row = SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (row >= 0)
            SendMessageA(lb, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(pos));
    }
    SendMessageA(lb, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(m.first, 0)), 0);
    EnableWindow(GetDlgItem(dlg, IDC_MOD_DELETEALL), !l.mods.empty() && !l.use.empty());
    // Selected in a second pass over the finished list, because in a sorting list box a row added
    // later can still shift the earlier ones.
    const auto rows = static_cast<int>(SendMessageA(lb, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        const auto pos = static_cast<size_t>(SendMessageA(lb, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        // Rows were added just for entries with a valid module index, so use[pos] needs no second
        // test here.
        if (pos < l.use.size() && l.mods[static_cast<size_t>(l.use[pos])].sel)
            SendMessageA(lb, LB_SETSEL, TRUE, row);
    }
    update_buttons(dlg);
    SendMessageA(lb, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(lb, nullptr, TRUE);
}

// ---- Load and Replace ----

struct LoadRun {
    MPB* m;
    std::vector<int32_t> plan;  // per file: the position it replaces, -1 appended
    // Index in plan of the file that comes next; load_bind counts it up.
    size_t next = 0;
};

// Called by fim_func with one file of the list at a time. It relies on the files coming in list
// order, since it finds its place in the plan by counting.
int32_t load_bind(FIFPB* pfi)
{
    auto* run = static_cast<LoadRun*>(pfi->par);
    const int32_t pos = run->next < run->plan.size() ? run->plan[run->next] : -1;
    // Counted before the load and whatever its result, so a file that fails does not shift the
    // positions of those after it.
    ++run->next;
    // A file that fails has been reported; the others still load.
    if (pos >= 0)
        load_mod(pfi->pfspec, 0, run->m->tflags, 0, pos);
    else
        load_mod(pfi->pfspec, 0, run->m->tflags, 1, 0);
    return 1;
}

// Lets the user pick files, then loads them at the end of the list or over the selected modules.
// The selection is stored first, since fill_list rebuilds the rows afterwards. Once the selector
// has delivered a file list, each way out below releases it.
void load_modules(HWND dlg, MPB& m, bool replace)
{
    store_selection(dlg, m);
    int32_t hfnlst = 0;
    char name[FSEL_PATHLEN] = "";
    IFSPB ifs{};
    ifs.flags = IFS_MULTI;
    ifs.pidx = m.source == kSourceModules ? kTypeModules : kTypeDrivers;
    // The first group with a bit set wins: flags 0x8 give 1, 0x10 gives 2, and 0x9 gives 0 because
    // its lowest bit belongs to the first group.
    ifs.xidx = (m.tflags & 0x3) ? 0 : (m.tflags & 0xC) ? 1 : (m.tflags & 0x30) ? 2 : 0;
    ifs.pfname = name;
    ifs.pfspec = &hfnlst;
    ifs.sext = FSEL_SEXT_TYPED;
    int32_t r = fim_ifsel(&ifs);
    if (r != 0 || !hfnlst) {
        // A positive result, or no file list, ends the command without a message.
        if (r < 0)
            fom_stat(r);
        return;
    }
    LoadRun run{&m, {}, 0};
    try {
        uint32_t nfiles = 0;
        // The list starts with its number of files. If the read fails nfiles stays 0, the plan is
        // empty and load_bind appends whatever it is given.
        emm_get(hfnlst, 0, 4, &nfiles);
        // The rows have not been rebuilt yet, so the list box still shows the selection the user
        // wants replaced.
        run.plan = replace ? vxk_modlist::replace_plan(selected_positions(dlg), nfiles)
                           : std::vector<int32_t>(nfiles, -1);
    } catch (const std::bad_alloc&) {
        fom_stat(EMM_ENOMEM);
        emm_rel(hfnlst);
        return;
    }
    // This call with 1 and the one with 0 below enclose the run and must stay paired.
    fim_ftf(1, 0, nullptr, 0);
    r = fim_func(hfnlst, load_bind, &run);
    fim_ftf(0, 0, nullptr, 0);
    emm_rel(hfnlst);
    if (r < 0)
        fom_stat(r);
    uint32_t size = 0;
    // Loading may have lengthened the display list. Its length is taken from the block, 4 bytes an
    // entry.
    if (m.puse_cnt && emm_size(m.huselst, &size) >= 0)
        *m.puse_cnt = static_cast<int32_t>(size / 4);
    fill_list(dlg, m);
}

// ---- Delete and Delete All ----

// Removes the module at display position pos: it is asked to end, its boxes close, its library
// goes and both lists and counters lose it. 1 when it refused to end, 0 when removed, or an error.
int32_t remove_module(MPB& m, int32_t pos, std::vector<int32_t>& pending)
{
    Lists l;
    int32_t r = read_lists(m, &l);
    if (r < 0)
        return r;
    if (pos < 0 || static_cast<size_t>(pos) >= l.use.size())
        return 0;
    const int32_t idx = l.use[static_cast<size_t>(pos)];
    if (idx < 0 || static_cast<size_t>(idx) >= l.mods.size())
        return 0;
    // A copy, since the entry is erased from l.mods further down.
    const MLE e = l.mods[static_cast<size_t>(idx)];
    // The module is asked while everything about it is still in place. Any answer but 0 is a
    // refusal, and nothing has been changed by then.
    if (xmd_call(e.hmod, e.id, XOP_EXIT, 0, nullptr) != 0)
        return 1;
    mbw_delmod(static_cast<int32_t>(e.id));
    // Must come after the last call into the module, because its code may be gone from here on.
    FreeLibrary(reinterpret_cast<HMODULE>(e.hmod));
    // This call and the erase after it belong together: the first lowers the indexes above idx,
    // the second moves the modules they name down by one.
    vxk_modlist::cut_position(l.use, pos, pending);
    l.mods.erase(l.mods.begin() + idx);
    r = vxk_store::guarded([&] {
        // Both blocks are cut to their new length and then rewritten from the copies. An empty
        // list has nothing to write.
        int32_t s = emm_resz(m.hmodlst, static_cast<uint32_t>(l.mods.size() * sizeof(MLE)), nullptr);
        if (s >= 0 && !l.mods.empty())
            s = emm_put(m.hmodlst, 0, static_cast<uint32_t>(l.mods.size() * sizeof(MLE)), l.mods.data());
        if (s >= 0)
            s = emm_resz(m.huselst, static_cast<uint32_t>(l.use.size() * 4), nullptr);
        if (s >= 0 && !l.use.empty())
            s = emm_put(m.huselst, 0, static_cast<uint32_t>(l.use.size() * 4), l.use.data());
        return s;
    });
    // The counters go down even when writing back failed, since the module itself is already gone.
    if (m.pnmod)
        --*m.pnmod;
    if (m.puse_cnt)
        *m.puse_cnt = static_cast<int32_t>(l.use.size());
    // A positive result becomes 0, because 1 is kept for a module that refused to end.
    return r < 0 ? r : 0;
}

void delete_selected(HWND dlg, MPB& m)
{
    std::vector<int32_t> pending = selected_positions(dlg);
    if (pending.empty()) {
        fom_alert(kAlertNoneSelected);
        return;
    }
    if (fom_alert(kAlertDeleteSelected) != 1)
        return;
    // Lets the modules that stay, for instance after a refusal, show up selected again.
    store_selection(dlg, m);
    // The highest position goes first, so a removal does not move those still waiting. Of {1, 4},
    // 4 is removed and 1 still names the same module.
    std::sort(pending.begin(), pending.end());
    while (!pending.empty()) {
        const int32_t pos = pending.back();
        pending.pop_back();
        const int32_t r = remove_module(m, pos, pending);
        if (r < 0)
            fom_stat(r);
        // A refusal ends the run silently, an error after its message. Either way the modules not
        // yet reached stay loaded.
        if (r != 0)
            break;
    }
    fill_list(dlg, m);
}

void delete_all(HWND dlg, MPB& m)
{
    if (fom_alert(kAlertDeleteAll) != 1)
        return;
    // Nothing waits here, so cut_position gets an empty list of pending positions.
    std::vector<int32_t> none;
    for (;;) {
        Lists l;
        int32_t r = read_lists(m, &l);
        if (r >= 0 && l.use.empty())
            break;
        // Position 0 each time, as the rest of the list moves up. The lists are read anew in each
        // round because remove_module has rewritten them.
        if (r >= 0)
            r = remove_module(m, 0, none);
        if (r < 0)
            fom_stat(r);
        if (r != 0)
            break;
    }
    vxk_events::forget_remembered(-1);
    fill_list(dlg, m);
}

// ---- Execute and Exit ----

void end_modules(HWND dlg, MPB& m, int id)
{
    m.first = static_cast<int32_t>(SendMessageA(list_of(dlg), LB_GETTOPINDEX, 0, 0));
    store_selection(dlg, m);
    m.owner.give_back();
    EndDialog(dlg, id);
}

// Runs the one selected module. A double click comes here as well as the button, so the selection
// is counted again instead of relying on the button's state.
void execute(HWND dlg, MPB& m)
{
    const std::vector<int32_t> sel = selected_positions(dlg);
    if (sel.empty()) {
        fom_alert(kAlertNoneToRun);
        return;
    }
    if (sel.size() > 1) {
        fom_alert(kAlertOneToRun);
        return;
    }
    Lists l;
    if (const int32_t r = read_lists(m, &l); r < 0) {
        fom_stat(r);
        return;
    }
    const auto pos = static_cast<size_t>(sel[0]);
    if (pos >= l.use.size() || l.use[pos] < 0 || static_cast<size_t>(l.use[pos]) >= l.mods.size())
        return;
    // Refers to the local copy, so it stays valid even if the module changes the lists while it
    // runs.
    const MLE& e = l.mods[static_cast<size_t>(l.use[pos])];
    const int32_t r = xmd_call(e.hmod, e.id, XOP_EXEC, m.source, nullptr);
    xmd_tforget();
    // An import that went through has changed the document, whatever the driver marked.
    if (r == 0 && m.source == XEXEC_IMPORT)
        dem_markchanged(0, true);
    // A result of 1 skips the refresh and keeps the dialog open. 0 refreshes and closes it, and
    // any other value refreshes and keeps it open.
    if (r != 1) {
        if (pgm_gchdoc())
            pgo_rdmark(reinterpret_cast<HWND>(intptr_t{-1}));
        evn_update(0);
    }
    if (r == 0)
        end_modules(dlg, m, IDC_MOD_EXECUTE);
}

void init_modules(HWND dlg, MPB& m)
{
    fom_formadj(dlg, -1);
    m.owner.take(dlg);
    char text[256];
    // If the string cannot be loaded, the text from the dialog template stays.
    if (m.header && LoadStringA(vxk_rt::kernel_instance(), m.header, text, sizeof text) > 0)
        SetWindowTextA(dlg, text);
    if (m.execute && LoadStringA(vxk_rt::kernel_instance(), m.execute, text, sizeof text) > 0)
        SetDlgItemTextA(dlg, IDC_MOD_EXECUTE, text);
    fill_list(dlg, m);
}

INT_PTR CALLBACK dlg_extmod(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* m = block_of<MPB>(dlg, msg, lp);
    // FALSE leaves a message without a block to the dialog manager.
    if (!m)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        init_modules(dlg, *m);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_MOD_LIST:
            if (HIWORD(wp) == LBN_SELCHANGE)
                update_buttons(dlg);
            else if (HIWORD(wp) == LBN_DBLCLK)
                execute(dlg, *m);
            return TRUE;
        case IDC_MOD_DELETE: delete_selected(dlg, *m); return TRUE;
        case IDC_MOD_DELETEALL: delete_all(dlg, *m); return TRUE;
        case IDC_MOD_LOAD: load_modules(dlg, *m, false); return TRUE;
        case IDC_MOD_REPLACE: load_modules(dlg, *m, true); return TRUE;
        case IDC_MOD_EXECUTE: execute(dlg, *m); return TRUE;
        case IDC_MOD_EXIT: end_modules(dlg, *m, IDC_MOD_EXIT); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

// ---- Set Copy Options ----

// The radio buttons and the copy type each stands for.
struct CopyButton {
    int id;
    int16_t type;
};
// The row order is not the order of the types: the third row has type 3, the fourth type 2.
// type_button and the click handler both go through this table, so a new button needs its row
// here.
constexpr CopyButton copy_buttons[] = {
    {IDC_CPY_PHYSICAL, 0}, {IDC_CPY_VIRTUAL, 1}, {IDC_CPY_PROMPT, 3}, {IDC_CPY_RETAIN, 2}};
constexpr int16_t kPrompt = 3;
constexpr int16_t kOffsetDecimals = 5;

struct CopyRun {
    explicit CopyRun(int16_t* p) : pcpspec(p) {}
    // Null when the dialog edits the setup itself; else the copy's own type goes here and the
    // prompt button acts as a check box.
    int16_t* pcpspec;
    int16_t type = 0;  // the type chosen
    // Lives as long as the dialog's run, because init_copy loads the setup's base unit into
    // MEA_BASE2 and the offsets are converted through it both ways.
    MeasureSlotGuard second_base{MEA_BASE2};
    OwnerTurn owner;
};

// A type without a button falls back to the physical one.
int type_button(int16_t type)
{
    for (const CopyButton& b : copy_buttons)
        if (b.type == type)
            return b.id;
    return IDC_CPY_PHYSICAL;
}

// Shows an offset kept in the setup's base unit in the page unit, with the decimals it needs (up
// to five).
void show_offset(HWND dlg, int id, int32_t v)
{
    vxk_form::WorkField f(kOffsetDecimals, false);
    // The value goes from the setup's base unit to MEA_BASE, and show_value brings it into the
    // page unit.
    vxk_form::show_value(dlg, id, &f.ted, mca_m(v, MEA_BASE2, MEA_BASE, 0, 0), MEA_BASE, MEA_PAGE);
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    if (char* point = std::strchr(text, '.')) {
        char* end = point + std::strlen(point);
        // Drops trailing zeros but stops behind the point: "1.50000" becomes "1.5". If no decimal
        // is left the point goes too, so "12.00000" becomes "12".
        while (end > point + 1 && end[-1] == '0')
            *--end = 0;
        if (end == point + 1)
            *point = 0;
        SetDlgItemTextA(dlg, id, text);
    }
}

// An offset typed in the page unit, in the setup's base unit.
OVR_MNUM offset_field(int id) { return OVR_MNUM{OVT_MNUM, static_cast<int16_t>(id), 0, MEA_BASE, MEA_PAGE, kOffsetDecimals, 0}; }

// The way back from show_offset: get_fields turns the typed page unit into MEA_BASE, and mca_m
// turns that into the setup's unit.
int32_t read_offset(HWND dlg, int id)
{
    OVR_MNUM o = offset_field(id);
    get_fields(dlg, &o);
    return mca_m(o.num, MEA_BASE, MEA_BASE2, 0, 0);
}

// Copies go at most 100 inches from their original either way.
bool offsets_taken(HWND dlg)
{
    // 7200 points at 72 to the inch are 100 inches, and 72 to the inch is 72000 per 1000 inches.
    const int32_t far = mca_m(7200, MEA_PIXEL, MEA_BASE, 72000, 0);  // points; the resolution per 1000 inches
    for (int id : {IDC_CPY_XOFF, IDC_CPY_YOFF}) {
        const OVR_MNUM o = offset_field(id);
        // Checked in MEA_BASE, the unit offset_field converts to, so both ends of the range must
        // be in that unit as well.
        const FHRANGE range{static_cast<int16_t>(id), -far, far};
        if (!vxk_form::check_value(dlg, &o, &range))
            return false;
    }
    return true;
}

void init_copy(HWND dlg, CopyRun& c)
{
    MMPB* mm = set_mmpb();
    fom_formadj(dlg, -1);
    c.owner.take(dlg);
    // Must come before the offsets are shown, since show_offset converts from MEA_BASE2.
    mca_mset(MEA_BASE2, mm->basem.mul, mm->basem.div);
    show_offset(dlg, IDC_CPY_XOFF, mm->cpxoff);
    show_offset(dlg, IDC_CPY_YOFF, mm->cpyoff);
    for (int id : {IDC_CPY_XUNIT, IDC_CPY_YUNIT})
        SetDlgItemTextA(dlg, id, mca_mname(MEA_PAGE));
    // A negative number in the setup is shown as 0.
    SetDlgItemInt(dlg, IDC_CPY_NUMBER, static_cast<UINT>(std::max<int16_t>(mm->cpnum, 0)), FALSE);
    c.type = mm->cpspec;
    if (c.pcpspec) {
        // At copy time the prompt is a check box of its own, set, beside the three types.
        if (c.type == kPrompt)
            c.type = 0;
        const HWND prompt = GetDlgItem(dlg, IDC_CPY_PROMPT);
        // The low four bits of a button's style are its kind; they are replaced and the rest of
        // the low word is kept. A plain BS_CHECKBOX does not switch itself, so the click handler
        // has to do it.
        SendMessageA(prompt, BM_SETSTYLE, (GetWindowLongA(prompt, GWL_STYLE) & 0xFFF0) | BS_CHECKBOX, TRUE);
        CheckDlgButton(dlg, IDC_CPY_PROMPT, BST_CHECKED);
        // Set one by one instead of by range, which leaves the prompt's check mark alone.
        for (int id : {IDC_CPY_PHYSICAL, IDC_CPY_VIRTUAL, IDC_CPY_RETAIN})
            CheckDlgButton(dlg, id, id == type_button(c.type) ? BST_CHECKED : BST_UNCHECKED);
    } else {
        VelCheckRadioButton(dlg, IDC_CPY_PHYSICAL, IDC_CPY_RETAIN, type_button(c.type));
    }
    SendMessageA(dlg, DM_SETDEFID, IDC_CPY_OK, 0);
    SetFocus(GetDlgItem(dlg, IDC_CPY_OK));
}

// Writes the dialog's values into the setup. offsets_taken must have accepted the offsets before,
// as they are not checked again here.
void take_copy(HWND dlg, CopyRun& c)
{
    MMPB* mm = set_mmpb();
    BOOL ok = FALSE;
    UINT n = GetDlgItemInt(dlg, IDC_CPY_NUMBER, &ok, FALSE);
    // An empty, unreadable or zero number counts as one copy.
    if (!ok || n == 0)
        n = 1;
    // cpnum has 16 bits with a sign, so 70000 is stored as 32767.
    mm->cpnum = static_cast<int16_t>(std::min<UINT>(n, 0x7FFF));
    mm->cpxoff = read_offset(dlg, IDC_CPY_XOFF);
    mm->cpyoff = read_offset(dlg, IDC_CPY_YOFF);
    // In the setup the chosen type, prompting included, becomes the new default.
    if (!c.pcpspec) {
        mm->cpspec = c.type;
        return;
    }
    *c.pcpspec = c.type;
    // With the prompt still checked the setup keeps its type. Unchecked, the type chosen now
    // becomes the default for later copies.
    if (IsDlgButtonChecked(dlg, IDC_CPY_PROMPT) != BST_CHECKED)
        mm->cpspec = c.type;
}

void end_copy(HWND dlg, CopyRun& c, int result)
{
    c.owner.give_back();
    EndDialog(dlg, result);
}

INT_PTR CALLBACK dlg_coptyp(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* c = block_of<CopyRun>(dlg, msg, lp);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        init_copy(dlg, *c);
        return FALSE;  // the focus is set
    case WM_CLOSE:
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // Escape sends the id of "Physical Copies Only"; it cancels.
        if (vxk_dlgkit::dismissed(msg, wp)) {
            end_copy(dlg, *c, 0);
            return TRUE;
        }
        switch (id) {
        case IDC_CPY_OK:
            if (!offsets_taken(dlg))
                return TRUE;
            take_copy(dlg, *c);
            end_copy(dlg, *c, 1);
            return TRUE;
        case IDC_CPY_CANCEL: end_copy(dlg, *c, 0); return TRUE;
        case IDC_CPY_PROMPT:
            // At copy time a click just turns the check mark over; in the setup it falls through
            // and picks a type like the other buttons.
            if (c->pcpspec) {
                CheckDlgButton(dlg, id, IsDlgButtonChecked(dlg, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
                return TRUE;
            }
            [[fallthrough]];
        case IDC_CPY_PHYSICAL:
        case IDC_CPY_VIRTUAL:
        case IDC_CPY_RETAIN:
            for (const CopyButton& b : copy_buttons)
                if (b.id == id)
                    c->type = b.type;
            // At copy time the prompt is left out, so choosing a type does not clear it.
            for (const CopyButton& b : copy_buttons)
                if (!c->pcpspec || b.id != IDC_CPY_PROMPT)
                    CheckDlgButton(dlg, b.id, b.id == id ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

// ---- the string ring of WIN32_getrsc ----

constexpr size_t kRing = 2048;
constexpr int kStringMax = 255;
char strbuf[kRing];
// Offset of the next free byte in strbuf.
size_t strnxt = 0;

}  // namespace

// ---- exported ----

int winExtMod(int32_t hmod, int32_t huse, int32_t* first_entry, uint16_t dlg_head, uint16_t dlg_exec,
              int32_t* PUSE_CNT, int32_t* PNMOD, int16_t source, int32_t tflags)
{
    // Stands in for the module counter when the caller passes none; it is worked out from the size
    // of the block.
    int32_t nmod_local = 0;
    MPB m{hmod, huse, source, dlg_head, dlg_exec, first_entry ? *first_entry : 0, tflags, PUSE_CNT,
          PNMOD ? PNMOD : &nmod_local, {}};
    if (!PNMOD) {
        uint32_t size = 0;
        if (emm_size(hmod, &size) >= 0)
            nmod_local = static_cast<int32_t>(size / sizeof(MLE));
    }
    const bool sorted = (set_mmpb()->xflags & MMPB_X_SORTMODULES) != 0;
    const INT_PTR r = DialogBoxParamA(vxk_rt::kernel_instance(),
                                      sorted ? "FFNTLOADSORT" : MAKEINTRESOURCEA(IDD_MODULES), usi_gthwnd(),
                                      dlg_extmod, reinterpret_cast<LPARAM>(&m));
    // Also covers the case where the dialog could not be opened or ended without end_modules.
    m.owner.give_back();
    if (first_entry)
        *first_entry = m.first;
    return static_cast<int>(r);
}

// Returns 1 after OK and 0 after a cancel or when the dialog could not be opened. On 0, *pcpspec
// has not been written.
int16_t fom_coptyp(int16_t* pcpspec)
{
    CopyRun c(pcpspec);
    const INT_PTR r = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_COPYOPTIONS), usi_gthwnd(),
                                      dlg_coptyp, reinterpret_cast<LPARAM>(&c));
    c.owner.give_back();
    return r == 1 ? 1 : 0;
}

INT_PTR CALLBACK dlg_fnterr(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Static, so all runs of this dialog share it and just one may be open at a time.
    static OwnerTurn owner;
    auto* pp = block_of<FHPB>(dlg, msg, lp);
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        owner.take(dlg);
        // The first override is expected to be the text with the font's name. Its type is tested
        // before the text is used; without it the field keeps what the template gave it.
        if (pp && pp->ovrlst && pp->ovrlst[0]) {
            const auto* name = static_cast<const OVR_TEXT*>(pp->ovrlst[0]);
            if (name->type == OVT_TEXT && name->ptxt)
                SetDlgItemTextA(dlg, IDC_FNTERR_NAME, name->ptxt);
        }
        if (pp && pp->defok > 0) {
            SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(pp->defok), 0);
            // With the focus set here the answer must be FALSE, or the dialog manager would move
            // it to its own first control. If the button does not exist, TRUE leaves the choice to
            // the manager.
            if (HWND b = GetDlgItem(dlg, pp->defok)) {
                SetFocus(b);
                return FALSE;
            }
        }
        return TRUE;
    }
    case WM_CLOSE:
    case WM_COMMAND:
        // Dismissed, the load is abandoned: it opens nothing and changes nothing.
        switch (vxk_dlgkit::dismissed(msg, wp) ? IDC_FNTERR_ABORT : LOWORD(wp)) {
        case IDC_FNTERR_PATH:
        case IDC_FNTERR_RETRY:
        case IDC_FNTERR_ALTERNATE:
        case IDC_FNTERR_ABORT:
            owner.give_back();
            // The id of the button is the result the caller sees; a dismissal is turned into the
            // abort button again.
            EndDialog(dlg, vxk_dlgkit::dismissed(msg, wp) ? IDC_FNTERR_ABORT : LOWORD(wp));
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK dlg_dragdrop(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    static OwnerTurn owner;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        owner.take(dlg);
        CheckDlgButton(dlg, IDC_DD_STYLES, (set_mmpb()->txtdrag & 1) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            uint32_t& flags = set_mmpb()->txtdrag;
            // Changes bit 0 and keeps the others: flags 6 with the box checked become 7.
            flags = (flags & ~1u) | (IsDlgButtonChecked(dlg, IDC_DD_STYLES) == BST_CHECKED ? 1u : 0u);
            [[fallthrough]];
        }
        // Reached from OK as well. Both end with 1, so the result does not tell the caller whether
        // the flag was stored.
        case IDCANCEL:
            owner.give_back();
            EndDialog(dlg, 1);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Fetches a dialog template (type 0) or a string (type 5) from hModule. Given presult, both return
// 1 even when the resource is missing, so the caller must test the pointer stored there for null.
intptr_t WIN32_getrsc(int16_t type, int32_t index, void* presult, HINSTANCE hModule)
{
    switch (type) {
    case 0: {
        const HRSRC res = FindResourceA(hModule, MAKEINTRESOURCEA(index), RT_DIALOG);
        void* tmpl = res ? LockResource(LoadResource(hModule, res)) : nullptr;
        // Without presult the template itself is the return value, 0 if not found. It lies in the
        // module's image and is valid as long as the module stays loaded.
        if (!presult)
            return reinterpret_cast<intptr_t>(tmpl);
        *static_cast<void**>(presult) = tmpl;
        return 1;
    }
    case 5: {
        if (!presult)
            return 0;
        char text[kStringMax + 1];
        const int n = LoadStringA(hModule, static_cast<UINT>(index), text, sizeof text);
        if (n <= 0) {
            *static_cast<char**>(presult) = nullptr;
            return 1;
        }
        const auto len = static_cast<size_t>(n);
        // A string is not split over the end of the ring. At offset 1900 a string of 200
        // characters needs 201 bytes, which would reach 2101, so it goes to offset 0. Earlier
        // strings are overwritten in this way, so a caller that needs one for long must copy it.
        if (strnxt + len + 1 > kRing)
            strnxt = 0;
        char* p = strbuf + strnxt;
        // The terminator is copied along.
        std::memcpy(p, text, len + 1);
        strnxt += len + 1;
        *static_cast<char**>(presult) = p;
        return 1;
    }
    default:
        if (presult)
            *static_cast<void**>(presult) = nullptr;
        return 0;
    }
}

// Checks one button and clears the others from first to last, both included. Ids in the range
// without a control are skipped; if check lies outside the range, all of them end up cleared.
int VelCheckRadioButton(HWND hDlg, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (GetDlgItem(hDlg, id))
            CheckDlgButton(hDlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}
