#pragma once
// HP-GL plot files turned into path objects: the tokenizer, the extent scan and the interpreter
// of the commands the driver takes, building through the vector-object builder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hpgl {

constexpr int32_t kAbort = -100;
constexpr int32_t kUnknown = -1;  // a mnemonic the interpreter does not know
constexpr size_t kTokenLen = 100;

// The file in memory, read through a position.
struct Source {
    const uint8_t* p = nullptr;
    size_t size = 0;
    size_t pos = 0;
    uint8_t terminator = 3;  // of labels, set by DT
    int32_t shown = -1;      // the meter's last percentage
    char more[2] = {};       // a long coordinate list goes on with this mnemonic
};

// What a long run reports and asks: the meter in percent, and whether the user stops it.
struct Hooks {
    std::function<void(int32_t)> meter;
    std::function<bool()> abort;
};

// The next command into token (its mnemonic in the first two characters, a blank for a
// one-letter one, then its parameters): the count of numbers, -1 at the end of the commands (the
// buffer's end, a character no command starts with, a number that does not fit a token of 100
// characters), kAbort. A long list of coordinates comes in several tokens of whole pairs.
int32_t get_next(Source& src, char* token, uint8_t pass, const Hooks& hooks);
// Parameter n (from 0) of a token: 0 when missing.
int32_t get_num(const char* token, int n);
double get_fnum(const char* token, int n);
// Direction of (dx, dy) in whole degrees, 0 along +x, 90 along +y.
int16_t find_angle(int32_t dx, int32_t dy);

struct Extent {
    int32_t minx = 16384, miny = 16384, maxx = -16384, maxy = -16384;
};
// The extent scan over the whole buffer (rewound after): 0 or kAbort.
int32_t GetPictureSize(Source& src, Extent& e, const Hooks& hooks);

// The colours of the eight pens, as colour indices (0 black .. 7 brown).
using PenTable = uint8_t[8];

struct Drawing {
    std::vector<uint8_t> objects;  // the packed list, ending with the word 255
    uint32_t bestw = 0;            // natural size in base units (0.1 micrometre)
    uint32_t besth = 0;
};
// Scans and converts the buffer: 0, kUnknown for a mnemonic outside the command table, kAbort, or
// a status of the builder. Nothing is left open.
int32_t convert(Source& src, const PenTable pens, const Hooks& hooks, Drawing& out);

}  // namespace hpgl
