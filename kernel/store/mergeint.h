#pragma once
// Inside the store: what the merge service shares between its files.

#include <cstdint>
#include <vector>

#include "vxk/merge.h"

constexpr uint8_t MRG_PROCESSPLANE = 0x10;  // gstat of a plane entry that is a process colour
constexpr uint8_t MRG_SELECTED = 0x20;      // gstat of a selected entry

// The standard handler table of a resource kind, null for a kind without one.
const MFHT* std_mfht(int16_t type);

// The handles of a list object's entries.
int32_t merge_entries(int32_t hlst, std::vector<int32_t>* out);
// Links entry pos of list hlst into hdst as well.
int32_t merge_link_entry(int32_t hlst, uint32_t pos, int32_t hdst);
// Unlinks entry pos from list hlst; it goes when nothing else owns it.
int32_t merge_unlink_entry(int32_t hlst, uint32_t pos);
// *psel 1 when object h is selected.
int32_t merge_selected(int32_t h, int16_t* psel);
// The 32-bit words of a memory block (usage lists, translation tables).
int32_t merge_words(int32_t h, std::vector<int32_t>* w);
