#pragma once
// The frame every raster driver builds around its reader and writer: the file selector, the
// status-bar fields, the failure exit, naming the frame after the file, the import and export
// skeletons over the selected picture frame, reading a picture part with its colour and tone
// tables for a writer, and writing a file beside the chosen one.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "beside.h"
#include "rascodec.h"
#include "vxk/frames.h"
#include "vxk/types.h"

namespace ras {

// The file selector over the setup's picture folder, with the driver's extension and the title
// string headerID; lpstrFileSpec (260 characters) receives the path. proposed, when given, is the
// name offered, and folder, when given, the one it starts in; pathIndex is the setup's folder
// (and sort mode) it starts in otherwise. 0 chosen, 1 not.
int32_t selectFile(int32_t headerID, char* lpstrFileSpec, const char* ext, bool save, const char* proposed = nullptr,
                   const char* folder = nullptr, int16_t pathIndex = 6);
// The name of the file chosen last, without its folder.
const char* chosen_name();

// The status-bar fields of one operation, removed when it ends.
class Status {
public:
    // A text field (100 pixels) and, with meter, a percentage meter (200 pixels) beside it.
    explicit Status(bool meter = false);
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    // String str_id of the driver's resources in the text field.
    int32_t set_text(int16_t str_id);
    int32_t meter(int32_t pct);

private:
    int16_t idText = -1;
    int16_t idMeter = -1;
};

// The common failure exit: arrow, the file closed and the object deleted when given, stat
// reported (-1 when 0); answers -1.
int32_t onError(int32_t stat, int fh, int32_t mh);

// How a driver names its frame: A strips the folder and keeps 31 characters, B keeps the name as
// given, C strips the folder only.
enum class FrameName { A, B, C };
int32_t set_frame_name(int32_t hfr, const char* lpstrFrameName, FrameName variant);

// A new picture part from a reader: the part, its colour table (0 for none) and its size.
struct NewPart {
    int32_t hbmp = 0;
    int32_t hlut = 0;
    int32_t hltlt = 0;  // its tone tables, 0 for none
    uint32_t width = 0;
    uint32_t height = 0;
};
// A reader: 0 with the part made, 1 cancelled by the user, 100 refused after its own alert, or a
// negative status (what it made is deleted again).
using Reader = std::function<int32_t(char* path, NewPart& part)>;
// Import into the selected picture frame: the frame, the file, the reader, the part made the
// frame's picture, the frame marked and named. 0, 1 cancelled, -1 failed and reported.
int32_t import_picture(int32_t title, const char* ext, FrameName naming, const Reader& read);

// The whole file in memory: 0 or the file status.
int32_t load_file(const char* path, std::vector<uint8_t>& data);
// A refusal of the file: the driver's alert 32000 + alert (alert may also be the resource id
// itself, for drivers whose first alert is 32000), and the reader's answer 100.
int32_t refuse(int32_t alert);
// The driver's alert n, or the alert of resource id n from 32000 on; the button pressed.
int16_t alert(int32_t n);
// The part of a picture a reader described in shape (its size, row width, element size, CMYK
// mark, colour table and tone tables; rows unused): the rows, zeroed, are filled by decode, which
// answers 0 or an alert to refuse the file with. 0 with part made, 100 refused (the alert shown)
// or a status; nothing is left behind but a part made.
int32_t make_part(const Image& shape, const std::function<int32_t(uint8_t* rows)>& decode, NewPart& part);

// A writer: 0 written, 1 stopped (nothing left behind), -1 failed and reported.
using Writer = std::function<int32_t(const FRD& frd, const char* path)>;
// A check before the file is chosen: 0 go on, else the answer of exec (reported).
using Check = std::function<int32_t(const FRD& frd)>;
// The file name an export offers for a frame.
using Proposal = std::function<std::string(const FRD& frd)>;
// Export of the selected picture frame (xflag: it must hold data). 0, 1 cancelled, -1 failed.
int32_t export_picture(int32_t title, const char* ext, int16_t xflag, const Check& check, const Writer& write,
                       const Proposal& propose = {});

// A new colour table object (32-bit entries) holding entries: 0 with its handle, or a status
// with nothing made.
int32_t make_colour_table(const std::vector<RDEF>& entries, int32_t* phtlt);
// The tone-table list of a picture: one table of 256 bytes for each given. 0 with its handle, or
// a status with nothing made.
int32_t make_tone_list(const std::vector<std::array<uint8_t, 256>>& tones, int32_t* phlist);

// A picture's first part as a writer reads it: the rows of the part (locked while this lives), its
// element size and CMYK mark, the picture's size from its first placement record, its colour
// table entries and four tone tables (the identity where the picture has none).
class Picture {
public:
    Picture() = default;
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    // 0, PIC_EPART for a picture without parts or rows short of its size, or a status. A part of
    // another element size than 0, 1 and 3 gives only esize, ctype and cmyk.
    int32_t open(int32_t hbmh);

    const uint8_t* row(uint32_t y) const { return rows + size_t(y) * alignWidth; }
    // What a writer takes of it.
    PictureIn in() const { return {rows, alignWidth, width, height, esize, cmyk, lut, tone}; }
    uint8_t esize = 0;
    uint8_t ctype = 0;
    bool cmyk = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t alignWidth = 0;
    std::vector<RDEF> lut;
    uint8_t tone[4][256] = {};
    bool has_tone = false;

private:
    int32_t hbmp = 0;
    const uint8_t* rows = nullptr;
};

// The bytes of a file written beside path and put in its place: 0 or the file status.
int32_t write_bytes(const char* path, const std::vector<uint8_t>& bytes);
// The end of an export whose writer answered made (0, or the alert refusing the picture): the
// file written, the arrow back. 0, or -1 with the alert or the file status shown.
int32_t save_export(int32_t made, const char* path, const std::vector<uint8_t>& file);

}  // namespace ras
