// The OLE client side: the OLE library bound by name, client documents, the life of an object
// (creation, activation, release), waiting for busy servers with the retry box, the callback,
// and objects saved into and loaded from the document file.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mstart.h"
#include "olemod.h"
#include "oleres.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"

namespace ole {

// The object being worked on. work.item holds its record, work.hDat the record's handle and
// work.rt its runtime Item. Most functions below act on it without taking it as a parameter, so it
// must be set first; rt can be null.
Work work;
HWND dummy = nullptr;

namespace {

// Keyed by the object's record handle. Each Item is held by pointer so that its address stays put:
// the library is given the address of its client member, and item_by_client compares against it.
std::map<int32_t, std::unique_ptr<Item>> items;
std::vector<std::unique_ptr<OLEDOC>> docs;
// Releases still awaited. Error and CallBack raise it, OLE_RELEASE lowers it, and the hourglass
// goes when it reaches 0.
int cOleWait = 0;
int hourglass = 0;
HCURSOR saved_cursor = nullptr;
int dirty = 0;
UINT_PTR block_timer = 0;
HWND retry_box = nullptr;
int objnr = 0;
constexpr UINT_PTR kBlockTimer = 1;
constexpr UINT kBlockMs = 6000;

// ---- binding ----

HMODULE library()
{
    // A failed load leaves null here, so the next call tries again.
    static HMODULE lib = nullptr;
    if (!lib)
        lib = LoadLibraryA(ole_library());
    return lib;
}

template <class F>
F* find(const char* name)
{
    HMODULE lib = library();
    return lib ? reinterpret_cast<F*>(GetProcAddress(lib, name)) : nullptr;
}

// A missing library or function gives status -1, which callers handle like any other failure. In
// WaitForObject it differs from OLE_BUSY, so the wait ends at once.
template <class F, class... A>
OLESTATUS call(const char* name, A... args)
{
    F* f = find<F>(name);
    return f ? f(args...) : OLESTATUS(-1);
}

// ---- streams ----

DWORD StreamGet(LPOLESTREAM s, void* buf, DWORD n)
{
    // The library passes back the address of the ole member, so the cast holds only while ole
    // stands at the start of STREAM.
    auto* st = reinterpret_cast<STREAM*>(s);
    // All or nothing: with 10 bytes left, a request for 12 returns 0 and leaves the count at 10.
    // This keeps the library inside the object's own bytes. A negative hFile means no transfer is
    // under way.
    if (st->hFile < 0 || n > st->left)
        return 0;
    if (fim_fread(st->hFile, n, buf) < 0)
        return 0;
    st->left -= n;
    return n;
}

// Writing needs no limit, so left is not touched here; it counts for reading only.
DWORD StreamPut(LPOLESTREAM s, const void* buf, DWORD n)
{
    auto* st = reinterpret_cast<STREAM*>(s);
    if (st->hFile < 0 || fim_fwrite(st->hFile, n, buf) < 0)
        return 0;
    return n;
}

OLESTREAMVTBL stream_vtbl{StreamGet, StreamPut};
OLECLIENTVTBL client_vtbl{CallBack};

// A stream over bytes in memory, for copies.
struct MemStream {
    OLESTREAM ole{};
    OLESTREAMVTBL vt{};
    std::vector<uint8_t> data;
    size_t pos = 0;
    MemStream()
    {
        // The lambdas cast the stream pointer back to MemStream, which is why ole must stay the
        // first member; the assertion below holds that.
        vt.Get = [](LPOLESTREAM s, void* buf, DWORD n) -> DWORD {
            auto* m = reinterpret_cast<MemStream*>(s);
            // The subtraction cannot wrap: pos moves only by amounts that passed this test, and
            // data only grows.
            if (n > m->data.size() - m->pos)
                return 0;
            std::memcpy(buf, m->data.data() + m->pos, n);
            m->pos += n;
            return n;
        };
        vt.Put = [](LPOLESTREAM s, const void* buf, DWORD n) -> DWORD {
            auto* m = reinterpret_cast<MemStream*>(s);
            m->data.insert(m->data.end(), static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + n);
            return n;
        };
        // Points into this same object, so a copied MemStream would still use the table of its
        // source.
        ole.lpstbl = &vt;
    }
};
static_assert(offsetof(MemStream, ole) == 0);

// Calls nest: only the first show changes the cursor and only the matching last hide restores it.
// After two shows, one hide leaves the hourglass up. Surplus hides are ignored.
void Hourglass(bool show)
{
    if (show) {
        if (hourglass++ == 0 && !saved_cursor)
            saved_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return;
    }
    if (hourglass == 0)
        return;
    if (--hourglass == 0 && saved_cursor) {
        SetCursor(saved_cursor);
        saved_cursor = nullptr;
    }
}

// 0 resets the count, 1 raises it, anything else lowers it but not below 0. The new count is
// returned.
int Dirty(int how)
{
    if (how == 0)
        dirty = 0;
    else if (how == 1)
        ++dirty;
    else if (dirty > 0)
        --dirty;
    return dirty;
}

Item* item_by_client(LPOLECLIENT c)
{
    for (auto& [h, it] : items)
        if (&it->client == c)
            return it.get();
    return nullptr;
}

// Looks at how a finished operation ended. Only a failure of the current object matters. A failed
// creation also posts WM_OLE_CLOSED with wParam 1, where a server closing posts 0, and takes back
// the Dirty count.
void Release(Item* it)
{
    const OLESTATUS err = bdOleQueryReleaseError(it->object);
    const OLE_RELEASE_METHOD m = bdOleQueryReleaseMethod(it->object);
    const bool mine = it == work.rt;
    if (err == OLE_OK || !mine)
        return;
    if (m == OLE_LNKPASTE) {
        work.item.fVisible = 0;
    } else if (m == OLE_CREATE || m == OLE_CREATEFROMTEMPLATE) {
        work.item.fVisible = 0;
        ++cOleWait;
        PostMessageA(dummy, WM_OLE_CLOSED, 1, 0);
        Dirty(2);
    }
}

INT_PTR CALLBACK RetryProc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // The pair lives on the stack of RetryMessage, which waits for the box to close; it is
        // read only here.
        const auto* args = reinterpret_cast<const std::pair<std::string, bool>*>(lp);
        char fmt[128], line[160];
        // The two texts and the two controls are reached by adding to the first id, so both pairs
        // of ids must stay consecutive.
        for (int i = 0; i < 2; ++i) {
            LoadStringA(_hModule, IDS_RETRY1 + i, fmt, sizeof fmt);
            std::snprintf(line, sizeof line, fmt, args->first.c_str());
            SetDlgItemTextA(d, IDC_RETRYLINE1 + i, line);
        }
        EnableWindow(GetDlgItem(d, IDCANCEL), args->second);
        retry_box = d;
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_SWITCHTO:
            // No task list on this system: the box stays open.
            return TRUE;
        case IDCANCEL:
            // With fRetry 0, CallBack answers the library's next OLE_QUERY_RETRY with 0, which
            // gives up the pending call.
            if (!work.item.empty)
                work.item.fRetry = 0;
            retry_box = nullptr;
            EndDialog(d, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        if (retry_box == d)
            retry_box = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

void CALLBACK block_timer_proc(HWND, UINT, UINT_PTR, DWORD)
{
    // Stopped before the box opens, because the box runs its own message loop and the timer would
    // go on firing in it. If the object is still busy afterwards, WaitForObject starts a new
    // timer, so the box can come back after another 6 seconds.
    stop_block_timer();
    if (!retry_box)
        RetryMessage(true, true);
}

}  // namespace

const char* ole_library() { return "OLECLI32.DLL"; }

// ---- wrappers ----
OLESTATUS bdOleActivate(LPOLEOBJECT o, UINT v, BOOL s, BOOL f, HWND w, const RECT* r) { return call<decltype(OleActivate)>("OleActivate", o, v, s, f, w, r); }
OLESTATUS bdOleCopyToClipboard(LPOLEOBJECT o) { return call<decltype(OleCopyToClipboard)>("OleCopyToClipboard", o); }
OLESTATUS bdOleCreate(LPCSTR p, LPOLECLIENT c, LPCSTR k, LHCLIENTDOC d, LPCSTR n, LPOLEOBJECT* o, OLEOPT_RENDER r, OLECLIPFORMAT f)
{
    return call<decltype(OleCreate)>("OleCreate", p, c, k, d, n, o, r, f);
}
OLESTATUS bdOleCreateFromClip(LPCSTR p, LPOLECLIENT c, LHCLIENTDOC d, LPCSTR n, LPOLEOBJECT* o, OLEOPT_RENDER r, OLECLIPFORMAT f)
{
    return call<decltype(OleCreateFromClip)>("OleCreateFromClip", p, c, d, n, o, r, f);
}
OLESTATUS bdOleDelete(LPOLEOBJECT o) { return call<decltype(OleDelete)>("OleDelete", o); }
OLESTATUS bdOleDraw(LPOLEOBJECT o, HDC dc, const RECT* b, const RECT* w, HDC f) { return call<decltype(OleDraw)>("OleDraw", o, dc, b, w, f); }
OLESTATUS bdOleLoadFromStream(LPOLESTREAM s, LPCSTR p, LPOLECLIENT c, LHCLIENTDOC d, LPCSTR n, LPOLEOBJECT* o)
{
    return call<decltype(OleLoadFromStream)>("OleLoadFromStream", s, p, c, d, n, o);
}
OLESTATUS bdOleQueryBounds(LPOLEOBJECT o, RECT* r) { return call<decltype(OleQueryBounds)>("OleQueryBounds", o, r); }
OLESTATUS bdOleQueryName(LPOLEOBJECT o, LPSTR n, UINT* s) { return call<decltype(OleQueryName)>("OleQueryName", o, n, s); }
OLESTATUS bdOleQueryReleaseError(LPOLEOBJECT o) { return call<decltype(OleQueryReleaseError)>("OleQueryReleaseError", o); }
OLE_RELEASE_METHOD bdOleQueryReleaseMethod(LPOLEOBJECT o)
{
    // Does not use call, whose result is an OLESTATUS. The -1 matches none of the methods Release
    // tests for.
    auto* f = find<decltype(OleQueryReleaseMethod)>("OleQueryReleaseMethod");
    return f ? f(o) : OLE_RELEASE_METHOD(-1);
}
OLESTATUS bdOleQueryReleaseStatus(LPOLEOBJECT o) { return call<decltype(OleQueryReleaseStatus)>("OleQueryReleaseStatus", o); }
OLESTATUS bdOleRegisterClientDoc(LPCSTR c, LPCSTR d, LONG r, LHCLIENTDOC* h) { return call<decltype(OleRegisterClientDoc)>("OleRegisterClientDoc", c, d, r, h); }
OLESTATUS bdOleRelease(LPOLEOBJECT o) { return call<decltype(OleRelease)>("OleRelease", o); }
OLESTATUS bdOleRevokeClientDoc(LHCLIENTDOC d) { return call<decltype(OleRevokeClientDoc)>("OleRevokeClientDoc", d); }
OLESTATUS bdOleSaveToStream(LPOLEOBJECT o, LPOLESTREAM s) { return call<decltype(OleSaveToStream)>("OleSaveToStream", o, s); }
OLESTATUS bdOleSavedClientDoc(LHCLIENTDOC d) { return call<decltype(OleSavedClientDoc)>("OleSavedClientDoc", d); }
OLESTATUS bdOleSetBounds(LPOLEOBJECT o, const RECT* r) { return call<decltype(OleSetBounds)>("OleSetBounds", o, r); }
OLESTATUS bdOleSetHostNames(LPOLEOBJECT o, LPCSTR c, LPCSTR n) { return call<decltype(OleSetHostNames)>("OleSetHostNames", o, c, n); }

// ---- items and documents ----

Item* item_of(int32_t huif, bool make)
{
    auto i = items.find(huif);
    if (i != items.end())
        return i->second.get();
    if (!make)
        return nullptr;
    // The callback table is set before the Item is handed out, since its client goes straight to
    // the library. Moving the unique_ptr into the map does not move the Item, so p stays valid.
    auto it = std::make_unique<Item>();
    it->client.lpvtbl = &client_vtbl;
    Item* p = it.get();
    items[huif] = std::move(it);
    return p;
}

void item_forget(int32_t huif)
{
    auto i = items.find(huif);
    if (i == items.end())
        return;
    // Cleared before the erase, or work.rt would point at freed memory. The library's object is
    // not released here.
    if (work.rt == i->second.get())
        work.rt = nullptr;
    items.erase(i);
}

OLEDOC* doc_entry(int32_t hdoc, bool make)
{
    for (auto& d : docs)
        if (d->hdoc == hdoc)
            return d.get();
    if (!make)
        return nullptr;
    // Entries are held by pointer, so an OLEDOC keeps its address when the list grows; doc_release
    // is what ends it.
    docs.push_back(std::make_unique<OLEDOC>());
    docs.back()->hdoc = hdoc;
    return docs.back().get();
}

int32_t doc_ready(OLEDOC* d)
{
    // Repeated calls do nothing once the document is set up. InitOleClient leaves both fields
    // empty when it fails, so a later call starts over.
    if (!d->lhcDoc || !d->lpClient) {
        char name[FSEL_PATHLEN];
        if (InitOleClient(&d->lhcDoc, &d->lpClient, d->hdoc, name) < 0)
            return -1;
    }
    if (!d->strm) {
        d->strm = new STREAM;
        d->strm->ole.lpstbl = &stream_vtbl;
    }
    return 0;
}

void doc_release(int32_t hdoc)
{
    auto i = std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d->hdoc == hdoc; });
    // A document with loaded objects keeps its registration, because those objects were loaded
    // under its handle.
    if (i == docs.end() || (*i)->numObj > 0)
        return;
    DeregDoc((*i)->lhcDoc);
    delete (*i)->lpClient;
    delete (*i)->strm;
    docs.erase(i);
}

