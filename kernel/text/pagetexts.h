#pragma once
// The texts shown on a page, each once, with the frame each was first found through.

#include <cstdint>
#include <vector>

namespace vxk_text {

struct PageText {
    int32_t htxt;
    int32_t hfrh;
};

// Adds the texts of the text frames of sub-page hsub, groups included, that the list does not hold
// yet; with `stories` only those of frames whose data has subtype 1. 0 or an error.
int32_t page_texts(int32_t hsub, bool stories, std::vector<PageText>* list);

}  // namespace vxk_text
