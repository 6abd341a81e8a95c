#pragma once
// What the runtime tests and their test module share: the module's extended functions and the
// format of its log lines.

#include <cstdint>
#include <cstdio>
#include <string>

#include "vxk/events.h"

// Extended functions of the test module (1..5 are those of a module frame's module).
constexpr int16_t TM_SVLD = 5;        // par MXFP_UN_SVLD*: writes or reads its data at the file
constexpr int16_t TM_SINK = 101;      // par TMSINK*: where log lines go (lines before it are replayed)
constexpr int16_t TM_ANSWERS = 102;   // par int16_t[16]: the answer to each event type
constexpr int16_t TM_REDIRECT = 103;  // par int16_t[2]: evn_redirect(own id, type, set)
constexpr int16_t TM_HMOD = 104;      // par TMHMOD*
constexpr int16_t TM_NEST = 105;      // par TMNEST*
constexpr int16_t TM_BOXES = 106;     // par uint8_t[4]: ownmod and ownsub of its boxes 0 and 1
constexpr int16_t TM_ACTIVATE = 107;  // the module's activation, as its exec does
constexpr int16_t TM_DATA = 108;      // par const char*: the data it saves with its module frames
constexpr int16_t TM_RUNEXIT = 109;   // par int32_t[2]: its answers to exec and exit (non-zero refuses)

struct TMSINK {
    void (*fn)(const char* line);
};

// XM_EDIS.hmod as the module sees it, and, with a callee, as the callee sees it during a nested
// call through the kernel and as the module sees it again afterwards.
struct TMHMOD {
    int32_t callee;
    intptr_t before;
    intptr_t inside;
    intptr_t after;
};

// On an event of type on_type the module sends an event of type send_type to module `to`
// (evn_event) before it answers.
struct TMNEST {
    int16_t on_type;  // -1: never
    int16_t send_type;
    int32_t to;
};

// "<who> ev<type> m<modnum> s<spec0>,<spec1>,<spec2> src<source> act<actmod>/<actsub>", and for
// internal notices " p<x.par[0]>".
inline std::string tm_event_line(const char* who, const EVD* e)
{
    char line[128];
    int n = std::snprintf(line, sizeof line, "%s ev%u m%u s%u,%u,%u src%u act%u/%u", who,
                          unsigned(e->t.type), unsigned(e->t.modnum), unsigned(e->t.spec0),
                          unsigned(e->t.spec1), unsigned(e->t.spec2), unsigned(e->source),
                          unsigned(e->actmod), unsigned(e->actsub));
    if (e->t.type == EV_INTERN)
        std::snprintf(line + n, sizeof line - n, " p%04x", unsigned(uint16_t(e->x.par[0])));
    return line;
}
