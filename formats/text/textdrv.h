#pragma once
// The skeleton every text import and export driver shares: finding the one selected text frame,
// asking for the file, the temporary text a reader fills and its paste into the frame, the range a
// writer reads, progress in the status bar, the frame's name, font-face resolution with "Choose
// Font", and the code-page tables. Each driver describes its differences as a TextDriver.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontrepl.h"
#include "savefile.h"
#include "vxk/frames.h"
#include "vxk/records.h"
#include "vxk/text.h"
#include "vxwin/types.h"

struct XM_EDIS;

// The settings block of a driver's dialog; it lives as long as the driver is loaded.
struct IEPB {
    uint32_t iflags;
    uint8_t cpl;  // maximum characters per line on export, 0 no limit
};

// Results of exec, import and export.
constexpr int32_t TD_DONE = 0;
constexpr int32_t TD_CANCEL = 1;
constexpr int32_t TD_FAILED = -1;  // already reported


// The bytes of a file read whole; the reader walks them.
struct FileBytes {
    const uint8_t* data;
    size_t size;
};

// The status-bar meter and text of a running reader or writer; removed when it ends.
class Progress {
public:
    Progress(uint16_t text_id, int16_t width);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // done of total bytes; the meter is redrawn only when the percentage changes.
    void show(size_t done, size_t total);

private:
    int16_t meter_ = -1, text_ = -1;
    int pct_ = -1;
};

// The temporary text a reader builds: its stream is gathered here and moved into the text object
// at the end; styles are entered into the current document as they come.
class TextSink {
public:
    TextSink() = default;
    ~TextSink();
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    // Creates the text object, whose styles go into document hdoc (0 the current one); 0 or a
    // kernel code.
    int32_t create(int32_t hdoc = 0);
    // Enters style s into the document and the text and writes its style code; 0 or a kernel code.
    int32_t style(const STYD& s);
    // A ruler of 42 bytes plus the tab stops (internal units), with justification just and the
    // margins lmg, rmg, limg.
    void ruler(uint16_t just, int32_t lmg, int32_t rmg, int32_t limg, const int32_t* tabs, size_t ntabs);
    void put(uint8_t c) { s_.push_back(char(c)); }
    void put(std::string_view b) { s_.append(b); }
    std::string& stream() { return s_; }
    uint8_t last() const { return s_.empty() ? 0 : uint8_t(s_.back()); }
    // Moves the gathered stream into the text object; 0 or a kernel code.
    int32_t finish();
    int32_t handle() const { return h_; }
    // Drops what was gathered, with a new empty text object; 0 or a kernel code.
    int32_t reset();
    // Gives the text object up to the caller.
    int32_t release()
    {
        const int32_t h = h_;
        h_ = 0;
        return h;
    }

private:
    int32_t h_ = 0, hdoc_ = 0;
    std::string s_;
};

// The style that starts imported text in the drivers without styles of their own: 12 points
// (0xB040 in 1/10000 of the base unit) in font fntnum.
STYD plain_style(uint16_t fntnum);

// Font faces of the readers that know fonts by name.
struct FontChooser {
    const char* templ;           // the driver's "Choose Font" template
    bool ok_cancels;             // OK without a choice cancels (else it asks again)
    bool one_font_is_first;      // a document with one font answers font 0 at once
};


