#pragma once
// The lengths inside formatted lines (LDS), walked for whoever reads or changes them: the
// base-measure conversion and the check of a loaded document.

#include <cstdint>

#include "access.h"

namespace vxk_store {

// Told of each length of a record, by the byte offset of its 32-bit field in the block.
class LineLengths {
public:
    virtual ~LineLengths() = default;
    // The descriptor of a line (LDSD) at `at`, before its entries.
    virtual void line(Block& b, uint32_t at) = 0;
    // The next of the nchars + 1 x-differences of the line.
    virtual void step(Block& b, uint32_t at) = 0;
    // A vertical move of the font box's top.
    virtual void move(Block& b, uint32_t at) = 0;
    // Two extents: those of the next element, or the box of a drop capital.
    virtual void extents(Block& b, uint32_t at) = 0;
};

// Walks the line blocks behind the LDS header, each a descriptor and its entries occupying the
// descriptor's `offset` bytes. 1, or -25 when a block or an entry does not fit.
int32_t walk_lines(Block& b, LineLengths& v);

}  // namespace vxk_store
