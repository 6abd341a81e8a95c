#pragma once
// One scan of a SANE device as a packed device-independent bitmap.

#include <sane/sane.h>

#include <cstdint>
#include <vector>

namespace twain {

// The rows of a single-frame scan as a packed DIB, bottom row first: line art as 1 bit (black
// for a set bit), grey as 8 bits with a grey palette, colour as 24 bits; 16-bit samples keep
// their high byte. Empty for any other frame format or when no whole row was read.
std::vector<uint8_t> dib_from_scan(const SANE_Parameters& p, const std::vector<uint8_t>& raw);

// Scans one image: SANE_STATUS_GOOD with *dib filled, or the failing status.
SANE_Status scan(SANE_Handle h, std::vector<uint8_t>* dib);

}  // namespace twain
