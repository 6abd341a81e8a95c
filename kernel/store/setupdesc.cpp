// The program setup: its sections, every key with its binding and names, and the built-in default
// text that supplies every section a setup file lacks.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <deque>

#include "store/setupdesc.h"
#include "vxk/mbox.h"
#include "vxk/params.h"
#include "vxk/records.h"

namespace {

// Bindings and their sub-descriptors live as long as the program (loading and saving point a few
// of them elsewhere); the pool keeps each where it was made.
template <class T>
T* keep(const T& value)
{
    // Each type T gets its own pool. A deque is needed because its push_back leaves existing
    // elements where they are, so pointers handed out earlier stay valid; a vector would move them
    // when it grows. Being a function-local static, the pool is built on the first call, in time
    // for the tables below that are filled before main runs.
    static std::deque<T> pool;
    // The pool stores a copy, so callers may pass temporaries, as nearly all of the helpers below
    // do. Equal values are not merged: two calls give two separate elements.
    pool.push_back(value);
    // The pointer is not const, which lets a single binding be changed later through setup_binding
    // without touching its neighbours.
    return &pool.back();
}

// The base of the other binding helpers. SVF_LAST is set here without exception, because a binding
// used alone is a row of one member; members() takes the mark off again for all but the last of a
// longer row.
constexpr SVD in_place(uint8_t type, size_t off, const void* p = nullptr, uint8_t rep = REP_DEC, uint8_t flags = 0)
{
    // Or-ing two uint8_t values gives an int, and an int that is not a constant may not be
    // narrowed inside braces, hence the cast on the flags. The offset goes from size_t to int32_t
    // for the same reason.
    return SVD{type, OT_INPLACE, rep, static_cast<uint8_t>(flags | SVF_LAST), static_cast<int32_t>(off), p};
}

// The same binding with its bytes inserted into the data block at its offset.
constexpr SVD inserted(SVD v)
{
    // The parameter is a copy, so the caller's binding keeps its own offset type. Value type,
    // offset, sub-descriptor and flags, SVF_LAST included, stay as they were.
    v.offtype = OT_INSERT;
    return v;
}

// The members of a group in a row: the last one marked last.
template <size_t N>
const SVD* members(std::array<SVD, N> row)
{
    // Writing the test as i + 1 < N avoids N - 1, which would wrap for N = 0. With N = 3 the loop
    // clears the mark on rows 0 and 1 and leaves it on row 2; with N = 1 it does nothing.
    for (size_t i = 0; i + 1 < N; ++i)
        row[i].flags = static_cast<uint8_t>(row[i].flags & ~SVF_LAST);
    // The local row ends with this call, so the pointer must come from the pooled copy. The
    // elements of that copy lie next to each other, which lets a reader step from member to member
    // until it meets SVF_LAST.
    return keep(row)->data();
}

// Makes one table entry with a binding of its own in the pool, so two keys do not share an SVD
// even when built from the same value. The name is kept as a bare pointer and must outlive the
// table; string literals do. An empty name marks a nested group, whose binding must come from
// object() or block(), because find_binding looks inside it.
SED key(const char* name, const SVD& v) { return {name, keep(v)}; }
// The null name ends a key table. find_binding counts nothing and stops only here, so a table
// without this entry would be read past its end.
constexpr SED kEnd{nullptr, nullptr};
// For objects that have to appear in a section but offer no keys of their own. find_binding enters
// the table, finds the end at once and goes on with the next entry of the outer table.
const SED kNoKeys[] = {kEnd};

// Values in this form carry a tilde in the setup text, as in "PWindLeftMarg = ~100000". Here the
// form is fixed by the binding; tilde_or_relative() is for lengths where both forms occur.
SVD measure(uint8_t type, size_t off) { return in_place(type, off, nullptr, REP_MEASURE); }
// Values in this form carry a dollar sign and hexadecimal digits in the text, as in "VecOutBufSize
// = $00020000".
SVD hex(uint8_t type, size_t off) { return in_place(type, off, nullptr, REP_HEX); }
// The table passes through a void pointer, so the compiler cannot check that its row type fits the
// value type. The caller must pair them: VSD_WORD rows with VT_WORD, VSD_UWORD with the VT_UWORD
// kinds, VSD_ULONG with the VT_ULONG kinds, VSD_BYTE with VT_BYTE. A mismatch would make the rows
// be read with the wrong layout.
SVD named(uint8_t type, size_t off, const void* names) { return in_place(type, off, names); }
// For a string in a fixed field, maxsize is the size of that field, taken with sizeof so that it
// follows the record. BorderString and StyleName pass 0: they are inserted into a block and have
// no field to bound them.
SVD text(size_t off, uint32_t maxsize, uint8_t flags = 0)
{
    return in_place(VT_STRING, off, keep(VSD_STRING{maxsize}), REP_DEC, flags);
}
// One bit with a word for each state; set comes first, clr second. The order carries the meaning:
// RasterOnScreen passes "Off" as set because its bit is MMPB_X_NORASTER, so a set bit reads as
// Off. The rest of the 32-bit word belongs to other keys.
SVD flag32(size_t off, const char* set, const char* clr, uint32_t mask)
{
    return in_place(VT_ULONG_FLAG, off, keep(VSD_ULONG_B{set, clr, mask}));
}
// The same for a flag word of 16 bits, such as pw_flags, vjust or the flags of PMPB. The width
// must match the field: a 32-bit access at that offset would take in the neighbouring field as
// well, and the mask would fall on other bits.
SVD flag16(size_t off, const char* set, const char* clr, uint16_t mask)
{
    return in_place(VT_UWORD_FLAG, off, keep(VSD_UWORD_B{set, clr, mask}));
}
// For a single bit of a shared word. A whole word that holds 0 or 1 is bound through the kOffOn
// table instead, as DeadKeys is.
SVD on_off(size_t off, uint32_t mask) { return flag32(off, "On", "Off", mask); }
SVD on_off16(size_t off, uint16_t mask) { return flag16(off, "On", "Off", mask); }
// A length whose flag bit, in the 32-bit word at flagoff, records whether it was given as a measure.
SVD tilde_or_relative(uint8_t type, size_t off, size_t flagoff, uint32_t mask)
{
    // VSD_LONG rows serve here as plain carriers of two numbers: row 0 holds the offset of the
    // flag word, row 1 the mask, and the null name ends the row set. For ParagraphOffset that
    // gives 2 and 0x20. Code that reads the rows depends on this order.
    const std::array<VSD_LONG, 3> rows{
        {{"", static_cast<int32_t>(flagoff)}, {"", static_cast<int32_t>(mask)}, {nullptr, 0}}};
    // The value itself sits at off while its form sits in another word, so both places have to be
    // handled together. REP_FLAGGED tells the reader that p leads to the offset and mask rows, not
    // to a table of names.
    return in_place(type, off, keep(rows)->data(), REP_FLAGGED);
}
// A list of exactly n elements, without count.
SVD fixed_list(size_t off, uint32_t n, uint32_t stride, const SVD& elem, uint8_t flags = 0)
{
    // The slot that counted_list() fills with the offset of a counter takes the negated number
    // here, so the sign tells the two kinds apart: n = 4 is stored as -4. The cast comes before
    // the minus because n is unsigned and would wrap if negated first. The element's offset counts
    // from the start of its own element, and stride is the distance between elements.
    return in_place(VT_ARRAY, off, keep(VSD_ARRAY{stride, -static_cast<int32_t>(n), 0, keep(elem), 0}), REP_DEC, flags);
}
// A list whose elements are inserted into the block at off, their number kept at cntoff.
SVD counted_list(size_t off, size_t cntoff, uint32_t maxsize, uint32_t stride, const SVD& elem, uint8_t cntsplit = 0)
{
    // A positive number in this slot is the offset of the counter. The element binding is turned
    // into an inserted one, since the block has no room for the elements until they are read.
    // cntsplit is 1 for the two ruler lists, whose counters are stored high byte first.
    const auto* a = keep(VSD_ARRAY{stride, static_cast<int32_t>(cntoff), maxsize, keep(inserted(elem)), cntsplit});
    // The list as a whole is inserted too, at the same off, so whatever already lies at that place
    // moves back. Two lists at one offset therefore end up in the reverse of the order in which
    // they were read.
    return inserted(in_place(VT_ARRAY, off, a));
}
// Opens a record of its own with the given type and subtype. The keys inside take their offsets
// from the start of that record, not from the section's data: kLayout counts in PLO although its
// section is based on MMPB. find_binding relies on p being a VSD_TSEGH whenever the value type is
// VT_OBJECT.
SVD object(size_t off, uint8_t type, uint8_t stype, const SED* keys)
{
    return in_place(VT_OBJECT, off, keep(VSD_TSEGH{type, stype, keys}));
}
// Like object(), but for a plain block, described by a size in place of a type. The keys again
// count from the start of the block. Size covers the fixed part only: 66 for the ruler, whose
// lists begin there, and 0 for the border string, which is all inserted.
SVD block(size_t off, uint32_t size, const SED* keys) { return in_place(VT_BLOCK, off, keep(VSD_USEGH{size, keys})); }
// The offset slot carries one of the SET_SPECIAL_ numbers here, not a position in the data. That
// is why #ExternModules can do with a null base and a size of 0.
SVD special(int32_t index, uint8_t flags = 0)
{
    return in_place(VT_SPECIAL, static_cast<size_t>(index), nullptr, REP_DEC, flags);
}
// One byte written as a character, used as a list element, hence offset 0. A byte of zero appears
// as '\0' in the text, as in the padding of ['c' 'm' '\0' '\0'].
constexpr SVD kChar = in_place(VT_UBYTE, 0, nullptr, REP_CHAR);
// Four hexadecimal bytes: view and spec in the first, then three colour bytes or an index.
SVD rdef(size_t off) { return fixed_list(off, 4, 1, in_place(VT_UBYTE, 0, nullptr, REP_HEX)); }

// ---- name tables ----

const VSD_WORD kNumType[] = {
    {"Digits", 0}, {"CapitalLetters", 1}, {"Letters", 2}, {"CapitalRoman", 3}, {"Roman", 4}, {nullptr, 0}};
// The numbers count through a grid of three by three, row by row: value = 3 * row + column, with
// None in the centre. DownLeft is row 2, column 0, so 6.
const VSD_WORD kShadow[] = {
    {"UpLeft", 0}, {"Up", 1}, {"UpRight", 2}, {"Left", 3}, {"None", 4}, {"Right", 5}, {"DownLeft", 6},
    {"Down", 7}, {"DownRight", 8}, {nullptr, 0}};
// The same names and numbers as kShadow in rows of unsigned words. The shdir fields of LIF and RAF
// are bound as VT_UWORD, the one of the text style as VT_WORD, and the row type has to follow the
// value type. A direction added to one table is missing from the other until it is added there
// too.
const VSD_UWORD kShadowU[] = {
    {"UpLeft", 0}, {"Up", 1}, {"UpRight", 2}, {"Left", 3}, {"None", 4}, {"Right", 5}, {"DownLeft", 6},
    {"Down", 7}, {"DownRight", 8}, {nullptr, 0}};
// Shared by the 21 sort keys of kPaths.
const VSD_WORD kSort[] = {
    {"ByName", 0}, {"ByDate", 1}, {"BySize", 2}, {"ByType", 3}, {"None", 4}, {nullptr, 0}};
// The numbers count, not the place in the table: Left is 4 and stands before Right with 3. The
// binding that uses this table has REP_CHAR, so a code with no row appears as a character, as in
// {'h' <Control Alternate Function>} next to {ClrHome <Function>}.
const VSD_UBYTE kKeyCode[] = {
    {"Up", 1}, {"Down", 2}, {"Left", 4}, {"Right", 3}, {"Backspace", 8}, {"Tab", 9}, {"Enter", 10},
    {"Insert", 11}, {"ClrHome", 12}, {"Return", 13}, {"Help", 14}, {"Undo", 15}, {"F1", 16}, {"F2", 17},
    {"F3", 18}, {"F4", 19}, {"F5", 20}, {"F6", 21}, {"F7", 22}, {"F8", 23}, {"F9", 24}, {"F10", 25},
    {"Esc", 27}, {"Delete", 31}, {nullptr, 0}};
// The eight rows cover all bits of the byte, 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 = 255, so this
// table needs no closing row for leftover bits, unlike those for shared words.
const VSD_UBYTE kKeyFlags[] = {
    {"Function", 128}, {"IgnoreNum", 64}, {"Numeric", 32}, {"IgnoreCase", 16}, {"Alternate", 8},
    {"Control", 4}, {"LeftShift", 2}, {"RightShift", 1}, {nullptr, 0}};
// For a field that is a whole word. Bits inside a flag word take on_off() or on_off16() instead.
const VSD_WORD kOffOn[] = {{"Off", 0}, {"On", 1}, {nullptr, 0}};
// UserDefined is -1, outside the run of built-in formats from 0 to 8, so the field has to be read
// as a signed word.
const VSD_WORD kFormat[] = {
    {"UserDefined", -1}, {"A5", 0}, {"A4", 1}, {"A3", 2}, {"B5", 3}, {"Letter", 4}, {"Legal", 5},
    {"Double", 6}, {"Half", 7}, {nullptr, 0}};
// Bits of a word that other keys share end with a row that takes the bits no name covers.
const VSD_UWORD kVjust[] = {
    {"OnlyAEOPs", 2}, {"FullLines", 4}, {"FirstLineNotEmpty", 8}, {"JFlag1", 0x4000}, {"JFlag2", 0x8000},
    {"", 0xFFFF}, {nullptr, 0}};
// Move is -1, not the next number after DeleteTabs, which again needs the signed row type. It is
// also the built-in default.
const VSD_WORD kEditMode[] = {
    {"SetTabs", 0}, {"SetLeaderTabs", 1}, {"DeleteTabs", 2}, {"Move", -1}, {nullptr, 0}};
// Right is 3 and Centered is 1; the order of the rows is not the order of the values, so do not
// renumber by position.
const VSD_UWORD kJustification[] = {
    {"Left", 0}, {"Right", 3}, {"Centered", 1}, {"Blocked", 2}, {nullptr, 0}};
// Names a single value. Other numbers have no row and stand as plain figures, as BlockMinSpace
// does with 25000, so 0 cannot be used as an ordinary maximum.
const VSD_ULONG kUnlimited[] = {{"Unlimited", 0}, {nullptr, 0}};
// The named effects take bits 0 to 6, together 0x7F. The same style word also holds the tilde bits
// 0x100 to 0x8000, the direction and underline bits, kerning and height type, which is why the row
// for the remaining bits is needed.
const VSD_ULONG kEffects[] = {
    {"Underlined", 1}, {"Outlined", 2}, {"Shadowed", 4}, {"Superscript", 8}, {"Subscript", 16},
    {"Condensed", 32}, {"Skewed", 64}, {"", 0xFFFFFFFF}, {nullptr, 0}};
// The two names cover 0x300000 of the style's flag word. They are separate bits, not alternatives,
// so the text shows them as a set: <Automatic>.
const VSD_ULONG kKerning[] = {
    {"Blocked", 0x100000}, {"Automatic", 0x200000}, {"", 0xFFFFFFFF}, {nullptr, 0}};
// Covers 0xC00000 of the same word, directly above the kerning bits. This too is a set in the
// text, <TopLineToBottomLine>, though one name is the usual content.
const VSD_ULONG kHeightType[] = {
    {"TopLineToBottomLine", 0x400000}, {"AscentLineToBaseLine", 0x800000}, {"", 0xFFFFFFFF}, {nullptr, 0}};
// The values have gaps, 0, 2, 9, 10 and 11, so a new port needs an explicit number that is still
// free.
const VSD_WORD kPort[] = {
    {"Centronics", 0}, {"RS232", 2}, {"SCSI", 9}, {"DMA", 10}, {"Other", 11}, {nullptr, 0}};
// The built-in default for PageSortType is -1, which has no row here and is therefore written as a
// number. Code that reads the field must expect a value other than these two.
const VSD_WORD kPageSort[] = {{"Upwards", 1}, {"Downwards", 0}, {nullptr, 0}};
// Not a yes or no field: Off is 1 and On is 2, so testing it for nonzero would treat Off as On.
// Zero means Automatic.
const VSD_WORD kRotation[] = {{"Automatic", 0}, {"Off", 1}, {"On", 2}, {nullptr, 0}};
const VSD_WORD kParts[] = {{"WholePage", 0}, {"All", 1}, {"Selected", 2}, {nullptr, 0}};
// Bits 4 and 8 of the printer's flag word, which the six on_off16 keys of kPrinter share. The
// default <Left Right> sets both, 4 + 8 = 12.
const VSD_UWORD kPages[] = {{"Left", 4}, {"Right", 8}, {"", 0xFFFF}, {nullptr, 0}};
const VSD_WORD kPatternScale[] = {{"None", 0}, {"Multiple", 1}, {"Free", 2}, {nullptr, 0}};
// Plain numbers, since the field holds one type at a time. kVisible and kCached give many of the
// same names as bits, so a value from this table must not be used as a mask.
const VSD_WORD kFrameType[] = {
    {"Text", 0}, {"RasterGraphics", 1}, {"ObjectGraphics", 2}, {"Line", 3}, {"Raster", 4}, {"PagePart", 5},
    {"Group", 6}, {"MasterFrames", 7}, {"Rirorozo", 8}, {nullptr, 0}};
const VSD_WORD kTextSubtype[] = {{"NormalText", 0}, {"FootNote", 1}, {"Index", 2}, {nullptr, 0}};
const VSD_WORD kPartSubtype[] = {{"FreeSize", 0}, {"Portrait", 1}, {"Landscape", 2}, {nullptr, 0}};
// The stored numbers are 3, 7 and 6, with no row for 0. A field that was merely zeroed therefore
// has no name in the text; the default Replace stores 3.
const VSD_WORD kWriteMode[] = {{"Replace", 3}, {"Transparent", 7}, {"XOR", 6}, {nullptr, 0}};
// The grid and help line bits are the lowest four, the frame bits lie far above at 0x800000 and
// 0x1000000. Between them the same word holds the bits of kCached, so the two tables must stay
// disjoint.
const VSD_ULONG kSnap[] = {
    {"GridHorz", 1}, {"GridVert", 2}, {"HelpLinesHorz", 4}, {"HelpLinesVert", 8}, {"FramesHorz", 0x800000},
    {"FramesVert", 0x1000000}, {"", 0xFFFFFFFF}, {nullptr, 0}};
// From Text to MasterFrames the bit is 1 shifted by the number in kFrameType: Group is 6, so 64.
// Rirorozo breaks the pattern, number 8 but bit 0x2000, so a mask cannot be computed from the type
// alone. The default names all nine, giving 0x20FF.
const VSD_ULONG kVisible[] = {
    {"Text", 1}, {"RasterGraphics", 2}, {"ObjectGraphics", 4}, {"Line", 8}, {"Raster", 16}, {"PagePart", 32},
    {"Group", 64}, {"MasterFrames", 128}, {"Rirorozo", 0x2000}, {"", 0xFFFFFFFF}, {nullptr, 0}};
// KeepState and AskUser are stored in the same field as the two real kinds of copy, so code that
// uses the value has four cases to handle.
const VSD_WORD kCopyType[] = {
    {"Physical", 0}, {"Virtual", 1}, {"KeepState", 2}, {"AskUser", 3}, {nullptr, 0}};
const VSD_WORD kOrientation[] = {{"Portrait", 0}, {"Landscape", 1}, {nullptr, 0}};
const VSD_WORD kOldFrames[] = {{"Keep", 0}, {"Delete", 1}, {nullptr, 0}};
// Together the names cover 0x43F000 of the general flag word. Another section edits the snap bits
// of that same word, so a value written from here must replace these bits alone.
const VSD_ULONG kCached[] = {
    {"Text", 0x1000}, {"RasterGraphics", 0x2000}, {"SpecialGroups", 0x4000}, {"ObjectGraphics", 0x8000},
    {"Line", 0x10000}, {"Raster", 0x20000}, {"Rirorozo", 0x400000}, {"", 0xFFFFFFFF}, {nullptr, 0}};
const VSD_WORD kFormPos[] = {{"Centered", 0}, {"MousePosition", 1}, {"UpperLeftCorner", 2}, {nullptr, 0}};
// Zero is written as Off; a time other than that stands as a number, since no other row exists.
const VSD_WORD kSaveTime[] = {{"Off", 0}, {nullptr, 0}};
// The sense is reversed: On is 0 and Off is 1. The default "FootnoteAppend = Off" therefore stores
// 1, and a zeroed field reads as On.
const VSD_WORD kAppend[] = {{"On", 0}, {"Off", 1}, {nullptr, 0}};
// Used for footnotes and for index entries. Zero means no limit here, not none, so the field
// cannot be taken as a count without checking for it.
const VSD_WORD kPerFrame[] = {{"One", 1}, {"Unlimited", 0}, {nullptr, 0}};
// Zero is the sorted case; None is 1.
const VSD_WORD kIndexSort[] = {{"Alphabetic", 0}, {"None", 1}, {nullptr, 0}};
// Rows of signed bytes, because the merge modes are stored as 22 rows of four single bytes in
// kMisc.
const VSD_BYTE kMerge[] = {{"Rename", 0}, {"Replace", 1}, {nullptr, 0}};
// Bits 1 and 2 of docflags. The same word holds the MMPB_DOC_ bits bound separately in kMisc,
// which the last row before the end leaves room for.
const VSD_ULONG kTextFormat[] = {{"Fix", 1}, {"Delete", 2}, {"", 0xFFFFFFFF}, {nullptr, 0}};

// ---- #SystemParameters ----

#define M(field) offsetof(MMPB, field)

// A measure: {mul div [four name bytes]}.
const VSD_STRUCT* measure_group()
{
    // The count in members<3> is spelled out because it cannot be deduced from a braced list. The
    // name is four bytes with no promise of a closing zero: BaseMeasure fills all four, ['.' '1'
    // '\xB5' 'm'], so it must not be used as a C string. In "{100000 1 ['c' 'm' '\0' '\0']}" mul
    // is 100000 and div is 1.
    return keep(VSD_STRUCT{sizeof(MEASURE), members<3>({in_place(VT_LONG, offsetof(MEASURE, mul)),
                                                        in_place(VT_LONG, offsetof(MEASURE, div)),
                                                        fixed_list(offsetof(MEASURE, name), 4, 1, kChar)})});
}

// The string is inserted at offset 0 of a block whose fixed size is 0, so it makes up the whole
// content of the block.
const SED kBorder[] = {key("BorderString", inserted(text(0, 0))), kEnd};

// The keys reach into two flag words besides the plain fields: xflags and nkcc_flags. The nine
// dead key masks are 0x10000 shifted by their position, from circumflex at 0 to slash at 8, which
// gives 0x1000000. The low bit of nkcc_flags belongs to AltNumToASCII in #KeySettings. The last
// entry has an empty name and brings in BorderString as if it were a key of this section.
const SED kSystem[] = {
    key("BaseMeasure", in_place(VT_STRUCT, M(basem), measure_group())),
    key("PageMeasure", in_place(VT_STRUCT, M(pagem), measure_group())),
    key("FontMeasure", in_place(VT_STRUCT, M(fontm), measure_group())),
    key("LineMeasure", in_place(VT_STRUCT, M(linem), measure_group())),
    key("DateFormat", text(M(dateform), sizeof(MMPB::dateform))),
    key("TimeFormat", text(M(timeform), sizeof(MMPB::timeform))),
    key("ScreenXRes", in_place(VT_LONG, M(scrxres))),
    key("ScreenYRes", in_place(VT_LONG, M(scryres))),
    key("RAMForTOS", hex(VT_LONG, M(ram_for_tos))),
    key("FastRAMForTOS", hex(VT_LONG, M(fast_ram_for_tos))),
    key("VecOutBufSize", hex(VT_LONG, M(vbufsize))),
    key("FontFileTree", on_off(M(xflags), MMPB_X_FONTFILETREE)),
    key("SystemPaths", flag32(M(xflags), "Absolute", "Relative", MMPB_X_SYSTEMPATHS)),
    key("PrintStatistic", on_off(M(xflags), MMPB_X_PRINTSTAT)),
    // The dead keys: circumflex, tilde, acute, grave, diaeresis, double quote, ring, cedilla, slash.
    key("DeadKey^", on_off(M(nkcc_flags), 0x10000)),
    key("DeadKey~", on_off(M(nkcc_flags), 0x20000)),
    key("DeadKey'", on_off(M(nkcc_flags), 0x40000)),
    key("DeadKey`", on_off(M(nkcc_flags), 0x80000)),
    key("DeadKey\xA8", on_off(M(nkcc_flags), 0x100000)),
    key("DeadKey\"", on_off(M(nkcc_flags), 0x200000)),
    key("DeadKey\xB0", on_off(M(nkcc_flags), 0x400000)),
    key("DeadKey,", on_off(M(nkcc_flags), 0x800000)),
    key("DeadKey/", on_off(M(nkcc_flags), 0x1000000)),
    key("AltFileSel", on_off(M(xflags), MMPB_X_ALTFILESEL)),
    key("ShowFontNames", on_off(M(xflags), MMPB_X_FONTNAMES)),
    key("SortModules", on_off(M(xflags), MMPB_X_SORTMODULES)),
    key("DitherLimit", in_place(VT_ULONG, M(dither_limit))),
    key("", block(M(hbstr), 0, kBorder)),
    kEnd};

// Both bits live in the general flag word of MMPB, which #Hyphenation, #PageFormat,
// #FrameEditParameters and #Miscellaneous also use, so the sections cannot be treated as owning
// separate data.
const SED kVirtualMemory[] = {key("VirtualMemory", on_off(M(flags), MMPB_VIRTUALMEMORY)),
                              key("CloseVirtualMem", on_off(M(flags), MMPB_CLOSEVIRTUALMEM)), kEnd};

// ---- #SystemPaths ----

// The path and sort keys of file types 1 to 21.
const char* const kPathKeys[21][2] = {
    {"DocumentPath", "DocumentSort"},     {"PagePath", "PageSort"},
    {"LayoutPath", "LayoutSort"},         {"TextPath", "TextSort"},
    {"FontPath", "FontSort"},             {"PicturePath", "PictureSort"},
    {"VectorPath", "VectorSort"},         {"PrinterPath", "PrinterSort"},
    {"ModulePath", "ModuleSort"},         {"TextMacroPath", "TextMacroSort"},
    {"DictionaryPath", "DictionarySort"}, {"VirtualMemPath", "VirtualMemSort"},
    {"TextStylePath", "TextStyleSort"},   {"ImExDriverPath", "ImExDriverSort"},
    {"GradCurvePath", "GradCurveSort"},   {"CommandKeyPath", "CommandKeySort"},
    {"ColorTablePath", "ColorTableSort"}, {"RasterPath", "RasterSort"},
    {"PlanePath", "PlaneSort"},           {"HelpFilePath", "HelpFileSort"},
    {"ClipArtPath", "ClipArtSort"}};

// Every path key, then every sort key.
const std::array<SED, 43> kPaths = [] {
    // 21 path keys, 21 sort keys and the end entry make 43. The array starts zeroed and is filled
    // by a function since the offsets follow from the index. Returning it by value does no harm:
    // the entries hold pointers into the pool, not into the array.
    std::array<SED, 43> keys{};
    for (size_t i = 0; i < 21; ++i) {
        const size_t room = sizeof(SPB::paths[0]);
        // Slot 0 of paths belongs to no file type and is skipped, hence i + 1. DocumentPath (i =
        // 0) goes to slot 1 and ClipArtPath (i = 20) to slot 21. The length limit is the size of
        // one slot, so a path cannot run into the next.
        keys[i] = key(kPathKeys[i][0], text(offsetof(SPB, paths) + (i + 1) * room, room));
        // Sort keys fill entries 21 to 41 and use the same slot number as the path. DocumentSort
        // lies 2 bytes into sort, ClipArtSort 42 bytes. The step assumes that sort is an array of
        // 16-bit words.
        keys[21 + i] = key(kPathKeys[i][1], named(VT_WORD, offsetof(SPB, sort) + (i + 1) * sizeof(int16_t), kSort));
    }
    // Index 42 is the last element. If the number of file types changes, the 21 here, the 43 above
    // and this index must change together, or the end entry lands in the wrong place.
    keys[42] = kEnd;
    return keys;
}();

// The dictionary and pattern names are bound without SVF_FILE, unlike the Filename keys of the
// colour, style, macro and printer sections, so here they are plain strings.
const SED kHyphenation[] = {key("AutoHyphImport", on_off(M(flags), MMPB_AUTOHYPHIMPORT)),
                            key("AutoHyphEdit", on_off(M(flags), MMPB_AUTOHYPHEDIT)),
                            key("HyphDictionary", text(M(vwb_fname), sizeof(MMPB::vwb_fname))),
                            key("PatternTable", text(M(vhp_fname), sizeof(MMPB::vhp_fname))),
                            key("SpellDictionary", text(M(vwb_spell), sizeof(MMPB::vwb_spell))),
                            kEnd};

// The lists come first, so that the files are merged into lists that exist.
const SED kColors[] = {key("", object(M(hfstlst), RK_GSL, RK_FST, kNoKeys)),
                       key("", object(M(hplnlst), RK_GSL, RK_CDS, kNoKeys)),
                       key("Filename", text(M(lut_fname), sizeof(MMPB::lut_fname), SVF_FILE)),
                       key("PlaneFilename", text(M(pln_fname), sizeof(MMPB::pln_fname), SVF_FILE)),
                       kEnd};

// ---- #PageFormat ----

#define P(field) offsetof(PLO, field)

// Behind the record the first group of guide lines (nxlines), then the second (nylines). Each list
// read is inserted right behind the record; saving points GuideLinesXPos at the second group.
const SED kLayout[] = {
    key("Format", named(VT_WORD, P(format), kFormat)),
    key("UserWidth", measure(VT_ULONG, P(uwidth))),
    key("UserHeight", measure(VT_ULONG, P(uheight))),
    key("RulerXOffset", measure(VT_LONG, P(rulxoff))),
    key("RulerYOffset", measure(VT_LONG, P(rulyoff))),
    key("RasterXOffset", measure(VT_LONG, P(rxoff))),
    key("RasterYOffset", measure(VT_LONG, P(ryoff))),
    key("RasterWidth", measure(VT_ULONG, P(rwidth))),
    key("RasterHeight", measure(VT_ULONG, P(rheight))),
    key("MCHRows", in_place(VT_UBYTE, P(mnrow))),
    key("MCHColumns", in_place(VT_UBYTE, P(mncol))),
    key("MCHXSpace", measure(VT_LONG, P(xspace))),
    key("MCHYSpace", measure(VT_LONG, P(yspace))),
    key("MCHTopMargin", measure(VT_LONG, P(tmarg))),
    key("MCHBottomMargin", measure(VT_LONG, P(bmarg))),
    key("MCHLeftMargin", measure(VT_LONG, P(lmarg))),
    key("MCHRightMargin", measure(VT_LONG, P(rmarg))),
    key("FrameSnapXOff", measure(VT_LONG, P(frsxoff))),
    key("FrameSnapYOff", measure(VT_LONG, P(frsyoff))),
    key("PinXPos", measure(VT_LONG, P(pinx))),
    key("PinYPos", measure(VT_LONG, P(piny))),
    key("GuideLinesXPos", counted_list(sizeof(PLO), P(nylines), 0, 4, measure(VT_LONG, 0))),
    key("GuideLinesYPos", counted_list(sizeof(PLO), P(nxlines), 0, 4, measure(VT_LONG, 0))),
    kEnd};

// The first fourteen keys belong to MMPB, the layout keys to the PLO record opened by the last
// entry. To a user of the section both look the same: a search for "Format" misses the fourteen
// and then finds the key in kLayout. A name used here would hide the same name in kLayout, because
// the first match wins.
const SED kPageFormat[] = {
    key("PageNumType", named(VT_WORD, M(pgntype), kNumType)),
    key("DoublePages", on_off(M(flags), MMPB_DOUBLEPAGES)),
    key("MasterPageName", text(M(mpgname), sizeof(MMPB::mpgname))),
    key("PWindLeftMarg", measure(VT_LONG, M(pw_lmarg))),
    key("PWindRightMarg", measure(VT_LONG, M(pw_rmarg))),
    key("PWindTopMarg", measure(VT_LONG, M(pw_tmarg))),
    key("PWindBottomMarg", measure(VT_LONG, M(pw_bmarg))),
    key("PositionMarkers", on_off16(M(pw_flags), MMPB_PW_POSITION)),
    key("OverlapMarkers", on_off16(M(pw_flags), MMPB_PW_OVERLAP)),
    key("CutMarkers", on_off16(M(pw_flags), MMPB_PW_CUTMARKS)),
    key("PlaneName", on_off16(M(pw_flags), MMPB_PW_PLANENAME)),
    key("PWindOverlap", measure(VT_LONG, M(pw_overlap))),
    key("PWindLineWidth", measure(VT_LONG, M(pw_lwidth))),
    key("PWindMaxSize", measure(VT_LONG, M(pw_max))),
    key("", object(M(hplo), RK_PLO, 0, kLayout)),
    kEnd};

// ---- #KeySettings ----

const SVD kKeyBinding = in_place(
    VT_STRUCT, 0,
    keep(VSD_STRUCT{2, members<2>({in_place(VT_UBYTE, 0, kKeyCode, REP_CHAR),
                                   in_place(VT_UBYTE_BITS, 1, kKeyFlags)})}));

// Binds one entry of the fkey table, which has two bytes per entry: the key code, then the
// modifier bits. Entry must be within 0 to 23, the numbers used in kKeys; there is no check.
SVD binding(int entry)
{
    // A copy, so kKeyBinding keeps its offset of 0. The pointer to the two member bindings is
    // copied as it is, so all key bindings share one description of an entry.
    SVD v = kKeyBinding;
    // Entry 17 starts 2 * 17 = 34 bytes into fkey. The members keep their offsets 0 and 1, which
    // count from here.
    v.offset = static_cast<int32_t>(M(fkey) + 2 * entry);
    return v;
}

// The order of the keys is that of the text, not of fkey: InvisibleHyph stands second but is entry
// 17, and RedrawPage is entry 16. The number passed to binding() fixes the storage place, so
// moving a line is harmless to the data while changing a number is not. The four quote characters
// are single neighbouring bytes of quote.
const SED kKeys[] = {key("DeadKeys", named(VT_WORD, M(nkcc_dkflag), kOffOn)),
                     key("AltNumToASCII", on_off(M(nkcc_flags), 0x1)),
                     key("HyphControlCode", binding(0)),
                     key("InvisibleHyph", binding(17)),
                     key("ShortDivis", binding(1)),
                     key("NDash", binding(2)),
                     key("MDash", binding(3)),
                     key("DeadKeyToggle", binding(4)),
                     key("AltNumToggle", binding(5)),
                     key("LowQuote1", binding(6)),
                     key("HighQuote1", binding(7)),
                     key("LowQuote2", binding(8)),
                     key("HighQuote2", binding(9)),
                     key("FixedSpace", binding(10)),
                     key("CharSizedBlank", binding(11)),
                     key("CSB2", binding(12)),
                     key("CSB3", binding(13)),
                     key("CSB4", binding(14)),
                     key("CSB32", binding(15)),
                     key("RedrawPage", binding(16)),
                     key("HardEndOfLine", binding(18)),
                     key("EndOfParagraph", binding(19)),
                     key("AdjEndOfPara", binding(20)),
                     key("MacroPrefix", binding(21)),
                     key("FrameDelete", binding(22)),
                     key("DeselectFrames", binding(23)),
                     key("LowQuote1Char", in_place(VT_UBYTE, M(quote) + 0, nullptr, REP_CHAR)),
                     key("HighQuote1Char", in_place(VT_UBYTE, M(quote) + 1, nullptr, REP_CHAR)),
                     key("LowQuote2Char", in_place(VT_UBYTE, M(quote) + 2, nullptr, REP_CHAR)),
                     key("HighQuote2Char", in_place(VT_UBYTE, M(quote) + 3, nullptr, REP_CHAR)),
                     key("CmdKeyFilename", text(M(vkt_fname), sizeof(MMPB::vkt_fname))),
                     key("KeyDelayTime", in_place(VT_LONG, M(key_delay))),
                     kEnd};

// ---- #TextRuler ----

// The ruler block as the setup keeps it: the ruler's first 42 bytes, its 16 hyphenation bytes at
// 42, the tab and leader-character counts at 58 and 62 (high byte first), then the tab positions
// and leader characters at 66. The flag bits of the lengths are the low half of the 32-bit word at
// 2. Saving points LeaderTabChars behind the tab positions.
constexpr size_t kRulerFlags = 2;
// Enough for every ruler whose length still fits its 16-bit size field.
constexpr uint32_t kMaxLeaders = 255;
// Worked out: 65535 - 42 - 16 - 255 = 65222, divided by 4 and rounded down to 16305. With both
// lists full the ruler takes 42 + 16 + 255 + 65220 = 65533 bytes; one more tab would pass 65535.
constexpr uint32_t kMaxTabs = (0xFFFF - 42 - 16 - kMaxLeaders) / 4;

// OffsetType uses the 16-bit word at 4, the tilde lengths the 32-bit word at 2. With the high byte
// first both reach the same low bits, so the masks 0x1 to 0x80 must stay distinct. One bit, 0x40,
// serves all tab positions together. LeaderTabChars must come before TabPositions: both are
// inserted at 66, so the tabs, read later, push the leader characters behind them, as the layout
// demands.
const SED kRulerKeys[] = {
    key("Justification", named(VT_UWORD_SPLIT, 6, kJustification)),
    key("OffsetType", in_place(VT_UWORD_FLAG_SPLIT, 4, keep(VSD_UWORD_B{"Absolute", "Relative", 0x1}))),
    key("LineOffset", tilde_or_relative(VT_LONG_SPLIT, 8, kRulerFlags, 0x2)),
    key("ParagraphOffset", tilde_or_relative(VT_LONG_SPLIT, 28, kRulerFlags, 0x20)),
    key("LeftMargin", tilde_or_relative(VT_LONG_SPLIT, 12, kRulerFlags, 0x4)),
    key("RightMargin", tilde_or_relative(VT_LONG_SPLIT, 16, kRulerFlags, 0x8)),
    key("LIndentMargin", tilde_or_relative(VT_LONG_SPLIT, 20, kRulerFlags, 0x10)),
    key("RIndentMargin", tilde_or_relative(VT_LONG_SPLIT, 24, kRulerFlags, 0x80)),
    key("BlockMinSpace", in_place(VT_ULONG_SPLIT, 34)),
    key("BlockMaxSpace", named(VT_ULONG_SPLIT, 38, kUnlimited)),
    key("LeaderTabChars", counted_list(66, 62, kMaxLeaders, 1, kChar, 1)),
    key("TabPositions", counted_list(66, 58, kMaxTabs, 4, tilde_or_relative(VT_LONG_SPLIT, 0, kRulerFlags, 0x40), 1)),
    key("HyphCKToKK", in_place(VT_ULONG_FLAG_SPLIT, 50, keep(VSD_ULONG_B{"On", "Off", 0x1}))),
    key("CharsBeforeHyph", in_place(VT_WORD_SPLIT, 42)),
    key("CharsAfterHyph", in_place(VT_WORD_SPLIT, 44)),
    key("MaxHyphLines", in_place(VT_WORD_SPLIT, 46)),
    key("MinNoHyphLines", in_place(VT_WORD_SPLIT, 48)),
    kEnd};

// VertAdjustment and VertAdjFlags share the word vjust: the first takes bit 0x1, the second the
// named bits, 0xC00E together. The ruler block opens with its 66 fixed bytes, and its keys then
// appear as keys of this section.
const SED kRuler[] = {key("ShowRuler", on_off(M(visible), MMPB_VIS_TEXTRULER)),
                      key("Widows", in_place(VT_UBYTE, M(widows))),
                      key("Orphans", in_place(VT_UBYTE, M(orphans))),
                      key("VertAdjustment", on_off16(M(vjust), 0x1)),
                      key("VertAdjFlags", named(VT_UWORD_BITS, M(vjust), kVjust)),
                      key("EditMode", named(VT_WORD, M(redmode), kEditMode)),
                      key("", block(M(htr), 66, kRulerKeys)),
                      kEnd};

// ---- #Fonts, #TextStyles, #TextMacros ----

const SED kFontNames[] = {key("Filenames", special(SET_SPECIAL_FONTS)), kEnd};
// The font list opens first, with no keys of its own. Filenames is reached through the second
// object and is a special binding, so it has no fixed position in either record.
const SED kFonts[] = {key("", object(M(hfntlst), RK_GSL, RK_FNT, kNoKeys)),
                      key("", object(M(hfnalst), RK_FNA, 0, kFontNames)), kEnd};

// The style data is a member of STY, so two offsets are added. Counting from the start of STY
// keeps these keys in line with StyleName, which is placed by sizeof(STY).
#define S(field) (offsetof(STY, sd) + offsetof(STYD, field))

// Most keys here share one 32-bit flag word, so a new flag needs a bit that none of them uses.
// Each tilde length has its own bit, from 0x100 for CharacterSpacing to 0x8000 for UnderlineOver;
// the defaults show both forms, "~0" for CharacterSpacing and "0" for OutlineWidth. StyleName is
// inserted behind the record because its length varies.
const SED kStyleKeys[] = {
    key("TextEffects", named(VT_ULONG_BITS, S(flags), kEffects)),
    key("UnderlinePos", flag32(S(flags), "Background", "Foreground", 0x10000)),
    key("FormatDirection", flag32(S(flags), "RightToLeft", "LeftToRight", 0x20000)),
    key("KerningType", named(VT_ULONG_BITS, S(flags), kKerning)),
    key("TabbedNumbers", on_off(S(flags), 0x80000)),
    key("FontHeightType", named(VT_ULONG_BITS, S(flags), kHeightType)),
    key("Font", special(SET_SPECIAL_STYLEFONT)),
    key("FontHeight", measure(VT_ULONG, S(fheight))),
    key("Outline", flag32(S(flags), "Transparent", "Normal", 0x1000000)),
    key("CharacterSpacing", tilde_or_relative(VT_LONG, S(cspace), S(flags), 0x100)),
    key("WordSpacing", tilde_or_relative(VT_LONG, S(wspace), S(flags), 0x200)),
    key("ShadowXOffset", tilde_or_relative(VT_LONG, S(shadx), S(flags), 0x400)),
    key("ShadowYOffset", tilde_or_relative(VT_LONG, S(shady), S(flags), 0x800)),
    key("ShadowDirection", named(VT_WORD, S(shdir), kShadow)),
    key("OutlineWidth", tilde_or_relative(VT_ULONG, S(owidth), S(flags), 0x1000)),
    key("UnderlineOffset", tilde_or_relative(VT_LONG, S(uoff), S(flags), 0x2000)),
    key("UnderlineWidth", tilde_or_relative(VT_ULONG, S(uwidth), S(flags), 0x4000)),
    key("UnderlineOver", tilde_or_relative(VT_LONG, S(uover), S(flags), 0x8000)),
    key("CondenseFactor", in_place(VT_ULONG, S(confac))),
    key("SkewedOffset", in_place(VT_LONG, S(itoff))),
    key("TextRaster", rdef(S(trdef))),
    key("ShadowRaster", rdef(S(srdef))),
    key("OutlineRaster", rdef(S(ordef))),
    key("UnderlineRaster", rdef(S(urdef))),
    key("StyleName", inserted(text(sizeof(STY), 0))),
    kEnd};

// The style list stands ahead of Filename, as in kColors. FontSizeTable has exactly 14 entries and
// no counter, so the text must supply 14. The defaults are multiples of the 3760 in FontMeasure:
// 22560 is 6 times that, 37600 is 10 times and 270720 is 72 times. SVF_LINES goes with lists the
// text spreads over several lines.
const SED kStyles[] = {key("", object(M(hstylst), RK_GSL, RK_STY, kNoKeys)),
                       key("Filename", text(M(vst_fname), sizeof(MMPB::vst_fname), SVF_FILE)),
                       key("FontSizeTable", fixed_list(M(predsz), 14, 4, measure(VT_LONG, 0), SVF_LINES)),
                       key("ShowFreeStyles", on_off(M(sflags), MMPB_STY_SHOWFREE)),
                       key("AutoCreation", on_off(M(sflags), MMPB_STY_AUTOCREATE)),
                       key("", object(M(hsty), RK_STY, 0, kStyleKeys)),
                       kEnd};

// The same order again: the list object first, then the file whose contents go into it.
const SED kMacros[] = {key("", object(M(hmaclst), RK_GSL, RK_MAC, kNoKeys)),
                       key("Filename", text(M(vma_fname), sizeof(MMPB::vma_fname), SVF_FILE)), kEnd};

// ---- #Printer ----

#define PR(field) offsetof(PMPB, field)

// These offsets count in PMPB, so the section must be paired with set_pmpb() in the section table.
// PagesToPrint shares the flag word with the six On and Off keys. NumCopies also exists in
// #FrameEditParameters for a different field, so a key name alone does not identify a binding; the
// section is needed too.
const SED kPrinter[] = {key("ResolutionIndex", in_place(VT_WORD, PR(residx))),
                        key("PaperFormatIndex", in_place(VT_WORD, PR(formidx))),
                        key("PaperFeedIndex", in_place(VT_WORD, PR(feedidx))),
                        key("OutputPortIndex", named(VT_WORD, PR(portidx), kPort)),
                        key("NumCopies", in_place(VT_WORD, PR(ncopies))),
                        key("SizeFactor", in_place(VT_ULONG, PR(size))),
                        key("RasterSize", in_place(VT_ULONG, PR(rsize))),
                        key("PageSortType", named(VT_WORD, PR(sort), kPageSort)),
                        key("Rotation", named(VT_WORD, PR(rot), kRotation)),
                        key("PartsToPrint", named(VT_WORD, PR(parts), kParts)),
                        key("MirrorPage", on_off16(PR(flags), PMPB_MIRROR)),
                        key("InvertPage", on_off16(PR(flags), PMPB_INVERT)),
                        key("DummyMode", on_off16(PR(flags), PMPB_DUMMY)),
                        key("JobModule", on_off16(PR(flags), PMPB_JOBMODULE)),
                        key("PageListGen", on_off16(PR(flags), PMPB_PAGELISTGEN)),
                        key("BorderMarkers", on_off16(PR(flags), PMPB_BORDERMARKERS)),
                        key("PagesToPrint", named(VT_UWORD_BITS, PR(flags), kPages)),
                        key("FillPatternScale", named(VT_WORD, PR(pscale), kPatternScale)),
                        key("Filename", text(PR(fname), sizeof(PMPB::fname), SVF_FILE)),
                        kEnd};

// ---- #ExternModules, #ObjPositions ----

const SED kModules[] = {key("Filenames", special(SET_SPECIAL_MODULES, SVF_LINES)), kEnd};

// Each box entry: the module id's four bytes as they lie in memory, box index and position. The
// window fields behind them are left alone.
VSD_ARRAY box_list{sizeof(OMPE), -OMP_NENTRY, 0,
                   keep(in_place(VT_STRUCT, 0,
                                 keep(VSD_STRUCT{offsetof(OMPE, modnum),
                                                 members<4>({fixed_list(offsetof(OMPE, id), 4, 1, kChar),
                                                             in_place(VT_WORD, offsetof(OMPE, sub)),
                                                             in_place(VT_WORD, offsetof(OMPE, xpos)),
                                                             in_place(VT_WORD, offsetof(OMPE, ypos))})}))),
                   0};

// OMPDescriptors points straight at box_list and not at a pooled copy. That is what lets
// setup_boxes change the number of entries afterwards; passing it through keep() would cut this
// link.
const SED kBoxes[] = {key("NRVBoxX", in_place(VT_WORD, offsetof(OMP, nrv_x))),
                      key("NRVBoxY", in_place(VT_WORD, offsetof(OMP, nrv_y))),
                      key("OMPDescriptors", in_place(VT_ARRAY, offsetof(OMP, mb), &box_list, REP_DEC, SVF_LINES)),
                      kEnd};

// ---- #LineAndRasterFrames ----

#define L(field) offsetof(LIF, field)
#define R(field) offsetof(RAF, field)

// The names begin with Line and those of kAreaKeys with Rast. Both tables are searched within one
// section, so without the prefixes the first record would hide the keys of the second.
const SED kLineKeys[] = {key("LineLineDef", hex(VT_ULONG, L(ldef))),
                         key("LineLineWidth", measure(VT_ULONG, L(lwidth))),
                         key("LineLineRaster", rdef(L(lrast))),
                         key("LineShadRaster", rdef(L(srast))),
                         key("LineShadXOffset", measure(VT_ULONG, L(shadx))),
                         key("LineShadYOffset", measure(VT_ULONG, L(shady))),
                         key("LineShadDir", named(VT_UWORD, L(shdir), kShadowU)),
                         key("LineTypeIndex", in_place(VT_UWORD, L(lntype))),
                         kEnd};

// Mirrors kLineKeys for the RAF record and adds a fill and two radii. The fields have the same
// names in places but their own offsets, so L() and R() must not be mixed.
const SED kAreaKeys[] = {key("RastLineDef", hex(VT_ULONG, R(ldef))),
                         key("RastLineWidth", measure(VT_ULONG, R(lwidth))),
                         key("RastLineRaster", rdef(R(lrast))),
                         key("RastFillRaster", rdef(R(arast))),
                         key("RastShadRaster", rdef(R(srast))),
                         key("RastShadXOffset", measure(VT_ULONG, R(shadx))),
                         key("RastShadYOffset", measure(VT_ULONG, R(shady))),
                         key("RastShadDir", named(VT_UWORD, R(shdir), kShadowU)),
                         key("RastTypeIndex", in_place(VT_UWORD, R(ratype))),
                         key("RastXRadius", measure(VT_ULONG, R(xrad))),
                         key("RastYRadius", measure(VT_ULONG, R(yrad))),
                         kEnd};

// The section has no keys of its own, only two nested records. A search for "RastLineDef" goes
// through kLineKeys, finds nothing, and carries on into kAreaKeys.
const SED kLineAndArea[] = {key("", object(M(hlif), RK_LIF, 0, kLineKeys)),
                            key("", object(M(hraf), RK_RAF, 0, kAreaKeys)), kEnd};

// ---- #FrameEditParameters, #Miscellaneous ----

const SED kFrameEdit[] = {key("FrameType", named(VT_WORD, M(ftype), kFrameType)),
                          key("TextSubtype", named(VT_WORD, M(tstype), kTextSubtype)),
                          key("TextFlowOffset", measure(VT_LONG, M(flowoff))),
                          key("PagePartSubtype", named(VT_WORD, M(pstype), kPartSubtype)),
                          key("FrameName", text(M(bmpname), sizeof(MMPB::bmpname))),
                          key("WritingMode", named(VT_WORD, M(wrmode), kWriteMode)),
                          key("RotationAngle", in_place(VT_UWORD, M(angle))),
                          key("Proportional", on_off(M(flags), MMPB_PROPORTIONAL)),
                          key("FixedFrame", on_off(M(flags), MMPB_FIXEDFRAME)),
                          key("ScaledText", on_off(M(xflags), MMPB_X_SCALEDTEXT)),
                          key("SnapFlags", named(VT_ULONG_BITS, M(flags), kSnap)),
                          key("VisibleFrames", named(VT_ULONG_BITS, M(visible), kVisible)),
                          key("FrameOutline", on_off(M(visible), MMPB_VIS_FRAMEOUTLINE)),
                          key("HairCross", on_off(M(visible), MMPB_VIS_HAIRCROSS)),
                          key("Helplines", on_off(M(visible), MMPB_VIS_HELPLINES)),
                          key("PrinterMargins", on_off(M(visible), MMPB_VIS_PRINTERMARGINS)),
                          key("GuideRaster", on_off(M(visible), MMPB_VIS_GUIDERASTER)),
                          key("PageRuler", on_off(M(visible), MMPB_VIS_PAGERULER)),
                          key("PipeLines", on_off(M(visible), MMPB_VIS_PIPELINES)),
                          key("Pin", on_off(M(visible), MMPB_VIS_PIN)),
                          key("FrameSnapArea", on_off(M(visible), MMPB_VIS_FRAMESNAPAREA)),
                          key("ModuleInfo", on_off(M(visible), MMPB_VIS_MODULEINFO)),
                          key("PicMulOptSize", on_off(M(flags), MMPB_PICMULOPTSIZE)),
                          key("PicSizeFixed", on_off(M(flags), MMPB_PICSIZEFIXED)),
                          key("PicCentered", on_off(M(flags), MMPB_PICCENTERED)),
                          key("CopyType", named(VT_WORD, M(cpspec), kCopyType)),
                          key("NumCopies", in_place(VT_WORD, M(cpnum))),
                          key("CopyXOff", measure(VT_LONG, M(cpxoff))),
                          key("CopyYOff", measure(VT_LONG, M(cpyoff))),
                          key("InvisibleEdit", on_off(M(visible), MMPB_VIS_INVISIBLEEDIT)),
                          key("PPartOrientation", named(VT_WORD, M(pp_orient), kOrientation)),
                          key("PPartHOverlap", measure(VT_LONG, M(pp_hover))),
                          key("PPartVOverlap", measure(VT_LONG, M(pp_vover))),
                          key("PPartOldFrames", named(VT_WORD, M(pp_delold), kOldFrames)),
                          kEnd};

// Nested lists are built from the inside out: UserEditSizes is 8 rows of 4 numbers, where the
// inner offset 0 counts from the start of a row and the outer stride is the size of one row.
// MergeModes works alike with 22 rows of 4 bytes. The keys change bits in flags, docflags and
// xflags, words that other sections or keys use as well. The fixed lists hold no counter, so their
// lengths must match the arrays in MMPB.
const SED kMisc[] = {
    key("Warnings", on_off(M(flags), MMPB_WARNINGS)),
    key("Messages", on_off(M(flags), MMPB_MESSAGES)),
    key("AutomaticBackup", on_off(M(flags), MMPB_AUTOBACKUP)),
    key("CachedFrames", named(VT_ULONG_BITS, M(flags), kCached)),
    key("CacheWithMask", on_off(M(flags), MMPB_CACHEWITHMASK)),
    key("MinCacheArea", in_place(VT_ULONG, M(fcache_min))),
    key("HelpMessages", on_off(M(flags), MMPB_HELPMESSAGES)),
    key("UserDefinedSizes", fixed_list(M(sz_idx), 8, sizeof(int16_t), in_place(VT_WORD, 0))),
    key("UserEditSizes", fixed_list(M(sz_var), 8, sizeof(MMPB::sz_var[0]),
                                    fixed_list(0, 4, sizeof(uint32_t), in_place(VT_ULONG, 0)), SVF_LINES)),
    key("DiskFormatSides", in_place(VT_WORD, M(nsides))),
    key("FormPosition", named(VT_WORD, M(formpos), kFormPos)),
    key("AutoSaveTime", named(VT_WORD, M(savetime), kSaveTime)),
    key("FootnoteChar", in_place(VT_BYTE, M(rc_nchar), nullptr, REP_CHAR)),
    key("FootnoteNumType", named(VT_WORD, M(rc_fntype), kNumType)),
    key("FootnoteStart", in_place(VT_LONG, M(rc_fnsnum))),
    key("FootnoteAppend", named(VT_WORD, M(rc_fdel), kAppend)),
    key("FootnotesPerFrame", named(VT_WORD, M(rc_fnum), kPerFrame)),
    key("IndexSortType", named(VT_WORD, M(rc_isort), kIndexSort)),
    key("IndicesPerFrame", named(VT_WORD, M(rc_idel), kPerFrame)),
    key("ChapterNumTypes", fixed_list(M(chntype), 7, sizeof(int16_t), named(VT_WORD, 0, kNumType))),
    key("ChapterStarts", fixed_list(M(chsnum), 7, sizeof(int16_t), in_place(VT_WORD, 0))),
    key("MergeModes", fixed_list(M(memo), 22, sizeof(MMPB::memo[0]), fixed_list(0, 4, 1, named(VT_BYTE, 0, kMerge)),
                                 SVF_LINES)),
    key("TextFormatInfo", named(VT_ULONG_BITS, M(docflags), kTextFormat)),
    key("UnusedFonts", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_FONTS)),
    key("UnusedStyles", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_STYLES)),
    key("UnusedMPages", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_MPAGES)),
    key("UnusedColors", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_COLORS)),
    key("UnusedPlanes", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_PLANES)),
    key("EmptyLPages", flag32(M(docflags), "Delete", "Keep", MMPB_DOC_EMPTYLPAGES)),
    key("AskSavingDoc", on_off(M(docflags), MMPB_DOC_ASKSAVING)),
    key("RasterOnScreen", flag32(M(xflags), "Off", "On", MMPB_X_NORASTER)),
    key("AnchorPosition", flag32(M(anchor_flags), "OnBaseline", "UnderAscentLine", 0x1)),
    kEnd};