// An hdoc of 0 means the current document. name receives the document's name and must have room
// for a full path. On failure the client is deleted and the pointer nulled, even if the caller
// brought one.
int32_t InitOleClient(LHCLIENTDOC* lhcDoc, OLECLIENT** lpClient, int32_t hdoc, char* name)
{
    if (!*lpClient) {
        *lpClient = new OLECLIENT;
        (*lpClient)->lpvtbl = &client_vtbl;
    }
    if (!hdoc)
        hdoc = pgm_gchdoc();
    name[0] = 0;
    if (!hdoc || dom_docname(hdoc, name) < 0) {
        delete *lpClient;
        *lpClient = nullptr;
        return -1;
    }
    char cls[32];
    LoadStringA(_hModule, IDS_CLIENT, cls, sizeof cls);
    // RegDoc: a document never saved still registers, under an empty name.
    if (bdOleRegisterClientDoc(cls, name, 0, lhcDoc) != OLE_OK) {
        *lhcDoc = 0;
        delete *lpClient;
        *lpClient = nullptr;
        return -1;
    }
    return 0;
}

int32_t DeregDoc(LHCLIENTDOC lhcDoc)
{
    if (!lhcDoc)
        return 0;
    return bdOleRevokeClientDoc(lhcDoc);
}

// 0 means done or accepted. After OLE_WAIT_FOR_RELEASE the work is still running, so callers use
// WaitForObject before the next step. OLE_BUSY shows the retry box and still counts as a failure.
int32_t Error(OLESTATUS s)
{
    switch (s) {
    case OLE_OK:
        return 0;
    case OLE_WAIT_FOR_RELEASE:
        // Shown only on the step from 0 to 1, to match the single hide in CallBack. Two waits
        // count 1, 2 with one show; their releases count 1, 0 with one hide.
        if (cOleWait == 0)
            Hourglass(true);
        ++cOleWait;
        return 0;
    case OLE_BUSY:
        RetryMessage(false, true);
        return OLE_BUSY;
    default:
        return s;
    }
}

