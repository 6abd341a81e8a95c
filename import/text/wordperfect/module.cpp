// The WordPerfect driver: import only.

#include "importonly.h"
#include "wpread.h"
#include "wpres.h"

namespace {
const char* const kExtensions[] = {"WP*", "", "DOC"};
}  // namespace

const ImportOnly td_import_only{0x13076805, kExtensions, 3, IDS_TIMPORT, IDS_IMPORTING, 140, wp_head, wp_import};
