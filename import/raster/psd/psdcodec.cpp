// Photoshop files read from their bytes and written into memory.

#include <cstring>

#include "psdcore.h"
#include "rascodec.h"

namespace vxpsd {
namespace {

// Turns the bytes of a Photoshop file into the rows of a picture part and back. Reading starts
// with openPSD, which checks the header, walks the sections and notes in PSDINF where colours and
// pixels begin; geometry and createLUT shape the part, and importPSD fills it plane by plane,
// relying on those checks. Writing runs FillHeader, WriteHeader and exportPSD in that order over
// one PSDINF, appending to the output vector. The file keeps each colour in a plane of its own,
// while a part interleaves them in 32-bit pixels; put_row and get_row convert between the two.
constexpr uint32_t kSignature = 0x38425053;  // "8BPS"
constexpr size_t kHeadSize = 26;

constexpr uint32_t planes_of(uint16_t mode) { return mode == 3 ? 3 : mode == 4 ? 4 : 1; }

// Where each plane's byte lies in a 32-bit pixel: red, green, blue; cyan, magenta, yellow, black.
constexpr uint8_t kRgbAt[3] = {1, 2, 3};
constexpr uint8_t kCmykAt[4] = {1, 3, 2, 0};

// Rows in the file have no padding to 4 bytes: 37 pixels take 5 bytes at 1 bit, 37 at 8 bits and
// 74 at 16.
uint32_t file_row(const PSDHEAD& h)
{
    return h.mode == 0 ? (h.width + 7) / 8 : h.width * (h.depth == 16 ? 2u : 1u);
}

// The meter of plane p of n over one row: each plane has its share of 0..100 (99 for three).
int32_t meter_at(uint32_t p, uint32_t n, uint32_t y, uint32_t rows)
{
    // Row 2 of 4 in plane 1 of 3 gives 33 + 2 * 33 / 4 = 49. rows must not be 0, which both header
    // checks ensure.
    const uint32_t range = 100 / n;
    return int32_t(p * range + uint64_t(y) * range / rows);
}

// The bytes of a row as they go to a plane of the part: every bpc-th byte (the high byte of 16-bit
// samples), to every step-th place.
struct RowSink {
    uint8_t* dst;
    size_t n;
    size_t at = 0;
    bool over = false;
    bool full() const { return at == n || over; }
    void put_span(const uint8_t* s, size_t k)
    {
        // at never passes n, so n - at cannot wrap. A packet that is too long is dropped whole and
        // only sets over, which convPackBits turns into a failure.
        if (k > n - at) {
            over = true;
            return;
        }
        std::memcpy(dst + at, s, k);
        at += k;
    }
    void put_run(uint8_t b, size_t k)
    {
        if (k > n - at) {
            over = true;
            return;
        }
        std::memset(dst + at, b, k);
        at += k;
    }
};

// Every bpc-th byte of src to every step-th place of dst; the common depths get their own loops.
template <uint32_t bpc, uint32_t step>
void spread(const uint8_t* src, uint8_t* dst, uint32_t w)
{
    // Samples are big-endian, so with bpc 2 the byte taken is the high one: 0x1234 becomes 0x12.
    // Places between the steps keep what they held.
    for (uint32_t x = 0; x < w; ++x)
        dst[size_t(x) * step] = src[size_t(x) * bpc];
}

void put_row(const PSDHEAD& h, uint32_t plane, const uint8_t* src, uint8_t* dst)
{
    const uint32_t w = h.width;
    const bool wide = h.depth == 16;
    switch (h.mode) {
    case 0:
        for (uint32_t i = 0; i < (w + 7) / 8; ++i)
            dst[i] = uint8_t(~src[i]);  // the file's 1 is black, the part's white
        break;
    case 1:
    case 2:
        if (wide)
            spread<2, 1>(src, dst, w);
        else
            std::memcpy(dst, src, w);
        break;
    default: {
        const uint8_t at = h.mode == 3 ? kRgbAt[plane] : kCmykAt[plane];
        if (wide)
            spread<2, 4>(src, dst + at, w);
        else
            spread<1, 4>(src, dst + at, w);
        break;
    }
    }
}

// A plane's row of the part as the file holds it, through the tone tables.
void get_row(const PSDHEAD& h, const PictureIn& pic, uint32_t plane, uint32_t y, uint8_t* out)
{
    const uint8_t* r = pic.rows + size_t(y) * pic.alignWidth;
    const uint32_t w = pic.width;
    const auto& t = pic.tone;
    switch (h.mode) {
    case 0:
        for (uint32_t i = 0; i < (w + 7) / 8; ++i)
            out[i] = uint8_t(~r[i]);
        break;
    case 1:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = t[0][r[x]];
        break;
    // Indices pass unchanged; WriteHeader has already put the colour table through the tone
    // tables.
    case 2: std::memcpy(out, r, w); break;
    case 3:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = t[plane][r[4 * size_t(x) + kRgbAt[plane]]];
        break;
    default:
        // The tables take ink amounts, as for TIFF; the file, like the part, holds 255 minus ink.
        for (uint32_t x = 0; x < w; ++x)
            out[x] = uint8_t(255 - t[plane][255 - r[4 * size_t(x) + kCmykAt[plane]]]);
        break;
    }
}

}  // namespace

int read_dw(Cursor& c, uint32_t* v)
{
    // Comparing with the bytes left, instead of adding to pos, keeps the test free of overflow; on
    // failure pos stays where it was.
    if (c.pos > c.size || c.size - c.pos < 4)
        return -1;
    *v = ras::rd32(c.base + c.pos, true);
    c.pos += 4;
    return 0;
}

int read_w(Cursor& c, uint16_t* v)
{
    if (c.pos > c.size || c.size - c.pos < 2)
        return -1;
    *v = ras::rd16(c.base + c.pos, true);
    c.pos += 2;
    return 0;
}

int skip(Cursor& c, uint64_t n)
{
    if (c.pos > c.size || c.size - c.pos < n)
        return -1;
    c.pos += n;
    return 0;
}

void write_dw(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    ras::wr32(&out[out.size() - 4], v, true);
}

void write_w(std::vector<uint8_t>& out, uint16_t v)
{
    out.resize(out.size() + 2);
    ras::wr16(&out[out.size() - 2], v, true);
}

int readHead(Cursor& c, PSDHEAD* h)
{
    if (read_dw(c, &h->signature) || read_w(c, &h->version) || c.size - c.pos < 6)
        return -1;
    std::memcpy(h->reserved1, c.base + c.pos, 6);
    c.pos += 6;
    if (read_w(c, &h->channels) || read_dw(c, &h->height) || read_dw(c, &h->width) || read_w(c, &h->depth) ||
        read_w(c, &h->mode) || read_dw(c, &h->dmode))
        return -1;
    return 0;
}

int32_t openPSD(std::span<const uint8_t> file, PSDINF* inf)
{
    Cursor c{file.data(), file.size(), 0};
    PSDHEAD& h = inf->psfh;
    inf->fileSize = file.size();
    if (readHead(c, &h) != 0 || h.signature != kSignature)
        return kInvalid;
    if (h.version != 1)
        return kVersion;
    inf->colourAt = c.pos;
    // Each section is a length followed by that many bytes, and a length that leads past the end
    // stops the chain. This comes before the mode is looked at, so a cut file of an unsupported
    // mode gives kBad, not kFormat.
    if (skip(c, h.dmode) || read_dw(c, &h.resource) || skip(c, h.resource) || read_dw(c, &h.reserved2) ||
        skip(c, h.reserved2) || read_w(c, &h.compression))
        return kBad;
    if (h.mode > 4 || h.compression > 1 || (h.mode == 0 ? h.depth != 1 : h.depth != 8 && h.depth != 16))
        return kFormat;
    // Extra channels are accepted, too few are not. The side limit keeps row sizes such as 30000 *
    // 4 well inside 32 bits, and the 768 lets createLUT read three full tables.
    if (h.channels < planes_of(h.mode) || h.width == 0 || h.height == 0 || h.width > kMaxSide ||
        h.height > kMaxSide || (h.mode == 2 && h.dmode != 768))
        return kBad;
    inf->dataAt = c.pos;
    // Rows the file cannot hold are damage, told before the picture is made: raw rows are all
    // there; packed ones have their length table and at least two bytes for each 128 of a row.
    const uint64_t rows = uint64_t(planes_of(h.mode)) * h.height, have = file.size() - c.pos;
    const uint64_t fileRow = file_row(h);
    if (h.compression == 0)
        return rows * fileRow > have ? kBad : 0;
    // The length table covers every channel, including those importPSD does not read. For a
    // 200-byte row the formula gives (200 + 127) / 128 = 2 packets, so at least 4 bytes.
    const uint64_t table = uint64_t(h.channels) * h.height * 2;
    return table > have || rows * 2 * ((fileRow + 127) / 128) > have - table ? kBad : 0;
}

ras::Image geometry(const PSDHEAD& h)
{
    ras::Image g;
    g.width = h.width;
    g.height = h.height;
    g.esize = h.mode == 0 ? 0 : h.mode <= 2 ? 1 : 3;
    g.cmyk = h.mode == 4;
    // esize 3 takes 32 bits a pixel although RGB fills only three of the four bytes. A row of 3
    // grey pixels is padded to 4 bytes.
    g.alignWidth = ras::align4(ras::calcWidth(h.width, g.esize == 0 ? 1 : g.esize == 1 ? 8 : 32, ras::WidthRule::Tiff));
    return g;
}

std::vector<RDEF> createLUT(const uint8_t* table)
{
    std::vector<RDEF> lut(256);
    // The file holds all reds, then all greens, then all blues: entry 1 comes from bytes 1, 257
    // and 513.
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = RDEF{0, 0, table[i], table[256 + i], table[512 + i]};
    return lut;
}

bool convPackBits(Cursor& c, uint8_t* dst, uint32_t rowBytes)
{
    if (c.pos > c.size)
        return false;
    RowSink sink{dst, rowBytes};
    c.pos += ras::packbits_decode(c.base + c.pos, size_t(c.size - c.pos), sink);
    // The row must come out exactly full. pos has moved even on failure, so the cursor is of no
    // use for further rows then.
    return !sink.over && sink.at == rowBytes;
}

int32_t importPSD(std::span<const uint8_t> file, const PSDINF& inf, const ras::Image& shape, uint8_t* rows,
                  const Progress& progress)
{
    const PSDHEAD& h = inf.psfh;
    const uint32_t planes = planes_of(h.mode);
    auto text = [&](int16_t id) {
        if (progress.text)
            progress.text(id);
    };
    text(kLoading);
    Cursor c{file.data(), file.size(), inf.dataAt};
    const uint32_t fileRow = file_row(h);
    std::vector<uint8_t> unpacked;
    if (h.compression == 1) {
        text(kUnpacking);
        // The row lengths are not needed: every row is decoded to its own length.
        if (skip(c, uint64_t(h.channels) * h.height * 2))
            return kBad;
        unpacked.resize(fileRow);
    }
    // Only the planes the mode needs are read; extra channels such as alpha lie after them and are
    // left alone.
    for (uint32_t p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < h.height; ++y) {
            const uint8_t* src = nullptr;
            if (h.compression == 0) {
                src = c.base + c.pos;
                if (skip(c, fileRow))
                    return kBad;
            } else {
                if (!convPackBits(c, unpacked.data(), fileRow))
                    return kBad;
                src = unpacked.data();
            }
            put_row(h, p, src, rows + size_t(y) * shape.alignWidth);
            if (progress.meter)
                progress.meter(meter_at(p, planes, y, h.height));
        }
    return 0;
}

int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part)
{
    PSDINF inf;
    const int32_t r = openPSD(file, &inf);
    if (r != 0)
        return r;
    *img = geometry(inf.psfh);
    // Checked before memory is taken for the rows, since a small packed file can announce a very
    // large picture.
    if (uint64_t(img->alignWidth) * img->height > max_part)
        return kBad;
    if (inf.psfh.mode == 2)
        img->lut = createLUT(file.data() + inf.colourAt);
    // importPSD leaves the padding and the first byte of RGB pixels untouched, so they must start
    // as 0.
    img->rows.assign(size_t(img->alignWidth) * img->height, 0);
    return importPSD(file, inf, *img, img->rows.data());
}

