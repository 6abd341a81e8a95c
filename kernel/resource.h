// Resource ids of the kernel library, shared by its resource script and its code.
// Alert n is dialog 32000 + n; its message is static 100, its icon static IDI_ALERT_* with the
// icon of the same number, its buttons are 1, 2 and 3.

#define IDC_ALERT_TEXT 100

#define IDI_ALERT_QUESTION 31000
#define IDI_ALERT_WARNING 31001
#define IDI_ALERT_ERROR 31002
#define IDI_ALERT_SEVERE 31003
#define IDI_ALERT_INFO 31004

#define IDD_ALERT_BASE 32000

// The module execution window's sizing grip
#define IDB_SIZEGRIP 163

// Mouse-form cursors
#define IDCUR_SELECT 1002
#define IDCUR_MOVE 1005
#define IDCUR_BUSYPRINT 1009
#define IDCUR_BUSYTEXT 1010
#define IDCUR_SPECIAL 1011
#define IDCUR_CROSS 1013
#define IDCUR_MAGNIFIER 1014
#define IDCUR_BUSYRASTER 1024

// Strings
// What a module of a kind is loaded for, in the loader's alert 49
#define IDS_OP_ITEXT 25
#define IDS_OP_ETEXT 26
#define IDS_OP_IVECTOR 27
#define IDS_OP_EVECTOR 28
#define IDS_OP_IRASTER 29
#define IDS_OP_ERASTER 30
#define IDS_EXT_VXM 88
// Frame kinds by the lowest bit of a frame-type mask, in alert 20: bits 0..7, and bit 13
#define IDS_FRKIND_BASE 92
#define IDS_FRKIND_MODULE 163
#define IDS_MODULES 131
#define IDS_PAGE 144  // document window titles: "Page" and the page number
// The font loader's file name, in alert 203 when it is missing
#define IDS_FONTLOADER 201

#define IDS_VFN 59
#define IDS_PRODUCT 64
#define IDS_MAGIC_TEXT 65
#define IDS_MAGIC_PICTURE 66
#define IDS_MAGIC_VECTOR 67
#define IDS_DOCUMENT 100
// The border text printed with the print marks when the setup gives none
#define IDS_BORDERTEXT 157

// Headings of the system paths, also the plural display names of the file types
#define IDS_PATH_DOCUMENTS 102
#define IDS_FT_SETUP_P 103
#define IDS_PATH_PAGES 106
#define IDS_PATH_SCANNERS 107
#define IDS_PATH_LAYOUTS 110
#define IDS_PATH_TEXT 113
#define IDS_PATH_IMEXDRIVERS 114
#define IDS_PATH_VECTORS 117
#define IDS_PATH_GRADCURVES 118
#define IDS_PATH_PICTURES 121
#define IDS_PATH_COMMANDKEYS 122
#define IDS_PATH_TEXTMACROS 125
#define IDS_PATH_COLORTABLES 126
#define IDS_PATH_FONTS 128
#define IDS_PATH_TEXTSTYLES 130
#define IDS_PATH_MODULES 132
#define IDS_PATH_DICTIONARIES 134
#define IDS_PATH_RASTERS 165
#define IDS_PATH_PLANES 167
#define IDS_PATH_HELPFILES 177
#define IDS_PATH_TEMPFILES 184
#define IDS_PATH_CLIPART 191

// Display names of the file types
#define IDS_FT_SETUP 400
#define IDS_FT_PAGE 402
#define IDS_FT_LAYOUT 403
#define IDS_FT_TEXT 404
#define IDS_FT_FONT 405
#define IDS_FT_PICTURE 406
#define IDS_FT_VECTOR 407
#define IDS_FT_PRINTER 408
#define IDS_FT_MODULE 409
#define IDS_FT_TEXTMACRO 410
#define IDS_FT_DICTIONARY 411
#define IDS_FT_VIRTUALMEM 412
#define IDS_FT_TEXTSTYLE 413
#define IDS_FT_IMEXDRIVER 414
#define IDS_FT_GRADCURVE 415
#define IDS_FT_COMMANDKEY 416
#define IDS_FT_COLORTABLE 417
#define IDS_FT_RASTER 418
#define IDS_FT_PLANE 419
#define IDS_FT_HELPFILE 420
#define IDS_FT_VIRTUALMEM_P 432

