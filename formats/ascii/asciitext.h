#pragma once
// Plain text to and from the text stream: the import walk that turns lines into paragraphs and
// line ends, and the export that breaks lines and writes the chosen code page.

#include <cstdint>
#include <functional>
#include <string>

#include "textdrv.h"

// Settings bits.
constexpr uint32_t AS_LFHEOL = 0x1;        // a line feed is a hard end of line, else a blank
constexpr uint32_t AS_EMPTYPARA = 0x2;     // an empty line ends a paragraph
constexpr uint32_t AS_DELSTART = 0x4;      // blanks at a line start go
constexpr uint32_t AS_DELEND = 0x8;        // blanks before a line feed go
constexpr uint32_t AS_DELHYPH = 0x10;      // a hyphen at a line end joins the lines
constexpr uint32_t AS_SOFTHYPH = 0x20;     // '-' becomes a soft hyphen
constexpr uint32_t AS_FFPIPE = 0x80;       // a form feed pipes to the next frame
constexpr uint32_t AS_XHYPH = 0x1000;      // export may break at hyphenation points
constexpr uint32_t AS_XPARA = 0x2000;      // an end of paragraph is written as a blank line
constexpr uint32_t AS_XPIPE = 0x4000;      // a pipe is written as a form feed
constexpr uint32_t AS_DEFAULT = 0x701A;
// The clipboard's plain text: bytes as they stand (no byte-order mark read, a blank before a tab
// kept); the hyphen key's character still leaves as a hyphen.
constexpr uint32_t AS_VERBATIM = 0x10000;

// File formats: 0..6 the code pages of the tables, 7 UTF-8; 8 and 9 UTF-16 (little- and
// big-endian), which only a byte-order mark chooses.
constexpr uint8_t AS_UTF8 = 7;
constexpr int AS_FORMATS = 8;
constexpr uint8_t AS_UTF16LE = 8, AS_UTF16BE = 9;

// The file format a byte-order mark at the start of in names (type without one), and in *skip
// the bytes of the mark.
uint8_t ascii_bom(const FileBytes& in, uint8_t type, size_t* skip);

// Status of an export the user stopped at "Line is too long".
constexpr int32_t AS_ESTOPPED = -801;

// The plain text in as the stream after the initial ruler and style; progress may be null.
void ascii_walk(const FileBytes& in, uint32_t flags, uint8_t type, TextSink& out, Progress* progress);
// The initial ruler and style: font 0 in a document of one font, else the one chosen. 0, TD_CANCEL
// or a kernel code.
int32_t insert_top(TextSink& out);

// Writes stream bytes start..end of p as plain text into *file. too_long is asked once when a word
// does not fit a line: true lets long lines grow. 0 or AS_ESTOPPED.
int32_t ascii_write(const uint8_t* p, uint32_t start, uint32_t end, uint32_t flags, uint8_t cpl, uint8_t type,
                    const std::function<bool()>& too_long, std::string* file, Progress* progress);
