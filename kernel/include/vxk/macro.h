#pragma once
// Macros: recording input events as compact macro codes, playing bound macros back, the
// key-binding (VKT) file and the "Key Bindings" dialog.
//
// Macro codes are 16-bit words and 32-bit values, little-endian, one entry after the other; the
// top four bits of an entry's first word are its event type. Module ids stand for module numbers,
// so that a macro finds its modules again whatever numbers they have when it is played.

#include <cstddef>
#include <cstdint>

#include "vxk/keybind.h"

struct EVD;

// The VKT file: the magic text of file type 16, version, then sections {u16 index, u32 size,
// contents} for the four blocks of a key-binding record, ended by 0xFFFF or the file's end.
constexpr uint16_t VKT_VERSION = 1100;
constexpr uint16_t VKT_END = 0xFFFF;
constexpr int32_t VKT_EWRONG = -25;   // not a key-binding file, or a damaged one
constexpr int32_t VKT_ENEWER = -18;   // written by a newer version

// Every event of the main program and of the module boxes: recorded while the recorder runs,
// dispatched (evn_disp), and a bound key plays its macro. Answers the last result.
int32_t evm_dispatch(int32_t id, EVD* evd);
// Starts recording: -1 while recording or playing, else 0 or a memory error.
int32_t evm_recon();
// Stops recording and hands over the macro: its block (the caller frees it), its size and its
// name (valid until recording starts again). Nothing recorded: handle and size 0. -1 when the
// recorder was not running.
int32_t evm_recoff(int32_t* phandle, uint32_t* psize, char** pname);
// Always 0.
int32_t evm_begin(EVD* evd);
// Records the event while recording: 0 or a memory error.
int32_t evm_end(EVD* evd);

// Reads a key-binding file into a new key-binding record: 0, -25 for a wrong or damaged file,
// -18 for a newer version, or a file or memory error.
int32_t evn_mload(const char* path, int32_t* precord);
// Writes a key-binding record to a file; a failed save leaves no partial file.
int32_t evn_msave(const char* path, int32_t record);
// The name of binding i (0-based) into dst, cut to dstsize - 1 characters; empty on failure.
int32_t evn_mname(int32_t h_noff, int32_t h_names, int32_t i, char* dst, size_t dstsize = CKT_NAMELEN);
// The "Key Bindings" dialog on a record (0: the program's own) with binding `select` (0-based,
// -1 none) selected. Changes reach the record only with OK. fom_stat of the result.
int32_t evn_mform(int32_t record, int32_t select);
