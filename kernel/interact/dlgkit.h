#pragma once
// Shared by the kernel's modal dialogs: the block a dialog works on and the dialog owner it takes
// over while it runs.

#include "vxk/screen.h"
#include "vxwin/dialogs.h"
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

}  // namespace vxk_dlgkit