int32_t FillHeader(const PictureIn& pic, PSDINF* inf)
{
    PSDHEAD& h = inf->psfh;
    h = PSDHEAD{};
    if (pic.width > kMaxSide || pic.height > kMaxSide)
        return kTooLarge;
    if (pic.width == 0 || pic.height == 0)
        return kExportFormat;
    h.signature = kSignature;
    h.version = 1;
    h.width = pic.width;
    h.height = pic.height;
    h.compression = pic.width < 30 ? 0 : 1;
    int32_t r = 0;
    switch (pic.esize) {
    case 0:
        h.channels = 1;
        h.depth = 1;
        h.mode = 0;
        if (!pic.lut.empty())
            r = kAskMono;
        break;
    case 1:
        h.channels = 1;
        h.depth = 8;
        h.mode = pic.lut.empty() ? 1 : 2;
        break;
    case 3:
        h.depth = 8;
        h.channels = pic.cmyk ? 4 : 3;
        h.mode = pic.cmyk ? 4 : 3;
        break;
    default: return kExportFormat;
    }
    h.dmode = h.mode == 2 ? 768 : 0;
    return r;
}

int32_t WriteHeader(std::vector<uint8_t>& out, const PSDINF& inf, const PictureIn& pic)
{
    const PSDHEAD& h = inf.psfh;
    // Checked before anything is appended, so a refusal leaves out as it was; entries after the
    // 256th are ignored.
    if (h.mode == 2 && pic.lut.size() < 256)
        return kExportFormat;
    write_dw(out, h.signature);
    write_w(out, h.version);
    out.insert(out.end(), h.reserved1, h.reserved1 + 6);
    write_w(out, h.channels);
    write_dw(out, h.height);
    write_dw(out, h.width);
    write_w(out, h.depth);
    write_w(out, h.mode);
    write_dw(out, h.dmode);
    if (h.mode == 2) {
        for (int i = 0; i < 256; ++i)
            out.push_back(pic.tone[0][pic.lut[size_t(i)].red]);
        for (int i = 0; i < 256; ++i)
            out.push_back(pic.tone[1][pic.lut[size_t(i)].green]);
        for (int i = 0; i < 256; ++i)
            out.push_back(pic.tone[2][pic.lut[size_t(i)].blue]);
    }
    // The resource and layer sections are written as empty. Pixel data thus starts at byte 40, or
    // at 808 after the 768 colour bytes.
    write_dw(out, 0);
    write_dw(out, 0);
    write_w(out, h.compression);
    return 0;
}

