// The custom buttons "ZqButton", "ZqRadio" and "ZqCheck": standard buttons of the matching kind,
// registered as global classes when the library is loaded and removed when it goes. A "ZqButton"
// shows the picture its module keeps for it (bitmap id + 1000, id + 3000 while disabled) and its
// caption only where there is none.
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

// The pictures live in window properties: the layer's button keeps its own state in the extra bytes.
constexpr char kPicture[] = "ZqPicture";
constexpr char kPictureOff[] = "ZqPictureOff";

// Pictures come from the module that made the button, which in a dialog is the one owning the
// template.
void load_pictures(HWND h) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
    const int id = GetDlgCtrlID(h);
    const HBITMAP on = LoadBitmapA(instance, MAKEINTRESOURCEA(id + 1000));
    if (!on) return;
    SetPropA(h, kPicture, on);
    if (const HBITMAP off = LoadBitmapA(instance, MAKEINTRESOURCEA(id + 3000))) SetPropA(h, kPictureOff, off);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    SetWindowLongA(h, GWL_STYLE, (style & ~static_cast<DWORD>(BS_ICON)) | BS_BITMAP);
}

void free_pictures(HWND h) {
    for (const char* name : {kPicture, kPictureOff})
        if (const HANDLE bm = RemovePropA(h, name)) DeleteObject(bm);
}

// The picture for the button's state, handed to the layer's button just before it draws: the
// dialog may disable it by its style bit as well as by EnableWindow.
void pick_picture(HWND h, WNDPROC proc) {
    const HANDLE on = GetPropA(h, kPicture);
    if (!on) return;
    const HANDLE off = GetPropA(h, kPictureOff);
    const HANDLE want = !IsWindowEnabled(h) && off ? off : on;
    if (reinterpret_cast<HANDLE>(CallWindowProcA(proc, h, BM_GETIMAGE, IMAGE_BITMAP, 0)) != want)
        CallWindowProcA(proc, h, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(want));
}

template <char Letter>
LRESULT CALLBACK zq_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const char cls[] = {'Z', 'q', Letter, 0};
        const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        SetWindowLongA(h, GWL_STYLE, (style & ~static_cast<DWORD>(BS_TYPEMASK)) | kind_for(cls, style));
    }
    const WNDPROC proc = button_proc();
    if (!proc) return DefWindowProcA(h, msg, wp, lp);
    if constexpr (Letter == 'B') {
        switch (msg) {
            case WM_CREATE: load_pictures(h); break;
            case WM_PAINT:
            case WM_PRINTCLIENT: pick_picture(h, proc); break;
            case WM_NCDESTROY: free_pictures(h); break;
        }
    }
    return CallWindowProcA(proc, h, msg, wp, lp);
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
