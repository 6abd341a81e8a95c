// Arcs as Bezier pieces, and the walk that replaces the arcs of packed objects in groups.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vecarc.h"

namespace {

using Words = std::vector<int16_t>;
using vecobj::Bytes;

Words pieces(const Words& arc)
{
    int16_t out[7 * kMaxArcPieces] = {};
    const int n = arc[0] == 3 ? arc_countclock(out, arc.data()) : arc_clock(out, arc.data());
    return Words(out, out + 7 * n);
}

// The end points of the pieces of an arc of radius 1000 about (1000, 1000).
std::vector<std::pair<int, int>> ends(const Words& p)
{
    std::vector<std::pair<int, int>> v;
    for (size_t k = 0; k + 7 <= p.size(); k += 7)
        v.emplace_back(p[k + 5], p[k + 6]);
    return v;
}

std::pair<int, int> at(double deg)
{
    const double a = deg * 3.14159265 / 180;
    return {int(std::lround(1000 + 1000 * std::cos(a))), int(std::lround(1000 - 1000 * std::sin(a)))};
}

TEST(ArcPieces, ElementsOfTheEditor)
{
    const struct {
        const char* what;
        Words arc, want;
    } cases[] = {
        {"0 to 90 rising", {3, 8192, 8192, 8192, 8192, 0, 90}, {2, 16384, 3668, 12716, 0, 8192, 0}},
        {"170 down to 10",
         {4, 8192, 8192, 8192, 8192, 170, 10},
         {2, 815, 2854, 4216, 0, 8192, 0, 2, 12168, 0, 15569, 2854, 16260, 6769}},
        {"radius 1000 rising", {3, 1000, 1000, 1000, 1000, 0, 90}, {2, 2000, 448, 1552, 0, 1000, 0}},
        {"radius 1000 falling", {4, 1000, 1000, 1000, 1000, 90, 0}, {2, 1552, 0, 2000, 448, 2000, 1000}},
        {"x radius 0", {3, 1000, 1000, 0, 1000, 0, 90}, {}},
        {"y radius below 0", {4, 1000, 1000, 1000, -5, 90, 0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pieces(c.arc), c.want) << c.what;
}

TEST(ArcPieces, SplitAtQuarterTurns)
{
    const struct {
        const char* what;
        Words arc;
        std::vector<double> ends;
    } cases[] = {
        {"45 to 200 rising", {3, 1000, 1000, 1000, 1000, 45, 200}, {90, 180, 200}},
        {"200 to 45 falling", {4, 1000, 1000, 1000, 1000, 200, 45}, {180, 90, 45}},
        {"-45 to 45 split at 0", {3, 1000, 1000, 1000, 1000, -45, 45}, {0, 45}},
        {"a full circle from 45", {3, 1000, 1000, 1000, 1000, 45, 45}, {90, 180, 270, 360, 45}},
        {"a full circle falling from 45", {4, 1000, 1000, 1000, 1000, 45, 45}, {0, -90, -180, -270, 45}},
        {"90 down to 90 a full circle", {4, 1000, 1000, 1000, 1000, 90, 90}, {0, -90, -180, -270}},
        {"an end behind the start goes round", {3, 1000, 1000, 1000, 1000, 300, 30}, {360, 30}},
        {"negative angles", {3, 1000, 1000, 1000, 1000, -100, -10}, {-90, -10}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> want;
        for (double e : c.ends)
            want.push_back(at(e));
        EXPECT_EQ(ends(pieces(c.arc)), want) << c.what;
    }
}

// Splitting an arc gives, piece for piece and word for word, the pieces MakeArc and MakeArcN
// make of its angles, whichever arcs came before (their angles' values are kept between arcs).
TEST(ArcPieces, SplitPiecesAreThoseOfThePieceFunctions)
{
    std::vector<Words> arcs;
    for (int16_t code : {3, 4})
        for (int16_t a1 : {-725, -400, -90, -46, 0, 1, 45, 89, 90, 179, 270, 359, 360, 361, 540, 1000})
            for (int16_t sweep : {1, 44, 90, 91, 200, 359, 360})
                arcs.push_back({code, int16_t(300 + a1 % 7), 9000, int16_t(150 + sweep), int16_t(8000 - sweep),
                                a1, int16_t(code == 3 ? a1 + sweep : a1 - sweep)});
    // Twice over, the second time from what the first kept.
    for (int round = 0; round < 2; ++round)
        for (const Words& arc : arcs) {
            const Words got = pieces(arc);
            ASSERT_FALSE(got.empty());
            Words want;
            double from = arc[5];
            for (size_t k = 0; k < got.size(); k += 7) {
                // The angle each piece ends at: the next multiple of 90, or the arc's end.
                const bool last = k + 7 == got.size();
                const double step = arc[0] == 3 ? std::floor(from / 90) * 90 + 90 : std::ceil(from / 90) * 90 - 90;
                const double to = last ? double(vec_arcend(arc[0], arc[5], arc[6])) : step;
                int16_t e[7] = {2};
                (arc[0] == 3 ? MakeArc : MakeArcN)(arc[1], arc[2], arc[3], arc[4], from, to, e);
                want.insert(want.end(), e, e + 7);
                from = to;
            }
            EXPECT_EQ(got, want) << arc[0] << " " << arc[5] << " " << arc[6];
        }
}

// The curve's middle lies on the ellipse and its control points on the ellipse's tangents, for
// wide and for tall ellipses.
TEST(ArcPieces, EllipsesKeepTheirShape)
{
    for (const auto& [rx, ry] : {std::pair{8000, 3000}, std::pair{2000, 7000}}) {
        const Words p = pieces({3, 8192, 8192, int16_t(rx), int16_t(ry), 0, 90});
        ASSERT_EQ(p.size(), 7u);
        // At 0 degrees the tangent is vertical, at 90 horizontal.
        EXPECT_EQ(p[1], 8192 + rx) << rx;
        EXPECT_EQ(p[4], 8192 - ry) << rx;
        const double mx = (8192 + rx + 3.0 * p[1] + 3.0 * p[3] + p[5]) / 8;
        const double my = (8192 + 3.0 * p[2] + 3.0 * p[4] + p[6]) / 8;
        const double a = 45 * 3.14159265 / 180;
        EXPECT_NEAR(mx, 8192 + rx * std::cos(a), 1.0) << rx;
        EXPECT_NEAR(my, 8192 - ry * std::sin(a), 1.0) << rx;
    }
}

// ---- the walk ----

template <class T>
std::string raw(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
std::string raw(const Words& w) { return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size()); }

std::string object(const Words& path)
{
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.width = v.height = 16384;
    return raw(v) + raw(path);
}

// A group with an invisible list before its visible one.
std::string group(const std::string& invisible, const std::string& visible)
{
    GVOH g{};
    g.type = 32;
    g.nxtoff = uint32_t(sizeof g + invisible.size() + visible.size());
    g.invoff = invisible.empty() ? 0 : int32_t(sizeof g);
    g.visoff = uint32_t(sizeof g + invisible.size());
    return raw(g) + invisible + visible;
}

const std::string kEnd("\xff\0", 2);

TEST(ArcWalk, ArcsInBothListsOfAGroup)
{
    const std::string circle = object({0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15});
    const std::string flat = object({0, 0, 0, 3, 8192, 8192, 0, 8192, 0, 90, 1, 100, 100, 15});
    const std::string all = group(circle, flat) + kEnd;
    const struct {
        vecobj::NoPiece none;
        int32_t result;
    } cases[] = {{vecobj::NoPiece::refuse, -1}, {vecobj::NoPiece::drop, 0}};
    for (const auto& c : cases) {
        Bytes b(all.begin(), all.end());
        uint32_t end = uint32_t(all.size() - 2);
        ASSERT_EQ(vecobj::arcs_list(b, 0, end, vecobj::kAnySub, c.none), c.result);
        if (c.result < 0)
            continue;
        // Four pieces for the circle (42 bytes more), the arc of no radius gone (14 less).
        EXPECT_EQ(end, all.size() - 2 + 42 - 14);
        ASSERT_EQ(b.size(), all.size() + 42 - 14);
        GVOH g;
        std::memcpy(&g, b.data(), sizeof g);
        EXPECT_EQ(g.nxtoff, sizeof g + circle.size() + 42 + flat.size() - 14);
        EXPECT_EQ(g.invoff, int32_t(sizeof g));
        EXPECT_EQ(g.visoff, sizeof g + circle.size() + 42);
        VOH v;
        std::memcpy(&v, b.data() + g.visoff, sizeof v);
        EXPECT_EQ(v.nxtoff, flat.size() - 14);
        const Words rest{0, 0, 0, 1, 100, 100, 15};
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + g.visoff + sizeof v, 14), raw(rest));
        EXPECT_EQ(std::string(b.end() - 2, b.end()), kEnd);
    }
}

// A path that its record ends before an end word closes it ends there, as page output draws it:
// each walk gives it its end word (an element cut short by the record's end dropped), and the
// records after it, in its list and around its group, stand as they were.
TEST(ArcWalk, APathRunningToItsRecordsEndGetsItsEndWord)
{
    const std::string after = object({0, 5, 5, 1, 9, 9, 15});
    const Words arc{3, 100, 100, 100, 100, 0, 90};
    Words with_arc{0, 200, 100};
    with_arc.insert(with_arc.end(), arc.begin(), arc.end());
    Words arc_ended = {0, 200, 100};
    const Words p = pieces(arc);
    arc_ended.insert(arc_ended.end(), p.begin(), p.end());
    arc_ended.push_back(15);
    Words arc_kept = with_arc;
    arc_kept.push_back(15);
    const struct {
        const char* what;
        Words path, arcs, kept;  // the path, and after the walk with and without arcs made curves
    } cases[] = {
        {"a line", {0, 0, 0, 1, 5, 5}, {0, 0, 0, 1, 5, 5, 15}, {0, 0, 0, 1, 5, 5, 15}},
        {"a line cut short", {0, 0, 0, 1, 5}, {0, 0, 0, 15}, {0, 0, 0, 15}},
        {"an arc", with_arc, arc_ended, arc_kept},
        {"no words at all", {}, {15}, {15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool arcs : {true, false}) {
            for (const bool grouped : {false, true}) {
                const std::string list = object(c.path) + after;
                const std::string all = (grouped ? group("", list) : list) + after + kEnd;
                Bytes b(all.begin(), all.end());
                uint32_t end = uint32_t(all.size() - 2);
                ASSERT_EQ(vecobj::convert_list(b, 0, end, vecobj::kAnySub,
                                               vecobj::Conversion{arcs, false, vecobj::NoPiece::drop, false}),
                          0);
                const std::string want = object(arcs ? c.arcs : c.kept) + after;
                const std::string got(b.begin(), b.end());
                EXPECT_EQ(got, (grouped ? group("", want) : want) + after + kEnd) << arcs << grouped;
                EXPECT_EQ(end, got.size() - 2);
            }
        }
    }
}

// An arc that does not start where its path stands: the page draws a line from there to the arc's
// first point, so the arc's pieces come behind a line element to that point (rounded as the
// pieces' points are), on every road that turns arcs into pieces (the editor's copy of a frame,
// paste, the text-flow outline, the predefined shapes); an arc starting where its path stands is
// converted as it always was.
TEST(ArcWalk, AnArcStartingElsewhereGetsALineToItsFirstPoint)
{
    const Words ccw{3, 10000, 10000, 3000, 3000, 90, 270};   // starts at (10000, 7000)
    const Words cw{4, 10000, 10000, 3000, 3000, 270, 90};    // starts at (10000, 13000)
    const Words at45{3, 10000, 10000, 3000, 3000, 45, 135};  // starts at (12121.3, 7878.7)
    const Words none{3, 10000, 10000, 0, 3000, 90, 270};
    auto cat = [](std::initializer_list<Words> parts) {
        Words w;
        for (const Words& p : parts)
            w.insert(w.end(), p.begin(), p.end());
        return w;
    };
    const Words line{0, 1000, 12000, 1, 6000, 12000};
    const Words curve{0, 1000, 12000, 2, 2000, 9000, 4000, 9000, 6000, 12000};
    const struct {
        const char* what;
        Words path, want;
    } cases[] = {
        {"a line, then an arc starting elsewhere", cat({line, ccw, {15}}),
         cat({line, {1, 10000, 7000}, pieces(ccw), {15}})},
        {"a clockwise arc starting elsewhere", cat({line, cw, {15}}), cat({line, {1, 10000, 13000}, pieces(cw), {15}})},
        {"a move, then an arc starting elsewhere", cat({{0, 1000, 12000}, ccw, {15}}),
         cat({{0, 1000, 12000}, {1, 10000, 7000}, pieces(ccw), {15}})},
        {"a curve, then an arc starting elsewhere", cat({curve, ccw, {15}}),
         cat({curve, {1, 10000, 7000}, pieces(ccw), {15}})},
        {"an arc starting where the line ends", cat({{0, 1000, 7000, 1, 10000, 7000}, ccw, {15}}),
         cat({{0, 1000, 7000, 1, 10000, 7000}, pieces(ccw), {15}})},
        {"a second arc starting where the first ends", cat({{0, 10000, 7000}, ccw, {3, 10000, 10000, 3000, 3000, 270, 450}, {15}}),
         cat({{0, 10000, 7000}, pieces(ccw), pieces({3, 10000, 10000, 3000, 3000, 270, 450}), {15}})},
        {"a second arc starting elsewhere", cat({{0, 10000, 7000}, ccw, ccw, {15}}),
         cat({{0, 10000, 7000}, pieces(ccw), {1, 10000, 7000}, pieces(ccw), {15}})},
        {"a start rounded as the pieces' points", cat({{0, 12121, 7879}, at45, {15}}),
         cat({{0, 12121, 7879}, pieces(at45), {15}})},
        {"a start one unit off", cat({{0, 12121, 7878}, at45, {15}}),
         cat({{0, 12121, 7878}, {1, 12121, 7879}, pieces(at45), {15}})},
        {"an arc of no piece leaves the path where it stands", cat({line, none, {1, 3000, 3000}, {15}}),
         cat({line, {1, 3000, 3000}, {15}})},
    };
    const struct {
        const char* what;
        int32_t (*run)(Bytes&, uint32_t&);
    } roads[] = {
        {"the editor's copy",
         [](Bytes& b, uint32_t& end) {
             end += 2;  // its block ends with the end mark, and end comes back naming it
             return vecobj::convert_list(b, 0, end, vecobj::kAnySub,
                                         vecobj::Conversion{true, true, vecobj::NoPiece::drop, true});
         }},
        {"paste", [](Bytes& b, uint32_t& end) { return vecobj::arcs_list(b, 0, end, vecobj::kAnySub, vecobj::NoPiece::drop); }},
        {"the text-flow outline",
         [](Bytes& b, uint32_t& end) { return vecobj::arcs_list(b, 0, end, vecobj::kAnySub, vecobj::NoPiece::refuse); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& road : roads) {
            const bool refused = road.run == roads[2].run && c.path == cat({line, none, {1, 3000, 3000}, {15}});
            for (const bool grouped : {false, true}) {
                const std::string all = (grouped ? group("", object(c.path)) : object(c.path)) + kEnd;
                Bytes b(all.begin(), all.end());
                uint32_t end = uint32_t(all.size() - 2);
                const int32_t r = road.run(b, end);
                if (refused) {
                    EXPECT_EQ(r, -1) << road.what;
                    continue;
                }
                ASSERT_EQ(r, 0) << road.what;
                const std::string want = (grouped ? group("", object(c.want)) : object(c.want)) + kEnd;
                EXPECT_EQ(std::string(b.begin(), b.end()), want) << road.what << (grouped ? ", in a group" : "");
                EXPECT_EQ(end, want.size() - 2) << road.what;
            }
        }
        // The predefined shapes take their arcs one by one, standing where the elements before
        // left them.
        Words got;
        PathPoint at;
        for (size_t k = 0; k < c.path.size() && c.path[k] >= 0 && c.path[k] <= 4;) {
            const int16_t* el = c.path.data() + k;
            if (el[0] >= 3) {
                int16_t w[kMaxArcWords];
                got.insert(got.end(), w, w + arc_elements(w, el, at));
            } else {
                got.insert(got.end(), el, el + (el[0] == 2 ? 7 : 3));
                at.pass(el);
            }
            k += el[0] >= 2 ? 7 : 3;
        }
        got.push_back(15);
        EXPECT_EQ(got, c.want) << "arc_elements";
    }
}

TEST(ArcWalk, DamageRefused)
{
    const std::string arc = object({0, 0, 0, 3, 100, 100, 100, 100, 0, 90, 15});
    VOH v;
    std::string too_long = arc;
    std::memcpy(&v, too_long.data(), sizeof v);
    v.nxtoff = 4000;
    too_long.replace(0, sizeof v, raw(v));
    std::string bad_visoff = group("", arc);
    GVOH g;
    std::memcpy(&g, bad_visoff.data(), sizeof g);
    g.visoff = 8;
    bad_visoff.replace(0, sizeof g, raw(g));
    for (const std::string& s : {too_long, bad_visoff}) {
        Bytes b(s.begin(), s.end());
        b.push_back(255);
        b.push_back(0);
        uint32_t end = uint32_t(s.size());
        EXPECT_EQ(vecobj::arcs_list(b, 0, end, vecobj::kAnySub, vecobj::NoPiece::drop), OGR_EDAMAGED);
    }
}

// The walk writes a new list: the bytes before the list and after its end mark stay, groups in
// groups get their pieces and sizes, and a list of thousands of arcs comes out as each object alone
// would.
TEST(ArcWalk, NestedGroupsAndTheBytesAroundTheList)
{
    const Words arc_a{3, 8192, 8192, 8192, 8192, 0, 360}, arc_b{4, 1000, 1000, 900, 500, 200, 45};
    auto path = [&](const Words& arc, bool converted) {
        Words p{0, 16384, 8192};
        // arc_b starts away from the move: the page draws a line to its first point.
        if (converted && arc == arc_b)
            p.insert(p.end(), {1, 154, 1171});
        const Words body = converted ? pieces(arc) : arc;
        p.insert(p.end(), body.begin(), body.end());
        p.push_back(15);
        return p;
    };
    auto doc = [&](bool converted) {
        const std::string inner = group("", object(path(arc_b, converted)));
        std::string many;
        for (int i = 0; i < 3000; ++i)
            many += object(path(i % 2 ? arc_a : arc_b, converted));
        return group(object(path(arc_a, converted)), inner) + many + kEnd;
    };
    const std::string before("\x11\x22\x33\x44", 4), after("\x55\x66", 2), behind("\x77\x88\x99", 3);
    const std::string src = before + doc(false) + after, want = before + doc(true) + after;
    Bytes b(src.begin(), src.end());
    b.insert(b.end(), behind.begin(), behind.end());
    uint32_t end = uint32_t(src.size());
    ASSERT_EQ(vecobj::arcs_list(b, uint32_t(before.size()), end, vecobj::kAnySub, vecobj::NoPiece::refuse), 0);
    EXPECT_EQ(end, want.size());
    EXPECT_EQ(std::string(b.begin(), b.end()), want + behind);
}

}  // namespace

namespace {

struct Box {
    int32_t x, y, w, h;
};

Box mapped(Box b, std::vector<int64_t>& pts, const vecobj::RMATRIX& m)
{
    // Page coordinates equal to frame fractions, so the boxes read directly.
    vecobj::transform_points(b.x, b.y, b.w, b.h, pts, m, CLR{0, 0, 16384, 16384});
    return b;
}

TEST(PointWalk, BoxesOfTheMappedPoints)
{
    const vecobj::RMATRIX id{1, 0, 0, 1, 0, 0};
    std::vector<int64_t> square{0, 0, 16384, 0, 16384, 16384, 0, 16384};
    Box b = mapped({1000, 1000, 4000, 2000}, square, id);
    EXPECT_TRUE(b.x == 1000 && b.y == 1000 && b.w == 4000 && b.h == 2000);
    EXPECT_EQ(square, (std::vector<int64_t>{0, 0, 16384, 0, 16384, 16384, 0, 16384}));
    // The box closes round the points.
    std::vector<int64_t> inner{4096, 4096, 12288, 12288};
    b = mapped({1000, 1000, 4000, 2000}, inner, id);
    EXPECT_TRUE(b.x == 2000 && b.y == 1500 && b.w == 2000 && b.h == 1000) << b.x << " " << b.y << " " << b.w << " " << b.h;
    EXPECT_EQ(inner, (std::vector<int64_t>{0, 0, 16384, 16384}));
    // A vertical line gets width 1; a path without points keeps its box.
    std::vector<int64_t> line{8192, 0, 8192, 16384};
    EXPECT_EQ(mapped({1000, 1000, 4000, 2000}, line, id).w, 1);
    std::vector<int64_t> none;
    b = mapped({1000, 1000, 4000, 2000}, none, vecobj::rotation_matrix(90, 0, 0));
    EXPECT_TRUE(b.x == 1000 && b.w == 4000);
    // A quarter turn about the centre stands the box on end.
    std::vector<int64_t> sq2 = square;
    b = mapped({1000, 1000, 4000, 2000}, sq2, vecobj::rotation_matrix(90, 3000, 2000));
    EXPECT_TRUE(std::abs(b.x - 2000) <= 1 && std::abs(b.y - 0) <= 1 && std::abs(b.w - 2000) <= 1 && std::abs(b.h - 4000) <= 1)
        << b.x << " " << b.y << " " << b.w << " " << b.h;
    // Far off the page: held at the limits, never wrapped.
    std::vector<int64_t> sq3 = square;
    b = mapped({1000, 1000, 4000, 2000}, sq3, vecobj::RMATRIX{1e15, 0, 0, 1, 0, 0});
    EXPECT_EQ(b.x, INT32_MAX);
    EXPECT_EQ(b.w, 1);
}

}  // namespace
