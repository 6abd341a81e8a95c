// The Ami Pro driver: import only.

#include "amiread.h"
#include "amires.h"
#include "importonly.h"

namespace {
// Connects ami_head and ami_import to the import-only driver for files with the extension SAM; the
// lambda discards the Progress argument because ami_import takes none.
const char* const kExtensions[] = {"SAM"};
}  // namespace

const ImportOnly td_import_only{0x00414D49,  // 'AMI'
                                kExtensions,
                                1,
                                IDS_TIMPORT,
                                IDS_IMPORTING,
                                140,
                                ami_head,
                                [](const FileBytes& in, TextSink& out, Progress*) { return ami_import(in, out); }};
