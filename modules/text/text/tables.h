#pragma once
// Reading the module's memory blocks: a read lock held for a scope, and the entries of the
// use-counted tables.

#include <cstdint>
#include <cstring>
#include <vector>

#include "vxk/memory.h"
#include "vxk/text.h"

namespace ltx {

// A block locked for reading while the object lives.
class Locked {
public:
    explicit Locked(int32_t h) : h_(h) { r_ = h ? emm_read(h, &p_, &n_) : EMM_ENULL; }
    ~Locked()
    {
        if (r_ >= 0)
            emm_eread(h_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    int32_t status() const { return r_ < 0 ? r_ : 0; }
    const uint8_t* data() const { return static_cast<const uint8_t*>(p_); }
    uint32_t size() const { return n_; }
    // Whether n bytes from off lie inside the block.
    bool has(uint64_t off, uint64_t n) const { return r_ >= 0 && off + n <= n_; }
    template <class T>
    T at(uint32_t off) const
    {
        T v;
        std::memcpy(&v, data() + off, sizeof v);
        return v;
    }

private:
    int32_t h_;
    int32_t r_;
    void* p_ = nullptr;
    uint32_t n_ = 0;
};

// A text's stream locked for reading while the object lives.
class TextLock {
public:
    explicit TextLock(int32_t htxt) : h_(htxt) { r_ = x_txtinfo(htxt, &p_, &n_, &off_, 0); }
    ~TextLock()
    {
        if (r_ >= 0)
            emm_eread(h_);
    }
    TextLock(const TextLock&) = delete;
    TextLock& operator=(const TextLock&) = delete;
    int32_t status() const { return r_ < 0 ? r_ : 0; }
    const uint8_t* data() const { return p_; }
    uint32_t size() const { return n_; }
    uint32_t offset() const { return off_; }

private:
    int32_t h_;
    int32_t r_;
    uint8_t* p_ = nullptr;
    uint32_t n_ = 0, off_ = 0;
};

// Values kept most significant byte first, as control codes hold them.
inline uint16_t get_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline int32_t get_be32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
inline void put_be16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put_be32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u >> 24);
    p[1] = uint8_t(u >> 16);
    p[2] = uint8_t(u >> 8);
    p[3] = uint8_t(u);
}

// The bytes of block h.
inline int32_t bytes_of(int32_t h, std::vector<uint8_t>* out)
{
    const Locked b(h);
    if (b.status() < 0)
        return b.status();
    out->assign(b.data(), b.data() + b.size());
    return 0;
}

// Number of entries of a use-counted table of esize-byte entries.
inline int32_t entries(int32_t h, uint32_t esize, uint32_t* pn)
{
    uint32_t size = 0;
    const int32_t r = emm_size(h, &size);
    if (r < 0)
        return r;
    if (size < 4)
        return -22;
    *pn = (size - 4) / esize;
    return 0;
}

template <class E>
int32_t entry(int32_t h, uint32_t idx, E* pe)
{
    return emm_get(h, idx * uint32_t(sizeof(E)), sizeof(E), pe);
}

// Every entry of a table.
template <class E>
int32_t all(int32_t h, std::vector<E>* out)
{
    uint32_t n = 0;
    int32_t r = entries(h, sizeof(E), &n);
    out->assign(r < 0 ? 0 : n, E{});
    for (uint32_t i = 0; r >= 0 && i < n; ++i)
        r = entry(h, i, &(*out)[i]);
    return r < 0 ? r : 0;
}

}  // namespace ltx
