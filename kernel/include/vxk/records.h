#pragma once
// The store records: the fixed part of every object kind, stored byte for byte in container files.
// Handles are 32-bit; inline handle lists, use counts, names and other tails follow the fixed part
// in the same block.

#include <cstddef>
#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/types.h"

// Record kinds.
constexpr uint8_t RK_SBL = 1;   // owner list of a shared object
constexpr uint8_t RK_DOC = 2;   // document
constexpr uint8_t RK_PGH = 3;   // page header
constexpr uint8_t RK_RID = 4;   // reference directory
constexpr uint8_t RK_LDF = 5;   // user line-style list
constexpr uint8_t RK_FNT = 6;   // font
constexpr uint8_t RK_XMD = 7;   // module data
constexpr uint8_t RK_UIF = 8;   // module frame data
constexpr uint8_t RK_FRH = 9;   // frame header
constexpr uint8_t RK_PLO = 10;  // page layout
constexpr uint8_t RK_FTX = 11;  // text-frame data
constexpr uint8_t RK_BMH = 12;  // raster image header
constexpr uint8_t RK_CDS = 13;  // colour definition
constexpr uint8_t RK_BMP = 14;  // raster part
constexpr uint8_t RK_LIF = 15;  // line-frame data
constexpr uint8_t RK_RAF = 16;  // raster-area data
constexpr uint8_t RK_OGR = 17;  // vector group
constexpr uint8_t RK_MAC = 18;  // text macro
constexpr uint8_t RK_FNA = 19;  // font-file-name list
constexpr uint8_t RK_TXT = 20;  // text
constexpr uint8_t RK_STY = 21;  // text style
constexpr uint8_t RK_PPA = 22;  // page-part data
constexpr uint8_t RK_FST = 23;  // colour entry
constexpr uint8_t RK_GSL = 24;  // generic list
constexpr uint8_t RK_LDS = 25;  // formatted lines
constexpr uint8_t RK_OCL = 26;  // object cache list
constexpr uint8_t RK_TLT = 27;  // tone table
constexpr uint8_t RK_FID = 28;  // file identification list
constexpr uint8_t RK_OCA = 29;  // object cache entry
constexpr uint8_t RK_LAST = 29;

// Header of every store object.
struct GSH {
    uint8_t type;   // record kind
    uint8_t stype;  // subtype
    uint8_t gstat;
    uint8_t sstat;
    int32_t own;    // owner, owner list (SBL) of a shared object, or 0 for a root
};
static_assert(sizeof(GSH) == 8);

// Owner list: own is the first owner; the further owners follow to the end of the block.
struct SBL {
    GSH hd;
    int32_t tmp;  // owner through which the save walk last entered the shared object
    int32_t obj;  // the shared object
};
static_assert(sizeof(SBL) == 16);

struct DOC {
    GSH hd;
    MEASURE basem;
    MEASURE pagem;
    MEASURE fontm;
    MEASURE linem;
    uint16_t chdepth;
    VEL_DATE cdate;
    VEL_TIME ctime;
    VEL_DATE mdate;
    VEL_TIME mtime;
    int32_t fstlst;
    int32_t upatlst;
    int32_t ulstylst;
    int32_t tmaclst;
    int32_t fnamlst;
    int32_t fillst;
    int32_t refdir;
    int32_t lpglst;
    int32_t fntlst;
    int32_t stylst;
    int32_t dxmdlst;
    int32_t mpglst;
    uint32_t xflags;
    int32_t plnlst;
};
static_assert(sizeof(DOC) == 132);
static_assert(offsetof(DOC, chdepth) == 56 && offsetof(DOC, cdate) == 58 && offsetof(DOC, mtime) == 70);
static_assert(offsetof(DOC, fstlst) == 76 && offsetof(DOC, mpglst) == 120 && offsetof(DOC, xflags) == 124);
static_assert(offsetof(DOC, plnlst) == 128);

