#pragma once
// Document and list files: loading a document, page, layout or resource list (colours, planes,
// styles, text macros) saved by the program, with its fonts.

#include <cstdint>

// Loads file pfspec of file type dtype into a new tree *phdoc. flags bit 0: interactive (alerts
// and the font loading dialog may show). presvd, when given, receives the header's reserved word.
// With a null pfspec, *phdoc receives the font-name list of the document being loaded (0 when no
// load is going on).
int32_t dem_load(char* pfspec, int16_t dtype, uint16_t flags, int32_t* phdoc, int32_t* presvd);
