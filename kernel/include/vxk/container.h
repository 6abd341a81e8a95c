#pragma once
// The container file that holds every store tree the program keeps on disk: a 28-byte header, a
// table of the objects' old handles and sizes, the objects' bodies byte for byte, and the data
// that modules write for their module frames. Loading reads the objects into new blocks and then
// translates every stored handle to the new one.
//
// File layout (numbers in the byte order that header byte 22 names, except the version, which is
// high byte first): DOCFHD; n pairs {old handle u32, body size u32}, the root first; u32 0; the
// bodies in table order (size 0: no body); per module frame with module data, u32 length and the
// module's bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vxk/records.h"

// Container codes.
constexpr int32_t DSM_ECONVERT = -18;  // a file of the other byte order without the converter
constexpr int32_t DSM_EOPEN = -23;     // the file cannot be opened or read
constexpr int32_t DSM_EFORMAT = -25;   // not a container file, damaged, or of another type
constexpr int32_t DSM_ETEXT = -26;     // a text of the tree is damaged: nothing was written

constexpr char DSM_MAGIC[] = "NRV VELMORA ";  // 12 characters
constexpr uint16_t DSM_VERSION = 0x0120;
constexpr uint8_t DSM_LITTLE = 0x80;         // DOCFHD.flags: the data is little-endian

struct DOCFHD {
    char magic[12];
    uint32_t doctype;  // the four tag characters as they stand in memory (" VDK")
    uint16_t version;  // as a number (the file holds it high byte first)
    uint16_t savtime;
    uint16_t savdate;
    uint8_t flags;
    uint8_t resvd;
    uint32_t resvd2;
};
static_assert(sizeof(DOCFHD) == 28);
static_assert(offsetof(DOCFHD, doctype) == 12 && offsetof(DOCFHD, version) == 16 &&
              offsetof(DOCFHD, flags) == 22 && offsetof(DOCFHD, resvd2) == 24);

// A type tag from its four characters: dsm_tag(" VDK").
inline uint32_t dsm_tag(const char (&tag)[5])
{
    uint32_t v;
    std::memcpy(&v, tag, 4);
    return v;
}

// Handle field lists: per record kind the offsets of its handle fields, ended by 0. DSD_NOFOLLOW:
// translated on loading but not followed while saving (owner, back and chain references). An odd
// entry starts a handle list at entry - 1 and is followed by the offset of its count field (0: the
// list runs to the end of the block); further even entries after a list count further parts of it.
constexpr uint16_t DSD_NOFOLLOW = 0x8000;
constexpr uint16_t DSD_LIST = 0x0001;
extern const uint16_t* const DSM_DSD[RK_LAST + 1];

// A module frame whose module keeps data, and the state of reading the module data back.
struct UNISV {
    int32_t id;    // the module's id
    int32_t huif;  // the module frame's data object
};
struct UNIPB {
    int hfile;        // the open file, at the module data
    int32_t huiflst;  // block of UNISV
    int32_t hhead;    // the loaded root
    uint8_t flags;    // the header's flags byte
};

// Extended function 1 of a module frame's module: it draws its frame into popb's target. Memory
// only.
struct POPB;
constexpr int16_t XFN_UN_REDRAW = 1;
struct MXFP_UN_REDRAW {
    POPB* popb;
    int32_t hfrh;
    int32_t huif;     // the module frame's data object
    CLR fr;           // the frame's box in measure units
    int32_t cx, cy;   // the centre of the frame's box in target pixels
    int16_t wrmode;
    int32_t tm[4];    // the frame's 2x2 matrix, 16.16
    int32_t xscale, yscale;
};

// Extended function 5 of a module frame's module: it writes (save 1) or reads (save 0) its data
// at the file position. Memory only.
constexpr int16_t XFN_UN_SVLD = 5;
struct MXFP_UN_SVLD {
    int32_t hhead;
    int32_t huif;
    int hfile;
    int16_t save;
    uint8_t flags;
    uint8_t resvd;
};

// Requests to the document converter (extended id 'xDCN'). Memory only.
constexpr int16_t XFN_DC_CONV = 1;
constexpr int16_t XFN_DC_ADJUST = 2;
// Converts the loaded objects of a file of another version in place.
struct MXFP_DC_CONV {
    DOCFHD* hd;
    int32_t hbase;  // the loaded root; the root to use on return
    int32_t httb;   // the pair table, which the converter takes over
    int32_t hfntlst;
    int32_t hfna;
    int32_t resvd;
};
// Converts the loaded objects of a big-endian file to this machine's order in place.
struct MXFP_DC_ADJUST {
    DOCFHD* hd;
    int32_t hbase;
    int32_t httb;
    int32_t resvd;
};

// Writes the tree below head to pfspec with type tag doctype, leaving out the kinds that fotab
// names (its first byte the count, then the kinds; null leaves out nothing). bakflag keeps the
// previous file as the backup (".BAK" in place of the name's extension). The previous file stays
// whole until the new one is complete. psyserr is not written.
int32_t dsm_save(int32_t head, uint32_t doctype, const char* pfspec, const uint8_t* fotab,
                 int32_t* psyserr, int16_t bakflag);
// Reads a file into new objects with untranslated handles: *phead the root, *pttab the pair table
// block {old, new} (new 0 without a body), *ppfhead the header as read (overwritten by the next
// load), *phuif the module-data state for dsm_unild (0 without module data). A failed load
// leaves nothing allocated.
int32_t dsm_load(const char* pfspec, int32_t* psyserr, int32_t* phead, int32_t* pttab, DOCFHD** ppfhead,
                 int32_t* phuif);
// Translates every handle field of every loaded object through the pair table, by DSM_DSD or by
// the per-kind lists pdsds. List entries that translate to nothing leave the list. version is
// not used.
int32_t dsm_trans(int32_t httab, uint16_t version, const uint16_t* const* pdsds);
// The new handle of stored handle horg in pair table httb: 0 for 0, -21 when the table has no body
// for it.
int32_t find_th(int32_t httb, int32_t horg, int32_t* pnew);
// After translation: owner lists of shared objects as the file left them (owners outside the file
// gone) are made whole again: null owners dropped, the first owner in `own`, and a list with a
// single owner dissolved into its object (its table entry cleared).
int32_t rm_inv_sbl(int32_t httab);
// Lets each owning module read its module frame's data back; closes the file and frees the state.
int32_t dsm_unild(int32_t hunild);
int32_t dsm_uniabort(int32_t hunild);
// After loading: a big-endian file is converted by the converter module (-18 without it).
int32_t dsm_machine(DOCFHD* hd, int32_t hbase, int32_t httb);
// Saves any store tree, nothing left out, with a backup when MMPB.flags has AutomaticBackup.
int32_t dsm_xsave(const char* pfspec, uint32_t type, int32_t hseg);
// Loads any store tree; type non-zero must equal the file's type tag (-25).
int32_t dsm_xload(const char* pfspec, uint32_t type, int32_t* phseg);
