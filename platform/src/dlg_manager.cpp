// The dialog manager: dialogs made from templates (the "#32770" class and any class whose
// procedure ends in DefDlgProc), modal loops, the default handling of dialogs, the keyboard
// interface (IsDialogMessage: Tab, arrows within groups, mnemonics, Enter and Escape) and the
// dialog-item helpers.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "ctl_internal.h"
#include "dlg_internal.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace vxwin::dlg {
namespace {

using ctl::mnemonic;
using win::Window;
using ctl::window_text;

// What the dialog manager keeps for each dialog beside the program's DWL_ values.
struct Dialog {
    HFONT font = nullptr;
    // True when make_font created the font for this dialog; WM_NCDESTROY then deletes it. The
    // shared fonts from ui_font and system_font must not be deleted.
    bool own_font = false;
    // Pixel size of the font's base units; 4 horizontal or 8 vertical dialog units make one of
    // them.
    SIZE units{4, 8};
    HWND focus = nullptr;  // the control to give the focus back to on activation
    int def_id = 0;        // DM_SETDEFID; 0: the first default push button
    bool modal = false;
    // Set by EndDialog and read by the modal loop, which stops on it; result counts only once this
    // is set.
    bool ended = false;
    INT_PTR result = 0;
    win::ModalWait wait;  // what waits while it runs modal, and where it returns
};

// A pointer to an entry stays good while other dialogs come and go, but WM_NCDESTROY erases the
// entry. Code that runs a program's procedure in between has to look it up again, as run_modal
// does after its loop.
std::unordered_map<HWND, std::unique_ptr<Dialog>>& dialogs() {
    static std::unordered_map<HWND, std::unique_ptr<Dialog>> map;
    return map;
}

Dialog* find_dialog(HWND h) {
    auto it = dialogs().find(h);
    return it == dialogs().end() ? nullptr : it->second.get();
}

// Makes the entry on first use, so a dialog window that create_dialog did not build also gets one,
// with units of 4 by 8 and not modal.
Dialog& dialog_of(HWND h) {
    auto& slot = dialogs()[h];
    if (!slot) slot = std::make_unique<Dialog>();
    return *slot;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
// With a message, the control can answer for that very key; without one, the question is what kind
// of control it is.
UINT dlg_code(HWND h, const MSG* m = nullptr) {
    return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)));
}

// By the control's own style, as the dialog's may still be hidden (the first field is chosen
// before the dialog shows).
bool usable(HWND h) { return (style_of(h) & WS_VISIBLE) && IsWindowEnabled(h); }

// The dialog's child that holds h (h itself for a direct child).
HWND direct_child(HWND dlg, HWND h) {
    while (h && GetParent(h) != dlg) {
        if (!(style_of(h) & WS_CHILD)) return nullptr;
        h = GetParent(h);
    }
    return h;
}

