// The dialogs of the program, the kernel and every staged module as their resource compiler built
// them into each: within one dialog no two labels underline the same letter, so that Alt with a
// letter always reaches the control its label names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vxwin.h"
#include "vxwin/dlgtemplate.h"
#include "vxwin/library.h"
#include "vxwin/resources.h"

namespace {

// The upper-case form of a code page 1252 letter.
char upper(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    return c;
}

// The letter after the first single '&' ("&&" is an ampersand), 0 when there is none.
char mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return upper(text[i + 1]);
    }
    return 0;
}

// A control whose text is a label: fields and lists hold what the user types or picks, and a
// static control without prefixes shows '&' as it stands.
bool is_label(const vxwin::dlg::ItemTemplate& item)
{
    std::string cls = item.cls;
    std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (cls == "EDIT" || cls == "LISTBOX" || cls == "COMBOBOX" || cls == "SCROLLBAR")
        return false;
    if (cls == "STATIC" && (item.style & SS_NOPREFIX))
        return false;
    return item.text_ordinal == 0;
}

std::string name_of(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

// Every letter two or more labels of one dialog of module share, one line each.
std::vector<std::string> shared_letters(HMODULE module, const std::string& who, int* dialogs)
{
    std::vector<std::string> names;
    EnumResourceNamesA(
        module, RT_DIALOG,
        [](HMODULE, LPCSTR, LPSTR name, LONG_PTR p) -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(p)->push_back(name_of(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    std::vector<std::string> found;
    for (const std::string& name : names) {
        HRSRC res = FindResourceA(module, name.c_str(), RT_DIALOG);
        const void* data = res ? LockResource(LoadResource(module, res)) : nullptr;
        vxwin::dlg::Template t;
        if (!data || !vxwin::dlg::parse_template(data, SizeofResource(module, res), t)) {
            found.push_back(who + " " + name + ": not readable");
            continue;
        }
        ++*dialogs;
        std::map<char, std::vector<std::string>> labels;
        for (const auto& item : t.items)
            if (const char m = is_label(item) ? mnemonic(item.text) : 0)
                labels[m].push_back("\"" + item.text + "\"");
        for (const auto& [letter, texts] : labels) {
            if (texts.size() < 2)
                continue;
            std::string line = who + " " + name + " \"" + t.caption + "\": '" + letter + "' in";
            for (const std::string& s : texts)
                line += " " + s;
            found.push_back(line);
        }
    }
    return found;
}

TEST(Mnemonics, NoTwoLabelsOfADialogShareALetter)
{
    std::vector<std::string> found;
    int dialogs = 0;
    // The program's own resources are compiled into this test; the kernel is the staged one.
    for (const std::string& s : shared_letters(nullptr, "velmora", &dialogs))
        found.push_back(s);
    const HMODULE kernel = LoadLibraryA(VX_STAGE_DIR "/libvxkernel.so");
    ASSERT_NE(kernel, nullptr);
    for (const std::string& s : shared_letters(kernel, "vxkernel", &dialogs))
        found.push_back(s);
    int modules = 0;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::string(VX_STAGE_DIR) + "/MODULES"))
        if (e.path().extension() == ".vxm")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const HMODULE m = LoadLibraryA(file.c_str());
        ASSERT_NE(m, nullptr) << file;
        ++modules;
        for (const std::string& s : shared_letters(m, file.filename().string(), &dialogs))
            found.push_back(s);
    }
    // The colour modules and the curve editor they carry are there, with their dialogs.
    EXPECT_GE(modules, 7);
    EXPECT_GT(dialogs, 100);
    std::string all;
    for (const std::string& s : found)
        all += s + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

}  // namespace
