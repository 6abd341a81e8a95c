#pragma once
// Network connections of disk resources. Linux offers the program no Windows network: every call
// answers ERROR_NO_NETWORK, so that callers list only the drives of the drive table.

#include "vxwin/types.h"

#define ERROR_NO_NETWORK 1222L

#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
#define RESOURCE_REMEMBERED 0x00000003

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002

struct NETRESOURCEA {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    LPSTR lpLocalName;   // "N:" for a connection with a drive letter, else null
    LPSTR lpRemoteName;  // "\\server\share"
    LPSTR lpComment;
    LPSTR lpProvider;
};
using NETRESOURCE = NETRESOURCEA;
using LPNETRESOURCEA = NETRESOURCEA*;
using LPNETRESOURCE = NETRESOURCEA*;

DWORD WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource, LPHANDLE lphEnum);
DWORD WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize);
DWORD WNetCloseEnum(HANDLE hEnum);
// The network name of a local drive connected to a share.
DWORD WNetGetConnectionA(LPCSTR lpLocalName, LPSTR lpRemoteName, LPDWORD lpnLength);
// The system's dialogs to connect and disconnect network drives.
DWORD WNetConnectionDialog(HWND hwnd, DWORD dwType);
DWORD WNetDisconnectDialog(HWND hwnd, DWORD dwType);

#define WNetOpenEnum WNetOpenEnumA
#define WNetEnumResource WNetEnumResourceA
#define WNetGetConnection WNetGetConnectionA
