// The setup file engine: reads a setup text into the data its description binds, and writes the
// data back in the same notation into the file, keeping whatever the file holds beside it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "store/access.h"
#include "store/setupdesc.h"
#include "vxk/files.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/screen.h"
#include "vxk/setup.h"
#include "vxk/store.h"
#include "vxwin/files.h"
#include "vxwin/path.h"

namespace {

using vxk_store::Block;
using vxk_store::guarded;

constexpr int32_t kNoFile = -801;  // the file is missing, unreadable or of another kind
constexpr int32_t kNoMatch = 801;  // no entry of the key table matched
constexpr uint16_t kGroup = 0;
constexpr const char* kCrLf = "\r\n";
constexpr size_t kIndent = 19;     // blanks in front of a value on a line of its own
constexpr size_t kKeyWidth = 16;   // key names are padded to this width before " = "

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_token_char(char c) { return c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'; }
bool ends_name(char c) { return c == 0 || is_blank(c) || c == '=' || c == ']' || c == '>' || c == '}'; }
// What sscanf skips in front of a number.
bool is_space(char c) { return is_blank(c) || c == '\v' || c == '\f'; }

// ---- the text ----

// A setup text; read up to its first zero byte, kept whole when written into. Every look past its
// end sees a zero.
class Text {
public:
    explicit Text(std::string s, bool to_zero = true) : s_(std::move(s))
    {
        if (to_zero)
            s_.resize(std::strlen(s_.c_str()));
    }
    char at(uint64_t pos) const { return pos < s_.size() ? s_[pos] : 0; }
    uint32_t size() const { return static_cast<uint32_t>(s_.size()); }
    std::string_view view(uint32_t from, uint32_t to) const { return std::string_view(s_).substr(from, to - from); }

    // A name matches when the text starts with all of it and then a blank, "=", a closing bracket
    // or the end follows. An empty name never matches.
    bool match(uint32_t pos, const char* name) const
    {
        const size_t n = std::strlen(name);
        if (n == 0 || pos > s_.size() || s_.size() - pos < n || s_.compare(pos, n, name) != 0)
            return false;
        return ends_name(at(pos + n));
    }
    uint32_t skip_blanks(uint32_t pos) const
    {
        while (is_blank(at(pos)))
            ++pos;
        return pos;
    }
    // Past the token at pos (a bracket alone, or a run up to a blank or a bracket) and the blanks
    // behind it; on a blank only the blanks.
    uint32_t seek_word(uint32_t pos) const
    {
        const char c = at(pos);
        if (is_token_char(c)) {
            ++pos;
        } else {
            while (at(pos) && !is_blank(at(pos)) && !is_token_char(at(pos)))
                ++pos;
        }
        return skip_blanks(pos);
    }
    // Just after the next LF, or the end.
    uint32_t next_line(uint32_t pos) const
    {
        const size_t lf = s_.find('\n', pos);
        return lf == std::string::npos ? size() : static_cast<uint32_t>(lf + 1);
    }
    // A "#" that begins a line: a section that a broken list or group must not run into.
    bool section_start(uint32_t pos) const { return at(pos) == '#' && (pos == 0 || at(pos - 1) == '\n'); }

private:
    std::string s_;
};

// ---- value kinds ----

struct Kind {
    uint8_t bytes;
    bool sign;
    bool split;  // kept high byte first
};

Kind kind_of(uint8_t type)
{
    switch (type) {
    case VT_BYTE: return {1, true, false};
    case VT_UBYTE:
    case VT_UBYTE_BITS:
    case VT_UBYTE_FLAG: return {1, false, false};
    case VT_WORD: return {2, true, false};
    case VT_UWORD:
    case VT_UWORD_BITS:
    case VT_UWORD_FLAG: return {2, false, false};
    case VT_LONG: return {4, true, false};
    case VT_WORD_SPLIT: return {2, true, true};
    case VT_UWORD_SPLIT:
    case VT_UWORD_BITS_SPLIT:
    case VT_UWORD_FLAG_SPLIT: return {2, false, true};
    case VT_LONG_SPLIT: return {4, true, true};
    case VT_ULONG_SPLIT:
    case VT_ULONG_BITS_SPLIT:
    case VT_ULONG_FLAG_SPLIT: return {4, false, true};
    default: return {4, false, false};
    }
}

// What a value type reads and writes like.
enum class Cat { number, bits, flag, string, object, list, group, special, none };

Cat category(uint8_t type)
{
    switch (type) {
    case VT_BYTE:
    case VT_UBYTE:
    case VT_WORD:
    case VT_UWORD:
    case VT_LONG:
    case VT_ULONG:
    case VT_WORD_SPLIT:
    case VT_UWORD_SPLIT:
    case VT_LONG_SPLIT:
    case VT_ULONG_SPLIT: return Cat::number;
    case VT_UBYTE_BITS:
    case VT_UWORD_BITS:
    case VT_ULONG_BITS:
    case VT_UWORD_BITS_SPLIT:
    case VT_ULONG_BITS_SPLIT: return Cat::bits;
    case VT_UBYTE_FLAG:
    case VT_UWORD_FLAG:
    case VT_ULONG_FLAG:
    case VT_UWORD_FLAG_SPLIT:
    case VT_ULONG_FLAG_SPLIT: return Cat::flag;
    case VT_STRING: return Cat::string;
    case VT_OBJECT:
    case VT_BLOCK: return Cat::object;
    case VT_ARRAY: return Cat::list;
    case VT_STRUCT: return Cat::group;
    case VT_SPECIAL: return Cat::special;
    default: return Cat::none;
    }
}

// The two names and the mask of a flag binding, whatever its width.
struct FlagNames {
    const char* pset;
    const char* pclr;
    uint32_t mask;
};

FlagNames flag_names(const SVD& v)
{
    switch (kind_of(v.valtype).bytes) {
    case 1: {
        const auto* f = static_cast<const VSD_UBYTE_B*>(v.p);
        return {f->pset, f->pclr, f->mask};
    }
    case 2: {
        const auto* f = static_cast<const VSD_UWORD_B*>(v.p);
        return {f->pset, f->pclr, f->mask};
    }
    default: {
        const auto* f = static_cast<const VSD_ULONG_B*>(v.p);
        return {f->pset, f->pclr, f->mask};
    }
    }
}

// The field's bytes as a 32-bit value, widened by its sign.
uint32_t decode(const uint8_t* b, Kind k)
{
    if (k.split) {
        if (k.bytes == 2) {
            SPLITSW s{static_cast<int8_t>(b[0]), b[1]};
            SPLITUW u{b[0], b[1]};
            return k.sign ? static_cast<uint32_t>(mca_wunsplit(&s)) : mca_uwunsplit(&u);
        }
        SPLITUL u{b[0], b[1], b[2], b[3]};
        return mca_ulunsplit(&u);
    }
    switch (k.bytes) {
    case 1: return k.sign ? static_cast<uint32_t>(static_cast<int8_t>(b[0])) : b[0];
    case 2: {
        uint16_t v;
        std::memcpy(&v, b, 2);
        return k.sign ? static_cast<uint32_t>(static_cast<int16_t>(v)) : v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }
    }
}

void encode(uint32_t v, Kind k, uint8_t* b)
{
    if (k.split) {
        if (k.bytes == 2) {
            SPLITUW u;
            mca_uwsplit(static_cast<uint16_t>(v), &u);
            b[0] = u.h;
            b[1] = u.l;
        } else {
            SPLITUL u;
            mca_ulsplit(v, &u);
            b[0] = u.hh;
            b[1] = u.hl;
            b[2] = u.lh;
            b[3] = u.ll;
        }
        return;
    }
    if (k.bytes == 1) {
        b[0] = static_cast<uint8_t>(v);
    } else if (k.bytes == 2) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(b, &w, 2);
    } else {
        std::memcpy(b, &v, 4);
    }
}

// A name table of any width, read row by row with the values widened as the field's.
class Names {
public:
    Names() = default;
    Names(uint8_t type, const void* rows) : rows_(rows)
    {
        switch (type) {
        case VT_BYTE: get_ = row<VSD_BYTE>; break;
        case VT_UBYTE:
        case VT_UBYTE_BITS: get_ = row<VSD_UBYTE>; break;
        case VT_WORD:
        case VT_WORD_SPLIT: get_ = row<VSD_WORD>; break;
        case VT_UWORD:
        case VT_UWORD_BITS:
        case VT_UWORD_SPLIT:
        case VT_UWORD_BITS_SPLIT: get_ = row<VSD_UWORD>; break;
        case VT_LONG:
        case VT_LONG_SPLIT: get_ = row<VSD_LONG>; break;
        default: get_ = row<VSD_ULONG>; break;
        }
    }
    static Names longs(const VSD_LONG* rows) { return Names(VT_LONG, rows); }

