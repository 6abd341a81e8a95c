// The private formats travel as document files: written to a temporary file of a unique name in
// the temp folder and read back whole, or a block written to one and loaded. The file goes on every
// path.

#include <cstring>
#include <string>

#include "clipboard.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/tree.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace clip {
namespace {

constexpr int32_t kNoFile = -1;  // no temporary file to be had; see fim_status

// GetTempFileNameA with a unique number of 0 creates the empty file while choosing its name, so
// there is a file to delete from construction on. An empty name_ means failure.
class TempFile {
public:
    TempFile()
    {
        char dir[MAX_PATH] = "";
        // With too small a buffer GetTempPathA returns the length it needs, so a result of sizeof
        // dir or more means that dir holds no path.
        const DWORD n = GetTempPathA(sizeof dir, dir);
        if (n == 0 || n >= sizeof dir || !GetTempFileNameA(dir, "VXC", 0, name_))
            name_[0] = '\0';
    }
    ~TempFile()
    {
        if (name_[0])
            DeleteFileA(name_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool ok() const { return name_[0] != '\0'; }
    char* name() { return name_; }

private:
    char name_[MAX_PATH];
};

// An empty file gives 0 and leaves bytes as it was; the file is closed whether or not the read
// succeeded.
int32_t read_whole(char* path, std::string* bytes)
{
    int fh = -1;
    int32_t r = fim_bfopen(path, 0, &fh, 0);
    if (r < 0)
        return r;
    int32_t size = 0;
    if ((r = fim_fsize(fh, &size)) >= 0 && size > 0) {
        bytes->resize(size_t(size));
        r = fim_fread(fh, uint32_t(size), bytes->data());
    }
    fim_fclose(fh);
    return r < 0 ? r : 0;
}

}  // namespace

int32_t export_to_file(int16_t type, int32_t hdoc, std::string* bytes)
{
    TempFile file;
    if (!file.ok())
        return fim_status(kNoFile);
    const int32_t r = dem_save(file.name(), type, hdoc, nullptr);
    return r < 0 ? r : read_whole(file.name(), bytes);
}

int32_t import_from_file(int16_t type, const uint8_t* block, size_t n, int32_t* phdoc)
{
    *phdoc = 0;
    TempFile file;
    if (!file.ok())
        return fim_status(kNoFile);
    int fh = -1;
    int32_t r = fim_bfcreate(file.name(), int16_t(FILE_ATTRIBUTE_HIDDEN), &fh, 0);
    if (r < 0)
        return r;
    if (n)
        r = fim_fwrite(fh, uint32_t(n), block);
    // The file must be closed before dem_load opens it by name. An error on closing counts as a
    // failed write, but an earlier write error is kept.
    const int32_t rc = fim_fclose(fh);
    if (r >= 0 && rc < 0)
        r = rc;
    if (r < 0)
        return r;
    r = dem_load(file.name(), type, 1, phdoc, nullptr);
    // Success without a document becomes DSM_EKIND, so a result of 0 guarantees a handle in
    // *phdoc.
    return r < 0 ? r : *phdoc ? 0 : DSM_EKIND;
}

// The -1 tells the callers that the user has seen the error; the command loop in module.cpp does
// not report it again.
int32_t reported(int32_t r)
{
    fom_stat(r);
    return -1;
}

int32_t load_private(int16_t type, const uint8_t* block, size_t size, int32_t* phdoc)
{
    size_t n = 0;
    const uint8_t* bytes = private_bytes(block, size, &n);
    if (!bytes) {
        mst_alert(kAlertRetrieve);
        return -1;
    }
    const int32_t r = import_from_file(type, bytes, n, phdoc);
    return r < 0 ? reported(r) : 0;
}

// On success the caller owns *phdoc, and the frame copy hangs in its master-page list. On failure
// both handles come back 0.
int32_t frame_document(int32_t hfrh, uint32_t pmask, int16_t cpspec, int32_t* phdoc, int32_t* phcopy)
{
    *phdoc = *phcopy = 0;
    int32_t pairs = 0, hcopy = 0;
    int32_t r = dsm_dcopy(0, phdoc, CPT_ALL, pmask);
    if (r >= 0 && !*phdoc)
        r = EMM_ENOMEM;
    if (r >= 0 && (r = dsm_ocopy(hfrh, &hcopy, &pairs, cpspec)) >= 0)
        r = dsm_pipe(pairs);
    DOC d{};
    if (r >= 0 && (r = emm_get(*phdoc, 0, sizeof d, &d)) >= 0 && (r = dsm_link(hcopy, d.mpglst)) >= 0) {
        *phcopy = hcopy;
        return 0;
    }
    // The copy is not linked into the document here, so it is deleted separately.
    if (hcopy)
        dsm_odelete(hcopy);
    if (*phdoc)
        dsm_odelete(*phdoc);
    *phdoc = 0;
    return r < 0 ? r : EMM_ENOMEM;
}

// Takes over hdoc and deletes it even if the export fails, so callers must not touch it
// afterwards. The clipboard must already be open.
int32_t place_document(UINT format, int16_t type, int32_t hdoc)
{
    std::string bytes;
    const int32_t r = export_to_file(type, hdoc, &bytes);
    dsm_odelete(hdoc);
    if (r < 0)
        return reported(r);
    const HGLOBAL h = private_block(bytes);
    // Once SetClipboardData succeeds the system owns the block; it is freed here only on failure.
    if (!h || !SetClipboardData(format, h)) {
        if (h)
            GlobalFree(h);
        return reported(EMM_ENOMEM);
    }
    return 0;
}

// GlobalSize may exceed the size asked for, so the leading length decides. With length 5 in a
// block of 16, 5 fits into the 12 bytes left and *n becomes 5.
const uint8_t* private_bytes(const uint8_t* block, size_t size, size_t* n)
{
    if (!block || size < 4)
        return nullptr;
    uint32_t len = 0;
    std::memcpy(&len, block, 4);
    if (len == 0 || len > size - 4 || len > 0x7FFFFFFF)
        return nullptr;
    *n = len;
    return block + 4;
}

// The reverse of private_bytes: 3 bytes make a request for 7. An empty string gives length 0,
// which private_bytes refuses.
HGLOBAL private_block(const std::string& bytes)
{
    if (bytes.size() > 0x7FFFFFFF)
        return nullptr;
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 4);
    if (!h)
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    set_udw(p, uint32_t(bytes.size()));
    std::memcpy(p + 4, bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

}  // namespace clip
