// The program's start and end: the 3-D controls, the window classes, the frame window, the message
// loop; starting the kernel with the command line split into arguments.

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "vxk/acquire.h"
#include "vxk/raster.h"
#include "vxk/startup.h"

namespace app {

HINSTANCE hInstance = nullptr;
int16_t argc = 0;
char** argv = nullptr;
const char szAppName[] = "Velmora VX";

}  // namespace app

namespace {

constexpr DWORD kPathRoom = 260;

HINSTANCE hinstControl = nullptr;  // the 3-D controls library when loaded
char* appnm = nullptr;
char* cmdln = nullptr;
LPSTR g_cmdline = nullptr;
HWND g_frame = nullptr;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

using Ctl3dProc = BOOL (*)(HINSTANCE);

Ctl3dProc ctl3d_entry(const char* name)
{
    return reinterpret_cast<Ctl3dProc>(GetProcAddress(hinstControl, name));
}

void system_error(const char* text) { MessageBoxA(nullptr, text, app::szAppName, MB_ICONEXCLAMATION); }

}  // namespace

char* strToHeap(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(std::calloc(n, 1));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

void freeString(char* s) { std::free(s); }

int simArgv(LPSTR cmdline)
{
    // A new split replaces the one before (the kernel has been stopped by then).
    std::free(app::argv);
    freeString(appnm);
    freeString(cmdln);
    app::argv = nullptr;
    app::argc = 0;
    char path[kPathRoom + 1] = {};
    GetModuleFileNameA(app::hInstance, path, kPathRoom);
    appnm = strToHeap(path);
    cmdln = strToHeap(cmdline ? cmdline : "");
    if (!appnm || !cmdln) {
        freeString(appnm);
        freeString(cmdln);
        appnm = cmdln = nullptr;
        return 0;
    }
    // Counting pass: white space ends an argument only outside double quotes.
    long count = 1;
    const char* r = cmdln;
    while (is_space(*r))
        ++r;
    while (*r) {
        for (bool quoted = false; *r && (quoted || !is_space(*r)); ++r) {
            if (*r == '"')
                quoted = !quoted;
        }
        while (is_space(*r))
            ++r;
        ++count;
    }
    // The count is kept in 16 bits.
    auto** list = count <= INT16_MAX ? static_cast<char**>(std::calloc(size_t(count), sizeof(char*))) : nullptr;
    if (!list) {
        freeString(appnm);
        freeString(cmdln);
        appnm = cmdln = nullptr;
        return 0;
    }
    list[0] = appnm;
    // Splitting pass, in place: quotes are dropped, each argument gets its terminating zero.
    char* rd = cmdln;
    char* wr = cmdln;
    while (is_space(*rd))
        ++rd;
    for (long i = 1; *rd; ++i) {
        list[i] = wr;
        for (bool quoted = false; *rd && (quoted || !is_space(*rd));) {
            if (*rd == '"') {
                quoted = !quoted;
                ++rd;
            } else {
                *wr++ = *rd++;
            }
        }
        if (*rd || wr < rd) {
            if (*rd)
                ++rd;  // the white space the terminator may take the place of
            *wr++ = '\0';
        }
        while (is_space(*rd))
            ++rd;
    }
    app::argc = int16_t(count);
    app::argv = list;
    return 1;
}

int initSystem(LPSTR cmdline)
{
    intptr_t entry = 0;
    if (x_cookie(int32_t(vx_fourcc("NVSD")), &entry) && entry) {
        if (auto init = reinterpret_cast<const NVSD_ENTRY*>(entry)->init)
            init();
    }
    if (!simArgv(cmdline))
        return 0;
    return x_init_vel(1, app::argc, app::argv);
}

void exitSystem() { x_init_vel(0, 0, nullptr); }

void initData(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    app::hInstance = hInstance;
    g_cmdline = lpCmdLine;
}

void exitData() {}

LPSTR app_cmdline() { return g_cmdline; }

int InitVelmora(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    initData(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
    InitCommonControls();
    using Registrar = int (*)(HINSTANCE);
    for (Registrar r : {RegisterMainWin, RegisterDocument, RegisterSeparator, registerModuleBar, registerToolBar,
                        registerBmpWnd, sct_register}) {
        if (!r(hInstance))
            return 0;
    }
    return 1;
}

int ExitVelmora() { return 1; }

int InitControl(HINSTANCE hInstance)
{
    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    if (!GetVersionExA(&vi) || vi.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return 1;
    hinstControl = LoadLibraryA("CTL3D32.DLL");
    if (!hinstControl)
        return 1;
    for (const char* name : {"Ctl3dRegister", "Ctl3dAutoSubclass"}) {
        Ctl3dProc p = ctl3d_entry(name);
        if (!p || !p(hInstance))
            return 0;
    }
    return 1;
}

int ExitControl(HINSTANCE hInstance)
{
    if (!hinstControl)
        return 1;
    Ctl3dProc p = ctl3d_entry("Ctl3dUnregister");
    if (p && !p(hInstance))
        return 1;  // the library stays loaded
    FreeLibrary(hinstControl);
    hinstControl = nullptr;
    return 1;
}

int app_open(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    if (!InitControl(hInstance))
        return 1;
    if (nCmdShow != SW_SHOWMINIMIZED)
        nCmdShow = SW_SHOWMAXIMIZED;
    if (!InitVelmora(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) {
        system_error("System error: [Initializing system]");
        return 1;
    }
    g_frame = CreateWindowExA(0, "VXMAINWINDOW", "Velmora\xAE", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_CLIPSIBLINGS,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              hInstance, nullptr);
    if (!g_frame) {
        system_error("System error: [Creating main window]");
        return 1;
    }
    ShowWindow(g_frame, nCmdShow);
    UpdateWindow(g_frame);
    return 0;
}

namespace {

void translate_and_dispatch(MSG* msg)
{
    if (app::mwMDIClient && TranslateMDISysAccel(app::mwMDIClient, msg))
        return;
    if (nkc_translate(msg))
        return;
    if (tw_processmsg(g_frame, msg))
        return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

// A key press or a character that the loop has still to take.
bool key_waiting()
{
    MSG m;
    for (UINT k : {WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR})
        if (PeekMessageA(&m, nullptr, k, k, PM_NOREMOVE) && m.message == k)
            return true;
    return false;
}

}  // namespace

void app_dispatch(MSG* msg)
{
    translate_and_dispatch(msg);
    // Typed text is written at the first mouse-position event after the key delay. Once the keys
    // that came together are all taken, that event comes at once rather than with the next tick
    // of the frame window's timer, so that a letter shows in the frame it was typed in.
    if (nkc_key_sent() && g_frame && !key_waiting())
        mouse_position(g_frame);
}

void app_close()
{
    ExitVelmora();
    ExitControl(app::hInstance);
    g_frame = nullptr;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    if (const int r = app_open(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return r;
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        app_dispatch(&msg);
    app_close();
    return int(msg.wParam);
}
