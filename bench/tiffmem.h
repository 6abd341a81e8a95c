#pragma once
// libtiff reading a TIFF file held in memory, for the benchmarks that measure against it.

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tiffmem {

struct Memory {
    const std::vector<uint8_t>* data;
    toff_t pos = 0;
};

inline tsize_t mem_read(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<Memory*>(h);
    const toff_t k = std::min<toff_t>(toff_t(n), m->data->size() - std::min<toff_t>(m->pos, m->data->size()));
    std::memcpy(buf, m->data->data() + m->pos, k);
    m->pos += k;
    return tsize_t(k);
}
inline tsize_t mem_write(thandle_t, tdata_t, tsize_t) { return -1; }
inline toff_t mem_seek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<Memory*>(h);
    m->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : m->data->size() + off;
    return m->pos;
}
inline int mem_close(thandle_t) { return 0; }
inline toff_t mem_size(thandle_t h) { return static_cast<Memory*>(h)->data->size(); }
inline int mem_map(thandle_t, tdata_t*, toff_t*) { return 0; }
inline void mem_unmap(thandle_t, tdata_t, toff_t) {}

// Every strip of the file decoded into out, which keeps its memory from one picture to the next.
inline void read_strips(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    Memory m{&file};
    TIFF* t = TIFFClientOpen("memory", "rm", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
    out.resize(size_t(TIFFStripSize(t)) * TIFFNumberOfStrips(t));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s)
        TIFFReadEncodedStrip(t, s, out.data() + size_t(s) * TIFFStripSize(t), -1);
    TIFFClose(t);
}

inline std::vector<uint8_t> read_strips(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> out;
    read_strips(file, out);
    return out;
}

}  // namespace tiffmem
