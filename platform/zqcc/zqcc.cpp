// The custom buttons "ZqButton", "ZqRadio" and "ZqCheck": standard buttons of the matching kind,
// registered as global classes when the library is loaded and removed when it goes.
#include "vxwin.h"

namespace {

struct Kind {
    const char* name;
    WNDPROC proc;
};

WNDPROC button_proc() {
    static WNDPROC proc = [] {
        WNDCLASSA wc{};
        return GetClassInfoA(nullptr, "BUTTON", &wc) ? wc.lpfnWndProc : nullptr;
    }();
    return proc;
}

// The button kind a class stands for, keeping the kinds a template may ask of it.
DWORD kind_for(const char* cls, DWORD style) {
    const DWORD type = style & BS_TYPEMASK;
    if (cls[2] == 'R') return type == BS_RADIOBUTTON ? type : BS_AUTORADIOBUTTON;
    if (cls[2] == 'C') {
        const bool manual = type == BS_CHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
        return manual ? type : BS_AUTOCHECKBOX;
    }
    return type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? type : BS_PUSHBUTTON;
}

template <char Letter>
LRESULT CALLBACK zq_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const char cls[] = {'Z', 'q', Letter, 0};
        const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        SetWindowLongA(h, GWL_STYLE, (style & ~static_cast<DWORD>(BS_TYPEMASK)) | kind_for(cls, style));
    }
    const WNDPROC proc = button_proc();
    return proc ? CallWindowProcA(proc, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

const Kind kKinds[] = {{"ZqButton", zq_proc<'B'>}, {"ZqRadio", zq_proc<'R'>}, {"ZqCheck", zq_proc<'C'>}};

}  // namespace

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        for (const Kind& k : kKinds) {
            WNDCLASSA wc{};
            wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
            wc.lpfnWndProc = k.proc;
            wc.cbWndExtra = 4;  // the button's state, as the layer's buttons keep it
            wc.hInstance = instance;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = k.name;
            if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        for (const Kind& k : kKinds) UnregisterClassA(k.name, instance);
    }
    return TRUE;
}