// Not const, because setup_boxes replaces the data of one row. The position of a row is its
// section number for setup_binding, and SET_B_BOXES must select the ObjPositions row, so inserting
// or moving a row shifts those numbers. The data pointers are fetched once at program start. The
// size must belong to the same record as the pointer and the key table: a PMPB table on MMPB data
// would write to the wrong fields.
SBD sections[] = {{"SystemParameters", set_mmpb(), kSystem, sizeof(MMPB)},
                  {"VirtualMemory", set_mmpb(), kVirtualMemory, sizeof(MMPB)},
                  {"SystemPaths", set_spb(), kPaths.data(), sizeof(SPB)},
                  {"Hyphenation", set_mmpb(), kHyphenation, sizeof(MMPB)},
                  {"ColorLookupTable", set_mmpb(), kColors, sizeof(MMPB)},
                  {"PageFormat", set_mmpb(), kPageFormat, sizeof(MMPB)},
                  {"KeySettings", set_mmpb(), kKeys, sizeof(MMPB)},
                  {"TextRuler", set_mmpb(), kRuler, sizeof(MMPB)},
                  {"Fonts", set_mmpb(), kFonts, sizeof(MMPB)},
                  {"TextStyles", set_mmpb(), kStyles, sizeof(MMPB)},
                  {"TextMacros", set_mmpb(), kMacros, sizeof(MMPB)},
                  {"Printer", set_pmpb(), kPrinter, sizeof(PMPB)},
                  {"ExternModules", nullptr, kModules, 0},
                  {"ObjPositions", evn_omp(), kBoxes, sizeof(OMP)},
                  {"LineAndRasterFrames", set_mmpb(), kLineAndArea, sizeof(MMPB)},
                  {"FrameEditParameters", set_mmpb(), kFrameEdit, sizeof(MMPB)},
                  {"Miscellaneous", set_mmpb(), kMisc, sizeof(MMPB)},
                  {nullptr, nullptr, nullptr, 0}};

