#pragma once
// Page records shared inside the kernel.

#include <cstdint>
#include <vector>

#include "vxk/records.h"

// A copy of a page record; -20 when the object is no page.
int32_t read_page(int32_t hpgh, PGH* pg);
// The first sub-page of a page: the first entry of its own handle list; -21 when it has none.
int32_t first_subpage(int32_t hpgh, int32_t* psub);
// The name a master page's sub-page keeps behind its frame list (at most 259 characters).
int32_t page_name(int32_t hspgh, char* pname);
// The page size a page layout (PLO) gives: its user size, or its paper format's size unless the
// format is -1, exchanged for a landscape layout.
int32_t plo_size(int32_t hplo, uint32_t* pw, uint32_t* ph);
// The inline handle list of a page (its sub-pages), a sub-page (its frames) or a frame (its data
// records, or a group's members); -20 for other objects, -25 for a list that runs past its block.
int32_t inline_list(int32_t h, std::vector<int32_t>* out);
