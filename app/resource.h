#pragma once
// Resource ids of the main program (velmora.rc).

// The frame window's class menu.
#define IDM_MAIN 1

// Menu commands. Below 100 they are the kernel's menu commands (except the TWAIN commands and the
// About box); 100..149 module help, 150..153 recent files, 200 on the MDI window list.
#define CM_NEW 18
#define CM_OPEN 19
#define CM_MERGE 20
#define CM_CLOSE 22
#define CM_SAVE 23
#define CM_SAVEALL 24
#define CM_SAVEAS 25
#define CM_ABANDON 26
#define CM_PRINT 28
#define CM_MODULES 30
#define CM_IMPORT 31
#define CM_EXPORT 32
#define CM_EXIT 36
#define CM_HELPMSG 38
#define CM_COPYOPT 39
#define CM_STATISTICS 40
#define CM_REFORMAT 42
#define CM_DOCPARAM 43
#define CM_KEYS 45
#define CM_RECORDER 46
#define CM_PATHS 48
#define CM_MISC 51
#define CM_SAVESETUP 53
#define CM_SELECTALL 55
#define CM_UNDO 70
#define CM_REDO 71
#define CM_CANNOTUNDO 72
#define CM_TWSELECT 73
#define CM_TWACQUIRE 74
#define CM_SEND 75
#define CM_DRAGDROP 80
#define CM_CUT 83
#define CM_COPY 84
#define CM_PASTE 85
#define CM_CLIPVIEW 86
#define CM_TILE 87
#define CM_CASCADE 88
#define CM_ARRANGE 89
#define CM_MODULEROW 90
#define CM_TOOLBAR 91
#define CM_BOXES 92
#define CM_RESTORE 93
#define CM_HELPINDEX 94
#define CM_HELPSEARCH 95
#define CM_HELPONHELP 96
#define CM_PRODINFO 97
#define CM_ABOUT 98
#define CM_ICONBAR 99
#define CM_MODHELP 100
#define CM_RECENT 150
#define CM_WINDOWS 200

// Strings: a command's status text is string command + 32; a pop-up of the menu bar shows
// IDS_MENUHELP + its position.
#define IDS_STATUS_OFFSET 32
#define IDS_MENUHELP 36
#define IDS_MODHELPMENU 129
#define IDS_OPENRECENT 150
#define IDS_UNDO 253
#define IDS_REDO 254
#define IDS_CANNOTUNDO 255
// Bubble help of the module bar and the toolbar.
#define IDS_MOVEMODROW 288
#define IDS_MOVETOOLBAR 289
#define IDS_SCROLLMODS 290
#define IDS_RESIZEMODROW 292

// Button strips of the toolbar (5000..5008, 5011..5015) and the module bar (5009, 5010).
#define IDB_TOOL_FIRST 5000
#define IDB_SCROLLLEFT 5009
#define IDB_SCROLLRIGHT 5010

// The About box and its picture area.
#define IDC_ABOUT_PICTURE 100
