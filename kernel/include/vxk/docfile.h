#pragma once
// Document and list files: loading a document, page, layout or resource list (colours, planes,
// styles, text macros) saved by the program, with its fonts; frames gathered into a group, and a
// mouse position as a place on the page.

#include <cstdint>

#include "vxwin/types.h"

struct ORD;

// A font of the file could not be loaded and the load was not interactive, ran during start-up,
// or was aborted by the user.
constexpr int32_t DEM_EFONT = -300;

// Loads file pfspec of file type dtype into a new tree *phdoc. flags bit 0: interactive (alerts
// and the font loading dialog may show). presvd, when given, receives the header's reserved word.
// With a null pfspec, *phdoc receives the font-name list of the document being loaded (0 when no
// load is going on). Fonts are looked for by the plain file name the document keeps, in the font
// path, the document's folder and the system folder; a non-interactive load that misses one
// answers DEM_EFONT with the font's file name in pfspec (a buffer of 260 characters). -25 for a
// file of another type or a damaged one, -18 for another version without the converter; a failed
// load leaves nothing behind.
int32_t dem_load(char* pfspec, int16_t dtype, uint16_t flags, int32_t* phdoc, int32_t* presvd);
// Writes document hdoc (a list file is a document holding the list) as file pfspec of type dtype:
// documents get the parameter check and their information stamp first; the change date is
// stamped and the no-file mark cleared, which a failed save puts back. Fonts and caches are not
// written. The previous file stays whole until the new one is.
int32_t dem_save(char* pfspec, int16_t dtype, int32_t hdoc, void* resvd);
// "Font Loading Error" for the font file in pfspec (260 characters): 1 try again (perhaps with a
// new path in pfspec), -1 an alternate font file was chosen (its path in pfspec), 0 abort.
int16_t fnt_faildial(char* pfspec);

// Moves frames of page hpgh into group frame hgfrh: with w and h both non-zero those lying at
// least 90 % inside the rectangle, else the selected ones; the group takes their united box and
// lists them lowest first. -302 when none moved, -20 when hgfrh is no group frame.
int32_t dem_group(int32_t hpgh, int32_t hgfrh, int32_t x, int32_t y, uint32_t w, uint32_t h);
// A mouse position in document window wh as base units from its page's origin (pord null: the
// window's screen descriptor); *ppflag 1 when it lies on the page.
int32_t dem_mpos(HWND wh, ORD* pord, int16_t mx, int16_t my, int32_t* px, int32_t* py, int16_t* ppflag);
