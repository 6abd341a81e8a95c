#pragma once
// The formatter as the module calls it, watched: each call's frames and change. Included by one
// source of a test program, whose definition then stands in front of the kernel's.

#include <dlfcn.h>

#include <vector>

#include "vxk/format.h"

struct FormatCall {
    int32_t from, to, idx, osize, nsize;
};
inline std::vector<FormatCall> g_formats;

int32_t tfm_format(LFPB* pp, int32_t hfrom, int32_t hto, int32_t idx, int32_t osize, int32_t nsize, uint32_t flags,
                   FCD* pfcd, CCHFUNC critic, void* par)
{
    using Fn = int32_t (*)(LFPB*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, FCD*, CCHFUNC, void*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z10tfm_formatP4LFPBiiiiijP3FCDPFiP5CCHPBEPv"));
    g_formats.push_back({hfrom, hto, idx, osize, nsize});
    return real(pp, hfrom, hto, idx, osize, nsize, flags, pfcd, critic, par);
}

