#pragma once
// Output programs: a drawing written as a list of work buffers and a list of stages, each stage a
// function reading some buffers and writing one. out_obj runs a program over a destination raster,
// strip by strip when the buffers would not fit in free memory, and hands every stage windows onto
// the whole area, so that no stage needs to know about strips. Also the output redirection through
// which a module takes over classes of output calls.
//
// Program bytes:
//   N (work buffers, 0..8), then N descriptors of two bytes:
//     A: OUTP_DSTFMT (the destination's format), OUTP_DSTSIZE (destination-sized, else
//        source-sized), low nibble the element size (0 1 bit, 1 8 bit, 3 32 bit);
//     B: number of planes (ignored with OUTP_DSTFMT);
//   stages until OUTP_END: a stage code and its operands in the order of the stage's operand
//   description. OUTP_CLEAR (one buffer) fills with the paper value, OUTP_FILL (one buffer, one
//   immediate) with a byte; OUTP_RESUME marks where later strips resume, so the stages before it
//   run in the first strip only; any other code c runs pofd[c].
//   Buffer operand: bits 4-5 the plane, the rest a work buffer 0..7, OUTP_SRC or OUTP_DST.
//   Parameter operand: an index into the request's pblk, 0xFF for none. Immediate: the byte.
//   Within a stage the last buffer operand is its output, the others its inputs.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/output.h"

constexpr uint8_t OUTP_DSTFMT = 0x40;
constexpr uint8_t OUTP_DSTSIZE = 0x80;
constexpr uint8_t OUTP_SRC = 0x8E;
constexpr uint8_t OUTP_DST = 0x8F;
constexpr uint8_t OUTP_CLEAR = 0xFC;
constexpr uint8_t OUTP_FILL = 0xFD;
constexpr uint8_t OUTP_RESUME = 0xFE;
constexpr uint8_t OUTP_END = 0xFF;

// Operand kinds of a stage's operand description, ended by OUTP_END.
constexpr uint8_t OUTP_BUF = 0;
constexpr uint8_t OUTP_PAR = 1;
constexpr uint8_t OUTP_IMM = 2;

struct OFPB;

// A stage: its function and its operand description. Memory only.
struct OFD {
    int32_t (*pf)(OFPB*);
    const uint8_t* ppd;
};

// A request. Memory only.
struct OOPB {
    const uint8_t* pcmd;  // the program
    const OFD* pofd;      // the stages its codes index
    ORD* posrc;           // may be null when no stage reads it
    ORD* podst;
    void** pblk;          // the parameter blocks its parameter operands index
    uint32_t src_w;       // size of the whole source object
    uint32_t src_h;
    CLR sarea;            // the source area
    CLR darea;            // the destination area it is drawn onto
    CLR clip;             // in destination coordinates
    int32_t rxoff;        // the destination's page position, for patterns and screens
    int32_t ryoff;
    int16_t wrmode;       // of the final transfer
    uint16_t mirror;      // 1 exchange axes, 2 mirror x, 4 mirror y: sarea onto darea
    void* par;            // handed to every stage
    void* resvd;
};

// What a stage receives. A program buffer's descriptor is positioned so that the stage addresses
// the whole area's coordinates, shifted right by the line padding, while only the strip's part
// exists in memory. Fields that a stage's operands do not set keep the previous stage's values.
// Memory only.
struct OFPB {
    ORD* pbuf[8];    // buffer operands in order
    void* preal[8];  // the real first byte of each buffer operand's plane
    void* pblk[16];  // parameter operands
    uint8_t itab[16];  // immediate operands
    uint32_t src_w;  // size and area of what the input buffers stand for
    uint32_t src_h;
    CLR sarea;
    CLR darea;       // the area the output buffer stands for
    CLR clip;        // the part of it to produce in this strip
    int32_t rxoff;   // the output's page position
    int32_t ryoff;
    int16_t wrmode;  // 3 and 0 unless the destination is an operand: then the request's
    uint16_t mirror;
    void* par;
    void* resvd;
};

// Runs a program: 0 or the last stage's status, negative on failure (-25 for a program beyond
// the limits of 8 buffers, 8 buffer, 16 parameter and 16 immediate operands per stage, or naming
// a buffer, plane or stage it lacks).
int32_t out_obj(OOPB* pp);

// ---- output redirection ----

// Registers (setflag non-zero) or withdraws module mod_id for output class fnc (0, 1, 2; negative
// for all three) on the raster pord (null: every raster). Classes above 2 do nothing. 0, -21 for
// withdrawing what is not registered, or a memory status.
int32_t out_redirect(int32_t mod_id, int16_t fnc, ORD* pord, int16_t setflag);

// Answer of out_rctrl when no module took the call.
constexpr int32_t OUT_NOTTAKEN = 400;
