#pragma once
// The spelling and hyphenation engine's service.

#include <cstdint>

// Hyphenates the words of text htxt between start and end in place with dictionary hdic and
// pattern table hpat (0: the program's); flags 2 shows the busy mouse form, minimum character
// counts -1 take the dictionary's. 1 done, 0 nothing to do, -1 failed (its alerts shown).
int16_t sph_htext(int32_t hdic, int32_t hpat, int32_t htxt, int32_t start, int32_t end, int32_t* change,
                  uint32_t flags, int16_t hminchr_b, int16_t hminchr_a, void* resvd);
