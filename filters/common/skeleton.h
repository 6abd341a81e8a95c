#pragma once
// What every image-filter plug-in shares: filter_entry and its operations, the button image, the
// filter dialog's frame (OK 11, Cancel 2, Preview 14, preview control 10), the picture's
// preparation and its preview raster, the conversion before filtering and the about box. A
// plug-in defines `flt::plugin` and the dialog fields of its own.

#include <cstdint>
#include <functional>

#include "fltapi.h"
#include "fltcore.h"
#include "vxk/output.h"
#include "vxwin.h"

namespace flt {

// Controls of every filter dialog.
constexpr int IDC_PREVIEW = 10;
constexpr int IDC_OK = 11;
constexpr int IDC_CANCEL = 2;
constexpr int IDC_PREVIEWBTN = 14;
constexpr int IDS_STATUS = 0;  // the status text while filtering
constexpr int ALERT_CONVERT = 32000;

struct Plugin {
    uint32_t id;
    bool grey_preview;                  // an 8-bit preview whatever the picture, never asking
    void (*init_dialog)(HWND dlg);       // the plug-in's own fields, before the picture is prepared
    void (*prepared)(HWND dlg);          // after the preview is made; may be null
    // Messages the frame leaves to the plug-in (commands other than 11, 2 and 14, scroll bars).
    INT_PTR (*message)(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    void (*apply_preview)(HWND dlg);
    // OK: 0 done (the dialog ends with 0), 1 the dialog stays open, negative a failure (-2).
    int32_t (*apply_image)(HWND dlg);
};
extern const Plugin plugin;

HINSTANCE instance();
int32_t picture();
// Whether the picture is to be converted before it is filtered.
bool converting();

// The preview raster (buffer locked by the caller through filter_preview), null without one.
const ORD* preview();
// The preview restored from its unfiltered copy and f run over its pixels; the control redrawn.
int32_t filter_preview(HWND dlg, const std::function<int32_t(const fltcore::Raster&)>& f);
void free_preview();

// Part 0 of the picture filtered by f in place, or, when it is to be converted, a converted copy
// filtered and then made the picture's only part: the picture changes only when all succeeds.
// Pictures without parts are left alone (0).
int32_t filter_picture(const std::function<int32_t(const fltcore::Raster&)>& f);

// The plug-in's alert id with printf arguments; the button pressed.
int16_t alert(int id);

// A signed whole number in lo..hi in field id.
bool field_number(HWND dlg, int id, int32_t lo, int32_t hi, int32_t* v);
void set_number(HWND dlg, int id, int32_t v);
// The focus in field id with its whole text selected.
void select_field(HWND dlg, int id);

// The busy mouse form and the meter and status text (string 0) in the status bar while a filter
// runs; progress() is a fltcore::Progress.
class Busy {
public:
    Busy(uint32_t height, bool shown = true);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    static void progress(void* ctx, uint32_t y);

private:
    uint32_t height_;
    bool shown_;
    int16_t meter_ = 0, text_ = 0, form_ = 0;
};

}  // namespace flt
