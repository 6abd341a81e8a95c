#pragma once
// The raster engine's kernel-internal parts: the built-in screen driver and its switches, the
// standard tone tables and the built-in halftone tiles.

#include <cstdint>

#include "vxk/raster.h"
#include "vxwin/types.h"

// ---- the built-in screen driver ----

// While 0 the built-in driver copies onto devices with SRCCOPY whatever the write mode; page
// output's group stages set it to 1 around their drawing onto a device.
extern int16_t wrm_enable;
// The device raster operation of each write mode.
extern const DWORD blit_modes[16];
// Bits per pixel of a device copy by element size (32-bit rasters go out as 24 bits).
extern const int16_t esz_bits[5];

void nvsd_init();
void nvsd_exit();
int16_t nvsd_active();
void* nvsd_getbase();
void nvsd_gettlt(unsigned char* buf);
void nvsd_fromblit(NVSD_BLIT* p);
void nvsd_toblit(NVSD_BLIT* p);
int32_t nvsd_custom(int32_t par);

// Turns the raster upside down in place.
void flip_image(ORD* pord);
// Packs 32-bit pixels in place into 24-bit lines (blue, green, red) padded to 4 bytes.
void adjust_24bits(ORD* pord);
// Undoes adjust_24bits.
void unadjust_24bits(ORD* pord);

// The colours of bits 0 and 1 of a 1-bit raster on a device, as 0x00RRGGBB: its paper value shows
// white, so an inverted raster shows 0 white and 1 black, others 0 black and 1 white.
void ras_bitcolours(const ORD* pord, uint32_t rgb[2]);

// ---- tone tables ----

extern const RTTB tt_b_y, tt_b_y_r, tt_b_l, tt_b_l_r, tt_y_y, tt_y_y_r, tt_y_l, tt_y_l_r;

// ---- the raster manager's state ----

// Module ids of the screening, output-curve and separation modules (0: not loaded), the colour list
// in force and the halftone cache list, as of the last ras_update; the current raster context.
extern int32_t id_fgen, id_tlt, id_colsep;
extern int32_t h_fstlst, h_rcl;
extern RASINFO* riblk;

// Whether h_rcl still names the halftone cache list (a memory manager started anew forgets it).
bool ras_cachelive();

// ---- halftone tiles ----

// 1 for a printing device whose resolution exceeds the program's dither limit in either axis, else
// 0 (also without a target).
int16_t prn_fil(const ORD* pord);

// The built-in threshold tiles: 7 x 7 for screens, 8 x 8 for printers.
extern const RFID SCRFIL;
extern const RFID PRNFIL;
