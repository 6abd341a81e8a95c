// The full-window editor's outside data: first byte 0, a plain-text file as the editor loads it
// (byte-order marks, 16-bit units of either order, single bytes); 1, a block of its own clipboard
// format; 2, clipboard text without its zero. What comes in must pass the editor's own check.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "kernelkit.h"
#include "vxwin.h"
#include "zqeditor.h"

namespace {

void start()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vxfuzz::start_kernel();
    ClipInit();
}

void check(_VtxBlock* b)
{
    if (b->VtxSize < 0 || b->VtxSize % 2)
        std::abort();
    if (b->VtxSize > 0) {
        const void* p = BlockLock(b);
        if (!p || !VtxCheckText(p, b->VtxSize))
            std::abort();  // what came in is no editor text
        BlockUnlock(b);
    }
    BlockDelete(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x20000)
        return 0;
    start();
    const uint8_t* p = data + 1;
    const size_t n = size - 1;
    _VtxBlock b{};
    switch (data[0] % 3) {
    case 0: {
        const std::string file = vxfuzz::put_file("in.txt", p, n);
        if (ImportAscii(&b, file.c_str()))
            check(&b);
        break;
    }
    case 1: {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
        if (!h)
            return 0;
        if (n)
            std::memcpy(GlobalLock(h), p, n), GlobalUnlock(h);
        if (ClipBlockToVtxBlock(&b, h, nullptr))
            check(&b);
        GlobalFree(h);
        break;
    }
    default:
        if (AnsiToVtx(&b, reinterpret_cast<const char*>(p), n))
            check(&b);
        break;
    }
    BlockDelete(&b);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    start();
    std::vector<Seed> out;
    auto units = [](const std::string& s) {
        std::vector<uint16_t> u;
        for (char c : s)
            u.push_back(uint8_t(c));
        return u;
    };
    // Texts as the editor saves them, and the same as UTF-16 of both orders.
    const std::vector<std::pair<std::string, std::vector<uint16_t>>> texts = {
        {"plain", units("One line.")},
        {"paragraphs", [&] {
             auto u = units("First\tparagraph");
             u.push_back(10);
             auto v = units("Second, soft");
             u.insert(u.end(), v.begin(), v.end());
             u.push_back(13);
             auto w = units("end \xE9\xFC");
             u.insert(u.end(), w.begin(), w.end());
             return u;
         }()},
    };
    for (const auto& [name, u] : texts) {
        _VtxBlock b{};
        CopyPtrToBlock(&b, u.data(), int32_t(u.size() * 2));
        const std::string file = (scratch() / "seed.txt").string();
        ExportAscii(&b, file.c_str());
        const std::string bytes = read_file(file);
        out.push_back({"file_" + name, std::string(1, '\0') + bytes});
        std::string le = "\xFF\xFE", be = "\xFE\xFF";
        for (unsigned char c : bytes) {
            le += char(c), le += '\0';
            be += '\0', be += char(c);
        }
        out.push_back({"file_" + name + "_utf16le", std::string(1, '\0') + le});
        out.push_back({"file_" + name + "_utf16be", std::string(1, '\0') + be});
        out.push_back({"ansi_" + name, std::string(1, '\2') + bytes});
        BlockDelete(&b);
    }
    // Old Macintosh text, its lines ended by CR alone, one by CR LF, and the same as UTF-16.
    const std::string cr = "Old\rMacintosh\r\rtext\r\nend\r";
    out.push_back({"file_cr_lines", std::string(1, '\0') + cr});
    std::string cr16 = "\xFF\xFE";
    for (char c : cr)
        cr16 += c, cr16 += '\0';
    out.push_back({"file_cr_lines_utf16le", std::string(1, '\0') + cr16});
    // Blocks of the own format: a style code between characters, a ruler, a tab.
    const std::vector<std::pair<std::string, _VtxBlock*>> codes = {
        {"style", CreateStyle(0)},
        {"ruler", CreateRuler(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr)},
        {"chapter", CreateChpnum(2, 0, nullptr)},
    };
    for (const auto& [name, code] : codes) {
        _VtxBlock b{};
        const auto a = units("ab");
        CopyPtrToBlock(&b, a.data(), 4);
        PushBlock(&b, code);
        PushChar(&b, 9);
        PushChar(&b, 'c');
        HGLOBAL h = nullptr;
        if (MakeClipBlock(&b, nullptr, &h)) {
            std::string bytes(GlobalSize(h), '\0');
            std::memcpy(bytes.data(), GlobalLock(h), bytes.size());
            GlobalUnlock(h);
            GlobalFree(h);
            out.push_back({"clip_" + name, "\1" + bytes});
        }
        BlockDelete(&b);
        BlockDelete(code);
        std::free(code);
    }
    return out;
}
