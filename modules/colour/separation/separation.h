#pragma once
// The separation module's settings: seven curves in a segment of subtype 0, found on the frame,
// the page or the document, and the dialog that attaches them.

#include <cstdint>

#include "../../layout/curvedit/curvedit.h"

constexpr int32_t SEP_ID = 0x53434F53;   // 'SCOS'
constexpr int32_t SEP_XID = 0x78434F4C;  // 'xCOL'
constexpr uint16_t SEP_VERSION = 13;
constexpr uint32_t SEP_FILETYPE = 0x374B5346;  // curve files: the bytes "FSK7"
constexpr uint8_t SEP_SUBTYPE = 0;
constexpr int kCurves = 7;

// The curve editor's descriptors of the seven curves and its request.
extern TTD mytlts[kCurves];
extern TTFPB ttdial;

// A new settings segment holding the curves of "COL_SEP.VK7", else copies of the defaults.
int32_t newttls(int32_t* news);
// Settings look-up of the raster manager.
struct MXFP_CS_SEP;
int32_t find_info(MXFP_CS_SEP* pb);
// Debug output of a failure ("SEP: " and the status name); -160 is never reported.
void sep_report(int32_t status);

// The "Color Separation" dialog over the current document; 1 when it ended, 0 when it could not
// start.
int32_t user_dialog();
