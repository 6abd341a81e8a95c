#pragma once
// The lowest file level: create, open, read, write, seek, close, delete and rename files, make a
// directory, the current drive and directory, and directory searches. Every failure answers -1
// (all bits set) and leaves the system's last error as the failing call set it, for fim_status
// to classify. Nothing here keeps state, shows alerts or changes the mouse form.
//
// A file handle is an int; -1 is no handle. Paths take either separator.

#include <cstdint>

#include "vxk/files.h"

// Open modes (bit 15 is the caller's; values of 3 and more count as 2): 0 read, others may read
// too; 1 write, 2 read and write, both exclusive. Create attributes 0x01 read-only, 0x02 hidden,
// 0x20 archive; without one a normal file. Seek modes 0 start, 1 current position, 2 end.

// Creates a file, or truncates an existing one, for reading and writing, not shared.
int Fcreate(const char* pfspec, int16_t attrib);
// Opens an existing file.
int Fopen(const char* pfspec, int16_t mode);
int Fclose(int fhandle);
// Bytes read: fewer at the end of the file, 0 there.
int32_t Fread(int fhandle, uint32_t size, void* pbuf);
int32_t Fwrite(int fhandle, uint32_t size, const void* pbuf);
// The new position from the start.
int32_t Fseek(int32_t offset, int fhandle, int16_t mode);
int Fdelete(const char* pfspec);
// Renames or moves a file or directory; val is not used.
int Frename(int16_t val, const char* poldspec, const char* pnewspec);
// Makes one directory; its parent must exist.
int Dcreate(const char* pdspec);
// The drive of the current directory, 0 = A .. 25 = Z; 2 for a network path.
int16_t Dgetdrv();
// The current directory without its drive (or server and share) into s, which holds 257
// characters; empty when it is longer. drv is not used: the current drive is meant.
char* Dgetpath(char* s, int16_t drv);

// Directory searches: every name the pattern matches, "." and ".." included; fAttrib is only
// kept. After a failed find_first the search is empty, and find_flush closes nothing (-1).
int find_first(const char* searchSpec, int16_t fAttrib, DIRENT* pde);
int find_next(DIRENT* pde);
int find_flush(DIRENT* pde);
