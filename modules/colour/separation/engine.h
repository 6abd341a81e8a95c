#pragma once
// The colour engine of the separation module: conversions between the colour systems and the
// value of a colour or of a picture window on one output plate.

#include <cstdint>

#include "vxk/colour.h"

// Colour systems.
constexpr int32_t CS_RGB = 0, CS_IHS = 1, CS_CYM = 2, CS_CYMK = 3, CS_GREY = 4, CS_SPOT = 5;

// Status codes of the engine.
constexpr int32_t SEP_BADMODE = -880;    // unknown plate mode or service
constexpr int32_t SEP_NOTSEP = -128;     // a colour that cannot be separated
constexpr int32_t SEP_BADINDEX = -6;     // a plane function or window out of range

// The tables every plane function reads: 0..6 the separation curves, 7..10 the tone tables of
// pixel bytes 1, 2, 3 and 0.
constexpr int kTables = 11;
extern const uint8_t* tlts[kTables];
extern uint8_t lintt[256];     // identity
extern uint8_t white[256];     // every entry 255
extern uint8_t lintabs[4][256];  // output linearisation of plates 0..3

// Fills the identity and white tables and resets the linearisation (module start).
void engine_reset();
// Points every plane table at the identity.
void tables_identity();

int32_t conv_col(MXFP_CS_CONV* pb);
void RGBtoIHS(const COLDEF* from, COLDEF* to);
void IHStoRGB(const COLDEF* from, COLDEF* to);
void RGBtoCYM(const COLDEF* from, COLDEF* to);
void RGBtoKCYM(const COLDEF* from, COLDEF* to);
void RGBtoI(const COLDEF* from, COLDEF* to);
void ItoRGB(const COLDEF* from, COLDEF* to);
void CYMtoRGB(const COLDEF* from, COLDEF* to);
void CYMKtoRGB(const COLDEF* from, COLDEF* to);
uint8_t addbcol(uint8_t a1, uint8_t a2);

// Separation with the tables set up: a single colour (hcds) or a picture window.
int32_t sepsingle(MXFP_CS_SEP* pb);
int32_t seppic(MXFP_CS_SEP* pb);
// One row of npix pixels through plane function mode; -6 for a mode of 26 or more.
int32_t sep_col(uint16_t mode, uint32_t npix, const uint8_t* source, uint8_t* dest, const uint8_t* const* luts);
