#pragma once
// The undo store: one step of undo and of redo. Whoever performs an undoable operation builds the
// record (a memory block starting with _UHD, the operation's own data behind it) and registers it
// after its change bracket has ended; the record's callback knows how to reverse the operation.

#include <cstdint>

constexpr uint32_t UNDO_UNDO = 0x1;
constexpr uint32_t UNDO_REDO = 0x2;

// _UHD.flags: after an undo the record becomes the redo record (UHD_TOREDO), after a redo the undo
// record again (UHD_TOUNDO); without the bit it is freed after use.
constexpr uint32_t UHD_TOUNDO = 0x1;
constexpr uint32_t UHD_TOREDO = 0x2;

// undo_ginfo's flags: which record is held.
constexpr uint32_t UNDO_HASUNDO = 0x1;
constexpr uint32_t UNDO_HASREDO = 0x2;

constexpr int UHD_DESCSIZE = 32;

// Reverses (op UNDO_UNDO) or repeats (UNDO_REDO) the operation of the record hrec; negative on
// failure.
using PFNUNDO = int32_t (*)(uint32_t op, int32_t hrec);

// Memory-only: it carries the callback's address.
struct _UHD {
    uint32_t flags;
    PFNUNDO pfn;
    char desc[UHD_DESCSIZE];  // the Edit menu's text, zero-terminated when shorter
};

// Start-up (mode non-zero): no records; shut-down (0): the held records freed. 0 or a memory
// status.
int32_t undo_ie(int16_t mode);
// Frees the record held so far and makes hrec (0: none) the undo record; no redo record is left.
int32_t undo_register(int32_t hrec);
// *pflags: UNDO_HASUNDO, UNDO_HASREDO or 0. With pdesc, the held record's text: at most 32
// characters and size - 1, zero-terminated (an empty text when nothing is held).
int32_t undo_ginfo(uint32_t* pflags, char* pdesc, int32_t size);
// Undoes (op bit 0) the last registered operation or redoes (bit 1) the undone one; 0 when there
// is none, else the callback's status. A failing callback leaves the records as they were.
int32_t undo_action(uint32_t op);
