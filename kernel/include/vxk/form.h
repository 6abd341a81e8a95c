#pragma once
// The form handler: the kernel's dialog engine. A caller describes a dialog once in an FHPB
// (template, exit objects, field overlays, scrolled lists, rules, callbacks) and fom_fhand
// creates it, runs its own loop, turns control notifications into clicks on objects, applies
// the rules after each click, copies values in and out and answers the object that ended it.
// Also the small value-entry dialogs that edit one value in place.
//
// Memory only: the records below hold pointers and callbacks.

#include <cstdint>

#include "vxwin/types.h"

struct ORD;
struct TED;

// ---- rules ----

// One condition/command rule. cond 0..8 tests object srcobj with mask srcop and, when true,
// runs cmd on dstobj with mask dstop. Any other cond is itself a command on {srcobj, srcop}.
// A list ends with cond FHOMR_END.
struct FHOMR {
    int16_t cond;
    int16_t srcobj;
    int16_t srcop;
    int16_t cmd;
    int16_t dstobj;
    uint16_t dstop;
};
constexpr int16_t FHOMR_END = -1;  // 0xFFFF

// Conditions: states (0 all, 1 any, 2 none, 3 not all), flags (4 and 7 all, 5 any, 6 none), and
// 8: srcobj is the object whose click is being handled.
constexpr int16_t FHC_ALLSTATES = 0;
constexpr int16_t FHC_ANYSTATE = 1;
constexpr int16_t FHC_NOSTATE = 2;
constexpr int16_t FHC_NOTALLSTATES = 3;
constexpr int16_t FHC_ALLFLAGS = 4;
constexpr int16_t FHC_ANYFLAG = 5;
constexpr int16_t FHC_NOFLAG = 6;
constexpr int16_t FHC_ALLFLAGS2 = 7;
constexpr int16_t FHC_CLICKED = 8;

// Commands.
constexpr int16_t FHC_SETSTATE = 100;
constexpr int16_t FHC_CLRSTATE = 101;
constexpr int16_t FHC_TGLSTATE = 102;
constexpr int16_t FHC_SETFLAG = 103;
constexpr int16_t FHC_CLRFLAG = 104;
constexpr int16_t FHC_TGLFLAG = 105;
constexpr int16_t FHC_CLICK = 106;  // a double click when the mask is 2
constexpr int16_t FHC_STOP = 107;
constexpr int16_t FHC_SKIP = 108;   // skips as many rules as the object field says

// Object states, emulated on the controls: the three check states are the button's check.
constexpr uint16_t FHS_SELECTED = 0x01;
constexpr uint16_t FHS_CROSSED = 0x02;
constexpr uint16_t FHS_CHECKED = 0x04;
constexpr uint16_t FHS_DISABLED = 0x08;
constexpr uint16_t FHS_OUTLINED = 0x10;  // never set
constexpr uint16_t FHS_SHADOWED = 0x20;  // never set

// Object flags: selectable and editable are being enabled; default is the dialog's default
// button; hidden is not being visible.
constexpr uint16_t FHF_SELECTABLE = 0x01;
constexpr uint16_t FHF_DEFAULT = 0x02;
constexpr uint16_t FHF_EDITABLE = 0x08;
constexpr uint16_t FHF_HIDDEN = 0x80;

// ---- field overlays ----

// Every overlay begins with its type; FHPB.ovrlst points to overlays and ends with null. Object
// lists end with -1.
constexpr uint16_t OVT_RBUT = 0;
constexpr uint16_t OVT_FLAGS = 1;
constexpr uint16_t OVT_TEXT = 2;
constexpr uint16_t OVT_STRING = 3;
constexpr uint16_t OVT_NUMBER = 4;
constexpr uint16_t OVT_MNUM = 5;
constexpr uint16_t OVT_XRBUT = 6;
constexpr uint16_t OVT_PBAR = 8;

