#pragma once
// Inside the TIFF reader: the strip arrays and the placing of decoded file bytes into part rows.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tiffcore.h"

namespace vxtiff {

// StripOffsets and StripByteCounts (0 for every strip without the tag).
struct StripList {
    std::vector<uint32_t> off;
    std::vector<uint32_t> bytes;
};
// 0, or kInvalid when an array is not in the file.
int32_t build_stplist(const TiffFile& f, const INT_FORMAT& intf, StripList* list);

// Takes the decoded bytes of file rows (fileRow bytes each) and writes part rows of byteWidth
// bytes back to back from row `first`, up to row `end`: bytes as they are, 4-bit samples as a
// byte each (scaled to 0..255 for grey), or pixels of spp 8-bit samples of which the first keep
// are taken (RGB behind a 0 byte).
class Placer {
public:
    enum class Mode { Copy, Nibbles, Samples };
    Placer(uint8_t* part, uint32_t byteWidth, uint32_t fileRow, Mode mode)
        : part_(part), byteWidth_(byteWidth), fileRow_(fileRow), mode_(mode) {}
    void samples(uint16_t spp, uint16_t keep, bool lead, bool scale)
    {
        spp_ = spp;
        keep_ = keep;
        lead_ = lead;
        scale_ = scale;
    }
    void start(uint32_t first, uint32_t end)
    {
        row_ = first;
        end_ = end;
        in_ = out_ = s_ = 0;
        dst_ = part_ + size_t(first) * byteWidth_;
    }
    bool full() const { return row_ >= end_; }
    // Where file bytes may be written as they stand, from the start of a row: the row's place in
    // the part, or null when the placer changes them on the way.
    uint8_t* direct() const { return mode_ == Mode::Copy && fileRow_ == byteWidth_ && in_ == 0 ? dst_ : nullptr; }
    // n bytes written at direct().
    void advance(size_t n)
    {
        const size_t rows = n / fileRow_;
        row_ += uint32_t(rows);
        dst_ += rows * byteWidth_;
        in_ = uint32_t(n % fileRow_);
    }
    // The row a strip without its own start continues from.
    uint32_t next_row() const { return in_ ? row_ + 1 : row_; }

    void put(uint8_t b)
    {
        if (full())
            return;
        switch (mode_) {
        case Mode::Copy:
            if (in_ < byteWidth_)
                dst_[in_] = b;
            break;
        case Mode::Nibbles: {
            uint8_t hi = b >> 4, lo = b & 15;
            if (scale_) {
                hi = uint8_t(hi * 17);
                lo = uint8_t(lo * 17);
            }
            if (out_ < byteWidth_)
                dst_[out_++] = hi;
            if (out_ < byteWidth_)
                dst_[out_++] = lo;
            break;
        }
        case Mode::Samples:
            if (s_ < keep_) {
                if (s_ == 0 && lead_ && out_ < byteWidth_)
                    dst_[out_++] = 0;
                if (out_ < byteWidth_)
                    dst_[out_++] = b;
            }
            if (++s_ == spp_)
                s_ = 0;
            break;
        }
        if (++in_ == fileRow_)
            newline();
    }
    void put_span(const uint8_t* p, size_t n)
    {
        if (mode_ == Mode::Samples) {
            // A row's samples at a time: the tight loop of colour pictures.
            while (n && !full()) {
                const size_t k = std::min<size_t>(n, fileRow_ - in_);
                size_t i = 0;
                if (s_ == 0 && keep_ == spp_ && (lead_ ? keep_ == 3 : keep_ == 4)) {
                    // Whole RGB or CMYK pixels straight into 32-bit ones.
                    const size_t px = std::min<size_t>(k / keep_, (byteWidth_ - out_) / 4);
                    uint8_t* d = dst_ + out_;
                    if (lead_) {
                        const uint8_t* q = p;
                        for (size_t j = 0; j < px; ++j, d += 4, q += 3) {
                            d[0] = 0;
                            d[1] = q[0];
                            d[2] = q[1];
                            d[3] = q[2];
                        }
                    } else {
                        std::memcpy(d, p, px * 4);
                    }
                    i = px * keep_;
                    out_ += uint32_t(px * 4);
                }
                for (; i < k; ++i) {
                    if (s_ < keep_) {
                        if (s_ == 0 && lead_ && out_ < byteWidth_)
                            dst_[out_++] = 0;
                        if (out_ < byteWidth_)
                            dst_[out_++] = p[i];
                    }
                    if (++s_ == spp_)
                        s_ = 0;
                }
                in_ += uint32_t(k);
                p += k;
                n -= k;
                if (in_ == fileRow_)
                    newline();
            }
            return;
        }
        if (mode_ != Mode::Copy) {
            while (n-- && !full())
                put(*p++);
            return;
        }
        while (n && !full()) {
            const size_t k = std::min<size_t>(n, fileRow_ - in_);
            if (in_ < byteWidth_)
                std::memcpy(dst_ + in_, p, std::min<size_t>(k, byteWidth_ - in_));
            in_ += uint32_t(k);
            p += k;
            n -= k;
            if (in_ == fileRow_)
                newline();
        }
    }
    void put_run(uint8_t b, size_t n)
    {
        if (mode_ != Mode::Copy) {
            while (n-- && !full())
                put(b);
            return;
        }
        while (n && !full()) {
            const size_t k = std::min<size_t>(n, fileRow_ - in_);
            if (in_ < byteWidth_)
                std::memset(dst_ + in_, b, std::min<size_t>(k, byteWidth_ - in_));
            in_ += uint32_t(k);
            n -= k;
            if (in_ == fileRow_)
                newline();
        }
    }

private:
    void newline()
    {
        ++row_;
        dst_ += byteWidth_;
        in_ = out_ = s_ = 0;
    }
    uint8_t* part_;
    uint8_t* dst_ = nullptr;
    uint32_t byteWidth_, fileRow_;
    Mode mode_;
    uint16_t spp_ = 1, keep_ = 1;
    bool lead_ = false, scale_ = false;
    uint32_t row_ = 0, end_ = 0, in_ = 0, out_ = 0;
    uint16_t s_ = 0;
};

}  // namespace vxtiff

namespace vxtiff {

// Codes of up to 16 bits out, most significant bit first.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint32_t acc = 0;
    int n = 0;
    void put(uint32_t code, int width)
    {
        acc = acc << width | code;
        n += width;
        while (n >= 8) {
            n -= 8;
            out.push_back(uint8_t(acc >> n));
        }
        acc &= (1u << n) - 1;
    }
    // The last byte filled with zero bits.
    void flush()
    {
        if (n)
            out.push_back(uint8_t(acc << (8 - n)));
        acc = 0;
        n = 0;
    }
};

// A Modified Huffman code: its bits left-aligned in 16 bits, their number, the run and whether it
// ends the run (a make-up code is followed by another code of the same colour).
struct C_DEF {
    uint16_t code;
    uint16_t cnt;
    uint16_t runlength;
    uint16_t terminate;
};
// The 104 codes of a colour (0 white, 1 black): the terminating codes of runs 0..63, then the
// make-up codes of 64..2560 in steps of 64.
const C_DEF* ccitt_codes(int colour);
constexpr int kCcittCodes = 104;

}  // namespace vxtiff