// The replacements of one import by source font number: four rows (normal, bold, italic, bold
// italic) of document font indices, -1 unresolved, -2 no italic face. The table sizes are the
// driver's (fonts numbered below fonts, names cut to name_len - 1 characters).
class FontFaces {
public:
    static constexpr size_t kFonts = 512;  // font codes of up to nine bits
    static constexpr size_t kNameLen = 40;
    explicit FontFaces(const FontChooser& fc, size_t fonts = kFonts, size_t name_len = kNameLen)
        : fc_(fc), fonts_(fonts), name_len_(name_len), Fname(fonts * name_len), Frepl(4 * fonts)
    {
        reset();
    }
    size_t fonts() const { return fonts_; }
    void reset();
    void reset(size_t f);
    void set_name(size_t f, std::string_view name);
    const char* name(size_t f) const { return &Fname[f * name_len_]; }
    // The font index for source font f with the bold (1) and italic (2) bits; *slant when the
    // italic is the normal face slanted. CF_CANCEL when the user cancelled.
    int32_t resolve(size_t f, unsigned bi, bool* slant);

private:
    int32_t face(size_t f, int row, const char* suffix, size_t cut);
    int16_t& repl(int row, size_t f) { return Frepl[size_t(row) * fonts_ + f]; }
    const FontChooser& fc_;
    size_t fonts_, name_len_;
    std::vector<char> Fname;
    std::vector<int16_t> Frepl;
};


// The code-page tables: table n (0..7) from file format n into Windows ANSI for bytes 128..255,
// 8 + n back. 0/8 identity, 1/9 437, 2/10 850, 3/11 860, 4/12 863, 5/13 865, 6/14 Atari ST, 7 Mac.
extern const uint8_t translate[16][128];
constexpr int TT_ANSI = 0, TT_437 = 1, TT_850 = 2, TT_860 = 3, TT_863 = 4, TT_865 = 5, TT_ATARI = 6, TT_MAC = 7;
inline uint8_t tr_in(int table, uint8_t c) { return c < 128 ? c : translate[table][c - 128]; }
inline uint8_t tr_out(int table, uint8_t c) { return c < 128 ? c : translate[8 + table][c - 128]; }
// One character of UTF-8 at p (n bytes there) as Windows ANSI, a blank for characters ANSI lacks;
// *used the bytes it took (at least 1).
uint8_t utf8_to_ansi(const uint8_t* p, size_t n, size_t* used);
// Windows ANSI of a Unicode character, -1 where ANSI has none.
int32_t ansi_of_unicode(uint32_t u);
// The Unicode character of a Windows ANSI byte, 0 for the five bytes ANSI leaves unassigned.
uint32_t unicode_of_ansi(uint8_t c);
// Appends a Windows ANSI byte as UTF-8 (a blank for the bytes ANSI leaves unassigned).
void ansi_to_utf8(uint8_t c, std::string* out);
// What every road out to other programs (the writers, the clipboard, the editor's Save Text) puts
// out for a text byte: the hyphen key types 0xAD, which other programs read as a soft hyphen (one
// they do not show), and so leaves as the plain hyphen it shows here.
inline uint8_t td_out_char(uint8_t c) { return c == 0xAD ? '-' : c; }
// A hyphen or dash, behind which hyphenation puts its invisible point: a break there shows no
// hyphen of its own.
inline bool td_is_dash(uint8_t c) { return c == '-' || c == 0xAD || c == 0x96 || c == 0x97; }
// One character of UTF-16 at p (n bytes there) as Windows ANSI, a blank for characters ANSI lacks
// and 0 for a last odd byte; *used the bytes it took (2, 4 for a surrogate pair, the rest at the
// end).
uint8_t utf16_to_ansi(const uint8_t* p, size_t n, bool big_endian, size_t* used);

// What a driver is, besides its reader and writer.
struct TextDriver {
    uint16_t import_title, export_title;  // string ids of the file selector's titles (0: none)
    const char* const* exts;              // the extension table
    int16_t next;
    bool export_needs_text;               // export of a frame without text is refused ("Frame Empty")
    bool busy;                            // the busy mouse form around the reader and writer
    // The settings dialog after the file selector (null: none); false when cancelled.
    bool (*settings)(int16_t sub);
    int32_t (*import)(FRD* frd, char* fspec);
    int32_t (*eksport)(FRD* frd, char* fspec);
};

