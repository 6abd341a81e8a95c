#pragma once
// The OLE module's shared state: the stored item of an OLE frame, what each item holds while the
// program runs, the per-document entries, and the client side (binding of the OLE library, object
// life cycle, storage) that the frame module calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vxk/records.h"
#include "vxwin.h"
#include "vxwin/ole.h"

namespace ole {

// The item as documents store it: pointers and handles are written as 0 (what they stand for
// lives in `Item`); atoms are 16-bit.
#pragma pack(push, 4)
struct OLEITEM {
    uint32_t oleclient;
    uint32_t lpObject;
    uint32_t lpObjectUndo;
    int32_t otObject;
    int32_t otObjectUndo;
    int32_t uoObject;
    int32_t uoObjectUndo;
    char objname[80];
    uint16_t aLinkName;
    uint16_t aLinkUndo;
    uint32_t lpLinkData;
    int32_t fVisible;
    int32_t fOpen;
    int32_t fRetry;
    int32_t fNew;
    int32_t fServerChangedBounds;
    int32_t rect[4];
    uint32_t lhcDoc;
    uint16_t aServer;
    uint16_t resvd;
    int32_t empty;
    int32_t hdoc;
    char servername[260];
    int32_t ures;
    int32_t itype;
};
#pragma pack(pop)
static_assert(sizeof(OLEITEM) == 436);
static_assert(offsetof(OLEITEM, objname) == 28 && offsetof(OLEITEM, lhcDoc) == 152 &&
              offsetof(OLEITEM, servername) == 168 && offsetof(OLEITEM, itype) == 432);

struct OLEFRAME {
    UIF uif;
    OLEITEM oleItem;
};
static_assert(sizeof(OLEFRAME) == 468);

constexpr uint32_t kOleId = vx_fourcc("_OLE");
constexpr uint32_t kUifSize = sizeof(UIF);
constexpr uint32_t kFrameSize = sizeof(OLEFRAME);

// What an item holds while the program runs. The client structure comes first: the library hands
// it back to the callback, which finds the item from it.
struct Item {
    OLECLIENT client{};
    LPOLEOBJECT object = nullptr;
    LPOLEOBJECT undo = nullptr;
    LHCLIENTDOC lhcDoc = 0;
    int32_t hdoc = 0;      // the document holding the frame
    uint16_t aServer = 0;  // atom of the server's readable name
    // An object the library could not read: its stream as stored, written back on save.
    std::vector<uint8_t> kept;
};

// The object stream of a document: reads are held to the length the document frames the object
// with.
struct STREAM {
    OLESTREAM ole;
    int hFile = -1;
    uint32_t left = 0;
};

struct OLEDOC {
    int32_t hdoc = 0;
    LHCLIENTDOC lhcDoc = 0;
    OLECLIENT* lpClient = nullptr;
    STREAM* strm = nullptr;
    int32_t numObj = 0;
    int32_t numsave = 0;
};

// The working item: its stored part, its run-time part, and the Rirorozo data it came from.
struct Work {
    OLEITEM item{};
    Item* rt = nullptr;
    int32_t hDat = 0;
    int32_t hFrh = 0;
};
extern Work work;
extern HWND dummy;  // "DUMMYWND"

// Posted to the hidden window by the callback.
constexpr UINT WM_OLE_CLOSED = 1027;
constexpr UINT WM_OLE_RETRY = 1028;
constexpr UINT WM_OLE_CHANGED = 1029;

// ---- the binding: each answers -1 (as a status) when the library or the function is missing ----
// The library's name, in one place, so that a stand-in may be bound for tests.
const char* ole_library();
OLESTATUS bdOleActivate(LPOLEOBJECT, UINT, BOOL, BOOL, HWND, const RECT*);
OLESTATUS bdOleCopyToClipboard(LPOLEOBJECT);
OLESTATUS bdOleCreate(LPCSTR, LPOLECLIENT, LPCSTR, LHCLIENTDOC, LPCSTR, LPOLEOBJECT*, OLEOPT_RENDER, OLECLIPFORMAT);
OLESTATUS bdOleCreateFromClip(LPCSTR, LPOLECLIENT, LHCLIENTDOC, LPCSTR, LPOLEOBJECT*, OLEOPT_RENDER, OLECLIPFORMAT);
OLESTATUS bdOleDelete(LPOLEOBJECT);
OLESTATUS bdOleDraw(LPOLEOBJECT, HDC, const RECT*, const RECT*, HDC);
OLESTATUS bdOleLoadFromStream(LPOLESTREAM, LPCSTR, LPOLECLIENT, LHCLIENTDOC, LPCSTR, LPOLEOBJECT*);
OLESTATUS bdOleQueryBounds(LPOLEOBJECT, RECT*);
OLESTATUS bdOleQueryName(LPOLEOBJECT, LPSTR, UINT*);
OLESTATUS bdOleQueryReleaseError(LPOLEOBJECT);
OLE_RELEASE_METHOD bdOleQueryReleaseMethod(LPOLEOBJECT);
OLESTATUS bdOleQueryReleaseStatus(LPOLEOBJECT);
OLESTATUS bdOleRegisterClientDoc(LPCSTR, LPCSTR, LONG, LHCLIENTDOC*);
OLESTATUS bdOleRelease(LPOLEOBJECT);
OLESTATUS bdOleRevokeClientDoc(LHCLIENTDOC);
OLESTATUS bdOleSaveToStream(LPOLEOBJECT, LPOLESTREAM);
OLESTATUS bdOleSavedClientDoc(LHCLIENTDOC);
OLESTATUS bdOleSetBounds(LPOLEOBJECT, const RECT*);
OLESTATUS bdOleSetHostNames(LPOLEOBJECT, LPCSTR, LPCSTR);

// ---- the client side ----
// The run-time part of Rirorozo data huif (made on first need), or null.
Item* item_of(int32_t huif, bool make);
void item_forget(int32_t huif);
// The entry of document hdoc, appended when make is set; null without one.
OLEDOC* doc_entry(int32_t hdoc, bool make);
// The document entry's client, registered client document and stream, made where missing. 0 or -1.
int32_t doc_ready(OLEDOC* d);
// Revokes and frees a document whose count fell to 0 and removes its entry.
void doc_release(int32_t hdoc);

int32_t InitOleClient(LHCLIENTDOC* lhcDoc, OLECLIENT** lpClient, int32_t hdoc, char* name);
int32_t DeregDoc(LHCLIENTDOC lhcDoc);
int32_t Error(OLESTATUS status);
int32_t ObjInsert(LHCLIENTDOC lhcDoc, OLECLIENT* lpClient, int32_t* count);
int32_t ObjDelete(bool del);
int32_t ExecuteVerb(const RECT& frame, UINT verb);
int32_t ObjSetBounds(const RECT& frame);
int32_t ObjectsBusy();
void CreateNewUniqueName(char* buf, int32_t n);
int32_t PreItemCreate();
void PostItemCreate(LPOLEOBJECT object, LONG type);
void FreeAppItem();
void WaitForObject();
int RetryMessage(bool with_name, bool cancel);
void stop_block_timer();
// The classes of the registry (key, readable name); with editable only those a server edits.
std::vector<std::pair<std::string, std::string>> RegClasses(bool editable);
std::vector<std::string> RegGetClassNames();
int CallBack(LPOLECLIENT client, OLE_NOTIFICATION what, LPOLEOBJECT object);
// Rirorozo service 5: the object of huif saved (1) or loaded (0) at the file's position.
int32_t storage(int32_t hhead, int32_t huif, int hfile, bool save, bool little);
// A copy of the object of item src for item dst under name (through a memory stream).
int32_t clone(Item* src, Item* dst, LHCLIENTDOC lhc, const char* name);

// Working item to and from the Rirorozo data.
int32_t item_get(int32_t huif, OLEITEM* it);
int32_t item_put(int32_t huif, const OLEITEM& it);
int32_t select_item(int32_t huif, int32_t hfrh);
int32_t store_item();

// Registry values of the module's key.
struct Settings {
    uint32_t maxImageSize = 6000000;
    uint32_t autoOptimize = 1;
    uint32_t outputType = 0;
    uint32_t objResolution = 100;
};
Settings load_registry();
void save_registry(const Settings& s);

int16_t alert(int n);

}  // namespace ole
