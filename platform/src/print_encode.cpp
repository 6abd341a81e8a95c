// Printed layers as image data: the kind is taken from the pixels, then strips of rows are
// converted and deflated side by side on worker threads (by a deflater that only looks for runs: a
// page is mostly paper, and the time to print a page should be near the time to draw it; a strip
// the runs leave large, as text is, goes through zlib's fastest setting too, and the smaller is
// kept) and joined into one zlib stream, each strip ending on a byte boundary with no history from
// the one before. The checksum of the strips is libdeflate's, several times zlib's speed.

#include "print_encode.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <new>
#include <thread>
#include <utility>
#include <vector>


namespace vxwin::print {
namespace {

// Converted bytes a strip aims at: smaller strips wake the workers so often that the waking costs
// more than the spread of work saves.
constexpr size_t kStripBytes = 1024 * 1024;
constexpr unsigned kMaxWorkers = 8;

inline uint32_t paper_or(uint32_t px) { return painted(px) ? px & gdi::kPixelMask : gdi::kWhitePixel; }

// The grey a pixel prints as on a page of kind grey or bilevel.
inline uint8_t grey_of(uint32_t v, bool color) { return color ? uint8_t(v) : print_grey(v); }

size_t row_bytes(int w, ImageKind kind, MaskForm mask) {
    if (mask == MaskForm::alone) return (size_t(w) + 7) / 8;
    switch (kind) {
    case ImageKind::bilevel: return (size_t(w) + 7) / 8;
    case ImageKind::grey: return size_t(w) * (mask == MaskForm::interleaved ? 2 : 1);
    case ImageKind::rgb: break;
    }
    return size_t(w) * (mask == MaskForm::interleaved ? 4 : 3);
}

void convert_row(const uint32_t* row, int w, bool color, ImageKind kind, MaskForm mask, uint8_t* out) {
    if (mask == MaskForm::alone || kind == ImageKind::bilevel) {
        std::fill(out, out + (size_t(w) + 7) / 8, uint8_t(0));
        for (int i = 0; i < w; ++i) {
            const uint32_t px = row[i];
            const bool one = mask == MaskForm::alone ? !painted(px) : grey_of(paper_or(px), color) == 255;
            if (one) out[i >> 3] |= uint8_t(0x80 >> (i & 7));
        }
        return;
    }
    const bool with_mask = mask == MaskForm::interleaved;
    for (int i = 0; i < w; ++i) {
        const uint32_t px = row[i];
        const uint32_t v = paper_or(px);
        if (with_mask) *out++ = painted(px) ? 0 : 255;
        if (kind == ImageKind::grey) {
            *out++ = grey_of(v, color);
        } else {
            *out++ = uint8_t(v >> 16), *out++ = uint8_t(v >> 8), *out++ = uint8_t(v);
        }
    }
}

// Pixels drawn for printing (LayerRows::xrgb) read where they lie: red, green and blue are bytes 1
// to 3 of each, and on a page with colour a grey pixel's grey is its blue.
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The kind a row of xrgb pixels needs on a page with colour: rgb where red, green and blue differ,
// grey where the one value is neither 0 nor 255. Branch-free, so that it runs in vectors.
ImageKind xrgb_kind(const uint8_t* row, int w) {
    uint32_t colour = 0, grey = 0;
    for (int x = 0; x < w; ++x) {
        const uint32_t v = load32(row + 4 * size_t(x));
        colour |= (v ^ (v << 8)) & 0xFFFF0000u;  // red against green, green against blue
        grey |= ((v >> 24) + 1) & 0xFE;          // 0 for 0 and 255 only
    }
    return colour ? ImageKind::rgb : grey ? ImageKind::grey : ImageKind::bilevel;
}

// Whether a row of xrgb pixels is all paper (white): then it converts to paper_row's bytes.
bool xrgb_paper(const uint8_t* row, int w) {
    uint32_t all = 0xFFFFFFFFu;
    for (int x = 0; x < w; ++x) all &= load32(row + 4 * size_t(x));
    return (all | 0xFF) == 0xFFFFFFFFu;
}

// The converted bytes of a row of white pixels.
void paper_row(int w, ImageKind kind, uint8_t* out) {
    if (kind != ImageKind::bilevel) {
        std::memset(out, 0xFF, size_t(w) * (kind == ImageKind::rgb ? 3 : 1));
        return;
    }
    std::memset(out, 0xFF, size_t(w) / 8);
    if (w % 8) out[w / 8] = uint8_t(0xFF00 >> (w % 8));
}

// convert_row of xrgb pixels on a page with colour, without a mask.
void convert_xrgb(const uint8_t* row, int w, ImageKind kind, uint8_t* out) {
    switch (kind) {
    case ImageKind::bilevel:
        std::fill(out, out + (size_t(w) + 7) / 8, uint8_t(0));
        for (int i = 0; i < w; ++i)
            if (row[4 * size_t(i) + 3] == 255) out[i >> 3] |= uint8_t(0x80 >> (i & 7));
        return;
    case ImageKind::grey:
        for (int i = 0; i < w; ++i) out[i] = row[4 * size_t(i) + 3];
        return;
    case ImageKind::rgb: break;
    }
    if (w <= 0) return;
    // Four bytes a pixel are written, the fourth overwritten by the next pixel's first.
    for (int i = 0; i + 1 < w; ++i) {
        const uint32_t v = load32(row + 4 * size_t(i)) >> 8;
        std::memcpy(out + 3 * size_t(i), &v, 4);
    }
    std::memcpy(out + 3 * size_t(w - 1), row + 4 * size_t(w - 1) + 1, 3);
}

// Worker threads kept for the process's life, each with its deflater, so that a page costs no
// thread starts and no fresh memory.
class Pool {
public:
    static Pool& get() {
        static Pool p;
        return p;
    }
    unsigned size() const { return unsigned(threads_.size()); }
    void run(std::function<void()> task) {
        {
            std::lock_guard lock(m_);
            tasks_.push_back(std::move(task));
        }
        cv_.notify_one();
    }
    ~Pool() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    Pool() {
        const unsigned n = std::min(kMaxWorkers, std::max(1u, std::thread::hardware_concurrency()));
        try {
            for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
        } catch (const std::system_error&) {
        }
    }
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
                if (stop_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

// Runs work(i) for i in [0, n) on the workers, at most `ahead` strips beyond the one take(i) has
// taken on this thread, in order; work(i) may use slot i % ahead. False when work or take failed.
constexpr size_t kAhead = size_t(kMaxWorkers) * 2;

template <class Work, class Take>
bool in_strips(size_t n, Work work, Take take) {
    Pool& pool = Pool::get();
    const unsigned workers = unsigned(std::min<size_t>(n, pool.size()));
    if (workers == 0) {
        bool ok = true;
        for (size_t i = 0; i < n && ok; ++i) ok = work(i) && take(i);
        return ok;
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<char> done(n, 0);
    size_t next = 0, taken = 0;
    unsigned running = workers;
    bool failed = false;
    auto run = [&] {
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return failed || next >= n || next < taken + kAhead; });
                if (failed || next >= n) break;
                i = next++;
            }
            bool ok = false;
            try {
                ok = work(i);
            } catch (const std::bad_alloc&) {
            }
            std::lock_guard lock(m);
            if (!ok) failed = true;
            done[i] = 1;
            cv.notify_all();
        }
        std::lock_guard lock(m);
        --running;
        cv.notify_all();
    };
    for (unsigned t = 0; t < workers; ++t) pool.run(run);
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return failed || done[i]; });
            if (failed) break;
        }
        ok = take(i);
        std::lock_guard lock(m);
        taken = i + 1;
        if (!ok) failed = true;
        cv.notify_all();
    }
    std::unique_lock lock(m);
    if (!ok) failed = true;
    ok = ok && !failed;
    failed = true;  // the workers stop
    cv.notify_all();
    cv.wait(lock, [&] { return running == 0; });
    return ok;
}

