/*
 * Gives the program the Windows GDI interface in its ANSI form: constants, records and the calls
 * that take them. Work runs through a device context, which holds the selected objects, modes,
 * mapping, clip region and current position that drawing calls read instead of taking them as
 * arguments. A caller creates an object, selects it, draws, selects the earlier object back and
 * then deletes its own. Bitmap headers that also occur in file data have their sizes pinned by
 * assertions. A path is recorded between BeginPath and EndPath before it can be filled, stroked or
 * turned into a region.
 */
#pragma once
// Drawing: device contexts, GDI objects, regions, paths, blits and device-independent bitmaps.
// All drawing is software into 32-bit surfaces. Fonts and text are declared in vxwin/gdifont.h.

#include "vxwin/types.h"

// ---- Object types (GetObjectType) ----
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// ---- Stock objects ----
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define STOCK_LAST 17

// ---- Errors ----
#define GDI_ERROR 0xFFFFFFFFu
// The cast through LONG_PTR widens -1 to pointer size, so the handle has all bits set on 64-bit
// builds too. It differs from a null handle, so a test for null does not catch it.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))
#define CLR_INVALID 0xFFFFFFFFu
// Last error of path calls out of their order (same spelling as errors.h would give it).
#define ERROR_CAN_NOT_COMPLETE 1003L

// ---- Pens ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields, each read with its own mask. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201, which the masks split into 0x10000, 0x2000, 0x200 and 1.
#define PS_STYLE_MASK 0x0000000F
// Round caps, round joins and cosmetic pens are zero values, so they can be recognised only by
// masking the field and comparing, not by testing a bit.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// ---- Brushes ----
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// ---- Binary raster operations (SetROP2) ----
#define R2_BLACK 1
// A code minus one is the four-bit result table for pen 1100 and destination 1010. R2_XORPEN is 7,
// and 7 - 1 = 0110, which is 1100 ^ 1010; this code gives 0001, the inverse of 1100 | 1010.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// ---- Ternary raster operations ----
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the result table for pattern 0xF0, source 0xCC and destination 0xAA. Here 0xCC
// | 0xAA = 0xEE.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
// This one reads the source as well as the pattern: 0xF0 | ~0xCC | 0xAA = 0xFB. It therefore does
// not suit PatBlt, which has no source.
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// Builds the MaskBlt code: fore applies where the mask is 1, back where it is 0. Only back's table
// byte survives the shift and mask, so MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020. Nothing trims
// fore, so its top byte must be zero.
#define MAKEROP4(fore, back) (static_cast<DWORD>((((back) << 8) & 0xFF000000u) | (fore)))

// ---- Modes ----
#define TRANSPARENT 1
#define OPAQUE 2

#define ALTERNATE 1
#define WINDING 2

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define MM_TEXT 1
// From here to MM_TWIPS the units have a fixed physical size and y grows upwards, so drawing below
// the origin needs negative y. At 96 pixels per inch, 1440 twips cover 96 pixels. Window and
// viewport extents take effect in the isotropic and anisotropic modes.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

#define MWT_IDENTITY 1
// Left puts the new matrix before the current one, so points go through it first; right applies it
// after the current one. The order matters once scaling and translation are mixed.
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// Text alignment is stored here; the text functions (vxwin/gdifont.h) honour it.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT (6 & 2 is 2), just as TA_BASELINE contains that of TA_BOTTOM. Mask
// with TA_CENTER or TA_BASELINE and compare the whole value.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
// Comes to 0x11F. TA_RIGHT and TA_BOTTOM need no mention because their bits lie inside TA_CENTER
// and TA_BASELINE.
#define TA_MASK (TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING)

// ---- Regions ----
#define ERROR 0
// An empty region is a successful result and is nonzero, so a plain truth test separates failure
// from success but does not tell whether anything is left to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