// buf must hold 80 bytes. A document named Letter and n = 3 give "Letter - 0003"; longer names are
// cut at 60 characters, so the number always fits.
void CreateNewUniqueName(char* buf, int32_t n)
{
    char doc[FSEL_PATHLEN] = "";
    if (dom_docname(0, doc) >= 0)
        std::snprintf(buf, 80, "%.60s - %04d", doc, int(n));
    else
        std::snprintf(buf, 80, "%04d", int(n));
}

// Runs before the library creates or loads an object, with work.hDat set, because it makes the
// Item whose client the library needs. The record is grown to kFrameSize when smaller, never cut;
// on failure work is unchanged.
int32_t PreItemCreate()
{
    uint32_t size = 0;
    if (emm_size(work.hDat, &size) < 0)
        return -1;
    if (size < kFrameSize && emm_resz(work.hDat, kFrameSize, nullptr) < 0)
        return -1;
    work.rt = item_of(work.hDat, true);
    work.item.lpObjectUndo = 0;
    work.rt->undo = nullptr;
    work.item.fVisible = 0;
    work.item.fServerChangedBounds = 0;
    ++objnr;
    return 0;
}

void PostItemCreate(LPOLEOBJECT object, LONG type)
{
    work.item.otObject = type;
    work.rt->object = object;
    work.item.fRetry = 1;
    work.item.empty = 0;
    // An embedded object is asked for its name, which then goes to the server with the client's
    // name as host names. Each call is followed by a wait, since the library refuses a new one
    // while the object is busy.
    if (type == OT_EMBEDDED) {
        char name[80] = "";
        UINT n = sizeof name;
        bdOleQueryName(object, name, &n);
        WaitForObject();
        char cls[32];
        LoadStringA(_hModule, IDS_CLIENT, cls, sizeof cls);
        bdOleSetHostNames(object, cls, name);
        WaitForObject();
    }
    Dirty(1);
}

