/*
 * Groups plain integer macros into three series by prefix, IDS, IDB and IDD. A number is unique
 * only within its own prefix: 1 stands for IDS_BOX, IDB_BAR and IDD_CHAPTER alike.
 */
#pragma once
// Resource ids of the text module.

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_BOXHELP 32
#define IDS_TABHELP 33  // 33..38: the six boxes
// The step of 32 gives a box room for items 0 to 31 before the next box begins: box 2, item 5 has
// the id 100 + 64 + 5 = 169.
#define IDS_ITEMHELP 100  // 100 + 32 x box + item

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_TABS 3  // 3..14: each box up and pressed

#define IDD_CHAPTER 1
#define IDD_DICT 4
#define IDD_HYPHSET 5
#define IDS_PATTERNEXT 10
#define IDD_WORDSPACE 6
#define IDD_VJUST 7
#define IDD_LEADER 10
#define IDD_HYPHEN 11
#define IDD_SPELL 12
#define IDD_RULERS 20
#define IDD_TABPOS 22
#define IDS_LEADERMARK 5
#define IDD_COMMENT 14
#define IDD_FINDCOMMENT 15
#define IDD_MANKERN 16

#define IDS_RULER 11
#define IDS_SUBFRAME 12

#define IDD_OVERFLOW 32001
#define IDD_NOSELECT 32002
#define IDD_NOFRAME 32003
#define IDD_NOCURSOR 32004
#define IDD_NOBLOCK 32005
#define IDD_NORULER 32006
#define IDD_NOBLKCUR 32007
#define IDD_NOBLKRUL 32008
#define IDD_CURORBLK 32009
#define IDD_NOMARK 32010
#define IDD_NODICT 32014
#define IDD_LOADPAT 32016
#define IDD_FIRSTRULER 32017
#define IDD_INDEX 32018
#define IDD_FOOTNOTE 32019
#define IDD_TOOLARGE 32020
#define IDD_MULTIPLE 32022
#define IDD_NOSTYLEMOD 32033
#define IDD_EMPTY 32034
#define IDD_TABRANGE 32037
#define IDD_DELETE 32038
#define IDD_NOTEXT 32023
#define IDD_DELDICT 32032
#define IDD_GROUPED 32035
#define IDD_SCALED 32036