// ---- Paths ----
#define PT_CLOSEFIGURE 0x01
// PT_CLOSEFIGURE is added to a line or curve point, giving 0x03 or 0x05. PT_MOVETO is 0x06, the
// bits of both other types together, so strip the close flag and compare for equality rather than
// testing bits.
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

// ---- Device capabilities ----
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
// Colour depth is this value multiplied by PLANES.
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// The physical values describe a printer's whole sheet in device units, while HORZRES and VERTRES
// cover the printable part. The two offsets lead from the sheet's corner to the printable area,
// where device coordinate 0,0 lies.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
// The vertical index comes before the horizontal one here, the reverse of HORZRES and VERTRES.
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

#define CC_NONE 0
#define CC_CIRCLES 1
#define CC_PIE 2
#define CC_CHORD 4
#define CC_ELLIPSES 8
#define CC_WIDE 16
#define CC_STYLED 32
#define CC_WIDESTYLED 64
#define CC_INTERIORS 128
#define CC_ROUNDRECT 256

#define LC_NONE 0
#define LC_POLYLINE 2
#define LC_MARKER 4
#define LC_POLYMARKER 8
#define LC_WIDE 16
#define LC_STYLED 32
#define LC_WIDESTYLED 64
#define LC_INTERIORS 128

#define PC_NONE 0
#define PC_POLYGON 1
#define PC_RECTANGLE 2
#define PC_WINDPOLYGON 4
#define PC_SCANLINE 8
#define PC_WIDE 16
#define PC_STYLED 32
#define PC_WIDESTYLED 64
#define PC_INTERIORS 128

#define CP_NONE 0
#define CP_RECTANGLE 1
#define CP_REGION 2

// ---- Bitmaps ----
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
// Three DWORD colour masks stand after the 40-byte header, where the colour table would otherwise
// begin; code that locates the pixels must count those 12 bytes.
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5

#define DIB_RGB_COLORS 0
// The colour table then holds WORD indices into the palette selected in the device context, two
// bytes an entry instead of the four of an RGBQUAD.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// ---- Palettes ----
#define PC_RESERVED 0x01
// These are values for PALETTEENTRY.peFlags. They share a prefix and some numbers with the polygon
// capabilities above (PC_RECTANGLE is 2 as well), so the two families must not be mixed.
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
// The top byte marks the kind of colour: 1 for a palette index, 2 for PALETTERGB. The WORD cast
// keeps a large index out of that byte; 0x10005 is cut to 5 and gives 0x01000005.
#define PALETTEINDEX(i) (static_cast<COLORREF>(0x01000000u | static_cast<WORD>(i)))
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))

// ---- 3-D edges (DrawEdge) ----
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge joins one outer and one inner line. Equal kinds look raised or sunken; opposite kinds
// give the etched (2 | 4 = 6) and bump (1 | 8 = 9) looks.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Asks DrawEdge to shrink the caller's rectangle to what lies inside the edge, which is why that
// call takes a writable LPRECT.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// ---- Records ----
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
using PBITMAP = BITMAP*;
using LPBITMAP = BITMAP*;

// Stored in files and resources: fixed layout.
struct BITMAPINFOHEADER {
    // Tells the header kinds apart when reading a DIB: 40 is this record, 12 is BITMAPCOREHEADER.
    // Read it before trusting the layout of the fields after it.
    DWORD biSize;
    LONG biWidth;
    // Positive means the rows are stored bottom-up, negative top-down, so take the absolute value
    // before computing sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB, and the size then has to be computed. Rows are padded to four bytes: 10
    // pixels of 24 bits are 30 bytes, stored as 32.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero means the full table for depths up to 8 bits: a 4-bit image then has 16 entries, not
    // none.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// Holds only while LONG and DWORD are 32 bits wide. A LONG taken from a 64-bit Linux long would
// shift the fields away from those in stored bitmaps.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// The older header has unsigned 16-bit dimensions, so it cannot express a top-down image, and its
// colour table uses three-byte RGBTRIPLE entries.
struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

// Blue comes first, as in stored DIBs. PALETTEENTRY starts with red, so copying between the two
// means swapping channels.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

// The one-element array marks where the colour table starts. Allocate for the real count: 256
// colours need 40 + 256 * 4 = 1064 bytes, while sizeof gives 44.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFO = BITMAPINFO*;

struct BITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
};

