// The form handler: opens a form's dialog modeless, runs its own loop over it, turns control
// notifications into clicks on objects, applies the form's rules and keeps the owner of nested
// dialogs.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "interact/dlgkit.h"
#include "interact/formint.h"
#include "runtime/instance.h"
#include "vxk/form.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin.h"

namespace vxk_form {

State& state()
{
    static State s;
    return s;
}

}  // namespace vxk_form

using namespace vxk_form;

namespace {

// ---- the class table ----

struct ClassEntry {
    const char* name;
    int cls;
    ATOM atom;
};
std::array<ClassEntry, 10> class_table{{
    {"BUTTON", CLS_BUTTON, 0},
    {"ZqRadio", CLS_BUTTON, 0},
    {"ZqCheck", CLS_BUTTON, 0},
    {"VXTEXT", CLS_BUTTON, 0},
    {"VXBTN2", CLS_BUTTON, 0},
    {"COMBOBOX", CLS_COMBO, 0},
    {"EDIT", CLS_EDIT, 0},
    {"LISTBOX", CLS_LIST, 0},
    {"SCROLLBAR", CLS_SCROLL, 0},
    {"STATIC", CLS_STATIC, 0},
}};

void make_class_atoms()
{
    for (ClassEntry& e : class_table)
        if (!e.atom)
            e.atom = GlobalAddAtom(e.name);
}

// ---- owners of nested dialogs ----

// The owner each open form replaced; a form that found the stack full replaced none.
struct OwnerEntry {
    HWND dlg;
    HWND prev;
};
constexpr size_t kOwnerDepth = 16;
std::array<OwnerEntry, kOwnerDepth> fms_stack{};
size_t fms_count = 0;

void push_owner(HWND dlg)
{
    if (fms_count == kOwnerDepth)
        return;
    fms_stack[fms_count++] = {dlg, usi_sthwnd(dlg)};
}

// Gives back the owner the form replaced. A form closed out of order hands its predecessor to
// the form above it, so that the chain stays whole.
void pop_owner(HWND dlg)
{
    for (size_t i = fms_count; i-- > 0;) {
        if (fms_stack[i].dlg != dlg)
            continue;
        if (i + 1 == fms_count)
            usi_sthwnd(fms_stack[i].prev);
        else
            fms_stack[i + 1].prev = fms_stack[i].prev;
        std::copy(fms_stack.begin() + static_cast<ptrdiff_t>(i) + 1,
                  fms_stack.begin() + static_cast<ptrdiff_t>(fms_count), fms_stack.begin() + static_cast<ptrdiff_t>(i));
        --fms_count;
        return;
    }
}

// ---- placement ----

int clamp_inside(int v, int size, int screen) { return std::max(5, std::min(v, screen - size - 5)); }

// Places a dialog; in mode 1 the point put under the pointer is the default button's centre when
// by_default is set and there is one, else the dialog's.
void place(HWND h, int mode, bool by_default)
{
    RECT r;
    if (!GetWindowRect(h, &r))
        return;
    const int w = r.right - r.left, ht = r.bottom - r.top;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x, y;
    switch (mode) {
    case 0:
        x = (sw - w) / 2;
        y = (sh - ht) / 2;
        break;
    case 1: {
        POINT pt{};
        GetCursorPos(&pt);
        RECT c = r;
        if (by_default) {
            const LRESULT def = SendMessageA(h, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID)
                if (HWND b = GetDlgItem(h, LOWORD(def)))
                    GetWindowRect(b, &c);
        }
        x = clamp_inside(r.left + pt.x - (c.left + c.right + 1) / 2, w, sw);
        y = clamp_inside(r.top + pt.y - (c.top + c.bottom + 1) / 2, ht, sh);
        break;
    }
    case 2:
        x = y = 5;
        break;
    default:
        return;
    }
    SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- objects ----

int default_button(HWND dlg)
{
    const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? static_cast<int16_t>(LOWORD(def)) : INT32_MIN;
}

bool is_checked(HWND dlg, int16_t id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

bool is_shown(HWND c) { return (GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) != 0; }

// Condition cond on object id with mask m.
bool test(HWND dlg, int16_t cond, int16_t id, uint16_t m)
{
    if (cond == FHC_CLICKED)
        return id == state().fhClickID;
    const HWND c = GetDlgItem(dlg, id);
    if (!c)
        return false;  // a rule on a missing object does nothing
    bool all = true, any = false;
    auto combine = [&](bool v) {
        all = all && v;
        any = any || v;
    };
    if (cond <= FHC_NOTALLSTATES) {
        const bool checked = is_checked(dlg, id), disabled = !IsWindowEnabled(c);
        if (m == 0)
            return !(checked && disabled);
        if (m & (FHS_SELECTED | FHS_CROSSED | FHS_CHECKED))
            combine(checked);
        if (m & FHS_DISABLED)
            combine(disabled);
        if (m & (FHS_OUTLINED | FHS_SHADOWED))
            all = false;  // never set
        switch (cond) {
        case FHC_ALLSTATES: return all;
        case FHC_ANYSTATE: return any;
        case FHC_NOSTATE: return !any;
        default: return !all;
        }
    }
    if (m == 0)
        return true;
    if (m & (FHF_SELECTABLE | FHF_EDITABLE))
        combine(IsWindowEnabled(c) != 0);
    if (m & FHF_HIDDEN)
        combine(!is_shown(c));
    if (m & FHF_DEFAULT)
        combine(default_button(dlg) == id);
    switch (cond) {
    case FHC_ANYFLAG: return any;
    case FHC_NOFLAG: return !any;
    default: return all;
    }
}

void set_check(HWND dlg, int16_t id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Command cmd on object id with mask m.
void command(HWND dlg, int16_t cmd, int16_t id, uint16_t m)
{
    const HWND c = GetDlgItem(dlg, id);
    if (!c)
        return;
    const bool check = (m & (FHS_SELECTED | FHS_CROSSED | FHS_CHECKED)) != 0;
    const bool enable = (m & (FHF_SELECTABLE | FHF_EDITABLE)) != 0;
    switch (cmd) {
    case FHC_SETSTATE:
        if (check)
            set_check(dlg, id, true);
        if (m & FHS_DISABLED)
            EnableWindow(c, FALSE);
        break;
    case FHC_CLRSTATE:
        if (check)
            set_check(dlg, id, false);
        if (m & FHS_DISABLED)
            EnableWindow(c, TRUE);
        break;
    case FHC_TGLSTATE:
        if (check)
            set_check(dlg, id, !is_checked(dlg, id));
        if (m & FHS_DISABLED)
            EnableWindow(c, !IsWindowEnabled(c));
        break;
    case FHC_SETFLAG:
        if (enable)
            EnableWindow(c, TRUE);
        if (m & FHF_HIDDEN)
            ShowWindow(c, SW_HIDE);
        if (m & FHF_DEFAULT)
            SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(static_cast<uint16_t>(id)), 0);
        break;
    case FHC_CLRFLAG:
        if (enable)
            EnableWindow(c, FALSE);
        if (m & FHF_HIDDEN)
            ShowWindow(c, SW_SHOW);
        break;
    case FHC_TGLFLAG:
        if (enable)
            EnableWindow(c, !IsWindowEnabled(c));
        if (m & FHF_HIDDEN)
            ShowWindow(c, is_shown(c) ? SW_HIDE : SW_SHOW);
        break;
    case FHC_CLICK:
        simulate_click(dlg, id, m == 2 ? 2 : 1);
        break;
    default:
        break;
    }
}

// Walks a rule list up to its end entry.
void run_rules(HWND dlg, const FHOMR* list)
{
    if (!list)
        return;
    for (size_t i = 0; list[i].cond != FHOMR_END; ++i) {
        const FHOMR& e = list[i];
        int16_t cmd = e.cond, obj = e.srcobj;
        uint16_t op = static_cast<uint16_t>(e.srcop);
        if (e.cond >= FHC_ALLSTATES && e.cond <= FHC_CLICKED) {
            if (!test(dlg, e.cond, e.srcobj, static_cast<uint16_t>(e.srcop)))
                continue;
            cmd = e.cmd;
            obj = e.dstobj;
            op = e.dstop;
        }
        if (cmd == FHC_STOP)
            return;
        if (cmd == FHC_SKIP) {
            // Forward only, and never past the end entry: a backward skip would loop for ever.
            for (int16_t k = 0; k < obj && list[i + 1].cond != FHOMR_END; ++k)
                ++i;
            continue;
        }
        command(dlg, cmd, obj, op);
    }
}

// A click on object id with n clicks; true when it exited the form or called psel.
bool click(HWND dlg, FHPB* pp, int16_t id, int16_t n)
{
    State& st = state();
    st.fhClickID = id;
    const bool sel = in_list(pp->sellst, id);
    if (sel)
        select_call(dlg, pp, id, n);
    const bool exited = exit_test(dlg, pp, id);
    run_rules(dlg, pp->omrlst);
    st.fhClickID = -1;
    return exited || sel;
}

// A button of a radio group of the overlays is made the only one checked in that group.
void radio_group(HWND dlg, const FHPB* pp, int16_t id)
{
    if (!pp->ovrlst)
        return;
    for (void** p = pp->ovrlst; *p; ++p) {
        // Overlays differ in kind and alignment: only the leading type may be read from any of them.
        const int16_t* buttons = nullptr;
        switch (*static_cast<const uint16_t*>(*p)) {
        case OVT_RBUT: buttons = static_cast<const OVR_RBUT*>(*p)->poblst; break;
        case OVT_XRBUT: buttons = static_cast<const OVR_XRBUT*>(*p)->poblst; break;
        default: continue;
        }
        if (!in_list(buttons, id))
            continue;
        for (const int16_t* b = buttons; *b != -1; ++b)
            set_check(dlg, *b, *b == id);
        return;
    }
}

void init_dialog(HWND dlg, FHPB* pp)
{
    State& st = state();
    st.dlg = dlg;
    place(dlg, set_mmpb()->formpos, false);
    st.fhActive = 1;
    fill_overlays(dlg, pp);
    fill_lists(dlg, pp);
    write_units(dlg, pp);
    run_rules(dlg, pp->omropen);
    if (pp->defok != -1)
        SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(static_cast<uint16_t>(pp->defok)), 0);
}

INT_PTR command_message(HWND dlg, FHPB* pp, WPARAM wp, LPARAM lp)
{
    const HWND ctl = reinterpret_cast<HWND>(lp);
    if (!ctl)
        return FALSE;
    const auto id = static_cast<int16_t>(LOWORD(wp));
    const int code = HIWORD(wp);
    switch (class_of(ctl)) {
    case CLS_BUTTON:
        radio_group(dlg, pp, id);
        if (code == BN_CLICKED)
            click(dlg, pp, id, 1);
        else if (code == BN_DOUBLECLICKED)
            click(dlg, pp, id, 2);
        return TRUE;
    case CLS_COMBO:
        if (code == CBN_SELCHANGE) {
            const LRESULT s = SendMessageA(ctl, CB_GETCURSEL, 0, 0);
            if (s != CB_ERR)
                click(dlg, pp, static_cast<int16_t>(id + s), 1);
        }
        return TRUE;
    case CLS_LIST:
        return list_notify(dlg, pp, id, code) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

INT_PTR scroll_message(HWND dlg, FHPB* pp, WPARAM wp, LPARAM lp)
{
    const HWND ctl = reinterpret_cast<HWND>(lp);
    const int what = LOWORD(wp);
    if (!ctl || !pp->sldlst || (what != SB_LINEUP && what != SB_LINEDOWN))
        return FALSE;
    const int id = GetDlgCtrlID(ctl);
    for (const FHSLD* l = pp->sldlst; l->up >= 0; ++l) {
        if (l->poblst && l->poblst[0] == id) {
            select_call(dlg, pp, what == SB_LINEUP ? l->up : l->down, 1);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK form_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    State& st = state();
    FHPB* pp = st.pfp;
    if (msg == WM_INITDIALOG) {
        if (!pp || st.dlg)
            return TRUE;
        init_dialog(dlg, pp);
        if (pp->defedobj >= 1) {
            if (HWND f = GetDlgItem(dlg, pp->defedobj)) {
                vxk_dlgkit::give_focus(dlg, f);
                if (class_of(f) == CLS_EDIT)
                    SendMessageA(f, EM_SETSEL, 0, -1);
                return FALSE;  // the focus is set
            }
        }
        return vxk_dlgkit::focus_default(dlg) ? FALSE : TRUE;
    }
    // Only the innermost form's dialog works on the current block; an outer one waits.
    if (!pp || dlg != st.dlg)
        return FALSE;
    // Escape, the close box and Alt+F4 do what the form's cancel exit does (its button may be
    // hidden); a form without one stays. Escape must not reach a control that has its id.
    if (vxk_dlgkit::dismissed(msg, wp)) {
        if (pp->defcancel > 0)
            click(dlg, pp, pp->defcancel, 1);
        return TRUE;
    }
    switch (msg) {
    case WM_KEYDOWN:
        if (pp->pkey) {
            const int16_t obj = pp->pkey(static_cast<int16_t>(wp));
            if (obj != -1)
                PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(obj), BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dlg, obj)));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        return command_message(dlg, pp, wp, lp);
    case WM_VSCROLL:
    case WM_HSCROLL:
        return scroll_message(dlg, pp, wp, lp);
    default:
        return FALSE;
    }
}

// Whether hwnd is the dialog, one of its controls or a pop-up of one (a combo box's list).
bool belongs(HWND dlg, HWND hwnd)
{
    for (int depth = 0; hwnd && depth < 64; ++depth, hwnd = GetParent(hwnd))
        if (hwnd == dlg)
            return true;
    return false;
}

// The click filter of the form's loop: presses outside the dialog are swallowed, and so is a
// posted mouse activation (with a beep when it is meant for another window).
bool swallowed(HWND dlg, const MSG& m)
{
    switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK: {
        RECT r;
        GetWindowRect(dlg, &r);
        return !PtInRect(&r, m.pt) && !belongs(dlg, m.hwnd);
    }
    case WM_MOUSEACTIVATE:
        if (reinterpret_cast<HWND>(m.wParam) != dlg)
            MessageBeep(0);
        return true;
    default:
        return false;
    }
}

LPCSTR template_name(const FHPB* pp) { return pp->tridx == -1 ? nullptr : MAKEINTRESOURCEA(pp->tridx); }

void open_form(FHPB* pp)
{
    const HWND owner = usi_gthwnd();
    HWND dlg = nullptr;
    if (pp->tridx != -1)
        dlg = CreateDialogParamA(vxk_rt::kernel_instance(), template_name(pp), owner, form_proc, 0);
    else if (pp->tree)
        dlg = CreateDialogIndirectParamA(vxk_rt::kernel_instance(), static_cast<LPCDLGTEMPLATEA>(pp->tree), owner,
                                         form_proc, 0);
    pp->tree = dlg;
    if (!dlg)
        return;
    ShowWindow(dlg, SW_SHOWNORMAL);
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
    push_owner(dlg);
}

int16_t run_form(FHPB* pp, HWND dlg)
{
    State& st = state();
    st.form_exit = 0;
    // The form runs until it exits, also when it was opened by a call of its own.
    st.fhActive = 1;
    fill_overlays(dlg, pp);
    fill_lists(dlg, pp);
    const vxk_dlgkit::OwnersWait waiting(dlg);
    if (!vxwin_announce_dialog(dlg, vxk_rt::kernel_instance(), template_name(pp))) {
        // Nobody is there to answer: the form ends as cancelled.
        st.fhActive = 0;
        return pp->defcancel > 0 ? pp->defcancel : 0;
    }
    MSG m;
    while (st.form_exit == 0 && IsWindow(dlg)) {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;  // the application quits: the form answers 0
        if (swallowed(dlg, m))
            continue;
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return static_cast<int16_t>(st.form_exit);
}

int16_t run_mode(FHPB* pp)
{
    State& st = state();
    const HWND dlg = static_cast<HWND>(pp->tree);
    switch (pp->mode) {
    case FHM_RUN: {
        pp->mode = FHM_OPEN;
        fom_fhand(pp);
        pp->mode = FHM_LOOP;
        const int16_t r = fom_fhand(pp);
        pp->mode = FHM_CLOSE;
        fom_fhand(pp);
        pp->mode = FHM_RUN;
        return r;
    }
    case FHM_OPEN:
        st.dlg = nullptr;
        open_form(pp);
        return 0;
    case FHM_LOOP:
        return dlg && IsWindow(dlg) ? run_form(pp, dlg) : 0;
    case FHM_CLOSE:
        if (!dlg)
            return 0;
        if (IsWindow(dlg))
            DestroyWindow(dlg);
        pop_owner(dlg);
        return 0;
    case FHM_REFILL:
        if (dlg && IsWindow(dlg)) {
            fill_overlays(dlg, pp);
            UpdateWindow(dlg);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

namespace vxk_form {

int class_of(HWND ctl)
{
    char name[64] = "";
    if (!ctl || !GetClassNameA(ctl, name, sizeof name))
        return CLS_OTHER;
    make_class_atoms();
    const ATOM a = GlobalFindAtom(name);
    if (!a)
        return CLS_OTHER;
    for (const ClassEntry& e : class_table)
        if (e.atom == a)
            return e.cls;
    return CLS_OTHER;
}

bool in_list(const int16_t* list, int16_t id)
{
    if (!list)
        return false;
    for (; *list != -1; ++list)
        if (*list == id)
            return true;
    return false;
}

bool exit_test(HWND dlg, FHPB* pp, int16_t id)
{
    bool keep;
    if (pp->defok != -1 ? id == pp->defok : id == default_button(dlg))
        keep = true;
    else if (pp->defcancel != -1 && id == pp->defcancel)
        keep = false;
    else if (in_list(pp->exlst, id))
        keep = true;
    else
        return false;
    if (keep && !check_values(dlg, pp))
        return false;
    if (keep)
        copy_back(dlg, pp);
    // Object 0 cannot end the form: 0 is what a running form's exit reads.
    State& st = state();
    st.form_exit = static_cast<uint16_t>(id);
    if (st.form_exit != 0)
        st.fhActive = 0;
    return st.form_exit != 0;
}

}  // namespace vxk_form

int16_t fom_fhand(FHPB* pp)
{
    if (!pp)
        return 0;
    State& st = state();
    const State saved = st;
    st.pfp = pp;
    st.dlg = static_cast<HWND>(pp->tree);
    st.fhClickID = -1;
    int16_t r = 0;
    try {
        r = run_mode(pp);
    } catch (...) {
        r = 0;
    }
    st = saved;
    return r;
}

void fom_formadj(HWND hform, int16_t place_mode)
{
    if (!hform)
        return;
    place(hform, place_mode < 0 ? set_mmpb()->formpos : place_mode, true);
}

int16_t fom_factive() { return state().fhActive; }

char* fom_frstr(int16_t sidx)
{
    static char buf[256];
    buf[0] = 0;
    if (LoadStringA(vxk_rt::kernel_instance(), static_cast<UINT>(static_cast<uint16_t>(sidx)), buf, sizeof buf) <= 0)
        buf[0] = 0;
    return buf;
}

void fom_init(int16_t, int16_t) { make_class_atoms(); }

int16_t fom_txtedit(TED*, int16_t, int16_t) { return 0; }
void fom_image(int16_t, ORD*) {}
void fom_ximage(void*, int16_t, ORD*) {}
int16_t fom_chrtab(char*, int16_t) { return 7; }
