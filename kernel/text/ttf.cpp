// TrueType font registration: the registered-file and converted-file lists, the full font name
// from a file's 'name' table, and the removal of everything at shut-down.

#include "vxk/ttf.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "text/fontint.h"
#include "text/walk.h"
#include "vxwin/files.h"
#include "vxwin/gdifont.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"
#include "vxwin/window.h"

namespace {

using vxk_font::FontFile;

// One entry per successful registration, in order (a file registered twice has two); and the
// files made by conversion, in upper case.
std::vector<std::string> g_registered;
std::vector<std::string> g_converted;

constexpr uint16_t kLangUS = 1033;

// Removes the first entry equal to name; false when there is none.
bool remove_first(std::vector<std::string>& list, const std::string& name)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == name) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void font_change() { PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

struct NameRecord {
    uint16_t platform, specific, language, name_id, length, offset;
};

// The full-name record: in the system's language, else in US English, else the first of any.
bool pick_full_name(FontFile& f, uint16_t count, NameRecord* pick)
{
    const uint16_t lang = GetSystemDefaultLangID();
    bool have_sys = false, have_us = false, have_any = false;
    NameRecord us{}, any{};
    for (uint16_t i = 0; i < count; ++i) {
        NameRecord r;
        if (!f.u16(r.platform) || !f.u16(r.specific) || !f.u16(r.language) || !f.u16(r.name_id) ||
            !f.u16(r.length) || !f.u16(r.offset))
            return false;
        if (r.platform != 3 || r.name_id != 4)
            continue;
        if (r.language == lang && !have_sys) {
            *pick = r;
            have_sys = true;
        }
        if (r.language == kLangUS && !have_us) {
            us = r;
            have_us = true;
        }
        if (!have_any) {
            any = r;
            have_any = true;
        }
    }
    if (!have_sys && (have_us || have_any))
        *pick = have_us ? us : any;
    return have_sys || have_us || have_any;
}

int32_t read_name(const char* filename, char* mb_str)
{
    FontFile f;
    uint8_t head[12];
    if (!f.open(filename) || !f.read(head, sizeof head))
        return 0;
    // A file packed by the compression utility is not read as if it were plain.
    if (std::memcmp(head, "SZDD", 4) == 0)
        return 0;
    uint32_t ntables = vxk_text::be16(head + 4);
    uint32_t toff = 0, tlen = 0;
    bool found = false;
    for (uint32_t i = 0; i < ntables && !found; ++i) {
        uint8_t e[16];
        if (!f.read(e, sizeof e))
            return 0;
        if (std::memcmp(e, "name", 4) == 0) {
            toff = vxk_text::be32(e + 8);
            tlen = vxk_text::be32(e + 12);
            found = true;
        }
    }
    // The table must lie in the file, and everything read below must lie in the table.
    if (!found || toff > f.size() || tlen > f.size() - toff || tlen < 6 || !f.seek(toff))
        return 0;
    uint16_t format, count, string_off;
    if (!f.u16(format) || !f.u16(count) || !f.u16(string_off) || 6 + 12 * uint64_t{count} > tlen)
        return 0;
    NameRecord r;
    if (!pick_full_name(f, count, &r))
        return 0;
    uint64_t at = uint64_t{string_off} + r.offset;
    if (at + r.length > tlen || !f.seek(toff + static_cast<uint32_t>(at)))
        return 0;
    uint32_t units = r.length / 2u;
    std::vector<uint8_t> raw(r.length);
    if (!f.read(raw.data(), r.length))
        return 0;
    std::vector<WCHAR> text(units);
    for (uint32_t i = 0; i < units; ++i)
        text[i] = static_cast<WCHAR>(vxk_text::be16(&raw[2 * i]));
    // Converted whole, then cut to the caller's 260 characters.
    std::vector<char> mb(2 * size_t{units} + 1);
    int n = units ? WideCharToMultiByte(0, 0, text.data(), static_cast<int>(units), mb.data(),
                                        static_cast<int>(mb.size()), nullptr, nullptr)
                  : 0;
    if (n <= 0)
        return 0;
    if (n > TTF_NAMELEN - 1)
        n = TTF_NAMELEN - 1;
    std::memcpy(mb_str, mb.data(), static_cast<size_t>(n));
    mb_str[n] = '\0';
    return 1;
}

}  // namespace

void ttf_init(const char*)
{
    g_registered.clear();
    g_converted.clear();
}

int32_t ttf_close()
{
    // Whatever the system answers, the entry goes: a font it refuses to remove is not tried again.
    while (!g_registered.empty()) {
        RemoveFontResourceA(g_registered.back().c_str());
        g_registered.pop_back();
    }
    g_registered.shrink_to_fit();
    while (!g_converted.empty()) {
        DeleteFileA(g_converted.back().c_str());
        g_converted.pop_back();
    }
    g_converted.shrink_to_fit();
    return 1;
}

int32_t ttf_getname(const char* filename, char* mb_str)
{
    if (!filename || !mb_str)
        return 0;
    try {
        return read_name(filename, mb_str);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int32_t ttf_afont(const char* pfname, char* pname, int16_t conv)
{
    if (!ttf_getname(pfname, pname))
        return 0;
    if (!AddFontResourceA(pfname))
        return 0;
    // A registration that cannot be listed is undone: it would never be removed again.
    try {
        g_registered.emplace_back(pfname);
        try {
            if (conv)
                g_converted.push_back(vxwin::cp1252_upper(pfname));
        } catch (const std::bad_alloc&) {
            g_registered.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        RemoveFontResourceA(pfname);
        return 0;
    }
    font_change();
    return 1;
}

int32_t ttf_rfont(const char* pfname)
{
    if (!pfname)
        return 0;
    try {
        if (!remove_first(g_registered, pfname))
            return 0;
        RemoveFontResourceA(pfname);
        font_change();
        if (!remove_first(g_converted, vxwin::cp1252_upper(pfname)))
            return 0;
        return DeleteFileA(pfname) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
