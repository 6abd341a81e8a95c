#pragma once
// What the module's own dialogs share: their templates, the owner window they take over while they
// run, and Escape told apart from a click on a control that carries IDCANCEL's number.

#include <cstdint>

#include "vxk/form.h"
#include "vxwin/types.h"
#include "vxwin/window.h"

// The module's dialog template id, for the form handler; null when the module has none.
const void* page_template(int id);

// A dialog procedure's place as the kernel's dialog owner, taken at WM_INITDIALOG (the dialog
// placed under the pointer) and handed back as the dialog ends with result r.
struct DialogOwner {
    HWND prev = nullptr;
    void take(HWND dlg);
    void end(HWND dlg, INT_PTR r);
};

// The close box, Alt+F4 or Escape.
bool page_dismissed(UINT msg, WPARAM wp);

// The state a dialog procedure was given (a struct with a DialogOwner `owner`): at WM_INITDIALOG
// from lp, kept with the dialog and its owner place taken; afterwards from the dialog; null for
// messages before it.
template <class T>
T* dialog_state(HWND dlg, UINT msg, LPARAM lp)
{
    if (msg != WM_INITDIALOG)
        return reinterpret_cast<T*>(GetWindowLongA(dlg, GWLP_USERDATA));
    SetWindowLongA(dlg, GWLP_USERDATA, lp);
    auto* t = reinterpret_cast<T*>(lp);
    t->owner.take(dlg);
    return t;
}

// A form's block: the field that gets the focus, its two exits and its overlays.
inline FHPB page_fhpb(int16_t edit, int16_t ok, int16_t cancel, void** overlays)
{
    FHPB pb{};
    pb.defedobj = edit;
    pb.defok = ok;
    pb.defcancel = cancel;
    pb.ovrlst = overlays;
    return pb;
}

// A form of the module's resources, run in its three modes so that a caller can act between
// passes: each pass of `pass` gets the exit object and answers whether the form goes on.
template <class F>
int16_t page_form(FHPB& pb, int id, F pass)
{
    pb.tridx = -1;
    pb.tree = const_cast<void*>(page_template(id));
    if (!pb.tree)
        return 0;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    int16_t exit = 0;
    do {
        pb.mode = FHM_LOOP;
        exit = fom_fhand(&pb);
    } while (exit != 0 && exit != pb.defcancel && pass(exit));
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
    pb.tree = nullptr;
    return exit;
}

