#pragma once
// The RTF reader: the file's groups, font table and stylesheet, character formatting as text
// styles, paragraph formatting as rulers and the special characters, into a temporary text.

#include <cstdint>

#include "textdrv.h"

// Settings bits.
constexpr uint32_t RTF_HIDDEN = 0x3;     // hidden text: 0 a remark, 1 normal text, 2 deleted
constexpr uint32_t RTF_STRIKE = 0x4;     // strike-through: 0 underline, 1 normal
constexpr uint32_t RTF_PAGEPIPE = 0x8;   // a page break pipes to the next frame, else ends a paragraph
constexpr uint32_t RTF_COLDEL = 0x10;    // a column break is dropped, else pipes
constexpr uint32_t RTF_DEFAULT = 14;

// The driver's alerts (its dialogs 32000 + n).
constexpr int RTF_ACORRUPT = 0;
constexpr int RTF_ANOTRTF = 1;
constexpr int RTF_AVERSION = 2;
constexpr int RTF_ACODEPAGE = 3;

// Limits on what a file may ask for.
constexpr int RTF_MAXDEPTH = 1000;     // nested groups
constexpr int RTF_MAXBASED = 32;       // a chain of based-on styles
constexpr uint32_t RTF_MAXSTYLE = 4095;
constexpr size_t RTF_TOKEN = 1023;     // longest word or text run taken at once
constexpr size_t RTF_MAXTABS = 1024;   // tab stops of one paragraph

// The file's head: its first symbol opens a group. 0, or TD_FAILED after the driver's alert.
int32_t rtf_head(const FileBytes& in);
// Reads the whole file into out with the settings *iflags, which confirm, the settings dialog run
// after the head, may change (false:
// cancelled). 0, TD_CANCEL, TD_FAILED (reported) or a kernel code.
int32_t rtf_import(const FileBytes& in, const uint32_t* iflags, TextSink& out, bool (*confirm)(), Progress* progress);
