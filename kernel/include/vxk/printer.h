#pragma once
// The printer interface.

#include <cstddef>
#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxwin/dialogs.h"
#include "vxwin/types.h"

// Reports a printer error code with its alert: 1 go on, 0 stop. A positive retry asks whether to
// go on printing; -319 (a cancelled job) answers 1 when retry is 0 or more, else 0, silently.
int16_t prn_error(int32_t hdrv, int32_t stat, int16_t retry);

// Loads a printer driver file: there are no such drivers, so every file is refused (-1).
int32_t prn_load(const char* path);

// The current printer's resolution in dots per 1000 inches, 300 dpi when there is no printer; 0.
int32_t prn_res(uint32_t* pdpix, uint32_t* pdpiy);
// Stores the printer-to-screen size ratio as the printer value of each view size; 0.
int32_t doc_res();
// The name of the old driver's printer; 0.
int32_t prn_name(char* pname);

// The Print command's dialog and print run for the current document; 0.
int32_t prn_dial(void* resvd);

// The printable size, paper size and margins of page hpgh (0: the current page) on the printer's
// form. Mode 0 the form as it is; 1 as the page is placed (turned when *prot), margins relative to
// the page; 2 the usable size within the marks margins, 3 the same turned. 311 while the printer
// cannot be read.
int32_t prn_form(uint32_t* pw, uint32_t* ph, uint32_t* ppw, uint32_t* pph, int32_t* plmg, int32_t* ptmg,
                 int32_t hpgh, int16_t* prot, int16_t mode);

struct PDP;
struct PDPB;

// One placed page part on the printed sheet. Stored in blocks of records.
struct PPD {
    int32_t hpgh;
    int32_t xpos;      // on the sheet
    int32_t ypos;
    CLR area;          // the part of the page
    uint16_t flags;    // PPD_TURNED ...
    uint32_t scale;    // 100000 = 100 %, 0 as 100 %
    int32_t resvd[3];
    uint8_t odir;      // side 1..4 on which the overlap lies, 0 none
    uint8_t omark;
    int16_t resvd2;
};
static_assert(sizeof(PPD) == 52 && offsetof(PPD, scale) == 32 && offsetof(PPD, odir) == 48);
constexpr uint16_t PPD_TURNED = 0x0001;
constexpr uint16_t PPD_XMIRROR = 0x0002;
constexpr uint16_t PPD_YMIRROR = 0x0004;
constexpr uint16_t PPD_NEWSHEET = 0x8000;

// A job's page parameters. Memory only.
struct PPPB {
    int32_t hdoc;
    uint32_t cflags;
    uint32_t vflags;
    uint32_t sflags;   // 1 show progress, 0x10 report progress to a job module
    int16_t rdflag;    // 1 once the progress form was opened
    uint32_t xflags;   // 2 invert, 0x10 dummy run, 0x100 printer's marks
    int32_t arcount;
    int32_t form;
    int32_t res;
    int32_t port;
    int32_t feed;
    int32_t ncopy;
    uint32_t sepd;
    int32_t hppd;      // block of PPD records
    int32_t hdrv;
    int16_t plane;     // -1 composite, 0 the four process planes, 1 those of sepd, 2 the plane list
    int16_t valid;
    int32_t bufh[2];
    uint32_t msize;
};

// Prints the placed pages of one part of a job: 0, or -311 after a failure that was reported.
int32_t prn_print(PDP* pdp, PPPB* px);
// The document bracket of a print job on a printer-driver module (drvid) or a device context.
// win_startdoc reports its own failure (alert 81; nothing for a cancelled file prompt): -4 or -380.
int32_t win_startdoc(int32_t drvid, HDC hdc);
int32_t win_enddoc(int32_t drvid, HDC hdc);
int32_t win_abortdoc(int32_t drvid, HDC hdc);

// Printer kinds: 1 PostScript, 2 a printer-driver module, 3 a raster printer, 4 the generic
// driver (drawn straight through the device context like PostScript, without screens).
constexpr int16_t PRT_POSTSCRIPT = 1;
constexpr int16_t PRT_MODULE = 2;
constexpr int16_t PRT_RASTER = 3;
constexpr int16_t PRT_GENERIC = 4;
int16_t printer_type(HDC hdc);

// The band parameters of a print job. Memory only.
struct PR_PAR {
    uint8_t* pbase;    // the band's first row
    uint32_t width;
    uint32_t theight;  // page height in dots
    uint32_t swidth;
    uint32_t height;   // band height
    int32_t leftmg, topmg;
    int32_t form, res, orient, port, feed, ncopy;
    int32_t plane;
    uint32_t flags;
    uint32_t* pofftab;
    int32_t appid;
    void* pfnc;
    int16_t (*abort)();
};

