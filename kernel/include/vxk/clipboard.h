#pragma once
// The kernel's internal clipboard of frames and other document objects. Modules hand their
// clipboard events (type 8) with a table of their own cut, copy, paste, copy-paste and delete
// functions to clp_event; the kernel keeps, per module and per source document, a clipboard
// document holding what was cut or copied there. The built-in clipboard module (module number 0,
// '_CLP') shows the entries in its box and turns its icons into clipboard events for the module
// that owns the top document window.

#include <cstdint>

struct EVD;
struct ORD;

// A module's clipboard handlers. Each answers 0 when done, 2 when it does not handle the event,
// other values as errors (reported by the module). Memory only.
struct CLIPTAB {
    int32_t mod_id;  // the module's id; each module has its own clipboard documents
    // Cut or copy the selection into a new object: its handle into *pobj, followed by the three
    // values of the object record (CLIPOBJ); the thumbnail drawn into pord.
    int32_t (*cut)(int32_t hdoc, ORD* pord, int32_t* pobj);
    int32_t (*copy)(int32_t hdoc, ORD* pord, int32_t* pobj);
    // Put object hobj into the document: a move, a copy from another document or a cut undone.
    int32_t (*paste)(int32_t hdoc, int32_t hobj);
    // Put a copy of hobj, which came from this document, into it.
    int32_t (*copypaste)(int32_t hdoc, int32_t hobj);
    // Delete the selection; query 1 asks first and answers 2 to have the clipboard entry go.
    int32_t (*del)(int32_t hdoc, int16_t query);
};

// The object record of a clipboard event (x.p[1]): the module fills it at a cut or copy, and it
// comes back with the object at a paste. The meaning of the values is the module's.
struct CLIPOBJ {
    int32_t hobj;
    int32_t val[3];
};

// Sub-codes of clipboard events (t.spec1).
constexpr uint8_t CLP_CUT = 15;     // page -> clipboard, x.p[0] the thumbnail raster
constexpr uint8_t CLP_COPY = 16;
constexpr uint8_t CLP_MOVE = 18;    // clipboard -> page, the entry leaves the clipboard
constexpr uint8_t CLP_PASTE = 19;   // clipboard -> page, the entry stays
constexpr uint8_t CLP_DELETE = 20;
constexpr uint8_t CLP_QDELETE = 52;  // delete after asking

// Status codes: an object of another module or no clipboard object (reported as alert 148), and
// a failed clean-up after which the clipboard's entry blocks may no longer match (not reported).
constexpr int32_t CLP_EOBJECT = -800;
constexpr int32_t CLP_EBROKEN = -801;

// Runs a clipboard event through a module's handlers; hdoc 0 is the current document. 2 for other
// events and sub-codes, 1 after an error (already reported), else the handler's answer or 0.
int32_t clp_event(EVD* evd, CLIPTAB* tab, int32_t hdoc);
// Removes from the clipboard documents the objects that the clipboard module no longer holds, and
// clipboard documents left empty; only after objects may have left the clipboard. 0 or the first
// error (reported).
int32_t clp_update();

// Start-up of the built-in clipboard module: its lists and its registration as module 0.
int32_t mod_c_init();
// Its event handler, called by the dispatcher for module number 0.
int32_t mod_c_evh(EVD* evd);
