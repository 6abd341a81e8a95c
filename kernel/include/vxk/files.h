#pragma once
// The kernel's file functions, used by the kernel and by every module for all file work: open,
// create, read, write, seek, close, delete, rename, directory searches, path splitting and
// joining, the kernel status codes of the system's file errors, the identification texts and
// display names of the program's file types, lines out of a memory block, a search for a file by
// name through a directory tree (with the tree cache "FILETREE.FNT"), and the file information
// box shown while files load.
//
// Paths take either separator. A file handle is an int; -1 after a failed open or create.

#include <cstddef>
#include <cstdint>

#include "vxk/types.h"

// File status codes.
constexpr int32_t FIM_ENOMEM = -4;
constexpr int32_t FIM_EREAD = -64;      // read fault
constexpr int32_t FIM_EWRITE = -65;     // write fault
constexpr int32_t FIM_EEOF = -66;       // end of file
constexpr int32_t FIM_EACCESS = -67;    // access denied, or the file exists
constexpr int32_t FIM_EDRIVE = -68;     // invalid drive
constexpr int32_t FIM_EDATA = -70;      // damaged medium, or a line too long
constexpr int32_t FIM_EMFILE = -71;     // too many open files
constexpr int32_t FIM_ENOFILE = -72;    // file not found
constexpr int32_t FIM_ENOPATH = -73;    // path not found
constexpr int32_t FIM_EFULL = -74;      // disk full, or a short write
constexpr int32_t FIM_EPROTECT = -75;   // write protected
constexpr int32_t FIM_ESEEK = -76;
constexpr int32_t FIM_EOTHER = -77;
constexpr int32_t FIM_EINVALID = -80;   // invalid file
constexpr int32_t FIM_ENAMELONG = -81;  // a name with its path longer than the system takes

// Open modes; larger values count as 2. FIM_SEARCH looks the file up by name in the tree below its
// directory when it is not found (the caller's path buffer then holds FIM_PATHLEN characters).
constexpr int16_t FIM_READ = 0;   // others may read too
constexpr int16_t FIM_WRITE = 1;
constexpr int16_t FIM_RDWR = 2;
constexpr int16_t FIM_SEARCH = INT16_MIN;  // bit 15

// Create attributes; none of them makes a normal file.
constexpr int16_t FIM_ARDONLY = 0x01;
constexpr int16_t FIM_AHIDDEN = 0x02;
constexpr int16_t FIM_AARCHIVE = 0x20;

// Seek modes.
constexpr int16_t FIM_SEEK_SET = 0;
constexpr int16_t FIM_SEEK_CUR = 1;
constexpr int16_t FIM_SEEK_END = 2;

constexpr size_t FIM_PATHLEN = 260;   // room for a path
constexpr size_t FIM_LINELEN = 256;   // room for a line of fim_rline
constexpr size_t FIM_MAGICLEN = 64;   // room for an identification text and its second text
constexpr size_t FIM_NAMELEN = 256;   // room for a file type's display name

// The directory attribute of DIRENT.attrib.
constexpr int16_t FIM_ADIR = 0x10;

// One directory search: its state and the current entry. Memory only.
struct DIRENT {
    char resvd[21];  // the search handle and the attributes asked for
    char fname[260];
    int16_t attrib;  // system attributes; 0x10 a directory
    uint32_t size;
    VEL_DATE mdate;  // last change, local time
    VEL_TIME mtime;
    char resvd2[128];
};
static_assert(sizeof(DIRENT) == 424);

int32_t fim_fopen(char* pfspec, int16_t mode, int* pfh);
int32_t fim_bfopen(char* pfspec, int16_t mode, int* pfh, int32_t bufsize);
// Creates or truncates a file for reading and writing.
int32_t fim_fcreate(const char* pfspec, int16_t attrib, int* pfh);
int32_t fim_bfcreate(const char* pfspec, int16_t attrib, int* pfh, int32_t bufsize);
int32_t fim_fclose(int fh);
// 0 when the file exists and can be opened; -72 when it or its path does not exist.
int32_t fim_fexist(const char* pfspec);
// 0 when all bytes came; -66 when the file ended first.
int32_t fim_fread(int fh, uint32_t size, void* pbuf);
// 0 when all bytes went; -74 when fewer were written.
int32_t fim_fwrite(int fh, uint32_t size, const void* pbuf);
int32_t fim_fseek(int fh, int32_t offset, int16_t mode);
// The size, without moving the position; *psize -1 on error.
int32_t fim_fsize(int fh, int32_t* psize);
int32_t fim_ftell(int fh, int32_t* ppos);
int32_t fim_fdelete(const char* pfspec);
int32_t fim_frename(const char* poldspec, const char* pnewspec);

// Directory searches with wildcards; every entry is returned, whatever fAttrib asks. -72 when
// there is no (further) entry.
int32_t fim_dfirst(const char* searchSpec, int16_t fAttrib, DIRENT* pde);
int32_t fim_dnext(DIRENT* pde);
int32_t fim_dflush(DIRENT* pde);
int32_t fim_dcreate(const char* pdspec);

// dst = dir, one separator unless dir is empty or ends with one, then name without a leading
// separator; dst may be dir. The result is cut to dstsize - 1 characters: then -73, else 0.
int32_t fim_fsmake(char* dst, const char* dir, const char* name, size_t dstsize = FIM_PATHLEN);
// Splits at the last separator: name the part after it, dir the part before it (a path whose only
// separator comes first keeps it as its dir); without one, name is the whole path and dir empty.
// Either output may be null; dir may be path itself. Outputs are cut to their sizes.
void fim_fssplit(const char* path, char* dir, char* name, size_t dirsize = FIM_PATHLEN,
                 size_t namesize = FIM_PATHLEN);

// 0 for code >= 0; otherwise the kernel code for the system's last error.
int32_t fim_status(int32_t code);
// The identification text of a file type into dst (FIM_MAGICLEN characters): "NRV VELMORA " and
// the type's tag for container files (for some types a second text follows the terminator),
// "VELMORA" and a suffix for others, the product word alone for a negative type, else empty.
void fim_magic(int16_t type, char* dst);
// The display name of a file type (bit 15: the plural) in a buffer the next call overwrites.
const char* fim_pftname(int16_t type);
void fim_ftname(int16_t type, char* dst, size_t size = FIM_NAMELEN);
// Takes the first line off the front of memory block hbuf into pline (FIM_LINELEN characters):
// line feeds end lines, carriage returns are dropped. -66 for an empty block, -70 for a line of
// more than 255 characters (nothing is taken then).
int32_t fim_rline(int32_t hbuf, char* pline);
// Frees the file tree of the last search by name.
void fim_rmtree();
// Closes every file this layer opened that is still open.
void fim_fcall(int32_t par);
// The folder of the kernel library, without a trailing separator, cut to size - 1 characters;
// answers its length.
int32_t fim_velpath(char* pbuf, int32_t size);

// The file information box shown while files load: mode 0 ends a bracket (the box closes at the
// outermost end); otherwise with fh 0 a bracket opens without a file, and with an open file the box
// shows that file's name, identification, type, size and, for outline fonts, four information
// lines. 0, or the file error that stopped reading the file's head (its position is kept).
int32_t fim_ftf(int16_t mode, int fh, const char* pfspec, int32_t par);
