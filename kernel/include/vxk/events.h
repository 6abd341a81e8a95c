#pragma once
// Event records and their dispatch to the built-in managers and the loaded modules; the module
// table that gives registered modules their numbers, and the module-bar slots.
//
// Every input and every notice between the managers and the modules travels as one EVD. The
// dispatcher works out a target module number, offers the event to the redirect list of its type
// (last registered first) and then to the target; a handler answers 2 when it did not consume it.

#include <cstddef>
#include <cstdint>

#include "vxk/params.h"
#include "vxwin/types.h"

struct ORD;
struct MBHAND;

// Event types (EVT.type).
constexpr uint8_t EV_MPOS = 0;     // mouse position
constexpr uint8_t EV_CLICK = 1;    // mouse click
constexpr uint8_t EV_MCLICK = 2;   // mouse click with modifiers
constexpr uint8_t EV_WINDOW = 3;   // window message, msgtyp 20..28
constexpr uint8_t EV_DISPLAY = 4;  // view mode, magnification, preview
constexpr uint8_t EV_PAGE = 5;     // page number
constexpr uint8_t EV_FRAME = 6;
constexpr uint8_t EV_CLIP = 8;     // clipboard command in spec1
constexpr uint8_t EV_KEY = 9;      // kcode
constexpr uint8_t EV_INTERN = 10;  // internal notice in spec1, addressed by modnum only
constexpr uint8_t EV_MENU = 12;    // menu command in spec2
constexpr uint8_t EV_MODCHG = 13;  // module change: spec2 the module to activate
constexpr uint8_t EV_SUBCHG = 14;  // box change: spec2 the box index
constexpr uint8_t EV_MBOX = 15;    // module-box item: modnum the box's module, spec0 its box

// Module numbers (EVT.modnum, EVD.defmod, EVD.actmod).
constexpr uint8_t MN_CLIP = 0;     // the built-in clipboard module '_CLP'
constexpr uint8_t MN_LAST = 239;   // loaded modules are 1..239
constexpr uint8_t MN_DEM = 240;    // the document manager '_DEM'; 241..252 owners of windows 1..12
constexpr uint8_t MN_WIM = 253;    // the window manager '_WIM'
constexpr uint8_t MN_PDM = 254;    // the pull-down menu manager '_PDM'
constexpr uint8_t MN_NONE = 255;   // nobody; as an address with id -1: the active module

// Answer of a handler that did not consume the event.
constexpr int32_t EV_NOTCONSUMED = 2;

// The key Alt+Esc and the menu command that start or stop macro recording.
constexpr int16_t EV_RECKEY = int16_t(0x881B);
constexpr uint8_t EV_RECCMD = 46;

// Status codes of the event system and the module table.
constexpr int32_t EVN_ENOTFOUND = -100;  // no module or manager with that id; id 0 or taken
constexpr int32_t EVN_EFULL = -101;      // the module table holds 240 modules

// Type and addressing of an event, from the lowest bits.
struct EVT {
    uint32_t type : 4;
    uint32_t spec0 : 4;
    uint32_t modnum : 8;
    uint32_t spec1 : 8;
    uint32_t spec2 : 8;
};
static_assert(sizeof(EVT) == 4);

// Event-specific parameters.
union EVX {
    int16_t par[4];
    void* p[2];
    int32_t l[2];
    int32_t r[4];
};

