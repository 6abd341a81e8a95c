// The ESM reader: the header with its sizes checked against the file, the tone curves of the
// extended header, and the rows of each depth.

#include <cstring>

#include "esmcore.h"

namespace vxesm {

namespace {

uint16_t be16(const uint8_t* p) { return ras::rd16(p, true); }

// Bytes of a file row of 1 or 8 bits before padding.
uint32_t row_bytes(const ESM_HEADERTYP& h) { return h.tiefe == 1 ? (h.breite + 7u) / 8 : h.breite; }

}  // namespace

int32_t open_esm(std::span<const uint8_t> f, ESM_HEADERTYP* h, ras::Image* shape, ESM_NEWHEADER* ext)
{
    if (f.size() < kHeadSize || std::memcmp(f.data(), "TMS", 4) != 0)
        return kInvalid;
    std::memcpy(h->kennung, f.data(), 4);
    uint16_t* words[] = {&h->head_size, &h->breite, &h->hoehe, &h->tiefe, &h->bildart, &h->tiefe_rot, &h->tiefe_gruen,
                         &h->tiefe_blau, &h->tiefe_schwarz, &h->version, &h->xdpi, &h->ydpi};
    for (size_t i = 0; i < std::size(words); ++i)
        *words[i] = be16(&f[4 + 2 * i]);
    const bool extended = h->version > 3;
    if (h->head_size < (extended ? kNewHeadEnd : kHeadSize) || h->head_size > f.size())
        return kInvalid;
    if (h->breite == 0 || h->hoehe == 0)
        return kInvalid;
    if (h->tiefe != 1 && h->tiefe != 8 && h->tiefe != 24)
        return kRead;
    // Rows the file cannot hold are damage, told before the picture is made; the padding of
    // a last row may be missing.
    const uint64_t need = h->tiefe == 24 ? 3 * uint64_t(h->breite) * h->hoehe : uint64_t(row_bytes(*h)) * h->hoehe;
    if (need > f.size() - h->head_size)
        return kRead;
    shape->width = h->breite;
    shape->height = h->hoehe;
    shape->esize = h->tiefe == 1 ? 0 : h->tiefe == 8 ? 1 : 3;
    shape->alignWidth = h->tiefe == 24 ? 4u * h->breite : ras::align4(row_bytes(*h));
    shape->lut.clear();
    shape->tones.clear();
    // The curves of a 1-bit file are not used.
    if (extended && ext) {
        uint16_t* lines[] = {&ext->file_hoehe, &ext->start_zeile, &ext->end_zeile, &ext->maske};
        for (size_t i = 0; i < std::size(lines); ++i)
            *lines[i] = be16(&f[28 + 2 * i]);
        std::memcpy(ext->red_tab, &f[36], 256);
        std::memcpy(ext->green_tab, &f[292], 256);
        std::memcpy(ext->blue_tab, &f[548], 256);
    }
    if (extended && h->tiefe != 1)
        kennlinie(h->tiefe == 8 ? 1 : 3, &f[36], shape);
    return 0;
}

void kennlinie(int planes, const uint8_t* kl, ras::Image* shape)
{
    shape->tones.resize(size_t(planes));
    for (int i = 0; i < planes; ++i)
        std::memcpy(shape->tones[size_t(i)].data(), kl + 256 * i, 256);
}

void import_rows(std::span<const uint8_t> f, const ESM_HEADERTYP& h, const ras::Image& shape, uint8_t* rows)
{
    const uint8_t* src = f.data() + h.head_size;
    const uint64_t have = f.size() - h.head_size;
    if (h.tiefe == 24) {
        const uint64_t fileRow = 3 * uint64_t(h.breite);
        for (uint32_t y = 0; y < h.hoehe && (y + 1) * fileRow <= have; ++y) {
            const uint8_t* s = src + y * fileRow;
            uint8_t* d = rows + uint64_t(y) * shape.alignWidth;
            for (uint32_t x = 0; x < h.breite; ++x, s += 3, d += 4) {
                d[1] = s[0];
                d[2] = s[1];
                d[3] = s[2];
            }
        }
        return;
    }
    // Rows lie at the part's padded stride, as this program writes them; the last may lack its
    // padding.
    const uint64_t size = uint64_t(shape.alignWidth) * h.hoehe;
    std::memcpy(rows, src, size_t(std::min(size, have)));
    if (h.tiefe == 1)
        for (uint64_t i = 0; i < size; ++i)
            rows[i] = uint8_t(~rows[i]);
}

int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part)
{
    ESM_HEADERTYP h{};
    if (const int32_t r = open_esm(file, &h, img))
        return r;
    if (uint64_t(img->alignWidth) * img->height > max_part)
        return kInvalid;
    img->rows.assign(size_t(img->alignWidth) * img->height, 0);
    import_rows(file, h, *img, img->rows.data());
    return 0;
}

}  // namespace vxesm
