#pragma once
// A text stream as readable tokens for the readers' tests: "|" end of paragraph, "/" hard end of
// line, "=>" pipe, "\t" tab, "~" hard space, "-h" hyphenation point, "-e" hyphen at the end of a
// line, "#pg" page number, "#dt" date; rulers as <R just|tab tab ...> with tabs in twips and
// styles as <S font halfpoints effects-hex>. Plain characters stand as they are.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../kernel/text/tests/textfix.h"
#include "textdesk.h"
#include "textdrv.h"

namespace tdesk {

inline std::string stream_view(int32_t htxt)
{
    const std::string s = tx::stream_of(htxt);
    const tx::LinkTable lt = tx::links_of(htxt);
    auto at32 = [&](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | uint8_t(s[i + k]);
        return int32_t(v);
    };
    const int32_t inch = td_twips(1440);
    std::string o;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        const size_t n = size_t(std::max(txt_fskip(tx::u8(s) + i), 1));
        if (c >= 32) {
            o += char(c);
        } else if (c == CC_RULER) {
            o += "<R " + std::to_string(uint8_t(s[i + 7]));
            const size_t tabs = size_t(uint8_t(s[i + 32]) << 8 | uint8_t(s[i + 33]));
            for (size_t t = 0; t < tabs; ++t)
                o += (t ? " " : "|") + std::to_string(int64_t(at32(i + 42 + 4 * t)) * 1440 / inch);
            o += ">";
        } else if (c == CC_STYLE) {
            const STYD d = vxt::read_rec<STY>(lt.h.at(size_t(at32(i + 2)))).sd;
            int hp = 0;
            while (hp < 400 && std::abs(int64_t(td_halfpoints(uint32_t(hp))) - int64_t(d.fheight)) > 2)
                ++hp;
            char b[64];
            std::snprintf(b, sizeof b, "<S %u %d %x>", unsigned(d.fntnum), hp, unsigned(d.flags & 0xFF));
            o += b;
        } else {
            switch (c) {
            case CC_PARA: o += "|"; break;
            case CC_HEOL: o += "/"; break;
            case CC_PIPE: o += "=>"; break;
            case CC_TAB: o += "\\t"; break;
            case CC_HSPACE: o += "~"; break;
            case CC_HYPH: o += "-h"; break;
            case CC_HYPHEOL: o += "-e"; break;
            case CC_PGNUM: o += "#pg"; break;
            case CC_DATE: o += "#dt"; break;
            default: o += "?" + std::to_string(c);
            }
        }
        i += n;
    }
    return o;
}

// What reader (0, TD_CANCEL, TD_FAILED ...) writes into a temporary text, as stream_view; the
// stream must be valid whatever the result.
template <class Reader>
std::string view_with(Reader reader, int32_t* result)
{
    TextSink out;
    EXPECT_EQ(out.create(), 0);
    *result = reader(out);
    EXPECT_EQ(out.finish(), 0);
    EXPECT_EQ(txt_tcheck(out.handle()), 0) << "the stream a reader wrote is not valid";
    return stream_view(out.handle());
}

// The tests of a reader with a head check and a reading function over the file's bytes; the
// document's fonts are the test's, "Choose Font" is answered from font_answers.
class ReaderDesk : public TextDesk {
protected:
    using Head = int32_t (*)(const FileBytes&);
    using Read = std::function<int32_t(const FileBytes&, TextSink&)>;
    ReaderDesk(Head head, Read read, std::vector<std::string> fonts)
        : head_(head), read_(std::move(read)), fonts_(std::move(fonts))
    {}
    void SetUp() override
    {
        TextDesk::SetUp();
        set_fonts(doc, fonts_);
        answer_fonts();
    }
    // The file through head and read as stream_view; the result in r.
    std::string shown(const std::string& file)
    {
        const FileBytes in{tx::u8(file), file.size()};
        return view_with(
            [&](TextSink& out) {
                const int32_t h = head_(in);
                return h != 0 ? h : read_(in, out);
            },
            &r);
    }
    // Each file refused with its one alert, nothing left behind. warm: a file read first, so that
    // the styles the cases use exist already.
    template <class Cases>
    void expect_refused(const std::string& warm, const Cases& cases)
    {
        shown(warm);
        ASSERT_EQ(r, 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            notes.clear();
            const int before = tx::live_blocks();
            shown(c.file);
            EXPECT_EQ(r, TD_FAILED);
            EXPECT_EQ(notes, std::vector<std::string>{c.note});
            EXPECT_EQ(tx::live_blocks(), before);
        }
    }
    int32_t r = 0;

private:
    Head head_;
    Read read_;
    std::vector<std::string> fonts_;
};

}  // namespace tdesk