// The printer's marks frame around a sheet. Memory only.
struct BORDER {
    CLR inner;
    int32_t left, right, top, bottom, overlap;
    uint8_t odir, omark;
    int32_t hfplo;
};

// The print control block of one prn_print call. Memory only.
struct CTRL {
    ORD o;
    CLR c;
    POPB p;
    PR_PAR r;
    PPPB* px;
    PDP* pdp;
    uint32_t xres, yres;
    uint32_t pr_flags;
    uint16_t maxcopy;
    int16_t nplanes;
    int16_t allp;
    uint32_t dpstart, dpend;
    int16_t manfeed;
    uint32_t fixw, fixh;
    uint32_t leftmg, topmg, printw, printh;
    uint32_t hmod, vmod;
    uint8_t* pbuf[2];
    uint32_t bufsize;
    uint32_t xlsize;
    int32_t fscan;
    int16_t imvalid;
    int16_t sgroup;
    int16_t order[4];
    int16_t legal;
    int16_t dummy;
    int16_t smode;
    uint32_t sepd;
    int32_t drvid;
    BORDER b;
    int16_t kind;        // printer_type
    // Progress counters.
    uint32_t page, frames, planes, copies, pparts, bparts;
};
constexpr uint32_t PRF_PLANEPAGES = 0x1;
constexpr uint32_t PRF_BANDS = 0x2;
constexpr uint32_t PRF_KEEPNONE = 0x400;
constexpr uint32_t PRF_NOINVERT = 0x1000;
constexpr uint32_t PRF_FLIPINVERT = 0x2000;
constexpr uint32_t PRF_BOTTOMUP = 0x8000;
constexpr uint32_t PRF_TWOBUFFERS = 0x80000000;

// Progress of a job: block is the CTRL (mode >= 0: 0 the form is closed, 1 drawing, 2 printing, 3
// close it) or a page output block (mode < 0: value is the frames left).
void prn_info(void* block, int16_t mode, int32_t value);
// Sends a PostScript printer the halftone screen of the page's plane.
void check_psraster(POPB* pp);
// Asks whether a document with special frames goes to a PostScript printer anyway: 0, or -380.
int32_t check_wrmode(int32_t hdoc);
void* prn_rs_info();
// One call of a printer-driver module: true when its answer is not negative (a negative one has
// been shown).
bool win_callprn(int32_t drvid, int16_t fnc, void* par);

// Prints pages frompg..topg of the dialog, or the placement records hppd when not 0: -1, or 0
// when the progress form was opened.
int32_t print_pages(PDP* pdp, PDPB* pdpb, int32_t hppd);
// Writes the dialog's answers into the printer parameters and the document.
void get_dial(PDP* pdp, PDPB* pdpb);
// The placement records of one page on the printer area prn, in a new block *phppd.
int32_t prn_ppd(const PMPB* pm, int32_t hpgh, int32_t hspgh, int16_t midx, const CLR* prn, int32_t* phppd);
// The next placement record of a page (*index -1 before the first); -160 when there is none.
int32_t get_next_part(int32_t hspgh, int32_t* index, const CLR* prn, const PMPB* pm, const PINFO* pinfo,
                      const int32_t* bord, int32_t over, PPD* pe);
// The visible share (1/100000) of an area placed on the printer area prn, upright or turned
// (rflag); the chosen position is written into area. bord: left, right, top, bottom marks margins.
int32_t calc_pgi(int16_t rflag, int16_t mflag, int16_t apos, const CLR* prn, CLR* area, const int32_t* bord,
                 int16_t opos, int32_t over, uint32_t scale);

// The printer form of the old driver interface, in driver measure midx. Memory only.
struct PR_FORM {
    int16_t midx;
    int16_t format;    // paper format 0..7, negative for a user size
    uint32_t paperw, paperh;
    int32_t leftmg, topmg;
    uint32_t printw, printh;
    uint32_t fixw, fixh;
    int16_t pwmod, phmod, lmmod, tmmod;
    int32_t flags;
    const char* pfname;
};
struct PR_RES {
    int32_t hres;
    int32_t vres;
};
// The old driver's information. Memory only.
struct PR_PRINFO {
    int32_t vnum;
    int32_t flags;
    uint16_t ncopy;
    int16_t nform;
    PR_FORM* pform;
    int16_t nres;
    PR_RES* pres;
    int16_t nfeed;
    void* pfeed;
    int32_t rmin, rmax;
};
// The old printer-driver call: function 1 answers the driver information (PR_PRINFO*) in *op,
// 15 the resolution in the PR_RES at op; 311 without a printer, other functions 0.
int32_t prn_call(int32_t hdrv, int16_t fnc, void* ip, int32_t ii, void* op, int16_t* pcf);