int strip_rows(size_t bytes_per_row) { return int(std::max<size_t>(1, kStripBytes / std::max<size_t>(bytes_per_row, 1))); }

// A buffer that keeps its memory and is not cleared when it grows.
struct Bytes {
    std::unique_ptr<uint8_t[]> p;
    size_t size = 0, cap = 0;
    void resize(size_t n) {
        if (n > cap) p.reset(new uint8_t[n]), cap = n;
        size = n;
    }
    uint8_t* data() { return p.get(); }
};

// Byte ranges of a strip known to repeat the byte a pixel before them all through (rows of paper).
using Runs = std::vector<std::pair<size_t, size_t>>;

struct Strip {
    Bytes raw, packed, general;
    std::vector<uint32_t> scratch;
    Runs runs;
    uLong adler = 1;
};

// The strips in flight, kept from layer to layer; one layer is encoded at a time.
std::mutex g_slots_mutex;
Strip g_slots[kAhead];

// Deflate that looks for one thing only: the bytes repeating those one pixel before (paper, flat
// colour, runs of black and white), written with the fixed codes. A page is mostly that; it costs
// a fraction of a general deflater's time and gives up little beside it.
class RunDeflater {
public:
    RunDeflater() {
        for (unsigned len = 3; len <= 258; ++len) {
            unsigned sym = 0, extra = 0, nextra = 0;
            for (unsigned i = 0; i < 29; ++i)
                if (len >= kLenBase[i] && (i == 28 || len < kLenBase[i + 1])) {
                    sym = 257 + i, nextra = kLenExtra[i], extra = len - kLenBase[i];
                    break;
                }
            if (len == 258) sym = 285, nextra = 0, extra = 0;
            unsigned code, bits;
            fixed_code(sym, code, bits);
            len_[len] = {reverse(code, bits) | (extra << bits), bits + nextra};
        }
        for (unsigned v = 0; v < 256; ++v) {
            unsigned code, bits;
            fixed_code(v, code, bits);
            lit_[v] = {reverse(code, bits), bits};
        }
    }

