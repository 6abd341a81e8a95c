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

}  // namespace vxk_dlgkit
