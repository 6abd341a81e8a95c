#pragma once
// What a driver that only imports tells the shared entry (common/importonly.cpp, built into it).

#include "textdrv.h"

struct ImportOnly {
    uint32_t id;              // provisional module id, until the version gate has passed
    const char* const* exts;  // the file selector's extensions
    int16_t next;
    uint16_t title;                        // string id of the file selector's title
    uint16_t status;                       // string id of the status text while reading
    int16_t status_width;                  // of the status text field
    int32_t (*head)(const FileBytes& in);  // 0, or TD_FAILED after the driver's alert
    int32_t (*read)(const FileBytes& in, TextSink& out, Progress* progress);
};

// Defined by each import-only driver.
extern const ImportOnly td_import_only;