    // Raw deflate of data with matches at distance dist (1..4), ending on a byte boundary and not
    // the last block; out must hold data's size * 9 / 8 + 16 bytes. Within `known` (ascending,
    // apart) every byte is taken to repeat the one dist before, unread. Answers the bytes written.
    size_t run(const uint8_t* data, size_t n, unsigned dist, const Runs& known, uint8_t* out) const {
        Bits b{out};
        b.put(0b010, 3);  // not the last block, fixed codes
        // The distance's code: 0..3 for 1..4, no extra bits.
        const uint32_t dcode = reverse(dist - 1, 5);
        size_t i = 0;
        auto k = known.begin();
        while (i < n) {
            while (k != known.end() && k->second <= i) ++k;
            if (k != known.end() && i >= k->first + dist && k->second - i >= 3) {
                for (size_t left = k->second - i; left >= 3;) {
                    // No tail shorter than a match is left.
                    const size_t len = left <= 258 ? left : left - 258 < 3 ? left - 3 : 258;
                    b.put(len_[len].code, len_[len].bits);
                    b.put(dcode, 5);
                    i += len, left -= len;
                }
                continue;
            }
            const size_t run = i >= dist ? match(data + i, dist, std::min<size_t>(n - i, 258)) : 0;
            if (run >= 3) {
                b.put(len_[run].code, len_[run].bits);
                b.put(dcode, 5);
                i += run;
            } else {
                b.put(lit_[data[i]].code, lit_[data[i]].bits);
                ++i;
            }
        }
        b.put(0, 7);        // end of block
        b.put(0b000, 3);    // an empty stored block brings the stream to a byte boundary
        b.align();
        b.byte(0x00), b.byte(0x00), b.byte(0xFF), b.byte(0xFF);
        return size_t(b.p - out);
    }

private:
    struct Code {
        uint32_t code = 0, bits = 0;
    };
    struct Bits {
        uint8_t* p;
        uint64_t acc = 0;
        unsigned n = 0;
        // Whole 32-bit words go out at once; a code is at most 13 bits, so the rest stays below 45.
        void put(uint32_t v, unsigned bits) {
            acc |= uint64_t(v) << n;
            n += bits;
            if (n >= 32) {
                const uint8_t w[4] = {uint8_t(acc), uint8_t(acc >> 8), uint8_t(acc >> 16), uint8_t(acc >> 24)};
                std::memcpy(p, w, 4);
                p += 4, acc >>= 32, n -= 32;
            }
        }
        void align() {
            for (; n > 0; n = n > 8 ? n - 8 : 0) *p++ = uint8_t(acc), acc >>= 8;
            acc = 0;
        }
        void byte(uint8_t v) { *p++ = v; }
    };
    static constexpr unsigned kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr unsigned kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static uint64_t load8(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    // How many of the `most` bytes at p repeat those dist before them.
    static size_t match(const uint8_t* p, unsigned dist, size_t most) {
        size_t run = 0;
        for (; run + 8 <= most; run += 8)
            if (const uint64_t x = load8(p + run) ^ load8(p + run - dist))
                return run + size_t(std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x)) / 8;
        while (run < most && p[run] == p[run - dist]) ++run;
        return run;
    }
    static uint32_t reverse(uint32_t code, unsigned bits) {
        uint32_t r = 0;
        for (unsigned i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
        return r;
    }
    static void fixed_code(unsigned sym, unsigned& code, unsigned& bits) {
        if (sym < 144) code = 0x30 + sym, bits = 8;
        else if (sym < 256) code = 0x190 + sym - 144, bits = 9;
        else if (sym < 280) code = sym - 256, bits = 7;
        else code = 0xC0 + sym - 280, bits = 8;
    }
    Code len_[259];
    Code lit_[256];
};

const RunDeflater& run_deflater() {
    static const RunDeflater d;
    return d;
}

// zlib's fastest setting, one per worker thread for the thread's life: text repeats glyphs and the
// rows above, which runs of the pixel before do not find (a page of text came out at more than
// twice its size by runs alone).
struct GeneralDeflater {
    z_stream z{};
    bool ready = false;
    GeneralDeflater() { ready = deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~GeneralDeflater() {
        if (ready) deflateEnd(&z);
    }
    GeneralDeflater(const GeneralDeflater&) = delete;
    GeneralDeflater& operator=(const GeneralDeflater&) = delete;
    // Raw deflate of data, ending on a byte boundary and not the last block; false when zlib failed.
    bool run(Bytes& data, Bytes& out) {
        if (!ready || deflateReset(&z) != Z_OK) return false;
        out.resize(deflateBound(&z, uLong(data.size)) + 16);
        z.next_in = data.data();
        z.avail_in = uInt(data.size);
        z.next_out = out.data();
        z.avail_out = uInt(out.size);
        const int r = deflate(&z, Z_SYNC_FLUSH);
        if ((r != Z_OK && r != Z_BUF_ERROR) || z.avail_in != 0 || z.avail_out == 0) return false;
        out.size -= z.avail_out;
        return true;
    }
};

// A strip whose runs come to more than this share of its bytes is deflated by zlib as well: paper
// and flat colour pack far smaller and keep the runs' speed.
constexpr size_t kRunsShare = 16;

void deflate_strip(Strip& st, unsigned dist) {
    st.packed.resize(st.raw.size + st.raw.size / 8 + 16);
    st.packed.size = run_deflater().run(st.raw.data(), st.raw.size, dist, st.runs, st.packed.data());
    if (st.packed.size * kRunsShare <= st.raw.size) return;
    thread_local GeneralDeflater general;
    if (general.run(st.raw, st.general) && st.general.size < st.packed.size) std::swap(st.packed, st.general);
}

// The distance from a byte to the same byte of the pixel before.
unsigned pixel_bytes(ImageKind kind, MaskForm mask) {
    if (mask == MaskForm::alone || kind == ImageKind::bilevel) return 1;
    const unsigned n = kind == ImageKind::rgb ? 3 : 1;
    return mask == MaskForm::interleaved ? n + 1 : n;
}

}  // namespace

ImageKind layer_kind(const LayerRows& l, bool color, bool masked) {
    const int w = l.width(), h = l.height();
    const int rows = strip_rows(size_t(w) * 4);
    const size_t n = size_t((h + rows - 1) / rows);
    // Strips look on until one finds colour, the most any layer needs.
    std::atomic<int> kind{int(masked ? ImageKind::grey : ImageKind::bilevel)};
    const bool direct = l.xrgb && color;
    // The strips are looked at spread over the layer, not top down: colour anywhere is found early
    // and ends the look, which reads the layer's memory a second time.
    size_t step = std::max<size_t>(1, size_t(double(n) * 0.618));
    while (std::gcd(step, n) != 1) ++step;
    auto look = [&](size_t k) {
        const size_t i = k * step % n;
        std::vector<uint32_t> scratch(direct ? 0 : static_cast<size_t>(w));
        const int y0 = int(i) * rows, y1 = std::min(h, y0 + rows);
        int found = kind.load(std::memory_order_relaxed);
        for (int y = y0; y < y1 && found != int(ImageKind::rgb); ++y) {
            if (direct) {
                found = std::max(found, int(xrgb_kind(l.xrgb + y * l.xrgb_stride, w)));
            } else {
                const uint32_t* row = l.row(y, scratch.data());
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = paper_or(row[x]);
                    if (color && ((v >> 16) != (v & 0xFF) || ((v >> 8) & 0xFF) != (v & 0xFF))) {
                        found = int(ImageKind::rgb);
                        break;
                    }
                    if (found == int(ImageKind::bilevel)) {
                        const uint8_t g = grey_of(v, color);
                        if (g != 0 && g != 255) found = int(ImageKind::grey);
                    }
                }
            }
            if (y % 16 == 15) found = std::max(found, kind.load(std::memory_order_relaxed));
        }
        int seen = kind.load(std::memory_order_relaxed);
        while (found > seen && !kind.compare_exchange_weak(seen, found)) {
        }
        return true;
    };
    in_strips(n, look, [](size_t) { return true; });
    return ImageKind(kind.load());
}

