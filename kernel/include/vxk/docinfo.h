#pragma once
// Document information: a title, a project, the creator and the last modifier, kept in the
// document as module data with id DNF_ID and saved and loaded with it.

#include <cstdint>

// The texts of the information block, each zero-terminated.
struct DOCINF {
    char title[80];
    char project[80];
    char creator[80];
    char modifier[80];
};
static_assert(sizeof(DOCINF) == 320);

// Module id of the information block (the bytes in memory read "DINF"); the block is an XMD
// record followed by a DOCINF.
constexpr int32_t DNF_ID = 0x464E4944;

// The document's title into dst (260 characters), or its file name when the title is empty or
// the document has no information block.
int32_t dnf_doctitle(int32_t hdoc, char* dst);