// A snapshot in sibling order, which is also the tab order. Callers send messages while they go
// through it, and these could change the live chain.
std::vector<HWND> children(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// The default push button's id: the one set by DM_SETDEFID, else the template's.
int default_id(HWND dlg) {
    // An existing entry answers alone, even with 0; the search below is for windows that have no
    // entry. create_dialog has filled def_id by the same search.
    if (Dialog* d = find_dialog(dlg)) return d->def_id;
    for (HWND c : children(dlg))
        if (dlg_code(c) & DLGC_DEFPUSHBUTTON) return ctl::control_id(c);
    return 0;
}

// The push button that holds the focus looks like the default one; else the default one does.
void show_default(HWND dlg, HWND focus) {
    const HWND f = focus ? direct_child(dlg, focus) : nullptr;
    const int id = f && (dlg_code(f) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? ctl::control_id(f) : default_id(dlg);
    for (HWND c : children(dlg)) {
        // The code is read before any change, so a button is switched at most once in a pass.
        const UINT code = dlg_code(c);
        const int cid = ctl::control_id(c);
        if ((code & DLGC_DEFPUSHBUTTON) && cid != id) SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if ((code & DLGC_UNDEFPUSHBUTTON) && cid == id) SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

// Records the id first, because show_default falls back to it when no push button has the focus.
void set_default(HWND dlg, int id) {
    dialog_of(dlg).def_id = id;
    show_default(dlg, GetFocus());
}

// Gives a control the focus as the keyboard does: edits get their text selected.
void focus_control(HWND dlg, HWND c) {
    if (!c) return;
    SetFocus(c);
    if (dlg_code(c) & DLGC_HASSETSEL) SendMessageA(c, EM_SETSEL, 0, -1);
    // Remembered so that restore_focus can return here after the dialog has been inactive.
    if (Dialog* d = find_dialog(dlg)) d->focus = c;
}

void restore_focus(HWND dlg) {
    Dialog* d = find_dialog(dlg);
    HWND c = d ? d->focus : nullptr;
    // The remembered control may since have been destroyed, moved elsewhere, hidden or disabled;
    // the first tab stop then takes its place.
    if (!c || !IsWindow(c) || !IsChild(dlg, c) || !usable(c)) c = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (c) SetFocus(c);
}

// Sends the command a click would give. A disabled control gives a beep and no command, while a
// missing one still gives the command, so Escape works in a dialog without a Cancel button. The
// send is synchronous: the dialog may be gone on return.
void press(HWND dlg, int id) {
    const HWND c = GetDlgItem(dlg, id);
    if (c && !IsWindowEnabled(c)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
}

// The first control of the group that holds c (the one with WS_GROUP at or before it).
HWND group_head(HWND dlg, HWND c) {
    HWND head = c;
    for (HWND p = c; p; p = GetWindow(p, GW_HWNDPREV)) {
        head = p;
        if (style_of(p) & WS_GROUP) break;
    }
    (void)dlg;
    return head;
}

// Where Tab goes from `from`: radio buttons of one group are one stop, entered at the checked one.
HWND tab_target(HWND dlg, HWND from, bool back) {
    const HWND start = from ? direct_child(dlg, from) : nullptr;
    HWND next = GetNextDlgTabItem(dlg, start, back);
    // Leaving a radio button skips the other tab stops of its own group, so one Tab passes the
    // whole group.
    if (start && (dlg_code(start) & DLGC_RADIOBUTTON)) {
        const HWND head = group_head(dlg, start);
        // The search goes round in a circle. If start is no tab stop itself, it is not met again,
        // and the guard ends a search that cannot leave the group.
        for (size_t guard = 0; next && next != start && group_head(dlg, next) == head && guard < 0x10000; ++guard)
            next = GetNextDlgTabItem(dlg, next, back);
    }
    if (next && (dlg_code(next) & DLGC_RADIOBUTTON)) {
        const HWND head = group_head(dlg, next);
        // Looks through the group for the checked button, up to the next WS_GROUP. With none
        // checked, the tab stop already found is used.
        for (HWND c = head; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c != head && (style_of(c) & WS_GROUP)) break;
            if ((dlg_code(c) & DLGC_RADIOBUTTON) && usable(c) && SendMessageA(c, BM_GETCHECK, 0, 0)) return c;
        }
    }
    return next;
}

// Alt+letter or a letter a control does not take: the control whose label has that mnemonic.
bool do_mnemonic(HWND dlg, BYTE ch) {
    const BYTE want = cp1252_toupper(ch);
    const std::vector<HWND> list = children(dlg);
    const HWND focus = direct_child(dlg, GetFocus());
    // From the control after the focus on, so that repeated letters cycle.
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == focus) start = i + 1;
    for (size_t k = 0; k < list.size(); ++k) {
        // With five controls and the focus on index 2, the order is 3, 4, 0, 1, 2, so the focused
        // control comes last.
        const HWND c = list[(start + k) % list.size()];
        const UINT code = dlg_code(c);
        // A disabled label still passes, as it only leads to the control after it.
        if (!usable(c) && !(code & DLGC_STATIC)) continue;
        if (!IsWindowVisible(c)) continue;
        if (mnemonic(window_text(c)) != want) continue;
        if (code & DLGC_STATIC) {
            // A label gives the focus to the next control that takes it.
            if (style_of(c) & SS_NOPREFIX) continue;
            for (HWND n = GetWindow(c, GW_HWNDNEXT); n; n = GetWindow(n, GW_HWNDNEXT)) {
                if (!usable(n) || (dlg_code(n) & DLGC_STATIC)) continue;
                focus_control(dlg, n);
                return true;
            }
            return true;
        }
        if (code & DLGC_BUTTON) {
            const UINT type = style_of(c) & BS_TYPEMASK;
            // A push button is pressed without getting the focus; the other buttons get the focus
            // first and then a click, which lets check boxes and radio buttons change their own
            // state.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                press(dlg, ctl::control_id(c));
            } else {
                focus_control(dlg, c);
                if (type != BS_GROUPBOX) SendMessageA(c, BM_CLICK, 0, 0);
            }
            return true;
        }
        focus_control(dlg, c);
        return true;
    }
    return false;
}

// The top-level window holding h.
HWND top_of(HWND h) {
    Window* w = win::window_from_handle(h);
    w = win::top_level_of(w);
    return w ? w->handle : nullptr;
}

// Null means that the caller has to choose a font. This covers a template without one and a point
// value of 0x7FFF.
HFONT make_font(const Template& t) {
    if (!t.has_font || t.point == 0x7FFF) return nullptr;
    // Points to pixels at 96 per inch: 8 points give -11. The minus sign asks for character height
    // rather than cell height.
    const int height = -MulDiv(t.point, 96, 72);
    return CreateFontA(height, 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       t.face.c_str());
}

// Without a font in the template, dialogs use the bold system font, as Windows does.
HFONT system_font() {
    static HFONT f = CreateFontA(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "System");
    return f;
}

// Builds the window and its controls from a template, sends WM_INITDIALOG, and shows the result
// only if it is modeless and visible; run_modal shows modal ones. Returns null if the template,
// the window or a control fails, or if the dialog is destroyed on the way.
HWND create_dialog(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                   bool modal) {
    Template t;
    if (!parse_template(data, size, t)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HFONT font = make_font(t);
    const bool own_font = font != nullptr;
    // A template that names a font make_font does not supply gets the shared UI font; one without
    // a font entry gets the system font.
    if (!font) font = t.has_font ? win::ui_font(false) : system_font();
    const SIZE units = ctl::font_base_units(font);
    // With base units of 6 by 13, a width of 50 becomes 75 pixels and a height of 14 becomes 23,
    // as MulDiv rounds 22.75.
    auto px = [&](short v, bool horizontal) { return MulDiv(v, horizontal ? units.cx : units.cy, horizontal ? 4 : 8); };

    DWORD style = t.style;
    DWORD ex = t.ex_style;
    if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
    // A dialog used as a control in another one loses its caption and popup styles, and
    // WS_EX_CONTROLPARENT marks it as a holder of controls.
    if (style & DS_CONTROL) {
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        ex |= WS_EX_CONTROLPARENT;
    }
    const bool child = (style & WS_CHILD) != 0;
    RECT r{0, 0, px(t.cx, true), px(t.cy, false)};
    // The template gives the client area: a menu bar comes on top of it, not out of it.
    const bool with_menu = !t.menu.empty() && !child && win::menu_hooks().load_menu;
    AdjustWindowRectEx(&r, style, with_menu, ex);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The adjusted left and top are zero or negative, so adding them puts the client area, not the
    // frame, at the template's position.
    int x = px(t.x, true) + r.left, y = px(t.y, false) + r.top;
    HWND owner = parent;
    if (!child) {
        // A control may be passed as the parent; the owner has to be the top-level window that
        // holds it.
        if (owner) owner = top_of(owner);
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (style & DS_CENTER) {
            // A hidden or minimised owner is no use for centring, so the screen is used instead. A
            // 200 pixel wide dialog on a 640 pixel screen then starts at 220.
            if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
            x = around.left + (around.right - around.left - w) / 2;
            y = around.top + (around.bottom - around.top - h) / 2;
        } else if (owner && !(style & DS_ABSALIGN)) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
        // Kept on the screen.
        x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
        y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    }
    const LPCSTR cls = t.cls.empty() ? WC_DIALOG : t.cls.c_str();
    const DWORD visible = style & WS_VISIBLE;
    // A menu named by the template comes from the menu layer, when there is one.
    HMENU menu = nullptr;
    if (!t.menu.empty() && !child && win::menu_hooks().load_menu) {
        // A menu name such as "#12" stands for the numeric resource 12.
        const LPCSTR name = t.menu[0] == '#' ? MAKEINTRESOURCE(std::atoi(t.menu.c_str() + 1)) : t.menu.c_str();
        menu = win::menu_hooks().load_menu(instance, name);
    }
    // Created hidden whatever the template says, so that the controls and WM_INITDIALOG are done
    // before anything shows. The original wish is kept in visible.
    const HWND dlg = CreateWindowExA(ex, cls, t.caption.c_str(), style & ~WS_VISIBLE, x, y, w, h, owner, menu,
                                     instance, reinterpret_cast<LPVOID>(param));
    if (!dlg) {
        if (own_font) DeleteObject(font);
        return nullptr;
    }
    // From here on WM_NCDESTROY cleans up, font included, so the later failure paths need no
    // DeleteObject.
    Dialog& d = dialog_of(dlg);
    d.font = font;
    d.own_font = own_font;
    d.units = units;
    d.modal = modal;
    // Set after creation, so the program's procedure does not see WM_CREATE and other creation
    // messages; DefDlgProcA handles these by itself.
    SetWindowLongA(dlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (t.has_font) SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const ItemTemplate& it : t.items) {
        // Fields with a plain border get the sunken one of Windows 95 dialogs.
        DWORD item_style = it.style, item_ex = it.ex_style;
        if ((item_style & WS_BORDER) && (lstrcmpiA(it.cls.c_str(), "EDIT") == 0 || lstrcmpiA(it.cls.c_str(), "LISTBOX") == 0)) {
            item_style &= ~WS_BORDER;
            item_ex |= WS_EX_CLIENTEDGE;
        }
        const HWND c = CreateWindowExA(item_ex | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(),
                                       item_style | WS_CHILD, px(it.x, true), px(it.y, false), px(it.cx, true),
                                       px(it.cy, false), dlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)),
                                       instance, nullptr);
        // Creating a control can run program code that destroys the dialog, so the window is
        // tested before it is used further.
        if (!IsWindow(dlg)) return nullptr;
        if (!c) {
            // With DS_NOFAILCREATE a control that cannot be made is left out, and the dialog goes
            // on without it.
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(dlg);
            return nullptr;
        }
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // Done before WM_INITDIALOG, so that the procedure can ask for the default id or replace it
    // with DM_SETDEFID.
    for (HWND c : children(dlg))
        if (dlg_code(c) & DLGC_DEFPUSHBUTTON) {
            d.def_id = ctl::control_id(c);
            break;
        }
    const HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    d.focus = first;
    if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
        if (Dialog* dd = find_dialog(dlg)) {
            // Chosen again after WM_INITDIALOG, because the procedure may have disabled or hidden
            // the first choice. It is only noted here; restore_focus sets it when the dialog is
            // shown or activated.
            HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE);
            dd->focus = f;
            if (f && (dlg_code(f) & DLGC_HASSETSEL)) SendMessageA(f, EM_SETSEL, 0, -1);
        }
    } else if (IsWindow(dlg)) {
        // The procedure set the focus itself (or wants none): keep what it chose.
        if (Dialog* dd = find_dialog(dlg)) {
            const HWND f = GetFocus();
            dd->focus = f && IsChild(dlg, f) ? f : nullptr;
        }
    }
    if (!IsWindow(dlg)) return nullptr;
    // EndDialog may have been called from within WM_INITDIALOG; such a dialog must not appear.
    if (visible && !modal && !dialog_of(dlg).ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
        // A child window is not activated, so no WM_ACTIVATE comes to set the focus.
        if (child) restore_focus(dlg);
    }
    return dlg;
}