    // Row i: false past the end of the table.
    bool get(size_t i, const char** name, uint32_t* value) const
    {
        return rows_ && get_(rows_, i, name, value);
    }

private:
    template <class Row>
    static bool row(const void* rows, size_t i, const char** name, uint32_t* value)
    {
        const Row& r = static_cast<const Row*>(rows)[i];
        if (!r.p)
            return false;
        *name = r.p;
        *value = static_cast<uint32_t>(static_cast<int32_t>(r.v));
        return true;
    }

    const void* rows_ = nullptr;
    bool (*get_)(const void*, size_t, const char**, uint32_t*) = nullptr;
};

// Notation REP_FLAGGED: where its flag word is and which bit it uses.
struct Flagged {
    int32_t off;
    uint32_t mask;
};

bool flagged(const SVD& v)
{
    return v.reptype == REP_FLAGGED && v.p &&
           (v.valtype == VT_LONG || v.valtype == VT_ULONG || v.valtype == VT_LONG_SPLIT || v.valtype == VT_ULONG_SPLIT);
}

// The value's names: the table of its type, or from the third row of a flagged value's rows.
Names names_of(const SVD& v)
{
    if (flagged(v))
        return Names::longs(static_cast<const VSD_LONG*>(v.p) + 2);
    return Names(v.valtype, v.p);
}

Flagged flag_of(const SVD& v)
{
    const auto* rows = static_cast<const VSD_LONG*>(v.p);
    return {rows[0].v, static_cast<uint32_t>(rows[1].v)};
}

// Lengths between the base measure and the setup measure (a measure that is no ratio converts
// nothing).
uint32_t convert(const MEASURE& m, uint32_t v, bool sign, bool to_base)
{
    if (m.mul <= 0 || m.div <= 0)
        return v;
    MeasureSlotGuard guard(MEA_BASE2);
    mca_mset(MEA_BASE2, m.mul, m.div);
    const int16_t from = to_base ? MEA_BASE2 : MEA_BASE;
    const int16_t to = to_base ? MEA_BASE : MEA_BASE2;
    return sign ? static_cast<uint32_t>(mca_m(static_cast<int32_t>(v), from, to, 0, 0)) : mca_mu(v, from, to, 0, 0);
}

// ---- the data values go to ----

// One walk's position in the text and in the data. The data is the static base dbase (dsize
// bytes) or, when hdat is set, that memory block; a value lies at offset + dboff.
struct SETPB {
    int32_t hset = 0;
    uint32_t soff = 0;
    uint8_t* dbase = nullptr;
    uint32_t dsize = 0;
    int32_t hdat = 0;
    uint32_t dboff = 0;
    SETD* psetd = nullptr;
    bool past = false;  // the position stands behind the last value read, not on its last token
};

int64_t value_off(const SETPB& pb, const SVD& v) { return int64_t{v.offset} + pb.dboff; }

int32_t data_size(const SETPB& pb, uint32_t* size)
{
    if (!pb.hdat) {
        *size = pb.dbase ? pb.dsize : 0;
        return 0;
    }
    return emm_size(pb.hdat, size);
}

// n bytes of the data at off: copied out, or (write) copied in.
int32_t data_io(const SETPB& pb, int64_t off, uint32_t n, void* buf, bool write)
{
    if (off < 0)
        return EMM_ERANGE;
    Block b;
    uint8_t* base = pb.dbase;
    uint64_t size = pb.dbase ? pb.dsize : 0;
    if (pb.hdat) {
        const int32_t r = b.open(pb.hdat, write);
        if (r < 0)
            return r;
        base = b.p();
        size = b.size();
    }
    if (!base || static_cast<uint64_t>(off) + n > size)
        return EMM_ERANGE;
    if (write)
        std::memcpy(base + off, buf, n);
    else
        std::memcpy(buf, base + off, n);
    return 0;
}

int32_t data_get(const SETPB& pb, int64_t off, uint32_t n, void* dst) { return data_io(pb, off, n, dst, false); }
int32_t data_put(const SETPB& pb, int64_t off, uint32_t n, const void* src)
{
    return data_io(pb, off, n, const_cast<void*>(src), true);
}

// Grows the data block by n bytes at off; only blocks grow.
int32_t data_insert(const SETPB& pb, int64_t off, uint32_t n, const void* src)
{
    if (!pb.hdat)
        return SET_EBADDESC;
    Block b;
    int32_t r = b.open(pb.hdat, true);
    if (r < 0)
        return r;
    if (off < 0 || static_cast<uint64_t>(off) > b.size())
        return EMM_ERANGE;
    if (n == 0)
        return 0;
    if ((r = b.insert(static_cast<uint32_t>(off), n)) < 0)
        return r;
    if (src)
        std::memcpy(b.p() + off, src, n);
    else
        std::memset(b.p() + off, 0, n);
    return 0;
}

int32_t store(const SETPB& pb, const SVD& v, int64_t off, uint32_t n, const void* src)
{
    return v.offtype == OT_INPLACE ? data_put(pb, off, n, src) : data_insert(pb, off, n, src);
}

// Reads the 32-bit flag word of a flagged value and sets or clears its bit.
int32_t set_flag(const SETPB& pb, const SVD& v, bool on)
{
    const Flagged f = flag_of(v);
    const Kind k{4, false, v.valtype == VT_LONG_SPLIT || v.valtype == VT_ULONG_SPLIT};
    uint8_t b[4];
    int32_t r = data_get(pb, f.off, 4, b);
    if (r < 0)
        return r;
    uint32_t w = decode(b, k);
    w = on ? (w | f.mask) : (w & ~f.mask);
    encode(w, k, b);
    return data_put(pb, f.off, 4, b);
}

int32_t get_flag(const SETPB& pb, const SVD& v, bool* on)
{
    const Flagged f = flag_of(v);
    const Kind k{4, false, v.valtype == VT_LONG_SPLIT || v.valtype == VT_ULONG_SPLIT};
    uint8_t b[4];
    const int32_t r = data_get(pb, f.off, 4, b);
    if (r >= 0)
        *on = (decode(b, k) & f.mask) != 0;
    return r;
}

// The handle field of an anonymous entry, and the object or block it names, made when missing.
int32_t open_anonymous(const SETPB& pb, const SVD& v, bool create, int32_t* ph)
{
    *ph = 0;
    const int64_t off = value_off(pb, v);
    int32_t r = data_get(pb, off, 4, ph);
    if (r < 0 || *ph || !create || !v.p)
        return r;
    int32_t h = 0;
    if (v.valtype == VT_OBJECT) {
        const auto* s = static_cast<const VSD_TSEGH*>(v.p);
        r = dsm_ocreate(s->type, s->stype, &h);
    } else {
        const auto* s = static_cast<const VSD_USEGH*>(v.p);
        void* a = nullptr;
        if ((r = emm_alloc(s->size, kGroup, &h, &a)) >= 0) {
            if (s->size)
                std::memset(a, 0, s->size);
            r = emm_ewrite(h);
        }
    }
    if (r >= 0)
        r = data_put(pb, off, 4, &h);
    if (r < 0) {
        if (h)
            emm_rel(h);
        return r;
    }
    *ph = h;
    return 0;
}

// Bindings in a row up to the one marked last.
uint32_t row_length(const SVD* first)
{
    uint32_t n = 0;
    while (first && !(first[n++].flags & SVF_LAST)) {
    }
    return n;
}

const SED* keys_of(const SVD& v)
{
    if (!v.p)
        return nullptr;
    return v.valtype == VT_OBJECT ? static_cast<const VSD_TSEGH*>(v.p)->psed : static_cast<const VSD_USEGH*>(v.p)->psed;
}

// The parse block of the keys inside an object or block.
SETPB inside(const SETPB& pb, int32_t h)
{
    SETPB sub = pb;
    sub.hdat = h;
    sub.dbase = nullptr;
    sub.dsize = 0;
    sub.dboff = 0;
    return sub;
}

// ---- reading ----

class Loader {
public:
    Loader(SETD* d, int32_t hset, std::string text) : d_(d), hset_(hset), t_(std::move(text)) {}

