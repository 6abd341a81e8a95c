#pragma once
// A colour of the document's colour list given by its CYMK ink amounts, for drawing on plates.

#include <gtest/gtest.h>

#include <cstdint>

#include "vxk/document.h"

namespace listink {

// Amounts 0..255 in plate order: cyan, yellow, magenta, black.
inline RDEF cymk(const char* name, uint8_t cyan, uint8_t yellow, uint8_t magenta, uint8_t black)
{
    NEWCOL c{};
    c.fg.system = 3;
    // Stored as black, cyan, yellow, magenta.
    c.fg.cd.bytes[0] = black;
    c.fg.cd.bytes[1] = cyan;
    c.fg.cd.bytes[2] = yellow;
    c.fg.cd.bytes[3] = magenta;
    RDEF r{};
    EXPECT_EQ(dom_colfind(&c, name, 0, &r), 0) << name;
    return r;
}

}  // namespace listink