// One item of a printer's-marks layout.
struct LAYITEM {
    int32_t type;      // 1 crop marks, 2 cut marks ...
    int32_t xpos;
    int32_t ypos;
    int32_t flags;     // placement
    int32_t crop;
    char label[260];
};
static_assert(sizeof(LAYITEM) == 280);
// Draws the printer's marks of the page occupying area (pixels of pord) within clip: registration
// and crop marks, colour bars, labels and plate names, from the document's marks layout (print
// window layout hfplo, plane list hplnlst). vis selects marks and sides, scale (0 as 100000) scales
// free mark positions, flags bit 0: the page is printed turned. 0 or the first failing status.
int32_t pgo_border(int32_t hfplo, int32_t hplnlst, ORD* pord, CLR* clip, CLR* area, uint32_t vis, uint32_t scale,
                   uint32_t flags, void* resvd);

// The default marks layout: crop then cut marks at the four corners, in a new block *phlay.
int32_t prn_deflay(int32_t* phlay);

// The imposition module's request (extended function 1). Memory only.
struct MXFP_PRLIST {
    int32_t pfidx;
    int32_t hdoc;
    int32_t hppd;      // answer: placement records
    uint32_t pgfrom;
    uint32_t pgto;
    int32_t resvd;
    int32_t redraw;
    CLR psize;
};

// ---- Printers and their information ----

// A paper form: sizes and the printable area's corner in base units, the printable size in
// millimetres.
struct MXFP_FORM {
    char formname[48];
    uint32_t width;
    uint32_t height;
    uint32_t xoffset;
    uint32_t yoffset;
    uint32_t prnwidth;
    uint32_t prnheight;
};
static_assert(sizeof(MXFP_FORM) == 72);

// A resolution in dots per inch.
struct MXFP_RES {
    int32_t hres;
    int32_t vres;
};
static_assert(sizeof(MXFP_RES) == 8);

struct MXFP_BIN {
    uint8_t bidx;
    char binname[24];
};

// A printer-driver module's answer to xfunc 6. Memory only: the arrays are the module's.
struct MXFP_INFO {
    uint32_t size;  // sizeof(MXFP_INFO)
    uint32_t version;
    char name[64];
    uint32_t flags;
    uint16_t ncopy;
    uint8_t spln;
    uint8_t nforms;
    uint8_t nres;
    uint8_t nbins;
    const MXFP_FORM* pforms;
    const MXFP_RES* pres;
    const MXFP_BIN* pbins;
    const char* plnlst;  // plane names of MXFP_PLNNAMELEN characters each, ended by an empty one
};
constexpr size_t MXFP_PLNNAMELEN = 100;

// xfunc 7 of a printer-driver module: the plane mode in, the module's colour record out (its third
// byte 0: monochrome output). Memory only.
struct MXFP_PLNMODE {
    int32_t mode;
    const uint8_t* prec;
};

// xfunc 22 (selected) and 23 (deselected) of a printer-driver module. Memory only.
struct MXFP_PRNDLG {
    HWND hdlg;
};

// Extended functions of printer-driver modules (extended id 'xPRN').
constexpr int16_t PRN_XF_INFO = 6;
constexpr int16_t PRN_XF_PLANE = 7;
constexpr int16_t PRN_XF_SELECT = 22;
constexpr int16_t PRN_XF_DESELECT = 23;

// The selected printer, as the registry keeps it between runs.
struct OUT_PRNINFO {
    uint32_t version;  // 256
    uint32_t cbSize;   // 520
    int32_t drvid;     // module id, 0 for a system printer
    uint32_t flags;
    int32_t ncopy;
    int32_t cform;
    int32_t ctray;
    int32_t cplane;
    MXFP_RES res;
    MXFP_FORM form;
    uint8_t dev[148];  // the device mode of a system printer
    char prnName[260];
};
static_assert(sizeof(OUT_PRNINFO) == 520);
static_assert(offsetof(OUT_PRNINFO, drvid) == 8 && offsetof(OUT_PRNINFO, ncopy) == 16);
static_assert(offsetof(OUT_PRNINFO, cform) == 20 && offsetof(OUT_PRNINFO, cplane) == 28);
static_assert(offsetof(OUT_PRNINFO, res) == 32 && offsetof(OUT_PRNINFO, form) == 40);
static_assert(offsetof(OUT_PRNINFO, dev) == 112 && offsetof(OUT_PRNINFO, prnName) == 260);

