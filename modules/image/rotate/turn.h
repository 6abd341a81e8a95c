#pragma once
// Pictures turned by any angle into a new picture frame, pixel by pixel or blended from four
// source pixels, and the 1-bit mask that hides the empty corners of a turned picture.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/output.h"

union COLDEF;

// The columns of one row of the new raster that lie inside the turned picture.
struct LINEDEF {
    uint32_t xa;
    uint32_t xe;
};
// A row no edge has reached yet; column 0 is a start like any other.
constexpr uint32_t LINEDEF_NOSTART = 0xFFFFFFFF;

// Resources of the rotation module that the engine uses.
constexpr int16_t IDS_ROTATING = 5;
constexpr int ALERT_ABORT = 2;  // 32002 "Rotate Image"

constexpr int32_t TURN_ABORTED = -380;

// The value every byte of a new raster starts with.
extern uint8_t fill_byte;
// Right-angle turns and mirrors of 8- and 32-bit pictures copy the pixels they move whole in
// blocks; false maps every pixel through the matrix as other angles do (the same pixels: the
// tests compare the two).
extern bool turn_exact_copies;

// Fills the new picture of hdfrh with the picture of hsfrh turned by angle (1/100 degree); coord
// the source raster's four corners turned about the origin (changed in place), nbmp their box.
int32_t turn_bitmap(int32_t angle, int32_t hsfrh, int32_t hdfrh, int32_t* coord, CLR* nbmp, uint8_t anti);
void create_linedef(LINEDEF* linedef, int32_t* coord, const CLR* nbmp);
void turn_back(const int32_t* rtm, int32_t x, int32_t y, int32_t* nx, int32_t* ny, uint16_t* xrest, uint16_t* yrest);
int32_t to_1bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti);
int32_t to_8bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti);
int32_t to_24bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti);
int32_t to_32bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti);
// 0, or TURN_ABORTED when the user held the abort keys and confirmed.
int32_t check_abort();
// The picture of a frame: its header, first part, that part's size (from the first placement
// record), element size, status bits, colour table, tone-table list and row length. Every output
// pointer may be null.
int32_t get_bitmap_info(int32_t hfrh, int32_t* phbmh, int32_t* phbmp, uint32_t* width, uint32_t* height,
                        uint8_t* esize, uint8_t* sstat, int32_t* hlut, int32_t* hltlt, uint32_t* swidth);
void set_ord(ORD* pord, const CLR* pnew_frsize, const CLR* pnew_bmpsize, uint16_t esize);
int32_t create_bitmap_frame(ORD* pord, const CLR* pfrsize, int32_t* pbfrh, uint32_t width, uint8_t sstat);
int32_t frame_create(int32_t* hfrh, const CLR* frclr, int16_t type, int16_t wrmode, const char* frname);
int32_t create_mask_frame(uint32_t angle, ORD* pord, const CLR* pfrsize, const CLR* pbmpsize, const CLR* pnew_frsize,
                          CLR* pnew_bmpsize, int32_t* pmfrh);
void inv_cymk(COLDEF* cd);

// The picture of frame hsfrh (whose box is src, in base units) turned by angle into a new picture
// frame of element size desize, not yet on any page: *phdfrh, its box (the source box turned about
// its centre) in *nframe.
int32_t turn_picture(int32_t hsfrh, const CLR& src, int32_t angle, uint16_t desize, uint8_t anti, int32_t* phdfrh,
                     CLR* nframe);
// The mask of such a turned picture: a new 1-bit picture frame at nframe, clear where the turned
// picture lies.
int32_t turn_mask(int32_t hsfrh, const CLR& src, int32_t angle, const CLR& nframe, int32_t* phmfrh);

// Bytes of one row of a raster of w elements of esize (0, 1, 3), 4-byte aligned; 0 beyond 32 bits.
uint32_t row_length(uint32_t w, uint8_t esize);
