#pragma once
// The file selector: the one place where the kernel and every module let the user choose a file,
// several files or a folder. fim_xfsel takes a block the caller fills completely; fim_ifsel names
// one of the program's file types, and the kernel takes the type's title, extension, default folder
// and sort mode from its own tables and the system paths (SPB). The kernel's own dialog runs unless
// the setup asks for the system's dialogs ("AltFileSel").

#include <cstddef>
#include <cstdint>

constexpr size_t FSEL_PATHLEN = 260;  // every path and name buffer of the selector

// Flags of XFSPB and IFSPB.
constexpr uint16_t IFS_SAVE = 0x01;     // save: the save title, and asking before overwriting
constexpr uint16_t IFS_NOEXIST = 0x02;  // the file need not exist; a folder alone may be chosen
constexpr uint16_t IFS_NOEXT = 0x04;    // no default extension is appended
constexpr uint16_t IFS_MULTI = 0x08;    // several files: the answer is an FNLST handle
constexpr uint16_t IFS_FONTS = 0x10;    // font files: the font-name column when the setup allows it

// Sort modes.
constexpr int16_t FSEL_SORT_NAME = 0;
constexpr int16_t FSEL_SORT_DATE = 1;
constexpr int16_t FSEL_SORT_SIZE = 2;
constexpr int16_t FSEL_SORT_TYPE = 3;
constexpr int16_t FSEL_SORT_FONT = 5;

// Filter choices besides the extension indexes 0..next-1.
constexpr int16_t FSEL_SEXT_ALL = -2;    // every file, "*.*"
constexpr int16_t FSEL_SEXT_TYPED = -1;  // a pattern the user typed

// The selector block. Memory only.
struct XFSPB {
    uint16_t flags;
    char* pfname;      // in: proposed name (may be empty); out: the chosen name as it stands on disk
                       // (as typed for a new file), empty when only a folder was chosen
    int16_t npaths;    // callers pass 1; only the first path is used
    char (*ppath)[FSEL_PATHLEN];  // in: start folder; out: the chosen folder, relative to the
                                  // current directory unless system paths are absolute
    int16_t sort;      // out: the sort mode in force at the end
    char* pdefext;     // default extension (no dot) for a typed name without one
    char* phd;         // the title
    void* pfspec;      // out: without IFS_MULTI a char[FSEL_PATHLEN] receiving the full path; with
                       // it an int32_t receiving the memory handle of an FNLST
    int16_t next;      // extensions at pext, at most 7
    int16_t sext;      // in and out: FSEL_SEXT_ALL, FSEL_SEXT_TYPED or an extension index
    char (*pext)[FSEL_PATHLEN];   // the extensions offered, at most three characters, no dot
    void* resvd;       // passed through
};

// The block of fim_ifsel. Memory only.
struct IFSPB {
    uint16_t flags;  // in and out: as XFSPB; IFS_NOEXT is added for types without an extension
    int16_t pidx;    // file type 0..17 (FT_SETUP .. FT_COLORTABLE)
    int16_t xidx;    // variant of the type; clamped and written back
    char* pfname;    // as XFSPB
    void* pfspec;    // as XFSPB
    int16_t sext;    // in and out
    void* resvd;     // passed through
};

// The result of a multiple selection, in one memory handle that the caller owns and releases:
// the header, then nfiles names of FSEL_PATHLEN characters (as they stand on disk, the default
// extension appended where the selector appends one).
struct FNLST {
    uint32_t nfiles;
    char path[FSEL_PATHLEN];  // the folder
};
static_assert(sizeof(FNLST) == 264);

// Name i of a locked FNLST.
inline char* fnlst_name(FNLST* p, uint32_t i)
{
    return reinterpret_cast<char*>(p) + sizeof(FNLST) + static_cast<size_t>(i) * FSEL_PATHLEN;
}

// What fim_func hands to its callback for each file.
struct FIFPB {
    char* pfspec;  // the full path of one file; the callback may change its name part
    void* par;     // the caller's parameter
};
using FIM_FUNC = int32_t (*)(FIFPB* pfi);

// 0 when a choice was made (the out fields are written), 1 when the user cancelled, negative on
// failure.
int32_t fim_xfsel(XFSPB* pp);
// As fim_xfsel for file type pp->pidx; -2 (bit 15 of flags cleared, nothing shown) when the type
// has no title for the direction asked. The chosen folder becomes the type's system path, and the
// sort mode its sort mode.
int32_t fim_ifsel(IFSPB* pp);
// fim_xfsel over the setup's folder slot (SPB.paths, SPB.sort) for one kind of file: flags as
// XFSPB's, title the heading, the next extensions at exts (the first the default for a name typed
// without one), name the proposed name and pfspec the choice, as XFSPB's. The sort mode in force at
// the end is kept for the slot, and with keep_folder the chosen folder when a file was chosen.
int32_t fsel_choose(uint16_t flags, int slot, char* title, char (*exts)[FSEL_PATHLEN], int16_t next, char* name,
                    void* pfspec, bool keep_folder = false);
// Calls pf for each name of the FNLST in hfnlst, in order, with the folder and the name joined.
// A 0 answer stores the name part of the (possibly changed) path back into the list; a positive
// answer counts as 0 without a store; a negative one ends the walk and is answered. 0 when every
// name was visited; the status of locking the list, or -73 for a path longer than its buffer.
int32_t fim_func(int32_t hfnlst, FIM_FUNC pf, void* par);
// Makes psrc absolute against the current drive and directory; a path with a drive letter or two
// leading backslashes stays. The result goes to pdst (FSEL_PATHLEN characters), or replaces psrc
// when pdst is null. 0, or -73 (and nothing written) when the result would not fit.
int32_t fim_abspath(char* psrc, char* pdst);
// Makes psrc relative to the current directory when it lies there on the current drive (the drive
// letter in either case, the folders exactly); a path on another drive is copied unchanged. The result goes to pdst,
// or replaces psrc when pdst is null.
void fim_relpath(char* psrc, char* pdst);
