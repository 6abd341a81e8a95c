#pragma once
// The Ami Pro 3.0 reader: the file's bracketed sections, its tags (typeface, size, colour,
// effects, alignment) and the text after "[edoc]" with its tag switches and inline codes.

#include <cstdint>

#include "textdrv.h"

// The driver's alerts (its dialogs 32000 + n).
constexpr int AMI_ANOTAMI = 1;
constexpr int AMI_AVERSION = 2;
constexpr int AMI_ACRYPT = 3;
constexpr int AMI_AINTAG = 11;

// The reader's buffers: a number or line, a tag's name, a typeface, a tag switch's name.
constexpr size_t AMI_LINE = 100;
constexpr size_t AMI_TAGNAME = 13;
constexpr size_t AMI_TYPEFACE = 32;
constexpr size_t AMI_SWITCH = 99;

// The first byte: 0, or TD_FAILED after the driver's alert.
int32_t ami_head(const FileBytes& in);
// Reads the sections and the text into out. 0 or TD_FAILED (reported).
int32_t ami_import(const FileBytes& in, TextSink& out);

// Case conversion of one Windows ANSI character in place.
void char_toupper(uint8_t* c);
void char_tolower(uint8_t* c);