// Value entry dialogs: the popup of a module-box field, "Define Key Binding" (function-key
// buttons 8..31 by their key codes), and "EditText"
#define IDD_POPUP_EDIT 27
#define IDC_POPUP_EDIT 8
#define IDD_KEYBINDING 38
#define IDC_KEY_CONTROL 2
#define IDC_KEY_ALTERNATE 3
#define IDC_KEY_NUMPAD 4
#define IDC_KEY_SHIFT 5
#define IDC_KEY_RSHIFT 6
#define IDC_KEY_CHAR 22
#define IDC_KEY_OK 33
#define IDC_KEY_CANCEL 34
#define IDC_EDITTEXT_EDIT 100

// Key bindings: "Key Bindings" with its list and buttons, "Key Binding Already Used" with the
// binding's name, and the name of a recording made without a help text
#define IDD_KEYBINDINGS 19
#define IDC_KB_LIST 3
#define IDC_KB_DELETE 23
#define IDC_KB_LOAD 24
#define IDC_KB_DELETEALL 25
#define IDC_KB_SAVE 26
#define IDC_KB_OK 27
#define IDD_KEYUSED 37
#define IDC_KEYUSED_NAME 4
#define IDS_UNLABELED 186
#define IDS_MOVEFRAME 187  // undo texts of frame moves and resizes
#define IDS_RESIZEFRAME 188
#define IDS_BAND_DRAW 1950  // status help while the frame editor's band is up, by its state 1..4
#define IDS_BAND_MOVE 1951
#define IDS_BAND_RESIZE 1952
#define IDS_BAND_SELECT 1953

// The logo box's picture
#define IDB_NRVLOGO 1400

// The clipboard box: its caption, its help texts (box, tab, the five icons; the list ten on) and
// the tab's two looks
#define IDS_CLIPBOARD 200
#define IDS_CLIPBOARD_HELP 232
#define IDB_CLIPBOX 100
#define IDB_CLIPBOX_SEL 101

// Drivers' questions: "Send Editor Text into Text Frame" (the choices with their texts one id
// on) and "Use Text from the Frame"
#define IDD_TIMPORT 34
#define IDC_TIMPORT_ADD 4
#define IDC_TIMPORT_REPLACE 6
#define IDC_TIMPORT_MERGE 8
#define IDC_TIMPORT_BLOCK 10
#define IDC_TIMPORT_RULER 12
#define IDC_TIMPORT_CANCEL 14
#define IDD_TEXPORT 39
#define IDC_TEXPORT_ENTIRE 3
#define IDC_TEXPORT_BLOCK 5
#define IDC_TEXPORT_RULER 7
#define IDC_TEXPORT_CANCEL 9
// The import, export and module dialogs' captions and execute buttons
#define IDS_MODULES_TITLE 43
#define IDS_EXECUTE 45
#define IDS_IMPORT 46
#define IDS_EXPORT 47

// "Uncertain Hyphenation": the word in a hyphenation edit field
#define IDD_HYPHUSER 40
#define IDOK_HYPHUSER 2
#define IDCANCEL_HYPHUSER 3
#define IDC_HYPHUSER_WORD 4

// "Frame Coordinates": fields X, Y, dX, dY with their labels and units
#define IDD_COEDIT 36
#define IDOK_COEDIT 1
#define IDCANCEL_COEDIT 2
#define IDC_COEDIT_X 4
#define IDC_COEDIT_XLABEL 10
#define IDC_COEDIT_XUNIT 14

// "Document Information"
#define IDD_DOCINFO 50
#define IDC_DNF_FILENAME 1
#define IDC_DNF_TITLE 2
#define IDC_DNF_PROJECT 3
#define IDC_DNF_CREATOR 4
#define IDC_DNF_CDATE 5
#define IDC_DNF_MDATE 6
#define IDC_DNF_MODIFIER 7
#define IDOK_DOCINFO 8
#define IDCANCEL_DOCINFO 9