void FreeAppItem()
{
    // The last line sets empty again, so a second call does nothing and the atoms are not deleted
    // twice.
    if (work.item.empty)
        return;
    --objnr;
    if (work.item.aLinkName)
        GlobalDeleteAtom(work.item.aLinkName);
    if (work.item.aServer)
        GlobalDeleteAtom(work.item.aServer);
    if (work.rt)
        work.rt->aServer = 0;
    // Undoes the growth made by PreItemCreate. The record itself stays, with no handler.
    emm_resz(work.hDat, kUifSize, nullptr);
    UIF u{};
    if (emm_get(work.hDat, 0, sizeof u, &u) >= 0) {
        u.handler = 0;
        u.flags &= ~1u;
        emm_put(work.hDat, 0, sizeof u, &u);
    }
    // Also clears work.rt, so the Item must not be used after this.
    item_forget(work.hDat);
    work.item = OLEITEM{};
    work.item.empty = 1;
}

// del chooses between deleting the object and only releasing it. The undo object goes first in
// both cases.
int32_t ObjDelete(bool del)
{
    Item* it = work.rt;
    if (it && it->undo) {
        bdOleDelete(it->undo);
        it->undo = nullptr;
        WaitForObject();
    }
    if (it && it->object) {
        const int32_t e = Error(del ? bdOleDelete(it->object) : bdOleRelease(it->object));
        // A refusal leaves the object and its Item in place, so the caller can try again; the undo
        // object is already gone.
        if (e != 0)
            return -1;
        it->object = nullptr;
    }
    work.item.fVisible = 0;
    WaitForObject();
    FreeAppItem();
    return 0;
}

