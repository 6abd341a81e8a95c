#pragma once
// The registry: keys and values kept in the text file $XDG_CONFIG_HOME/velmora/registry.txt
// (~/.config/velmora when the variable is not set). Every change rewrites the whole file beside
// the old one and renames it over, so the file is always complete; when the file cannot be written
// the change is not made and its Windows error code is returned. A damaged file is set aside as
// registry.damaged-<date>-<time>, a warning goes to stderr and the registry starts empty.
//
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are kept; HKEY_CLASSES_ROOT is the key
// "SOFTWARE\Classes" of HKEY_LOCAL_MACHINE, as on Windows. Key and value names are found without regard to
// case; subkey paths use '\' and may start with one. Functions return Windows error codes and leave the last
// error alone. Access rights given when a key is opened are enforced (KEY_QUERY_VALUE to read
// values, KEY_SET_VALUE to change them, KEY_ENUMERATE_SUB_KEYS to list subkeys, KEY_CREATE_SUB_KEY
// to create one). Deleting a key that has subkeys fails with ERROR_ACCESS_DENIED. Volatile keys
// are kept like the others. Keys nest at most 512 levels below HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER; creating one deeper fails with ERROR_BAD_PATHNAME.
//
// HKEY_CURRENT_USER\Control Panel\International "sDecimal" answers the decimal separator of the
// locale (LC_ALL, LC_NUMERIC, LANG; "." when unknown) until the program stores a value of its own.

#include "vxwin/types.h"

#define HKEY_CLASSES_ROOT \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(LONG(0x80000000)))))
#define HKEY_CURRENT_USER \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(LONG(0x80000001)))))
#define HKEY_LOCAL_MACHINE \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(LONG(0x80000002)))))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x0000u
#define REG_OPTION_VOLATILE 0x0001u

#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

using REGSAM = DWORD;

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// A null lpData asks for the size only; a buffer that is too small gives ERROR_MORE_DATA with the
// size needed in *lpcbData. A string stored without its terminating zero gets one in the caller's
// buffer when there is room (not counted in *lpcbData).
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
// Data is stored as given, whatever the type says.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Values in the order they were first set; subkeys in case-blind name order.
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LONG RegFlushKey(HKEY hKey);
LONG RegCloseKey(HKEY hKey);

// The short forms: full access; RegQueryValue and RegSetValue read and write the unnamed string
// value of a subkey.
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);

#define RegCreateKeyEx RegCreateKeyExA
#define RegOpenKeyEx RegOpenKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegEnumValue RegEnumValueA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumKey RegEnumKeyA
#define RegCreateKey RegCreateKeyA
#define RegOpenKey RegOpenKeyA
#define RegQueryValue RegQueryValueA
#define RegSetValue RegSetValueA

// For tests: forget the registry held in memory and read the file again, as a new start of the
// program would (the settings folder is looked up again too). Keys opened before stay open but
// answer ERROR_KEY_DELETED.
void vxwin_registry_reload();
// For fuzzing: takes text as the registry file's contents, as a new start would read them, without
// reading or writing the file (changes are refused until the next reload). FALSE when the text is
// refused as damaged; the registry then starts empty.
BOOL vxwin_registry_load_text(const char* text, size_t size);
// For tests: how many names the registry has compared since the process started, the measure of
// its work in reading the file and finding keys and values.
unsigned long long vxwin_registry_name_compares();
