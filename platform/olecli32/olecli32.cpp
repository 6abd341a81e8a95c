// OLECLI32.DLL without servers: an object store. An object is read from its stream in the OLE 1
// object layout (version and format id; class, topic and item names; native data; presentation)
// with every size checked, kept as the bytes it came in, written back unchanged, and drawn from
// its presentation picture. Nothing here can start a server.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "vxwin.h"
#include "vxwin/metafile.h"
#include "vxwin/ole.h"

struct OLEOBJECT {
    LPOLECLIENT client = nullptr;
    LHCLIENTDOC doc = 0;
    std::string name;
    std::vector<uint8_t> raw;  // the stream's bytes as read
    LONG type = 0;
    std::string pres_class;    // "METAFILEPICT", "DIB", "BITMAP", another format, or empty
    size_t pres_at = 0;        // the presentation data (behind its size field) in raw
    size_t pres_len = 0;
    LONG width = 0, height = 0;  // the presentation's size, hundredths of a millimetre
    RECT bounds{};
    OLE_RELEASE_METHOD last = OLE_NONE;
};

namespace {

// Limits against streams that claim more than any object holds: names and the sum of what one
// object may carry.
constexpr uint32_t kMaxName = 4096;
constexpr uint32_t kMaxObject = 256u << 20;
constexpr uint32_t kVersionMask = 0xFFFF;
constexpr uint32_t kPresStandard = 5;

std::set<OLEOBJECT*>& objects()
{
    static std::set<OLEOBJECT*> s;
    return s;
}
std::set<LHCLIENTDOC>& documents()
{
    static std::set<LHCLIENTDOC> s;
    return s;
}

bool live(LPOLEOBJECT o) { return o && objects().count(o); }

// Reads through the caller's stream into the object's bytes, in pieces, so that a size that
// lies fails at the stream's end before much is allocated.
class Reader {
public:
    Reader(LPOLESTREAM s, std::vector<uint8_t>& out) : s_(s), out_(out) {}