// Init's common part: version gate, ids, the display name of text files and the text path; 0 or -2.
int32_t td_init(XM_EDIS* xm, uint32_t id);
// The exec skeleton for sub-operation 0 (import) or 1 (export).
int32_t td_exec(const TextDriver& d, int16_t sub);
// The display name of text files, for alerts 20 and 22.
extern char formname[260];
// The chosen file without its directory.
extern char filename[260];

// The import path around a reader: opens and reads the file, checks its head (head may be null;
// it answers 0 or -1 after its own alert), asks where the text goes, creates the temporary text,
// runs read (0, TD_CANCEL, TD_FAILED or a kernel code), pastes, names the frame, hyphenates.
// How the result goes into the frame: the vtx reader marks the chain before the paste, names the
// chain's first frame only when it has no name yet, and leaves hyphenation alone.
struct PasteWay {
    bool mark_first = false;
    bool keep_name = false;
    bool hyphenate = true;
};
template <class Head, class Read>
int32_t td_import(FRD* frd, const char* fspec, Head head, Read read, const PasteWay& way = {});
// The parts of td_import, for drivers and tests.
int32_t td_read_file(const char* fspec, std::string* bytes);
int32_t td_paste(FRD* frd, int32_t hdst, int32_t insoff, TextSink& out, const PasteWay& way = {});

// The export path around a writer: the range to write, a file beside the target, replaced when
// complete. write(p, start, end, &file), or write(htxt, p, start, end, &file) for writers that
// read the text's styles, answers 0, TD_CANCEL or a negative code (reported unless TD_FAILED).
template <class Write>
int32_t td_export(FRD* frd, const char* fspec, Write write, int create_alert = -1);
int32_t td_export_range(FRD* frd, int32_t* phtxt, uint32_t* pstart, uint32_t* pend);

// The export path of the writers of styled text: their progress text (string text_id, width
// pixels) around write. create_alert >= 0: the driver's alert shown when the file cannot be made.
using StyledWriter = int32_t (*)(int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file,
                                 Progress* progress);
int32_t td_export_styled(FRD* frd, const char* fspec, uint16_t text_id, int16_t width, StyledWriter write,
                         int create_alert = -1);

// Numbers of the text stream, high byte first.
inline uint16_t td_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t td_be32(const uint8_t* p) { return uint32_t(td_be16(p)) << 16 | td_be16(p + 2); }

// Names frame hfrh (empty: no name); 0 or a kernel code.
int32_t set_frame_name(int32_t hfrh, const char* name);
// Arrow mouse form, closes fh when non-zero, reports stat (-1 when 0); answers -1.
int32_t onError(int32_t stat, int fh, const char* msg);

// Little-endian numbers of a file.
inline uint16_t td_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t td_le32(const uint8_t* p) { return uint32_t(td_le16(p)) | uint32_t(td_le16(p + 2)) << 16; }
// A reader's refusal: the driver's alert n (when show); answers TD_FAILED.
int32_t td_refuse(int n, bool show = true);
// The effect bits of a style for the attribute bits of the readers that share them (0x4
// underline, 0x10 superscript, 0x20 subscript, 0x80 shadow), with the slant when the italic face
// is the normal one slanted.
uint32_t td_effects(uint32_t code, bool slant);

// A twips length in internal units, and a font size in half points as fheight.
int32_t td_twips(int32_t twips);
uint32_t td_halfpoints(uint32_t hp);
// The size of fheight in half points, rounded so that td_halfpoints comes back to it.
uint32_t td_fheight_hp(uint32_t fheight);
// Style n of text htxt (its link table); 0 or a kernel code (-25 when it names no style).
int32_t td_text_style(int32_t htxt, uint32_t n, STYD* s);
// A document font as other programs name it: the family and the face. The readers find the
// bold and italic faces by the family's name with " Bold", " Italic" or " Bold Italic" behind it;
// the writers name the family and write the face as bold and italic.
struct TdFace {
    std::string family;
    bool bold = false, italic = false;
};
TdFace td_face(uint16_t fntnum);

#include "textdrv_impl.h"
