// The program's entry on Linux: the command line as Windows hands it to a program, the kernel
// library attached as the system attaches a library before the program runs, then WinMain.

#include <string>

#include "app.h"
#include "vxk/startup.h"

int main(int argc, char** argv)
{
    // Arguments arrive as Linux paths in UTF-8; the program reads code page 1252 and quotes
    // arguments that hold spaces.
    std::string cmdline;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = vxwin::path_from_native(argv[i]);
        if (i > 1)
            cmdline += ' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        cmdline += quote ? '"' + arg + '"' : arg;
    }
    HINSTANCE kernel = GetModuleHandleA("VXKERNEL.DLL");
    if (!DllMain(kernel, DLL_PROCESS_ATTACH, nullptr))
        return 1;
    const int r = WinMain(GetModuleHandleA(nullptr), nullptr, cmdline.data(), SW_SHOWDEFAULT);
    DllMain(kernel, DLL_PROCESS_DETACH, nullptr);
    return r;
}
