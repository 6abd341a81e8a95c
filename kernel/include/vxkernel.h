#pragma once
// The kernel's public interface: every family's header.

#include "vxk/types.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/cache.h"
#include "vxk/blocks.h"
#include "vxk/params.h"
#include "vxk/document.h"
#include "vxk/chain.h"
#include "vxk/text.h"
#include "vxk/keycode.h"
#include "vxk/debug.h"
