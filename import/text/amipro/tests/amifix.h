#pragma once
// Ami Pro 3.0 files written to the format's layout, for the reader's tests and fuzz seeds: lines
// ending in CR LF, bracketed sections, tags with their font, alignment and format sections, and
// the text after "[edoc]".

#include <cstdint>
#include <string>
#include <vector>

namespace amifix {

struct Tag {
    std::string name, face = "Times";
    int size = 240;       // twentieths of a point
    uint32_t colour = 0;  // 0x00BBGGRR
    int flags = 0;        // the file's effect bits
    int align = 1;        // 1 left, 2 right, 4 centred, 8 full
};

inline std::string line(const std::string& s) { return s + "\r\n"; }
inline std::string num(long v) { return line("\t" + std::to_string(v)); }

inline std::string tag(const Tag& t)
{
    std::string s = line("[tag]") + line("\t" + t.name) + line("[fnt]") + line("\t" + t.face) + num(t.size) +
                    num(t.colour) + num(t.flags) + line("[algn]") + num(t.align) + num(2) + num(0) + num(0) + num(0);
    s += line("[spc]");
    for (int i = 0; i < 7; ++i)
        s += num(i);
    s += line("[brk]") + num(0) + line("[nfmt]") + num(0) + num(1) + num(2);
    s += line("\tx") + line("\ty") + line("\tz") + line("\t" + t.name) + num(1) + num(720) + num(1) + num(0);
    return s;
}

// A document: version 4, the tags, and the text (a single '>' then ends it).
inline std::string file(const std::vector<Tag>& tags, const std::string& text)
{
    std::string s = line("[ver]") + num(4) + line("[sty]") + line("\tdefault.sty");
    for (const Tag& t : tags)
        s += tag(t);
    return s + line("[edoc]") + text + ">\r\n[etext]\r\n";
}

// Files of each kind the reader meets: for the tests and as fuzz seeds.
inline std::vector<std::pair<std::string, std::string>> samples()
{
    const std::vector<Tag> tags = {{"Body Text"},
                                   {"Heading", "Courier", 360, 0x0000FF, 0x004, 4},
                                   {"Quote", "Courier", 200, 0xFF0000, 0x002 | 0x100, 8}};
    return {
        {"plain", file({}, "Hello\r\nWorld\tTab")},
        {"tags", file(tags, "@Body Text@Text @Heading@Head\r\n@Quote@said")},
        {"codes", file(tags, "a<<b>>c@@d<+\">i<-\"> <+(>up\xE9<-(> <:R><:D><:P></!><\\i><[><]><:O+>")},
        {"nested", file({}, "<+<:R>>x<" + std::string(300, 'n') + ">y@" + std::string(150, 'm') + "@z")},
    };
}

}  // namespace amifix