// What writing every section from the built-in defaults gives, without the keys that have no
// default (PrintStatistic, ShowFontNames, SortModules, ClipArtPath and ClipArtSort, FrameDelete and
// DeselectFrames). Documents go under the user's home (drive C:), data files under the program
// folder (relative paths).
const char kDefaultText[] =
    "NRV Velmora Setup File\r\n"
    "\r\n"
    "#SystemParameters\r\n"
    " BaseMeasure      = {1 10000 ['.' '1' '\xB5' 'm']}\r\n"
    " PageMeasure      = {100000 1 ['c' 'm' '\\0' '\\0']}\r\n"
    " FontMeasure      = {3760 1 ['p' '\\0' '\\0' '\\0']}\r\n"
    " LineMeasure      = {10000 1 ['m' 'm' '\\0' '\\0']}\r\n"
    " DateFormat       = \"0D.0M.y\"\r\n"
    " TimeFormat       = \"0H.M\"\r\n"
    " ScreenXRes       = 83000\r\n"
    " ScreenYRes       = 83000\r\n"
    " RAMForTOS        = $00000000\r\n"
    " FastRAMForTOS    = $00000000\r\n"
    " VecOutBufSize    = $00020000\r\n"
    " FontFileTree     = On\r\n"
    " SystemPaths      = Relative\r\n"
    " DeadKey^         = On\r\n"
    " DeadKey~         = On\r\n"
    " DeadKey'         = On\r\n"
    " DeadKey`         = On\r\n"
    " DeadKey\xA8         = On\r\n"
    " DeadKey\"         = On\r\n"
    " DeadKey\xB0         = On\r\n"
    " DeadKey,         = On\r\n"
    " DeadKey/         = On\r\n"
    " AltFileSel       = Off\r\n"
    " DitherLimit      = 20000\r\n"
    " BorderString     = \"Printed with Velmora\xAE\"\r\n"
    "\r\n"
    "#VirtualMemory\r\n"
    " VirtualMemory    = Off\r\n"
    " CloseVirtualMem  = Off\r\n"
    "\r\n"
    "#SystemPaths\r\n"
    " DocumentPath     = \"C:\\velmora\\document\"\r\n"
    " PagePath         = \"PAGES\"\r\n"
    " LayoutPath       = \"LAYOUTS\"\r\n"
    " TextPath         = \"C:\\velmora\\text\"\r\n"
    " FontPath         = \"FONTS\"\r\n"
    " PicturePath      = \"C:\\velmora\\pictures\"\r\n"
    " VectorPath       = \"C:\\velmora\\vector\"\r\n"
    " PrinterPath      = \"DRUCKER\"\r\n"
    " ModulePath       = \"MODULES\"\r\n"
    " TextMacroPath    = \"MACROS\"\r\n"
    " DictionaryPath   = \"DICTS\"\r\n"
    " VirtualMemPath   = \"C:\\velmora\"\r\n"
    " TextStylePath    = \"STYLES\"\r\n"
    " ImExDriverPath   = \"DRIVERS\"\r\n"
    " GradCurvePath    = \"CURVES\"\r\n"
    " CommandKeyPath   = \"\"\r\n"
    " ColorTablePath   = \"COLORS\"\r\n"
    " RasterPath       = \"\"\r\n"
    " PlanePath        = \"\"\r\n"
    " HelpFilePath     = \"\"\r\n"
    " DocumentSort     = ByName\r\n"
    " PageSort         = ByName\r\n"
    " LayoutSort       = ByName\r\n"
    " TextSort         = ByName\r\n"
    " FontSort         = ByName\r\n"
    " PictureSort      = ByName\r\n"
    " VectorSort       = ByName\r\n"
    " PrinterSort      = ByName\r\n"
    " ModuleSort       = ByName\r\n"
    " TextMacroSort    = ByName\r\n"
    " DictionarySort   = ByName\r\n"
    " VirtualMemSort   = ByName\r\n"
    " TextStyleSort    = ByName\r\n"
    " ImExDriverSort   = ByName\r\n"
    " GradCurveSort    = ByName\r\n"
    " CommandKeySort   = ByName\r\n"
    " ColorTableSort   = ByName\r\n"
    " RasterSort       = ByName\r\n"
    " PlaneSort        = ByName\r\n"
    " HelpFileSort     = ByName\r\n"
    "\r\n"
    "#Hyphenation\r\n"
    " AutoHyphImport   = Off\r\n"
    " AutoHyphEdit     = Off\r\n"
    " HyphDictionary   = \"english.vwb\"\r\n"
    " PatternTable     = \"english.VHP\"\r\n"
    " SpellDictionary  = \"\"\r\n"
    "\r\n"
    "#ColorLookupTable\r\n"
    " Filename         = \"COLORS.VFT\"\r\n"
    " PlaneFilename    = \"\"\r\n"
    "\r\n"
    "#PageFormat\r\n"
    " PageNumType      = Digits\r\n"
    " DoublePages      = Off\r\n"
    " MasterPageName   = \"Standard Masterpage\"\r\n"
    " PWindLeftMarg    = ~100000\r\n"
    " PWindRightMarg   = ~100000\r\n"
    " PWindTopMarg     = ~100000\r\n"
    " PWindBottomMarg  = ~100000\r\n"
    " PositionMarkers  = On\r\n"
    " OverlapMarkers   = Off\r\n"
    " CutMarkers       = On\r\n"
    " PlaneName        = Off\r\n"
    " PWindOverlap     = ~0\r\n"
    " PWindLineWidth   = ~1500\r\n"
    " PWindMaxSize     = ~100000\r\n"
    " Format           = A4\r\n"
    " UserWidth        = ~2102241\r\n"
    " UserHeight       = ~2973018\r\n"
    " RulerXOffset     = ~0\r\n"
    " RulerYOffset     = ~0\r\n"
    " RasterXOffset    = ~0\r\n"
    " RasterYOffset    = ~0\r\n"
    " RasterWidth      = ~100000\r\n"
    " RasterHeight     = ~100000\r\n"
    " MCHRows          = 1\r\n"
    " MCHColumns       = 3\r\n"
    " MCHXSpace        = ~100000\r\n"
    " MCHYSpace        = ~100000\r\n"
    " MCHTopMargin     = ~300000\r\n"
    " MCHBottomMargin  = ~300000\r\n"
    " MCHLeftMargin    = ~200000\r\n"
    " MCHRightMargin   = ~200000\r\n"
    " FrameSnapXOff    = ~0\r\n"
    " FrameSnapYOff    = ~0\r\n"
    " PinXPos          = ~0\r\n"
    " PinYPos          = ~0\r\n"
    " GuideLinesXPos   = []\r\n"
    " GuideLinesYPos   = []\r\n"
    "\r\n"
    "#KeySettings\r\n"
    " DeadKeys         = Off\r\n"
    " AltNumToASCII    = On\r\n"
    " HyphControlCode  = {'h' <Control Alternate Function>}\r\n"
    " InvisibleHyph    = {'-' <Control Function>}\r\n"
    " ShortDivis       = {'-' <>}\r\n"
    " NDash            = {'-' <Alternate Function>}\r\n"
    " MDash            = {'-' <Control Alternate Function>}\r\n"
    " DeadKeyToggle    = {'#' <Control Function>}\r\n"
    " AltNumToggle     = {'#' <Alternate Function>}\r\n"
    " LowQuote1        = {'1' <Control Function>}\r\n"
    " HighQuote1       = {'2' <Control Function>}\r\n"
    " LowQuote2        = {'3' <Control Function>}\r\n"
    " HighQuote2       = {'4' <Control Function>}\r\n"
    " FixedSpace       = {' ' <RightShift LeftShift>}\r\n"
    " CharSizedBlank   = {'1' <Control Numeric Function>}\r\n"
    " CSB2             = {'2' <Control Numeric Function>}\r\n"
    " CSB3             = {'3' <Control Numeric Function>}\r\n"
    " CSB4             = {'4' <Control Numeric Function>}\r\n"
    " CSB32            = {'0' <Control Numeric Function>}\r\n"
    " RedrawPage       = {ClrHome <Function>}\r\n"
    " HardEndOfLine    = {Return <RightShift LeftShift Function>}\r\n"
    " EndOfParagraph   = {Return <Function>}\r\n"
    " AdjEndOfPara     = {Return <Control Function>}\r\n"
    " MacroPrefix      = {'M' <Control Function>}\r\n"
    " LowQuote1Char    = '\xAC'\r\n"
    " HighQuote1Char   = '\xAA'\r\n"
    " LowQuote2Char    = '\xAB'\r\n"
    " HighQuote2Char   = '\xAA'\r\n"
    " CmdKeyFilename   = \"velmora.vkt\"\r\n"
    " KeyDelayTime     = 0\r\n"
    "\r\n"
    "#TextRuler\r\n"
    " ShowRuler        = Off\r\n"
    " Widows           = 0\r\n"
    " Orphans          = 0\r\n"
    " VertAdjustment   = Off\r\n"
    " VertAdjFlags     = <>\r\n"
    " EditMode         = Move\r\n"
    " Justification    = Blocked\r\n"
    " OffsetType       = Relative\r\n"
    " LineOffset       = ~3760\r\n"
    " ParagraphOffset  = ~3760\r\n"
    " LeftMargin       = ~0\r\n"
    " RightMargin      = ~0\r\n"
    " LIndentMargin    = ~0\r\n"
    " RIndentMargin    = ~0\r\n"
    " BlockMinSpace    = 25000\r\n"
    " BlockMaxSpace    = Unlimited\r\n"
    " LeaderTabChars   = []\r\n"
    " TabPositions     = []\r\n"
    " HyphCKToKK       = Off\r\n"
    " CharsBeforeHyph  = 0\r\n"
    " CharsAfterHyph   = 0\r\n"
    " MaxHyphLines     = 0\r\n"
    " MinNoHyphLines   = 0\r\n"
    "\r\n"
    "#Fonts\r\n"
    " Filenames        = [\"ARIAL.TTF\" \"ARIALBD.TTF\"]\r\n"
    "\r\n"
    "#TextStyles\r\n"
    " Filename         = \"\"\r\n"
    " FontSizeTable    = \r\n"
    "                   [\r\n"
    "                   ~22560\r\n"
    "                   ~26320\r\n"
    "                   ~30080\r\n"
    "                   ~33840\r\n"
    "                   ~37600\r\n"
    "                   ~45120\r\n"
    "                   ~52640\r\n"
    "                   ~60160\r\n"
    "                   ~75200\r\n"
    "                   ~90240\r\n"
    "                   ~105280\r\n"
    "                   ~135360\r\n"
    "                   ~180480\r\n"
    "                   ~270720\r\n"
    "                   ]\r\n"
    "                   \r\n"
    " ShowFreeStyles   = On\r\n"
    " AutoCreation     = On\r\n"
    " TextEffects      = <>\r\n"
    " UnderlinePos     = Foreground\r\n"
    " FormatDirection  = LeftToRight\r\n"
    " KerningType      = <Automatic>\r\n"
    " TabbedNumbers    = Off\r\n"
    " FontHeightType   = <TopLineToBottomLine>\r\n"
    " Font             = \"ARIAL.TTF\"\r\n"
    " FontHeight       = ~37600\r\n"
    " Outline          = Normal\r\n"
    " CharacterSpacing = ~0\r\n"
    " WordSpacing      = ~0\r\n"
    " ShadowXOffset    = ~0\r\n"
    " ShadowYOffset    = ~0\r\n"
    " ShadowDirection  = UpLeft\r\n"
    " OutlineWidth     = 0\r\n"
    " UnderlineOffset  = 20000\r\n"
    " UnderlineWidth   = 3000\r\n"
    " UnderlineOver    = 0\r\n"
    " CondenseFactor   = 90000\r\n"
    " SkewedOffset     = 12000\r\n"
    " TextRaster       = [$04 $00 $00 $00]\r\n"
    " ShadowRaster     = [$00 $00 $00 $00]\r\n"
    " OutlineRaster    = [$04 $00 $00 $00]\r\n"
    " UnderlineRaster  = [$00 $00 $00 $00]\r\n"
    " StyleName        = \"ARIALBD 10.00 100\"\r\n"
    "\r\n"
    "#TextMacros\r\n"
    " Filename         = \"test.vma\"\r\n"
    "\r\n"
    "#Printer\r\n"
    " ResolutionIndex  = 0\r\n"
    " PaperFormatIndex = 0\r\n"
    " PaperFeedIndex   = 0\r\n"
    " OutputPortIndex  = Centronics\r\n"
    " NumCopies        = 1\r\n"
    " SizeFactor       = 100000\r\n"
    " RasterSize       = 100000\r\n"
    " PageSortType     = -1\r\n"
    " Rotation         = Automatic\r\n"
    " PartsToPrint     = WholePage\r\n"
    " MirrorPage       = Off\r\n"
    " InvertPage       = Off\r\n"
    " DummyMode        = Off\r\n"
    " JobModule        = Off\r\n"
    " PageListGen      = Off\r\n"
    " BorderMarkers    = Off\r\n"
    " PagesToPrint     = <Left Right>\r\n"
    " FillPatternScale = None\r\n"
    " Filename         = \"\"\r\n"
    "\r\n"
    "#ExternModules\r\n"
    " Filenames        = \r\n"
    "                   [\"PAGE.VXM\"\r\n"
    "                    \"FRAMES.VXM\"\r\n"
    "                    \"TEXT.VXM\"\r\n"
    "                    \"STYLE.VXM\"\r\n"
    "                    \"RASTER.VXM\"\r\n"
    "                    \"LINE.VXM\"\r\n"
    "                    \"VECTOR.VXM\"\r\n"
    "                    \"TOOLBOX.VXM\"\r\n"
    "                    \"MASK.VXM\"\r\n"
    "                    \"BLEND.VXM\"\r\n"
    "                    \"COLORS.VXM\"\r\n"
    "                    \"TYPELOADER.VXM\"\r\n"
    "                    \"WRITE.VXT\"\r\n"
    "                    \"RTF.VXT\"\r\n"
    "                    \"ASCII.VXT\"\r\n"
    "                    \"WORDPERFECT.VIT\"\r\n"
    "                    \"AMIPRO.VIT\"\r\n"
    "                    \"WORD.VIT\"\r\n"
    "                    \"VTX.VIT\"\r\n"
    "                    \"ZQEDIT.VXM\"\r\n"
    "                    \"HALFTONE.VXM\"\r\n"
    "                    \"SEPARATION.VXM\"\r\n"
    "                    \"CONVERTER.VXM\"]\r\n"
    "                   \r\n"
    "\r\n"
    "#ObjPositions\r\n"
    " NRVBoxX          = 2\r\n"
    " NRVBoxY          = 348\r\n"
    " OMPDescriptors   = \r\n"
    "                   [\r\n"
    "                   {['M' 'A' 'R' 'F'] 0 2 44}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   {['\\0' '\\0' '\\0' '\\0'] 0 0 0}\r\n"
    "                   ]\r\n"
    "                   \r\n"
    "\r\n"
    "#LineAndRasterFrames\r\n"
    " LineLineDef      = $01000000\r\n"
    " LineLineWidth    = ~3000\r\n"
    " LineLineRaster   = [$00 $00 $00 $00]\r\n"
    " LineShadRaster   = [$04 $7F $7F $7F]\r\n"
    " LineShadXOffset  = ~50000\r\n"
    " LineShadYOffset  = ~50000\r\n"
    " LineShadDir      = None\r\n"
    " LineTypeIndex    = 6\r\n"
    " RastLineDef      = $00000040\r\n"
    " RastLineWidth    = ~3000\r\n"
    " RastLineRaster   = [$20 $00 $00 $00]\r\n"
    " RastFillRaster   = [$00 $00 $00 $00]\r\n"
    " RastShadRaster   = [$04 $7F $7F $7F]\r\n"
    " RastShadXOffset  = ~50000\r\n"
    " RastShadYOffset  = ~50000\r\n"
    " RastShadDir      = None\r\n"
    " RastTypeIndex    = 0\r\n"
    " RastXRadius      = ~0\r\n"
    " RastYRadius      = ~0\r\n"
    "\r\n"
    "#FrameEditParameters\r\n"
    " FrameType        = Raster\r\n"
    " TextSubtype      = NormalText\r\n"
    " TextFlowOffset   = ~0\r\n"
    " PagePartSubtype  = FreeSize\r\n"
    " FrameName        = \"\"\r\n"
    " WritingMode      = Replace\r\n"
    " RotationAngle    = 0\r\n"
    " Proportional     = Off\r\n"
    " FixedFrame       = Off\r\n"
    " ScaledText       = Off\r\n"
    " SnapFlags        = <>\r\n"
    " VisibleFrames    = <Text RasterGraphics ObjectGraphics Line Raster PagePart Group MasterFrames Rirorozo>\r\n"
    " FrameOutline     = On\r\n"
    " HairCross        = Off\r\n"
    " Helplines        = Off\r\n"
    " PrinterMargins   = Off\r\n"
    " GuideRaster      = Off\r\n"
    " PageRuler        = Off\r\n"
    " PipeLines        = On\r\n"
    " Pin              = Off\r\n"
    " FrameSnapArea    = Off\r\n"
    " ModuleInfo       = Off\r\n"
    " PicMulOptSize    = Off\r\n"
    " PicSizeFixed     = Off\r\n"
    " PicCentered      = Off\r\n"
    " CopyType         = Physical\r\n"
    " NumCopies        = 1\r\n"
    " CopyXOff         = ~100000\r\n"
    " CopyYOff         = ~100000\r\n"
    " InvisibleEdit    = Off\r\n"
    " PPartOrientation = Portrait\r\n"
    " PPartHOverlap    = ~0\r\n"
    " PPartVOverlap    = ~0\r\n"
    " PPartOldFrames   = Keep\r\n"
    "\r\n"
    "#Miscellaneous\r\n"
    " Warnings         = On\r\n"
    " Messages         = On\r\n"
    " AutomaticBackup  = On\r\n"
    " CachedFrames     = <>\r\n"
    " CacheWithMask    = On\r\n"
    " MinCacheArea     = 0\r\n"
    " HelpMessages     = On\r\n"
    " UserDefinedSizes = [-4 -1 3 3 3 3 3 3]\r\n"
    " UserEditSizes    = \r\n"
    "                   [\r\n"
    "                   [10000 100000 1000000 225004]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   [10000 100000 1000000 50000]\r\n"
    "                   ]\r\n"
    "                   \r\n"
    " DiskFormatSides  = 2\r\n"
    " FormPosition     = MousePosition\r\n"
    " AutoSaveTime     = Off\r\n"
    " FootnoteChar     = '#'\r\n"
    " FootnoteNumType  = Digits\r\n"
    " FootnoteStart    = 1\r\n"
    " FootnoteAppend   = Off\r\n"
    " FootnotesPerFrame = Unlimited\r\n"
    " IndexSortType    = Alphabetic\r\n"
    " IndicesPerFrame  = One\r\n"
    " ChapterNumTypes  = [Digits Digits Digits Digits Digits Digits Digits]\r\n"
    " ChapterStarts    = [1 1 1 1 1 1 1]\r\n"
    " MergeModes       = \r\n"
    "                   [\r\n"
    "                   [Replace Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   [Rename Rename Rename Rename]\r\n"
    "                   ]\r\n"
    "                   \r\n"
    " TextFormatInfo   = <>\r\n"
    " UnusedFonts      = Keep\r\n"
    " UnusedStyles     = Keep\r\n"
    " UnusedMPages     = Delete\r\n"
    " UnusedColors     = Keep\r\n"
    " UnusedPlanes     = Delete\r\n"
    " EmptyLPages      = Keep\r\n"
    " AskSavingDoc     = Off\r\n"
    " RasterOnScreen   = On\r\n"
    " AnchorPosition   = UnderAscentLine\r\n"
    "\r\n";

