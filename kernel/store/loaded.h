#pragma once
// Loading store trees, shared by the container and the document files. Not part of the kernel's
// public interface.

#include <cstdint>

namespace vxk_store {

// Frees the loaded objects of pair table httab (untranslated yet) that its root does not reach
// through what saving follows, and takes them out of the table, so that translation drops every
// handle naming them. 0 or a memory-manager code.
int32_t drop_unreached(int32_t httab);
// After translation: owner lists of shared objects as the file left them (owners outside the file
// gone) are made whole again: null owners dropped, the first owner in `own`, and a list with a
// single owner dissolved into its object.
int32_t rm_inv_sbl(int32_t httab);

}  // namespace vxk_store
