// Edit > Paste of what another program left on the clipboard, through the staged clipboard module:
// the input's first byte picks the format (the CYMK format, the private text format, the private
// vector format, CF_DIB) and with it the kind of frame pasted into; the rest is the block. A block
// refused with "Error Retrieving Clipboard Data" leaves the frame as it was.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "importkit.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

struct Kind {
    const char* format;  // registered name; null for CF_DIB
    int16_t ftype;
};
const Kind kKinds[] = {{"Velmora\xAE CYMK Image Format", 1},
                       {"Velmora\xAE VTX Text Format", 0},
                       {"Velmora\xAE VVG Format", 2},
                       {nullptr, 1}};

// What the frame holds: its data and what hangs below it (the header's caches and marks change
// with every redraw and are left out).
std::string content(int32_t f)
{
    const std::string all = vxfuzz::frame_state(f);
    const size_t bar = all.find('|');
    std::string s = bar == std::string::npos ? std::string() : all.substr(bar);
    int32_t data = 0;
    uint32_t size = 0;
    if (dom_frdata(f, &data) >= 0 && data && emm_size(data, &size) >= 0) {
        std::string b(size, '\0');
        emm_get(data, 0, size, b.data());
        s += "|" + b.substr(std::min<size_t>(b.size(), 8));
    }
    return s;
}

UINT format_of(const Kind& k) { return k.format ? RegisterClipboardFormatA(k.format) : CF_DIB; }

int32_t module()
{
    static const int32_t id = evn_mfind(vx_fourcc("xCLP"), nullptr);
    if (!id)
        vxfuzz::fail("the clipboard module is not loaded");
    return id;
}

struct Seen {
    bool refused = false;
};

// Every dialog answered with its first button; the refusal noted.
void answer_all(Seen* seen)
{
    vxwin_set_dialog_hook(
        [](void* ctx, const VxDialogInfo* info) {
            if (info->caption && std::strcmp(info->caption, "Error Retrieving Clipboard Data") == 0)
                static_cast<Seen*>(ctx)->refused = true;
            vxwin_dialog_press(info->hwnd, 1);
        },
        seen);
}

void put(UINT format, const uint8_t* data, size_t size)
{
    if (!OpenClipboard(nullptr))
        vxfuzz::fail("the clipboard cannot be opened");
    EmptyClipboard();
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (size)
        std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    SetClipboardData(format, h);
    CloseClipboard();
}

std::string taken(UINT format)
{
    std::string s;
    OpenClipboard(nullptr);
    if (const HANDLE h = GetClipboardData(format)) {
        s.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    vxfuzz::start_program(0);
    const Kind& k = kKinds[data[0] % 4];
    vxfuzz::new_document();
    const int32_t f = vxfuzz::selected_frame(k.ftype);
    const std::string before = content(f);
    put(format_of(k), data + 1, size - 1);
    Seen seen;
    answer_all(&seen);
    xmd_xfunc(module(), 2, nullptr);
    vxfuzz::pump();
    vxwin_set_dialog_hook(nullptr, nullptr);
    if (seen.refused && content(f) != before)
        vxfuzz::fail("a refused block changed the frame");
    vxfuzz::close_document();
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // What our own Copy places: text, a grey picture, a CYMK picture and an empty drawing.
    std::vector<vxfuzz::Seed> out;
    vxfuzz::start_program(0);
    Seen seen;
    set_mmpb()->txtdrag |= 1;  // the private text format too
    auto copy = [&](int16_t ftype, const std::function<void(int32_t)>& fill) {
        vxfuzz::new_document();
        const int32_t f = vxfuzz::selected_frame(ftype);
        fill(f);
        answer_all(&seen);
        xmd_xfunc(module(), 1, nullptr);
        vxfuzz::pump();
    };
    auto picture = [](int32_t f, uint8_t esize, bool cymk, const std::vector<uint8_t>& rows, uint32_t w, uint32_t h) {
        int32_t hbmh = 0, part = 0;
        dom_frdata(f, &hbmh);
        dsm_ocreate(RK_BMP, 0, &part);
        emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr);
        BMP b{};
        emm_get(part, 0, sizeof b, &b);
        b.esize = esize;
        if (cymk)
            b.hd.sstat |= 3;
        emm_put(part, 0, sizeof b, &b);
        emm_put(part, sizeof b, uint32_t(rows.size()), rows.data());
        pic_set(hbmh, part, w, h);
    };
    copy(0, [](int32_t f) {
        int32_t hftx = 0;
        dom_frdata(f, &hftx);
        FTX x{};
        emm_get(hftx, 0, sizeof x, &x);
        uint32_t size = 0, off = 0;
        txt_info(x.text, &size, &off);
        const std::string add = "Clip\tboard\x0A" "text";
        emm_resz(x.text, off + size + uint32_t(add.size()), nullptr);
        emm_put(x.text, off + size, uint32_t(add.size()), add.data());
    });
    out.push_back({"text", std::string(1, 1) + taken(format_of(kKinds[1]))});
    vxfuzz::close_document();
    copy(1, [&](int32_t f) { picture(f, 1, false, {0, 64, 128, 255, 32, 96, 160, 224}, 4, 2); });
    out.push_back({"dib8", std::string(1, 3) + taken(CF_DIB)});
    vxfuzz::close_document();
    copy(1, [&](int32_t f) { picture(f, 3, false, {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9}, 3, 1); });
    out.push_back({"dib24", std::string(1, 3) + taken(CF_DIB)});
    vxfuzz::close_document();
    copy(1, [&](int32_t f) { picture(f, 3, true, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 2); });
    out.push_back({"cymk", std::string(1, 0) + taken(format_of(kKinds[0]))});
    vxfuzz::close_document();
    copy(2, [](int32_t) {});
    out.push_back({"vector", std::string(1, 2) + taken(format_of(kKinds[2]))});
    vxfuzz::close_document();
    vxwin_set_dialog_hook(nullptr, nullptr);
    return out;
}