    // Reads every section of the text whose bit is set in *mask and clears its bit.
    int32_t walk(uint32_t* mask)
    {
        uint32_t pos = 0;
        while (t_.at(pos)) {
            if (t_.at(pos) != '#') {
                pos = t_.next_line(pos);
                continue;
            }
            bool read = false;
            for (int i = 0; i < 32 && d_->psbd[i].pname; ++i) {
                const SBD& sb = d_->psbd[i];
                if (!t_.match(pos + 1, sb.pname))
                    continue;
                if (*mask & (1u << i)) {
                    *mask &= ~(1u << i);
                    SETPB pb;
                    pb.hset = hset_;
                    pb.soff = pos + 1;
                    pb.dbase = static_cast<uint8_t*>(sb.dbase);
                    pb.dsize = sb.dbase ? sb.dsize : 0;
                    pb.psetd = d_;
                    const int32_t r = load_sbd(pb, sb);
                    if (r < 0)
                        return r;
                    pos = pb.soff;
                    read = true;
                }
                break;
            }
            if (!read)
                pos = t_.next_line(pos);
        }
        return 0;
    }

private:
    int32_t load_sbd(SETPB& pb, const SBD& sb)
    {
        pb.soff = t_.seek_word(pb.soff);
        while (t_.at(pb.soff) && t_.at(pb.soff) != '#') {
            pb.past = false;
            const int32_t r = get_entry(pb, sb.psed);
            if (r < 0)
                return r;
            if (r == kNoMatch)
                pb.soff = t_.skip_blanks(t_.next_line(pb.soff));
        }
        return 0;
    }