// Shows the test hook a dialog whose modal loop starts; false when nobody is there to answer it
// (headless without a hook): the dialog is then to be cancelled.
bool announce(HWND dlg, HWND owner, HINSTANCE instance, LPCSTR name) {
    const std::string caption = window_text(dlg);
    if (win::unattended()) {
        std::fprintf(stderr, "vxwin: dialog \"%s\" cancelled (unattended)\n", cp1252_to_utf8(caption).c_str());
        return false;
    }
    // The caption pointer belongs to a local string and holds for the length of the hook call; a
    // hook that needs it longer has to copy it.
    VxDialogInfo info{VX_DIALOG_BOX, dlg, owner, caption.c_str(), nullptr, 0, instance, name};
    win::notify_dialog_opened(info);
    return true;
}

// Creates the dialog, runs its loop until finished, then gives the owner back and destroys the
// window. Returns EndDialog's value, -1 if the dialog could not be made, and 0 if it went away
// without EndDialog.
INT_PTR run_modal(HINSTANCE instance, LPCSTR name, const void* data, size_t size, HWND parent, DLGPROC proc,
                  LPARAM param) {
    HWND owner = parent ? top_of(parent) : nullptr;
    // Read before the new dialog exists, as creating it may change the active window.
    const HWND came_from = win::active_modal_dialog();
    const HWND dlg = create_dialog(instance, data, size, owner, proc, param, true);
    if (!dlg) return -1;
    Dialog* d = find_dialog(dlg);
    // A dialog ended during WM_INITDIALOG makes nobody wait, and its loop is skipped below.
    if (d && !d->ended) d->wait = win::begin_modal_wait(owner, came_from);
    // Looks the entry up each time, since the dialog can be destroyed while its loop runs.
    auto finished = [&] {
        Dialog* dd = find_dialog(dlg);
        return !IsWindow(dlg) || !dd || dd->ended;
    };
    if (!finished()) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetActiveWindow(dlg);
        restore_focus(dlg);
        UpdateWindow(dlg);
        if (!announce(dlg, owner, instance, name)) {
            // The procedure gets the chance to cancel in its own way; if it ignores the command,
            // EndDialog does it, so an unattended run does not hang.
            press(dlg, IDCANCEL);
            if (!finished()) EndDialog(dlg, IDCANCEL);
        }
        win::run_modal_loop(finished, MSGF_DIALOGBOX, [dlg](MSG* m) { return IsWindow(dlg) && IsDialogMessageA(dlg, m); });
    }
    d = find_dialog(dlg);
    const INT_PTR result = d && d->ended ? d->result : 0;
    win::ModalWait wait;
    if (d) {
        // EndDialog has normally released the wait already; this covers a loop that was left
        // without it.
        win::release_modal_wait(d->wait);
        // Copied out, because DestroyWindow erases the entry that holds it while the return window
        // is still to be found.
        wait = d->wait;
    } else {
        wait.owner = owner;
    }
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (const HWND back = win::modal_return_window(wait)) SetActiveWindow(back);
    return result;
}

