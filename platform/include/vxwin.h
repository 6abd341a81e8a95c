#pragma once
// The Windows-compatible layer: what the program asks of Windows, mapped onto Linux.
// Code-page ("A") forms only; strings are code page 1252.

#include "vxwin/types.h"
#include "vxwin/errors.h"
#include "vxwin/kernelobj.h"
#include "vxwin/path.h"
#include "vxwin/memory.h"
#include "vxwin/system.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/files.h"
#include "vxwin/registry.h"
#include "vxwin/library.h"
#include "vxwin/resources.h"
#include "vxwin/rcdefs.h"
#include "vxwin/rect.h"
#include "vxwin/window.h"
#include "vxwin/input.h"
#include "vxwin/clipboard.h"
