#pragma once
// The resolution typed into the conversion dialog.

#include <cstdint>

// Digits, optionally "." or "," and up to three more digits (missing ones count as 0), anything
// after them ignored; the value in dots per 1000 inches, 0 when the text gives none or one that
// does not fit 32 bits.
uint32_t parse_resolution(const char* text);
