#pragma once
// Documents: constructors of documents, pages, frames and frame data with their defaults, the
// queries through which the kernel and the modules read a document (frame data, owners, the lists
// in force and their names, colours), and the marking of frames for redrawing and reformatting.
//
// Names are copied into caller buffers of 260 bytes: at most 259 characters and a zero.

#include <cstdint>

#include "vxk/types.h"

struct MMPB;

// A colour to find or make in a colour list.
struct NEWCOLDEF {
    RDEF rd;
    uint32_t system;  // 0 RGB, 1 IHS, 2 CYM, 3 CYMK, 4 I
    COLDEF cd;
};
struct NEWCOL {
    NEWCOLDEF fg;
    uint32_t pattern;  // 0 solid; else a pattern drawn with fg and bk
    NEWCOLDEF bk;
};

// Constructors. pp null: the program's MMPB (dom_crdata needs one). A constructor that fails
// deletes what it made; objects passed in stay.
//
// A new document with its lists, master pages and first layout page (a right page when the
// document is double-sided).
int32_t dom_crdoc(int32_t* phdoc, MMPB* pp);
// A page: mode 0 layout page, 1 master page; multi -1 single page, 0 left, 1 right side. *hsub
// in/out the sub-page (null or 0: a new one). href: a layout page's master (0: the current
// document's current master page), a master page's rulers-and-grid layout (0: a new one); hfplo:
// a master page's page format layout (0: a new one). mpgname null: MMPB.mpgname.
int32_t dom_crpgh(int32_t mode, int32_t multi, int32_t* phpgh, int32_t* hsub, int32_t href, int32_t hfplo,
                  const char* mpgname, MMPB* pp);
// A frame of kind MMPB.ftype; a negative width or height is drawn from the other side.
int32_t dom_crframe(int32_t* phfrh, int32_t x, int32_t y, int32_t w, int32_t h, MMPB* pp);
// The data record of a new frame of kind MMPB.ftype; *phdata 0 for groups and master frames.
// mirror 0x2: drawn right to left, 0x4: bottom to top.
int32_t dom_crdata(int32_t* phdata, int16_t mirror, MMPB* pp);
// Adds the missing process-colour planes Cyan, Yellow, Magenta and Black to a plane list.
int32_t dom_crdefpln(int32_t hplnlst);

// The frame's data record: 0 for groups and master frames; -20 not a frame; -21 none.
int32_t dom_frdata(int32_t hfrh, int32_t* phdata);
// Kind and subtype of the frame's data record, or of the frame itself when it has none.
int32_t dom_frtype(int32_t hfrh, uint8_t* ptype, uint8_t* pstype, int32_t* phdat);
// The nearest owner, searched depth first up the owner chains, whose kind and subtype match
// tst = kind << 8 | subtype (kind 0: any owner; kind 1: the owner list of a shared object, else
// the direct owner; subtype 0: any). *pshflg (may be null) becomes 1 when a shared link was met.
// 0 found, -21 none.
int32_t dom_owner(int32_t hseg, uint16_t tst, int32_t* phown, int16_t* pshflg);
// The document's name (hdoc 0: the current document).
int32_t dom_docname(int32_t hdoc, char* pname);

// The lists in force: colours and planes the colour module's current list, else the current
// document's, else the program defaults'; fonts, styles and macros the current document's, else
// the program defaults'. A list argument of 0 stands for the list in force; for fonts hdoc 0 is
// the current document and a negative hdoc the program defaults.
int32_t dom_nfonts(int32_t hdoc, uint32_t* pnum);
// Face name (pname) and font file name (pfname) of font fntnum; either may be null. An index
// beyond the font list is looked up in the font-file-name list.
int32_t dom_fntname(int32_t hdoc, uint32_t fntnum, char* pname, char* pfname);
int32_t dom_fntlh(int32_t* phfntlst, int32_t* phfna);
int32_t dom_ncolor(int32_t hfstlst, uint32_t* pnum);
int32_t dom_colname(int32_t hfstlst, uint32_t colnum, char* pname);
int32_t dom_collh(int32_t* phfstlst);
int32_t dom_nplane(int32_t hplnlst, uint32_t* pnum);
int32_t dom_plnname(int32_t hplnlst, uint32_t plnnum, char* pname);
int32_t dom_plnlh(int32_t* phplnlst);
int32_t dom_nstyles(int32_t hstylst, uint32_t* pnum);
int32_t dom_styname(int32_t hstylst, uint32_t stynum, char* pname);
// As dom_styname; a free style's name follows "\xBB ".
int32_t dom_xstyname(int32_t hstylst, uint32_t stynum, char* pname);
int32_t dom_stylh(int32_t* phstylst);
int32_t dom_maclh(int32_t* phmaclst);
int32_t dom_macname(int32_t hmaclst, uint32_t macnum, char* pname);

// 1 when the frame has no content of its own, 0 when it has, or an error.
int32_t dom_echeck(int32_t hfrh);
// The colour definitions of a colour entry; *hcds2 0 for a solid colour. -21 when one is missing.
int32_t dom_findcds(int32_t hfst, int32_t* hcds1, int32_t* hcds2);
// Finds the colour in list hfstlst (0: the list in force), or adds it under pname (null: its
// display text) made unique; *prdef becomes a reference to its entry.
int32_t dom_colfind(NEWCOL* col, const char* pname, int32_t hfstlst, RDEF* prdef);

// Change marking. Each drops the object caches below the frame (dom_touch keeps text caches) and
// visits the frames that show the same data.
// Redraw: the frames' areas are computed again.
int32_t dom_mark(int32_t hfrh);
// Reformat: text frames get their lines marked, other frames are redrawn.
int32_t dom_touch(int32_t hfrh);
// The reformat step on this frame alone; cdel also frees the cache lists of the frames sharing
// its data.
int32_t dom_tframe(int32_t hfrh, int16_t cdel);
int32_t dom_touchftx(int32_t hfrh);
