#pragma once
// Documents: constructors, queries and change marking.

#include <cstdint>

struct MMPB;

// A new document made from the program defaults (pp null: the program's own MMPB).
int32_t dom_crdoc(int32_t* phdoc, MMPB* pp);

// The frame's data record: 0 for groups and master frames; -20 not a frame; -21 none.
int32_t dom_frdata(int32_t hfrh, int32_t* phdata);
// The nearest owner, searched depth first up the owner chains, whose kind and subtype match
// tst = kind << 8 | subtype (kind 0: any owner; kind 1: the owner list of a shared object, else
// the direct owner; subtype 0: any). *pshflg (may be null) becomes 1 when a shared link was met.
// 0 found, -21 none.
int32_t dom_owner(int32_t hseg, uint16_t tst, int32_t* phown, int16_t* pshflg);
// Marks a frame as changed so that it is drawn again: its object caches go, and its covered
// area is computed anew.
int32_t dom_mark(int32_t hfrh);

// Names of list entries (260-byte buffers). hdoc 0 or a list 0 stands for the current document's
// list, or the program defaults' when no document is current.
// Face name (pname) and font file name (pfname) of font fntnum; either may be null. An index
// beyond the font list is looked up in the font-file-name list.
int32_t dom_fntname(int32_t hdoc, uint32_t fntnum, char* pname, char* pfname);
int32_t dom_styname(int32_t hstylst, uint32_t stynum, char* pname);
int32_t dom_colname(int32_t hfstlst, uint32_t colnum, char* pname);
