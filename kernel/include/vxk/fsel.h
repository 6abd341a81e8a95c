#pragma once
// The file selector by file type: the kernel takes the type's title, extension, default folder
// and sort mode from its own tables and the system paths.

#include <cstdint>

// The block of fim_ifsel. Memory only.
struct IFSPB {
    uint16_t flags;  // in and out: IFS_* below
    int16_t pidx;    // file type 0..17
    int16_t xidx;    // variant of the type
    char* pfname;    // in: proposed file name (260 characters); out: the chosen name
    void* pfspec;    // out: the full file specification (260 characters); with IFS_MULTI a
                     // memory handle of the file list
    int16_t sext;    // in and out: the filter chosen
    void* resvd;     // passed through
};

constexpr uint16_t IFS_SAVE = 0x01;     // save: the save title, and asking before overwriting
constexpr uint16_t IFS_NOEXIST = 0x02;  // the file need not exist
constexpr uint16_t IFS_NOEXT = 0x04;    // no default extension is appended
constexpr uint16_t IFS_MULTI = 0x08;    // several files

// 0 when a file was chosen, 1 when the user cancelled, -2 when the type has no title for that
// direction, another negative status on failure.
int32_t fim_ifsel(IFSPB* pp);