void packbit(uint8_t* row, uint32_t* len)
{
    std::vector<uint8_t> code;
    // The code is built in a second buffer because it can outgrow the bytes still to be read from
    // row.
    code.reserve(ras::packbits_bound(*len));
    ras::packbits_encode(row, *len, code, ras::kPackLimitFull);
    std::memcpy(row, code.data(), code.size());
    *len = uint32_t(code.size());
}

void exportPSD(std::vector<uint8_t>& out, const PSDINF& inf, const PictureIn& pic, const Progress& progress)
{
    const PSDHEAD& h = inf.psfh;
    if (progress.text)
        progress.text(kExporting);
    const uint32_t fileRow = file_row(h);
    // An offset, not a pointer, because out may move in memory when a row is appended.
    const size_t lengthsAt = out.size();
    if (h.compression == 1)
        out.resize(out.size() + size_t(h.channels) * h.height * 2);  // filled in as the rows are packed
    std::vector<uint8_t> row(ras::packbits_bound(fileRow));
    for (uint32_t p = 0; p < h.channels; ++p)
        for (uint32_t y = 0; y < h.height; ++y) {
            get_row(h, pic, p, y, row.data());
            uint32_t len = fileRow;
            if (h.compression == 1) {
                packbit(row.data(), &len);
                // Two bytes per row, plane after plane: row 2 of plane 1 in a 5-row picture is
                // entry 7. The length fits 16 bits, as a row has at most 30000 bytes before
                // packing.
                ras::wr16(&out[lengthsAt + 2 * (size_t(p) * h.height + y)], uint16_t(len), true);
            }
            out.insert(out.end(), row.begin(), row.begin() + len);
            if (progress.meter)
                progress.meter(meter_at(p, h.channels, y, h.height));
        }
}

int32_t write_picture(const PictureIn& pic, std::vector<uint8_t>& out, const Progress& progress)
{
    PSDINF inf;
    int32_t r = FillHeader(pic, &inf);
    // Nobody can be asked here, so a two-colour bitmap is written as black and white.
    if (r != 0 && r != kAskMono)
        return r;
    out.clear();
    if ((r = WriteHeader(out, inf, pic)) != 0)
        return r;
    exportPSD(out, inf, pic, progress);
    return 0;
}

}  // namespace vxpsd
