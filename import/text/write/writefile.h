#pragma once
// Windows Write documents: the reader (header, character and paragraph property pages, font table,
// the text walk) and the writer (text, property pages with their run recorder, alignment presets,
// font table, header).

#include <cstdint>
#include <string>

#include "textdrv.h"

// The driver's alerts (its dialogs 32000 + n).
constexpr int WRI_AOBJECTS = 0;   // "Unsupported Object(s)": Continue 1, Abort 2
constexpr int WRI_ANOTWRITE = 1;
constexpr int WRI_AWORD = 2;
constexpr int WRI_ACORRUPT = 3;
constexpr int WRI_ACREATE = 5;    // "File Creation Error"

constexpr uint16_t WRI_PLAIN = 0xBE31;
constexpr uint16_t WRI_OBJECTS = 0xBE32;
constexpr size_t WRI_PAGE = 128;
constexpr size_t WRI_HEADER = 98;
constexpr int WRI_MAXFOD = 20;     // FODs a property page holds at most
constexpr size_t WRI_MAXFONT = 512;  // font codes have nine bits

// The file header as read and written (little-endian in the file).
struct WFH {
    uint16_t wIdent;
    uint16_t dty;
    uint16_t wTool;
    uint16_t Res[4];
    uint16_t fcMacL;
    uint16_t fcMacH;
    uint16_t pnPara;
    uint16_t pnFntb;
    uint16_t pnSep;
    uint16_t pnSetb;
    uint16_t pnPgtb;
    uint16_t pnFfntb;
    uint16_t szSsht[33];
    uint16_t pnMac;
};
static_assert(sizeof(WFH) == WRI_HEADER);
static_assert(offsetof(WFH, fcMacL) == 14 && offsetof(WFH, pnFfntb) == 28 && offsetof(WFH, pnMac) == 96);

// The header of in in host order; false when in is shorter than a header.
bool wri_read_header(const FileBytes& in, WFH* h);
// The file's head: 0, TD_CANCEL (a Word document, or Abort at the objects question) or TD_FAILED,
// each after its alert.
int32_t wri_head(const FileBytes& in);
// The whole document into out. 0, TD_CANCEL (no font chosen), TD_FAILED (alert 32003 shown) or a
// kernel code.
int32_t wri_import(const FileBytes& in, TextSink& out, Progress* progress);

// Stream bytes start..end of p (text htxt) as a Write document into *file. 0 or a kernel code.
int32_t wri_write(int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file, Progress* progress);