// A radio group: sel is the index into poblst of the chosen button.
struct OVR_RBUT {
    uint16_t type;
    int16_t* poblst;
    int16_t sel;
};
// Check boxes paired with the set bits of mask, lowest bit first.
struct OVR_FLAGS {
    uint16_t type;
    int16_t* poblst;
    uint32_t mask;
    uint32_t flags;
};
// A text; ptxt holds at least 255 bytes.
struct OVR_TEXT {
    uint16_t type;
    int16_t obidx;
    char* ptxt;
};
// A kernel string shown in a control.
struct OVR_STRING {
    uint16_t type;
    int16_t obidx;
    int16_t sidx;
};
// A fixed-point number with ndig decimals.
struct OVR_NUMBER {
    uint16_t type;
    int16_t obidx;
    int32_t num;
    int16_t ndig;
    int16_t nosign;
};
// A measure held in unit msrc, shown and typed (as an expression) in unit mdst.
struct OVR_MNUM {
    uint16_t type;
    int16_t obidx;
    int32_t num;
    int16_t msrc;
    int16_t mdst;
    int16_t ndig;
    int16_t nosign;
};
// A radio group whose choice can be none: sel equals none then.
struct OVR_XRBUT {
    uint16_t type;
    int16_t* poblst;
    int16_t sel;
    int16_t none;
};
// A progress value shown in a scroll bar.
struct OVR_PBAR {
    uint16_t type;
    int16_t boxobj;
    int16_t barobj;
    uint32_t maxval;
    uint32_t curval;
};

// ---- lists, selections, unit labels ----

// A scrolled list: the first object of poblst is its list box (or a scroll bar) and names it; up
// and down scroll by a line. A list of lists ends with up negative.
struct FHSLD {
    int16_t up;
    int16_t down;
    int16_t slider;
    int16_t slbox;
    int32_t numfe;   // first entry shown
    int32_t nentry;
    int16_t* poblst;
    int16_t nobjs;
};

// What the selection callbacks are told; kstate and flags stay 0.
struct FHSEL {
    void* par;        // FHPB.par
    int16_t lstidx;
    int32_t entidx;
    int16_t obidx;
    int16_t nclicks;
    int16_t kstate;
    uint16_t state;   // bit 0: the entry is selected (answer of the text callback)
    uint16_t flags;
    int16_t sclick;   // answer of the selection callback: an object to click afterwards, -1 none
    int16_t snclicks;
};

// A unit label: the name of measure mtype written into every object of poblst. A list ends with
// mtype -1.
struct FHM {
    int16_t mtype;
    int16_t* poblst;
};

using FH_PKEY = int16_t (*)(int16_t vkey);
using FH_PSCRSEL = int16_t (*)(FHSEL* psel, int32_t* pans);
using FH_PSCRTXT = char* (*)(FHSEL* psel, int16_t mode);
using FH_PSEL = int16_t (*)(FHSEL* psel);

// ---- the form ----

constexpr int16_t FHM_RUN = 0;    // open, run and close
constexpr int16_t FHM_OPEN = 1;
constexpr int16_t FHM_LOOP = 2;
constexpr int16_t FHM_CLOSE = 3;
constexpr int16_t FHM_REFILL = 6;

// The form's parameter block, owned by the caller. The handler writes only mode (during mode 0)
// and tree (in mode 1).
// The range of a NUMBER or MNUM field, in the unit its overlay keeps (num); a list ends with
// obidx -1. A field without one takes what its value can hold.
struct FHRANGE {
    int16_t obidx;
    int32_t lo;
    int32_t hi;
};

struct FHPB {
    int16_t mode;
    int16_t tridx;      // template id in the kernel's resources; -1: tree holds a template
    int16_t rdtype;     // not used by the handler
    int32_t hrdbuf;     // not used by the handler
    int16_t defedobj;   // gets the focus at opening; below 1 the system's choice
    int16_t defok;      // default button at opening (unless -1); exits with copy-back
    int16_t defcancel;  // -1 none; exits without copy-back
    void* par;          // handed to every callback
    FHOMR* omrlst;      // after every click
    FHOMR* omropen;     // once at opening
    FHSLD* sldlst;
    void** ovrlst;
    FHM* mslst;
    int16_t* sellst;    // objects whose click calls psel
    int16_t* exlst;     // further exit objects (with copy-back)
    FH_PKEY pkey;       // virtual key -> object to click, -1 none
    FH_PSCRSEL pscrsel;
    FH_PSCRTXT pscrtxt;
    FH_PSEL psel;
    void* tree;         // in: a DLGTEMPLATE when tridx is -1; out after mode 1: the dialog (HWND)
    // The value fields listed here are checked before an exit that keeps them: one that is no
    // number or lies outside its range is refused with an alert naming the range, and keeps the
    // focus. Fields not listed read as the overlays say.
    const FHRANGE* rnglst = nullptr;
};

