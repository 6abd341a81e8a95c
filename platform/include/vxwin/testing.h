#pragma once
// Driving the desktop without a person: for tests and unattended runs, never for the program.
//
// Input posted here goes through the same path as input from the display: hit testing, capture,
// activation, double clicks, hooks and the key state all apply when the loop takes it.

#include "vxwin/printing.h"
#include "vxwin/types.h"
#include "vxwin/window.h"

// Takes and dispatches (with TranslateMessage) every message that is ready now on this thread:
// posted messages, input, paints and due timers. Stops early at WM_QUIT, which stays queued.
// Answers the number of messages dispatched.
int vxwin_run_until_idle();
// Switches the layer clock to manual and moves it on by ms, stopping at every timer that falls
// due on the way to run the loop until idle, so that a timer of 100 ms fires ten times in 1000.
void vxwin_run_for(DWORD ms);

// Pixels copied to the display since start-up (the damaged rectangles each time it was shown, the
// whole screen when its window was made anew), and the number of times it was shown.
uint64_t vxwin_presented_pixels();
uint32_t vxwin_presentations();
// Called on the GUI thread right after each presentation (a benchmark times by it what the person
// sees); null stops it.
using VxPresentHook = void (*)(void* context);
void vxwin_set_present_hook(VxPresentHook hook, void* context);

// ---- Input in screen coordinates ----
void vxwin_input_mouse_move(int x, int y);
// button: VK_LBUTTON, VK_RBUTTON or VK_MBUTTON, at the current pointer position.
void vxwin_input_mouse_button(UINT button, BOOL down);
void vxwin_input_mouse_wheel(int delta);
// A key going down or up, with its scan code and extended bit from the US layout.
void vxwin_input_key(UINT vk, BOOL down);
// A character as the display's text input gives it: WM_CHAR to the focus, without a key.
void vxwin_input_char(BYTE ch);
// A key typed as the SDL display gives it: the key down, its character ch as text input, the key
// up. The character reaches the program only when it translated the key's message.
void vxwin_input_typed(UINT vk, BYTE ch);
// Key presses that type the text on the US layout (Shift as needed); other characters as
// vxwin_input_char.
void vxwin_input_text(const char* text);
// Files dropped at a screen point (names in code page 1252).
void vxwin_input_drop_files(int x, int y, const char* const* files, int count);

// Screen points of a window's client and window coordinates.
POINT vxwin_client_point(HWND hwnd, int x, int y);
POINT vxwin_window_point(HWND hwnd, int x, int y);
// Move, down, up at a screen point.
void vxwin_input_click(POINT pt, UINT button);
// Down at from, moves on the way (which the queue merges into one, as Windows merges moves that
// wait), up at to.
void vxwin_input_drag(POINT from, POINT to, UINT button);

// ---- Input for polling loops ----
// Code that follows a drag by polling (GetAsyncKeyState, GetCursorPos) takes no messages, so input
// posted beforehand is all seen at once. A scripted sequence is handed out instead one event per
// GetAsyncKeyState call on the GUI thread, posted as the vxwin_input_ calls post it: a loop that
// asks for the button once a round sees every step. vxwin_reset drops what is left.
struct VxPolledInput {
    int x, y;      // a pointer move to this screen point when button is 0
    UINT button;   // else VK_LBUTTON, VK_RBUTTON or VK_MBUTTON going down or up
    BOOL down;
};
void vxwin_script_polled_input(const VxPolledInput* events, int count);
int vxwin_polled_input_left();

// ---- Files ----
// Makes the layer's file functions fail as a medium would, with the Linux error given (0: they
// work): creating or opening a file for writing and reserving a temporary name (create_errno,
// EROFS for a read-only mount), and writing (write_errno, ENOSPC for a full disk). For tests of
// what the program says about such media.
void vxwin_set_file_faults(int create_errno, int write_errno);

// ---- Dialogs and message boxes ----
#define VX_DIALOG_BOX 1
#define VX_MESSAGE_BOX 2

struct VxDialogInfo {
    int kind;             // VX_DIALOG_BOX or VX_MESSAGE_BOX
    HWND hwnd;            // the dialog, shown, before its modal loop runs
    HWND owner;
    const char* caption;
    const char* text;     // message boxes: the message
    UINT type;            // message boxes: the MB_ flags
    HINSTANCE instance;   // dialogs: the template's module and name (may be an integer resource)
    LPCSTR template_name;
};

