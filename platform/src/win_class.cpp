// Window classes: registration, lookup, class longs and the extra bytes of classes and windows.
#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/memory.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// The one list of classes, system and program ones alike, in order of registration: register_class
// appends to it, find_class and UnregisterClassA walk it. Entries are shared pointers, so a class
// found earlier outlives its removal for as long as somebody holds it.
std::vector<std::shared_ptr<WndClass>>& classes() {
    static std::vector<std::shared_ptr<WndClass>> list;
    return list;
}

// A name may be text or an atom packed into the pointer value. The IS_INTRESOURCE test must come
// first, since such a value is no address to read text from.
bool matches(const WndClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return cp1252_iequal(c.name, name);
}

// Joins the new class to the list as the last step, so a failure on the way leaves the list as it
// was. Returns the atom, or 0.
ATOM register_class(const WNDCLASSEXA& wc, bool system) {
    if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) || wc.cbClsExtra < 0 ||
        wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool global = system || (wc.style & CS_GLOBALCLASS);
    // Once module A holds a global "Grid", module B may add a local "Grid" but not a global one,
    // and A can add neither. A name held by a system class is closed to programs.
    for (const auto& c : classes()) {
        if (!matches(*c, wc.lpszClassName)) continue;
        // A local class may stand beside a global one of another module, as on Windows.
        if (system || c->system || (global && c->global) || c->instance == wc.hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WndClass>();
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        c->atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(wc.lpszClassName));
        // A class known by number gets a printable name: atom 300 is reported as "#300" and is
        // also found by that string.
        c->name = "#" + std::to_string(c->atom);
    } else {
        c->name = wc.lpszClassName;
        c->atom = GlobalAddAtom(wc.lpszClassName);
        if (!c->atom) return 0;
    }
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->cls_extra = wc.cbClsExtra;
    c->wnd_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->icon_sm = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName) {
        if (IS_INTRESOURCE(wc.lpszMenuName)) c->menu_id = LOWORD(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
        else c->menu_name = wc.lpszMenuName;
    }
    // Twice the bytes asked for, zeroed: cbClsExtra 8 gives 16 bytes, reached at the program's
    // offsets 0 and 4. cls_extra keeps the 8 for the bounds checks.
    c->extra.assign(size_t(wc.cbClsExtra) * 2, 0);
    c->global = global;
    c->system = system;
    classes().push_back(c);
    return c->atom;
}

// Extra bytes: the program's offset o lives at byte 2 * o, so that each 4-byte unit it counts
// on holds a pointer-sized value.
bool extra_index_ok(int asked, int offset, int width) {
    // Counted in the program's units, not the doubled ones. With asked 8 and width 4, offset 4
    // passes (4 + 4 = 8) and offset 5 fails.
    if (offset < 0 || offset + width > asked) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

}  // namespace

// An id wins over a name. The string returned is the class's own menu_name, so it holds until that
// changes or the class goes.
LPCSTR WndClass::menu_name_ptr() const {
    if (menu_id) return MAKEINTRESOURCE(menu_id);
    return menu_name.empty() ? nullptr : menu_name.c_str();
}

// A local class of the asking instance ends the search at once. Failing that, a global class is
// preferred, then a system one, then a local class of another instance. Within a rank the last
// registered wins, since later matches overwrite earlier ones. Sets no error.
std::shared_ptr<WndClass> find_class(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    std::shared_ptr<WndClass> global, system, any_local;
    for (const auto& c : classes()) {
        if (!matches(*c, name)) continue;
        if (c->system) system = c;
        else if (c->global) global = c;
        else if (c->instance == instance) return c;
        else any_local = c;
    }
    return global ? global : system ? system : any_local;
}

ATOM register_system_class(const WNDCLASSEXA& wc) { return register_class(wc, true); }

bool extra_get(const std::vector<uint8_t>& extra, int asked, int offset, int width, LONG_PTR* out) {
    if (!extra_index_ok(asked, offset, width)) return false;
    // A word is zero-extended, so 0xFFFF comes back as 65535 and not as -1.
    if (width == 2) {
        WORD w;
        std::memcpy(&w, extra.data() + 2 * offset, sizeof w);
        *out = w;
    } else {
        std::memcpy(out, extra.data() + 2 * offset, sizeof *out);
    }
    return true;
}

bool extra_set(std::vector<uint8_t>& extra, int asked, int offset, int width, LONG_PTR value, LONG_PTR* old) {
    // Reading the old value also does the bounds check: on a bad offset nothing is written and
    // *old stays as the caller set it.
    if (!extra_get(extra, asked, offset, width, old)) return false;
    if (width == 2) {
        const WORD w = static_cast<WORD>(value);
        std::memcpy(extra.data() + 2 * offset, &w, sizeof w);
    } else {
        std::memcpy(extra.data() + 2 * offset, &value, sizeof value);
    }
    return true;
}

}  // namespace vxwin::win

using namespace vxwin::win;

