#pragma once
// Access to memory blocks inside the kernel: one block for the length of one operation, with
// bounded reads and writes of the fields and lists that records keep at byte offsets.

#include <cstdint>
#include <cstring>
#include <new>

#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace vxk_store {

// Two handles name the same block when their slots agree; the two low bits select nothing.
inline bool same_handle(int32_t a, int32_t b) { return a != 0 && b != 0 && (a >> 2) == (b >> 2); }

// A handle as stored in records and lists.
inline int32_t stored(int32_t h) { return h | 2; }

// The value of type T at p, whatever p's alignment.
template <class T>
T load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { close(); }

    // Takes the lock when the block is unlocked; otherwise, unless `strict`, works inside the
    // lock its holder keeps (nested access). Memory-manager codes.
    int32_t open(int32_t h, bool write, bool strict = false)
    {
        close();
        if (h == 0)
            return EMM_ENULL;
        void* p = nullptr;
        int32_t r = write ? emm_write(h | 2, &p, &size_) : emm_read(h | 2, &p, &size_);
        took_ = r == EMM_OK;
        if (r == EMM_ELOCK && !strict)
            r = write ? emm_write(h & ~2, &p, &size_) : emm_read(h & ~2, &p, &size_);
        if (r < 0)
            return r;
        h_ = h | 2;
        write_ = write;
        p_ = static_cast<uint8_t*>(p);
        return EMM_OK;
    }

    // Releases a lock this object took; nested access leaves the holder's lock alone.
    void close()
    {
        if (took_)
            write_ ? emm_ewrite(h_) : emm_eread(h_);
        took_ = false;
        h_ = 0;
        p_ = nullptr;
        size_ = 0;
    }

    int32_t handle() const { return h_; }
    uint8_t* p() const { return p_; }
    uint32_t size() const { return size_; }
    GSH* gsh() const { return reinterpret_cast<GSH*>(p_); }
    template <class T>
    T* as() const
    {
        return reinterpret_cast<T*>(p_);
    }

    // Whether len bytes from off lie inside the block.
    bool has(uint64_t off, uint64_t len) const { return off + len <= size_; }

    uint32_t u32(uint32_t off) const { return load<uint32_t>(p_ + off); }
    int32_t i32(uint32_t off) const { return static_cast<int32_t>(u32(off)); }
    void set_u32(uint32_t off, uint32_t v) { std::memcpy(p_ + off, &v, 4); }
    void set_i32(uint32_t off, int32_t v) { set_u32(off, static_cast<uint32_t>(v)); }

    // Inserts n zero bytes at off; the block may move.
    int32_t insert(uint32_t off, uint32_t n)
    {
        void* p = nullptr;
        return refresh(emm_ins(h_, off, n, &p));
    }
    // Removes n bytes at off; never moves the block.
    int32_t remove(uint32_t off, uint32_t n)
    {
        return refresh(emm_del(h_, off, n));
    }
    // Sets the size; growth is zero-filled and may move the block.
    int32_t resize(uint32_t n)
    {
        void* p = nullptr;
        return refresh(emm_resz(h_, n, &p));
    }

private:
    int32_t refresh(int32_t r)
    {
        if (r < 0)
            return r;
        void* p = nullptr;
        emm_info(h_, 0, &p, &size_, nullptr);
        p_ = static_cast<uint8_t*>(p);
        return r;
    }

    int32_t h_ = 0;
    bool took_ = false;
    bool write_ = false;
    uint8_t* p_ = nullptr;
    uint32_t size_ = 0;
};

// The header of an object, whatever its lock state.
inline int32_t read_gsh(int32_t h, GSH* g)
{
    if (h == 0)
        return EMM_ENULL;
    return emm_get(h, 0, sizeof(GSH), g);
}

// Opens h as an object of record kind `kind` with at least `size` bytes; -20 for anything else.
inline int32_t open_record(Block& b, int32_t h, uint8_t kind, uint32_t size, bool write)
{
    int32_t r = b.open(h, write);
    if (r == 0 && (!b.has(0, size) || b.gsh()->type != kind))
        r = DSM_EKIND;
    return r;
}

// Runs f; an allocation failure inside becomes -4, so that no exception leaves the kernel.
template <class F>
int32_t guarded(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}

}  // namespace vxk_store
