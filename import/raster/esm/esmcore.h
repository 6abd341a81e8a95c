#pragma once
// ESM files without the kernel: the reader of a file held in memory (1, 8 and 24 bits, the tone
// curves of version 4 headers) and the writer. The driver, the tests, the fuzz target and the
// benchmark all run these.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rascodec.h"

namespace vxesm {

// What a refusal shows: the driver's alert of that resource id (never 0, which is success).
constexpr int32_t kInvalid = 32000;     // "Invalid File Format"
constexpr int32_t kRead = 32001;        // "Read Failure": a depth the reader does not take, or damaged
constexpr int32_t kTooLarge = 32002;
constexpr int32_t kCmyk = 32004;
constexpr int32_t kPalette = 32005;
constexpr int32_t kDuochrome = 32006;

constexpr uint32_t kHeadSize = 44;      // ESM_HEADERTYP
constexpr uint32_t kNewHeadEnd = 812;   // the end of ESM_NEWHEADER, and the data of written files

// The header as read, its words in this machine's order.
struct ESM_HEADERTYP {
    uint8_t kennung[4];
    uint16_t head_size;
    uint16_t breite, hoehe;
    uint16_t tiefe;
    uint16_t bildart;
    uint16_t tiefe_rot, tiefe_gruen, tiefe_blau, tiefe_schwarz;
    uint16_t version;
    uint16_t xdpi, ydpi;
};
// The extended header of versions above 3 (from offset 28).
struct ESM_NEWHEADER {
    uint16_t file_hoehe, start_zeile, end_zeile, maske;
    uint8_t red_tab[256], green_tab[256], blue_tab[256];
};

// The headers (the extended one into ext, when given and present) and the part they give with its
// tone tables: 0, kInvalid, or kRead for a depth the reader does not take or rows the file cannot
// hold.
int32_t open_esm(std::span<const uint8_t> file, ESM_HEADERTYP* head, ras::Image* shape, ESM_NEWHEADER* ext = nullptr);
// The tone tables of planes curves of 256 bytes lying one after the other at kl.
void kennlinie(int planes, const uint8_t* kl, ras::Image* shape);
// The pixels into the part's rows (shape.alignWidth x shape.height bytes at rows, zero on entry).
void import_rows(std::span<const uint8_t> file, const ESM_HEADERTYP& head, const ras::Image& shape, uint8_t* rows);
// All of the above for a file, the rows in img: 0, or the refusal (kInvalid for parts above
// max_part bytes too).
int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part = uint64_t(1) << 31);

// ---- writer ----

// The depth a picture is written at (1, 8 or 24), or the refusal as a negative alert id.
int32_t depth_of(uint8_t esize, bool cmyk, bool has_lut, uint32_t width, uint32_t height);
// The default file name of a frame named name (empty for none): the name cut before its last
// "." with ".ESM" appended, "NONAME.ESM" without a name.
std::string default_name(const std::string& name);
// The ESM file of a picture at xdpi, ydpi dots per inch into out; progress(pct) as the rows go.
// 0, or the refusal.
int32_t esm_exp(const ras::PictureIn& pic, uint16_t xdpi, uint16_t ydpi, std::vector<uint8_t>& out,
                const std::function<void(int)>& progress = {});

}  // namespace vxesm
