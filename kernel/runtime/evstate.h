#pragma once
// Shared between the dispatcher, the module table and the loader; not part of the kernel's public
// interface.

#include <cstdint>

struct EVD;

namespace vxk_events {

// The kernel's current event record; null before evn_init.
EVD* current();
// The module number for an id: built-in managers, the module table, then owners of document
// windows. EVN_ENOTFOUND, or a memory error of the table.
int32_t id_to_mod(int32_t id, int* pnum);
// Forgets the remembered module (the one a temporary module works over) when it is num, or
// whichever it is for a negative num.
void forget_remembered(int num);
// Makes module 0 the active one, as when the active module leaves.
void activate_zero();
// Read access to a block for a pointer that callers keep until the next evn_release. A block
// that is locked already is read inside its holder's lock and is not kept.
int32_t keep_read(int32_t h, void** padr, uint32_t* psize);

}  // namespace vxk_events

namespace vxk_modtab {

// Empty module table, flags table and bar order; no visible slot in use.
int32_t init();
// Number of the registered module with that id: 0, EVN_ENOTFOUND or a memory error.
int32_t find(uint32_t id, int* pnum);
// Id and flags of module number num; 0 and 0 for a free record or a number outside the table.
int32_t info(int num, uint32_t* pid, uint16_t* pflags);
// Moves the module bar's window (dir 1 left, 2 right, -1 to the active module) and refills the
// visible slots; redraw 1 always, -1 when the window moved, 0 never.
void scroll(int dir, int redraw);
// The number of slots the module bar shows.
int visible();

}  // namespace vxk_modtab