struct PGH {
    GSH hd;
    int32_t mpidx;
    uint16_t ntype;
    int32_t number;
    uint32_t minlwidth;
    int32_t loc;
    uint32_t resvd;
    uint32_t nsub;
    int32_t pxmdlst;
    int32_t hmpg;
};
static_assert(sizeof(PGH) == 44);
static_assert(offsetof(PGH, number) == 16 && offsetof(PGH, loc) == 24 && offsetof(PGH, nsub) == 32);
static_assert(offsetof(PGH, pxmdlst) == 36 && offsetof(PGH, hmpg) == 40);

struct RID {
    GSH hd;
    int32_t resvd[2];
};
static_assert(sizeof(RID) == 16);

struct LDF {
    GSH hd;
    int32_t resvd[2];
};
static_assert(sizeof(LDF) == 16);

struct FNT {
    GSH hd;
    int32_t id_gen;
    int32_t id_out;
    int32_t id_calc;
    int16_t resvd;
    uint8_t nwidth;
    uint8_t mwidth;
    uint16_t vnum;
    int32_t type;
    int16_t nchr;
    int16_t firstchr;
    int16_t addspace;
    uint32_t anoff;
    int32_t hifn;
    int16_t dwidth;
    int16_t dheight;
    int16_t topline;
    int16_t ascline;
    int16_t halfline;
    int16_t baseline;
    int16_t descline;
    int16_t botline;
    int16_t leftline;
    int16_t centline;
    int16_t rightline;
    int16_t avewidth;
    int32_t scache;
    int32_t pcache;
    int32_t key;
    uint32_t koff;
    uint32_t xkoff;
    uint32_t doff;
    uint32_t toff;
    uint32_t moff;
    uint32_t xoff[4];
    uint32_t hcnt;
};
static_assert(sizeof(FNT) == 124);
static_assert(offsetof(FNT, type) == 28 && offsetof(FNT, anoff) == 40 && offsetof(FNT, hifn) == 44);
static_assert(offsetof(FNT, scache) == 72 && offsetof(FNT, pcache) == 76 && offsetof(FNT, hcnt) == 120);

struct XMD {
    GSH hd;
    int32_t id;
    int32_t xid;
    uint16_t vnum;
    int32_t hicn;
    int16_t ctype;
    uint32_t nhand;
};
static_assert(sizeof(XMD) == 32);
static_assert(offsetof(XMD, hicn) == 20 && offsetof(XMD, ctype) == 24 && offsetof(XMD, nhand) == 28);

struct UIF {
    GSH hd;
    int32_t handler;
    uint32_t bestw;
    uint32_t besth;
    uint32_t flags;
    int32_t resvd;
    uint32_t nsub;
};
static_assert(sizeof(UIF) == 32);
static_assert(offsetof(UIF, nsub) == 28);

struct FRH {
    GSH hd;
    int32_t xpos;
    int32_t ypos;
    uint32_t width;
    uint32_t height;
    int32_t oxpos;
    int32_t oypos;
    uint32_t owidth;
    uint32_t oheight;
    uint16_t angle;
    uint16_t wrmode;
    uint32_t nsub;
    int32_t hcache;
    int32_t back;
};
static_assert(sizeof(FRH) == 56);
static_assert(offsetof(FRH, angle) == 40 && offsetof(FRH, nsub) == 44 && offsetof(FRH, hcache) == 48);
static_assert(offsetof(FRH, back) == 52);

struct PLO {
    GSH hd;
    int16_t format;
    uint32_t uwidth;
    uint32_t uheight;
    int32_t rulxoff;
    int32_t rulyoff;
    int32_t rxoff;
    int32_t ryoff;
    uint32_t rwidth;
    uint32_t rheight;
    uint8_t mnrow;
    uint8_t mncol;
    int32_t xspace;
    int32_t yspace;
    int32_t tmarg;
    int32_t bmarg;
    int32_t lmarg;
    int32_t rmarg;
    int32_t frsxoff;
    int32_t frsyoff;
    int32_t pinx;
    int32_t piny;
    uint32_t nxlines;
    uint32_t nylines;
    int32_t resvd;
};
static_assert(sizeof(PLO) == 100);
static_assert(offsetof(PLO, uwidth) == 12 && offsetof(PLO, mnrow) == 44 && offsetof(PLO, xspace) == 48);
static_assert(offsetof(PLO, nxlines) == 88);

