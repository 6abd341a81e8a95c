#pragma once
// OLE 1 client objects ("OLECLI32.DLL", platform/olecli32): the client, stream and object types
// and the functions the library exports by name. Linux has no OLE 1 server, so the library keeps
// objects that were made elsewhere: it reads them from a stream, writes them back unchanged,
// draws their presentation picture and gives their size; whatever needs a server answers that
// none can start.

#include "vxwin/types.h"

enum OLESTATUS : int32_t {
    OLE_OK = 0,
    OLE_WAIT_FOR_RELEASE = 1,
    OLE_BUSY = 2,
    OLE_ERROR_MEMORY = 4,
    OLE_ERROR_STREAM = 5,
    OLE_ERROR_STATIC = 6,
    OLE_ERROR_BLANK = 7,
    OLE_ERROR_DRAW = 8,
    OLE_ERROR_CLIPBOARD = 11,
    OLE_ERROR_OBJECT = 13,
    OLE_ERROR_PROTOCOL = 15,
    OLE_ERROR_HANDLE = 18,
    OLE_ERROR_CLASS = 20,
    OLE_ERROR_NAME = 29,
    OLE_ERROR_LAUNCH = 35,
};

enum OLE_NOTIFICATION : int32_t {
    OLE_CHANGED = 0,
    OLE_SAVED = 1,
    OLE_CLOSED = 2,
    OLE_RENAMED = 3,
    OLE_QUERY_PAINT = 4,
    OLE_RELEASE = 5,
    OLE_QUERY_RETRY = 6,
};

// The operation an OLE_RELEASE ends.
enum OLE_RELEASE_METHOD : int32_t {
    OLE_NONE = 0,
    OLE_DELETE = 1,
    OLE_LNKPASTE = 2,
    OLE_EMBPASTE = 3,
    OLE_SHOW = 4,
    OLE_ACTIVATE = 6,
    OLE_LOADFROMSTREAM = 12,
    OLE_CREATE = 16,
    OLE_CREATEFROMTEMPLATE = 17,
};

enum OLEOPT_RENDER : int32_t {
    olerender_none = 0,
    olerender_draw = 1,
    olerender_format = 2,
};

// Object types (OleQueryType and the stream's format id).
constexpr LONG OT_LINK = 1;
constexpr LONG OT_EMBEDDED = 2;
constexpr LONG OT_STATIC = 3;

using OLECLIPFORMAT = WORD;
using LHCLIENTDOC = LONG_PTR;

struct OLEOBJECT;  // the library's own
using LPOLEOBJECT = OLEOBJECT*;

struct OLECLIENT;
using LPOLECLIENT = OLECLIENT*;
struct OLECLIENTVTBL {
    int (*CallBack)(LPOLECLIENT client, OLE_NOTIFICATION what, LPOLEOBJECT object);
};
using LPOLECLIENTVTBL = OLECLIENTVTBL*;
struct OLECLIENT {
    LPOLECLIENTVTBL lpvtbl;
};

// A stream the library reads and writes through: Get and Put answer the bytes moved, anything
// short of count being a failure.
struct OLESTREAM;
using LPOLESTREAM = OLESTREAM*;
struct OLESTREAMVTBL {
    DWORD (*Get)(LPOLESTREAM stream, void* buffer, DWORD count);
    DWORD (*Put)(LPOLESTREAM stream, const void* buffer, DWORD count);
};
using LPOLESTREAMVTBL = OLESTREAMVTBL*;
struct OLESTREAM {
    LPOLESTREAMVTBL lpstbl;
};

extern "C" {
OLESTATUS OleActivate(LPOLEOBJECT object, UINT verb, BOOL show, BOOL take_focus, HWND hwnd, const RECT* bounds);
OLESTATUS OleCopyToClipboard(LPOLEOBJECT object);
OLESTATUS OleCreate(LPCSTR protocol, LPOLECLIENT client, LPCSTR cls, LHCLIENTDOC doc, LPCSTR name,
                    LPOLEOBJECT* object, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleCreateFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                            LPOLEOBJECT* object, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleDelete(LPOLEOBJECT object);
// Plays the presentation into bounds (logical units of hdc); the DC's state is kept.
OLESTATUS OleDraw(LPOLEOBJECT object, HDC hdc, const RECT* bounds, const RECT* wbounds, HDC format_dc);
OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc,
                            LPCSTR name, LPOLEOBJECT* object);
// The presentation's size in hundredths of a millimetre: (0, 0, width, height).
OLESTATUS OleQueryBounds(LPOLEOBJECT object, RECT* bounds);
OLESTATUS OleQueryName(LPOLEOBJECT object, LPSTR name, UINT* size);
OLESTATUS OleQueryReleaseError(LPOLEOBJECT object);
OLE_RELEASE_METHOD OleQueryReleaseMethod(LPOLEOBJECT object);
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object);
OLESTATUS OleRegisterClientDoc(LPCSTR cls, LPCSTR doc, LONG reserved, LHCLIENTDOC* handle);
OLESTATUS OleRelease(LPOLEOBJECT object);
OLESTATUS OleRevokeClientDoc(LHCLIENTDOC doc);
// Writes the object as it was read, byte for byte.
OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream);
OLESTATUS OleSavedClientDoc(LHCLIENTDOC doc);
OLESTATUS OleSetBounds(LPOLEOBJECT object, const RECT* bounds);
OLESTATUS OleSetHostNames(LPOLEOBJECT object, LPCSTR client, LPCSTR client_object);
}
