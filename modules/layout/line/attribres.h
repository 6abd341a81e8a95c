// Resource ids of the line-frame and raster-area modules, which share one source.
#pragma once

// Strings: the module's name, the box caption, the help file, the help texts of the box, its tabs
// and its items.
#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_BOXHELP 32
#define IDS_TABHELP 33     // one per tab, in tab order
#define IDS_SHAPEHELP 40   // the line types or shapes: 40..57
#define IDS_SHADOWHELP 60  // the shadow colour and the shadow element
#define IDS_COLOURHELP 62  // the line, fill or border colour
#define IDS_WEIGHTHELP 63  // the weight field
#define IDS_LINEHELP 64    // the line element's weights, then its styles
#define IDS_ENDSHELP 66
#define IDS_RADIUSHELP 67
#define IDS_BORDERHELP 68  // the raster area's border colour

// Bitmaps of the boxes, with their items up and pressed.
#define IDB_SHAPES 10
#define IDB_SHAPESSEL 11
#define IDB_SHADOW 12
#define IDB_SHADOWSEL 13
#define IDB_STYLE 14
#define IDB_STYLESEL 15
#define IDB_BORDER 16
#define IDB_BORDERSEL 17