// A named dialog resource and its size.
const void* find_template(HINSTANCE instance, LPCSTR name, size_t* size) {
    // On failure *size stays as the caller set it.
    const HRSRC res = FindResourceA(instance, name, RT_DIALOG);
    if (!res) return nullptr;
    *size = SizeofResource(instance, res);
    return LockResource(LoadResource(instance, res));
}

// A template from memory carries no size; it is read up to this bound.
constexpr size_t kMemoryTemplateBound = 0x40000;

}  // namespace
}  // namespace vxwin::dlg

using namespace vxwin;
using namespace vxwin::dlg;

HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    size_t size = 0;
    const void* data = find_template(hInstance, lpTemplateName, &size);
    if (!data) return nullptr;
    return create_dialog(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return create_dialog(hInstance, lpTemplate, kMemoryTemplateBound, hWndParent, lpDialogFunc, dwInitParam, false);
}

// A missing template gives -1, the same answer as a dialog that could not be created, so 0 stays
// free for a dialog destroyed without a result.
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    size_t size = 0;
    const void* data = find_template(hInstance, lpTemplateName, &size);
    if (!data) return -1;
    return run_modal(hInstance, lpTemplateName, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!hDialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return run_modal(hInstance, nullptr, hDialogTemplate, kMemoryTemplateBound, hWndParent, lpDialogFunc, dwInitParam);
}

