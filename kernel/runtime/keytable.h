#pragma once
// Inside the key bindings and macros: a key-binding table as plain data, checked when read from
// the blocks of a record and built into new blocks beside the ones in force; the macro code of
// an event; the state the event system's start gives both. Not part of the kernel's public
// interface.

#include <cstdint>
#include <string>
#include <vector>

#include "vxk/keybind.h"

struct EVD;

namespace vxk_keys {

// Memory group of the blocks of key bindings and macros.
constexpr uint16_t kGroup = 0x40;
// Status of a call with an argument it cannot take.
constexpr int32_t kBadArgument = -20;

struct Binding {
    int16_t kcode = 0;
    std::vector<uint8_t> macro;
    std::string name;
};
using Table = std::vector<Binding>;

// The contents of the four blocks of a record, in memory order.
struct Blocks {
    std::vector<uint8_t> b[CKT_NBLOCKS];
};

// Reads blocks into a table after checking every count, offset and size against what the blocks
// hold; without names (noff and names both absent) every name is empty. -25 for damaged blocks.
int32_t parse(const Blocks& bl, bool with_names, Table* t);
// The blocks of a table, macros and names one after the other in binding order. -4 when the
// macro data outgrows the 16-bit offsets.
int32_t build(const Table& t, Blocks* bl);

// The four handles of a record.
int32_t record_handles(int32_t hckt, int32_t h[CKT_NBLOCKS]);
// The table held by four blocks.
int32_t read_blocks(const int32_t h[CKT_NBLOCKS], Table* t);
// A new record with new blocks holding the table; nothing is left behind when it fails.
int32_t make_record(const Table& t, int32_t* phckt);
// Puts the table into the four blocks: new blocks are filled beside them and take their place
// only when all four are ready, so a failure leaves the blocks as they were. The handles stay.
int32_t replace_blocks(const int32_t h[CKT_NBLOCKS], const Table& t);
// Frees a record and its blocks.
int32_t free_record(int32_t hckt);

// Whether a binding's stored code stands for the pressed key.
bool key_matches(int16_t stored, int16_t key);
// The handles of the program's record as the kernel keeps them.
const int32_t* cached();

// Encodes an event as its macro entry into out (8 bytes); the length, 0 for an event that is not
// recorded.
int encode(const EVD& e, uint8_t* out);
// Whether a macro is being played.
bool playing();

// The state at the start of the event system: an empty default table and no record, recorder
// and macros idle. 0 or a memory error.
int32_t reset();
// The macros' part of reset.
void reset_macros();

}  // namespace vxk_keys
