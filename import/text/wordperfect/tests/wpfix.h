#pragma once
// WordPerfect 5.x files written to the format's layout, for the reader's tests and fuzz seeds:
// the 16-byte header, a prefix index with a font-name packet, and the document area, with helpers
// for its functions.

#include <cstdint>
#include <string>
#include <vector>

namespace wpfix {

inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

struct Doc {
    std::string body;                // the document area
    std::vector<std::string> fonts;  // strings of the font-name packet (none: no prefix index)
    uint8_t product = 1, type = 10, major = 0, minor = 1;
    uint16_t key = 0;
    std::vector<std::string> entries;  // further prefix entries, 10 bytes each
};

// A prefix entry of type, length and offset.
inline std::string entry(uint16_t type, uint32_t len, uint32_t off) { return le16(type) + le32(len) + le32(off); }

inline std::string build(const Doc& d)
{
    std::string packet;
    for (const std::string& f : d.fonts)
        packet += f + '\0';
    const bool prefix = !d.fonts.empty() || !d.entries.empty();
    const size_t n = 1 + (d.fonts.empty() ? 0 : 1) + d.entries.size();
    const size_t packet_at = 16 + (prefix ? 10 + 10 * (n - 1) : 2);
    const size_t doc_start = packet_at + packet.size();
    std::string s = "\xFFWPC" + le32(uint32_t(doc_start));
    s += char(d.product);
    s += char(d.type);
    s += char(d.major);
    s += char(d.minor);
    s += le16(d.key) + le16(0);
    if (prefix) {
        s += le16(0xFFFB) + le16(uint32_t(n)) + le16(0) + le32(0);
        if (!d.fonts.empty())
            s += entry(7, uint32_t(packet.size()), uint32_t(packet_at));
        for (const std::string& e : d.entries)
            s += e;
    } else {
        s += le16(0);
    }
    return s + packet + d.body;
}

// The document area alone, after fonts.
inline std::string file(const std::string& body, std::vector<std::string> fonts = {"Times 12pt"})
{
    Doc d;
    d.body = body;
    d.fonts = std::move(fonts);
    return build(d);
}

// Functions of the document area.
inline std::string ext(uint8_t set, uint8_t ch) { return std::string("\xC0") + char(ch) + char(set) + "\xC0"; }
inline std::string on(uint8_t attr) { return std::string("\xC3") + char(attr) + "\xC3"; }
inline std::string off(uint8_t attr) { return std::string("\xC4") + char(attr) + "\xC4"; }
// A variable-length function whose block states length len (the block holds len bytes in all).
inline std::string var(uint8_t code, uint8_t sub, uint16_t len)
{
    std::string block = le16(len) + std::string(len >= 2 ? len - 2 : 0, '\0');
    return std::string(1, char(code)) + char(sub) + block + char(sub) + char(code);
}
// A variable-length function whose block ends with its length again, as 0xD0 subfunction 11.
inline std::string closed(uint8_t code, uint8_t sub, uint16_t len, uint16_t closing)
{
    const std::string block = le16(len) + std::string(len >= 4 ? len - 4 : 0, '\0') + le16(closing);
    return std::string(1, char(code)) + char(sub) + block + char(sub) + char(code);
}
// A fixed-size block of a variable-length function.
inline std::string fixed(uint8_t code, uint8_t sub, size_t size, std::string payload = {})
{
    payload.resize(size, '\0');
    return std::string(1, char(code)) + char(sub) + payload + char(sub) + char(code);
}
// Justification by 0xD0 subfunction 6: 0 left, 1 full, 2 centred, 3 right.
inline std::string justify(uint8_t j) { return fixed(0xD0, 6, 6, le16(6) + std::string(1, '\0') + char(j)); }
inline std::string language(uint16_t v) { return fixed(0xD3, 17, 8, le16(8) + le16(0) + le16(v) + le16(8)); }

// Files of each kind the reader meets: for the tests and as fuzz seeds.
inline std::vector<std::pair<std::string, std::string>> samples()
{
    return {
        {"plain", file("Hello\x0A"
                       "World")},
        {"attributes", file("a" + on(12) + "bold" + on(8) + "both" + off(12) + off(8) + " x")},
        {"extended", file(ext(1, 41) + "t" + ext(4, 0) + ext(13, 1) + ext(1, 240))},
        {"justify", file(justify(2) + "centre" + std::string("\x81") + "right" + justify(1) + "full")},
        {"blocks", file(var(0xD0, 4, 204) + "a" + var(0xD0, 4, 208) + "b" + closed(0xD0, 11, 10, 10) + "c" +
                        language(0x5355) + "d" + "\xD9\x01" + std::string(5, '\0') + le16(4) + le16(0) + "\x01\xD9" +
                        std::string("\x02\x00"
                                    "e",
                                    3) +
                        var(0xDE, 3, 9) + "\xDF" + le16(6) + "zz" + std::string(4, '\0') + "f")},
        {"fonts", file("x", {"Helvetica 10pt", "Courier", std::string(120, 'L') + " 12pt", "4711"})},
    };
}

}  // namespace wpfix
