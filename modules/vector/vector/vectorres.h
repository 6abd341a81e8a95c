/*
 * Plain numeric ids grouped by prefix, where each bitmap id ending in SEL is its plain partner
 * plus one, as 100 and 101.
 */
#pragma once
// Resource ids of the vector editor module.

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_TITLE 3
#define IDS_BOXHELP 32
#define IDS_TABHELP 33

#define IDB_BAR 10
#define IDB_BARSEL 11
#define IDB_TOOLS 100
#define IDB_TOOLSSEL 101
#define IDB_SHAPES 200
#define IDB_SHAPESSEL 201
#define IDB_PATH 300
#define IDB_PATHSEL 301
#define IDB_FILL 400
#define IDB_FILLSEL 401
#define IDB_BORDER 500
#define IDB_BORDERSEL 501

