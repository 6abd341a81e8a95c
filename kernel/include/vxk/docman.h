#pragma once
// The document manager (built-in module 240, '_DEM'): the File menu's document commands (new,
// open, merge, close, save, save all, save as, abandon changes, recent files) and Select All, the
// view and page controls of the toolbar, the drawing of its document windows, the bracket around
// every change of documents, the question before the program ends and the documents named on the
// command line.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct EVD;

// Start-up: the program's parameter block, the magnifier off. 0.
int32_t dem_init();
// The module's event entry: the handler's result for event types 3, 8 and 11, else 0.
int32_t dem_message(EVD* evd);
// Brackets a change of documents: 0 begins, 1 ends, -1 resets a bracket left open. Only the
// outermost bracket tells the active module, refreshes the menus and clears the undo record.
int32_t dem_chgdoc(int16_t mode);
// A bracket around work on documents that changes none of them (showing, saving, printing): as
// dem_chgdoc, but the documents keep their changed marks.
int32_t dem_chgview(int16_t mode);
// The changed mark of a document (hdoc 0: the current one): set by every change bracket, cleared
// when the document is made, opened or saved. Closing asks only about a changed document.
void dem_markchanged(int32_t hdoc, bool changed);
bool dem_ischanged(int32_t hdoc);
// Whether an open document is changed; the program then asks before it ends.
bool dem_unsaved();
// Saves every document that has a window, in list order; 1 when all were saved, 0 when one failed
// (the rest are left unsaved).
int32_t dem_svall();
// Whether the program may end: 1 without a changed document, else as alert 38 ("Exit") is
// answered.
int32_t dem_queryend();
// A module window or mode that holds unsaved work (an editor open on a frame, a painting mode)
// registers (on non-zero) how its work is ended, and unregisters as it ends. Before the program
// ends or a document closes each holder is asked: it asks its own question and writes its work
// back or gives it up, answering 1, or keeps it at the user's Cancel, answering 0. hdoc is the
// document that closes, 0 when the program ends.
using DEM_ENDWORK = int32_t (*)(int32_t hdoc);
void dem_holdwork(DEM_ENDWORK fn, int16_t on);
// Asks every holder of work in document hdoc (0: in any); 1 when all have ended it, 0 when one
// was cancelled.
int32_t dem_endwork(int32_t hdoc);
// Opens the documents named on the command line; those that opened leave the command-line block.
// The last status.
int32_t dem_autodoc();
// Opens a document file as the Open command does. 0 or a negative status (already reported).
int32_t dem_loaddoc(const char* pfspec);
// Invalidates a rectangle (null: all) of a document window; wh null or (HWND)-1: the current
// document's window.
int32_t dem_redraw(HWND wh, CLR* pclr);