namespace {

WNDCLASSEXA ex_from(const WNDCLASSA& wc) {
    // cbSize is filled in so that the size check of RegisterClassExA passes; WNDCLASSA has no
    // small icon, hence the null at the end.
    return {sizeof(WNDCLASSEXA), wc.style,         wc.lpfnWndProc,   wc.cbClsExtra,    wc.cbWndExtra, wc.hInstance,
            wc.hIcon,            wc.hCursor,        wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName, nullptr};
}

// Reads and writes through one path: with set false, value is ignored. Returns the former value,
// or 0 for a refused index, so 0 alone does not prove failure.
LONG_PTR class_field(WndClass& c, int index, LONG_PTR value, bool set) {
    LONG_PTR old = 0;
    auto swap = [&](auto& field) {
        old = (LONG_PTR)(field);
        if (set) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    switch (index) {
        case GCL_WNDPROC: swap(c.proc); break;
        case GCL_HICON: swap(c.icon); break;
        case GCL_HICONSM: swap(c.icon_sm); break;
        case GCL_HCURSOR: swap(c.cursor); break;
        case GCL_HBRBACKGROUND: swap(c.background); break;
        case GCL_HMODULE: swap(c.instance); break;
        case GCL_MENUNAME:
            old = reinterpret_cast<LONG_PTR>(c.menu_name_ptr());
            if (set) {
                const auto name = reinterpret_cast<LPCSTR>(value);
                c.menu_id = 0, c.menu_name.clear();
                if (name && IS_INTRESOURCE(name)) c.menu_id = LOWORD(reinterpret_cast<uintptr_t>(name));
                else if (name) c.menu_name = name;
            }
            break;
        // c.global was worked out at registration and is not recomputed here, so find_class ranks
        // the class as before.
        case GCL_STYLE:
            old = c.style;
            if (set) c.style = static_cast<UINT>(value);
            break;
        case GCL_CBWNDEXTRA: old = c.wnd_extra; break;
        case GCL_CBCLSEXTRA: old = c.cls_extra; break;
        case GCW_ATOM: old = c.atom; break;
        default: {
            // The named fields have negative indexes; from 0 up an index is an offset into the
            // extra bytes.
            if (index < 0) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            if (set) extra_set(c.extra, c.cls_extra, index, 4, value, &old);
            else extra_get(c.extra, c.cls_extra, index, 4, &old);
        }
    }
    return old;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSEXA ex = ex_from(*lpWndClass);
    return RegisterClassExA(&ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass) {
    if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return vxwin::win::register_class(*lpWndClass, false);
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    auto& list = classes();
    for (auto it = list.begin(); it != list.end(); ++it) {
        WndClass& c = **it;
        // A null name compares as atom 0, which register_class gives to no class, so it ends in
        // ERROR_CLASS_DOES_NOT_EXIST. A global class can be removed by another instance, a local
        // one cannot.
        if (c.system || !matches(c, lpClassName) || (!c.global && c.instance != hInstance)) continue;
        if (c.windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        // The DC and the atom are released before the erase, because c refers to an object the
        // list may be the last to own.
        if (c.class_dc) DeleteDC(c.class_dc);
        if (c.atom >= MAXINTATOM) GlobalDeleteAtom(c.atom);
        list.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// The name and menu strings handed out belong to the class and are not copied. A caller asking by
// atom gets that atom back as lpszClassName.
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) {
    auto c = find_class(lpszClass, hInstance);
    if (!c || !lpwcx) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpwcx = {sizeof(WNDCLASSEXA), c->style,      c->proc,         c->cls_extra,      c->wnd_extra,
              c->instance,         c->icon,       c->cursor,       c->background,     c->menu_name_ptr(),
              IS_INTRESOURCE(lpszClass) ? lpszClass : c->name.c_str(), c->icon_sm};
    return c->atom;
}

BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    WNDCLASSEXA ex;
    if (!lpWndClass || !GetClassInfoExA(hInstance, lpClassName, &ex)) return FALSE;
    *lpWndClass = {ex.style,   ex.lpfnWndProc,   ex.cbClsExtra,    ex.cbWndExtra,    ex.hInstance,
                   ex.hIcon,   ex.hCursor,       ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpClassName || nMaxCount <= 0) return 0;
    // The count includes the terminator: "Button" with nMaxCount 4 gives "But" and returns 3.
    lstrcpynA(lpClassName, w->cls->name.c_str(), nMaxCount);
    return lstrlenA(lpClassName);
}

LONG_PTR GetClassLongA(HWND hWnd, int nIndex) {
    Window* w = window_from_handle(hWnd);
    return w ? class_field(*w->cls, nIndex, 0, false) : 0;
}

LONG_PTR SetClassLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    // Fixed at registration: the extra bytes were sized from the count, and matches() looks
    // classes up by the atom.
    if (nIndex == GCL_CBWNDEXTRA || nIndex == GCL_CBCLSEXTRA || nIndex == GCW_ATOM) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return class_field(*w->cls, nIndex, dwNewLong, true);
}

WORD GetClassWord(HWND hWnd, int nIndex) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    if (nIndex == GCW_ATOM) return w->cls->atom;
    LONG_PTR v = 0;
    // v stays 0 when the offset is refused, so the caller gets 0 with ERROR_INVALID_INDEX set.
    extra_get(w->cls->extra, w->cls->cls_extra, nIndex, 2, &v);
    return static_cast<WORD>(v);
}

WORD SetClassWord(HWND hWnd, int nIndex, WORD wNewWord) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    extra_set(w->cls->extra, w->cls->cls_extra, nIndex, 2, wNewWord, &old);
    return static_cast<WORD>(old);
}