// Fills the block for the selected printer: 0, or 311 when there is no printer.
int32_t get_printerblock(OUT_PRNINFO* p);
// The selected printer's paper form (idx -1: the one chosen for a module); 311 while the printer
// list is being made.
int32_t get_form(int32_t idx, MXFP_FORM* pout);
// A device capability of the printer: a system printer's from hdc, a module's from its form.
int32_t get_devicecap(HDC hdc, int32_t drvid, int32_t com, const MXFP_FORM* pform);
// Measure slot 4 becomes driver measure midx: 0 1/720 inch, 1 1/72000 inch, 2 the base unit.
void pm_mset(int16_t midx);
// val in driver measure midx converted to the base measure.
int32_t prn_mconv(int16_t midx, int32_t val);
// The kernel's current form record, which the print settings hand to a driver module.
MXFP_FORM* prn_cform();

// ---- The print settings dialog ----

// Print dialog parameters. Memory only.
struct PDP {
    int32_t drvid;          // printer-driver module, 0 a system printer
    MXFP_FORM* pcalform;    // a module's paper form
    int32_t ncopy;
    int32_t scale;          // 1/1000 percent
    int32_t rscale;
    int32_t frmidx;
    int32_t residx;
    int16_t pscale;         // pattern scaling: 0 x 1, 1 x N, 2 x R
    int16_t mplnidx;        // a module's colour-plane mode
    int16_t sort;           // 0 down, 1 up
    int16_t rotate;         // 0 automatic, 1 portrait, 2 landscape
    int16_t parts;          // 0 whole pages, 1 all tiles, 2 selected tiles
    uint16_t flags;         // PDP_MIRROR ...
    int16_t plane;          // 1 separations, -1 a single plane
    uint32_t frompg;        // from 1
    uint32_t topg;
    HDC hdc;                // the printer's device context when printing
    CLR form;               // the printable area in device pixels
    int32_t hDevMode;
    int16_t fCalNorm;
    int16_t color;          // the printer prints colour
};
constexpr uint16_t PDP_MIRROR = 0x0001;
constexpr uint16_t PDP_INVERT = 0x0002;
constexpr uint16_t PDP_LEFT = 0x0004;
constexpr uint16_t PDP_RIGHT = 0x0008;
constexpr uint16_t PDP_LAYOUT = 0x0100;

// The Print command's dialog block. Memory only.
struct PDPB {
    OUT_PRNINFO* pinfo;
    int32_t idjob;   // 'xJOB' module
    int32_t idlst;   // the imposition module to hand the job to, 0 none
    CLR psize;       // the printable area in base units
    uint32_t visible;
    int16_t vvalid;
    int16_t rvalid;
    int32_t hdoc;
    uint32_t npages;
    int32_t pd_resvd;
    int16_t errflg;
    int16_t pgredraw;
    PMPB old;
};

// Answers of the print settings dialog.
constexpr int32_t PRD_PRINT = 95;
constexpr int32_t PRD_CLOSE = 96;
constexpr int32_t PRD_NOPRINTER = 311;
constexpr int32_t PRD_QUIT = 2;

// Runs the "Printer Settings" dialog over the caller's blocks; answers PRD_PRINT (pdp->hdc holds a
// system printer's device context), PRD_CLOSE, PRD_NOPRINTER or PRD_QUIT.
int32_t PrinterDlg(HWND hWnd, PDP* ppdp, PDPB* ppdpb);

// A tab page a printer-driver module adds (message PRD_ADDPAGE). Memory only.
struct OLD_SINFO {
    int32_t place;  // out: the new tab's index
    HBITMAP hbm;
    char title[50];
    HGLOBAL hres;   // a loaded dialog template
    DLGPROC fn_callback;
};
// Messages between the dialog and its pages.
constexpr UINT PRD_ADDPAGE = 0x600;  // to the dialog; lParam OLD_SINFO*
constexpr UINT PRD_DELPAGE = 0xB00;  // to the dialog; lParam int32_t* the page index
constexpr UINT PRD_PLACE = 0xD00;    // from a page as it opens, to be placed; wParam the page
constexpr UINT PRD_STORE = 0xC00;    // to a page before it goes: keep your values
constexpr UINT PRD_SHOW = 0xE00;     // to a page: show your values again
