#pragma once
// The clipboard module's pieces: the commands and menu state (module.cpp), text (cliptext.cpp),
// pictures (clipraster.cpp) and drawings (clipvector.cpp). Every piece works on the clipboard the
// command has opened; the ones that place data close it themselves where noted.

#include <cstdint>
#include <string>

#include "vxk/frames.h"
#include "vxwin/types.h"

struct BITMAPINFO;

namespace clip {

// The module's own formats, registered at init.
extern UINT vtx_id, vvg_id, vrg_id;

// The module's alerts (dialog resources 32000 + n).
constexpr int kAlertBusy = 0;       // Retry 1, Cancel 2
constexpr int kAlertRetrieve = 3;   // OK
constexpr int kAlertFormats = 4;    // "Velmora®" 1, "Windows" 2
constexpr int kAlertCymk = 5;       // Continue 1, Abandon 2

// Answer of a copy that the user abandoned at the CYMK question: nothing was placed.
constexpr int32_t kAbandoned = 1;

// Text: the plain text of the frame's chain (the block when one lies there, else the whole text)
// as CF_TEXT; *start and *end the range taken. 0 or a status.
int32_t exportText(const FRD& frd, int32_t* htxt, int32_t* start, int32_t* end);
// The private text format of range start..end; in cut mode the range then leaves the text.
int32_t exportVtx(const FRD& frd, bool cut, int32_t htxt, int32_t start, int32_t end);
// Range start..end out of the text of the frame's chain (start 0 to the end: all but its leading
// ruler and style), the chain marked changed. 0 or a status.
int32_t cut_text(const FRD& frd, int32_t htxt, int32_t start, int32_t end);
// Plain text of at most n bytes (up to a terminating zero) into the frame's text.
int32_t importText(const FRD& frd, const char* text, size_t n);
// The private text format's block (its u32 length and the bytes) into the frame's text.
int32_t importVtx(const FRD& frd, const uint8_t* block, size_t n);

// The plain-text walks, apart from the clipboard: the stream range as CF_TEXT bytes (no
// terminating zero), and CF_TEXT bytes as a stream.
std::string plain_text(const uint8_t* p, uint32_t start, uint32_t end);
std::string text_stream(const char* text, size_t n);

// Pictures: CF_DIB, or for a CYMK picture after alert 32005 the CYMK format; kAbandoned when the
// user abandoned. Both close the clipboard.
int32_t copyBMP(FRD* frd);
int32_t copyCYMK(FRD* frd);
// The clipboard's blocks into the frame's picture. 0 or a status; DIB_EFORMAT for a block that is
// refused, with the picture unchanged.
int32_t pasteBMP(FRD* frd, const BITMAPINFO* bi, size_t size);
int32_t pasteBITMAP(FRD* frd, HBITMAP bitmap);
int32_t pasteCYMK(FRD* frd, const uint8_t* data, size_t size);
// Bytes per row before padding by the depth, as the clipboard's rows have them.
uint32_t calcWidth(uint32_t width, uint16_t bits);
// Little-endian values at any alignment.
void set_udw(uint8_t* p, uint32_t v);
void set_uw(uint8_t* p, uint16_t v);

// Drawings: the frame as an enhanced metafile, and in the private vector format.
int32_t exportWMF(const FRD& frd);
int32_t exportVvg(const FRD& frd);
// The clipboard's enhanced metafile or the private vector block into the frame.
int32_t import_wmf(FRD* frd, HANDLE meta);
int32_t importVvg(FRD* frd, const uint8_t* block, size_t n);

// The private formats' files: a document of file type `type` written to a new temporary file and
// read whole (export_to_file), or a block written to one and loaded (import_from_file). The file
// is gone again on every path.
int32_t export_to_file(int16_t type, int32_t hdoc, std::string* bytes);
int32_t import_from_file(int16_t type, const uint8_t* block, size_t n, int32_t* phdoc);
// A temporary document made of the current one's lists pmask, with a copy of frame hfrh (copy type
// cpspec) as the first entry of its master-page list: 0 with both, or a status with nothing left.
int32_t frame_document(int32_t hfrh, uint32_t pmask, int16_t cpspec, int32_t* phdoc, int32_t* phcopy);
// Document hdoc of file type `type` placed on the clipboard as the private format `format`; hdoc
// is deleted on every path. 0, or -1 reported.
int32_t place_document(UINT format, int16_t type, int32_t hdoc);
// A private block's document loaded: 0, or -1 after alert 32003 (a block that lies about its
// length) or the load's status was shown.
int32_t load_private(int16_t type, const uint8_t* block, size_t size, int32_t* phdoc);
// Shows a kernel status; -1.
int32_t reported(int32_t r);
// A private block (u32 length n, then n bytes) checked against the size it has: its bytes, or
// null when the length lies.
const uint8_t* private_bytes(const uint8_t* block, size_t size, size_t* n);
// A shareable global block holding the u32 length and the bytes; null without memory.
HGLOBAL private_block(const std::string& bytes);

// The frame header's name removed: the block cut back to its header and handles.
int32_t empty_frame_name(int32_t hfrh);

}  // namespace clip
