// The registry's text file as the layer reads it at start: the whole tree is then walked through
// the registry functions, every key opened and every value read.
#include <string>

#include "fuzzkit.h"
#include "vxwin.h"
#include "vxwin/registry.h"

namespace {

// Each level has its own name and data buffers, so a recursive call cannot overwrite the name its
// caller is still working with.
void walk(HKEY k, int depth)
{
    char name[512];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
        // The lengths are both input and output: a call replaces them with what it found, so they
        // go back to the full buffer sizes on each round.
        DWORD n = sizeof name, type = 0, size = sizeof data;
        if (RegEnumValueA(k, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // Enumeration left the value's own length in size; the full capacity is restored before
        // the same value is read again by name.
        size = sizeof data;
        RegQueryValueExA(k, name, nullptr, &type, data, &size);
    }
    // Bounds the recursion on deeply nested input: a key at depth 33 still has its values read,
    // but its subkeys are not opened.
    if (depth > 32)
        return;
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub;
        // A subkey that does not open is skipped and the loop goes on to the next index; one that
        // opens is closed after its subtree is walked.
        if (RegOpenKeyExA(k, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            walk(sub, depth + 1);
            RegCloseKey(sub);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::scratch();
    vxwin_registry_load_text(reinterpret_cast<const char*>(data), size);
    walk(HKEY_LOCAL_MACHINE, 0);
    walk(HKEY_CURRENT_USER, 0);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // Written by the registry itself: every kind of value, names that need escapes, deep keys.
    vxfuzz::scratch();
    vxwin_registry_reload();
    HKEY k;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                    nullptr);
    const char path[] = "Z:\\home\\ann\\VELMORA.VSF";
    RegSetValueExA(k, "setupName", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegSetValueExA(k, "expanded", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%HOME%\\x"), 9);
    const DWORD two = 2;
    RegSetValueExA(k, "xModPos", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    const BYTE colours[] = {0x80, 0x80, 0x80, 0x00, 0xFF};
    RegSetValueExA(k, "colours", 0, REG_BINARY, colours, sizeof colours);
    // The literal's own closing zero is counted: a, 0, b, 0 and that zero make the 5 bytes.
    RegSetValueExA(k, "odd \"name\" 100%", 0, 7, reinterpret_cast<const BYTE*>("a\0b\0"), 5);
    RegCloseKey(k);
    // The last key name consists of three bytes above 0x7F, so the seed also covers names outside
    // ASCII.
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\NRV\\Velmora\\Recent Files\\\xE4\xF6\xFC", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8);
    RegCloseKey(k);
    // Read only after both keys are closed, from the registry's file in the scratch folder, so
    // this seed follows the format the writer really produces.
    const std::string text = vxfuzz::read_file(vxfuzz::scratch() / "config" / "velmora" / "registry.txt");
    return {{"written", text}, {"empty", "VELMORA-REGISTRY 1\nEND\n"}};
}