struct FTX {
    GSH hd;
    int32_t flowx;
    int32_t pipe_ffrom;
    int32_t flowy;
    int32_t pipe_fto;
    int32_t nil[4];
    int32_t text;
    int32_t lds;
    int32_t flowpoly;
    uint8_t widows;
    uint8_t orphans;
    uint16_t vjust;
    int32_t flowoff;
};
static_assert(sizeof(FTX) == 60);
static_assert(offsetof(FTX, nil) == 24 && offsetof(FTX, text) == 40 && offsetof(FTX, flowpoly) == 48);
static_assert(offsetof(FTX, flowoff) == 56);

// The chapter numbering block that follows every FTX.
struct FTX_CHAPTERS {
    int32_t chsnum[7];
    int16_t chntype[7];
};
static_assert(sizeof(FTX_CHAPTERS) == 42 + 2);  // 42 stored bytes; the struct pads to its alignment
constexpr uint32_t FTX_CHAPTERS_SIZE = 42;

struct BMH {
    GSH hd;
    uint32_t magx;
    int32_t xpos;
    int32_t ypos;
    uint32_t nparts;
    int32_t hltlt;
    int32_t dmod;
    uint16_t vnum;
    int32_t hlut;
    uint32_t magy;
    uint8_t ratiom;
    uint8_t ratiod;
    int32_t resvd;
};
static_assert(sizeof(BMH) == 52);
static_assert(offsetof(BMH, nparts) == 20 && offsetof(BMH, hltlt) == 24 && offsetof(BMH, hlut) == 36);
static_assert(offsetof(BMH, ratiom) == 44 && offsetof(BMH, resvd) == 48);

struct CDS {
    GSH hd;
    RDEF rd;
    uint32_t system;
    COLDEF cd;
    int32_t resvd;
    int32_t plane;
    int32_t source;
    uint32_t srcidx;
    uint32_t nsub;
};
static_assert(sizeof(CDS) == 40);
static_assert(offsetof(CDS, cd) == 16 && offsetof(CDS, plane) == 24 && offsetof(CDS, nsub) == 36);

struct BMP {
    GSH hd;
    uint8_t esize;
    uint8_t ctype;
    int32_t htlt;
};
static_assert(sizeof(BMP) == 16);
static_assert(offsetof(BMP, htlt) == 12);

struct LIF {
    GSH hd;
    LDEF ldef;
    uint32_t lwidth;
    RDEF lrast;
    RDEF srast;
    uint32_t shadx;
    uint32_t shady;
    uint16_t shdir;
    uint16_t lntype;
};
static_assert(sizeof(LIF) == 36);
static_assert(offsetof(LIF, shdir) == 32);

struct RAF {
    GSH hd;
    LDEF ldef;
    uint32_t lwidth;
    RDEF lrast;
    RDEF arast;
    RDEF srast;
    uint32_t shadx;
    uint32_t shady;
    uint16_t shdir;
    uint16_t ratype;
    uint32_t xrad;
    uint32_t yrad;
};
static_assert(sizeof(RAF) == 48);
static_assert(offsetof(RAF, shdir) == 36 && offsetof(RAF, xrad) == 40);

struct OGR {
    GSH hd;
    uint32_t bestw;
    uint32_t besth;
    uint32_t nsub;
    int32_t resvd;
};
static_assert(sizeof(OGR) == 24);
static_assert(offsetof(OGR, nsub) == 16);

struct MAC {
    GSH hd;
    int32_t htxt;
    uint16_t kcode;
};
static_assert(sizeof(MAC) == 16);

// Then nfiles handles, nfiles flag words and nfiles NUL-terminated names.
struct FNA {
    GSH hd;
    uint32_t nfiles;
};
static_assert(sizeof(FNA) == 12);

// Then nsty handles, nsty use counts and the text stream.
struct TXT {
    GSH hd;
    int32_t fnote;
    uint32_t fsnum;
    uint16_t fntype;
    uint32_t nsty;
    int32_t index;
};
static_assert(sizeof(TXT) == 28);
static_assert(offsetof(TXT, nsty) == 20 && offsetof(TXT, index) == 24);