    int32_t get_entry(SETPB& pb, const SED* psed)
    {
        for (const SED* e = psed; e && e->pname; ++e) {
            if (e->pname[0]) {
                if (!t_.match(pb.soff, e->pname))
                    continue;
                pb.soff += static_cast<uint32_t>(std::strlen(e->pname));
                while (t_.at(pb.soff) && t_.at(pb.soff) != '=')
                    ++pb.soff;
                if (t_.at(pb.soff))
                    ++pb.soff;
                pb.past = false;
                for (const SVD* v = e->psvd; v; ++v) {
                    const int32_t r = load_svd(pb, *v);
                    if (r < 0)
                        return r;
                    if (v->flags & SVF_LAST)
                        break;
                }
                return 0;
            }
            const SVD& v = *e->psvd;
            if (category(v.valtype) != Cat::object)
                continue;
            int32_t h = 0;
            int32_t r = open_anonymous(pb, v, true, &h);
            if (r < 0)
                return r;
            SETPB sub = inside(pb, h);
            r = get_entry(sub, keys_of(v));
            if (r < 0)
                return r;
            pb.soff = sub.soff;
            pb.past = sub.past;
            if (r == 0)
                return 0;
        }
        return kNoMatch;
    }

    // Steps over what the last value left (its token, or only blanks when it stands behind it).
    void skip(SETPB& pb)
    {
        pb.soff = pb.past ? t_.skip_blanks(pb.soff) : t_.seek_word(pb.soff);
        pb.past = false;
    }

    int32_t load_svd(SETPB& pb, const SVD& v)
    {
        skip(pb);
        return read_value(pb, v);
    }

    int32_t read_value(SETPB& pb, const SVD& v)
    {
        const int64_t off = value_off(pb, v);
        int32_t r = 0;
        switch (category(v.valtype)) {
        case Cat::number: {
            const Kind k = kind_of(v.valtype);
            bool tilde = false;
            const uint32_t value = load_num(pb, names_of(v), k.sign, &tilde);
            uint8_t b[4];
            encode(value, k, b);
            r = store(pb, v, off, k.bytes, b);
            if (r >= 0 && flagged(v))
                r = set_flag(pb, v, tilde);
            break;
        }
        case Cat::bits: r = load_bits(pb, v, off); break;
        case Cat::flag: r = load_flag(pb, v, off); break;
        case Cat::string: r = load_string(pb, v, off); break;
        case Cat::list: r = load_list(pb, v, off); break;
        case Cat::group: r = load_group(pb, v, off); break;
        case Cat::special: r = load_special(pb, v); break;
        default: break;
        }
        if (r >= 0 && (v.flags & SVF_FILE) && d_->pfile)
            r = file_hook(pb, v, off);
        return r < 0 ? r : 0;
    }

    // A number, a name of the table, "~" and a number in the setup measure, "$" hexadecimal, "%"
    // binary, or a character constant.
    uint32_t load_num(SETPB& pb, const Names& names, bool sign, bool* tilde)
    {
        *tilde = false;
        const char* name;
        uint32_t value;
        for (size_t i = 0; names.get(i, &name, &value); ++i) {
            if (t_.match(pb.soff, name))
                return value;
        }
        if (t_.at(pb.soff) == '~') {
            *tilde = true;
            ++pb.soff;
        }
        const char c = t_.at(pb.soff);
        if (c == 0) {
            value = 0;
        } else if (c == '$') {
            ++pb.soff;
            value = scan(pb.soff, 16);
        } else if (c == '%') {
            value = 0;
            ++pb.soff;
            while (t_.at(pb.soff) == '0' || t_.at(pb.soff) == '1')
                value = (value << 1) | static_cast<uint32_t>(t_.at(pb.soff++) - '0');
            pb.past = true;
        } else if (c == '\'') {
            const bool zero = t_.at(pb.soff + 1) == '\\';
            value = zero ? 0 : static_cast<uint8_t>(t_.at(pb.soff + 1));
            pb.soff = std::min(pb.soff + (zero ? 4u : 3u), t_.size());
            pb.past = true;
        } else {
            value = scan(pb.soff, 10);
        }
        if (*tilde)
            value = convert(d_->setm, value, sign, true);
        return value;
    }