// The event record. Memory only: it carries a window handle and pointers.
struct EVD {
    uint8_t source;  // sender: 0 main program or module boxes, 3 main program keys and windows,
                     // 2 module-change notices, 5 evn_event, 6 kernel notices, 7 on a redirect list
    uint8_t defmod;  // target module number worked out by the dispatcher
    EVT t;
    uint8_t actmod;  // the active module, kept by the kernel
    uint8_t actsub;  // its active box index
    int16_t resvd1;
    int16_t mousex;
    int16_t mousey;
    int16_t mbut;
    uint16_t shift;  // key-code flag bits of the shift keys
    int16_t kcode;
    int16_t nclicks;
    int16_t curbut;  // buttons held: bit 0 left, bit 1 right
    int32_t slpos;   // slider or item position of a module-box event
    int16_t msgtyp;  // window message 20..28 of a type-3 event
    int16_t resvd3;
    int16_t resvd4;
    HWND hwnd;
    EVX x;
};
static_assert(vx_ascending({offsetof(EVD, source), offsetof(EVD, defmod), offsetof(EVD, t),
                            offsetof(EVD, actmod), offsetof(EVD, actsub), offsetof(EVD, resvd1),
                            offsetof(EVD, mousex), offsetof(EVD, mousey), offsetof(EVD, mbut),
                            offsetof(EVD, shift), offsetof(EVD, kcode), offsetof(EVD, nclicks),
                            offsetof(EVD, curbut), offsetof(EVD, slpos), offsetof(EVD, msgtyp),
                            offsetof(EVD, resvd3), offsetof(EVD, resvd4), offsetof(EVD, hwnd),
                            offsetof(EVD, x)}));
static_assert(sizeof(EVX) == 2 * sizeof(void*) && sizeof(EVX) >= 16);

// Module table record, one per module number.
struct MODSTR {
    const void* pmod;  // the module's box definition (MBHAND.pmbdata); null marks a free record
    intptr_t hmod;  // instance handle given to pmo_alloc
    uint32_t id;
};

// Module flags record, one per module number.
struct MODH {
    intptr_t hmod;
    MBHAND* mbh;
    uint16_t flags;  // copy of MBHAND.flags; bit 0 a temporary module
    HBITMAP selbmp;
    HBITMAP nrmbmp;
    int32_t hht;    // block of the help-text table, 0 none
    intptr_t htx;   // the table's address (hht 0) or its offset inside hht's block
};

// Help-text table entry. Entry 0 holds the number of entries in `offset`; the texts follow the
// table, (count + 1) * 4 bytes after its start.
struct HTTAB {
    int16_t num;      // item number
    uint16_t offset;  // of the text from the start of the text area
};
static_assert(sizeof(HTTAB) == 4);

constexpr int VIS_MAX = 42;  // visible module-bar slots at most

// Dispatch (export numbers in the kernel's table: 466, 99, 101, 105, 102, 107, 109, 103, 104, 106,
// 577, 100).
int32_t evn_disp(int32_t id, EVD* evd);
int32_t evn_event(int32_t id, EVD* evd);
int32_t evn_redirect(int32_t id, int16_t evtype, int16_t setflag);
int32_t evn_common(EVD* evd, uint8_t sub);
int32_t evn_update(uint16_t mask);
void evn_evopen(EVD* evd);
int32_t evn_cldefault(EVD* evd);
int32_t evn_actmod();
int32_t evn_active();
void evn_asc(int16_t n);
void evn_release();
int32_t evn_message(int32_t id, EVD* evd);
// Start of the event system: empty tables and lists, a zeroed current record. 0 or a memory error.
int16_t evn_init();

// Id of the first loaded module whose extended id is xid, 0 when there is none. With pindex the
// search starts behind list entry *pindex (-1: from the first) and the entry reached is stored
// there (the number of modules when none was found), so repeated calls list every match.
int32_t evn_mfind(uint32_t xid, int32_t* pindex);

// Module table and module bar.
int32_t pmo_alloc(MBHAND* mbh, intptr_t hmod);
int32_t pmo_rel(int32_t id);
int32_t pmo_draw(ORD* ord, RECT* clip);
void evn_snmvis(int16_t n);
int16_t* evn_utmod();
// The module table, locked until the next evn_release; its record count in *pnum.
MODSTR* evn_mods(int16_t* pnum);
// The help-text table of module modnum (-1: of the pull-down menus) and its text area, locked
// until the next evn_release; a module without a table gives an empty one.
HTTAB* evn_htext(int16_t modnum, char** ptexts);
void evn_umbrd(int16_t modnum, int16_t arg, ORD* ord);
int32_t pmo_rhelp(const char* src, const char* header, MBHAND* mbh, int32_t hbase);
