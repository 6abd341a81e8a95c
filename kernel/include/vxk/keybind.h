#pragma once
// Key bindings: keys tied to recorded macros, and the command that starts and stops recording.
//
// The program's bindings are one key-binding record, named by MMPB.hckt: a block of four handles
// {key table, macro data, name offsets, names}. The key table starts with a header entry whose
// kcode is the number of bindings n; entries 1..n are the bindings, each naming its macro by
// offset and size in the macro data. The name offsets block holds one 32-bit offset per binding
// into the names block of zero-terminated names.

#include <cstdint>

struct CKTAB {
    int16_t kcode;    // normalised key code; in entry 0 the number of bindings
    uint16_t offset;  // of the macro in the macro data
    uint16_t size;    // of the macro in bytes
};
static_assert(sizeof(CKTAB) == 6);

// The blocks of a key-binding record by their index in it.
constexpr int CKT_TABLE = 0;
constexpr int CKT_DATA = 1;
constexpr int CKT_NOFF = 2;
constexpr int CKT_NAMES = 3;
constexpr int CKT_NBLOCKS = 4;
constexpr uint32_t CKT_RECSIZE = CKT_NBLOCKS * 4;

// Room for a binding's name and its terminator.
constexpr int CKT_NAMELEN = 260;

// Loads the key bindings at the end of start-up (export 98): the setup's key-binding file when it
// can be read, else an empty table.
void evn_evdis();
// The key table, and in *pdata the macro data, both locked until the next evn_release (export
// 590). After a failure (shown as a status alert) an empty table.
CKTAB* evn_ckey(char** pdata);

// Stores a recording as binding i (0-based): i at or past the number of bindings appends one,
// else binding i is replaced. The new table is built beside the one in force, which stays as it was
// when anything fails. 0 or a memory error.
int32_t put_macro(int32_t i, int16_t kcode, uint32_t size, const void* data, const char* name);
// The recorder command (menu command 46 and the key 0x881B): starts recording, or stops it and
// binds the recording to a key the user chooses. Answers 0.
int16_t evn_recorder();
// Takes the handles of the record in MMPB.hckt afresh while the program runs.
void update_macro();
