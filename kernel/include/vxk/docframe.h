#pragma once
// Frame editing in the document manager's windows: the frame editor's block with the callbacks
// that work on the frames of the current page, moving and resizing frames with an undo record,
// the view click and the magnifier's zoom.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct EVD;

// MMPB.xflags: the magnifier is on.
constexpr uint32_t MMPB_X_MAGNIFIER = 0x10;
// The snapping bits of MMPB.flags that the magnifier switches off while it is on.
constexpr uint32_t MMPB_SNAPBITS = 0x0180000F;

// Status codes of frame editing.
constexpr int32_t DEM_ENOSTYLE = -800;  // a text frame without a text style
constexpr int32_t DEM_MAGNIFIED = -801; // the magnifier zoomed: its normal end
constexpr int32_t DEM_ENOFONT = -802;   // a text frame without a font

// Mouse events (types 0, 1, 2) and typed coordinates (type 6) of the document manager's windows.
// Errors are shown as alerts, a repeated one only once; answers the editor's status.
int32_t ev_frame(EVD* evd);
// Internal events of a document window for the frame editor: 1 and 2 redraw a band being
// dragged, 5 (scrolled or sized) lets it describe the window anew. 0 when the editor is idle for
// 1 and 2.
int32_t ev_frintern(EVD* evd);
// Ends a selection band or a new frame's band that waits for its second click, as the right
// button does, so that a menu or box command can run; nothing when the frame editor is idle.
void dem_endband();
// Takes the ruler zero point of the current page into the coordinate display's origin.
void rul_update();
// Switches the magnifier on (non-zero) or off: the toolbar button, and the snapping bits kept
// aside while it is on and restored exactly when it ends.
void dem_magnifier(int16_t on);

// Moves or resizes frame hfrh to *pnew (base units on its sub-page), scaling a group's members,
// and redraws what it covered and covers in window wh; *pold gets the frame's previous box.
int32_t resize_frame(HWND wh, int32_t hfrh, const CLR* pnew, CLR* pold);
// A click with Ctrl or Alt: the view that the keys choose, centred on the clicked point.
int32_t size_click(EVD* evd);
// Zooms the current document's window so that rect (base units on the page) fills its work area.
int32_t magnify(const CLR* rect);
