#pragma once
// The multiple-document interface: the "MDICLIENT" class, the frame and child default procedures,
// and the MDI keyboard accelerators.
//
// The client lists its visible children at the end of the frame's Window menu ("&1 Title" ...,
// "&More Windows..." after nine) with ids from the first child id on. A maximised child's caption
// leaves the client: its title joins the frame's ("Frame - [Child]") and its system-menu icon and
// minimise, restore and close buttons are drawn in the frame's menu bar. They are drawn there, not
// added to the frame's menu, so the items the program counts by position stay where it put them.

#include "vxwin/menu.h"
#include "vxwin/types.h"
#include "vxwin/window.h"

// MDI client style
#define MDIS_ALLCHILDSTYLES 0x0001

// WM_MDITILE, WM_MDICASCADE
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

// The lpCreateParams of an "MDICLIENT" window.
struct CLIENTCREATESTRUCT {
    HANDLE hWindowMenu;  // the pop-up that lists the children (may be null)
    UINT idFirstChild;
};
using LPCLIENTCREATESTRUCT = CLIENTCREATESTRUCT*;

// WM_MDICREATE's lParam; also the lpCreateParams a child's WM_CREATE sees.
struct MDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;  // the instance
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};
using MDICREATESTRUCT = MDICREATESTRUCTA;
using LPMDICREATESTRUCTA = MDICREATESTRUCTA*;
using LPMDICREATESTRUCT = MDICREATESTRUCTA*;

// What the frame's procedure passes on: the window list's commands, activation, focus, its title.
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
// What a child's procedure passes on: closing, maximising and restoring through the client, its
// title in the window list, activation by focus and clicks.
LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab go to the next (with Shift the previous).
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
HWND CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                      int nHeight, HWND hWndParent, HINSTANCE hInstance, LPARAM lParam);

#define DefFrameProc DefFrameProcA
#define DefMDIChildProc DefMDIChildProcA
#define CreateMDIWindow CreateMDIWindowA
