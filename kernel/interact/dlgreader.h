#pragma once
// Reading dialog templates (DLGTEMPLATE, DLGTEMPLATEEX and their items) as the resource
// compiler lays them out: little-endian words, UTF-16 strings, items on 4-byte boundaries.

#include <cstdint>
#include <string>

#include "vxwin/strings.h"

namespace vxk_dlg {

// Bounded reads of a template; a read past the end fails the whole parse.
class Reader {
public:
    Reader(const uint8_t* p, size_t size) : p_(p), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    uint16_t u16()
    {
        if (!need(2))
            return 0;
        uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    void skip(size_t n)
    {
        if (need(n))
            pos_ += n;
    }
    void align4() { skip((4 - pos_ % 4) % 4); }
    std::u16string sz()
    {
        std::u16string s;
        for (uint16_t c = u16(); ok_ && c != 0; c = u16())
            s += static_cast<char16_t>(c);
        return s;
    }
    // A string or an ordinal (0xFFFF and a number); answers the ordinal, 0 for a string.
    uint16_t sz_or_ord(std::u16string* s)
    {
        if (!need(2))
            return 0;
        const uint16_t first = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        if (first == 0xFFFF) {
            pos_ += 2;
            return u16();
        }
        std::u16string text = sz();
        if (s)
            *s = std::move(text);
        return 0;
    }

private:
    bool need(size_t n)
    {
        if (!ok_ || size_ - pos_ < n)
            ok_ = false;
        return ok_;
    }
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// A template's UTF-16 text in code page 1252.
inline std::string narrow(const std::u16string& s)
{
    std::string out(s.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(s.data()), static_cast<int>(s.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace vxk_dlg