    bool bytes(uint32_t n)
    {
        if (n > kMaxObject - out_.size())
            return false;
        while (n) {
            const uint32_t part = std::min<uint32_t>(n, 65536);
            const size_t at = out_.size();
            out_.resize(at + part);
            if (s_->lpstbl->Get(s_, out_.data() + at, part) != part)
                return false;
            n -= part;
        }
        return true;
    }
    bool u32(uint32_t* v)
    {
        if (!bytes(4))
            return false;
        const uint8_t* p = out_.data() + out_.size() - 4;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    // A length-prefixed string whose length counts its closing zero.
    bool name(std::string* s)
    {
        uint32_t n = 0;
        if (!u32(&n) || n > kMaxName || !bytes(n))
            return false;
        const char* p = reinterpret_cast<const char*>(out_.data() + out_.size() - n);
        *s = std::string(p, strnlen(p, n));
        return true;
    }
    size_t at() const { return out_.size(); }

private:
    LPOLESTREAM s_;
    std::vector<uint8_t>& out_;
};

// A standard presentation (its class name read): size, then the picture.
bool read_standard(Reader& rd, OLEOBJECT* o)
{
    uint32_t w = 0, h = 0, size = 0;
    if (!rd.u32(&w) || !rd.u32(&h) || !rd.u32(&size))
        return false;
    o->width = LONG(w);
    o->height = LONG(h);
    if (o->pres_class == "METAFILEPICT" && size < 8)
        return false;
    o->pres_at = rd.at();
    o->pres_len = size;
    return rd.bytes(size);
}

// A presentation in another clipboard format: its number, or 0 and the format's name, then the
// data. Kept, never drawn.
bool read_generic(Reader& rd, OLEOBJECT* o)
{
    uint32_t fmt = 0, size = 0;
    if (!rd.u32(&fmt))
        return false;
    if (fmt == 0 && (!rd.u32(&size) || size > kMaxName || !rd.bytes(size)))
        return false;
    if (!rd.u32(&size))
        return false;
    o->pres_at = rd.at();
    o->pres_len = size;
    return rd.bytes(size);
}

bool read_presentation(Reader& rd, OLEOBJECT* o)
{
    uint32_t version = 0, id = 0;
    if (!rd.u32(&version) || !rd.u32(&id))
        return false;
    if (id == 0)  // no presentation
        return true;
    if (id != kPresStandard || !rd.name(&o->pres_class))
        return false;
    const std::string& c = o->pres_class;
    return c == "METAFILEPICT" || c == "DIB" || c == "BITMAP" ? read_standard(rd, o) : read_generic(rd, o);
}

bool read_object(Reader& rd, OLEOBJECT* o)
{
    uint32_t version = 0, id = 0;
    if (!rd.u32(&version) || !rd.u32(&id) || (version & kVersionMask) == 0)
        return false;
    o->type = LONG(id);
    std::string cls, topic, item;
    switch (id) {
    case OT_EMBEDDED: {
        uint32_t native = 0;
        return rd.name(&cls) && rd.name(&topic) && rd.name(&item) && rd.u32(&native) && rd.bytes(native) &&
               read_presentation(rd, o);
    }
    case OT_LINK: {
        uint32_t reserved = 0, update = 0;
        std::string network;
        return rd.name(&cls) && rd.name(&topic) && rd.name(&item) && rd.name(&network) && rd.u32(&reserved) &&
               rd.u32(&update) && read_presentation(rd, o);
    }
    case OT_STATIC:
        // A picture alone: the presentation's class and data follow the header.
        if (!rd.name(&o->pres_class))
            return false;
        return o->pres_class == "METAFILEPICT" || o->pres_class == "DIB" ? read_standard(rd, o) : false;
    default:
        return false;
    }
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

OLESTATUS draw_metafile(const OLEOBJECT* o, HDC hdc, const RECT& r)
{
    const uint8_t* p = o->raw.data() + o->pres_at;
    const int16_t xext = int16_t(le16(p + 2)), yext = int16_t(le16(p + 4));
    HMETAFILE mf = SetMetaFileBitsEx(UINT(o->pres_len - 8), p + 8);
    if (!mf)
        return OLE_ERROR_DRAW;
    const int saved = SaveDC(hdc);
    SetMapMode(hdc, MM_ANISOTROPIC);
    // The picture's own window is set by its records; without one its extent stands in.
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetWindowExtEx(hdc, xext > 0 ? xext : std::max<LONG>(1, o->width), yext > 0 ? yext : std::max<LONG>(1, std::abs(o->height)),
                   nullptr);
    OffsetViewportOrgEx(hdc, r.left, r.top, nullptr);
    SetViewportExtEx(hdc, r.right - r.left, r.bottom - r.top, nullptr);
    const BOOL ok = PlayMetaFile(hdc, mf);
    RestoreDC(hdc, saved);
    DeleteMetaFile(mf);
    return ok ? OLE_OK : OLE_ERROR_DRAW;
}

OLESTATUS draw_dib(const OLEOBJECT* o, HDC hdc, const RECT& r)
{
    const uint8_t* p = o->raw.data() + o->pres_at;
    const size_t n = o->pres_len;
    if (n < 40)
        return OLE_ERROR_DRAW;
    const uint32_t hs = le32(p);
    const int32_t w = int32_t(le32(p + 4)), h = int32_t(le32(p + 8));
    const uint16_t planes = le16(p + 12), bits = le16(p + 14);
    const uint32_t comp = le32(p + 16), used = le32(p + 32);
    if (hs < 40 || hs > n || planes != 1 || w <= 0 || h == 0 || h == INT32_MIN || w > 65535 || std::abs(h) > 65535)
        return OLE_ERROR_DRAW;
    if (comp != BI_RGB || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return OLE_ERROR_DRAW;
    const uint64_t colours = bits <= 8 ? (used && used < (1u << bits) ? used : (1u << bits)) : 0;
    const uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    const uint64_t need = hs + colours * 4 + stride * uint64_t(std::abs(h));
    if (need > n)
        return OLE_ERROR_DRAW;
    // The header is copied so that it is aligned as the layer reads it.
    std::vector<uint8_t> info(p, p + hs + colours * 4);
    const int drawn = StretchDIBits(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, w, std::abs(h),
                                    p + info.size(), reinterpret_cast<const BITMAPINFO*>(info.data()),
                                    DIB_RGB_COLORS, SRCCOPY);
    return drawn ? OLE_OK : OLE_ERROR_DRAW;
}

OLESTATUS no_server(LPOLEOBJECT* object)
{
    if (object)
        *object = nullptr;
    return OLE_ERROR_LAUNCH;
}

OLESTATUS drop(LPOLEOBJECT object)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    objects().erase(object);
    delete object;
    return OLE_OK;
}

}  // namespace

extern "C" {

OLESTATUS OleActivate(LPOLEOBJECT object, UINT, BOOL, BOOL, HWND, const RECT*)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    object->last = OLE_ACTIVATE;
    return object->type == OT_STATIC ? OLE_ERROR_STATIC : OLE_ERROR_LAUNCH;
}

// The clipboard's object formats belong to the servers' protocol, which nothing here speaks.
OLESTATUS OleCopyToClipboard(LPOLEOBJECT object) { return live(object) ? OLE_ERROR_CLIPBOARD : OLE_ERROR_OBJECT; }

OLESTATUS OleCreate(LPCSTR, LPOLECLIENT, LPCSTR, LHCLIENTDOC, LPCSTR, LPOLEOBJECT* object, OLEOPT_RENDER, OLECLIPFORMAT)
{
    return no_server(object);
}

OLESTATUS OleCreateFromClip(LPCSTR, LPOLECLIENT, LHCLIENTDOC, LPCSTR, LPOLEOBJECT* object, OLEOPT_RENDER, OLECLIPFORMAT)
{
    return no_server(object);
}

OLESTATUS OleDelete(LPOLEOBJECT object) { return drop(object); }
OLESTATUS OleRelease(LPOLEOBJECT object) { return drop(object); }

OLESTATUS OleDraw(LPOLEOBJECT object, HDC hdc, const RECT* bounds, const RECT*, HDC)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    if (!hdc || !bounds)
        return OLE_ERROR_HANDLE;
    if (bounds->right <= bounds->left || bounds->bottom <= bounds->top)
        return OLE_OK;
    if (object->pres_class == "METAFILEPICT")
        return draw_metafile(object, hdc, *bounds);
    if (object->pres_class == "DIB")
        return draw_dib(object, hdc, *bounds);
    return OLE_OK;
}

OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                            LPOLEOBJECT* object)
{
    if (!object)
        return OLE_ERROR_OBJECT;
    *object = nullptr;
    if (!stream || !stream->lpstbl || !stream->lpstbl->Get)
        return OLE_ERROR_STREAM;
    if (!protocol || std::strcmp(protocol, "StdFileEditing") != 0)
        return OLE_ERROR_PROTOCOL;
    if (!documents().count(doc))
        return OLE_ERROR_HANDLE;
    try {
        auto o = std::make_unique<OLEOBJECT>();
        o->client = client;
        o->doc = doc;
        o->name = name ? name : "";
        o->last = OLE_LOADFROMSTREAM;
        Reader rd(stream, o->raw);
        if (!read_object(rd, o.get()))
            return OLE_ERROR_STREAM;
        o->raw.shrink_to_fit();
        o->bounds = RECT{0, 0, o->width, o->height};
        objects().insert(o.get());
        *object = o.release();
        return OLE_OK;
    } catch (const std::bad_alloc&) {
        return OLE_ERROR_MEMORY;
    }
}