// Searches a key table depth first and returns the first match, or null. Groups with an empty name
// are searched at the point where they stand, so their keys behave like keys of the section. Names
// are compared exactly, case included, and name must not be null. An empty search name finds
// nothing, since such entries are treated as groups.
SVD* find_binding(const SED* keys, const char* name)
{
    // The test on e covers a null table, which then simply yields no match; the test on pname
    // stops at the end entry.
    for (const SED* e = keys; e && e->pname; ++e) {
        if (e->pname[0] == 0) {
            const SVD& v = *e->psvd;
            // An entry with an empty name must be an object or a block: whatever is not VT_OBJECT
            // is read as VSD_USEGH here. Giving such a name to any other kind of binding would
            // turn unrelated data into a table pointer.
            const SED* inner = v.valtype == VT_OBJECT ? static_cast<const VSD_TSEGH*>(v.p)->psed
                                                      : static_cast<const VSD_USEGH*>(v.p)->psed;
            // A miss inside the group does not end the search; the loop goes on with the next
            // entry of this table. Only a match returns at once.
            if (SVD* found = find_binding(inner, name))
                return found;
        } else if (std::strcmp(e->pname, name) == 0) {
            // This is the pooled binding that the table itself uses, not a copy, so a change made
            // by the caller takes effect for later loading and saving until it is changed back.
            return e->psvd;
        }
    }
    return nullptr;
}

}  // namespace

