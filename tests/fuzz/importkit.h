#pragma once
// Shared by the fuzz targets of File > Import: the staged program started once in the process as
// scripts/run starts it (headless, fresh settings), its staged drivers loaded by its own start, a
// new document in a window for each input with one selected frame, a driver's import and export
// run on it with every dialog answered from the input's bytes, the page drawn, and the document
// closed again. The oracles every driver shares are here too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzkit.h"

namespace vxfuzz {

// The program, started on first use with the staged setup; a first document with a frame of the
// kind (0 text, 1 picture) made, drawn and closed, so that what it makes once stays out of the
// counts of blocks.
void start_program(int16_t ftype);
// Messages taken through the program's loop until none is left.
void pump();
// The module handle of the staged driver of that file name ("tiff.vxr"), loaded by the start.
intptr_t loaded_driver(const char* file);

// A new document open in its window, current (File > New Document); the handle.
int32_t new_document();
// The current document closed, its changes abandoned (File > Close Document).
void close_document();
// A new frame of the kind (0 text, 1 picture) on the current page, the only one selected.
int32_t selected_frame(int16_t ftype);
// The current page drawn in the document window, as a repaint draws it.
void draw_page();

// What the dialogs of one driver call met: the file selector got the path; every later dialog
// took the next answer byte, which picks a choice and OK or Cancel (alerts: a button).
struct Run {
    int32_t result = 0;          // what the driver's exec answered
    bool alerted = false;        // an alert was shown
    bool cancelled = false;      // a question was cancelled
    bool selector = false;       // the file selector opened
    std::vector<std::string> captions;
};
// The driver's exec (0 import, 1 export) with the selector answered with path.
Run run_driver(intptr_t hmod, int16_t source, const std::string& path, const std::vector<uint8_t>& answers);

// Aborts unless a run that did not answer done said why (an alert) or was cancelled by the user;
// other negative answers are kernel statuses, which the kernel reports.
void expect_told(const Run& r, const char* what);

// The bytes a frame shows: its header with its name, and the blocks of its data (picture
// parts and tables, or the text), for telling whether an import changed it.
std::string frame_state(int32_t hfrh);
// The frame's name.
std::string frame_name(int32_t hfrh);

// Blocks alive, leaving out the purgeable caches that drawing fills.
int32_t kept_blocks();
// Aborts with the message.
[[noreturn]] void fail(const char* what, const std::string& detail = {});

// An input of the import targets: the driver's number, the answer bytes, the file.
struct Input {
    uint8_t driver = 0;
    std::vector<uint8_t> answers;
    std::string file;
};
// Laid out as driver, answer count n, n answer bytes, the file; false when too short.
bool split_input(const uint8_t* data, size_t size, Input* in);
std::string join_input(uint8_t driver, const std::vector<uint8_t>& answers, const std::string& file);

}  // namespace vxfuzz
