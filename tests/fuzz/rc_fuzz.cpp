// Resource scripts as the resource compiler reads them (with the layer's definitions and the
// kernel's folder to include from): every fault in a script is reported as an error of the script,
// never as a crash or another exception.
#include <filesystem>
#include <string>

#include "../../tools/rc/rc.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path src(VX_SOURCE_DIR);
    const std::string script = vxfuzz::put_file("fuzz.rc", data, size);
    try {
        vxrc::Preprocessor pp({src / "kernel", src / "platform/tests/restest", src / "platform/include"});
        pp.start(script);
        vxrc::generate_cpp(vxrc::compile(pp), script);
    } catch (const vxrc::Error&) {
    }
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::filesystem::path src(VX_SOURCE_DIR);
    return {
        {"kernel", vxfuzz::read_file(src / "kernel/vxkernel.rc")},
        {"restest", vxfuzz::read_file(src / "platform/tests/restest/restest.rc")},
        {"dialogs", vxfuzz::read_file(src / "platform/tests/dialog_test.rc")},
        {"menus", vxfuzz::read_file(src / "platform/tests/menu_test.rc")},
    };
}
