#pragma once
// Document queries.

#include <cstdint>

// The frame's data record: 0 for groups and master frames; -20 not a frame; -21 none.
int32_t dom_frdata(int32_t hfrh, int32_t* phdata);