// Called on the dialog's thread as each modal dialog or message box opens. It may read the
// dialog, fill it and press a button (vxwin_dialog_press); what it posts runs in the dialog's loop.
// Without a hook, on the headless display, a message box answers its default button at once and
// writes its text to stderr, so that an unattended run never waits for a person.
using VxDialogHook = void (*)(void* context, const VxDialogInfo* info);
void vxwin_set_dialog_hook(VxDialogHook hook, void* context);
// Posts the click of button id to an open dialog or message box (WM_COMMAND, BN_CLICKED).
BOOL vxwin_dialog_press(HWND dialog, int id);

// ---- The desktop ----
// "headless" or "sdl".
const char* vxwin_display_name();
// The display takes another size, as when the person resizes the SDL window: the loop makes the
// screen that size, maximised windows follow and top-level windows hear WM_DISPLAYCHANGE.
void vxwin_set_display_size(int width, int height);
// Repaints every window afresh at once (frames, backgrounds, contents) and counts the pixels of
// the screen, or of hwnd's window rectangle, that differ from what was shown before: 0 when the
// windows had already repainted all that earlier changes touched (-1 for a bad window). With a
// path, both pictures are written (path-before.png, path-after.png) when they differ.
int vxwin_repaint_differences(HWND hwnd, const char* path);
// Destroys this thread's windows and timers and drops its queued messages and input; releases
// capture, focus and activation, clears the key state, the clipboard, hooks and the dialog hook,
// puts the pointer at (0, 0) and repaints the desktop. For a fresh start between tests.
void vxwin_reset();

// ---- Printers ----
// In place of the CUPS destinations a test lists printers of its own. Fake printers keep the pages
// of each finished job in memory; they take PostScript escapes when `postscript` is set.
#include "vxwin/printing.h"

struct VxPrinterForm {
    const char* name;                 // "A4"
    short paper;                      // a DMPAPER_ code, or DMPAPER_USER
    int width, length;                // portrait, 1/100 mm
    int left, top, right, bottom;     // unprintable margins, 1/100 mm
};

struct VxFakePrinter {
    const char* name;
    const char* driver;               // null: "Test Printer"
    const char* port;                 // null: "TEST:"
    const char* comment;
    const VxPrinterForm* forms;       // the first is the default; none: A3 ... Legal, A4 the default
    int form_count;
    const int* resolutions;           // dots per inch both ways; the first is the default; none: 300
    int resolution_count;
    BOOL color;                       // prints colour, and does by default
    int max_copies;                   // above 1: the printer makes copies (DM_COPIES)
    BOOL postscript;                  // QUERYESCSUPPORT, PASSTHROUGH and ENCAPSULATED_POSTSCRIPT
    DWORD status;                     // PRINTER_STATUS_ bits
};

// Lists the fakes (the first is the default), then with file_printers "Print to PDF" and "Print to
// PostScript". No fakes and no file printers: there is no printer. Forgets the kept pages.
void vxwin_set_printers(const VxFakePrinter* fakes, int count, BOOL file_printers);
// Back to the CUPS destinations and the file printers; forgets the kept pages.
void vxwin_use_system_printers();
// How long the layer waits for CUPS before it goes on without its answer; 0 restores the usual
// second. A test's private scheduler on a busy machine may need longer.
void vxwin_set_cups_wait(int ms);

struct VxPrintedPage {
    const char* printer;
    const char* document;             // StartDoc's name
    int job;                          // StartDoc's answer
    int width, height;                // the paper in pixels, turned as printed
    int xdpi, ydpi;
    BOOL color;
    int copies;
    const DWORD* pixels;              // 0x00RRGGBB rows, top first; paper never drawn on is white
    int insert_count;                 // PostScript placed in the page, in order (vxwin_printed_insert)
};

struct VxPrintedInsert {
    int escape;                       // PASSTHROUGH or ENCAPSULATED_POSTSCRIPT
    const char* data;                 // the text, or the EPS file's PostScript
    int size;
    POINTL points[3];                 // EPS: the corners as given (28.4 device pixels)
};

// Pages of finished jobs on fake printers, in the order they ended; valid until the list changes.
int vxwin_printed_page_count();
BOOL vxwin_printed_page(int index, VxPrintedPage* page);
BOOL vxwin_printed_insert(int page, int index, VxPrintedInsert* insert);
