#pragma once
// Drawing raw images: the program composed for an image and a target, and the stages it runs.

#include <cstdint>
#include <vector>

#include "vxk/outprog.h"
#include "vxk/picture.h"
#include "vxk/raster.h"

// The drawing state every stage receives as OFPB::par. Memory only.
struct IMOPB {
    IMD* pimd;
    int32_t hbmh;
    int32_t hlut;      // palette in use
    int32_t hdtlt[4];  // tone tables by plane
    int32_t hup;       // the table of an element-size reduction
    CLR tsarea;        // the image part drawn
    CLR sarea;
    CLR c_sarea;       // what of it reaches the visible destination
    CLR darea;
    CLR clip;
    ORD* pord;
    int16_t wrmode;
    uint16_t flags;    // 1 exchange axes, 2 mirror x, 4 mirror y
    int32_t rxoff;     // the target's page position
    int32_t ryoff;
    uint32_t pwidth;
    uint32_t pheight;
    void* pbmp;
    int32_t id_dcmp;
    int32_t vnum;
    int32_t id_sep;    // the separation module, 0 when absent
    int16_t max_esize; // what the data is reduced to before colour work
};

// Stage codes, indices into ofd_list.
enum : uint8_t {
    IMO_DECOMP = 0,
    IMO_RASTER = 1,
    IMO_BLIT = 2,
    IMO_SEP = 3,
    IMO_TRANS = 4,
    IMO_TLUT = 5,
    IMO_TADJ = 6,
    IMO_INVERT = 7,
    IMO_MIXLUT = 8,
};
extern const OFD ofd_list[9];

// One tone table a program needs: entries for a source of sesize, of the size desize.
struct IMOTT {
    int16_t sesize;
    int16_t desize;
    bool zero_one;  // made as {0, 1} by the composer itself
};

// A composed program and the tables its parameter operands index.
struct IMOPROG {
    std::vector<uint8_t> cmd;
    std::vector<IMOTT> tt;
};

// Composes the program that draws pi's image onto pi->pord.
void imo_cmd(const IMOPB* pi, IMOPROG* pp);

int32_t c_raster(OFPB* pp);
int32_t c_blit(OFPB* pp);
int32_t c_sep(OFPB* pp);
int32_t c_trans(OFPB* pp);
int32_t c_tlut(OFPB* pp);
int32_t c_tadj(OFPB* pp);
int32_t c_mixlut(OFPB* pp);
