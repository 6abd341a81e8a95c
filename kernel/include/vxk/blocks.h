#pragma once
// Block utilities: filling and complementing memory, the run-length codec of compressed raster
// parts, byte-order reversal.

#include <cstddef>
#include <cstdint>

// Header of a run-length compressed raster part (kept in documents as it stands). Packets follow:
// a control byte c < 128 is followed by c + 1 literal bytes, c >= 128 by one byte standing for
// (c & 127) + 1 copies of it.
struct RLEPH {
    uint32_t hdsize;  // 16
    uint16_t color;   // 0
    uint16_t width;
    uint16_t height;
    uint16_t gap;     // not written
    uint32_t dsize;   // header and packets
};
static_assert(sizeof(RLEPH) == 16 && offsetof(RLEPH, dsize) == 12);

// Fills size bytes so that the byte at distance i is byte i mod 4 of pattern, counted from its
// least significant byte.
void FILL(int32_t pattern, uint32_t size, void* pbuf);
// Complements every bit of size bytes.
void INVERT(uint32_t size, void* pbuf);

// Compresses n = scanw * nplanes * height bytes into pdst (header and packets). The room is the
// caller's: a literal packet of one byte costs two, but one always follows a run of two bytes or
// more, so at most 16 + n + n / 3 + 2 bytes. y and x are not used. Result 0.
int32_t pic_rcomp(void* pdst, int32_t nplanes, int32_t height, int32_t width, int32_t y, int32_t x,
                  const void* psrc, int32_t scanw);
// Expands the packets of ppic into pdst (the room is the caller's); only pdst and ppic are used.
// -25 for a header whose dsize is below 16 or a packet that runs past dsize; nothing is written then.
int32_t pic_rdecomp(int32_t scanw, int32_t nplanes, void* pdst, const void* ppic, int32_t cliph, int32_t clipw,
                    int32_t clipy, int32_t clipx, int32_t frh, int32_t frw, int32_t fry, int32_t frx,
                    int32_t color, void* ptmp, int16_t transflg);

uint16_t rev_uw(uint16_t val);
uint32_t rev_udw(uint32_t val);

// Packing entries of the measure family that this build leaves empty.
void mca_ipack(int32_t value, void* pdst);
void mca_uipack(uint32_t value, void* pdst);
int32_t mca_iunpack(const void* psrc);
uint32_t mca_uiunpack(const void* psrc);
