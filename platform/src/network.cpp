// Network connections: none on Linux. Every call answers ERROR_NO_NETWORK and sets it as the last
// error, as Windows does on a machine without a network.
#include "vxwin/network.h"

#include "vxwin/errors.h"

namespace {

DWORD no_network() {
    SetLastError(ERROR_NO_NETWORK);
    return ERROR_NO_NETWORK;
}

}  // namespace

DWORD WNetOpenEnumA(DWORD, DWORD, DWORD, LPNETRESOURCEA, LPHANDLE lphEnum) {
    if (lphEnum)
        *lphEnum = nullptr;
    return no_network();
}

DWORD WNetEnumResourceA(HANDLE, LPDWORD lpcCount, LPVOID, LPDWORD) {
    if (lpcCount)
        *lpcCount = 0;
    return no_network();
}

DWORD WNetCloseEnum(HANDLE) { return no_network(); }

DWORD WNetGetConnectionA(LPCSTR, LPSTR lpRemoteName, LPDWORD lpnLength) {
    if (lpRemoteName && lpnLength && *lpnLength)
        lpRemoteName[0] = '\0';
    return no_network();
}

DWORD WNetConnectionDialog(HWND, DWORD) { return no_network(); }

DWORD WNetDisconnectDialog(HWND, DWORD) { return no_network(); }
