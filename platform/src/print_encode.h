#pragma once
// The pixels of a printed layer as the page writers put them in their files: the least kind of
// image that shows every pixel as drawn (black and white, grey or colour), converted once, strip by
// strip, and compressed into one zlib stream by worker threads.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "print_internal.h"

namespace vxwin::print {

enum class ImageKind { bilevel, grey, rgb };

// What the rows of an encoded image hold beside the pixels.
enum class MaskForm {
    none,         // the pixels only; unpainted ones are paper
    interleaved,  // before each pixel a mask sample of the pixels' depth: all ones where unpainted
    alone,        // no pixels, one bit a pixel: 1 where unpainted
};

// The kind a layer needs: with colour false the page is grey (each pixel's luminance), and a
// masked layer is at least grey, since its mask takes the pixels' depth.
ImageKind layer_kind(const LayerRows& rows, bool color, bool masked);

// Encodes the rows as one zlib stream of kind (and mask form); `out` takes its bytes in order,
// false from it stops the encoding. False when out refused or memory ran short.
bool encode_layer(const LayerRows& rows, bool color, ImageKind kind, MaskForm mask,
                  const std::function<bool(const uint8_t*, size_t)>& out);

}  // namespace vxwin::print