// Settings dialogs of the menu manager, and the title of the system paths' file selector
#define IDD_STATISTICS 16
#define IDD_REFORMAT 17
#define IDD_DOCPARAMS 18
#define IDD_SYSPATHS 21
#define IDD_MISC 22
#define IDD_SAVESETUP 23
#define IDS_SETPATHFOR 185
// The font path's title when a font does not load
#define IDS_SETSYSPATH 42

// The file selector "FileSelector2": the name edit, the drive list, the filter buttons (all files,
// then extensions 1..7), the file list, the drive worker's hand-over, the tool row (each button
// shows the bitmap of its own id) and the drive buttons (first id); the list and drive icons
#define IDC_FS_EDIT 101
#define IDC_FS_DRIVES 102
#define IDC_FS_ALLFILES 103
#define IDC_FS_EXT1 104
#define IDC_FS_LIST 135
#define IDC_FS_HANDOVER 150
#define IDC_FS_CONNECT 350
#define IDC_FS_DISCONNECT 352
#define IDC_FS_BYNAME 360
#define IDC_FS_BYDATE 361
#define IDC_FS_BYSIZE 362
#define IDC_FS_BYTYPE 363
#define IDC_FS_BYFONT 365
#define IDC_FS_COPY 372
#define IDC_FS_MOVE 374
#define IDC_FS_DELETE 376
#define IDC_FS_RENAME 378
#define IDC_FS_NEWDIR 380
#define IDC_FS_DRIVEINFO 382
#define IDC_FS_DRIVEBTN 500
#define IDB_FS_DIR 50
#define IDB_FS_UP 51
#define IDB_FS_FILE 52
#define IDB_FS_TTF 53
#define IDB_FS_VFN 54
#define IDB_FS_REMOVABLE 56
#define IDB_FS_FIXED 57
#define IDB_FS_NETWORK 58
#define IDB_FS_CDROM 59
// The file manager's dialogs "RenameFile", "DelFile", "NewFolder" and "DiskInfo"
#define IDC_FM_FROM 100
#define IDC_FM_TO 101
#define IDC_FM_CURDIR 102
#define IDC_DEL_NAME 100
#define IDC_DEL_YES 6
#define IDC_DEL_YESALL 103
#define IDC_DEL_NO 7
#define IDC_NEWDIR_NAME 100
#define IDC_DI_NAME 100
#define IDC_DI_CAPACITY 101
#define IDC_DI_USED 102
#define IDC_DI_FREE 103
// Its strings: the file manager's titles, the tool row's help texts (connect .. rename in order;
// new folder and drive information follow the strings of the Edit menu's undo entries), the font
// column's progress text, the system dialogs' all-files filter, and the titles of the file types
#define IDS_FM_COPY 202
#define IDS_FM_RENAME 203
#define IDS_FM_MOVE 204
#define IDS_FS_HELP_BYFONT 229
#define IDS_FS_HELP_CONNECT 243
#define IDS_FS_HELP_NEWDIR 256
#define IDS_FS_HELP_DRIVEINFO 257
#define IDS_FS_FONTNAMES 1900
#define IDS_FS_ALLFILES 1901
#define IDS_FS_TITLES 1910

