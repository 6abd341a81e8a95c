#pragma once
// Inside the form handler: its state, the class table, and what its field code and the value
// dialogs share.

#include <cstdint>

#include "vxk/form.h"
#include "vxk/ted.h"
#include "vxwin/types.h"

namespace vxk_form {

// The handler state, saved and restored around every fom_fhand call so that forms nest.
struct State {
    FHPB* pfp = nullptr;     // the current form
    HWND dlg = nullptr;      // its dialog
    uint16_t form_exit = 0;  // the exit object, 0 while the form runs
    int16_t fhClickID = -1;  // the object whose click is being handled
    int16_t fhActive = 0;
};
State& state();

// Control classes by the class table.
enum Class : int { CLS_BUTTON = 0, CLS_COMBO, CLS_EDIT, CLS_LIST, CLS_SCROLL, CLS_STATIC, CLS_OTHER };
int class_of(HWND ctl);

// The exit test of a click on object id: sets form_exit (copying the controls back when the
// object keeps the values); true when the form exits.
bool exit_test(HWND dlg, FHPB* pp, int16_t id);

// ---- field overlays, lists and selections ----
void fill_overlays(HWND dlg, const FHPB* pp);
void copy_back(HWND dlg, const FHPB* pp);
void fill_lists(HWND dlg, const FHPB* pp);
void write_units(HWND dlg, const FHPB* pp);
// A list box's selection change or double click; false when the box is no list of the form.
bool list_notify(HWND dlg, FHPB* pp, int16_t id, int code);
// A click on an object of sellst, or a line scroll: psel with the values copied around it.
void select_call(HWND dlg, FHPB* pp, int16_t id, int16_t n);
// Posts the notification of a click (a double click when n is not 1) on a button or list box.
void simulate_click(HWND dlg, int16_t id, int16_t n);
// Whether id is in a list ending with -1.
bool in_list(const int16_t* list, int16_t id);

// A working text-edit field of 20 characters over a 21-place template, for numbers shown and
// read in overlays.
struct WorkField {
    static constexpr int16_t kText = 20;
    static constexpr int16_t kTemplate = 21;
    char text[kText + 1] = {};
    char tmplt[kTemplate + 1] = {};
    char valid[2] = "8";
    TED ted{};
    WorkField(int16_t ndig, bool nosign);
    WorkField(const WorkField&) = delete;
    WorkField& operator=(const WorkField&) = delete;
};

// The text of a NUMBER or MNUM overlay's control as a value it can keep: false, with an alert
// naming the range (range null: what the value can hold) and the focus and selection back in the
// control, when it is no number or lies outside the range.
bool check_value(HWND dlg, const void* overlay, const FHRANGE* range);
// Every NUMBER and MNUM overlay of the form, with its range from rnglst.
bool check_values(HWND dlg, const FHPB* pp);

// pmo_edit with the range a number or measure must lie in (its stored units; null: what the
// field's places hold).
int16_t edit_field(void* pmbh, int16_t index, const FHRANGE* range);

// Shows a value through a field: the digits written by mca_mtoa (from unit msrc to mdst), the
// control's selection range kept.
void show_value(HWND dlg, int id, TED* pted, int32_t num, int16_t msrc, int16_t mdst);

}  // namespace vxk_form
