/*
 * Moves text between a file and a frame, around callables that the driver supplies. An import
 * reads the whole file into memory, lets head accept or refuse it, obtains a destination handle
 * and offset, and only then has read fill the TextSink that is pasted there. An export settles the
 * range, has write build the complete output in a string, and touches the disk last, so a failed
 * writer leaves the target file alone.
 */
#pragma once
// The templates of textdrv.h: the import and export paths around a driver's reader or writer.

#include <algorithm>
#include <type_traits>

#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/memory.h"
#include "vxk/drvdlg.h"
#include "vxk/screen.h"

template <class Head, class Read>
int32_t td_import(FRD* frd, const char* fspec, Head head, Read read, const PasteWay& way)
{
    std::string bytes;
    int32_t r = td_read_file(fspec, &bytes);
    if (r < 0)
        return onError(r, 0, nullptr);
    const FileBytes in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    if ((r = head(in)) != 0)
        return r;
    int32_t hdst = 0, insoff = 0;
    if ((r = xmd_timport(frd->hfrh, &hdst, &insoff, 0)) != 0)
        return r < 0 ? TD_FAILED : TD_CANCEL;
    TextSink out;
    if ((r = out.create()) < 0)
        return onError(r, 0, nullptr);
    r = read(in, out);
    if (r == TD_CANCEL || r == TD_FAILED)
        return r;
    if (r < 0)
        return onError(r, 0, nullptr);
    return td_paste(frd, hdst, insoff, out, way);
}

template <class Write>
int32_t td_export(FRD* frd, const char* fspec, Write write, int create_alert)
{
    int32_t htxt = 0;
    uint32_t start = 0, end = 0;
    int32_t r = td_export_range(frd, &htxt, &start, &end);
    if (r != 0)
        return r;
    std::string bytes;
    {
        uint8_t* p = nullptr;
        uint32_t size = 0, off = 0;
        if ((r = x_txtinfo(htxt, &p, &size, &off, 0)) < 0)
            return onError(r, 0, nullptr);
        // Start is cut to the text size first and end is then held between the two, so start <=
        // end <= size: with size 100, a range of 120 to 90 becomes the empty 100 to 100.
        start = std::min(start, size);
        end = std::min(std::max(start, end), size);
        try {
            // Writers that read the text's styles take its handle first.
            if constexpr (std::is_invocable_v<Write, int32_t, const uint8_t*, uint32_t, uint32_t, std::string*>)
                r = write(htxt, p, start, end, &bytes);
            else
                r = write(p, start, end, &bytes);
        } catch (...) {
            emm_eread(htxt);
            throw;
        }
        emm_eread(htxt);
    }
    if (r == TD_CANCEL || r == TD_FAILED)
        return r;
    if (r < 0)
        return onError(r, 0, nullptr);
    bool created = false;
    if ((r = td_write_file(fspec, bytes, &created)) < 0) {
        // A negative create_alert leaves a file that could not be created to onError like other
        // write errors.
        if (!created && create_alert >= 0) {
            usi_mset(USI_ARROW);
            mst_alert(create_alert);
            return TD_FAILED;
        }
        return onError(r, 0, nullptr);
    }
    return TD_DONE;
}