// Kernel dialogs: "Modules" (dialog 11, or "FFNTLOADSORT" sorted), "Font Loading Error", "Set Copy
// Options", "Drag & Drop Settings"; the text of the colour element's no-colour row
#define IDD_MODULES 11
#define IDC_MOD_LIST 3
#define IDC_MOD_EXIT 2
#define IDC_MOD_DELETE 20
#define IDC_MOD_DELETEALL 23
#define IDC_MOD_LOAD 24
#define IDC_MOD_REPLACE 25
#define IDC_MOD_EXECUTE 27
#define IDD_FNTERR 13
#define IDC_FNTERR_NAME 2
#define IDC_FNTERR_PATH 3
#define IDC_FNTERR_RETRY 4
#define IDC_FNTERR_ALTERNATE 5
#define IDC_FNTERR_ABORT 6
#define IDD_COPYOPTIONS 15
#define IDC_CPY_PHYSICAL 2
#define IDC_CPY_VIRTUAL 3
#define IDC_CPY_PROMPT 4
#define IDC_CPY_RETAIN 5
#define IDC_CPY_NUMBER 6
#define IDC_CPY_XOFF 7
#define IDC_CPY_XUNIT 8
#define IDC_CPY_YOFF 9
#define IDC_CPY_YUNIT 10
#define IDC_CPY_OK 11
#define IDC_CPY_CANCEL 12
#define IDD_DRAGDROP 52
#define IDC_DD_STYLES 10
#define IDS_NOCOLOR 55

// Forms of the kernel runtime and merging: "Name Conflict", the file information box and the
// auto-save notice
#define IDD_NAMECONFLICT 29
#define IDC_NC_KIND 3
#define IDC_NC_NAME 4
#define IDC_NC_EDIT 5
#define IDC_NC_SUGGEST 6
#define IDC_NC_APPLY 7
#define IDC_NC_RENAME 8
#define IDC_NC_REPLACE 9
#define IDC_NC_CANCEL 10
#define IDD_FILEINFO 33
#define IDC_FI_NAME 2
#define IDC_FI_IDENT 3
#define IDC_FI_TYPE 4
#define IDC_FI_SIZE 5
#define IDC_FI_INFO 6
#define IDD_AUTOSAVE 35
// The document manager: the name of untitled documents, "Merge Document" and "Set Magnification"
#define IDS_NONAME 1
#define IDD_MERGEDOC 5
#define IDD_SETSIZE 24
// "Edit Text Style" and the caption of its replacement mode
#define IDD_TEXTSTYLE 51
#define IDS_SELREPLACE 198
#define IDC_TS_NAME 4
#define IDC_TS_SIZE 6
#define IDC_TS_SIZEUNIT 7
#define IDC_TS_VERSAL 9
#define IDC_TS_EM 10
#define IDC_TS_DESIGNER 11
#define IDC_TS_NUMTAB 13
#define IDC_TS_KERNOFF 15
#define IDC_TS_KERNSPACING 16
#define IDC_TS_KERNESTHETIC 17
#define IDC_TS_TRANSOUTLINE 20
#define IDC_TS_UWIDTH 27
#define IDC_TS_OWIDTH 29
#define IDC_TS_CSPACE 40
#define IDC_TS_WSPACE 42
#define IDC_TS_UOFF 44
#define IDC_TS_UOVER 46
#define IDC_TS_SHADX 48
#define IDC_TS_SHADY 50
#define IDC_TS_NORMAL 62
#define IDC_TS_UNDERLINED 63
#define IDC_TS_OUTLINED 64
#define IDC_TS_SHADOWED 65
#define IDC_TS_SUPER 66
#define IDC_TS_SUB 67
#define IDC_TS_COMPRESSED 72
#define IDC_TS_SKEWED 73
#define IDC_TS_CONFAC 86
#define IDC_TS_SKEW 87
#define IDC_TS_RTL 88
#define IDC_TS_NEW 89
#define IDC_TS_UFRONT 92
#define IDC_TS_DELETE 93
#define IDC_TS_CANCEL 94
#define IDC_TS_INTERNAL 96
#define IDC_TS_FONT 200
#define IDC_TS_TCOLOR 201
#define IDC_TS_UCOLOR 202
#define IDC_TS_OCOLOR 203
#define IDC_TS_SCOLOR 204
// The text ruler's icons
#define IDB_RUL_TAB 33
#define IDB_RUL_LEADTAB 34
#define IDB_RUL_LINDENT 35
#define IDB_RUL_RMARGIN 36
#define IDB_RUL_JUST 37
#define IDB_RUL_LMARGIN 38
#define IDB_RUL_RINDENT 39