bool encode_layer(const LayerRows& l, bool color, ImageKind kind, MaskForm mask,
                  const std::function<bool(const uint8_t*, size_t)>& out) {
    const int w = l.width(), h = l.height();
    const size_t bpr = row_bytes(w, kind, mask);
    const unsigned dist = pixel_bytes(kind, mask);
    const int rows = strip_rows(bpr);
    const size_t n = size_t((h + rows - 1) / rows);
    std::lock_guard slots(g_slots_mutex);
    const bool direct = l.xrgb && color && mask == MaskForm::none;
    auto work = [&](size_t i) {
        Strip& st = g_slots[i % kAhead];
        st.scratch.resize(size_t(w));
        const int y0 = int(i) * rows, y1 = std::min(h, y0 + rows);
        st.raw.resize(bpr * size_t(y1 - y0));
        st.runs.clear();
        for (int y = y0; y < y1; ++y) {
            const size_t at = bpr * size_t(y - y0);
            uint8_t* out = st.raw.data() + at;
            const uint8_t* src = direct ? l.xrgb + y * l.xrgb_stride : nullptr;
            if (src && xrgb_paper(src, w)) {
                // A row of paper, which most of a page is, needs no converting nor looking at again.
                paper_row(w, kind, out);
                if (kind == ImageKind::bilevel && w % 8)
                    continue;  // its last byte ends in padding, not in paper
                if (!st.runs.empty() && st.runs.back().second == at)
                    st.runs.back().second = at + bpr;
                else
                    st.runs.emplace_back(at, at + bpr);
            } else if (src) {
                convert_xrgb(src, w, kind, out);
            } else {
                convert_row(l.row(y, st.scratch.data()), w, color, kind, mask, out);
            }
        }
        st.adler = libdeflate_adler32(1, st.raw.data(), st.raw.size);
        deflate_strip(st, dist);
        return true;
    };
    // A zlib header for the fastest setting, then the strips, an empty last block and the checksum
    // of everything.
    static const uint8_t kHead[2] = {0x78, 0x01};
    if (!out(kHead, 2)) return false;
    uLong adler = 1;
    auto take = [&](size_t i) {
        Strip& st = g_slots[i % kAhead];
        adler = adler32_combine(adler, st.adler, z_off_t(st.raw.size));
        return out(st.packed.data(), st.packed.size);
    };
    if (!in_strips(n, work, take)) return false;
    const uint8_t tail[6] = {0x03, 0x00, uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    return out(tail, sizeof tail);
}

}  // namespace vxwin::print
