#pragma once
// Inside the font code: font files read with every read checked against the file's size, so that
// no count or offset taken from a file reaches past its end; the names a font object holds.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct FKD;

namespace vxk_font {

class FontFile {
public:
    FontFile() = default;
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile();

    // Opens for reading, others may read too. False when the file cannot be opened.
    bool open(const char* path);
    uint32_t size() const { return size_; }
    uint32_t pos() const { return pos_; }
    uint32_t left() const { return size_ - pos_; }

    // False, and the position unchanged, when the bytes asked for pass the end of the file or the
    // system fails the read.
    bool seek(uint32_t off);
    bool skip(uint32_t n) { return n <= left() && seek(pos_ + n); }
    bool read(void* buf, uint32_t n);
    // Big-endian fields.
    bool u16(uint16_t& v);
    bool i16(int16_t& v);
    bool u32(uint32_t& v);

private:
    bool fill(uint32_t at);

    HANDLE h_ = nullptr;
    uint32_t size_ = 0;
    uint32_t pos_ = 0;
    // A window of the file, so that small fields do not each cost a system call.
    uint8_t buf_[4096];
    uint32_t buf_at_ = 0;
    uint32_t buf_len_ = 0;
};

// Glyph boxes and pair distances of the fonts that lines are set in, each worked out once while a
// formatting run lasts: fonts do not change meanwhile. The answers are fnt_chbbox's (without the
// M width, upright) and fnt_kern's, which work them out.
class Measures {
public:
    Measures();
    ~Measures();
    Measures(const Measures&) = delete;
    Measures& operator=(const Measures&) = delete;

    int32_t bbox(const FKD* chr, CLR* pbbox);
    int32_t kern(const FKD* left, const FKD* right, uint32_t flags, int32_t* pkoff);
    // Forgets every answer (after a caller's handler ran, which may change anything).
    void forget();

private:
    struct Size;
    Size* size_of(const FKD* chr);

    std::vector<std::unique_ptr<Size>> sizes_;
    Size* last_ = nullptr;
};

// The measures of the formatting run on this thread, made by the outermost scope; null outside.
Measures* current_measures();
class MeasuresScope {
public:
    MeasuresScope();
    ~MeasuresScope();
    MeasuresScope(const MeasuresScope&) = delete;
    MeasuresScope& operator=(const MeasuresScope&) = delete;

private:
    std::unique_ptr<Measures> own_;
};

// The advance of a character at its size: a TrueType glyph's cell increment, a converted glyph's
// right zone edge.
int32_t char_advance(const FKD* chr, int32_t* padv);

// The face name and the font file name behind a font object's record, copied into buffers of
// size bytes (either may be null) and cut to fit. False when the object is no font or its names
// do not lie inside it.
bool font_names(int32_t hfnt, char* face, char* file, size_t size);

}  // namespace vxk_font
