#pragma once
// Shared by the font tests: the checked-in fixture font (a face of our own made by
// data/make_fixture_font.py), the installed Liberation Sans, a font manager started afresh for
// every test, and font objects assembled byte by byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../store/tests/fixture.h"
#include "vxk/font.h"
#include "vxk/ttf.h"
#include "vxtest/support.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"

namespace fx {

inline const std::string kFixture = std::string(VX_TEST_DATA_DIR) + "/fixture.ttf";
inline const char* const kFixtureFace = "Velmora Fixture";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The face the platform chooses for a name: the name itself only while some file provides it.
inline std::string face_for(const char* name)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(dc, f);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return face;
}

// Big-endian pieces of test files.
inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline uint32_t rd_be16(const std::string& d, size_t at) { return uint32_t(uint8_t(d[at])) << 8 | uint8_t(d[at + 1]); }
inline uint32_t rd_be32(const std::string& d, size_t at) { return rd_be16(d, at) << 16 | rd_be16(d, at + 2); }

// Directory entry offset of a table of a font file, or 0.
inline size_t table_entry(const std::string& font, const char tag[4])
{
    for (size_t i = 0, n = rd_be16(font, 4); i < n; ++i)
        if (font.compare(12 + 16 * i, 4, tag, 4) == 0)
            return 12 + 16 * i;
    return 0;
}

template <class T>
std::string bytes_of_value(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A font object of the given record, tables and names, as the font manager lays it out.
inline int32_t font_object(FNT f, const std::string& tables, const std::string& names = std::string("Face\0file\0", 10))
{
    f.hd.type = RK_FNT;
    f.hd.stype = 1;
    f.anoff = uint32_t(sizeof(FNT) + tables.size());
    std::string all = bytes_of_value(f) + tables + names;
    int32_t h = vxt::make(RK_FNT);
    EXPECT_GE(emm_resz(h, uint32_t(all.size()), nullptr), 0);
    EXPECT_EQ(emm_put(h, 0, uint32_t(all.size()), all.data()), 0);
    return h;
}

// A fresh memory manager and empty registration lists for every test; whatever a test registered
// is removed afterwards.
class FontTest : public vxt::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        MMPB* mm = set_mmpb();
        mm->rawconv = 0;
        mm->hfntlst = mm->hfnalst = 0;
        ttf_init(nullptr);
        fnt_init();
    }
    void TearDown() override
    {
        ttf_close();
        StoreTest::TearDown();
    }

    // fnt_load on a copy of the path in a buffer of 260 characters, which the call may rewrite.
    int32_t load(const std::string& path, int32_t* ph, uint16_t flags = 0, std::string* prewritten = nullptr)
    {
        char buf[260] = {};
        std::strncpy(buf, path.c_str(), sizeof buf - 1);
        int32_t r = fnt_load(buf, flags, ph, nullptr);
        if (prewritten)
            *prewritten = buf;
        return r;
    }
};

}  // namespace fx