// For dialogs whose loop is run by someone else. FALSE means a bad handle or nobody there to
// answer; cancelling is left to the caller.
BOOL vxwin_announce_dialog(HWND hDlg, HINSTANCE hInstance, LPCSTR lpTemplateName) {
    if (!IsWindow(hDlg)) return FALSE;
    return announce(hDlg, GetWindow(hDlg, GW_OWNER), hInstance, lpTemplateName) ? TRUE : FALSE;
}

// Marks the dialog as ended and hides it without destroying it. run_modal destroys a modal one
// after its loop; the owner of a modeless one has to do so itself.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    if (!IsWindow(hDlg)) return FALSE;
    Dialog& d = dialog_of(hDlg);
    d.ended = true;
    d.result = nResult;
    // The windows that waited come back before the dialog goes, and activation returns to the
    // one the user came from, not to whatever window the hiding would pick.
    if (d.modal) {
        win::release_modal_wait(d.wait);
        // Activation moves only if this dialog still has it, so a window the user has gone to
        // meanwhile is not disturbed.
        if (GetActiveWindow() == hDlg)
            if (const HWND back = win::modal_return_window(d.wait)) SetActiveWindow(back);
    }
    ShowWindow(hDlg, SW_HIDE);
    PostMessageA(hDlg, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

// Offers the message to the program's dialog procedure first; if that returns 0, the default
// handling below takes it.
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongA(hDlg, DWL_DLGPROC));
    if (proc) {
        // Cleared first so that an answer left from an earlier message is not returned for this
        // one.
        SetWindowLongA(hDlg, DWL_MSGRESULT, 0);
        const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        // The procedure may have destroyed the window, and then its DWL_MSGRESULT can no longer be
        // read.
        if (!IsWindow(hDlg)) return r;
        if (r) {
            switch (Msg) {
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSCROLLBAR:
                case WM_CTLCOLORSTATIC:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_QUERYDRAGICON:
                // For the messages listed here, the procedure's return value is itself the answer,
                // such as a brush or a comparison. For others it only says "handled", and the
                // answer is in DWL_MSGRESULT.
                case WM_INITDIALOG: return r;
            }
            return GetWindowLongA(hDlg, DWL_MSGRESULT);
        }
    }
    switch (Msg) {
        case WM_ERASEBKGND: {
            const HDC hdc = reinterpret_cast<HDC>(wParam);
            // Sent to the dialog itself, so that the program's procedure can supply the brush; a
            // zero answer leads to the default one.
            LRESULT b = SendMessageA(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg));
            if (!b) b = DefWindowProcA(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg));
            RECT r;
            GetClientRect(hDlg, &r);
            FillRect(hdc, &r, reinterpret_cast<HBRUSH>(b));
            return 1;
        }
        case WM_INITDIALOG: return 0;
        case WM_GETFONT: {
            Dialog* d = find_dialog(hDlg);
            return d ? reinterpret_cast<LRESULT>(d->font) : 0;
        }
        case WM_SETFONT:
            // Only stores the handle for WM_GETFONT. The controls get the font from create_dialog,
            // one by one.
            dialog_of(hDlg).font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND f = GetFocus();
                // Focus outside the dialog is not recorded, so the last control known to have had
                // it stays remembered.
                if (f && IsChild(hDlg, f)) dialog_of(hDlg).focus = f;
            } else {
                restore_focus(hDlg);
            }
            return 0;
        case WM_SETFOCUS: restore_focus(hDlg); return 0;
        case WM_SYSCOMMAND:
            // Minimising takes the focus away before the dialog hears of it: keep the control
            // that had it, for the restore.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                const HWND f = GetFocus();
                if (f && IsChild(hDlg, f)) dialog_of(hDlg).focus = f;
            }
            return DefWindowProcA(hDlg, Msg, wParam, lParam);
        case WM_SHOWWINDOW:
            // Hiding can take the focus away as well, so it is noted first, as for minimising.
            if (!wParam) {
                const HWND f = GetFocus();
                if (f && IsChild(hDlg, f)) dialog_of(hDlg).focus = f;
            }
            return DefWindowProcA(hDlg, Msg, wParam, lParam);
        case WM_CLOSE: {
            const HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            // Closing acts as Cancel, even without such a button, when lParam is null. It is
            // posted, so the procedure ends the dialog after this message has returned.
            PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_NEXTDLGCTL: {
            // With a nonzero low word in lParam, wParam is the control itself; otherwise it is a
            // direction, where nonzero means backwards.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
            if (target && IsChild(hDlg, target)) {
                focus_control(hDlg, target);
                show_default(hDlg, target);
            }
            return 0;
        }
        case DM_GETDEFID: {
            const int id = default_id(hDlg);
            // The high word DC_HASDEFID tells a real id from the plain 0 that means there is none.
            return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID: set_default(hDlg, static_cast<int>(wParam)); return TRUE;
        case DM_REPOSITION: return 0;
        // Near the end of the window's life: the entry and an owned font go here, after the
        // controls that used the font.
        case WM_NCDESTROY: {
            auto it = dialogs().find(hDlg);
            if (it != dialogs().end()) {
                if (it->second->own_font) DeleteObject(it->second->font);
                dialogs().erase(it);
            }
            return DefWindowProcA(hDlg, Msg, wParam, lParam);
        }
    }
    return DefWindowProcA(hDlg, Msg, wParam, lParam);
}

