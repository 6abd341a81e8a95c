#pragma once
// The older own text format VTX: the file's head and chunks, and the conversion of its text stream
// (Atari ST characters, old element layouts, all numbers high byte first) into the current one.

#include <cstdint>
#include <string>

#include "textdrv.h"
#include "vxk/text.h"

// The trace context of one conversion.
struct TCIB {
    int32_t hdoc;     // the current document
    uint32_t nfonts;  // its fonts
    uint32_t tomflag; // the default style's absolute outline weight (0x1000)
    RDEF trast;       // the default style's text colour
};

constexpr uint16_t VTX_VERSION = 1000;  // the newest version read
constexpr int VTX_MAXDEPTH = 8;          // footnotes and index entries nest at most this deep

// What the conversion found wrong with a file (the kernel's "Wrong File Format").
constexpr int32_t VTX_EBADFILE = -25;
// The document has no font for the text's styles.
constexpr int32_t VTX_ENOFONTS = -26;

// The Atari ST characters 128..255 as Windows ANSI: the plain-text driver's Atari table with the
// eight characters this format used differently.
uint8_t vtx_char(uint8_t c);

// The head: identification word, "VTX" and the version. 0, or TD_FAILED after kernel alert 17 or
// 70 naming name.
int32_t vtx_head(const FileBytes& in, const char* name);
// The text chunk: its offset and length in *off and *len. 0, or FIM_EEOF when the file
// ends before or inside it.
int32_t vtx_find_text(const FileBytes& in, size_t* off, size_t* len);

// The running style and context of a conversion, from the program's default style.
int32_t vtx_start(STYD* running, TCIB* pi);
// The default ruler's hyphenation block (zeros without one); 0 or a memory-manager code.
int32_t get_default_hpb(CCS_HPB* phpb);

// Converts the old stream in[0..size) into out's stream with the running style s and context pi.
// 0, VTX_EBADFILE, VTX_ENOFONTS or a kernel code.
int32_t txt_trace(STYD* s, const TCIB* pi, const uint8_t* in, size_t size, TextSink& out, Progress* progress);

// Reads the file's text chunk into out. 0, TD_FAILED (reported) or a kernel code.
int32_t vtx_import(const FileBytes& in, TextSink& out, Progress* progress);
