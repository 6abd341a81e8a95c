#pragma once
// The vector editor's state and the functions its parts share: the edited frame and its object
// block, the view that maps the frame onto the editor window, and the coordinates of the objects.
// Everything here lives in memory only, for as long as the module is loaded.

#include <cstdint>
#include <vector>

#include "vxk/frames.h"
#include "vxk/mbox.h"
#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/records.h"
#include "vxk/vector.h"
#include "vxwin/dialogs.h"
#include "vxwin/types.h"
#include "vecarc.h"

namespace vec {

constexpr int32_t VEC_ID = 0x17047000;
constexpr int32_t kFull = 16384;  // a whole box in fractions

// ob.man: the object tool or mouse state.
constexpr int32_t MAN_MOVE = 10;
constexpr int32_t MAN_HANDLEDONE = 30;
constexpr int32_t MAN_MAGNIFY = 40;
constexpr int32_t MAN_PATH = 50;
constexpr int32_t MAN_SELECT = 60;
constexpr int32_t MAN_CREATE = 70;
constexpr int32_t MAN_BAND = 80;
constexpr int32_t MAN_ROTATE = 90;
constexpr int32_t MAN_TRANSFORM = 100;

struct obj_man {
    int32_t man = MAN_SELECT;
    RECT orect{};
    int chimage = 0;
    struct {
        int32_t movx, movy, movdx, movdy;
    } mov{};
    int32_t numkey = 0;
};

struct predef {
    int create = 0;
    int32_t idx = 0;
};

// The selection: offsets of the selected top-level records in the object block, in the order of
// selection, 4 bytes each, so that they stay right when the block moves.
struct sel_list {
    int32_t hsVoh = 0;
    uint32_t* psvoh = nullptr;
    int32_t svohsize = 0;
};

// The frames shown in the view: an array of num FRD, and the view's resolution.
struct SFRM {
    int32_t hsfrm = 0;
    int32_t num = 0;
    uint32_t dpix = 0;  // dots per 1000 inches
    uint32_t dpiy = 0;
};

// The view mapping: a document point (X, Y) is at pixel ((X - bleft) * bpix, (Y - btop) * bpix).
struct BTP {
    double bpix = 0;
    int32_t bleft = 0;
    int32_t btop = 0;
};

struct colorlst {
    uint32_t path = 0x000000;
    uint32_t point = 0x000000;
    uint32_t start = 0x0000FF;
    uint32_t tangent = 0xFF0000;
    uint32_t cust_col[16] = {};
};

// Path mode's tool state. Commands are named by their offset in the object block (0: none), so
// that they stay right when the block moves.
struct EPATH {
    int32_t manipulation = 0;  // the path tool
    int32_t pathtype = 1;      // 1 new segments are lines, 2 Bezier curves
    int32_t numpoint = 0;      // 0 no insertion, 1 a lone start placed, 2 segments being added
    int isset = 0;             // a click reached Add Point since it was chosen
    int shift = 0;             // the insertion goes into the segment at ppoint
    int empty = 0;             // the object's path was empty when path mode began
    uint32_t ppoint = 0;       // the command the insertion works at
};

// One entry of the selected-point list: a command (offset) and the bits of its selected points
// (1 the point or first control point, 2 the second control point, 4 a Bezier's end point).
struct PSEL {
    uint32_t pdat;
    int32_t idx;
};

// ---- state ----

// The module-bar place.
extern MBHAND mod_mbh;

extern obj_man ob;
extern predef pdef;
extern int resizePro, diaOpen, noWindow;
extern int32_t stat;
extern sel_list sob;

// The object block: write-locked from opening to closing.
extern int32_t hPathmem;
extern int16_t* pVvg;
extern uint32_t size_path;

// The edited frame.
extern FRD fr;
extern FRH tmpfrh, convFrh;
extern int32_t hRasSeg, hLifSeg;
extern int rasConv, lifConv, vtxConv;
extern double deg;

// The view.
extern CLR total_size, cur_size, zoom;
extern RECT frRect, oneToOne;
extern BTP btp;
extern float frDim;
extern SFRM s_frm;
extern int firsttime;
extern int32_t curHPos, curVPos;

// The window.
extern ORD ord;
extern RECT wplace;
extern HPALETTE vecPalette;
extern HWND whprev;
extern UINT clbID;

// Display settings, kept across openings.
extern int showObj, showFrm;
extern int32_t showTangent;
extern colorlst clr_lst;

extern EPATH insPath;
extern VOH tmpVoh;
extern int32_t selectPoint, selsize, maxpoint, hSel;
extern PSEL* pselectpt;
// The point hit by the last click selection: its command, bit and clamped window position.
extern uint32_t moveCoord;
extern int32_t moveIdx, pointID, movePathx, movePathy;
extern RECT selectRect, focusRect;
// The start of the subpath the rubber band belongs to (0: none).
extern uint32_t startpath;
extern int fmove;

// The lit buttons of the tools, shapes and path boxes; the line width (internal unit) at a resize's start.
extern int16_t oldbut, oldPathbut, oldPredef;
extern int32_t olwidth;

// The cursors.
extern HCURSOR poinCur, moveCur, crossCur, delpointCur, hammerCur, chgPathdir, magnifyCur, arrowCur, waitCur, roundCur,
    cutCur, joinCur, snapCur;

// The wait cursor for a scope; the previous one comes back on every way out.
struct Waiting {
    Waiting();
    ~Waiting();
    HCURSOR old;
};

// Sets what module init sets.
void state_init();
// Clears the per-frame state at the start of an opening.
void state_open();

// ---- objects and coordinates ----

// A record of the object block by its offset.
inline uint8_t* obj_at(uint32_t off) { return reinterpret_cast<uint8_t*>(pVvg) + off; }
// The record kinds: the type's low byte, as vector output reads it.
inline uint8_t obj_kind(const void* p)
{
    int16_t t;
    __builtin_memcpy(&t, p, 2);
    return uint8_t(t);
}
inline bool is_path(uint8_t kind) { return kind <= VO_LASTDRAWN; }
inline bool is_group(uint8_t kind) { return kind > VO_SUBOBJECT && kind != VO_END; }

void VelToPix(RECT r, int16_t vx, int16_t vy, int32_t* px, int32_t* py);
void PixToVel(RECT r, int32_t px, int32_t py, int16_t* vx, int16_t* vy);
void SLONGVelToPix(RECT r, int32_t vx, int32_t vy, int32_t* px, int32_t* py);
void SLONGPixToVel(RECT r, int32_t px, int32_t py, int32_t* vx, int32_t* vy);
// The pixel box of a record (of any kind) in the space r spans.
RECT obj_box(RECT r, const void* p);
// The pixel rectangle a record covers in frRect, line included; grow adds the handles' 6 pixels.
RECT* get_objsize(const VOH* p, RECT* r, int grow);
// The same for a record of a group whose pixel box is parent.
RECT objsize_in(RECT parent, const VOH* p, int grow);
// The margin of a path object's line in frame fractions.
int32_t line_margin(LDEF l);
void obj_getsizepix(const VOH* pvoh, RECT* rc);

void dword_add(void* p, uint32_t v);
void dword_sub(void* p, uint32_t v);

// Line widths between the internal unit and fractions of the frame's geometric mean.
int32_t get_lwidthbase(int32_t width, int32_t frw, int32_t frh);
int32_t get_lwidthvnr(int32_t width, int32_t frw, int32_t frh);

// ---- working copies ----

// A path object widened: its path words follow as 32-bit words, up to and including the end word.
struct LVOH {
    int16_t type;
    int16_t resvd;
    uint32_t nxtoff;  // the working record's size
    int32_t xpos, ypos, width, height;
    RDEF ardef;
    RDEF lrdef;
    LDEF ldef;
};
// A group widened (and the box of any other record): its working members start at visoff.
struct LGVOH {
    int16_t type;
    int16_t resvd;
    uint32_t nxtoff;
    int32_t xpos, ypos, width, height;
    int32_t id;
    uint16_t vnum;
    int16_t resvd2;
    uint32_t visoff;
    int32_t invoff;
};

// The working block of the selected objects, in selection order; released again and its status
// returned when it cannot be built whole (*phandle 0 then).
int32_t sword_to_slong(void** paddr, int32_t* psize, int32_t* phandle);
// Frees the working block without writing it back.
void drop_working(int32_t* phandle);
// Writes the working block back into the selected objects and frees it.
int32_t slong_to_sword(void** paddr, int32_t* psize, int32_t* phandle);
int32_t obj_makelarge(VOH* p, int32_t* phandle, int32_t* psize);
int32_t sub_makelarge(GVOH* p, int32_t* phandle, int32_t* psize);
int32_t grp_makelarge(GVOH* p, int32_t* phandle, int32_t* psize, const uint8_t* end);
int32_t grp_makesmall(GVOH* p, const LGVOH* l, const uint8_t* end);
int32_t obj_makesmall(VOH* v, const LVOH* l);
int32_t sub_makesmall(GVOH* g, const LGVOH* l);
RECT* get_objsizelong(const LVOH* p, RECT* r, int grow);
// CheckFrameSize for a working copy.
int32_t checkframe_large(const LVOH* p, CLR* cr);

// ---- opening ----

// The objects of one frame's group (behind its header and handle table) made ready for editing,
// in b: every record checked (size, group lists, path end, sub-frame index below nsub, nesting),
// every arc replaced by Bezier curves (an arc of no piece dropped) and every record but the last
// of each list padded to a multiple of 4 bytes. 0, or -25 for damaged objects.
int32_t prepare_objects(std::vector<uint8_t>& b, uint32_t nsub);
// The arc walk and the padding over [off, off + size) of block hogr, in one pass; *soff the
// bytes added (negative when arcs were dropped, as two's complement).
int32_t ConvArcToBez(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff);
int32_t align_image(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff);

// ---- drawing ----

// No record: paint_objects found no edited object.
constexpr uint32_t kNoObject = UINT32_MAX;

// The vector output block of the path object being drawn, and its clip.
extern GOP gop;
extern CLR clr;

void wpPaint(HWND hwnd);
// Draws the records from offset first up to the end mark or offset end of the object block; the
// offset of the object edited in path mode, else kNoObject.
uint32_t paint_objects(ORD* pord, POPB* popb, uint32_t first, uint32_t end);
void UpdateGOP(ORD* pord, int16_t* pdat, const VOH* pvoh, RECT r);
int32_t i_foib(FOIB* p, int32_t hfrh);
int DrawPoint(RECT r, HDC hdc, int16_t x, int16_t y, int32_t factor, int32_t style);
uint32_t DrawBezier(RECT r, HDC hdc, const int16_t* pcmd);
void draw_arrow(RECT r, HDC hdc, const int16_t* pstart);
// The selection mark of p in the inverting mode, on hdc or (null) the editor window.
int DrawSelObj(HDC hdc, const VOH* p);

// ---- selection and the mouse ----

// The top-level records of the object block, in list order.
std::vector<uint32_t> top_objects();
int32_t sel_count();
// The selection made anew from n offsets (0 releases it); the old list stays when the new one
// cannot be made.
int32_t sel_replace(const uint32_t* offs, int32_t n);
// The list block h (write-locked at p, n entries) made the selection, the old one released.
int32_t sel_adopt(int32_t h, void* p, int32_t n);
int32_t sel_append(uint32_t off);
// Entry i cut out of the list (the list released with its last entry).
int32_t sel_remove(int32_t i);
int IsObjSel(const VOH* p);
int CursorOnSel(int32_t x, int32_t y);
int iscur_onobj(HWND hwnd, int32_t x, int32_t y);
int32_t SelObject(HWND hwnd, int32_t x, int32_t y, int shift);
int32_t SelObjectRect(RECT r, int draw);
int DrawAllSelObj();
// Every selected object's mark drawn once more (drawn, or taken away).
void draw_all_marks();
void convert_rect(RECT in, RECT* out);
int32_t select_all_objects();
int32_t deselect_all_objects();

void wpMouseMove(HWND hwnd, int32_t x, int32_t y, UINT keys);
void wpLButtonDown(HWND hwnd, int dblclk, int32_t x, int32_t y, UINT keys);
void wpLButtonUp(HWND hwnd, int32_t x, int32_t y, UINT keys);
void wpRButtonDown(HWND hwnd, int dblclk, int32_t x, int32_t y, UINT keys);
// Escape: a band, a half-drawn object, a move or a resize in progress ends as the right button
// ends it; false when nothing was in progress.
bool cancel_operation(HWND hwnd);
void wpTimer(HWND hwnd, UINT id);
// Ends a half-made mouse operation (a band or first corner waiting, a move or resize under way),
// leaving nothing of it on the screen or in the drawing.
void end_pending(HWND hwnd);

// The handle code 21..28 under (x, y), 0 none, -1 the one-entry selection could not be made.
int16_t CheckResize(int32_t x, int32_t y);
void ResNormal(int32_t x, int32_t y);
void res_proportional(int32_t x, int32_t y);

// The fill colour, line colour and line of the boxes, for a new object; null pointers are skipped.
void mbox_getsettings(RDEF* pardef, RDEF* plrdef, LDEF* pldef);
// Switches the lit button of box id (0 tools, 2 shapes, 4 path).
void ChangeSubmenu(int16_t id, int16_t old, int16_t nw);

// v * m / d as mca_qmul rounds it, the arguments held at the limits of 32 bits.
int32_t qmul(int64_t v, int64_t m, int64_t d);
// Values held at the limits of the 16-bit fields, never wrapped.
inline int16_t sat16(int64_t v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
inline uint16_t satu16(int64_t v) { return uint16_t(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

// ---- object operations ----

// A new empty object of the box r (window pixels), the boxes' colours and line; it becomes the
// selection and the frame grows to hold it.
int32_t CreateEmptyObj(RECT r);
// Deletes the selected objects (after the question when ask is set); -1 when the selection cannot
// be released.
int32_t DelObjects(int ask);
// The selected objects first (drawn behind the others) or last, in the order they lie.
int32_t ObjToBack();
int32_t ObjToFront();
// Copies of the selected objects (embedded frames left out) 1000 fractions right and below, kept
// inside the frame; the copies become the selection.
int32_t CopyObj();
int32_t skip_subframes();
// The selected objects into one group where the first selected lay, members in selection order.
int32_t group_objects();
// Each selected group's visible members in its place, selected; alert 15 without a group.
int32_t ungroup_objects();
// The selected drawn objects into one path object where the first lay.
int32_t JoinObj();
int32_t skip_groupobjects();
// Turns each selected object about its own upper left corner (point 107) or centre (else); the
// frame grows to hold them.
int32_t RotateObject(double angle, int32_t point);

// ---- predefined shapes ----

// Gives the path object pdst the outline psrc (a path of 0..16384 words, arcs 3 and 4 made Bezier
// curves), closed; 0, or -1 when the object block cannot grow (the object stays as it was).
int32_t PredefPath(const int16_t* psrc, VOH* pdst);
// Gives the path object shape idx (0..14) fitted to its box; groups and embedded frames are left
// alone. 0 or the memory manager's status (the object as it was).
int32_t pre_setdata(VOH* pvoh, int32_t idx);
// Shape idx to every selected object; the area they covered redrawn. The first failure's status.
int32_t shape_selection(int32_t idx);
// The object's end word.
int16_t* path_getlast(VOH* pvoh);
// The object padded or unpadded to a multiple of 4 bytes; its address, which moves with the block.
VOH* align_object(VOH* pvoh);

// ---- path mode ----

inline int16_t* cmd_at(uint32_t off) { return reinterpret_cast<int16_t*>(obj_at(off)); }
inline uint32_t cmd_off(const int16_t* p)
{
    return uint32_t(reinterpret_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(pVvg));
}
inline int16_t* cmd_next(int16_t* p) { return p + (*p == 2 ? 7 : 3); }
inline bool is_seg(int16_t code) { return code == 1 || code == 2; }
// The words before a command's last point: its point is at [1], [2].
inline int16_t* last_at(int16_t* p) { return p + (*p == 2 ? 4 : 0); }
// The object edited in path mode (the first selected), or null.
VOH* edited_obj();
inline int16_t* path_first(VOH* v) { return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(v) + sizeof(VOH)); }
// The pixel position of point bit of command p in the pixel box r.
void cmd_pix(RECT r, const int16_t* p, int32_t bit, int32_t* px, int32_t* py);
// The start command of the subpath holding p; the last command of the subpath starting at s.
int16_t* sub_start(VOH* v, int16_t* p);
int16_t* sub_last(int16_t* s);
// The selection entries behind the record at off moved by delta bytes.
void shift_after(uint32_t off, int32_t delta);
// The block grown (amount > 0) or shrunk at off; the object at obj and size_path follow. 0 or the
// memory manager's status, nothing changed then.
int32_t path_resize(uint32_t obj, uint32_t off, int32_t amount);

// A drawing context of the editor window in the inverting mode, given back on every way out.
struct PathDC {
    PathDC();
    ~PathDC();
    PathDC(const PathDC&) = delete;
    PathDC& operator=(const PathDC&) = delete;
    HWND w;
    HDC dc;
    int gm;
};
// A pen selected for a scope.
struct ScopedPen {
    ScopedPen(HDC dc, int style, COLORREF c);
    ~ScopedPen();
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;
    HDC dc;
    HPEN pen;
    HGDIOBJ old;
};

int GetActuallyPoint(int32_t x, int32_t y, int32_t* pcoord, int16_t** pdata);
int SelectPoint(int32_t x, int32_t y, int shift, int32_t* pcoord, int16_t** pdata);
int GetRectSelect(RECT rect);
int IsPointSelected(const int16_t* p, int32_t idx, int32_t* i);
int point_is_sel(const int16_t* p, int16_t idx);
int32_t InsertSelPoint(int16_t* pdat, int32_t idx);
void UpdateSelArea(const PSEL* psel);
int DrawSelectedAll(HDC hdc, int32_t factor);
int DrawSelected(HDC hdc, int32_t factor, int32_t selID, int32_t idx);
int DrawSelTangentAll(HDC hdc, int32_t factor);
int DrawSelTangent(HDC hdc, int32_t factor, int32_t selID, int32_t idx);
int DrawTanAll(HDC hdc, int32_t factor);
void draw_startpoint(RECT rc, HDC hdc, const int16_t* pmov, const int16_t* pxpos);
void draw_selstartpoint(RECT rc, HDC hdc, const int16_t* pmov, const int16_t* pxpos);
// The start arrow of the subpath at p, only when it has a segment (none has no direction).
void start_arrow(RECT rc, HDC hdc, const int16_t* p);
// The marks of the selected points and, with showTangent 3, their tangents (drawn or taken away).
void sel_marks(HDC hdc);
// All tangents when showTangent is 2 (drawn or taken away).
void all_tangents(HDC hdc);
// The point list released; 0 or the memory manager's status.
int32_t free_points();
// The marks taken away and the list released.
int32_t remove_pathsel(HDC hdc);
// The edited path, its points, marks and tangents over the window (wpPaint's overlay).
void path_overlay(HDC hdc);

int32_t SelectPath(int32_t x, int32_t y);
void get_pathsize(const int16_t* p, int32_t* psize);
void draw_singlepath(RECT rc, HDC hdc, int16_t* ps);
void pathsize_to_obj(int16_t* ppa, RECT rc, RECT* prc);
int CheckSize(int32_t x, int32_t y, RECT rect, RECT* newrect);
// The object's box made n (pixels) from r, its points (but the command skip) kept in their places.
void refit_box(VOH* v, RECT r, RECT n, const int16_t* skip = nullptr);
// The segment c drawn from the last point of the command a.
void seg_from(RECT r, HDC dc, const int16_t* a, const int16_t* c);
// The object's box set to the pixel rectangle n.
void store_box(VOH* v, RECT n);
// The edited object, left without a path, cut out of the block; the selection released.
int32_t drop_edited();

int32_t PathDeletePoint(int32_t x, int32_t y);
// What removing one command took: bytes n at at; a start went (start), its subpath went whole
// (whole), the subpath left (starting at sub, 0 none) is to be tested for closing (close).
struct Removal {
    uint32_t at;
    int32_t n;
    bool start, whole, close;
    uint32_t sub;
};
// Removes the command at d_off of the edited object as Delete Point removes it, its drawing in R
// taken away and what follows drawn again (the pen selected by the caller). 0, or the memory
// manager's status with nothing changed.
int32_t remove_cmd(HDC dc, RECT R, uint32_t d_off, Removal* out);
// A coordinate of the command lies on its box's edge.
bool on_border(const int16_t* p);
// The subpath starting at s reversed in place, redrawn in R; false when it has no segment.
bool reverse_sub(HDC dc, RECT R, int16_t* s);
// The path operations of the path box.
int32_t DelPath(int ask);
int32_t CopyPath();
int32_t Close_RoundPath(int32_t x, int32_t y);
int32_t JoinPath(int32_t x, int32_t y);
int IsEndPoint(const int16_t* p);
int16_t* ChangeDir(HDC hdc, int16_t* p);
int32_t SplitPath(int32_t x, int32_t y);
int32_t cut_path(int32_t x, int32_t y);
int16_t* path_getprev(VOH* pvoh, int16_t* pcur);
void InsertControlPoint(int16_t* pprev, int16_t* p);
int32_t PathChangeDir(int32_t x, int32_t y);
int32_t PathConvertLB(int32_t x, int32_t y);

void path_drag(int32_t x, int32_t y);
void path_movestart(HDC hdc, int32_t x, int32_t y, int16_t keyflags, int32_t selID);
void path_moveline(HDC hdc, int32_t x, int32_t y, int16_t keyflags, int32_t id);
void path_movebez(HDC hdc, int32_t x, int32_t y, int16_t keyflags, int32_t selID);
void path_snappos(int32_t* px, int32_t* py, const int16_t* pprev);
void check_snapborder(int32_t* px, int32_t* py, int32_t ox, int32_t oy);
void check_selectarea(int32_t* px, int32_t* py, int32_t oldx, int32_t oldy);
void check_singlearea(int32_t* px, int32_t* py);

int32_t PathInsPoint(int32_t x, int32_t y, int pathShift, int16_t keys);
void ins_shiftfirst(HDC hdc, int32_t x, int32_t y, RECT rc);
int ins_initobjsize(int16_t cmd, int32_t x, int32_t y, RECT* pnrc);
void CheckAddPoint(int32_t x, int32_t y);
int FindNewObjSize(int32_t x, int32_t y, RECT rect, RECT* newrect, PSEL pmove, int32_t idx);
void ConvertNewObjSize(RECT oldrect, RECT newrect, int16_t* p);
double FindLineWidth(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The rubber band of Add Point (drawn or taken away), ending at (x, y).
void draw_band(HDC hdc, int32_t x, int32_t y);

void PathLButtonDown(int32_t x, int32_t y, UINT keyflags);
void PathLButtonUp(int32_t x, int32_t y);
void PathRButtonDown(int32_t x, int32_t y);
void PathMouseMove(int32_t x, int32_t y, UINT keyflags);
int32_t path_selectall();

// ---- the boxes ----

// Points the module-bar registration at the boxes' data.
void attach_boxes();
// Applies the fill (box 6) or border box (7) to the selected objects, a group's path members too.
void par_update(int32_t box);
// Leaves box cidx and shows what box nidx shows for the selection (-1: none).
int32_t mbox_update(int32_t cidx, int32_t nidx);

// ---- turning and transforming ----

using vecobj::RMATRIX;
// The transformation dialog's matrix: the first six values act, n1..n3 are only shown.
struct t {
    double eM11, eM12, eM21, eM22, eDx, eDy, n1, n2, n3;
};
// The rotation dialog's record: the angle in degrees, the point 107 (upper left) or 108 (centre).
struct r {
    double d;
    int32_t point;
};
// The values the rotation and transformation dialogs last confirmed.
extern r rotate;
extern t transmatrix;

// The rotation point of a working copy in page coordinates.
void get_rotationpoint(const LVOH* plobj, int32_t point, double* px, double* py);
int32_t object_rotation(LVOH* pobj, double degree, double xbase, double ybase);
int32_t object_transform(LVOH* pobj, const RMATRIX& rm);
// A group's members turned or transformed, its box made theirs; end is where its working record
// ends, mrc the pixel rectangle of the space it lies in.
int32_t group_rotation(LGVOH* pgobj, double degree, double xbase, double ybase, const uint8_t* end, RECT mrc);
int32_t group_transform(LGVOH* pgobj, const RMATRIX& rm, const uint8_t* end, RECT mrc);
// Every selected object through the matrix in page coordinates; the frame grows to hold them.
int32_t TransformObject(t tmat);

// ---- the dialogs ----

INT_PTR CALLBACK MiscDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK ShowTanDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK RotateDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK dlg_transform(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
// A dialog of the module's resources, owned by the kernel's dialog owner, with diaOpen set.
INT_PTR vec_dialog(const char* name, DLGPROC proc, LPARAM param);
// The angle text's value: false for a malformed text (empty gives 0).
bool parse_angle(const char* text, double* value);

// ---- the clipboard ----

// Copy (copy 1) or Cut (0) of the selected objects, embedded frames left out, as the only data on
// the clipboard under format id.
int32_t clipboard_add(UINT id, int copy);
// The clipboard's objects behind the others, added to the selection; a damaged block is ignored.
int32_t clipboard_paste(UINT id);
// The records of a clipboard block of blksize bytes, checked whole for a frame of nsub linked
// frames: 0 and *recs, or -25 for any damage.
int32_t clip_records(const uint8_t* blk, size_t blksize, uint32_t nsub, std::vector<uint8_t>* recs);

// ---- the window ----

int32_t create_pal();
int wpCreate(HWND hwnd, void* create);
void wpHScroll(HWND hwnd, HWND bar, int code, int pos);
void wpVScroll(HWND hwnd, HWND bar, int code, int pos);
// Zooms to a rectangle of window pixels; a view narrower than 100 fractions is refused.
int32_t FindZoomFactor(RECT rect);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ColWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The window classes "Vector" and "ColDlgWnd" and the cursors, from the module's resources.
void register_classes();
void unregister_classes();
// Switches the main program's menus File and Window and its frame controls.
int32_t enable_velmora(int flag);

// ---- opening and closing ----

// The module's alert id; the button pressed.
int16_t vec_alert(int32_t id);
// Looks for the one frame matching mask on the current page: 1 found (fr), -2 several (alert 11
// shown), -1 none or the duplicate question cancelled.
int32_t FindSelectedFrame(uint16_t mask, uint16_t sstate, int check);
// The opening: 1 the editor window is open, 0 nothing opened, -1 failed.
int32_t CreateVectWindow();
int32_t create_editor(uint32_t width, uint32_t height);
void win_init();
// Writes back and closes; -1 (reported) leaves the editor open.
int32_t CloseVectWindow();
// The tools box's Close: written back without a question.
int32_t close_editor();
int32_t wpClose(HWND hwnd);
// Leaves path mode: the point selection released, object mode.
void PathClose();
void free_selection();

// ---- conversions ----

// Bytes of a path word stream: 6 for codes 0 and 1, 14 for 2 to 4, up to the first other code,
// plus its 2.
uint32_t path_size(const int16_t* p);
int32_t conv_rasterframe();
int32_t conv_lineframe();
int32_t ConvertVvgToRaster();
int32_t ConvertVvgToLine();
// A new vector frame of the text frame's outlines beside it on the current page, selected; the text
// frame unselected. 0, or a negative code with nothing made (the text frame selected again).
int32_t ConvertVtxFrame(FRD fr);
// The frame the editor edits unlinked from the current page and deleted.
int32_t DeleteVecFrame();
int32_t frame_delete(int32_t hspgh, int32_t hfrh);
// What a conversion gathers; its steps, each 0 or a negative code (800 nothing to show).
struct Outlines;
int32_t text_frinfo(POPB* pp, FOIB* pf);
int32_t draw_text(POPB* pp, FOIB* pf, Outlines& out);
int32_t draw_text2(POPB* pp, FOIB* pf, int16_t sflag, Outlines& out);
void conv_to_base(int16_t x, int16_t y, CLR obj, CLR fr, int32_t* px, int32_t* py);
void conv_to_vnr(int32_t x, int32_t y, CLR obj, CLR fr, int16_t* px, int16_t* py);
void calc_frsize(CLR clr, CLR* pfr);

// ---- the view ----

// The view mapping for a client area of cw x ch pixels: btp, oneToOne, frRect, s_frm's
// resolution. An empty client area keeps the mapping.
void fit_view(int32_t cw, int32_t ch);
void get_visible_area(int16_t type);
// The view after the window's size or the area to show changed: the client area fitted, the
// scroll ranges 0..16384.
void wpSize(HWND hWnd, UINT state, int32_t cx, int32_t cy);
// The editor window as an output target of w x h pixels.
void UpdateORD(HWND hwnd, int32_t w, int32_t h);
// The scroll steps for a client extent of c pixels.
int32_t line_step(int32_t c);
int32_t page_step(int32_t c);
// A scroll position 0..16384 of cur within total on one axis; 0 when they have the same extent.
int32_t scroll_pos(int32_t cur, int32_t total, uint32_t curw, uint32_t totalw);
// 1 when the text is a number: an optional leading '-', digits, at most one '.' or ','.
int ValidateValue(const char* str);
// Widens the fitting box *cr to hold the box of p; 1 when it had to.
int32_t CheckFrameSize(const VOH* p, CLR* cr);
int32_t get_allframes(uint16_t sstate);
int32_t get_allfrmsize();
int32_t ResizeFrame(CLR cr);
// The same while the selected objects are working copies in p32dat: their boxes are taken from
// and written to them, the frame not held at 0, the window not invalidated.
int32_t ResizeFrameSLONG(int32_t* p32dat, CLR cr);
int32_t ResizeFrameToObjects();

}  // namespace vec
