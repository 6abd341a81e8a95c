// The 3-D controls entry points the program looks up by name: all controls are 3-D already.
#include "vxwin.h"

extern "C" {
BOOL Ctl3dRegister(HINSTANCE) { return TRUE; }
BOOL Ctl3dAutoSubclass(HINSTANCE) { return TRUE; }
BOOL Ctl3dUnregister(HINSTANCE) { return TRUE; }
BOOL Ctl3dSubclassDlg(HWND, WORD) { return TRUE; }
BOOL Ctl3dSubclassCtl(HWND) { return TRUE; }
BOOL Ctl3dColorChange() { return TRUE; }
}
