// The library's exports and its instance.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <new>
#include <vector>

#include "vxk/alert.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/raster.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"
#include "vxwin/library.h"
#include "vxwin/metafile.h"
#include "vxwin/path.h"
#include "wmfint.h"

namespace wmf {

// Turns Windows metafiles into kernel objects and writes a frame out as an enhanced metafile. An
// incoming handle is first reduced to Windows-format bytes, which go through the same word parser
// as a caller's raw buffer; that parser fills a working object, and the caller receives a copy of
// it. On the way out, the frame is drawn into a metafile device context through the ordinary
// output path, written to a temporary file and renamed over the target. The module handle is
// shared state, set on process attach or looked up at first use.
int32_t parse(WMFPB& pb);

namespace {

HINSTANCE g_instance = nullptr;

}  // namespace

HINSTANCE instance()
{
    // Linked at load time, the library has no DllMain call: the layer knows it by its file.
    if (!g_instance)
        g_instance = GetModuleHandleA("METAFILE.DLL");
    return g_instance;
}

// True unless the user answers 2. The dialog template is resource 32000 + n, so n = 3 loads 32003;
// if it can't be found, loaded or locked, no question is asked and the work goes on.
bool proceed(int n)
{
    HRSRC res = FindResourceA(instance(), MAKEINTRESOURCEA(32000 + n), RT_DIALOG);
    HGLOBAL data = res ? LoadResource(instance(), res) : nullptr;
    const void* tmpl = data ? LockResource(data) : nullptr;
    return !tmpl || fom_alert(-1, tmpl) != 2;
}

}  // namespace wmf

// size counts 16-bit words, not bytes. *hogr is written only on success.
int32_t parse_wmf(uint8_t* pdat, uint32_t size, int32_t* hogr, XCLR clr)
{
    try {
        if (!hogr)
            return -20;
        // The header's version word is the first thing checked, before anything is made.
        uint16_t version = 0;
        // Nine words are the 18-byte metafile header. A null or shorter buffer leaves version at
        // 0, so the test below also turns it away before the copy reads from pdat.
        if (pdat && size >= 9)
            std::memcpy(&version, pdat + 4, 2);
        if (version != 0x100 && version != 0x300)
            return WMF_EVERSION;
        // Words at an even address, whatever the caller's buffer.
        std::vector<uint16_t> words(size);
        std::memcpy(words.data(), pdat, size_t(size) * 2);
        wmf::WMFPB pb;
        pb.pwmf = words.data();
        pb.size = size;
        pb.clr = clr;
        int32_t r = dsm_ocreate(RK_OGR, 0, &pb.hogr);
        if (r < 0)
            return r;
        // The working object is deleted whether parsing succeeds or not; only its duplicate
        // outlives the call.
        r = wmf::parse(pb);
        int32_t copy = 0;
        if (r >= 0 && (r = emm_dup(pb.hogr, &copy)) >= 0)
            *hogr = copy;
        if (dsm_odelete(pb.hogr) < 0 && r < 0)
            return -16;
        return r < 0 ? r : 0;
    } catch (const std::bad_alloc&) {
        return -4;
    }
}

int32_t parse_metafile(HANDLE hmeta, int32_t* hogr)
{
    try {
        const DWORD type = hmeta ? GetObjectType(static_cast<HGDIOBJ>(hmeta)) : 0;
        if (type != OBJ_METAFILE && type != OBJ_ENHMETAFILE)
            return WMF_EOBJTYPE;
        HWND app = GetActiveWindow();
        HDC dc = GetDC(app);
        // Called twice: with a null buffer for the byte count, then to fill the block. An enhanced
        // metafile is converted to Windows records, with dc as the reference device.
        auto bits = [&](UINT size, void* buffer) -> UINT {
            if (type == OBJ_METAFILE)
                return GetMetaFileBitsEx(static_cast<HMETAFILE>(hmeta), size, buffer);
            return GetWinMetaFileBits(static_cast<HENHMETAFILE>(hmeta), size, static_cast<LPBYTE>(buffer), MM_TEXT, dc);
        };
        const UINT size = bits(0, nullptr);
        int32_t h = 0;
        void* p = nullptr;
        int32_t r = size ? emm_alloc(size, 0, &h, &p) : WMF_EVERSION;
        if (r >= 0) {
            // The second call must deliver exactly the size announced. Bytes become words here: 18
            // bytes pass as 9, the least parse_wmf accepts.
            r = bits(size, p) == size ? parse_wmf(static_cast<uint8_t*>(p), size / 2, hogr, XCLR{}) : WMF_EVERSION;
            emm_ewrite(h);
            emm_rel(h);
        }
        ReleaseDC(app, dc);
        return r;
    } catch (const std::bad_alloc&) {
        return -4;
    }
}