int32_t ObjSetBounds(const RECT& frame)
{
    if (!work.rt || !work.rt->object)
        return 0;
    // The library takes bounds with y growing upwards, hence the negative height. A frame 15000
    // wide and 8000 high gives 0, 0, 150, -80; remainders are dropped. Only an immediate OLE_OK
    // returns 1.
    const RECT b{0, 0, (frame.right - frame.left) / 100, -((frame.bottom - frame.top) / 100)};
    return bdOleSetBounds(work.rt->object, &b) == OLE_OK ? 1 : 0;
}

int32_t ExecuteVerb(const RECT& frame, UINT verb)
{
    // A static object is only a picture with no server behind it, so there is nothing to activate.
    if (work.item.otObject == OT_STATIC || !work.rt || !work.rt->object)
        return -1;
    if (Error(bdOleActivate(work.rt->object, verb, TRUE, TRUE, dummy, nullptr)) != 0)
        return -1;
    WaitForObject();
    ObjSetBounds(frame);
    return 0;
}

void stop_block_timer()
{
    // May be called with no timer running. A non-zero block_timer also tells ObjectsBusy that a
    // wait is in progress.
    if (block_timer) {
        KillTimer(dummy, kBlockTimer);
        block_timer = 0;
    }
}

// Runs a message loop until the library stops reporting busy, because the server's answers arrive
// as window messages. Callbacks and other handlers run inside it, so callers must expect work to
// have changed on return.
void WaitForObject()
{
    if (!work.rt || !work.rt->object)
        return;
    bool started = false;
    while (bdOleQueryReleaseStatus(work.rt->object) == OLE_BUSY) {
        // Only the wait that started the timer stops it; a wait nested inside through a dispatched
        // message leaves it to the outer one.
        if (!block_timer) {
            block_timer = SetTimer(dummy, kBlockTimer, kBlockMs, block_timer_proc);
            started = true;
        }
        MSG m;
        // WM_QUIT ends the wait even though the object is still busy.
        if (!GetMessageA(&m, nullptr, 0, 0))
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
        // The message just handled may have removed the object, and the loop condition would then
        // go through a null pointer.
        if (!work.rt || !work.rt->object)
            break;
    }
    if (started)
        stop_block_timer();
}

