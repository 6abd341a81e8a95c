#pragma once
// The setup file: a text of named sections ("#Name"), each a list of lines "Key = value", read into
// the data that a description binds to its keys and written back in the same notation, keeping
// every byte of an existing file that is not written. The engine (set_load, set_save) serves any
// description; the program setup (vel_setup) is the one the kernel keeps its defaults with
// (set_c_init, set_c_load, set_c_save).
//
// Descriptions hold addresses and live in memory only. The text is 8-bit (code page 1252) and
// compared byte by byte; lines are written with CR LF.

#include <cstdint>

#include "vxk/types.h"

// Value types of a binding.
constexpr uint8_t VT_BYTE = 0;
constexpr uint8_t VT_UBYTE = 1;
constexpr uint8_t VT_WORD = 2;
constexpr uint8_t VT_UWORD = 3;
constexpr uint8_t VT_LONG = 4;
constexpr uint8_t VT_ULONG = 5;
constexpr uint8_t VT_UBYTE_BITS = 6;   // "<" names or numbers ">", bits added to the field
constexpr uint8_t VT_UWORD_BITS = 7;
constexpr uint8_t VT_ULONG_BITS = 8;
constexpr uint8_t VT_UBYTE_FLAG = 9;   // one name sets the mask bits, another clears them
constexpr uint8_t VT_UWORD_FLAG = 10;
constexpr uint8_t VT_ULONG_FLAG = 11;
constexpr uint8_t VT_STRING = 12;      // "text", no escapes
constexpr uint8_t VT_OBJECT = 13;      // handle of a store object holding further keys
constexpr uint8_t VT_BLOCK = 14;       // handle of a memory block holding further keys
constexpr uint8_t VT_ARRAY = 15;       // "[" elements "]"
constexpr uint8_t VT_STRUCT = 16;      // "{" members "}"
constexpr uint8_t VT_SPECIAL = 17;     // read and written by the description's special hook
constexpr uint8_t VT_WORD_SPLIT = 18;  // 18..25: as 2, 3, 4, 5, 7, 8, 10, 11, high byte first
constexpr uint8_t VT_UWORD_SPLIT = 19;
constexpr uint8_t VT_LONG_SPLIT = 20;
constexpr uint8_t VT_ULONG_SPLIT = 21;
constexpr uint8_t VT_UWORD_BITS_SPLIT = 22;
constexpr uint8_t VT_ULONG_BITS_SPLIT = 23;
constexpr uint8_t VT_UWORD_FLAG_SPLIT = 24;
constexpr uint8_t VT_ULONG_FLAG_SPLIT = 25;

// Notations of numbers that no name covers, when written; reading accepts every notation.
constexpr uint8_t REP_DEC = 0;      // 1 too
constexpr uint8_t REP_HEX = 2;      // "$" and 2, 4 or 8 upper-case digits
constexpr uint8_t REP_BIN = 3;      // "%" and 8, 16 or 32 binary digits
constexpr uint8_t REP_CHAR = 4;     // 'c', '\0' for 0
constexpr uint8_t REP_MEASURE = 5;  // "~" and the value in the setup measure
constexpr uint8_t REP_FLAGGED = 6;  // types 4, 5, 20, 21: 5 when a flag bit says so, else 0

// Where a binding's bytes go: in place at the value's address, or inserted into the current data
// block at its offset (any value but 1; the tables use 129).
constexpr uint8_t OT_INPLACE = 1;
constexpr uint8_t OT_INSERT = 129;

// Binding flags.
constexpr uint8_t SVF_FILE = 0x01;   // call the file hook after reading
constexpr uint8_t SVF_LINES = 0x02;  // one value per line
constexpr uint8_t SVF_LAST = 0x80;   // last binding of its row

// Results.
constexpr int32_t SET_EDEFAULT = -76;  // set_load: no setup file of this kind, defaults only
constexpr int32_t SET_EBADDESC = -20;  // a binding the engine refuses (an unbounded in-place field)

// A value binding. Bindings of one key, of a group or of a list element stand in a row, the last
// one with SVF_LAST.
struct SVD {
    uint8_t valtype;
    uint8_t offtype;
    uint8_t reptype;
    uint8_t flags;
    int32_t offset;   // from the current data base plus the current data offset
    const void* p;    // the value type's sub-descriptor, or null
};

// A key; a key table ends with a null name. An empty name makes an anonymous entry: its one binding
// (VT_OBJECT or VT_BLOCK) opens the object or block, created on demand, whose keys are searched.
struct SED {
    const char* pname;
    SVD* psvd;
};

// A section; a section table ends with a null name and holds at most 32 sections. Section i answers
// to bit i of the masks. dsize bounds the in-place values of dbase (0 with a null dbase).
struct SBD {
    const char* pname;  // without the "#"
    void* dbase;
    const SED* psed;
    uint32_t dsize;
};

// Name tables of the number types and of bit lists: rows ending with a null name. An empty name
// never matches on reading; a last row with an empty name and all bits set takes, on writing, the
// bits no earlier row names (bits that other keys of the same field write).
struct VSD_BYTE {
    const char* p;
    int8_t v;
};
struct VSD_UBYTE {
    const char* p;
    uint8_t v;
};
struct VSD_WORD {
    const char* p;
    int16_t v;
};
struct VSD_UWORD {
    const char* p;
    uint16_t v;
};
struct VSD_LONG {
    const char* p;
    int32_t v;
};
struct VSD_ULONG {
    const char* p;
    uint32_t v;
};

