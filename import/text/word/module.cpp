// The Word for Windows driver: import only.

#include "importonly.h"
#include "wordread.h"
#include "wordres.h"

namespace {
const char* const kExtensions[] = {"DOC"};
}  // namespace

const ImportOnly td_import_only{0x13076804, kExtensions, 1, IDS_TIMPORT, IDS_IMPORTING, 200, word_head, word_import};