// 1 tells the caller not to start anything on the object; the user has then already seen the retry
// box.
int32_t ObjectsBusy()
{
    if (work.item.empty)
        return 0;
    if (block_timer) {
        RetryMessage(false, true);
        return 1;
    }
    if (work.rt && work.rt->object && bdOleQueryReleaseStatus(work.rt->object) == OLE_BUSY) {
        RetryMessage(true, true);
        return 1;
    }
    return 0;
}

int RetryMessage(bool with_name, bool cancel)
{
    // This general wording is used when no name is asked for, or the server's atom is missing or
    // unreadable.
    std::pair<std::string, bool> args{"server application", cancel};
    if (with_name && work.item.aServer) {
        char n[260] = "";
        if (GlobalGetAtomName(work.item.aServer, n, sizeof n))
            args.first = n;
    }
    return int(DialogBoxParamA(_hModule, "RETRYBOX", GetActiveWindow(), RetryProc, reinterpret_cast<LPARAM>(&args)));
}

int CallBack(LPOLECLIENT client, OLE_NOTIFICATION what, LPOLEOBJECT)
{
    // The library calls this for every client given client_vtbl, also for objects that are not
    // current. The shared work record is therefore changed only when mine is set; it can be null.
    Item* it = item_by_client(client);
    const bool mine = it && it == work.rt;
    switch (what) {
    case OLE_CHANGED:
    case OLE_SAVED:
        ++cOleWait;
        if (mine) {
            work.item.fVisible = 1;
            work.item.fServerChangedBounds = 1;
        }
        // Posted, not handled here, so that the library's callback can return first.
        PostMessageA(dummy, WM_OLE_CHANGED, 0, 0);
        return 0;
    case OLE_CLOSED:
        PostMessageA(dummy, WM_OLE_CLOSED, 0, 0);
        Dirty(2);
        SetFocus(dummy);
        return 0;
    case OLE_QUERY_PAINT:
        // Non-zero lets the library go on drawing.
        return 1;
    case OLE_RELEASE:
        stop_block_timer();
        // The wait is over, so an open box is closed through its own cancel command.
        if (retry_box)
            PostMessageA(retry_box, WM_COMMAND, IDCANCEL, 0);
        // A release nobody counted is ignored, which keeps the count from going below 0.
        if (cOleWait > 0) {
            if (mine)
                work.item.fRetry = 1;
            if (--cOleWait == 0)
                Hourglass(false);
            if (it)
                Release(it);
        }
        return 0;
    case OLE_QUERY_RETRY:
        stop_block_timer();
        if (!retry_box && mine && work.item.fRetry)
            PostMessageA(dummy, WM_OLE_RETRY, 0, 0);
        // Non-zero makes the library try the busy server again, 0 makes it give up.
        return mine ? work.item.fRetry : 0;
    default:
        return 0;
    }
}

