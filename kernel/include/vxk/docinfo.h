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

// Size of the module-data object that holds the block: the XMD record, then the DOCINF.
constexpr uint32_t DNF_SIZE = 352;

// A document handle of 0 means the current document (-21 when there is none).

// Makes sure the document has an information block; 0 or a negative status.
int32_t dnf_create(int32_t hdoc);
// The same, and the modifier becomes the user logged on; called before every save.
int32_t dnf_update(int32_t hdoc);
// "Document Information": OK keeps the edited title and project. -21 without a document, else 0.
int32_t dnf_edit(int32_t hdoc);
// The document's title into dst (260 characters), or its file name when the title is empty or
// the document has no information block.
int32_t dnf_doctitle(int32_t hdoc, char* dst);
// The creator into dst (80 characters); an empty text and 0 when there is no block.
int32_t dnf_doccreator(int32_t hdoc, char* dst);
