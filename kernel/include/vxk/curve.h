#pragma once
// The curve control (window class "NRV/CURVE"): shows and edits one transfer curve, 256 output
// values 0..255 over 256 inputs, as a free-hand table, a Bezier curve or a gamma curve. Its parent
// drives it with the CEM_ messages and hears the pointer's place and the end of each drag as
// WM_COMMAND (the control's id in the low word of wParam, the CEN_ code in the high word).

#include <cstdint>

#include "vxwin/types.h"

struct CEPB {
    uint32_t lStructSize;   // 280
    uint32_t ulMode;        // CE_FREEHAND, CE_BEZIER or CE_GAMMA
    uint8_t Absolute[256];  // the curve: the output for each input
    uint8_t Curve[4][2];    // the Bezier control points, each (input, output)
    float Gamma;            // the gamma of CE_GAMMA
    uint32_t cref;          // the colour (COLORREF) of the curve
};
static_assert(sizeof(CEPB) == 280);

constexpr uint32_t CE_FREEHAND = 0;
constexpr uint32_t CE_BEZIER = 1;
constexpr uint32_t CE_GAMMA = 2;

// Messages; without a block set, CEM_GET .. CEM_CONTRAST answer 0 and do nothing. -2 is the
// answer of an operation that the gamma mode does not have.
constexpr UINT CEM_SET = 0x400;         // lParam CEPB*: copied in
constexpr UINT CEM_GET = 0x401;         // lParam CEPB*: the curve into Absolute, the block copied out
constexpr UINT CEM_NEUTRAL = 0x402;
constexpr UINT CEM_INVERT = 0x403;
constexpr UINT CEM_MODE = 0x404;        // wParam the mode
constexpr UINT CEM_GAMMA = 0x405;       // wParam gamma x 65536
constexpr UINT CEM_BRIGHTNESS = 0x406;  // lParam offset x 65536
constexpr UINT CEM_CONTRAST = 0x407;    // lParam factor x 65536
constexpr UINT CEM_ENTRIES = 0x408;     // wParam table entries in use: 256, or 2 for a threshold (at most 256)

// Notifications.
constexpr WORD CEN_POSITION = 0;  // lParam: input in the low word, output in the high word
constexpr WORD CEN_DRAGEND = 1;

BOOL register_curved(HINSTANCE hinstCurrent);
