// DrawText: lines, word breaks, tabs, '&' mnemonics, ellipses and alignment in a rectangle.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text_internal.h"

using namespace vxwin;
using namespace vxwin::font;
using vxwin::gdi::GdiLock;

namespace {

// Lays out and draws text inside a rectangle. DrawTextA splits the string into paragraphs and
// turns each into one or more Line records, stripping '&' prefixes and breaking at words if asked.
// Layout carries the DC, the font and the tab settings, so that breaking, shortening and drawing
// work from the same advances. The finished lines then give either the size for DT_CALCRECT or one
// draw_run call each. Whoever changes a Line's text must call Layout::finish again before its
// width or advances are used.
struct Line {
    std::string text;
    int mnemonic = -1;  // index of the underlined character
    // One entry per byte of text, handed to draw_run as it is, so its length has to match the
    // text.
    std::vector<int> adv;
    long width = 0;
};

struct Layout {
    // Layout only borrows the DC and the font; DrawTextA's locals must outlive it.
    const gdi::Dc& dc;
    Instance& inst;
    bool expand_tabs;
    int tab_width;

    // Advances of a line's characters, tabs measured from the line's start.
    long measure(const std::string& s, std::vector<int>& adv) const {
        adv.resize(s.size());
        text_advances(dc, inst, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()), adv.data());
        long pos = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // Tabs depend on where they fall, so they are replaced here, once the position is
            // known. With stops every 56 units, a tab at 60 advances 52, to 112.
            if (expand_tabs && s[i] == '\t') adv[i] = tab_advance(pos, 1, &tab_width, tab_width);
            pos += adv[i];
        }
        return pos;
    }

    void finish(Line& l) const { l.width = measure(l.text, l.adv); }
};

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
void strip_prefixes(const std::string& in, Line& out) {
    // "&File && E&xit" becomes "File & Exit" with mnemonic 0: the first prefix wins and later ones
    // are just removed. A lone '&' at the end is dropped.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (++i >= in.size()) break;
            // The index is taken before the character is appended, so it refers to the stripped
            // text.
            if (in[i] != '&' && out.mnemonic < 0) out.mnemonic = static_cast<int>(out.text.size());
        }
        out.text += in[i];
    }
}

// Greedy word breaking: a line takes words while they fit; a word longer than the line stands
// alone on its own line. Blanks at a break are dropped.
void break_words(const Layout& lay, const Line& para, long avail, std::vector<Line>& out) {
    const std::string& s = para.text;
    // Measured once for the whole paragraph. Tabs are worked out again in the loop, because their
    // advance depends on where the current line starts.
    std::vector<int> base(s.size());  // advances without tab expansion
    text_advances(lay.dc, lay.inst, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()), base.data());
    auto blank = [&](size_t i) { return s[i] == ' ' || s[i] == '\t'; };
    size_t start = 0;
    for (;;) {
        size_t end = s.size(), next = s.size();
        size_t last_break = std::string::npos;  // end of the words that fit so far
        long pos = 0;
        for (size_t i = start; i < s.size(); ++i) {
            // A break is noted at the first blank after a word, so blanks leading the line never
            // count as one.
            if (blank(i) && i > start && !blank(i - 1)) last_break = i;
            pos += lay.expand_tabs && s[i] == '\t' ? tab_advance(pos, 1, &lay.tab_width, lay.tab_width) : base[i];
            // Blanks may run past the edge; only a visible character forces a break. With 10 units
            // per character and 55 available, "ab cd ef" overflows at 'e' (70), last_break is 5,
            // and the lines are "ab cd" and "ef". Without an earlier break the long word simply
            // runs on.
            if (!blank(i) && pos > avail && last_break != std::string::npos) {
                end = next = last_break;
                while (next < s.size() && blank(next)) ++next;
                break;
            }
        }
        Line line;
        line.text = s.substr(start, end - start);
        // The mnemonic moves to the line that holds it, counted from that line's start. In the
        // example above, index 6 becomes 0 on the second line.
        if (para.mnemonic >= static_cast<int>(start) && para.mnemonic < static_cast<int>(end))
            line.mnemonic = para.mnemonic - static_cast<int>(start);
        lay.finish(line);
        out.push_back(std::move(line));
        // An empty paragraph also gets here after pushing one empty line, so blank lines keep
        // their height.
        if (next >= s.size()) break;
        start = next;
    }
}

