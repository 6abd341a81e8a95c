#pragma once
// The undo store: one step of undo and of redo.

#include <cstdint>

constexpr uint32_t UNDO_UNDO = 0x1;
constexpr uint32_t UNDO_REDO = 0x2;

// Undoes (op bit 0) the last registered operation or redoes (bit 1) the undone one; 0 when there
// is none, else the callback's status.
int32_t undo_action(uint32_t op);
