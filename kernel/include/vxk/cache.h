#pragma once
// Object cache lists: cache entries (OCA, purgeable blocks) listed under a key in an object cache
// list (OCL) that hangs in the document tree. The memory manager may purge an unprotected entry
// at any time and then removes it from its list, so every use starts with cma_find.

#include <cstdint>

#include "vxk/records.h"

// Key of an entry in a frame's cache list; type 0 with the frame's size in target pixels names
// a whole-frame raster or, for a text frame, its text-line cache.
struct C_FRH {
    int16_t type;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(C_FRH) == 12);

// Key of one line raster in a text-line cache: the raster's rectangle relative to the frame's
// device corner, and its offset from the line box with the scaled size.
struct C_TL {
    CLR area;
    CLR over;
};
static_assert(sizeof(C_TL) == 32);

// cma_find and cma_rel search modes.
constexpr int16_t CMA_BYKEY = 0;
constexpr int16_t CMA_BYHANDLE = 1;
constexpr int16_t CMA_BYINDEX = 2;

int32_t cma_alloc(int32_t hocl, const void* pc, int32_t hcache, uint32_t* pidx);
int32_t cma_find(int32_t hocl, int16_t mode, void* pc, int32_t* phcache, uint32_t* pidx);
int32_t cma_rel(int32_t hocl, int16_t mode, void* pc, int32_t hcache, uint32_t idx);
void cma_timer(OCA* poca, int16_t mode);
int32_t cma_protect(int32_t hcache);
int32_t cma_unprotect(int32_t hcache);
// cma_unprotect, the entry then stamped as last used at now, in one write of the entry.
int32_t cma_unprotect_at(int32_t hcache, int32_t now);
// cma_protect and cma_unprotect_at on an entry the caller holds open for writing (size bytes at p):
// no lock is taken.
void cma_protect_open(void* p, uint32_t size);
int32_t cma_unprotect_open(void* p, uint32_t size, int32_t now);