// Cuts a line so that it and "..." fit in `avail`.
void end_ellipsis(const Layout& lay, Line& l, long avail) {
    if (l.width <= avail) return;
    std::vector<int> dots_adv;
    long dots = lay.measure("...", dots_adv);
    // Takes off one character at a time and measures again. At 10 units per character and 50
    // available, "abcdef" shrinks to "ab", since 20 + 30 fits. If even the dots are too wide, they
    // remain alone.
    while (!l.text.empty()) {
        l.text.pop_back();
        lay.finish(l);
        if (l.width + dots <= avail) break;
    }
    // Checked before the dots are added, otherwise an underline whose character was cut would land
    // on a dot.
    if (l.mnemonic >= static_cast<int>(l.text.size())) l.mnemonic = -1;
    l.text += "...";
    lay.finish(l);
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    GdiLock lock;
    auto dc = gdi::dc_from_handle(hdc);
    if (!dc || !lprc || !lpchText) return 0;
    auto inst = dc_font(*dc);
    if (!inst) return 0;
    // A negative count means the text ends at its NUL; otherwise exactly that many bytes are read.
    std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText, static_cast<size_t>(cchText));
    const TEXTMETRICA& tm = inst->tm;

    // With DT_TABSTOP the second byte is the tab width in characters, not flags.
    int tab_chars = 8;
    if (format & DT_TABSTOP) {
        tab_chars = (format >> 8) & 0xFF;
        if (tab_chars == 0) tab_chars = 8;
        // These bits would otherwise be read as flags such as DT_CALCRECT or DT_NOPREFIX. A format
        // with 0x0400 and DT_TABSTOP therefore means tabs of 4 characters and does not ask for a
        // measurement.
        format &= ~0xFF00u;
    }
    const bool single = format & DT_SINGLELINE;
    const long avail = lprc->right - lprc->left;
    const int line_h = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    Layout lay{*dc, *inst, (format & DT_EXPANDTABS) != 0, tab_chars * tm.tmAveCharWidth};

    if (text.empty()) {
        if (format & DT_CALCRECT) lprc->right = lprc->left, lprc->bottom = lprc->top;
        return 0;
    }

    std::vector<std::string> paras;
    if (single) {
        paras.push_back(text);
    } else {
        size_t a = 0;
        // Runs one step past the end so that the text after the last break is stored too. CR, LF
        // and CR LF each end one line: "a\r\n\r\nb" gives "a", "" and "b".
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
            paras.push_back(text.substr(a, i - a));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            a = i + 1;
        }
        // A break at the very end starts no further line.
        if (paras.size() > 1 && paras.back().empty() && (text.back() == '\n' || text.back() == '\r')) paras.pop_back();
    }

    std::vector<Line> lines;
    for (const std::string& p : paras) {
        Line para;
        if (format & DT_NOPREFIX) para.text = p;
        else strip_prefixes(p, para);
        if ((format & DT_WORDBREAK) && !single) {
            break_words(lay, para, avail, lines);
        } else {
            lay.finish(para);
            lines.push_back(std::move(para));
        }
    }
    if (format & DT_END_ELLIPSIS)
        for (Line& l : lines) end_ellipsis(lay, l, avail);

    long max_w = 0;
    for (const Line& l : lines) max_w = std::max(max_w, l.width);
    const int total_h = line_h * static_cast<int>(lines.size());
    // Only measures: the rectangle takes the widest line and the full height, and nothing is
    // drawn.
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + max_w;
        lprc->bottom = lprc->top + total_h;
        return total_h;
    }

    int y = lprc->top;
    // Vertical placement applies to single lines only. In a rectangle 100 high, a line of 16
    // starts 42 down, and the call returns 58, the offset of its bottom edge.
    if (single && (format & DT_VCENTER)) y = lprc->top + (lprc->bottom - lprc->top - line_h) / 2;
    else if (single && (format & DT_BOTTOM)) y = lprc->bottom - line_h;
    const int first_y = y;

    RunOptions opt;
    opt.align = TA_LEFT | TA_TOP;  // DrawText places lines itself
    opt.opaque_background = dc->st.bk_mode == OPAQUE;
    opt.clip = (format & DT_NOCLIP) ? nullptr : lprc;
    opt.skip_tabs = lay.expand_tabs;
    for (const Line& l : lines) {
        long x = lprc->left;
        // A line wider than the rectangle gives a negative offset and sticks out on both sides.
        if (format & DT_CENTER) x = lprc->left + (avail - l.width) / 2;
        else if (format & DT_RIGHT) x = lprc->right - l.width;
        opt.mnemonic = (format & DT_NOPREFIX) ? -1 : l.mnemonic;
        draw_run(*dc, *inst, static_cast<int>(x), y, reinterpret_cast<const uint8_t*>(l.text.data()),
                 static_cast<int>(l.text.size()), l.adv.data(), opt);
        y += line_h;
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return first_y - lprc->top + line_h;
    return total_h;
}