// Ties the tables together for the code that reads and writes setups. The title is the same as the
// first line of kDefaultText, and 1 and 10000 are the mul and div that the text gives for
// BaseMeasure, so a change to one of a pair should be carried over to the other. The section table
// is referred to, not copied, so setup_boxes also acts on this description.
SETD vel_setup{"NRV Velmora Setup File", sections, kDefaultText, {1, 10000, {}}, spc_hnd, fn_hnd};

// Gives access to one binding, for example to redirect its offset before saving. Section is the
// row number in sections. The result may be null and must be checked, and key must not be null.
SVD* setup_binding(int section, const char* key)
{
    // The table ends with a null row, hence the minus one: 18 rows make 0 to 16 the valid numbers.
    // Turning the size into an int keeps the comparison signed.
    if (section < 0 || section >= static_cast<int>(std::size(sections)) - 1)
        return nullptr;
    // Null comes back when the section has no such key, the same answer as for a bad section
    // number.
    return find_binding(sections[section].psed, key);
}

// Points #ObjPositions at another OMP record and sets how many box entries are handled. A null omp
// empties the section. The change stays until the next call, and the record is not copied, so it
// must live as long as the setup uses it. Until the first call the section uses evn_omp() with the
// full OMP_NENTRY entries.
void setup_boxes(OMP* omp)
{
    sections[SET_B_BOXES].dbase = omp;
    // Base and size change together; a null base with the old size would still promise data.
    sections[SET_B_BOXES].dsize = omp ? sizeof(OMP) : 0;
    // The count comes from the record and is limited to the range the array mb can hold: below 0
    // becomes 0, above OMP_NENTRY becomes OMP_NENTRY. The explicit int is needed because clamp
    // wants all three arguments of one type.
    const int n = omp ? std::clamp<int>(omp->nentry, 0, OMP_NENTRY) : 0;
    // Negative, as in fixed_list(): a positive number in this slot would be taken as the offset of
    // a counter. Three entries are stored as -3. The kBoxes table points at this very object, so
    // nothing else has to be updated.
    box_list.cntoff = -n;
}
