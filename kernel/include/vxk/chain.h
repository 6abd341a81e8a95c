#pragma once
// Text-flow chains: text frames linked through their FTX records.

#include <cstdint>

constexpr int32_t PIP_END = -176;  // no such neighbour: the end of a frame chain

// Neighbours, first and last frame of a chain, each with its page (the page out-pointers may be
// null).
int32_t pip_prev(int32_t hfrh, int32_t* phpfrh, int32_t* phppgh);
int32_t pip_next(int32_t hfrh, int32_t* phnfrh, int32_t* phnpgh);
int32_t pip_start(int32_t hfrh, int32_t* phsfrh, int32_t* phspgh);
int32_t pip_end(int32_t hfrh, int32_t* phefrh, int32_t* phepgh);
// Marks the frames from hffrh to hlfrh (0: to the end of the chain) as changed; -176 when the
// chain ends before hlfrh.
int32_t pip_mark(int32_t hffrh, int32_t hlfrh);
