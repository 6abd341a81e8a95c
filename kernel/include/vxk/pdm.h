#pragma once
// The pull-down menu manager: the built-in event handler (module 254, '_PDM') of the commands of
// the application window's menu, the greying of the entries that need a document, the numbered
// menu functions for modules, the document parameters, and the settings dialogs of the Options
// menu.

#include <cstdint>

#include "vxwin/types.h"

struct EVD;
struct FHSEL;

// Menu commands (t.spec2 of a menu-command event).
constexpr int16_t PDM_NEW = 18;
constexpr int16_t PDM_OPEN = 19;
constexpr int16_t PDM_MERGE = 20;
constexpr int16_t PDM_CLOSE = 22;
constexpr int16_t PDM_SAVE = 23;
constexpr int16_t PDM_SAVEALL = 24;
constexpr int16_t PDM_SAVEAS = 25;
constexpr int16_t PDM_ABANDON = 26;
constexpr int16_t PDM_PRINT = 28;
constexpr int16_t PDM_MODULES = 30;
constexpr int16_t PDM_IMPORT = 31;
constexpr int16_t PDM_EXPORT = 32;
constexpr int16_t PDM_EXIT = 36;
constexpr int16_t PDM_HELPMSG = 38;
constexpr int16_t PDM_COPYOPT = 39;
constexpr int16_t PDM_STATISTICS = 40;
constexpr int16_t PDM_REFORMAT = 42;
constexpr int16_t PDM_DOCPARAM = 43;
constexpr int16_t PDM_KEYS = 45;
constexpr int16_t PDM_PATHS = 48;
constexpr int16_t PDM_MISC = 51;
constexpr int16_t PDM_SAVESETUP = 53;
constexpr int16_t PDM_SELECTALL = 55;
constexpr int16_t PDM_UNDO = 70;
constexpr int16_t PDM_REDO = 71;
constexpr int16_t PDM_DRAGDROP = 80;
constexpr int16_t PDM_CUT = 83;
constexpr int16_t PDM_COPY = 84;
constexpr int16_t PDM_PASTE = 85;
constexpr int16_t PDM_CLIPVIEW = 86;
constexpr int16_t PDM_TILE = 87;
constexpr int16_t PDM_CASCADE = 88;
constexpr int16_t PDM_ARRANGE = 89;
constexpr int16_t PDM_MODULEROW = 90;
constexpr int16_t PDM_TOOLBAR = 91;
constexpr int16_t PDM_BOXES = 92;
constexpr int16_t PDM_RESTORE = 93;
constexpr int16_t PDM_HELPINDEX = 94;
constexpr int16_t PDM_HELPSEARCH = 95;
constexpr int16_t PDM_HELPONHELP = 96;
constexpr int16_t PDM_PRODINFO = 97;
constexpr int16_t PDM_ICONBAR = 99;
constexpr int16_t PDM_RECENT = 150;  // 150..153, the recent files

// Layout flags: which children of the application window show.
constexpr uint16_t PDM_VMODULES = 0x1;  // module bar (child 100)
constexpr uint16_t PDM_VTOOLBAR = 0x2;  // toolbar (101)
constexpr uint16_t PDM_VBOXES = 0x4;    // the module-box windows
constexpr uint16_t PDM_VLOGO = 0x8;     // logo box (105)
constexpr uint16_t PDM_VICONBAR = 0x10; // module execution window (106)

// Handler of module 254: 0 for events other than menu commands and for commands it does not
// know, else the command's result; 1 ends the program (only "Exit" answers it).
int32_t pdm_message(EVD* evd);
// Enables the document commands when a document is current and greys them otherwise; Import and
// Export only with a document window on top whose page has one selected text, picture or vector
// frame (or a window that shows no document).
void pdm_disable();
// The command of numbered menu function index 0..26; -1 outside.
int16_t pdm_index(int16_t index);
// "Set Document Parameters" for document hdoc before it is saved (asked only when the document
// wants it), or for the current document (hdoc 0) from the menu. 1 when applied, else 0.
int16_t pdm_ldsfix(int32_t hdoc);
// The layout flags in force.
uint16_t pdm_visflags();
// Ticks the menu's toggles (Help Messages and the four layout entries) as they stand now, and
// shows the status bar's help texts or not; the program calls it once the kernel has started.
void pdm_checks();

// The settings commands of the Options menu; each answers 0.
int32_t mn_statis();
int32_t mn_recalc();
int32_t mn_paths();
int32_t mn_misc();
int32_t mn_setsav();
// Selection callback of "Set System Paths": a click on a path's label asks for its folder.
int16_t osh_paths(FHSEL* psel);
// Dialog procedure of "Save System Settings".
INT_PTR CALLBACK dlg_savesetup(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp);
