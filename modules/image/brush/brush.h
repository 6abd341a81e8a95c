#pragma once
// What the brush module's files share: the box, the painting state and the painting steps.

#include <cstdint>

#include "brushcore.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/window.h"

// Statuses of the module, turned into alerts by `error`.
constexpr int32_t BR_ENOUNDO = -1002;
constexpr int32_t BR_ENOMEM = -1003;
constexpr int32_t BR_EKIND = -1004;
constexpr int32_t BR_ESIZE = -1005;
constexpr int32_t BR_ESTYLE = -1006;
constexpr int32_t BR_EVIEW = -1007;
constexpr int32_t BR_ECMYK = -1008;
constexpr int32_t BR_ENODOC = -1001;
constexpr int32_t BR_QUIET = -9999;

constexpr int kBrushes = 20, kVariable = 19, kUndo = 20;
constexpr int kChoosing = 19, kPaintVariable = 21;

struct BrushBox {
    MB_HD hd;
};
struct ColourBox {
    MB_HD hd;
    MB_COLOR col;
};
extern BrushBox mbox_brush;
extern ColourBox mbox_colour;
extern MBHAND mod_mbh;

// The painting state.
struct Painting {
    int action = 0;     // 0 idle; the brush number (1 for brush 0); 19 choosing, 21 variable
    int brush = 0;
    uint32_t bw = 1, bh = 1;  // the nominal brush
    uint32_t vw = 1, vh = 1;  // the variable brush's last rectangle, in picture pixels
    int32_t hdoc = 0, hpgh = 0, hfrh = 0, hbmh = 0;
    HWND wh = nullptr;
    ORD ord{};   // the window's descriptor
    WID wid{};
    CLR fr{};    // the frame in window pixels
    CLR vis{};   // its visible part
    CLR pvis{};  // the same part in picture pixels
    uint32_t wp = 0, hp = 0;
    int16_t kind = 0, esize = 0;
    int32_t hpice = 0;  // the working copy's pixels, its header in `head`
    BMP head{};
    ORD word{};
    int32_t htlt = 0;   // a palette picture's inverse colour table
    int32_t hundo = 0;  // the undo copy, a whole part
    CLR upos{};         // where it belongs in its picture
    int32_t hundo_pic = 0;
    bool changed = false;
    CLR s_brush{}, p_brush{};
    RDEF rast{};
    bool hidden = false;
    // The brush preview: the screen under it, put back at the next event.
    HBITMAP saved = nullptr;
    CLR saved_at{};
    // The variable brush's band: its fixed corner and the mouse, while one is shown.
    bool corner = false, band = false;
    POINT c0{}, c1{};
};
extern Painting ps;

// Turns a status into the alert it calls for; answers it.
int32_t error(int32_t r);

// Shift alone in an event's key state: the key that picks colours (either Shift on Windows NT,
// both bits on Windows 95).
bool shift_alone(uint16_t state);

int32_t b_paint(EVD* evd);
int32_t b_mpos(EVD* evd);
int32_t b_undo();
int32_t b_redraw(EVD* evd, bool internal);
void b_sbrush(int n);
// Leaves painting mode: with write-back of the strokes, or without; 0 or the write-back's status
// (painting mode then stays when `keep_on_failure`).
int32_t b_leave(bool write_back, bool keep_on_failure);
void b_freeundo();
void read_colour();
