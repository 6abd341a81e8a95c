// The private formats travel as document files: written to a temporary file of a unique name in
// the temp folder and read back whole, or a block written to one and loaded. The file goes on every
// path.

#include <cstring>
#include <string>

#include "clipboard.h"
#include "vxk/docfile.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace clip {
namespace {

constexpr int32_t kNoFile = -1;  // no temporary file to be had; see fim_status

class TempFile {
public:
    TempFile()
    {
        char dir[MAX_PATH] = "";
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
    const int32_t rc = fim_fclose(fh);
    if (r >= 0 && rc < 0)
        r = rc;
    if (r < 0)
        return r;
    r = dem_load(file.name(), type, 1, phdoc, nullptr);
    return r < 0 ? r : *phdoc ? 0 : DSM_EKIND;
}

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
