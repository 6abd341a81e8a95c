#pragma once
// The program setup's description, where loading and saving reach into it.

#include <cstdint>

#include "vxk/setup.h"

struct OMP;

// Sections of the program setup by number (bit numbers of the masks).
constexpr int SET_B_COLORS = 4;
constexpr int SET_B_PAGEFORMAT = 5;
constexpr int SET_B_RULER = 7;
constexpr int SET_B_STYLES = 9;
constexpr int SET_B_MACROS = 10;
constexpr int SET_B_PRINTER = 11;
constexpr int SET_B_BOXES = 13;

// The binding of a key of section `section` (keys inside its objects and blocks too); null when
// the section has no such key.
SVD* setup_binding(int section, const char* key);
// Points #ObjPositions at the module-box position table, its OMPDescriptors a list of the table's
// entries.
void setup_boxes(OMP* omp);

// Engine service: makes every object and block of an anonymous entry of the sections of mask
// whose handle is still 0, as a line reaching it would have.
int32_t setup_complete(SETD* psetd, uint32_t mask);
