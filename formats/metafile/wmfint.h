#pragma once
// Inside the metafile library: the interpreter state that the record walk and its text branch
// share.

#include <array>
#include <cstdint>
#include <vector>

#include "metafile.h"
#include "vxk/types.h"
#include "vxk/vector.h"
#include "vxwin/types.h"

namespace wmf {

constexpr int32_t kSpace = 16384;
constexpr size_t kFontLen = 50;  // the 16-bit logical font of a metafile
constexpr size_t kFaceAt = 18;   // its face name
constexpr size_t kFaceLen = 32;

// Parser parameter block.
struct WMFPB {
    int32_t hf = 0;                    // not used
    int32_t hwmf = 0;                  // not used
    const uint16_t* pwmf = nullptr;    // the metafile, in 16-bit words
    uint32_t size = 0;                 // its length in words
    void* pdat = nullptr;              // not used
    int32_t hogr = 0;                  // the vector group being built
    uint32_t szogr = 24;               // bytes of the group used so far: its header
    int32_t hobj = 0;                  // not used: the object under construction is `line`
    XCLR clr{};                        // not used
};

struct Window {
    int32_t ox = 0, oy = 0, ex = 0, ey = 0;
    bool zero() const { return !ox && !oy && !ex && !ey; }
};

// A path object under construction: its header and its words, coordinates unbounded until the
// object is normalised.
struct Obj {
    VOH voh{};
    std::vector<int32_t> words;
};

struct Saved {
    RDEF pen;
    LDEF ldef;
    RDEF brush;
    std::array<uint8_t, kFontLen> font;
};

struct State {
    RDEF pen{}, brush{}, text{};
    LDEF ldef{};
    std::array<uint8_t, kFontLen> font{};
    uint16_t align = 0;
    int16_t mapmode = 1;
    Window win, rec;  // the drawing window, the window records' values
    bool org_seen = false, ext_seen = false, clip_seen = false;
    bool have_line = false;
    Obj line;
    std::vector<Saved> saves;
    bool accepted = false;  // the unsupported-elements question was answered Proceed
    bool skip_text = false;
};

// A record of the walk, its parameters as words and bytes, checked against the data.
struct Record {
    const uint16_t* p;  // the parameters
    uint32_t nwords;    // parameter words
    uint16_t fn;
    bool has(uint32_t words) const { return words <= nwords; }
    int16_t s(uint32_t i) const { return int16_t(p[i]); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(p); }
    uint32_t nbytes() const { return 2 * nwords; }
};

// Appends the finished object (end word, length rounded up to 4) to the group; 0 or a status.
int32_t append(WMFPB& pb, const VOH& head, const std::vector<int16_t>& words);
int32_t append_raw(WMFPB& pb, const void* data, uint32_t size);
// Finishes the pending line object.
int32_t checklines(WMFPB& pb, State& st);
int32_t map_x(const State& st, int32_t x);
int32_t map_y(const State& st, int32_t y);

// The text branch: 0, WMF_CANCEL, or a status that ends the walk (a record claiming more than
// it holds).
int32_t text_record(WMFPB& pb, State& st, const Record& r);
void clear_fonts();
int32_t FontReplaced(const char* name);
int32_t adjust_off(VOH* objects, uint32_t* size, int32_t hnew);

// The library's instance, whose dialogs it shows.
HINSTANCE instance();
// The library's alert n (its dialog 32000 + n): true when the user went on.
bool proceed(int n);

constexpr int32_t kEndWalk = -25;  // a damaged record: the walk ends, keeping what it made

}  // namespace wmf