namespace {

// A key that ended a dialog is the dialog's until it is released.
void note_ending_key(HWND dlg, UINT vk) {
    // The key's command has already run, so the window may be destroyed. A modal dialog still
    // exists at this point, hidden, and shows it through ended.
    const Dialog* d = IsWindow(dlg) ? find_dialog(dlg) : nullptr;
    if (!d || d->ended) win::key_ended_dialog(vk);
}

}  // namespace

// TRUE means that the message is fully dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE is for messages of windows outside the dialog. A break below leads to
// the normal dispatch at the end.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !IsWindow(hDlg)) return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
    const HWND target = lpMsg->hwnd;
    switch (lpMsg->message) {
        case WM_KEYDOWN: {
            const UINT code = dlg_code(target, lpMsg);
            const bool all = (code & DLGC_WANTALLKEYS) != 0;
            switch (lpMsg->wParam) {
                case VK_TAB:
                    if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
                    // Moves through WM_NEXTDLGCTL rather than directly, so the program's procedure
                    // sees the move and the default button's look is updated.
                    if (const HWND next = tab_target(hDlg, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0))
                        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
                    const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                    const HWND from = direct_child(hDlg, target);
                    const HWND next = GetNextDlgGroupItem(hDlg, from, back);
                    if (next && next != from) {
                        focus_control(hDlg, next);
                        // Arrowing onto a radio button also selects it, through the same click a
                        // user would give.
                        if (dlg_code(next) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    if (all) break;
                    const HWND f = direct_child(hDlg, GetFocus());
                    int id = 0;
                    // A focused push button beats the default one. If neither gives an id, the
                    // command is IDOK.
                    if (f && (dlg_code(f) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(f))
                        id = ctl::control_id(f);
                    if (!id) id = default_id(hDlg);
                    press(hDlg, id ? id : IDOK);
                    note_ending_key(hDlg, VK_RETURN);
                    return TRUE;
                }
                case VK_ESCAPE:
                    if (all) break;
                    press(hDlg, IDCANCEL);
                    note_ending_key(hDlg, VK_ESCAPE);
                    return TRUE;
            }
            break;
        }
        case WM_CHAR: {
            const UINT code = dlg_code(target, lpMsg);
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
            // Control characters have no mnemonic; they pass on to the control without a beep.
            if (lpMsg->wParam < 32) break;
            if (do_mnemonic(hDlg, static_cast<BYTE>(lpMsg->wParam))) return TRUE;
            if (!(code & DLGC_WANTMESSAGE)) MessageBeep(0);
            break;
        }
        case WM_SYSCHAR:
            if (do_mnemonic(hDlg, static_cast<BYTE>(lpMsg->wParam))) return TRUE;
            // An Alt+letter that no label claims is dispatched as usual, so the window's own
            // handling, such as a menu bar, can still take it.
            break;
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

// Uses the units stored when the dialog was made: with 6 by 13, a right edge of 50 becomes 75. A
// window without an entry is an error, and the rectangle is left as it was.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    Dialog* d = find_dialog(hDlg);
    if (!d || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lpRect->left = MulDiv(lpRect->left, d->units.cx, 4);
    lpRect->right = MulDiv(lpRect->right, d->units.cx, 4);
    lpRect->top = MulDiv(lpRect->top, d->units.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, d->units.cy, 8);
    return TRUE;
}

// Width in the low word and height in the high word, measured once from the system font. A dialog
// with its own font has other units, for which MapDialogRect is the one to use.
LONG GetDialogBaseUnits() {
    static const SIZE s = ctl::font_base_units(system_font());
    return MAKELONG(s.cx, s.cy);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* w = win::window_from_handle(hDlg);
    if (!w) return nullptr;
    // Going through UINT keeps a negative id from being sign-extended: -1 is looked up as
    // 0xFFFFFFFF also where pointers have 64 bits.
    Window* c = win::child_by_id(w, static_cast<UINT_PTR>(static_cast<UINT>(nIDDlgItem)));
    if (!c) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return c->handle;
}

int GetDlgCtrlID(HWND hWnd) {
    Window* w = win::window_from_handle(hWnd);
    // A top-level window gives 0, whatever its id field holds.
    return w && w->is_child() ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    const HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SetWindowTextA(c, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    // Emptied first, so a missing control leaves the caller with an empty string.
    if (lpString && cchMax > 0) *lpString = 0;
    const HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? static_cast<UINT>(GetWindowTextA(c, lpString, cchMax)) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // Large enough for the longest value, "-2147483648", with its terminator: 12 bytes.
    char buf[16];
    if (bSigned) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else std::snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, buf);
}

// Accepts spaces, a minus sign if signed, digits and spaces again. Anything else, or a value out
// of range, gives 0 with *lpTranslated FALSE; that flag is how a real 0 is told from a failure.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated) *lpTranslated = FALSE;
    char buf[64];
    const HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) return 0;
    GetWindowTextA(c, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    if (bSigned && *p == '-') neg = true, ++p;
    if (*p < '0' || *p > '9') return 0;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Tested at every digit, so v cannot overflow. The signed limit is 2147483648 after a
        // minus sign and 2147483647 without; unsigned, it is 4294967295.
        if (v > (bSigned ? (neg ? -static_cast<long long>(INT_MIN) : INT_MAX) : UINT_MAX)) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return static_cast<UINT>(neg ? -v : v);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    const HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c) return FALSE;
    SendMessageA(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    const HWND c = GetDlgItem(hDlg, nIDButton);
    return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

// The range includes both ends, and one pass both clears and sets. An nIDCheckButton outside the
// range clears every button in it.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg)) return FALSE;
    for (HWND c : children(hDlg)) {
        const int id = ctl::control_id(c);
        if (id >= nIDFirstButton && id <= nIDLastButton)
            SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    const HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessageA(c, Msg, wParam, lParam) : 0;
}

// Searches in a circle from the control after hCtl, so hCtl itself is tried last. Without hCtl the
// search starts at the first child, or at the last when going back. If nothing qualifies, hCtl's
// direct child is returned.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    std::vector<HWND> list = children(hDlg);
    if (list.empty()) return nullptr;
    // Going back is the same forward search over the reversed list.
    if (bPrevious) std::reverse(list.begin(), list.end());
    const HWND from = hCtl ? direct_child(hDlg, hCtl) : nullptr;
    size_t start = 0;
    if (from) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == from) start = i + 1;
    }
    for (size_t k = 0; k < list.size(); ++k) {
        const HWND c = list[(start + k) % list.size()];
        if ((style_of(c) & WS_TABSTOP) && usable(c)) return c;
    }
    return from;
}

