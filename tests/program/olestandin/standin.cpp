// A stand-in for the OLE library, scripted by the test beside it: one registered class whose
// objects a server "edits". Activating an object keeps it busy until the test releases it; the
// test also sends the object's notifications. Objects read from a stream keep its bytes.
#include <cstring>
#include <vector>

#include "vxwin.h"
#include "vxwin/ole.h"

// Creating, loading or activating an object puts it in `last`, and the script functions call back
// through that object's client. The busy flag is shared too, but a release status query reports it
// just for the object in `last`. Loaded bytes stay in the object until saving writes them out
// unchanged.
struct OLEOBJECT {
    LPOLECLIENT client = nullptr;
    std::vector<uint8_t> bytes;
};

namespace {

bool busy = false;
LPOLEOBJECT last = nullptr;

}  // namespace

extern "C" {

// The script.
void standin_release()
{
    // Cleared before the callback, so a client that asks for the release status from inside it
    // already gets OLE_OK.
    busy = false;
    if (last && last->client)
        last->client->lpvtbl->CallBack(last->client, OLE_RELEASE, last);
}
void standin_notify(int what)
{
    if (last && last->client)
        last->client->lpvtbl->CallBack(last->client, OLE_NOTIFICATION(what), last);
}
int standin_busy() { return busy; }

OLESTATUS OleActivate(LPOLEOBJECT o, UINT, BOOL, BOOL, HWND, const RECT*)
{
    last = o;
    busy = true;
    return OLE_OK;
}
OLESTATUS OleCopyToClipboard(LPOLEOBJECT) { return OLE_ERROR_CLIPBOARD; }
OLESTATUS OleCreate(LPCSTR, LPOLECLIENT c, LPCSTR, LHCLIENTDOC, LPCSTR, LPOLEOBJECT* o, OLEOPT_RENDER, OLECLIPFORMAT)
{
    *o = last = new OLEOBJECT{c, {}};
    return OLE_OK;
}
OLESTATUS OleCreateFromClip(LPCSTR, LPOLECLIENT, LHCLIENTDOC, LPCSTR, LPOLEOBJECT*, OLEOPT_RENDER, OLECLIPFORMAT)
{
    return OLE_ERROR_CLIPBOARD;
}
OLESTATUS OleDelete(LPOLEOBJECT o)
{
    // Forgetting the deleted object keeps later script calls from reaching its client through a
    // dangling pointer; they then do nothing.
    if (o == last)
        last = nullptr;
    delete o;
    return OLE_OK;
}
OLESTATUS OleRelease(LPOLEOBJECT o) { return OleDelete(o); }
OLESTATUS OleDraw(LPOLEOBJECT, HDC, const RECT*, const RECT*, HDC) { return OLE_OK; }
OLESTATUS OleLoadFromStream(LPOLESTREAM s, LPCSTR, LPOLECLIENT c, LHCLIENTDOC, LPCSTR, LPOLEOBJECT* o)
{
    auto* obj = new OLEOBJECT{c, {}};
    uint8_t b = 0;
    // Reads single bytes until Get returns something other than 1, so the client's stream decides
    // where the object ends.
    while (s->lpstbl->Get(s, &b, 1) == 1)
        obj->bytes.push_back(b);
    *o = last = obj;
    return OLE_OK;
}
// Bounds are in hundredths of a millimetre with y pointing up, hence the negative bottom: 5000 by
// 2500 gives the 50 mm by 25 mm frame the test expects.
OLESTATUS OleQueryBounds(LPOLEOBJECT, RECT* r)
{
    *r = RECT{0, 0, 5000, -2500};
    return OLE_OK;
}
OLESTATUS OleQueryName(LPOLEOBJECT, LPSTR name, UINT* size)
{
    std::strncpy(name, "object", *size);
    return OLE_OK;
}
OLESTATUS OleQueryReleaseError(LPOLEOBJECT) { return OLE_OK; }
OLE_RELEASE_METHOD OleQueryReleaseMethod(LPOLEOBJECT) { return OLE_ACTIVATE; }
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT o) { return busy && o == last ? OLE_BUSY : OLE_OK; }
OLESTATUS OleRegisterClientDoc(LPCSTR, LPCSTR, LONG, LHCLIENTDOC* h)
{
    *h = 1;
    return OLE_OK;
}
OLESTATUS OleRevokeClientDoc(LHCLIENTDOC) { return OLE_OK; }
OLESTATUS OleSaveToStream(LPOLEOBJECT o, LPOLESTREAM s)
{
    // A short write becomes OLE_ERROR_STREAM.
    return s->lpstbl->Put(s, o->bytes.data(), DWORD(o->bytes.size())) == o->bytes.size() ? OLE_OK : OLE_ERROR_STREAM;
}
OLESTATUS OleSavedClientDoc(LHCLIENTDOC) { return OLE_OK; }
OLESTATUS OleSetBounds(LPOLEOBJECT, const RECT*) { return OLE_OK; }
OLESTATUS OleSetHostNames(LPOLEOBJECT, LPCSTR, LPCSTR) { return OLE_OK; }
}
