#pragma once
// What the parts of the main program share: its state, its window classes and the steps of its
// start, message loop and end.

#include <cstdint>

#include "vxwin.h"

namespace app {

// The program's instance (its resources) and the frame window's menus, kept after creation.
extern HINSTANCE hInstance;
extern HMENU hmMain, hmFile, hmEdit, hmOptions, hmWindows, hmHelp;
extern HWND mwMDIClient;
// The program palette, made with the first document window and kept until the program ends.
extern HPALETTE velPalette;
// Caption of the program's own message boxes.
extern const char szAppName[];

// The command line as simArgv splits it: argv[0] is the program's path. Both stay allocated until
// the program ends.
extern int16_t argc;
extern char** argv;

}  // namespace app

// ---- start and end (winmain.cpp) ----
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// WinMain in its three steps, for the whole-program tests that run the loop themselves: the start
// up to the shown frame window (0, or the program's result when it must end at once); one message
// through the loop's translations; the end after WM_QUIT.
int app_open(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
void app_dispatch(MSG* msg);
void app_close();

void initData(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
void exitData();
int InitVelmora(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
int ExitVelmora();
int InitControl(HINSTANCE hInstance);
int ExitControl(HINSTANCE hInstance);
// Starts the kernel with the command line kept by initData; non-zero when it started.
int initSystem(LPSTR cmdline);
void exitSystem();
// Splits a command line into app::argc and app::argv: 1, or 0 when memory is short.
int simArgv(LPSTR cmdline);
char* strToHeap(const char* s);
void freeString(char* s);
// The command line given to WinMain.
LPSTR app_cmdline();

// ---- frame window (frame.cpp) ----
int RegisterMainWin(HINSTANCE hInstance);
// Sends a menu command to the kernel's pull-down menu manager.
void menu_event(int id);
// The mouse-position event of the frame window h's 50 ms timer: to the owner of the document
// window under the pointer, else of the top one; nothing while a kernel dialog is open.
void mouse_position(HWND h);

// ---- keyboard translation (keytrans.cpp) ----
// 1 when the loop's message became a key event (or started a character code typed on the keypad).
int nkc_translate(MSG* msg);
// True once after a key event went out.
bool nkc_key_sent();
// Key-down and character messages of document windows.
void nkc_onKey(HWND hwnd, UINT vk, BOOL down, int repeat, UINT flags);
void nkc_onChar(HWND hwnd, UINT ch, int repeat);

// ---- small window classes (smallwin.cpp, startwin.cpp) ----
constexpr UINT WM_SEPARATOR_MOVED = WM_USER + 0x1000;
constexpr DWORD SPS_VERTICAL = 0x4000;
constexpr DWORD SPS_MOVABLE = 0x2000;
// Draws a bitmap unscaled in the middle of a window's client area.
void draw_centred(HWND hwnd, HDC hdc, HBITMAP bm);
// For a subclassed window that shows a bitmap of the program centred on light grey: erases and
// paints it (with the palette when one is given), and passes every other message to the window's
// own procedure.
LRESULT grey_picture(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LPCSTR bitmap, WNDPROC next,
                     HPALETTE palette = nullptr);
int RegisterSeparator(HINSTANCE hInstance);
int registerBmpWnd(HINSTANCE hInstance);
int sct_register(HINSTANCE hInstance);
// op 0 shows the start-up window, 1 closes it, 2 repaints it at once.
int startup_dialog(HWND owner, int op);
int About(HWND owner);

// Resource wrappers: bitmaps and cursors of the program or of an instance.
struct ButtonSet {
    HBITMAP bm[4];
};
struct VxButtonSet {
    HBITMAP bm;
};
struct Cursor {
    HCURSOR cur;
};
struct Bitmap {
    HBITMAP bm;
};
void btn_init(ButtonSet* p);
void btn_initi(ButtonSet* p, int id);
void btn_inithi(ButtonSet* p, HINSTANCE hinst, int id);
void btn_done(ButtonSet* p);
void vxbtn_init(VxButtonSet* p);
void vxbtn_initi(VxButtonSet* p, int id);
void vxbtn_inithi(VxButtonSet* p, HINSTANCE hinst, int id);
void vxbtn_done(VxButtonSet* p);
void bmp_init(Bitmap* p);
void bmp_initw(Bitmap* p, int id);
void bmp_inithi(Bitmap* p, HINSTANCE hinst, int id);
void bmp_done(Bitmap* p);
void bmp_display(const Bitmap* p, HDC hdc, int x, int y);
void bmp_xordisplay(const Bitmap* p, HDC hdc, int x, int y);
void cur_init(Cursor* p);
void cur_initi(Cursor* p, int id);
void cur_inithi(Cursor* p, HINSTANCE hinst, int id);
void cur_inithcz(Cursor* p, HINSTANCE hinst, LPCSTR name);

// ---- document windows, module bar and toolbar (docwin.cpp, modbar.cpp, toolbar.cpp) ----
int RegisterDocument(HINSTANCE hInstance);
int registerModuleBar(HINSTANCE hInstance);
int registerToolBar(HINSTANCE hInstance);
// Shows string id of the instance (the program's when null) as the help text; -1 an empty one.
void show_htext(HINSTANCE instance, int id);
HINSTANCE kernel_handle();
// The key bound to the macro that begins with the length bytes of pattern into *pkcode (0 for
// none); 1 when one was found.
int search_macro(int16_t* pkcode, const void* pattern, int length);
// Shows beside each command of the menu (and its pop-ups) the key of a binding that plays that
// command alone.
void show_menu_keys(HMENU menu);
