// The font loader: the kernel asks it to turn a font file of the outline format into a TrueType
// file, which it does with the converter library. No place in the module bar.

#include <cstdio>
#include <cstring>
#include <string>

#include "mstart.h"
#include "typeres.h"
#include "vfnconv.h"
#include "vxk/font.h"
#include "vxwin.h"

namespace {

constexpr int32_t kFailed = -4;  // the converter library or a file name is not to be had
constexpr size_t kPath = 260;

CNV_CONVERTPROC converter()
{
    // Loaded once, on the first font, and kept until the program ends.
    static HMODULE lib = LoadLibraryA("VFNCONV.DLL");
    static auto proc = lib ? reinterpret_cast<CNV_CONVERTPROC>(GetProcAddress(lib, "cnv_convert")) : nullptr;
    return proc;
}

// A new, empty file in dir named after the source: the converter replaces it. Empty when none can
// be made.
std::string reserve_name(const char* dir, const char* src)
{
    std::string stem = src;
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos)
        stem.erase(0, slash + 1);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0)
        stem.erase(dot);
    stem = stem.substr(0, 32);
    std::string folder = dir;
    // The kernel's folders come in Windows form; the name made keeps the folder's separator.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';
    for (int n = 0; n < 10000; ++n) {
        const std::string name = folder + stem + (n ? "_" + std::to_string(n) : std::string()) + ".TTF";
        // The converter also writes a ".part" file beside the name.
        if (name.size() + 5 >= kPath)
            return {};
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

int32_t convert(MXFP_FL_CONVERT* req)
{
    if (!req || req->lStructSize != MXFP_FL_CONVERT_SIZE || !req->pstrSrc || !req->pstrDest || req->cchDest <= 0)
        return kFailed;
    if (std::strlen(req->pstrSrc) >= kPath)
        return kFailed;
    const CNV_CONVERTPROC convert = converter();
    if (!convert)
        return kFailed;
    const std::string target = reserve_name(req->pstrDest, req->pstrSrc);
    if (target.empty() || target.size() >= size_t(req->cchDest))
        return kFailed;
    CNV_PARAM p{};
    std::strcpy(p.source, req->pstrSrc);
    std::strcpy(p.target, target.c_str());
    p.map = req->pwcMapping;
    const int32_t r = convert(&p);
    if (r < 0) {
        DeleteFileA(target.c_str());
        return r;
    }
    std::snprintf(req->pstrDest, size_t(req->cchDest), "%s", target.c_str());
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return mst_initids(xm, vx_fourcc("TYPL"), FNT_LOADER_XID); }

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }

int32_t mod_exit(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (fnc == FNT_LOADER_CONVERT)
        return convert(static_cast<MXFP_FL_CONVERT*>(par));
    return XMD_ENOXFUNC;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
