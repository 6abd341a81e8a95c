// Saving a file beside the one it replaces, shared by the text drivers and the editor.
#include "savefile.h"

#include "vxk/files.h"
#include "vxk/status.h"
#include "vxwin/files.h"

int32_t td_write_file(const char* fspec, const std::string& bytes, bool* created)
{
    const std::string beside = std::string(fspec) + ".$$$";
    int fh = -1;
    int32_t r = fim_bfcreate(beside.c_str(), 0, &fh, 0);
    if (created)
        *created = r >= 0;
    if (r < 0)
        return r;
    r = bytes.empty() ? 0 : fim_fwrite(fh, uint32_t(bytes.size()), bytes.data());
    const int32_t rc = fim_fclose(fh);
    if (r >= 0 && rc < 0)
        r = rc;
    if (r >= 0 && !MoveFileExA(beside.c_str(), fspec, MOVEFILE_REPLACE_EXISTING))
        r = fim_status(-1);
    if (r < 0)
        fim_fdelete(beside.c_str());
    return r < 0 ? r : 0;
}

