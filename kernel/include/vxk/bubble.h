#pragma once
// Bubble help: a small light-yellow window with the bubble part of the last help text (HT_show)
// near the pointer, when the pointer rests over a control of the application window. It watches
// the mouse and the keyboard of the GUI thread through hooks and waits with timer 17 of the
// application window; window class "VEL_BOBBLE".

#include "vxwin/types.h"

// The application window's timer that delays the bubble.
constexpr UINT_PTR TT_TIMER = 17;

// 1 raises the on/off counter, 0 lowers it, -1 sets it to -1 (off); other values change nothing
// and are answered as given. On while the counter is 0 or above. Answers the new counter.
int tt_enable(int enable);
BOOL tt_is_enabled();
// TRUE while the hooks are installed.
BOOL is_bhlp_enabled();
BOOL register_bobblehlp(HINSTANCE hinstCurrent);