#pragma pack(push, 2)
// Two-byte packing puts bfSize right behind bfType. With natural alignment two padding bytes would
// slip in, making the record 16 bytes instead of the 14 found in files.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Counted from the start of this header. With a 40-byte info header and 256 colours, pixels
    // that follow directly start at 14 + 40 + 1024 = 1078.
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// Begins with a BITMAP, so a caller that asks GetObject for just sizeof(BITMAP) bytes still gets a
// meaningful record.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct LOGPEN {
    UINT lopnStyle;
    // Only x carries the width; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
};
using LPLOGPEN = LOGPEN*;

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for a hatch, a bitmap handle for a pattern, a
    // handle or pointer for a DIB pattern. It is pointer-sized so that these fit.
    ULONG_PTR lbHatch;
};
using LPLOGBRUSH = LOGBRUSH*;

struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
using LPLOGPALETTE = LOGPALETTE*;

// A point maps to x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 =
// eM22 = 2, eDx = 10 and the rest 0, (3, 4) becomes (16, 8).
struct XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};
using LPXFORM = XFORM*;

struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};

// The rectangles start at Buffer, behind the 32-byte header. Three of them need 32 + 3 * 16 = 80
// bytes, so allocate by count, not by sizeof.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
using LPRGNDATA = RGNDATA*;

// ---- Device contexts ----
HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY" gives a DC on the whole screen; other drivers are printers.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode);
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode);
// Being a function and not a macro, this leaves class members elsewhere that are called CreateDC
// under their own name; the same holds for the other inline wrappers below.
inline HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode) {
    return CreateDCA(driver, device, output, devmode);
}
inline HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode) {
    return CreateICA(driver, device, output, devmode);
}
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// A positive value is a level returned by SaveDC; a negative one counts back, -1 being the latest
// save. Restoring an outer level also discards those saved after it.
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
BOOL GetDCOrgEx(HDC hdc, LPPOINT org);
BOOL GdiFlush();

// ---- Objects ----
HGDIOBJ GetStockObject(int index);
// Returns the object replaced, which the caller keeps to select back later. For a region the
// result is a region code instead, not a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Select the object out of its device context first; one still in use must not be deleted.
BOOL DeleteObject(HGDIOBJ obj);
int GetObjectA(HGDIOBJ obj, int size, LPVOID out);
inline int GetObject(HGDIOBJ obj, int size, LPVOID out) { return GetObjectA(obj, size, out); }
DWORD GetObjectType(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL UnrealizeObject(HGDIOBJ obj);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD nstyle, const DWORD* styles);

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Takes a pointer, while CreateDIBPatternBrush takes a global memory handle. Both expect a packed
// DIB: header, colour table and pixels in one unbroken block.
HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, UINT usage);
HBRUSH CreateDIBPatternBrush(HGLOBAL packed_dib, UINT usage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT org);

// ---- Bitmaps ----
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height);
// The address stored through bits belongs to the bitmap and dies with it, so do not free it or use
// it after DeleteObject.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset);
// The pixels are used only when init has CBM_INIT; otherwise the bitmap's contents start
// undefined.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
BOOL SetBitmapDimensionEx(HBITMAP bitmap, int width, int height, LPSIZE old);
// With null bits and a zero biBitCount it fills in the header alone, so a caller can learn the
// format, allocate, and call again for the pixels.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int SetDIBitsToDevice(HDC hdc, int xdst, int ydst, DWORD width, DWORD height, int xsrc, int ysrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC hdc, int xdst, int ydst, int wdst, int hdst, int xsrc, int ysrc, int wsrc, int hsrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
// RT_BITMAP resources of a module (a packed DIB).
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
inline HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) { return LoadBitmapA(instance, name); }

