#pragma once
// What the dispatcher, the module table, the loader and the window and page managers call in the
// kernel's other managers and services: the document manager (vxk/docman.h), the pull-down menu
// manager, the built-in clipboard module, the frame editor and the raster engine (vxk/raster.h).
// Each moves to its family's public header when its manager is built; the key bindings, the
// recorder and the module-box windows have theirs. The window manager and the open documents are
// vxk/window.h and vxk/pages.h.

#include <cstdint>

#include "vxk/docman.h"
#include "vxk/clipboard.h"
#include "vxk/keybind.h"
#include "vxk/mbox.h"
#include "vxk/pages.h"
#include "vxk/pdm.h"
#include "vxk/raster.h"
#include "vxk/window.h"
#include "vxwin/types.h"

struct EVD;
struct GFEPB;

// The frame editor: its mouse state machine (a null event and block reset it), and whether a
// rubber band is being drawn.
int32_t fre_edit(EVD* evd, GFEPB* pb);
int16_t fre_stat();

// The folder that was current when the kernel started, before the setup's folder became current
// (program form): names given on the command line are relative to it.
const char* startup_folder();