// Like GetNextDlgTabItem, but stays within the group and does not ask for WS_TABSTOP.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    const std::vector<HWND> list = children(hDlg);
    if (list.empty()) return nullptr;
    const HWND from = hCtl ? direct_child(hDlg, hCtl) : list.front();
    const auto at = std::find(list.begin(), list.end(), from);
    if (at == list.end()) return nullptr;
    // The group runs from the control with WS_GROUP at or before hCtl to before the next one.
    size_t first = static_cast<size_t>(at - list.begin());
    while (first > 0 && !(style_of(list[first]) & WS_GROUP)) --first;
    size_t end = static_cast<size_t>(at - list.begin()) + 1;
    while (end < list.size() && !(style_of(list[end]) & WS_GROUP)) ++end;
    const size_t n = end - first, pos = static_cast<size_t>(at - list.begin()) - first;
    for (size_t k = 1; k <= n; ++k) {
        // In a group of three, going back from position 0 tries 2, then 1, then 0 itself; adding n
        // keeps the sum from going below zero.
        const size_t i = bPrevious ? (pos + n - k) % n : (pos + k) % n;
        const HWND c = list[first + i];
        if (usable(c)) return c;
    }
    return from;
}

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    (void)dwData;
    if (uCommand == HELP_QUIT) return TRUE;
    // No viewer reads help files here; the user is told so rather than left without an answer.
    std::string text;
    // The file is looked for only when the command is about that file, so the message can say
    // whether it is missing or just cannot be shown.
    if (uCommand != HELP_HELPONHELP && lpszHelp && *lpszHelp && GetFileAttributesA(lpszHelp) == INVALID_FILE_ATTRIBUTES)
        text = std::string("Cannot find the help file ") + lpszHelp + ".";
    else
        text = "Help cannot be shown: there is no help viewer on this system.";
    MessageBoxA(hWndMain, text.c_str(), "Help", MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

namespace vxwin::win {

// Looks at the active window alone, not at its owners. A dialog that has ended no longer counts,
// even while its window still exists.
HWND active_modal_dialog() {
    const HWND a = GetActiveWindow();
    const Dialog* d = a ? find_dialog(a) : nullptr;
    return d && d->modal && !d->ended ? a : nullptr;
}

}  // namespace vxwin::win

namespace vxwin::ctl {

void register_dialog() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DefDlgProcA;
    // Room for the DWL_ values, including the procedure and DWL_MSGRESULT, that DefDlgProcA reads
    // and writes. A program's own dialog class has to reserve it too.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    win::register_system_class(wc);
}

}  // namespace vxwin::ctl