// ---- Palettes ----
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC hdc);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY entries);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE pal, UINT count);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries);
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// ---- Regions and clipping ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rc);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int wellipse, int hellipse);
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode);
HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int npolys, int mode);
HRGN ExtCreateRegion(const XFORM* xf, DWORD size, const RGNDATA* data);
// The destination must already be a valid region; its old contents are replaced. It may also be
// one of the sources.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT rc);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rc);
BOOL EqualRgn(HRGN a, HRGN b);
// A null data pointer returns the number of bytes needed, which allows a first call for the size
// and a second for the rectangles.
DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL PaintRgn(HDC hdc, HRGN rgn);

// Works on a copy, so the caller still owns the region and may delete it. A null region removes
// the clipping.
int SelectClipRgn(HDC hdc, HRGN rgn);
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, LPRECT rc);
// Does not return a region code: 1 means a clip region was copied into rgn, 0 that there is none,
// -1 failure.
int GetClipRgn(HDC hdc, HRGN rgn);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rc);

// ---- State ----
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetArcDirection(HDC hdc, int dir);
int GetArcDirection(HDC hdc);
BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old);
BOOL GetMiterLimit(HDC hdc, FLOAT* limit);

int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, LPSIZE old);
BOOL GetWindowExtEx(HDC hdc, LPSIZE size);
BOOL ScaleWindowExtEx(HDC hdc, int xnum, int xden, int ynum, int yden, LPSIZE old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, LPSIZE old);
BOOL GetViewportExtEx(HDC hdc, LPSIZE size);
BOOL ScaleViewportExtEx(HDC hdc, int xnum, int xden, int ynum, int yden, LPSIZE old);
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count);
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
// Needs GM_ADVANCED set through SetGraphicsMode beforehand, and fails in the compatible mode.
BOOL SetWorldTransform(HDC hdc, const XFORM* xf);
BOOL GetWorldTransform(HDC hdc, LPXFORM xf);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode);
BOOL CombineTransform(LPXFORM out, const XFORM* a, const XFORM* b);

// ---- Lines and shapes ----
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt);
// Stops short of the end pixel and moves the current position there, so chained calls do not draw
// a joint twice. This matters with R2_XORPEN, where a second pass would erase it.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count);
BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD npolys);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int npolys);
// Takes a start point and three more for each curve, so two curves need 7 points. PolyBezierTo
// starts at the current position and needs 6.
BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count);
BOOL PolyBezierTo(HDC hdc, const POINT* pts, DWORD count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend, int yend);
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xradial1, int yradial1, int xradial2,
           int yradial2);
BOOL AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start, FLOAT sweep);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xradial1, int yradial1, int xradial2,
           int yradial2);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xradial1, int yradial1, int xradial2, int yradial2);

// Rectangles by brush; a brush handle of 1..31 is a system colour index + 1.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rc);
// Draws by inversion, so a second call with the same rectangle removes it.
BOOL DrawFocusRect(HDC hdc, const RECT* rc);
BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags);

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---- Blits ----
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, int wsrc, int hsrc,
                DWORD rop);
BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, HBITMAP mask, int xmask,
             int ymask, DWORD rop);

// ---- Paths ----
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
// Filling, stroking, and converting to a region or clip use up the path. To fill and outline one
// figure, call StrokeAndFillPath instead of two calls in turn.
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
BOOL FlattenPath(HDC hdc);
BOOL WidenPath(HDC hdc);
// A count of 0 returns the number of points, so both arrays can be sized before the real call.
int GetPath(HDC hdc, LPPOINT pts, LPBYTE types, int count);
HRGN PathToRegion(HDC hdc);
BOOL SelectClipPath(HDC hdc, int mode);
