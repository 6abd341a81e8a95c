#pragma once
// Resource numbers of the editor.

// The module's help file, where the program's Help > Module Help looks for it; the help line of
// Abort (control and command 2) stands elsewhere therefore.
#define IDS_HELPFILE 2
#define IDS_ABORTHELP 7002

// Code names, short and long labels: base + code number.
#define IDS_CODENAME 15000
#define IDS_CODESHORT 16000
#define IDS_CODELONG 17000

#define IDI_ZQ_QUESTION 31000
#define IDI_ZQ_MESSAGE 31001

// Message dialogs.
#define IDM_ILLEGALTAB 32000
#define IDM_ILLEGALPAGE 32001
#define IDM_ABORTTEXT 32002
#define IDM_DELETETEXT 32003
#define IDM_CLIPBOARD 32005
#define IDM_SAVEERROR 32007
#define IDM_MEMORY 32008
#define IDM_FORMAT 32009
#define IDM_EXISTS 32010
#define IDM_NOFILE 32011
#define IDM_NOMATCH 32012
#define IDM_NOFRAME 32013
#define IDM_BOOKMARK 32014
#define IDM_IMPORT 32015
#define IDM_REPLACE 32016
#define IDM_NEEDSTYLE 32017
#define IDM_UNDOLOST 32040
#define IDM_LOCALOPEN 32018
#define IDM_UTF8HINT 32021
#define IDC_MSGTEXT 100

// "EditorOptions".
#define IDC_WRAP 200
#define IDC_HIDE 204
#define IDC_SHORT 205
#define IDC_FRONT 207
#define IDC_BACK 208
#define IDC_BLOCKFRONT 209
#define IDC_BLOCKBACK 210
#define IDC_SETALL 211
#define IDC_MULTIPLE 214
#define IDC_POPUP 215
#define IDC_WRAPIMPORT 301
#define IDC_WRAPVIEW 304
#define IDC_DELHYPH 620
#define IDC_UNDOSIZE 2100
#define IDC_CODES 2104
#define IDC_LONG 9206

// "MacroDialog".
#define IDC_MACROLIST 2104