OLESTATUS OleQueryBounds(LPOLEOBJECT object, RECT* bounds)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    if (!bounds)
        return OLE_ERROR_HANDLE;
    if (object->pres_class.empty())
        return OLE_ERROR_BLANK;
    *bounds = RECT{0, 0, object->width, object->height};
    return OLE_OK;
}

OLESTATUS OleQueryName(LPOLEOBJECT object, LPSTR name, UINT* size)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    if (!name || !size || *size == 0)
        return OLE_ERROR_NAME;
    const size_t n = std::min<size_t>(object->name.size(), *size - 1);
    std::memcpy(name, object->name.data(), n);
    name[n] = 0;
    *size = UINT(n);
    return OLE_OK;
}

OLESTATUS OleQueryReleaseError(LPOLEOBJECT object) { return live(object) ? OLE_OK : OLE_ERROR_OBJECT; }

OLE_RELEASE_METHOD OleQueryReleaseMethod(LPOLEOBJECT object) { return live(object) ? object->last : OLE_NONE; }

// No operation ever waits for a server.
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object) { return live(object) ? OLE_OK : OLE_ERROR_OBJECT; }

OLESTATUS OleRegisterClientDoc(LPCSTR cls, LPCSTR doc, LONG, LHCLIENTDOC* handle)
{
    if (!handle)
        return OLE_ERROR_HANDLE;
    *handle = 0;
    if (!cls || !*cls || !doc)
        return OLE_ERROR_NAME;
    static LHCLIENTDOC next = 0;
    *handle = ++next;
    documents().insert(*handle);
    return OLE_OK;
}

OLESTATUS OleRevokeClientDoc(LHCLIENTDOC doc)
{
    if (!documents().erase(doc))
        return OLE_ERROR_HANDLE;
    return OLE_OK;
}

OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    if (!stream || !stream->lpstbl || !stream->lpstbl->Put)
        return OLE_ERROR_STREAM;
    const DWORD n = DWORD(object->raw.size());
    return stream->lpstbl->Put(stream, object->raw.data(), n) == n ? OLE_OK : OLE_ERROR_STREAM;
}

OLESTATUS OleSavedClientDoc(LHCLIENTDOC doc) { return documents().count(doc) ? OLE_OK : OLE_ERROR_HANDLE; }

// Without a server the object is not re-rendered; the size asked for is only remembered.
OLESTATUS OleSetBounds(LPOLEOBJECT object, const RECT* bounds)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    if (!bounds)
        return OLE_ERROR_HANDLE;
    object->bounds = *bounds;
    return OLE_OK;
}

OLESTATUS OleSetHostNames(LPOLEOBJECT object, LPCSTR, LPCSTR)
{
    if (!live(object))
        return OLE_ERROR_OBJECT;
    return object->type == OT_EMBEDDED ? OLE_OK : OLE_ERROR_OBJECT;
}

}  // extern "C"