int32_t export_metafile(FRD* fd, char* filename)
{
    try {
        FRH f{};
        if (!fd || !filename || emm_get(fd->hfrh, 0, sizeof f, &f) < 0) {
            fom_alert(7);
            return -1;
        }
        // The frame in 1/100 mm (100 base units), drawn at 150 dpi from 0, 0.
        constexpr uint32_t kDpi = 150000;
        // A width of 2100000 base units gives 21000, which is 210 mm.
        const RECT frame{0, 0, LONG(f.width / 100), LONG(f.height / 100)};
        auto px = [](int32_t v) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, kDpi); };
        HWND app = GetActiveWindow();
        HDC ref = GetDC(app);
        // Written beside the target, which it replaces only once it is whole.
        const std::string temp = std::string(filename) + ".$$$";
        HDC dc = CreateEnhMetaFileA(ref, temp.c_str(), &frame, "Velmora for Windows NT");
        if (!dc) {
            ReleaseDC(app, ref);
            fom_alert(7);
            return -1;
        }
        // At least one pixel each way, so a very thin frame still has an area to draw in.
        draw_frame_meta(dc, fd->hfrh, kDpi, px(f.xpos), px(f.ypos), uint32_t(std::max(1, px(int32_t(f.width)))),
                        uint32_t(std::max(1, px(int32_t(f.height)))), 0);
        // Closing completes the file on disk, so it has to come before the rename.
        HENHMETAFILE h = CloseEnhMetaFile(dc);
        ReleaseDC(app, ref);
        std::error_code ec;
        const std::string from = vxwin::path_to_native(temp), to = vxwin::path_to_native_target(filename);
        // The comma makes ec the condition: rename reports through it instead of throwing. Without
        // a handle no rename is tried, and an existing target stays as it was.
        if (!h || (std::filesystem::rename(from, to, ec), ec)) {
            if (h)
                DeleteEnhMetaFile(h);
            std::filesystem::remove(from, ec);
            fom_alert(7);
            return -1;
        }
        // Frees the handle only; the file on disk remains.
        DeleteEnhMetaFile(h);
        return 0;
    } catch (const std::exception&) {
        fom_alert(7);
        return -1;
    }
}

int32_t draw_frame_meta(HDC dc, int32_t hfrh, uint32_t dpi, int32_t x, int32_t y, uint32_t w, uint32_t h,
                        uint16_t sflags)
{
    // A copy, so the resolution, size and device set here don't alter the standard settings.
    ORD o = *ord_std();
    o.dpix = o.dpiy = dpi;
    o.width = std::max<uint32_t>(w, 1);
    o.height = std::max<uint32_t>(h, 1);
    o.flags |= ORD_DEVICE;
    o._sys.hdc = dc;
    CLR clip{0, 0, o.width, o.height};
    POPB pb{};
    pb.pord = &o;
    pb.pclr = &clip;
    pb.hdoc = pgm_gchdoc();
    pgm_ghpgh(PGM_OWNMODE, 0, -1, &pb.hpgh, nullptr);
    // Negative offsets move the frame's corner to the origin: x = 120 gives -120, and the frame
    // starts at 0 in the clip rectangle.
    pb.rxoff = -x;
    pb.ryoff = -y;
    pb.vflags = 0x20FF;  // every kind and decoration shown
    pb.sflags = sflags;
    return pgo_frame(hfrh, &pb);
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        wmf::g_instance = instance;
    return TRUE;
}
