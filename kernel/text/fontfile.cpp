// Bounded reading of font files.

#include "text/fontint.h"

#include <cstring>

#include "text/walk.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"

namespace vxk_font {

// Serves bytes and big-endian integers from an open file through one 4096-byte window. The integer
// readers go through read, which copies from the window and calls fill when the position lies
// outside it. A successful open must come first, since seek and read refuse without a handle.
FontFile::~FontFile()
{
    if (h_)
        CloseHandle(h_);
}

bool FontFile::open(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD low = GetFileSize(h, &high);
    if (low == INVALID_FILE_SIZE && high == 0) {
        CloseHandle(h);
        return false;
    }
    h_ = h;
    // Font files beyond 4 GB are read as far as 32-bit offsets reach.
    size_ = high ? 0xFFFFFFFFu : low;
    pos_ = buf_at_ = buf_len_ = 0;
    return true;
}

bool FontFile::seek(uint32_t off)
{
    // An offset equal to the size is accepted and leaves nothing to read.
    if (!h_ || off > size_)
        return false;
    pos_ = off;
    return true;
}

bool FontFile::fill(uint32_t at)
{
    if (SetFilePointer(h_, static_cast<LONG>(at), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    uint32_t want = size_ - at < sizeof buf_ ? size_ - at : uint32_t(sizeof buf_);
    DWORD got = 0;
    if (!ReadFile(h_, buf_, want, &got, nullptr))
        return false;
    buf_at_ = at;
    buf_len_ = got;
    return true;
}

bool FontFile::read(void* buf, uint32_t n)
{
    // Comparing with left() avoids the overflow that pos_ + n could have.
    if (!h_ || n > left())
        return false;
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t at = pos_;
    while (n) {
        if (at < buf_at_ || at >= buf_at_ + buf_len_) {
            // An empty window would make k zero and the loop endless.
            if (!fill(at) || buf_len_ == 0)
                return false;
        }
        // With a full window at 0, four bytes from 4094 take two here, then two after a refill at
        // 4096.
        uint32_t k = buf_at_ + buf_len_ - at;
        if (k > n)
            k = n;
        std::memcpy(out, buf_ + (at - buf_at_), k);
        out += k;
        at += k;
        n -= k;
    }
    // Moved only now, so a failed read keeps the old position, though buf may be partly written.
    pos_ = at;
    return true;
}

bool FontFile::u16(uint16_t& v)
{
    uint8_t b[2];
    if (!read(b, 2))
        return false;
    v = static_cast<uint16_t>(vxk_text::be16(b));
    return true;
}

bool FontFile::i16(int16_t& v)
{
    uint16_t u;
    if (!u16(u))
        return false;
    v = static_cast<int16_t>(u);
    return true;
}

bool FontFile::u32(uint32_t& v)
{
    uint8_t b[4];
    if (!read(b, 4))
        return false;
    v = vxk_text::be32(b);
    return true;
}

}  // namespace vxk_font
