#pragma once
// The text stream: characters of 32 and above, control sequences below.

#include <cstdint>

// Size of the control sequence (or character) at p.
int32_t txt_cfskip(const uint8_t* p);
// Attached characters of the code at p (1 for a character).
int32_t txt_asize(const uint8_t* p);
// Size of the element at p: the sequence with its attached characters.
int32_t txt_fskip(const uint8_t* p);

// Renumbers the link-table indices of style codes (8) and frame codes (25) in size bytes from
// start, nested index entries and footnotes included. mode 0: oidx becomes nidx; 1, 2, 3, 4: nidx
// is added to indices <, <=, >, >= oidx; 5: each index i becomes ptrans[i] (the table covers every
// index of the stream). A sequence that runs past the range ends the walk.
void txt_sichg(uint8_t* pbase, int32_t start, int32_t size, int16_t mode, int32_t oidx, int32_t nidx,
               const int32_t* ptrans);
