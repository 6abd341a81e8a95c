#pragma once
// The bookkeeping of the "Modules" dialog over the module list and its display order; not part of
// the kernel's public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxk_modlist {

// Cuts display position pos out of the display order `use` (list indexes) and answers the list
// index it showed, which the caller removes from the module list: every position that showed a
// later list index then shows one less, and every pending position after pos moves up by one.
// -1 when pos is outside the order.
int32_t cut_position(std::vector<int32_t>& use, int32_t pos, std::vector<int32_t>& pending);

// Where each of nfiles chosen files goes when they replace the selected positions (in display
// order): the next selected position for each file while one is left, -1 (appended) after.
std::vector<int32_t> replace_plan(std::vector<int32_t> selected, size_t nfiles);

}  // namespace vxk_modlist
