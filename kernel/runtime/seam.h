#pragma once
// Test seams of the kernel runtime: failing writes on demand, the alerts as they would be shown,
// the checkpoint ring, the file information box and the bubble. Not part of the kernel's public
// interface.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxk_seam {

// Asked once before every fim_fwrite; true fails the write as a full disk would.
using WriteFault = bool (*)();
void set_write_fault(WriteFault fault);

// An alert at the moment it is shown: its template (prepared with its font) and what it shows.
struct AlertView {
    int16_t n;                 // the alert number, -1 for a caller's template
    std::vector<uint8_t> tmpl;
    std::string caption;
    std::string text;          // the message as formatted
    int icon;                  // the id of the icon static, 0 without one
    std::vector<std::pair<int, std::string>> buttons;  // push buttons 1..4 with their labels
    int defid;                 // the default push button, 0 without one
    int escid;                 // the answer to Escape and the close box
    int cursor;                // the pointer's display count while it shows
};
// Called in place of the dialog for every alert that is shown; answers the button pressed.
using AlertHook = int16_t (*)(const AlertView& alert);
void set_alert_hook(AlertHook hook);
// Kernel alert n as its template describes it, its message unformatted; false when there is none.
bool describe_alert(int16_t n, AlertView* view);

// The file information box as the form would show it, and the form modes asked for so far
// (1 open, 6 update, 3 close).
struct InfoBox {
    bool open = false;
    int count = 0;
    std::vector<int> modes;
    std::string name, ident, type;
    int32_t size = 0;
    bool font = false;  // the four information lines are shown
    std::string lines[4];
};
const InfoBox& info_box();
void reset_info_box();

// The text the bubble help shows, empty while none is up.
const char* bubble_shown();

// The checkpoint ring: slot i (0..3) and the next slot to be written.
const char* debug_slot(int i);
int debug_next();

}  // namespace vxk_seam
