#pragma once
// Shared by the kernel's modal dialogs: the block a dialog works on, the dialog owner it takes
// over while it runs, and the user's dismissal of a dialog.

#include "vxk/screen.h"
#include "vxwin/dialogs.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

namespace vxk_dlgkit {

// The dialog's block: handed over with WM_INITDIALOG and kept in the dialog's user word.
template <typename T>
T* block_of(HWND dlg, UINT msg, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtr(dlg, DWLP_USER, lp);
    return reinterpret_cast<T*>(GetWindowLongPtr(dlg, DWLP_USER));
}

// The owner of nested dialogs, taken over while a dialog runs and given back once after.
struct OwnerTurn {
    HWND prev = nullptr;
    bool taken = false;
    void take(HWND dlg)
    {
        prev = usi_sthwnd(dlg);
        taken = true;
    }
    void give_back()
    {
        if (taken)
            usi_sthwnd(prev);
        taken = false;
    }
};

// A dialog that runs its own modal loop keeps its owner, and every owner above it, from input
// while it runs, as DialogBox does: the frame window, its menus and the documents wait.
class OwnersWait {
public:
    explicit OwnersWait(HWND dlg)
    {
        for (HWND o = GetWindow(dlg, GW_OWNER); o && n_ < kMax; o = GetWindow(o, GW_OWNER)) {
            if (!IsWindowEnabled(o))
                continue;
            EnableWindow(o, FALSE);
            off_[n_++] = o;
        }
    }
    ~OwnersWait()
    {
        while (n_ > 0)
            if (HWND o = off_[--n_]; IsWindow(o))
                EnableWindow(o, TRUE);
    }
    OwnersWait(const OwnersWait&) = delete;
    OwnersWait& operator=(const OwnersWait&) = delete;

private:
    static constexpr int kMax = 16;
    HWND off_[kMax] = {};
    int n_ = 0;
};

// Whether the user dismisses the dialog: its close box or Alt+F4 (WM_CLOSE), or Escape. The
// dialog manager reports Escape as a click on IDCANCEL whatever control carries that id (in many
// kernel dialogs one that is no Cancel), so the key itself tells it from a real click.
inline bool dismissed(UINT msg, WPARAM wp)
{
    return msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && (GetKeyState(VK_ESCAPE) & 0x8000));
}

// Gives a dialog's control the focus as the dialog manager moves it, so that a push button given
// it is framed as the default: the button Enter presses.
inline void give_focus(HWND dlg, HWND c)
{
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}

// Where the system would give the focus to a push button other than the dialog's default one (a
// default chosen as it opens, or a template's safe answer behind the first button), the default
// button takes it: Enter presses the focused button, so the first one would answer while the
// default was framed. Called at WM_INITDIALOG; true when it gave the focus.
inline bool focus_default(HWND dlg)
{
    const auto push = [](HWND c) {
        return (SendMessageA(c, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    };
    const HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    if (!first || HIWORD(def) != DC_HASDEFID || !push(first))
        return false;
    // The dialog is not shown yet: the button's own visibility counts.
    const HWND b = GetDlgItem(dlg, LOWORD(def));
    if (!b || b == first || !(GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(b) || !push(b))
        return false;
    give_focus(dlg, b);
    return true;
}

}  // namespace vxk_dlgkit
