#pragma once
// Clip helpers shared by the DC clip functions and the metafile player, which keeps a metafile's
// own clip apart from the one its DC had before the playback.

#include "gdi_internal.h"

namespace vxwin::gdi {

// What a DC's clip functions treat as "everything": the surface, in device space.
Region dc_everything(const Dc& dc);
// A logical rectangle as a device-space region, as IntersectClipRect takes it: under a turned
// world transform the turned rectangle.
Region lp_rect_region(const Dc& dc, int l, int t, int r, int b);
// polygons_to_region for the rows [ylo, yhi) only: polygons from outside data may reach far.
Region polygons_to_region_rows(const Polygons& polys, int fill_mode, int ylo, int yhi);

}  // namespace vxwin::gdi