// Text style definition, the body of a STY.
struct STYD {
    uint16_t vnum;
    uint32_t flags;
    uint16_t fntnum;
    uint32_t fheight;
    int32_t cspace;
    int32_t wspace;
    int32_t shadx;
    int32_t shady;
    int16_t shdir;
    uint32_t owidth;
    int32_t uoff;
    uint32_t uwidth;
    int32_t uover;
    uint32_t confac;
    int32_t itoff;
    RDEF trdef;
    RDEF srdef;
    RDEF ordef;
    RDEF urdef;
    int32_t resvd;
};
static_assert(sizeof(STYD) == 80);
static_assert(offsetof(STYD, fntnum) == 8 && offsetof(STYD, shdir) == 32 && offsetof(STYD, owidth) == 36);
static_assert(offsetof(STYD, trdef) == 60 && offsetof(STYD, resvd) == 76);

struct STY {
    GSH hd;
    STYD sd;
};
static_assert(sizeof(STY) == 88);

struct PPA {
    GSH hd;
    int32_t resvd;
};
static_assert(sizeof(PPA) == 12);

struct FST {
    GSH hd;
    uint32_t pattern;
    int32_t resvd;
    uint32_t nsub;
};
static_assert(sizeof(FST) == 20);

struct GSL {
    GSH hd;
    uint32_t nobj;
    int32_t resvd;
};
static_assert(sizeof(GSL) == 16);

struct LDS {
    GSH hd;
    uint32_t fwidth;
    uint32_t fheight;
    int32_t txtstart;
    int32_t txtsize;
    int32_t roffset;
    int32_t soffset;
    int32_t resvd[4];
};
static_assert(sizeof(LDS) == 48);

// One formatted line, following the LDS header or the line before it. Offsets into the text are
// relative to LDS.txtstart. Behind the header, 32-bit words in this byte order: runs {n > 0, n
// x-differences}, the elements taking them in order and one more giving the line's end; and
// escapes {0, kind, ...}: 0 {dy} the font-box top moves, 1 {n} n text characters are not shown,
// 2 {n, size, bytes} the next n shown characters come from size bytes (a 6-byte style code naming
// its code's offset from the line start, -1 the line's own, then the characters) padded to 4,
// 3 {lmg, rmg} extents of the next element, 4 {width, height} the drop capital, first only.
struct LDSD {
    uint32_t offset;  // size of the record with its entries
    uint32_t flags;   // line flags
    int32_t tindex;
    int32_t txtsize;
    int32_t rindex;
    int32_t sindex;
    CLR lsize;   // x, w the interval, y the line top, h ascent + descent
    CLR losize;  // overhang box relative to lsize; w, h 0: not computed
    CLR sosize;  // shadow box likewise; h 0: not computed, w 0 with h 1: no shadow
    int32_t baseline;  // the ascent
    uint32_t nchars;   // placed elements
};
static_assert(sizeof(LDSD) == 80);
static_assert(offsetof(LDSD, lsize) == 24 && offsetof(LDSD, losize) == 40 && offsetof(LDSD, sosize) == 56);
static_assert(offsetof(LDSD, baseline) == 72 && offsetof(LDSD, nchars) == 76);

// Then nentry handles and nentry keys of size bytes.
struct OCL {
    GSH hd;
    int32_t resvd;
    uint32_t nentry;
    uint32_t noc;
    uint32_t size;
};
static_assert(sizeof(OCL) == 24);
static_assert(offsetof(OCL, nentry) == 12 && offsetof(OCL, noc) == 16 && offsetof(OCL, size) == 20);

struct TLT {
    GSH hd;
    uint8_t esize;
    uint8_t shift;
    int32_t resvd;
};
static_assert(sizeof(TLT) == 16);

// Laid out like an object cache list.
struct FID {
    GSH hd;
    int32_t resvd;
    uint32_t nentry;
    uint32_t noc;
    uint32_t size;
};
static_assert(sizeof(FID) == 24);

// Then the cached data.
struct OCA {
    GSH hd;
    int32_t crtime;
    int32_t ustime;
    uint32_t count;
    int32_t uresvd;
};
static_assert(sizeof(OCA) == 24);
static_assert(offsetof(OCA, ustime) == 12);
