#pragma once
// What the separation and screening modules share: the look-ups from document planes to process
// plates, and the segment library through which a module keeps its settings as module-data
// objects of frames, pages and documents, saves and loads them, and asks for files and strings.
// Each module links its own copy, so the library's state (identity, last status, string ring) is
// the module's.

#include <cstdint>

#include "vxwin/types.h"

// ---- numbers ----

// num in decimal with a point before its last ndig digits and a 0 in front when no other digit
// precedes them (5 with one decimal "0.5", 1000 "100.0"); ndig 0 the plain number. pstr holds
// at least 16 characters.
void conv_itoa(int32_t num, int ndig, char* pstr);

// The position a colour slider (0..255) moves to on a scroll code: lines by 1, pages by 16, the
// thumb where it is dragged; -1 for a code that moves nothing.
int slider_step(int code, int pos, int thumb);

// Whether value field id of dlg holds a number of 0 to max tenths (a percentage, or the hue in
// degrees), as the kernel's dialogs check their fields; otherwise false after the kernel's value
// alert, with the focus and the whole text back in the field (fom_chkvalue).
bool tenths_taken(HWND dlg, int id, int32_t max);
// The same without an alert.
bool tenths_hold(HWND dlg, int id, int32_t max);
// The number in value field id, in tenths; a point or a comma before the decimal.
int32_t tenths_of(HWND dlg, int id);

// ---- plane look-ups ----

// Process plates a plane may name.
constexpr int32_t PLATE_CYAN = 0;
constexpr int32_t PLATE_YELLOW = 1;
constexpr int32_t PLATE_MAGENTA = 2;
constexpr int32_t PLATE_BLACK = 3;

// Plane cinx of document hdoc's plane list (0: the list in force): its CDS into *hpln and, for a
// process-colour plane, its colour bytes read as a big-endian number into *name (else 0). -6 for
// a negative index.
int32_t process_name(int32_t cinx, int32_t hdoc, uint32_t* name, int32_t* hpln);
// The process plate plane colinx names: 0 cyan, 1 yellow, 2 magenta, 3 black (0 in plate mode 2),
// -1 for a negative index, for no process plane or when the look-up failed (its status in *stat).
int32_t transcol(int32_t colinx, int32_t hdoc, uint32_t mode, int32_t* stat);
// The first process-colour plane whose name is color: its index and CDS; -21 when there is none.
int32_t getinde_pl(uint32_t color, int32_t hdoc, uint32_t* colinx, int32_t* hcol);
// The index of plane hplan in the document's plane list.
int32_t dest_plane(int32_t hdoc, int32_t hplan, uint32_t* idx);

// ---- segments ----

constexpr int32_t XL_SHARED = -800;     // a segment of several owners is not deleted through one
constexpr int32_t XL_NOTHING = -160;    // no document, segment or selected frame
constexpr uint8_t XL_MEMSEG = 129;      // subtype of a memory segment
constexpr uint32_t XL_HEAD = 32;        // a segment's header; its contents follow

int32_t xl_init(int32_t mod_id, int32_t mod_xid, uint16_t mod_version, void* pfnc);
int32_t xl_exit();
// The status of the library's last call.
int32_t xl_status();

int32_t xl_newseg(int32_t* pnew, uint8_t subtype, uint8_t copytype);
int32_t xl_delseg(int32_t* pseg);
int32_t xl_linkseg(int32_t master, int32_t slave);
int32_t xl_unlkseg(int32_t master, int32_t slave);
// Unlinks *pslave from master, deletes it when no owner is left and clears *pslave.
int32_t xl_unlkdel(int32_t master, int32_t* pslave);
// Deletes a segment through its only owner, or alone when it has none; -800 when it is shared.
int32_t xl_xdel(int32_t* pseg);

// Access to a segment's contents (behind the header): *ploc and *psize, both 0 on failure.
int32_t xl_read(int32_t* pseg, uint32_t* psize, void** ploc);
int32_t xl_write(int32_t* pseg, uint32_t* psize, void** ploc);
// End that access; *pseg becomes 0 on success.
int32_t xl_eread(int32_t* pseg);
int32_t xl_ewrite(int32_t* pseg);
// Inserts num bytes of src at offs of the contents.
int32_t xl_insbytes(int32_t seg, uint32_t num, uint32_t offs, const void* src);
int32_t xl_getbytes();
int32_t xl_delbytes();

// The module's segment of a subtype owned by object hdl (a frame or a module-data list), the last
// one in its list; also found with the id stored in the other byte order.
int32_t xl_getxmd(int32_t hdl, int32_t* xmdseg, uint8_t subtype);
// The module's settings of a subtype that apply where the kernel draws: with a frame (hfrh) the
// frame's own, else *hdxmd, into *hfxmd; without one the page's, else the document's, else 0, into
// *hdxmd. nodoc: a debug line for a document without a module-data list, or null.
int32_t xl_settings(int32_t hdoc, int32_t hmpgh, int32_t hfrh, int32_t* hdxmd, int32_t* hfxmd, uint8_t subtype,
                    const char* nodoc);
// The one selected frame of the current page (kernel alert 21 and -21 for several).
int32_t xl_getframe(int32_t* frl);
// A new generic list of the selected frames of the current page matching mask.
int32_t xl_getall(int32_t* frl, uint16_t mask);
// The current page's and the current document's module-data lists.
int32_t xl_getpage(int32_t* pgl);
int32_t xl_getdoc(int32_t* docl);
// Deletes the module's segments of a subtype from every frame of page pgh, marking each frame.
int32_t xl_delpxmd(int32_t pgh, uint8_t subtype);
// The same for every layout page of a document, with each page's own segment.
int32_t xl_deldxmd(int32_t doc, uint8_t subtype);

// A generic question with up to three button texts separated by '|' (none: "STOP"); the button.
int16_t xl_alert(int16_t type, const char* headline, const char* string, const char* buttons);
// The extension of a file name: up to three characters behind the first point among its first
// eight; ext holds four.
void xx_getext(const char* fname, char* ext);
// The file selector with a title, the default name's extension and, for pathinx >= 1, that system
// path and its sort mode (written back). selected receives the full path (260 bytes).
int32_t xl_select(int16_t saveflag, const char* title, const char* defnam, char* selected, int16_t pathinx);
// Saves a segment tree as a store file tagged with the module id; loads one (kernel alert 18 with
// formname for a file of another kind).
int32_t xl_save(int32_t seg, const char* fspec);
int32_t xl_load(int32_t* hdl, const char* fspec, const char* formname);

// Memory segments: blocks held together and released at once.
int32_t xl_initmem(int32_t* mem);
void* xl_malloc(int32_t mem, uint32_t size);
int32_t xl_relmem(int32_t* mem);

// String inx of the module's string table (at most 79 characters), valid until the next call.
const char* _frstr(int16_t inx);
