// The full-window editor's text form. First byte even: a kernel stream (the byte's bits 1..2 give
// the link table's size) that txt_validate passes goes into the editor form, which must pass the
// editor's own check, and back into a stream the kernel accepts. First byte odd: raw editor-form
// bytes, as the clipboard hands them; what the check passes is walked both ways, labelled,
// compared and converted, never past its end.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../kernel/text/tests/textfix.h"
#include "fuzzkit.h"
#include "kernelkit.h"
#include "vxk/text.h"
#include "zqedit.h"

namespace {

void setup_labels()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vxfuzz::start_kernel();
    auto put = [](uint16_t* dst, const char* s) {
        for (int i = 0; s[i] && i < 49; ++i)
            dst[i] = uint8_t(s[i]);
    };
    for (int c = 0; c < ZQ_CODES; ++c) {
        CodeView& e = ZqCodeView[c];
        put(e.Text, "code");
        put(e.shorttext, "[x]");
        e.mode = 3;
        put(e.fulltext, c == 6 ? "[Chapter: '%s' d:%d]" : c == 7 ? "[Manual Kerning H=%s V=%s]" : "[%s]");
    }
}

void walk_editor_text(const uint16_t* t, int32_t size)
{
    _LockBuffer lb;
    LockCreate(&lb);
    LockSetPtr(&lb, const_cast<uint16_t*>(t), size);
    const uint16_t* prev = nullptr;
    int32_t prevAvail = 0;
    int32_t forwards = 0;
    for (int32_t u = LockGetNext(&lb); u >= 0; u = LockGetNext(&lb)) {
        const uint16_t* p = LockGetPointer(&lb);
        const int32_t avail = size - LockGetPos(&lb);
        uint16_t label[ZQ_LABELMAX];
        int n = 0;
        BuildCommandString(label, &n, p, avail);
        if (n < 0 || n >= ZQ_LABELMAX)
            std::abort();
        CompareCodes(p, avail, prev ? prev : p, prev ? prevAvail : avail);
        prev = p;
        prevAvail = avail;
        ++forwards;
    }
    int32_t backwards = 0;
    while (LockGetPrev(&lb) >= 0)
        ++backwards;
    if (backwards != forwards)
        std::abort();  // a checked text steps the same both ways
    LockDelete(&lb);

    _VtxBlock src{}, out{};
    BlockSetPtr(&src, const_cast<uint16_t*>(t), size);
    if (size > 0 && Vtx20To11Convert(0, &out, &src, nullptr)) {
        const auto* s = static_cast<const uint8_t*>(BlockLock(&out));
        if (out.VtxSize > 0 && txt_validate(s, uint32_t(out.VtxSize), 0) != 0)
            std::abort();  // the editor wrote a stream the kernel refuses
        BlockUnlock(&out);
    }
    BlockDelete(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    setup_labels();
    const uint8_t* p = data + 1;
    const int32_t n = int32_t(size - 1);
    if (data[0] & 1) {
        std::vector<uint16_t> t(size_t(n / 2));
        std::memcpy(t.data(), p, t.size() * 2);
        if (VtxCheckText(t.data(), n) && n % 2 == 0)
            walk_editor_text(t.data(), n);
        return 0;
    }
    const uint32_t nsty = (data[0] >> 1) & 3;
    if (txt_validate(p, uint32_t(n), nsty) != 0)
        return 0;
    _VtxBlock e{};
    uint32_t off = uint32_t(n / 2);
    if (!Vtx11To20Convert(&e, p, n, 1, nullptr, &off))
        std::abort();
    const auto* t = static_cast<const uint16_t*>(BlockLock(&e));
    if (off > uint32_t(e.VtxSize) || (e.VtxSize > 0 && !VtxCheckText(t, e.VtxSize)))
        std::abort();  // the converter wrote a text its own check refuses
    if (t)
        walk_editor_text(t, e.VtxSize);
    BlockUnlock(&e);
    BlockDelete(&e);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    using namespace tx;
    Ruler full;
    full.tabs = {1000, ~2000};
    full.leaders = ".-";
    full.hpb = true;
    const std::string dropcap = code(CC_RESVD1) + '\0' + be16(8) + '\1' + '\0' + be32(3) + be32(500) + "W";
    const std::vector<std::pair<std::string, std::string>> streams = {
        {"plain", "Plain text." + code(CC_PARA)},
        {"ruler_style", ruler() + style(0) + "Heading" + code(CC_PARA) + "Body" + code(CC_TAB) + "x"},
        {"full_ruler", full.bytes() + style(0) + "Tabs"},
        {"fields", field(CC_PGNUM, "12") + field(CC_DATE, "1.1.95") + code(CC_HYPH) + code(CC_HSPACE)},
        {"kerning", "A" + kern(1, 5, -5) + "V"},
        {"footnotes", "T" + footnote(style(0) + footnote("in", "1"), "1") + "m" + footnote("n", "2")},
        {"index", index_entry(style(0) + "entry") + "word"},
        {"frames", style(0) + frame(1, 1000, 2000) + code(CC_PIPE)},
        {"dropcap", "ab" + dropcap + code(CC_LOCK) + "\1" + code(CC_REMARK) + '\0' + be16(2) + "hi"},
        {"references", code(CC_REF) + "\3\2\1" "abX" + code(CC_REFMRK) + "\2" + be16(9) + "mk"},
    };
    std::vector<Seed> out;
    for (const auto& [name, s] : streams) {
        const uint8_t links = name == "frames" ? 2 : 1;
        out.push_back({"stream_" + name, std::string(1, char(links << 1)) + s});
        // The same text in the editor's form, as the converter writes it.
        _VtxBlock e{};
        Vtx11To20Convert(&e, s.data(), int32_t(s.size()), 1, nullptr, nullptr);
        std::string bytes(size_t(e.VtxSize), '\0');
        if (e.VtxSize > 0) {
            std::memcpy(bytes.data(), BlockLock(&e), bytes.size());
            BlockUnlock(&e);
        }
        BlockDelete(&e);
        out.push_back({"editor_" + name, "\1" + bytes});
    }
    return out;
}
