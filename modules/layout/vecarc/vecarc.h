#pragma once
// Vector objects as the modules edit them: elliptic arcs made into cubic Bezier pieces, and a
// checked walk over the packed objects of a group copied out of its block. The objects come from
// documents, so each walk checks every object's size and its group lists against the range it
// lies in and refuses damage with -25; a path runs to its end word or its record's end.

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/vector.h"

// Most Bezier pieces one arc element gives: a full turn from a start between two quarter marks.
constexpr int kMaxArcPieces = 5;

// One Bezier piece of the arc of the ellipse about (x, y) from Ang1 to Ang2 (degrees, rising resp.
// falling, at most a quarter turn) into pdst[1..6]; pdst[0] is left to the caller.
void MakeArc(double x, double y, double rx, double ry, double Ang1, double Ang2, int16_t* pdst);
void MakeArcN(double x, double y, double rx, double ry, double Ang1, double Ang2, int16_t* pdst);
// The Bezier pieces of one arc element (psrc at its code 3 rising or 4 falling), each 7 words at
// pdst, which holds room for kMaxArcPieces; their number, 0 for a radius <= 0. Equal angles make
// a full circle, an end behind the start goes round, as vector output draws arcs.
int16_t arc_countclock(int16_t* pdst, const int16_t* psrc);
int16_t arc_clock(int16_t* pdst, const int16_t* psrc);
inline int16_t ConvertArcClock(int16_t* pdst, const int16_t* psrc) { return arc_clock(pdst, psrc); }

// Where a path stands after its elements so far; nowhere before its first.
struct PathPoint {
    bool set = false;
    int16_t x = 0, y = 0;
    // Past the move, line (3 words) or Bezier element (7 words) at el.
    void pass(const int16_t* el)
    {
        const int16_t* to = el + (el[0] == 2 ? 5 : 1);
        *this = PathPoint{true, to[0], to[1]};
    }
};

// Most words arc_elements writes: a line element and the pieces.
constexpr int kMaxArcWords = 3 + 7 * kMaxArcPieces;

// The elements an arc element (psrc at its code 3 or 4) becomes in a path standing at `at`: where
// that is not the arc's first point (rounded as its pieces are), a line to it, which page output
// draws there, then the Bezier pieces; `at` follows. Their words at pdst (room for kMaxArcWords),
// their number; 0 for an arc of no piece, which leaves `at` alone.
int arc_elements(int16_t* pdst, const int16_t* psrc, PathPoint& at);

namespace vecobj {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kElement = 14;           // a Bezier or arc element: its code and six words
constexpr uint32_t kAnySub = UINT32_MAX;    // the linked sub-objects are not counted
constexpr int kMaxDepth = 64;

template <class T>
T ld(const Bytes& b, size_t o)
{
    T v;
    std::memcpy(&v, b.data() + o, sizeof v);
    return v;
}
template <class T>
void st(Bytes& b, size_t o, T v)
{
    std::memcpy(b.data() + o, &v, sizeof v);
}

// One object of a list as the kernel's check takes it.
struct Obj {
    uint8_t kind = VO_END;
    uint32_t size = 0;
};
int32_t read_obj(const Bytes& b, uint32_t off, uint32_t end, uint32_t nsub, Obj* o);
// The bytes of the path of the drawn object at `at` (size its record's size, as read_obj checked
// it) that page output draws, and whether an end word closes it (vec_pathlen).
uint32_t path_len(const Bytes& b, uint32_t at, uint32_t size, bool* ended);

// Runs fn(start, end&) over the lists of the group at g, the invisible one first (it lies before
// the visible one); what a list grew by moves the visible list and the group's end. *grown the
// group's growth.
int32_t group_lists(Bytes& b, uint32_t g, int64_t* grown, int32_t (*fn)(void*, uint32_t, uint32_t&), void* ctx);

// Runs each(off, o) over the objects of list [off, end) up to its end mark; an object that grew or
// shrank (o.size changed by each) moves the list's end.
template <class F>
int32_t walk_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, int depth, F&& each)
{
    if (depth > kMaxDepth)
        return OGR_EDAMAGED;
    while (off < end) {
        Obj o;
        int32_t r = read_obj(b, off, end, nsub, &o);
        if (r < 0)
            return r;
        if (o.kind == VO_END)
            break;
        const uint32_t before = o.size;
        if ((r = each(off, o)) < 0)
            return r;
        end = uint32_t(int64_t{end} + o.size - before);
        off += o.size;
    }
    return 0;
}

// The lists of the group object at off walked with list(start, end&); o.size follows them.
template <class F>
int32_t into_group(Bytes& b, uint32_t off, Obj& o, F&& list)
{
    int64_t grown = 0;
    auto call = [](void* c, uint32_t s, uint32_t& e) { return (*static_cast<F*>(c))(s, e); };
    const int32_t r = group_lists(b, off, &grown, call, &list);
    o.size = uint32_t(o.size + grown);
    return r;
}

// What becomes of an arc that gives no piece.
enum class NoPiece { refuse, drop };

// What convert_list does to the objects of a list: arcs made into Bezier pieces (an arc of no
// piece refuses the list with -1, or is dropped), records that another follows padded with zero
// bytes to a multiple of 4, in groups too. Either way a path that its record ends before an end
// word closes it gets one (the bytes of an element cut short dropped).
struct Conversion {
    bool arcs = true;
    bool pad = false;
    NoPiece none = NoPiece::drop;
    bool to_mark = false;  // the list ends at its end mark, which end then names (-25 without one)
};

// Converts the objects of list [off, end) in one pass over a copy that then replaces b; end
// follows. Damage refuses it with -25 and leaves b as it was.
int32_t convert_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, const Conversion& how, int depth = 0);

// Replaces every arc of the objects of list [off, end) by Bezier pieces, in groups too; end
// follows. An arc of no piece refuses the walk with -1, or is dropped.
int32_t arcs_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, NoPiece none, int depth = 0);

// The bytes [off, off + size) of block h; -25 when the block is shorter.
int32_t get_range(int32_t h, uint32_t off, uint32_t size, Bytes& b);
// The range written back over its old size old_size, the block grown or shrunk at its end.
int32_t put_range(int32_t h, uint32_t off, uint32_t old_size, const Bytes& b);

// f's status; memory running out becomes the memory manager's code.
template <class F>
int32_t guarded(F&& f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    } catch (const std::length_error&) {
        return EMM_ENOMEM;
    }
}

// ---- turning and transforming ----

// A point (x, y) maps to (x eM11 + y eM21 + eDx, x eM12 + y eM22 + eDy).
struct RMATRIX {
    double eM11, eM12, eM21, eM22, eDx, eDy;
};

// The turn by degree about (xbase, ybase): counter-clockwise on the screen, where y grows downward.
RMATRIX rotation_matrix(double degree, double xbase, double ybase);

// A path object's points through m in page coordinates. Its box (x, y, w, h) is in fractions of
// area, its points (x, y pairs) in fractions of the box; afterwards the box is the running box of
// the mapped points (a width or height of 0 becomes 1) and the points are fractions of it. A path
// without points is left as it is. Points round to nearest; values saturate, never wrap.
void transform_points(int32_t& x, int32_t& y, int32_t& w, int32_t& h, std::vector<int64_t>& pts, const RMATRIX& m,
                      const CLR& area);

}  // namespace vecobj
