// The printer block the registry keeps ("infPrinter") as the print settings take it before their
// first opening: stored, then answered as it is, taken as the selection, or refused.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernelkit.h"
#include "output/prnint.h"
#include "vxk/printer.h"
#include "vxk/regset.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

// Stores the input as a registry value, asks for the printer block and checks that the name in it
// is terminated. prepare() has to come first: it installs these two printers and sets the registry
// name that ends the key path in store(). Each query is followed by forget(), so that one input's
// block does not serve the next.
const VxFakePrinter kPrinters[] = {
    {"Office Laser", nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, FALSE, 1, FALSE, 0},
    {"Photo Proof", nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, TRUE, 9, FALSE, 0},
};

void prepare()
{
    // The static's initialiser runs on the first call only, so the printers and the name stay set
    // for all later inputs.
    static const bool once = [] {
        vxfuzz::start_kernel();
        vxwin_set_printers(kPrinters, 2, FALSE);
        save_regname("FUZZ.VSF");
        return true;
    }();
    (void)once;
}

void store(const void* data, size_t size)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\FUZZ.VSF", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(k, "infPrinter", 0, REG_BINARY, static_cast<const BYTE*>(data), DWORD(size));
    RegCloseKey(k);
}

std::string block_bytes(const OUT_PRNINFO& b) { return std::string(reinterpret_cast<const char*>(&b), sizeof b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    const int32_t before = vxfuzz::live_blocks();
    store(data, size);
    OUT_PRNINFO out{};
    // strnlen gives the full field size only when it finds no terminator, so a name one character
    // shorter than the field still passes. A refused block is not looked at.
    if (get_printerblock(&out) == 0 && strnlen(out.prnName, sizeof out.prnName) == sizeof out.prnName)
        std::abort();  // every block answered names its printer within its field
    vxk_prn::forget();
    vxfuzz::expect_no_blocks_left(before, "printer block");
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    prepare();
    // An empty value replaces any block left in the registry, so the seed does not depend on an
    // earlier run.
    store("", 0);
    vxk_prn::forget();
    OUT_PRNINFO system{};
    get_printerblock(&system);
    vxk_prn::forget();
    // Starting from the answered block keeps its other fields; only the driver id, the device data
    // and the name differ.
    OUT_PRNINFO module = system;
    module.drvid = 0x54505246;
    std::memset(module.dev, 0, sizeof module.dev);
    std::strcpy(module.prnName, "Rasterlane Test");
    return {{"system_printer", block_bytes(system)}, {"module_printer", block_bytes(module)}};
}