    // As sscanf reads a long: blanks, a sign, digits (and "0x" in hexadecimal), modulo 2^32; 0
    // when nothing converts.
    uint32_t scan(uint32_t pos, uint32_t base) const
    {
        while (is_space(t_.at(pos)))
            ++pos;
        const bool neg = t_.at(pos) == '-';
        if (neg || t_.at(pos) == '+')
            ++pos;
        auto digit = [&](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (base == 16 && c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (base == 16 && c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        if (base == 16 && t_.at(pos) == '0' && (t_.at(pos + 1) == 'x' || t_.at(pos + 1) == 'X') &&
            digit(t_.at(pos + 2)) >= 0)
            pos += 2;
        uint32_t v = 0;
        for (int d; (d = digit(t_.at(pos))) >= 0; ++pos)
            v = v * base + static_cast<uint32_t>(d);
        return neg ? 0u - v : v;
    }

    // "<" names or numbers ">": their bits are added to the field.
    int32_t load_bits(SETPB& pb, const SVD& v, int64_t off)
    {
        if (t_.at(pb.soff) != '<')
            return 0;
        const Kind k = kind_of(v.valtype);
        uint8_t b[4];
        int32_t r = data_get(pb, off, k.bytes, b);
        if (r < 0)
            return r;
        uint32_t value = decode(b, k);
        const Names names = names_of(v);
        pb.soff = t_.seek_word(pb.soff);
        while (t_.at(pb.soff) && t_.at(pb.soff) != '>' && !t_.section_start(pb.soff)) {
            bool tilde;
            value |= load_num(pb, names, false, &tilde);
            skip(pb);
        }
        encode(value, k, b);
        return data_put(pb, off, k.bytes, b);
    }

    int32_t load_flag(SETPB& pb, const SVD& v, int64_t off)
    {
        if (!v.p)
            return 0;
        const Kind k = kind_of(v.valtype);
        const FlagNames f = flag_names(v);
        const bool on = t_.match(pb.soff, f.pset);
        if (!on && !t_.match(pb.soff, f.pclr))
            return 0;
        uint8_t b[4];
        int32_t r = data_get(pb, off, k.bytes, b);
        if (r < 0)
            return r;
        const uint32_t value = decode(b, k);
        encode(on ? (value | f.mask) : (value & ~f.mask), k, b);
        return data_put(pb, off, k.bytes, b);
    }

    // "text" closed on its line; anything else gives an empty string. A string longer than its
    // field is cut to fit with its terminator.
    int32_t load_string(SETPB& pb, const SVD& v, int64_t off)
    {
        const uint32_t maxsize = v.p ? static_cast<const VSD_STRING*>(v.p)->maxsize : 0;
        if (v.offtype == OT_INPLACE && maxsize == 0)
            return SET_EBADDESC;
        std::string s;
        if (t_.at(pb.soff) == '"') {
            uint32_t end = pb.soff + 1;
            while (t_.at(end) && t_.at(end) != '"' && t_.at(end) != '\n')
                ++end;
            if (t_.at(end) == '"') {
                s = t_.view(pb.soff + 1, end);
                pb.soff = end + 1;
                pb.past = true;
            }
        }
        if (maxsize && s.size() + 1 > maxsize)
            s.resize(maxsize - 1);
        return store(pb, v, off, static_cast<uint32_t>(s.size() + 1), s.c_str());
    }

    // Moves from a surplus element to the bracket that closes the list or group, over nested
    // brackets, stopping at the end and at the next section.
    void to_close(SETPB& pb, char open, char close)
    {
        int depth = 0;
        for (;;) {
            skip(pb);
            const char c = t_.at(pb.soff);
            if (c == 0 || t_.section_start(pb.soff) || (c == close && depth == 0))
                return;
            if (c == open)
                ++depth;
            else if (c == close)
                --depth;
        }
    }

    int32_t load_list(SETPB& pb, const SVD& v, int64_t off)
    {
        if (t_.at(pb.soff) != '[' || !v.p)
            return 0;
        const auto* a = static_cast<const VSD_ARRAY*>(v.p);
        if (!a->psvd)
            return SET_EBADDESC;
        const uint32_t limit = a->cntoff < 0 ? static_cast<uint32_t>(-int64_t{a->cntoff}) : a->maxsize;
        if (limit == 0 && a->psvd->offtype == OT_INPLACE)
            return SET_EBADDESC;
        SETPB sub = pb;
        sub.dboff = static_cast<uint32_t>(off);
        uint32_t count = 0;
        for (;;) {
            skip(sub);
            const char c = t_.at(sub.soff);
            if (c == 0 || c == ']' || t_.section_start(sub.soff))
                break;
            if (limit && count == limit) {
                // A list ends at its closing bracket however many elements it held.
                sub.past = true;
                to_close(sub, '[', ']');
                break;
            }
            const int32_t r = read_value(sub, *a->psvd);
            if (r < 0)
                return r;
            ++count;
            sub.dboff += a->size;
        }
        pb.soff = sub.soff;
        pb.past = false;
        if (a->cntoff > 0) {
            uint8_t b[4];
            encode(count, {4, false, a->cntsplit != 0}, b);
            return data_put(pb, int64_t{pb.dboff} + a->cntoff, 4, b);
        }
        return 0;
    }

    int32_t load_group(SETPB& pb, const SVD& v, int64_t off)
    {
        if (!v.p)
            return 0;
        const auto* g = static_cast<const VSD_STRUCT*>(v.p);
        const std::string zeros(g->size, '\0');
        int32_t r = store(pb, v, off, g->size, zeros.data());
        if (r < 0 || t_.at(pb.soff) != '{')
            return r;
        SETPB sub = pb;
        sub.dboff = static_cast<uint32_t>(off);
        bool closed = false;
        for (const SVD* m = g->psvd; m; ++m) {
            skip(sub);
            const char c = t_.at(sub.soff);
            if (c == 0 || c == '}' || t_.section_start(sub.soff)) {
                closed = true;
                break;
            }
            if ((r = read_value(sub, *m)) < 0)
                return r;
            if (m->flags & SVF_LAST)
                break;
        }
        if (!closed)
            to_close(sub, '{', '}');
        pb.soff = sub.soff;
        pb.past = false;
        return 0;
    }

    int32_t load_special(SETPB& pb, const SVD& v)
    {
        if (!d_->pspch)
            return 0;
        uint32_t pos = pb.soff;
        const int32_t r = d_->pspch(0, v.offset, hset_, &pos);
        // The hook only moves forward through the text it was given.
        pb.soff = std::clamp(pos, pb.soff, t_.size());
        pb.past = false;
        return r;
    }

    int32_t file_hook(const SETPB& pb, const SVD& v, int64_t off)
    {
        if (!pb.hdat && pb.dbase && off >= 0 && static_cast<uint64_t>(off) < pb.dsize)
            return d_->pfile(reinterpret_cast<char*>(pb.dbase + off), &v);
        // A value inside a block is handed over as a copy: the block may move.
        Block b;
        const int32_t r = b.open(pb.hdat, false);
        if (r < 0)
            return r;
        if (off < 0 || static_cast<uint64_t>(off) >= b.size())
            return EMM_ERANGE;
        std::string copy(reinterpret_cast<const char*>(b.p()) + off, b.size() - off);
        b.close();
        return d_->pfile(copy.data(), &v);
    }

    SETD* d_;
    int32_t hset_;
    Text t_;
};

// ---- writing ----

class Writer {
public:
    explicit Writer(SETD* d) : d_(d) {}
    ~Writer()
    {
        if (hblk_)
            emm_rel(hblk_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // "#" and the name, the key lines, and an empty line.
    int32_t section(const SBD& sb, std::string* text)
    {
        out_ = "#";
        out_ += sb.pname;
        out_ += kCrLf;
        SETPB pb;
        pb.dbase = static_cast<uint8_t*>(sb.dbase);
        pb.dsize = sb.dbase ? sb.dsize : 0;
        pb.psetd = d_;
        for (const SED* e = sb.psed; e && e->pname; ++e) {
            const int32_t r = save_sed(pb, *e);
            if (r < 0)
                return r;
        }
        out_ += kCrLf;
        *text = std::move(out_);
        return 0;
    }

private:
    int32_t save_sed(const SETPB& pb, const SED& e)
    {
        if (!e.pname[0])
            return save_keys(pb, *e.psvd);
        const size_t n = std::strlen(e.pname);
        out_ += ' ';
        out_ += e.pname;
        out_ += ' ';
        out_.append(n < kKeyWidth ? kKeyWidth - n : 0, ' ');
        out_ += "= ";
        const int32_t r = sequence(e.psvd->flags & SVF_LINES, row_length(e.psvd),
                                   [&](uint32_t i) { return save_svd(pb, e.psvd[i]); });
        out_ += kCrLf;
        return r;
    }

    // Values one after another: one blank between two, or each on a line of its own (a line
    // break before the first and after every one).
    template <class F>
    int32_t sequence(bool lines, uint32_t n, F write)
    {
        if (lines)
            sep(true);
        for (uint32_t i = 0; i < n; ++i) {
            if (i && !lines)
                sep(false);
            const int32_t r = write(i);
            if (r < 0)
                return r;
            if (lines)
                sep(true);
        }
        return 0;
    }

    // CR LF and the indent, or one blank between two values.
    void sep(bool lines)
    {
        if (lines) {
            out_ += kCrLf;
            out_.append(kIndent, ' ');
        } else {
            out_ += ' ';
        }
    }

    // The keys inside an anonymous entry's object or block; nothing while it does not exist.
    int32_t save_keys(const SETPB& pb, const SVD& v)
    {
        if (category(v.valtype) != Cat::object)
            return 0;
        int32_t h = 0;
        int32_t r = open_anonymous(pb, v, false, &h);
        if (r < 0 || h == 0)
            return r;
        const SETPB sub = inside(pb, h);
        for (const SED* e = keys_of(v); e && e->pname; ++e) {
            if ((r = save_sed(sub, *e)) < 0)
                return r;
        }
        return 0;
    }

    int32_t save_svd(const SETPB& pb, const SVD& v)
    {
        const int64_t off = value_off(pb, v);
        switch (category(v.valtype)) {
        case Cat::number: return save_number(pb, v, off);
        case Cat::bits: return save_bits(pb, v, off);
        case Cat::flag: return save_flag(pb, v, off);
        case Cat::string: return save_string(pb, v, off);
        case Cat::object: return save_keys(pb, v);
        case Cat::list: return save_list(pb, v, off);
        case Cat::group: return save_group(pb, v, off);
        case Cat::special: return save_special(v);
        default: return 0;
        }
    }

    int32_t save_number(const SETPB& pb, const SVD& v, int64_t off)
    {
        const Kind k = kind_of(v.valtype);
        uint8_t b[4];
        int32_t r = data_get(pb, off, k.bytes, b);
        if (r < 0)
            return r;
        const uint32_t value = decode(b, k);
        const Names names = names_of(v);
        const char* name;
        uint32_t row;
        for (size_t i = 0; names.get(i, &name, &row); ++i) {
            if (row == value) {
                out_ += name;
                return 0;
            }
        }
        uint8_t rep = v.reptype;
        if (flagged(v)) {
            bool on = false;
            if ((r = get_flag(pb, v, &on)) < 0)
                return r;
            rep = on ? REP_MEASURE : REP_DEC;
        }
        number(value, k, rep);
        return 0;
    }

    void number(uint32_t value, Kind k, uint8_t rep)
    {
        char buf[40];
        const unsigned bits = k.bytes * 8u;
        const uint32_t low = bits == 32 ? value : (value & ((1u << bits) - 1));
        switch (rep) {
        case REP_HEX:
            std::snprintf(buf, sizeof buf, "$%0*X", k.bytes * 2, static_cast<unsigned>(value));
            out_ += buf;
            return;
        case REP_BIN:
            out_ += '%';
            for (unsigned i = bits; i-- > 0;)
                out_ += (low >> i) & 1u ? '1' : '0';
            return;
        case REP_CHAR:
            if ((low & 0xFF) == 0) {
                out_ += "'\\0'";
            } else {
                out_ += '\'';
                out_ += static_cast<char>(low & 0xFF);
                out_ += '\'';
            }
            return;
        case REP_MEASURE:
            out_ += '~';
            value = convert(d_->setm, value, k.sign, false);
            break;
        default: break;
        }
        if (k.sign)
            std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<int32_t>(value)));
        else
            std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(value));
        out_ += buf;
    }

    // "<", a name (or a number) for each bit set from bit 0 up, ">". Bits that a row with an empty
    // name covers belong to other keys and write nothing.
    int32_t save_bits(const SETPB& pb, const SVD& v, int64_t off)
    {
        const Kind k = kind_of(v.valtype);
        uint8_t b[4];
        const int32_t r = data_get(pb, off, k.bytes, b);
        if (r < 0)
            return r;
        const uint32_t value = decode(b, k);
        const Names names = names_of(v);
        out_ += '<';
        bool first = true;
        for (unsigned i = 0; i < k.bytes * 8u; ++i) {
            const uint32_t bit = 1u << i;
            if (!(value & bit))
                continue;
            const char* name = nullptr;
            const char* row_name;
            uint32_t row;
            for (size_t j = 0; names.get(j, &row_name, &row); ++j) {
                if (row == bit || (row & bit)) {
                    name = row_name;
                    break;
                }
            }
            if (name && !name[0])
                continue;
            if (!first)
                out_ += ' ';
            first = false;
            if (name)
                out_ += name;
            else
                number(bit, k, v.reptype);
        }
        out_ += '>';
        return 0;
    }

    int32_t save_flag(const SETPB& pb, const SVD& v, int64_t off)
    {
        if (!v.p)
            return 0;
        const Kind k = kind_of(v.valtype);
        uint8_t b[4];
        const int32_t r = data_get(pb, off, k.bytes, b);
        if (r < 0)
            return r;
        const FlagNames f = flag_names(v);
        out_ += (decode(b, k) & f.mask) ? f.pset : f.pclr;
        return 0;
    }

    // The string up to its terminator, never past its field (or the block's end).
    int32_t save_string(const SETPB& pb, const SVD& v, int64_t off)
    {
        uint32_t size = 0;
        int32_t r = data_size(pb, &size);
        if (r < 0)
            return r;
        if (off < 0 || static_cast<uint64_t>(off) >= size)
            return EMM_ERANGE;
        uint32_t room = size - static_cast<uint32_t>(off);
        const uint32_t maxsize = v.p ? static_cast<const VSD_STRING*>(v.p)->maxsize : 0;
        if (maxsize && maxsize < room)
            room = maxsize;
        std::string s(room, '\0');
        if ((r = data_get(pb, off, room, s.data())) < 0)
            return r;
        s.resize(std::strlen(s.c_str()));
        out_ += '"';
        out_ += s;
        out_ += '"';
        return 0;
    }

    int32_t save_list(const SETPB& pb, const SVD& v, int64_t off)
    {
        if (!v.p)
            return 0;
        const auto* a = static_cast<const VSD_ARRAY*>(v.p);
        if (!a->psvd)
            return SET_EBADDESC;
        uint32_t count = 0;
        if (a->cntoff < 0) {
            count = static_cast<uint32_t>(-int64_t{a->cntoff});
        } else if (a->cntoff > 0) {
            uint8_t b[4];
            const int32_t r = data_get(pb, int64_t{pb.dboff} + a->cntoff, 4, b);
            if (r < 0)
                return r;
            count = decode(b, {4, false, a->cntsplit != 0});
            // A count the data cannot hold writes the elements that are there.
            uint32_t size = 0;
            data_size(pb, &size);
            const uint64_t room = size > off ? size - static_cast<uint64_t>(off) : 0;
            if (a->size && count > room / a->size)
                count = static_cast<uint32_t>(room / a->size);
        }
        SETPB sub = pb;
        sub.dboff = static_cast<uint32_t>(off);
        out_ += '[';
        const int32_t r = sequence(v.flags & SVF_LINES, count, [&](uint32_t) {
            const int32_t rv = save_svd(sub, *a->psvd);
            sub.dboff += a->size;
            return rv;
        });
        out_ += ']';
        return r;
    }

    int32_t save_group(const SETPB& pb, const SVD& v, int64_t off)
    {
        if (!v.p)
            return 0;
        const auto* g = static_cast<const VSD_STRUCT*>(v.p);
        SETPB sub = pb;
        sub.dboff = static_cast<uint32_t>(off);
        out_ += '{';
        const int32_t r = sequence(v.flags & SVF_LINES, row_length(g->psvd),
                                   [&](uint32_t i) { return save_svd(sub, g->psvd[i]); });
        out_ += '}';
        return r;
    }

    // The hook inserts its text into a block that holds what is written so far.
    int32_t save_special(const SVD& v)
    {
        if (!d_->pspch)
            return 0;
        int32_t r = 0;
        if (!hblk_ && (r = emm_alloc(0, kGroup, &hblk_, nullptr)) < 0)
            return r;
        const uint32_t n = static_cast<uint32_t>(out_.size());
        if ((r = emm_resz(hblk_, n, nullptr)) < 0 || (n && (r = emm_put(hblk_, 0, n, out_.data())) < 0))
            return r;
        uint32_t pos = n;
        if ((r = d_->pspch(1, v.offset, hblk_, &pos)) < 0)
            return r;
        Block b;
        if ((r = b.open(hblk_, false)) < 0)
            return r;
        out_.assign(reinterpret_cast<const char*>(b.p()), b.size());
        return 0;
    }

    SETD* d_;
    std::string out_;
    int32_t hblk_ = 0;
};

// ---- the file ----

// Reads the whole file into a new block with a zero byte behind it. kNoFile when it cannot be
// read or does not begin with the header text.
int32_t open_setup(const SETD* d, const char* path, int32_t* phset)
{
    *phset = 0;
    char spec[FIM_PATHLEN];
    std::snprintf(spec, sizeof spec, "%s", path ? path : "");
    int fh = -1;
    if (fim_fopen(spec, FIM_READ, &fh) < 0)
        return kNoFile;
    int32_t size = 0;
    int32_t r = kNoFile;
    const size_t hlen = d->phd ? std::strlen(d->phd) : 0;
    std::string head(hlen, '\0');
    if (fim_fsize(fh, &size) >= 0 && size >= 0 && static_cast<size_t>(size) >= hlen &&
        (hlen == 0 || fim_fread(fh, static_cast<uint32_t>(hlen), head.data()) >= 0) &&
        head.compare(0, hlen, d->phd ? d->phd : "") == 0 && fim_fseek(fh, 0, FIM_SEEK_SET) >= 0) {
        const uint32_t n = static_cast<uint32_t>(size);
        void* a = nullptr;
        int32_t h = 0;
        r = emm_alloc(n + 1, kGroup, &h, &a);
        if (r >= 0) {
            r = fim_fread(fh, n, a) < 0 ? kNoFile : 0;
            static_cast<char*>(a)[n] = 0;
            emm_ewrite(h);
            if (r < 0)
                emm_rel(h);
            else
                *phset = h;
        }
    }
    fim_fclose(fh);
    return r;
}

std::string block_text(int32_t h)
{
    Block b;
    if (b.open(h, false) < 0)
        return {};
    return std::string(reinterpret_cast<const char*>(b.p()), b.size());
}

// Writes the text beside the file and puts it in the file's place once it is complete.
int32_t write_file(const char* path, const std::string& text)
{
    const std::string dir(vxwin::path_dirname(path));
    char tmp[FIM_PATHLEN * 2];
    if (!GetTempFileNameA(dir.empty() ? "." : dir.c_str(), "vx", 0, tmp))
        return fim_status(-1);
    int fh = -1;
    int32_t r = fim_fcreate(tmp, 0, &fh);
    if (r >= 0) {
        r = fim_fwrite(fh, static_cast<uint32_t>(text.size()), text.data());
        if (fim_fclose(fh) < 0 && r >= 0)
            r = FIM_EWRITE;
        if (r >= 0 && !MoveFileExA(tmp, path, MOVEFILE_REPLACE_EXISTING))
            r = fim_status(-1);
    }
    if (r < 0)
        DeleteFileA(tmp);
    return r < 0 ? r : 0;
}

// Where each section of the table stands in an existing text: from its "#" line to the next
// line that begins with "#". A section named twice is the one that reading takes, its first.
struct Span {
    int64_t start = -1;
    int64_t end = -1;
};

void find_spans(const SETD* d, const Text& t, Span (&spans)[32])
{
    int current = -1;
    for (uint32_t pos = t.next_line(0); pos < t.size(); pos = t.next_line(pos)) {
        if (t.at(pos) != '#')
            continue;
        if (current >= 0)
            spans[current].end = pos;
        current = -1;
        for (int i = 0; i < 32 && d->psbd[i].pname; ++i) {
            if (t.match(pos + 1, d->psbd[i].pname)) {
                if (spans[i].start < 0) {
                    spans[i].start = pos;
                    current = i;
                }
                break;
            }
        }
    }
    if (current >= 0)
        spans[current].end = t.size();
}

}  // namespace

int32_t set_load(SETD* psetd, const char* path, uint32_t mask)
{
    if (!psetd || !psetd->psbd)
        return SET_EBADDESC;
    return guarded([&]() -> int32_t {
        int32_t hset = 0;
        int32_t r = open_setup(psetd, path, &hset);
        if (r < 0 && r != kNoFile)
            return r;
        int32_t result = 0;
        if (r == kNoFile) {
            result = SET_EDEFAULT;
            r = emm_alloc(1, kGroup, &hset, nullptr);
            if (r >= 0)
                r = emm_put(hset, 0, 1, "");
        } else {
            r = Loader(psetd, hset, block_text(hset)).walk(&mask);
        }
        if (r >= 0 && mask && psetd->pdef) {
            const uint32_t n = static_cast<uint32_t>(std::strlen(psetd->pdef));
            if ((r = emm_resz(hset, n + 1, nullptr)) >= 0 && (r = emm_put(hset, 0, n + 1, psetd->pdef)) >= 0)
                r = Loader(psetd, hset, block_text(hset)).walk(&mask);
        }
        const int32_t released = hset ? emm_rel(hset) : 0;
        if (released < 0)
            r = r < 0 ? EMM_ECLEANUP : released;
        return r < 0 ? r : result;
    });
}

int32_t set_save(SETD* psetd, const char* path, uint32_t mask)
{
    if (!psetd || !psetd->psbd)
        return SET_EBADDESC;
    return guarded([&]() -> int32_t {
        int32_t hset = 0;
        int32_t r = open_setup(psetd, path, &hset);
        if (r < 0 && r != kNoFile)
            return r;
        std::string text;
        Span spans[32];
        if (r == kNoFile) {
            text = std::string(psetd->phd ? psetd->phd : "") + kCrLf + kCrLf;
        } else {
            text = block_text(hset);
            emm_rel(hset);
            if (!text.empty())
                text.pop_back();  // the zero byte behind the file's bytes
            find_spans(psetd, Text(text, false), spans);
        }

        usi_mset(USI_BUSY);
        Writer w(psetd);
        r = 0;
        for (int i = 0; i < 32 && psetd->psbd[i].pname && r >= 0; ++i) {
            if (!(mask & (1u << i)))
                continue;
            std::string section;
            if ((r = w.section(psetd->psbd[i], &section)) < 0)
                break;
            int64_t at;
            int64_t removed = 0;
            if (spans[i].start >= 0) {
                at = spans[i].start;
                removed = spans[i].end - spans[i].start;
            } else {
                at = -1;
                for (int j = i + 1; j < 32 && psetd->psbd[j].pname && at < 0; ++j)
                    at = spans[j].start;
                if (at < 0) {
                    // A text that ends inside a line gets its line ended first.
                    if (!text.empty() && text.back() != '\n')
                        text += kCrLf;
                    at = static_cast<int64_t>(text.size());
                }
            }
            text.replace(static_cast<size_t>(at), static_cast<size_t>(removed), section);
            const int64_t delta = static_cast<int64_t>(section.size()) - removed;
            for (Span& s : spans) {
                if (s.start > at || (s.start == at && removed == 0)) {
                    s.start += delta;
                    s.end += delta;
                }
            }
            spans[i] = Span{};
        }
        usi_mset(USI_ARROW);
        if (r < 0)
            return r;
        return write_file(path, text);
    });
}

int32_t setup_complete(SETD* psetd, uint32_t mask)
{
    if (!psetd || !psetd->psbd)
        return SET_EBADDESC;
    return guarded([&]() -> int32_t {
        for (int i = 0; i < 32 && psetd->psbd[i].pname; ++i) {
            const SBD& sb = psetd->psbd[i];
            if (!(mask & (1u << i)))
                continue;
            SETPB pb;
            pb.dbase = static_cast<uint8_t*>(sb.dbase);
            pb.dsize = sb.dbase ? sb.dsize : 0;
            pb.psetd = psetd;
            for (const SED* e = sb.psed; e && e->pname; ++e) {
                int32_t h = 0;
                if (e->pname[0] || category(e->psvd->valtype) != Cat::object)
                    continue;
                const int32_t r = open_anonymous(pb, *e->psvd, true, &h);
                if (r < 0)
                    return r;
            }
        }
        return 0;
    });
}