// Pairs of class key and readable name from the registry. editable keeps only classes with a
// StdFileEditing server, those whose objects can be embedded and edited.
std::vector<std::pair<std::string, std::string>> RegClasses(bool editable)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (DWORD i = 0;; ++i) {
        char key[256];
        // Set anew each round, because the call replaces the buffer size with the length of the
        // key.
        DWORD n = sizeof key;
        if (RegEnumKeyExA(HKEY_CLASSES_ROOT, i, key, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (key[0] == '.')
            continue;
        if (editable) {
            HKEY h = nullptr;
            const std::string sub = std::string(key) + "\\protocol\\StdFileEditing\\server";
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, sub.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
                continue;
            RegCloseKey(h);
        }
        char name[260] = "";
        LONG size = sizeof name;
        // A class without a readable name is left out, as there would be nothing to show for it.
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key, name, &size) == ERROR_SUCCESS && name[0])
            out.emplace_back(key, name);
    }
    return out;
}

std::vector<std::string> RegGetClassNames()
{
    std::vector<std::string> out;
    // Keeps the order of RegClasses(true), so a position in this list finds the class there while
    // the registry is unchanged.
    for (const auto& c : RegClasses(true))
        out.push_back(c.second);
    return out;
}

// ---- storage ----

int32_t storage(int32_t hhead, int32_t huif, int hfile, bool save, bool little)
{
    const int32_t hdoc = hhead ? hhead : pgm_gchdoc();
    OLEDOC* d = doc_entry(hdoc, true);
    if (save) {
        Item* it = item_of(huif, false);
        if (!it)
            return 0;
        if (!it->object) {
            // An object that could not be read goes back as it came.
            if (!it->kept.empty() && fim_fwrite(hfile, uint32_t(it->kept.size()), it->kept.data()) < 0)
                return -1;
            return 0;
        }
        if (doc_ready(d) < 0)
            return -1;
        // The file is attached only for the length of the library call; with -1 the stream
        // functions refuse to transfer.
        d->strm->hFile = hfile;
        const OLESTATUS s = bdOleSaveToStream(it->object, &d->strm->ole);
        d->strm->hFile = -1;
        if (s != OLE_OK)
            return -1;
        // The library is told that the document is saved only after its last object. With three
        // objects the third save does it, and counting starts again.
        if (++d->numsave >= d->numObj) {
            bdOleSavedClientDoc(d->lhcDoc);
            d->numsave = 0;
        }
        return 0;
    }

    // The object's length stands in the four bytes before it.
    int32_t pos = 0, fsize = 0;
    uint32_t len = 0;
    if (fim_ftell(hfile, &pos) < 0 || fim_fsize(hfile, &fsize) < 0 || pos < 4 ||
        fim_fseek(hfile, pos - 4, FIM_SEEK_SET) < 0 || fim_fread(hfile, 4, &len) < 0)
        return -1;
    // Files of the other byte order need the length turned round: the bytes 00 00 01 00 read as
    // 65536 and become 256.
    if (!little)
        len = __builtin_bswap32(len);
    // Checked before the buffer is allocated. At position 900 of a 1000-byte file, a length above
    // 100 is refused.
    if (len > uint32_t(fsize - pos))
        return -1;
    // The bytes are read once for keeping, then the file goes back to pos, because the library
    // reads the same bytes again through the stream.
    std::vector<uint8_t> raw(len);
    if ((len && fim_fread(hfile, len, raw.data()) < 0) || fim_fseek(hfile, pos, FIM_SEEK_SET) < 0)
        return -1;
    // Read into a local first, so a failure leaves the current object in work untouched.
    OLEITEM it{};
    if (item_get(huif, &it) < 0)
        return -1;
    work.item = it;
    work.hDat = huif;
    work.rt = item_of(huif, true);
    int16_t shflg = 0;
    work.hFrh = 0;
    dom_owner(huif, RK_FRH, &work.hFrh, &shflg);
    work.item.hdoc = hdoc;
    // Must be taken before doc_ready, which fills lhcDoc. It is true for the first object that
    // registers the document, and that object gets a new name even if its record holds one.
    const bool registered = !d->lhcDoc;
    LPOLEOBJECT obj = nullptr;
    OLESTATUS s = OLESTATUS(-1);
    if (doc_ready(d) >= 0 && PreItemCreate() >= 0) {
        if (registered || !work.item.objname[0])
            CreateNewUniqueName(work.item.objname, d->numObj + 1);
        work.rt->lhcDoc = d->lhcDoc;
        d->strm->hFile = hfile;
        d->strm->left = len;
        s = bdOleLoadFromStream(&d->strm->ole, "StdFileEditing", &work.rt->client, d->lhcDoc, work.item.objname, &obj);
        d->strm->hFile = -1;
    }
    if (s != OLE_OK || !obj) {
        // Kept as stored: the bytes go back into the document when it is saved. The document's
        // registration, made for this object, goes when no object of the document holds it.
        work.rt->kept = std::move(raw);
        work.rt->lhcDoc = 0;
        // This may free d, so nothing after it in this branch uses it. Returning 0 lets the rest
        // of the document load.
        doc_release(hdoc);
        // Bytes the library could not read are damaged; anything else wants the object's server.
        alert(s == OLE_ERROR_STREAM ? kAlertDamaged : kAlertCantLoad);
        return 0;
    }
    PostItemCreate(obj, OT_EMBEDDED);
    // Counted only after a successful load; doc_release and the saved notice both rely on this
    // number.
    ++d->numObj;
    work.item.aServer = work.item.servername[0] ? GlobalAddAtom(work.item.servername) : 0;
    FRH f{};
    if (work.hFrh && emm_get(work.hFrh, 0, sizeof f, &f) >= 0)
        ObjSetBounds(RECT{0, 0, int32_t(f.width), int32_t(f.height)});
    return store_item();
}

// Copies an object by saving it to memory and loading it again for dst's client, which must
// already have its callback table. An object that could not be read has only its kept bytes
// copied. On failure dst is not given an object.
int32_t clone(Item* src, Item* dst, LHCLIENTDOC lhc, const char* name)
{
    if (!src->object) {
        dst->kept = src->kept;
        return 0;
    }
    MemStream m;
    if (bdOleSaveToStream(src->object, &m.ole) != OLE_OK)
        return -1;
    LPOLEOBJECT obj = nullptr;
    if (bdOleLoadFromStream(&m.ole, "StdFileEditing", &dst->client, lhc, name, &obj) != OLE_OK)
        return -1;
    dst->object = obj;
    dst->lhcDoc = lhc;
    return 0;
}

}  // namespace ole
