#pragma once
// Loading store trees, shared by the container and the document files. Not part of the kernel's
// public interface.

#include <cstdint>

namespace vxk_store {

// Frees the loaded objects of pair table httab (untranslated yet) that its root does not reach
// through what saving follows, and takes them out of the table, so that translation drops every
// handle naming them. 0 or a memory-manager code.
int32_t drop_unreached(int32_t httab);
// After a file of another version has been converted and translated: every record that hroot
// reaches checked as a file of this version is on loading (kind, size, texts, styles, geometry),
// and the tree checked to be deletable. On failure (-25 or a memory-manager code) every record it
// reached has been released and hroot is gone. With the conversion's pair table httab, the loaded
// records the tree does not reach are released as well (on success too) and taken out of it.
int32_t check_converted(int32_t hroot, int32_t httab = 0);
// After translation: every text-flow chain of the tree below hroot made to agree. A link that the
// frame it names does not hold back (its object was not in the file, or names another frame) is
// cut on both sides, and a chain that comes back on itself is opened; each part is a chain of its
// own, a text that parts share staying with the part that shows its start, the others getting
// copies from where they showed it on, set anew. 0 or a store or memory-manager code.
int32_t mend_chains(int32_t hroot);

// The farthest a stored position may lie from its origin and the longest a stored length may be,
// in base units: the largest paper side (420 mm) 32 times over at 0.1 micrometre. Sums of a few
// such values, turned about a frame's centre, stay well inside 32 bits.
constexpr int32_t kPageReach = 134400000;
// The geometry of loaded object h (before translation) checked against kPageReach: 0, or -25 for
// a frame, line, raster area, layout or other record that no page can hold. A cached area beyond
// it is cleared to be computed again; formatted lines beyond it are dropped and marked to be set
// again.
int32_t check_geometry(int32_t h);

}  // namespace vxk_store