// Runs mode pp->mode: the exit object for modes 0 and 2 (0 when the application quit or the
// dialog could not be made), 0 for the others.
int16_t fom_fhand(FHPB* pp);
// Places a dialog: 0 centred on the screen, 1 its default button (else its centre) under the
// pointer, kept 5 pixels inside the screen, 2 at (5, 5); negative: the setup's MMPB.formpos.
void fom_formadj(HWND hform, int16_t place);
// 1 from a form's initialisation until it exits.
int16_t fom_factive();
// The check the handler makes of a rnglst field before an exit, for dialogs that read their own
// fields: true when the text of the NUMBER or MNUM overlay's control is a number inside range
// (in the overlay's unit; null: what the value can hold), or the control is hidden or disabled.
// Otherwise false, after the alert that names the range, with the focus and the whole text back
// in the control (also when the check runs as the control loses the focus). The text just
// refused, unchanged since, is refused again without a second alert, and a check made while the
// alert is up is refused without one: a dialog may check a field on EN_KILLFOCUS.
bool fom_chkvalue(HWND dlg, const void* overlay, const FHRANGE* range);
// The same test without an alert: the field, when there is one, holds a value of the range.
bool fom_holdsvalue(HWND dlg, const void* overlay, const FHRANGE* range);
// Kernel string sidx in a static buffer of 256 bytes (empty when missing); overwritten by the
// next call.
char* fom_frstr(int16_t sidx);
// Places the decimal point of a field's template to suit unit mtype (or, negative, a decimal
// count in the low byte of -mtype); 1 when the point moved.
int16_t fom_adjust(TED* pted, int16_t mtype);
// The field measurement overlays without a decimal count are shown through; 0.
int32_t fom_setted(TED* pted);
// A second field that nothing reads; 0.
int32_t fom_snted(TED* pted);
// Makes the class table; the arguments are not used.
void fom_init(int16_t chr_w, int16_t chr_h);

// Entry points without anything to do.
int16_t fom_txtedit(TED* pted, int16_t key, int16_t mode);  // 0
void fom_image(int16_t imidx, ORD* pord);
void fom_ximage(void* tree, int16_t imidx, ORD* pord);
int16_t fom_chrtab(char* pbuf, int16_t font);  // 7, taken as accepted

// ---- value entry dialogs ----

// Edits field index of the active box of a module box registration (MBHAND*) in a popup at the
// pointer; index < 0: pmbh is a bare TED. 1 when confirmed.
int16_t pmo_edit(void* pmbh, int16_t index);
// pmo_edit of a number or measure field that takes lo..hi (its stored units: base units for a
// measure) and refuses text and anything outside that range with the value alert naming it; the
// popup stays.
int16_t pmo_editr(void* pmbh, int16_t index, int32_t lo, int32_t hi);
// The largest value a measure field's template holds, in base units.
int32_t get_maxval(const TED* pted);
// One line of text (at most nmax - 1 characters) in a dialog centred on a screen point; TRUE
// when confirmed, the text then copied back.
int edit_text(HWND hwndOwner, char* pstr, int nmax, int xpos, int ypos);
// The same dialog in a given screen rectangle for a text of at most 49 characters; 1 when
// confirmed.
int EditText(HWND hParent, char* lpText, int X, int Y, int Width, int Height);
// "Define Key Binding" from kcode (0: empty): the chosen key code, 0x8000 added when Ctrl or Alt
// is part of it; GK_CANCELLED when cancelled.
int16_t get_key(int16_t kcode);
constexpr uint16_t GK_CANCELLED = 0x800F;