// Flags: pset sets the mask bits, pclr clears them.
struct VSD_UBYTE_B {
    const char* pset;
    const char* pclr;
    uint8_t mask;
};
struct VSD_UWORD_B {
    const char* pset;
    const char* pclr;
    uint16_t mask;
};
struct VSD_ULONG_B {
    const char* pset;
    const char* pclr;
    uint32_t mask;
};

// Room of a string field in bytes with its terminator; 0 unlimited (inserted strings only).
struct VSD_STRING {
    uint32_t maxsize;
};

// Store object (record kind and subtype) made for an anonymous entry, and its keys.
struct VSD_TSEGH {
    uint8_t type;
    uint8_t stype;
    const SED* psed;
};

// Memory block (bytes, zero) made for an anonymous entry, and its keys.
struct VSD_USEGH {
    uint32_t size;
    const SED* psed;
};

// A list: element stride; cntoff > 0 the offset of a 32-bit count field from the current data
// base plus data offset, -n a list of n elements without count; maxsize the largest count (0
// unlimited, inserted elements only); cntsplit 1 when the count is kept high byte first.
struct VSD_ARRAY {
    uint32_t size;
    int32_t cntoff;
    uint32_t maxsize;
    const SVD* psvd;
    uint8_t cntsplit;
};

// A group: bytes cleared before the members are read, and the members.
struct VSD_STRUCT {
    uint32_t size;
    const SVD* psvd;
};

// Notation REP_FLAGGED on types 4, 5, 20 and 21 takes three VSD_LONG rows: the offset of a 32-bit
// flag word from the current data base (the data offset not added; high byte first for 20 and 21),
// the flag mask, then the value's name table.

// Special values: save 0 reads the value at *position of the text in block htext, 1 inserts its
// text there; either way *position moves past it. index: the binding's offset.
using SET_SPECIAL = int32_t (*)(int16_t save, int32_t index, int32_t htext, uint32_t* position);
// Called after a binding with SVF_FILE was read, with the value as stored.
using SET_FILEHOOK = int32_t (*)(char* value, const SVD* binding);

struct SETD {
    const char* phd;   // header: a setup file of this kind begins with exactly these bytes
    SBD* psbd;
    const char* pdef;  // default text, used for every section the file lacks
    MEASURE setm;      // measure of values written with "~"
    SET_SPECIAL pspch;
    SET_FILEHOOK pfile;
};

// Loads the sections of mask from the file, and those the file lacks from the default text.
// 0; SET_EDEFAULT when the file was missing or of another kind; or the first error.
int32_t set_load(SETD* psetd, const char* path, uint32_t mask);
// Writes the sections of mask into the file, keeping everything else it holds; a file of another
// kind is replaced. 0 or a negative status.
int32_t set_save(SETD* psetd, const char* path, uint32_t mask);

// The program setup: its sections by bit.
constexpr uint32_t SET_S_SYSTEM = 0x1;
constexpr uint32_t SET_S_VIRTUALMEM = 0x2;
constexpr uint32_t SET_S_PATHS = 0x4;
constexpr uint32_t SET_S_HYPHENATION = 0x8;
constexpr uint32_t SET_S_COLORS = 0x10;
constexpr uint32_t SET_S_PAGEFORMAT = 0x20;
constexpr uint32_t SET_S_KEYS = 0x40;
constexpr uint32_t SET_S_RULER = 0x80;
constexpr uint32_t SET_S_FONTS = 0x100;
constexpr uint32_t SET_S_STYLES = 0x200;
constexpr uint32_t SET_S_MACROS = 0x400;
constexpr uint32_t SET_S_PRINTER = 0x800;
constexpr uint32_t SET_S_MODULES = 0x1000;
constexpr uint32_t SET_S_BOXES = 0x2000;
constexpr uint32_t SET_S_FRAMES = 0x4000;
constexpr uint32_t SET_S_FRAMEEDIT = 0x8000;
constexpr uint32_t SET_S_MISC = 0x10000;
constexpr uint32_t SET_S_ALL = 0x1FFFF;

// Special values of the program setup, by index.
constexpr int32_t SET_SPECIAL_FONTS = 0;      // #Fonts Filenames: the default font list
constexpr int32_t SET_SPECIAL_STYLEFONT = 1;  // #TextStyles Font: the default style's font
constexpr int32_t SET_SPECIAL_MODULES = 2;    // #ExternModules Filenames: the module list

extern SETD vel_setup;

// First scan of the setup file, before the memory manager starts: the three memory sizes and the
// system version.
void set_c_init();
// Loads the program setup and makes the program defaults from it; 0, or -4 on any failure.
int32_t set_c_load();
// Says once, when the program runs, that the setup file was damaged and the built-in settings
// were taken in its place.
void set_c_report();
// Saves the sections of mask (SET_S_*) into the setup file; 0 or a negative status.
int32_t set_c_save(uint32_t mask);
// The program setup's hooks: special values (0 the font list, 1 the default style's font, 2 the
// module list) and the files that bindings name.
int32_t spc_hnd(int16_t save, int32_t index, int32_t htext, uint32_t* position);
int32_t fn_hnd(char* value, const SVD* binding);
int32_t font_list(int16_t save, int32_t htext, uint32_t* position);
int32_t defsty_fnt(int16_t save, int32_t htext, uint32_t* position);
